/*
 * Works out the amounts an issue message states for an invoice and decides whether an invoice, a
 * seller or a cancel reason fits the message format. firstViolation() runs the whole check of an
 * invoice, ending with issueFigures() at rate 0 handed to figuresViolation(); the message writer
 * repeats that last step at the real rate. Checks stop at the first problem and return a sentence
 * for the user, except sellerBeyond(), which returns an enumerator for its callers to word. The
 * functions keep no state between calls and leave their arguments unchanged.
 */
#include "einvoice/mig/PlatformLimits.h"

#include "invoice/model/Amounts.h"
#include "invoice/model/Validation.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace PlatformLimits {

namespace {

using Extended = long double;

QString shown(double value)
{
    // Fixed notation with the fewest digits that still identify the value: 1E13 reads
    // 10000000000000, and 0.1 stays 0.1.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// XML 1.0 cannot carry control characters other than tab and line breaks, nor U+FFFE and U+FFFF.
bool xmlCarries(QStringView text)
{
    // Walks code points, not UTF-16 units, so a character stored as a surrogate pair is judged as
    // one.
    for (const char32_t c : text.toUcs4()) {
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        if (control || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

// Measures the text as given, without trimming; its callers pass text already trimmed. The
// sentence for too short a text calls it blank, which holds while the minimum is 1, as it is for
// each caller here.
std::optional<Refusal> textViolation(const QString &what, const QString &element,
                                     const QString &text, qsizetype minimum, qsizetype maximum)
{
    const qsizetype count = characters(text);
    const QString limit = minimum > 0 ? QStringLiteral("需 %1 至 %2 字").arg(minimum).arg(maximum)
                                      : QStringLiteral("最多 %1 字").arg(maximum);
    if (count < minimum)
        return Refusal{
            QStringLiteral("%1為空白，電子發票上傳格式 (%2) %3").arg(what, element, limit)};
    if (count > maximum)
        return Refusal{QStringLiteral("%1有 %2 字，電子發票上傳格式 (%3) %4")
                           .arg(what)
                           .arg(count)
                           .arg(element, limit)};
    if (!xmlCarries(text))
        return Refusal{
            QStringLiteral("%1含有控制字元，電子發票上傳格式 (%2) 無法記載").arg(what, element)};
    return std::nullopt;
}

Refusal beyondBound(const QString &what, const QString &element, double value)
{
    return {QStringLiteral("%1 %2 超出電子發票上傳格式 (%3) 能記載的範圍：整數最多 13 位")
                .arg(what, shown(value), element)};
}

// The bound itself is out: 9999999999999 passes, 1E13 does not, nor do NaN and the infinities.
// Only the size counts, so negative values pass and figuresViolation() tests the sign of the
// totals separately.
bool withinBound(double value)
{
    return std::isfinite(value) && std::fabs(value) < AmountBound;
}

} // namespace

qsizetype characters(QStringView text)
{
    // A character outside the basic plane counts as 1 here, where QString::size() would say 2.
    return text.toUcs4().size();
}

bool isInvoiceNumber(const QString &number)
{
    // Lower-case letters are refused, not converted: "ab12345678" does not match.
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{8}$"));
    return form.match(number).hasMatch();
}

bool isConsumer(const QString &businessNum)
{
    // Exactly eight zeros mean a consumer. The ten zeros buyerIdentifier() returns do not, so pass
    // the stored number here, not the one written to a message.
    const QString number = businessNum.trimmed();
    return number.isEmpty() || number == QLatin1String("00000000");
}

QString buyerIdentifier(const QString &businessNum)
{
    // A business number goes back exactly as given, untrimmed and unchecked; the problem functions
    // validate it before a message is written.
    return isConsumer(businessNum) ? QStringLiteral("0000000000") : businessNum;
}

QString buyerName(const StoredInvoice &invoice)
{
    const QString title = invoice.partyTitle.trimmed();
    // Zero to four zeros, so the pattern also covers a blank title. "00000" does not match and is
    // kept as the name.
    static const QRegularExpression forbidden(QStringLiteral("^0{0,4}$"));
    // The guideline refuses a consumer named 0 to 0000; "消費者" says what the clerk left open.
    if (isConsumer(invoice.businessNum) && forbidden.match(title).hasMatch())
        return QStringLiteral("消費者");
    // A business with a blank title gets an empty name here, which firstViolation() then refuses
    // by its minimum of 1 character.
    return title;
}

std::optional<IssueFigures> issueFigures(const StoredInvoice &invoice, double taxRate)
{
    const TaxSelection kind = Amounts::kindOf(invoice.taxKind);
    if (!kind)
        return std::nullopt;
    const bool consumer = isConsumer(invoice.businessNum);
    // At rate 0 the factor is 1 and the conversions below leave prices as stored, which
    // firstViolation() relies on.
    const Extended factor = 1.0L + taxRate;

    IssueFigures f;
    Extended gross = 0; // what the buyer pays, line by line
    for (const StoredInvoice::Line &line : invoice.lines) {
        IssueItem item{line.itemName.trimmed(), line.quantity, line.price, line.amount};
        // A line's stored amount is before tax whatever the tax kind, so adding its tax gives what
        // the buyer pays.
        const double lineGross = double(Extended(line.amount) + line.tax);
        gross += lineGross;
        // Exclusive line at rate 0.05 with price 100, quantity 2, amount 200, tax 10: a consumer
        // sees price 105 and amount 210, a business the stored 100 and 200. An inclusive line for
        // a consumer changes only its amount, as its price already contains the tax.
        if (*kind != TaxKind::Exempt && consumer) {
            item.amount = lineGross;
            if (*kind == TaxKind::Exclusive)
                item.unitPrice = double(Extended(line.price) * factor);
        } else if (*kind == TaxKind::Inclusive) {
            // Only a business gets here, consumers having taken the branch above. A stored price
            // of 105 at rate 0.05 becomes 100, while the amount stays as stored, already before
            // tax.
            item.unitPrice = double(Extended(line.price) / factor);
        }
        f.items.append(item);
    }

    switch (*kind) {
    case TaxKind::Exempt:
        f.taxType = QStringLiteral("3");
        // The tax, the rate and the ordinary sales amount keep their default 0.
        f.totalAmount = RoundMoney(invoice.total);
        f.freeTaxSalesAmount = f.totalAmount;
        return f; // no tax, and no rate
    case TaxKind::Exclusive:
        // The header total of an exclusive invoice includes the tax. With total 210 and tax 10, a
        // business gets sales 200 and tax 10, a consumer sales 210 and tax 0.
        f.totalAmount = RoundMoney(invoice.total);
        f.taxAmount = consumer ? 0.0 : RoundMoney(invoice.tax);
        break;
    case TaxKind::Inclusive:
        f.totalAmount = RoundMoney(double(gross));
        // The tax is the difference of two rounded figures, not the rounded stored tax, so the
        // parts add up. One line of 95.24 plus 4.76 tax gives total 100, sales 95 and tax 5.
        f.taxAmount = consumer ? 0.0 : f.totalAmount - RoundMoney(invoice.amount);
        break;
    }
    f.taxType = QStringLiteral("1");
    f.taxRate = taxRate;
    // Derived by subtraction so that sales and tax add up to the total exactly; for a consumer it
    // equals the total.
    f.salesAmount = f.totalAmount - f.taxAmount;
    return f;
}

// Lines are checked before totals, so the sentence points at the line that is too large rather
// than at a sum it inflated.
std::optional<Refusal> figuresViolation(const IssueFigures &figures)
{
    for (qsizetype i = 0; i < figures.items.size(); ++i) {
        const IssueItem &item = figures.items[i];
        const QString line = QStringLiteral("第 %1 筆品項的").arg(i + 1);
        // Each text holds the label for the user and the element's name, split at the colon below.
        const std::pair<double, const char *> values[] = {
            {item.quantity, "數量:Quantity"},
            {item.unitPrice, "單價:UnitPrice"},
            {item.amount, "金額:Amount"},
        };
        for (const auto &[value, names] : values) {
            const QStringList name = QString::fromUtf8(names).split(QLatin1Char(':'));
            if (!withinBound(value))
                return beyondBound(line + name[0], name[1], value);
        }
    }
    // The zero-rate amount is left out because issueFigures() never gives it a value.
    const std::pair<double, const char *> totals[] = {
        {figures.salesAmount, "銷售額:SalesAmount"},
        {figures.freeTaxSalesAmount, "免稅銷售額:FreeTaxSalesAmount"},
        {figures.taxAmount, "稅額:TaxAmount"},
        {figures.totalAmount, "總計:TotalAmount"},
    };
    for (const auto &[value, names] : totals) {
        const QStringList name = QString::fromUtf8(names).split(QLatin1Char(':'));
        if (!withinBound(value))
            return beyondBound(QStringLiteral("發票的") + name[0], name[1], value);
        // Only totals are refused below 0. A line of -50 passes the loop above as long as the
        // invoice's own amounts do not turn negative.
        if (value < 0)
            return Refusal{QStringLiteral("發票的%1 %2 為負數，電子發票上傳格式 (%3) 不可小於 0")
                               .arg(name[0], shown(value), name[1])};
    }
    return std::nullopt;
}

std::optional<Refusal> firstViolation(const StoredInvoice &invoice)
{
    if (!isInvoiceNumber(invoice.invoiceId))
        return Refusal{
            QStringLiteral("發票號碼 %1 不是兩個大寫英文字母加八位數字，電子發票上傳格式 "
                           "(InvoiceNumber) 需為此格式")
                .arg(invoice.invoiceId)};
    if (!IsValidDate(invoice.invoiceDate))
        return Refusal{QStringLiteral("發票日期 %1 不正確，電子發票上傳格式 (InvoiceDate) 需為日期")
                           .arg(invoice.invoiceDate)};
    if (!isConsumer(invoice.businessNum) && !IsValidBusinessNum(invoice.businessNum))
        return Refusal{QStringLiteral("買方統一編號 %1 不正確，電子發票上傳格式 (Buyer Identifier) "
                                      "需為正確的統一編號")
                           .arg(invoice.businessNum)};
    if (std::optional<Refusal> name =
            textViolation(QStringLiteral("買方名稱"), QStringLiteral("Buyer Name"),
                          buyerName(invoice), 1, NameChars))
        return name;
    // The rate only converts unit prices: the prices as stored are checked here, and the
    // converted ones again when the message is written.
    const std::optional<IssueFigures> figures = issueFigures(invoice, 0.0);
    // Must come before the figures are dereferenced below; a missing tax kind is the only reason
    // for none.
    if (!figures)
        return Refusal{
            QStringLiteral("發票沒有選定稅別，電子發票上傳格式 (TaxType) 需為應稅或免稅")};
    // An invoice without lines has to be refused here, since the loops over the items would find
    // nothing to object to.
    if (invoice.lines.isEmpty() || invoice.lines.size() > MaxItems)
        return Refusal{
            QStringLiteral("發票有 %1 筆品項，電子發票上傳格式 (ProductItem) 需 1 至 %2 筆")
                .arg(invoice.lines.size())
                .arg(MaxItems)};
    // issueFigures() has trimmed the descriptions, so an item name of spaces alone counts as 0
    // characters and is refused.
    for (qsizetype i = 0; i < figures->items.size(); ++i)
        if (std::optional<Refusal> description = textViolation(
                QStringLiteral("品名第 %1 筆").arg(i + 1), QStringLiteral("Description"),
                figures->items[i].description, 1, DescriptionChars))
            return description;
    return figuresViolation(*figures);
}

std::optional<SellerValue> sellerBeyond(const SellerSettings &seller)
{
    // Keep the number first: cancelProblem() compares the result with BusinessNumber alone, and an
    // earlier name or address fault would hide a bad number from it.
    if (!IsValidBusinessNum(seller.businessNumber))
        return SellerValue::BusinessNumber;
    // Blankness is judged on the trimmed name, but the length on the name as it stands, because
    // the message writes it untrimmed.
    if (seller.name.trimmed().isEmpty() || characters(seller.name) > NameChars)
        return SellerValue::Name;
    if (characters(seller.address) > AddressChars)
        return SellerValue::Address;
    return std::nullopt;
}

// Spaces around the reason do not count towards the 20 characters, and a reason of spaces alone is
// refused as blank.
std::optional<Refusal> cancelReasonViolation(const QString &reason)
{
    return textViolation(QStringLiteral("作廢原因"), QStringLiteral("CancelReason"),
                         reason.trimmed(), 1, CancelReasonChars);
}

} // namespace PlatformLimits
