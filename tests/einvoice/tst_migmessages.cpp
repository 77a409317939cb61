#include "einvoice/mig/MigMessages.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/model/Amounts.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(StoredInvoice)

namespace {

constexpr double Rate = 0.05;
const QString Buyer = QStringLiteral("24549210");

SellerSettings seller(const QString &address = QStringLiteral("臺北市中正區重慶南路一段 2 號"))
{
    SellerSettings s;
    s.businessNumber = QStringLiteral("12345675");
    s.name = QStringLiteral("柯文商行");
    s.address = address;
    s.qrSeedKey = QByteArray::fromHex("FE05F029154F6AA67A78B338ED2F6601");
    s.uploadFolder = QStringLiteral("/srv/einvoice/out");
    return s;
}

// Issued on the 17th for an invoice dated the 16th: the message takes the date of the one and
// the time of the other.
IssueStamp stamp()
{
    return {QStringLiteral("9990"), QDateTime(QDate(2026, 12, 17), QTime(14, 3, 7))};
}

struct Entered
{
    QString name;
    double quantity;
    double price;
};

// TA10950037 of 2026/12/16 with its lines and header figured as the register stores them.
StoredInvoice stored(TaxKind kind, const QString &businessNum, const QString &title,
                     const QList<Entered> &lines)
{
    StoredInvoice i;
    i.invoiceId = QStringLiteral("TA10950037");
    i.billFlag = QStringLiteral("6,電子式");
    i.invoiceDate = QStringLiteral("2026/12/16");
    i.partyTitle = title;
    i.businessNum = businessNum;
    i.taxKind = QString::number(int(kind));
    long double sum = 0;
    for (const Entered &e : lines) {
        const Amounts::Figures f = Amounts::lineFigures(Amounts::entered(e.quantity),
                                                        Amounts::entered(e.price), kind, Rate);
        i.lines.append({QStringLiteral("P"), e.name, e.quantity, e.price, f.amount, f.tax});
        sum += f.amount;
    }
    const Amounts::Figures header = Amounts::headerFigures(sum, kind, Rate);
    i.amount = header.amount;
    i.tax = header.tax;
    i.total = header.money;
    return i;
}

EInvoiceOutbox::Message issueMessage(const StoredInvoice &invoice)
{
    EInvoiceOutbox::Message m;
    m.id = 123;
    m.kind = EInvoiceOutbox::IssueKind;
    m.key = {invoice.invoiceId, invoice.billFlag};
    m.invoiceDate = invoice.invoiceDate;
    m.buyerId = invoice.businessNum;
    m.taxRate = Rate;
    m.recordedAt = stamp().issuedAt;
    return m;
}

EInvoiceOutbox::Message cancelMessage(const QString &buyerId, const QString &reason)
{
    EInvoiceOutbox::Message m;
    m.id = 124;
    m.kind = EInvoiceOutbox::CancelKind;
    m.key = {QStringLiteral("TA10950037"), QStringLiteral("6,電子式")};
    m.invoiceDate = QStringLiteral("2026/12/16");
    m.buyerId = buyerId;
    m.cancelReason = reason;
    m.recordedAt = QDateTime(QDate(2026, 12, 18), QTime(9, 30, 5));
    return m;
}

// Every element without child elements, in document order, as "path=text"; the items are
// numbered. An element outside `ns`, or a document the reader refuses, shows up as a line of
// its own, so that the comparison fails on it.
QStringList leaves(const QByteArray &xml, const QString &ns)
{
    struct Open
    {
        QString path;
        bool parent = false;
        QString text;
        int items = 0;
    };
    QStringList out;
    QList<Open> open;
    QXmlStreamReader reader(xml);
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (reader.isStartDocument() && reader.documentEncoding() != QLatin1String("UTF-8"))
            out << QStringLiteral("!encoding=") + reader.documentEncoding().toString();
        if (reader.isStartElement()) {
            QString segment = reader.name().toString();
            if (!open.isEmpty()) {
                open.last().parent = true;
                if (segment == QLatin1String("ProductItem"))
                    segment += QStringLiteral("[%1]").arg(++open.last().items);
            }
            const QString path =
                open.isEmpty() ? segment : QString(open.last().path + u'/' + segment);
            if (reader.namespaceUri() != ns)
                out << QStringLiteral("!namespace ") + path + u'=' + reader.namespaceUri();
            open.append({path, false, {}, 0});
        } else if (reader.isCharacters() && !open.isEmpty()) {
            open.last().text += reader.text();
        } else if (reader.isEndElement()) {
            const Open element = open.takeLast();
            if (!element.parent)
                out << element.path + u'=' + element.text;
        }
    }
    if (reader.hasError())
        out << QStringLiteral("!error=") + reader.errorString();
    return out;
}

QStringList issueHead(const QString &buyerId, const QString &buyerName, bool sellerAddress = true)
{
    QStringList head{QStringLiteral("Invoice/Main/InvoiceNumber=TA10950037"),
                     QStringLiteral("Invoice/Main/InvoiceDate=20261216"),
                     QStringLiteral("Invoice/Main/InvoiceTime=14:03:07"),
                     QStringLiteral("Invoice/Main/Seller/Identifier=12345675"),
                     QStringLiteral("Invoice/Main/Seller/Name=柯文商行")};
    if (sellerAddress)
        head << QStringLiteral("Invoice/Main/Seller/Address=臺北市中正區重慶南路一段 2 號");
    return head << QStringLiteral("Invoice/Main/Buyer/Identifier=") + buyerId
                << QStringLiteral("Invoice/Main/Buyer/Name=") + buyerName
                << QStringLiteral("Invoice/Main/InvoiceType=07")
                << QStringLiteral("Invoice/Main/DonateMark=0")
                << QStringLiteral("Invoice/Main/PrintMark=Y")
                << QStringLiteral("Invoice/Main/RandomNumber=9990");
}

QStringList item(int n, const QString &description, const QString &quantity,
                 const QString &unitPrice, const QString &taxType, const QString &amount)
{
    const QString at = QStringLiteral("Invoice/Details/ProductItem[%1]/").arg(n);
    return {at + QStringLiteral("Description=") + description,
            at + QStringLiteral("Quantity=") + quantity,
            at + QStringLiteral("UnitPrice=") + unitPrice,
            at + QStringLiteral("TaxType=") + taxType,
            at + QStringLiteral("Amount=") + amount,
            at + QStringLiteral("SequenceNumber=%1").arg(n)};
}

QStringList amounts(const QString &sales, const QString &freeTax, const QString &taxType,
                    const QString &rate, const QString &tax, const QString &total)
{
    const QString at = QStringLiteral("Invoice/Amount/");
    return {at + QStringLiteral("SalesAmount=") + sales,
            at + QStringLiteral("FreeTaxSalesAmount=") + freeTax,
            at + QStringLiteral("ZeroTaxSalesAmount=0"),
            at + QStringLiteral("TaxType=") + taxType,
            at + QStringLiteral("TaxRate=") + rate,
            at + QStringLiteral("TaxAmount=") + tax,
            at + QStringLiteral("TotalAmount=") + total};
}

QString said(const char *name, const QString &problem)
{
    return QLatin1String(name) + u": " + problem;
}

// An invoice the platform takes: to a business, one line, tax added.
StoredInvoice acceptable()
{
    return stored(TaxKind::Exclusive, Buyer, QStringLiteral("建國實業有限公司"),
                  {{QStringLiteral("原子筆"), 3, 35}});
}

} // namespace

class TestMigMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void issue_data();
    void issue();
    void cancel_data();
    void cancel();
    void refusedToWrite();
    void platformLimits();
};

void TestMigMessages::issue_data()
{
    QTest::addColumn<StoredInvoice>("invoice");
    QTest::addColumn<QString>("sellerAddress");
    QTest::addColumn<QStringList>("expected");

    const QString address = seller().address;
    const QString company = QStringLiteral("建國實業有限公司");
    const QString consumer = QStringLiteral("0000000000");
    // B2B, tax added: the lines and the sales before tax, the tax on the sum; the invoice's
    // amounts in whole units (105.5 + 5 makes 111, so the sales are 106).
    QTest::newRow("b2bExclusiveTwoLines")
        << stored(TaxKind::Exclusive, Buyer, company,
                  {{QStringLiteral("原子筆"), 3, 35}, {QStringLiteral("墨水"), 1, 0.5}})
        << address
        << issueHead(Buyer, company) + item(1, QStringLiteral("原子筆"), "3", "35", "1", "105") +
               item(2, QStringLiteral("墨水"), "1", "0.5", "1", "0.5") +
               amounts("106", "0", "1", "0.05", "5", "111");
    // B2C, tax added: what the consumer pays, line by line (the line's amount and its tax as
    // stored) and in all (the header's total), with no tax of its own. A consumer named 0000
    // is named 消費者.
    QTest::newRow("b2cExclusiveThreeLines")
        << stored(TaxKind::Exclusive, QString(), QStringLiteral("0000"),
                  {{QStringLiteral("原子筆"), 3, 35},
                   {QStringLiteral("橡皮擦"), 1, 10},
                   {QStringLiteral("筆記本"), 7, 13.3}})
        << address
        << issueHead(consumer, QStringLiteral("消費者")) +
               item(1, QStringLiteral("原子筆"), "3", "36.75", "1", "110") +
               item(2, QStringLiteral("橡皮擦"), "1", "10.5", "1", "11") +
               item(3, QStringLiteral("筆記本"), "7", "13.965", "1", "98.1") +
               amounts("218", "0", "1", "0.05", "0", "218");
    // B2B, tax included: the lines before tax; the total is what the lines' prices add up to
    // (205), not the header's, which keeps the amounts before tax (195).
    QTest::newRow("b2bInclusiveTwoLines")
        << stored(TaxKind::Inclusive, Buyer, company,
                  {{QStringLiteral("禮盒"), 1, 105}, {QStringLiteral("茶葉"), 1, 100}})
        << address
        << issueHead(Buyer, company) + item(1, QStringLiteral("禮盒"), "1", "100", "1", "100") +
               item(2, QStringLiteral("茶葉"), "1", "95.2380952", "1", "95") +
               amounts("195", "0", "1", "0.05", "10", "205");
    QTest::newRow("b2cInclusiveOneLine")
        << stored(TaxKind::Inclusive, QString(), QStringLiteral("王小明"),
                  {{QStringLiteral("筆記本"), 7, 13.3}})
        << address
        << issueHead(consumer, QStringLiteral("王小明")) +
               item(1, QStringLiteral("筆記本"), "7", "13.3", "1", "93.1") +
               amounts("93", "0", "1", "0.05", "0", "93");
    // Exempt: the total is exempt sales, at no rate. Eight zeros are a consumer, as on the
    // proof; a seller without address writes none.
    QTest::newRow("b2cExemptTwoLinesNoSellerAddress")
        << stored(TaxKind::Exempt, QStringLiteral("00000000"), QString(),
                  {{QStringLiteral("蔬菜"), 2, 7.5}, {QStringLiteral("雞蛋"), 1, 0.5}})
        << QString()
        << issueHead(consumer, QStringLiteral("消費者"), false) +
               item(1, QStringLiteral("蔬菜"), "2", "7.5", "3", "15") +
               item(2, QStringLiteral("雞蛋"), "1", "0.5", "3", "0.5") +
               amounts("0", "16", "3", "0", "0", "16");
    QTest::newRow("b2bExemptOneLine")
        << stored(TaxKind::Exempt, Buyer, company,
                  {{QStringLiteral("課程 <初級> & 練習"), 1, 1000}})
        << address
        << issueHead(Buyer, company) +
               item(1, QStringLiteral("課程 <初級> & 練習"), "1", "1000", "3", "1000") +
               amounts("0", "1000", "3", "0", "0", "1000");
}

void TestMigMessages::issue()
{
    QFETCH(StoredInvoice, invoice);
    QFETCH(QString, sellerAddress);
    QFETCH(QStringList, expected);

    const EInvoiceOutbox::Message message = issueMessage(invoice);
    const QString problem =
        MigMessages::issueProblem(invoice, stamp(), seller(sellerAddress), message)
            .value_or(Refusal{})
            .text;
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QByteArray xml = MigMessages::issue(invoice, stamp(), seller(sellerAddress), message);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(leaves(xml, QStringLiteral("urn:GEINV:eInvoiceMessage:F0401:4.1")), expected);
    QCOMPARE(MigMessages::fileName(message), QStringLiteral("F0401-TA10950037-000000000123.xml"));
    // Written again, the same bytes: a rewritten file is the same file.
    QCOMPARE(MigMessages::issue(invoice, stamp(), seller(sellerAddress), message), xml);
}

void TestMigMessages::cancel_data()
{
    QTest::addColumn<QString>("buyerId");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("writtenBuyer");
    QTest::addColumn<QString>("writtenReason");

    QTest::newRow("business") << Buyer << QStringLiteral("品項錯誤") << Buyer
                              << QStringLiteral("品項錯誤");
    QTest::newRow("consumer") << QString() << QStringLiteral(" 重複開立 ")
                              << QStringLiteral("0000000000") << QStringLiteral("重複開立");
}

void TestMigMessages::cancel()
{
    QFETCH(QString, buyerId);
    QFETCH(QString, reason);
    QFETCH(QString, writtenBuyer);
    QFETCH(QString, writtenReason);

    const EInvoiceOutbox::Message message = cancelMessage(buyerId, reason);
    const QString problem = MigMessages::cancelProblem(message, seller()).value_or(Refusal{}).text;
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QByteArray xml = MigMessages::cancel(message, seller());
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const QStringList expected{QStringLiteral("CancelInvoice/CancelInvoiceNumber=TA10950037"),
                               QStringLiteral("CancelInvoice/InvoiceDate=20261216"),
                               QStringLiteral("CancelInvoice/BuyerId=") + writtenBuyer,
                               QStringLiteral("CancelInvoice/SellerId=12345675"),
                               QStringLiteral("CancelInvoice/CancelDate=20261218"),
                               QStringLiteral("CancelInvoice/CancelTime=09:30:05"),
                               QStringLiteral("CancelInvoice/CancelReason=") + writtenReason};
    QCOMPARE(leaves(xml, QStringLiteral("urn:GEINV:eInvoiceMessage:F0501:4.1")), expected);
    QCOMPARE(MigMessages::fileName(message), QStringLiteral("F0501-TA10950037-000000000124.xml"));
}

// A message that cannot be written says why, and nothing is written.
void TestMigMessages::refusedToWrite()
{
    const StoredInvoice good = acceptable();
    // At 0.5 × 9.6E12 the line fits; its price for a consumer, 5% more, does not.
    const StoredInvoice pricedBeyond =
        stored(TaxKind::Exclusive, QString(), QString(), {{QStringLiteral("大宗"), 0.5, 9.6e12}});
    SellerSettings longName = seller();
    longName.name = QString(61, u'商');
    const IssueStamp noCode{QStringLiteral("999"), stamp().issuedAt};
    const IssueStamp noTime{QStringLiteral("9990"), {}};
    const struct
    {
        const char *name;
        StoredInvoice invoice;
        IssueStamp stamp;
        SellerSettings seller;
        QString problem;
    } issues[] = {
        {"codeOfThreeDigits", good, noCode, seller(), QStringLiteral("隨機碼或開立時間有誤")},
        {"noTimeOfIssue", good, noTime, seller(), QStringLiteral("隨機碼或開立時間有誤")},
        {"sellerNameTooLong", good, stamp(), longName, QStringLiteral("賣方名稱須為 1 至 60 字")},
        {"noLines", stored(TaxKind::Exclusive, Buyer, QStringLiteral("甲"), {}), stamp(), seller(),
         QStringLiteral("發票有 0 筆品項")},
        {"priceBeyondOnceConverted", pricedBeyond, stamp(), seller(),
         QStringLiteral("第 1 筆品項的單價 10080000000000 超出電子發票上傳格式 (UnitPrice)")},
    };
    for (const auto &c : issues) {
        const EInvoiceOutbox::Message message = issueMessage(c.invoice);
        const QString problem = MigMessages::issueProblem(c.invoice, c.stamp, c.seller, message)
                                    .value_or(Refusal{})
                                    .text;
        QVERIFY2(problem.contains(c.problem), qPrintable(said(c.name, problem)));
        QVERIFY2(MigMessages::issue(c.invoice, c.stamp, c.seller, message).isEmpty(), c.name);
    }
    QVERIFY(!PlatformLimits::firstViolation(pricedBeyond)); // the save lets it by

    const struct
    {
        const char *name;
        EInvoiceOutbox::Message message;
        QString problem;
    } cancels[] = {
        {"noReason", cancelMessage(Buyer, QStringLiteral("  ")),
         QStringLiteral("作廢原因為空白，電子發票上傳格式 (CancelReason) 需 1 至 20 字")},
        {"reasonOf21", cancelMessage(Buyer, QString(21, u'錯')),
         QStringLiteral("作廢原因有 21 字")},
        {"badBuyer", cancelMessage(QStringLiteral("12345678"), QStringLiteral("錯")),
         QStringLiteral("(BuyerId)")},
        {"noTime",
         [] {
             EInvoiceOutbox::Message m = cancelMessage(Buyer, QStringLiteral("錯"));
             m.recordedAt = {};
             return m;
         }(),
         QStringLiteral("沒有作廢時間")},
    };
    for (const auto &c : cancels) {
        const QString problem =
            MigMessages::cancelProblem(c.message, seller()).value_or(Refusal{}).text;
        QVERIFY2(problem.contains(c.problem), qPrintable(said(c.name, problem)));
        QVERIFY2(MigMessages::cancel(c.message, seller()).isEmpty(), c.name);
    }
    QVERIFY(!PlatformLimits::cancelReasonViolation(QString(20, u'錯')));
}

// Each limit the save refuses by, named in the sentence the clerk reads.
void TestMigMessages::platformLimits()
{
    using Change = std::function<void(StoredInvoice &)>;
    const auto title = [](const QString &t) -> Change {
        return [t](StoredInvoice &i) { i.partyTitle = t; };
    };
    const auto description = [](int line, const QString &d) -> Change {
        return [line, d](StoredInvoice &i) {
            i.lines = QList<StoredInvoice::Line>(3, i.lines.first());
            i.lines[line - 1].itemName = d;
        };
    };
    // 60 characters outside the Basic Multilingual Plane: 120 UTF-16 units, still 60.
    QString sixtyWide;
    for (int n = 0; n < 60; ++n)
        sixtyWide += QString::fromUcs4(U"\U0002000B", 1);
    const StoredInvoice credit =
        stored(TaxKind::Exclusive, Buyer, QStringLiteral("甲"), {{QStringLiteral("退貨"), -1, 30}});
    const StoredInvoice beyond =
        stored(TaxKind::Exclusive, Buyer, QStringLiteral("甲"),
               {{QStringLiteral("甲"), 1, 6e12}, {QStringLiteral("乙"), 1, 6e12}});
    const struct
    {
        const char *name;
        Change change;
        QString problem; // empty: accepted
    } cases[] = {
        {"acceptable", [](StoredInvoice &) {}, {}},
        {"buyerNameOfSixtyWideCharacters", title(sixtyWide), {}},
        {"consumerWithoutName",
         [](StoredInvoice &i) {
             i.businessNum.clear();
             i.partyTitle.clear();
         },
         {}},
        {"numberInLowerCase", [](StoredInvoice &i) { i.invoiceId = QStringLiteral("ta10950037"); },
         QStringLiteral("發票號碼 ta10950037 不是兩個大寫英文字母加八位數字，電子發票上傳格式 "
                        "(InvoiceNumber)")},
        {"dateNoDay", [](StoredInvoice &i) { i.invoiceDate = QStringLiteral("2026/02/30"); },
         QStringLiteral("發票日期 2026/02/30 不正確，電子發票上傳格式 (InvoiceDate)")},
        {"buyerNumberFailsTheCheck",
         [](StoredInvoice &i) { i.businessNum = QStringLiteral("12345678"); },
         QStringLiteral("買方統一編號 12345678 不正確，電子發票上傳格式 (Buyer Identifier)")},
        {"businessWithoutName", title(QStringLiteral("  ")),
         QStringLiteral("買方名稱為空白，電子發票上傳格式 (Buyer Name) 需 1 至 60 字")},
        {"buyerNameOf61", title(QString(61, u'商')),
         QStringLiteral("買方名稱有 61 字，電子發票上傳格式 (Buyer Name) 需 1 至 60 字")},
        {"consumerNameOf61",
         [](StoredInvoice &i) {
             i.businessNum.clear();
             i.partyTitle = QString(61, u'商');
         },
         QStringLiteral("買方名稱有 61 字")},
        {"noTaxKind", [](StoredInvoice &i) { i.taxKind.clear(); },
         QStringLiteral("發票沒有選定稅別，電子發票上傳格式 (TaxType)")},
        {"noLines", [](StoredInvoice &i) { i.lines.clear(); },
         QStringLiteral("發票有 0 筆品項，電子發票上傳格式 (ProductItem) 需 1 至 9999 筆")},
        {"tenThousandLines",
         [](StoredInvoice &i) { i.lines = QList<StoredInvoice::Line>(10000, i.lines.first()); },
         QStringLiteral("發票有 10000 筆品項")},
        {"thirdDescriptionBlank", description(3, QStringLiteral(" ")),
         QStringLiteral("品名第 3 筆為空白，電子發票上傳格式 (Description) 需 1 至 500 字")},
        {"descriptionOf501", description(2, QString(501, u'品')),
         QStringLiteral("品名第 2 筆有 501 字，電子發票上傳格式 (Description) 需 1 至 500 字")},
        {"descriptionWithControlCharacter", description(1, QStringLiteral("品\x01名")),
         QStringLiteral("品名第 1 筆含有控制字元")},
        {"quantityOf13Digits", [](StoredInvoice &i) { i.lines[0].quantity = 1e13; },
         QStringLiteral("第 1 筆品項的數量 10000000000000 超出電子發票上傳格式 (Quantity) "
                        "能記載的範圍：整數最多 13 位")},
        {"priceNotANumber", [](StoredInvoice &i) { i.lines[0].price = qQNaN(); },
         QStringLiteral("(UnitPrice)")},
        {"salesOf13Digits", [&beyond](StoredInvoice &i) { i = beyond; },
         QStringLiteral("發票的銷售額 12000000000000 超出電子發票上傳格式 (SalesAmount)")},
        {"creditInvoice", [&credit](StoredInvoice &i) { i = credit; },
         QStringLiteral("發票的銷售額 -30 為負數，電子發票上傳格式 (SalesAmount) 不可小於 0")},
    };
    for (const auto &c : cases) {
        StoredInvoice invoice = acceptable();
        c.change(invoice);
        const QString problem = PlatformLimits::firstViolation(invoice).value_or(Refusal{}).text;
        if (c.problem.isEmpty())
            QVERIFY2(problem.isEmpty(), qPrintable(said(c.name, problem)));
        else
            QVERIFY2(problem.contains(c.problem), qPrintable(said(c.name, problem)));
    }
}

QTEST_GUILESS_MAIN(TestMigMessages)
#include "tst_migmessages.moc"
