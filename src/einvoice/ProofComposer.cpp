#include "einvoice/ProofComposer.h"

#include "einvoice/CheckCode.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/model/Records.h"
#include "invoice/model/Validation.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ProofComposer {

namespace {

constexpr double MaxAmount = 4294967295.0; // 8 hex digits

ProofSlip refused(const LoadedSellerSettings &seller, const QString &problem)
{
    ProofSlip slip;
    if (seller.settings)
        slip.sellerName = seller.settings->name;
    slip.problem = problem;
    return slip;
}

// An amount as the codes hold it, or nothing when 8 hex digits cannot.
std::optional<quint32> codeAmount(double amount)
{
    const double whole = RoundMoney(amount);
    if (!std::isfinite(whole) || whole < 0 || whole > MaxAmount)
        return std::nullopt;
    return quint32(whole);
}

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

double salesBeforeTax(const PrintedInvoice &invoice)
{
    if (invoice.taxKind == TaxKind::Exclusive)
        return invoice.salesAmount;
    if (invoice.taxKind == TaxKind::Exempt)
        return invoice.total;
    return 0; // the tax is inside the prices and cannot be taken out of the header's figures
}

qsizetype bytesOf(const QString &text)
{
    return text.toUtf8().size();
}

struct PlacedItems
{
    QStringList left;
    QStringList right;
};

// The items in their order: on the left while they fit after `leftUsed` bytes, then on the
// right after its "**", until the first that fits in neither.
PlacedItems place(const QStringList &items, qsizetype leftUsed)
{
    PlacedItems placed;
    qsizetype rightUsed = 2; // "**"
    bool leftFull = false;
    for (const QString &item : items) {
        const qsizetype size = bytesOf(item);
        if (!leftFull && leftUsed + 1 + size <= QrByteBudget) {
            placed.left << item;
            leftUsed += 1 + size;
            continue;
        }
        leftFull = true;
        const qsizetype cost = placed.right.isEmpty() ? size : 1 + size;
        if (rightUsed + cost > QrByteBudget)
            break;
        placed.right << item;
        rightUsed += cost;
    }
    return placed;
}

} // namespace

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double size = std::fabs(value);
    const int wholeDigits = size < 1 ? 1 : int(std::floor(std::log10(size))) + 1;
    QString text = QString::number(value, 'f', std::clamp(15 - wholeDigits, 0, 7));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString itemName(const QString &name)
{
    QString written = name;
    return written.replace(QLatin1Char(':'), QChar(0xFF1A));
}

QString periodCode(const QString &invoiceDate)
{
    const QDate date = QDate::fromString(invoiceDate, QStringLiteral("yyyy/MM/dd"));
    const int rocYear = date.year() - 1911;
    if (!date.isValid() || rocYear < 1 || rocYear > 999)
        return QString();
    const int evenMonth = date.month() + date.month() % 2;
    return QStringLiteral("%1%2")
        .arg(rocYear, 3, 10, QLatin1Char('0'))
        .arg(evenMonth, 2, 10, QLatin1Char('0'));
}

ProofSlip compose(const PrintedInvoice &invoice, const StampLookup &stamp,
                  const LoadedSellerSettings &seller, bool reprint)
{
    if (invoice.voided)
        return refused(seller,
                       QStringLiteral("發票 %1 已作廢，不列印電子發票證明聯").arg(invoice.number));
    if (!Records::isElectronicKind(invoice.voucherKind))
        return refused(
            seller,
            QStringLiteral("發票 %1 不是電子發票，不列印電子發票證明聯").arg(invoice.number));
    if (!PlatformLimits::isInvoiceNumber(invoice.number))
        return refused(
            seller,
            QStringLiteral("發票號碼 %1 不是兩個大寫英文字母加八位數字，無法列印電子發票證明聯")
                .arg(invoice.number));
    const QDate date = QDate::fromString(invoice.date, QStringLiteral("yyyy/MM/dd"));
    const int rocYear = date.year() - 1911;
    if (!IsValidDate(invoice.date) || rocYear < 1 || rocYear > 999)
        return refused(seller, QStringLiteral("發票 %1 的日期 %2 不正確，無法列印電子發票證明聯")
                                   .arg(invoice.number, invoice.date));
    const std::optional<quint32> total = codeAmount(invoice.total);
    if (!total)
        return refused(
            seller, QStringLiteral("發票 %1 的總計 %2 不在證明聯條碼能記載的 0 到 4294967295 之間")
                        .arg(invoice.number, plainNumber(invoice.total)));
    const std::optional<quint32> sales = codeAmount(salesBeforeTax(invoice));
    if (!sales)
        return refused(
            seller,
            QStringLiteral("發票 %1 的銷售額 %2 不在證明聯條碼能記載的 0 到 4294967295 之間")
                .arg(invoice.number, plainNumber(salesBeforeTax(invoice))));
    // Eight zeros is how the codes write a consumer; the slip then names no buyer.
    const QString buyerId =
        invoice.buyerId == QLatin1String("00000000") ? QString() : invoice.buyerId;
    if (!buyerId.isEmpty() && !IsValidBusinessNum(buyerId))
        return refused(seller,
                       QStringLiteral("發票 %1 的買方統一編號 %2 不正確，無法列印電子發票證明聯")
                           .arg(invoice.number, buyerId));
    if (!stamp.stamp)
        return refused(seller, stamp.refusal->text);
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(stamp.stamp->randomCode).hasMatch() || !stamp.stamp->issuedAt.isValid())
        return refused(seller,
                       QStringLiteral("發票 %1 的隨機碼或開立時間有誤，無法列印電子發票證明聯")
                           .arg(invoice.number));
    if (!seller.settings)
        return refused(seller, seller.refusal->text);
    const SellerSettings &s = *seller.settings;
    const QString &randomCode = stamp.stamp->randomCode;
    const QString checkCode = CheckCode::of(invoice.number + randomCode, s.qrSeedKey);
    if (checkCode.size() != 24)
        return refused(
            seller,
            QStringLiteral("無法以賣方設定的 QR 種子密碼計算檢驗碼，無法列印電子發票證明聯"));

    ProofSlip slip;
    slip.sellerName = s.name;
    const int evenMonth = date.month() + date.month() % 2;
    slip.periodText = QStringLiteral("%1年%2-%3月")
                          .arg(rocYear)
                          .arg(evenMonth - 1, 2, 10, QLatin1Char('0'))
                          .arg(evenMonth, 2, 10, QLatin1Char('0'));
    slip.numberText = invoice.number.left(2) + QLatin1Char('-') + invoice.number.mid(2);
    // The invoice's date with the time it was issued, as the uploaded invoice states them.
    slip.issuedAt = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                    stamp.stamp->issuedAt.time().toString(QStringLiteral("HH:mm:ss"));
    slip.randomCode = randomCode;
    slip.totalText = QString::number(*total);
    slip.sellerId = s.businessNumber;
    slip.buyerId = buyerId;
    slip.reprint = reprint;
    const QString rocYearText = QStringLiteral("%1").arg(rocYear, 3, 10, QLatin1Char('0'));
    slip.code39 = periodCode(invoice.date) + invoice.number + randomCode;

    const QString head = invoice.number + rocYearText + date.toString(QStringLiteral("MMdd")) +
                         randomCode + hex8(*sales) + hex8(*total) +
                         (buyerId.isEmpty() ? QStringLiteral("00000000") : buyerId) +
                         s.businessNumber + checkCode;
    QStringList items;
    for (const PrintedItem &item : invoice.items)
        items << itemName(item.name) + QLatin1Char(':') + plainNumber(item.quantity) +
                     QLatin1Char(':') + plainNumber(item.unitPrice);
    const QString onInvoice = QString::number(items.size());
    const auto counts = [&onInvoice](const QString &kept) -> QString {
        return QStringLiteral(":**********:") + kept + QLatin1Char(':') + onInvoice +
               QStringLiteral(":1");
    };
    // The count kept is not known before the items are placed: room for as many digits as the
    // count on the invoice has is kept for it.
    const PlacedItems placed = place(items, bytesOf(head + counts(onInvoice)));
    slip.leftQr = head + counts(QString::number(placed.left.size() + placed.right.size()));
    for (const QString &item : placed.left)
        slip.leftQr += QLatin1Char(':') + item;
    slip.rightQr = QStringLiteral("**") + placed.right.join(QLatin1Char(':'));
    return slip;
}

} // namespace ProofComposer
