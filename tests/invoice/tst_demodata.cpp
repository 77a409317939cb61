#include "data/Big5.h"
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "demodata/DemoData.h"
#include "demodata/DemoDataCommandLine.h"
#include "invoice/model/Amounts.h"
#include "invoice/model/Records.h"
#include "support/TestDatabase.h"
#include "util/CToolBox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

DemoData::Options smallOptions(QDate today = QDate(2024, 3, 15))
{
    DemoData::Options o;
    o.invoices = 200;
    o.customers = 60;
    o.suppliers = 20;
    o.items = 20;
    o.salesDocuments = 80;
    o.today = today;
    return o;
}

QVariant scalar(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    Statement s(connection);
    s.setSql(sql);
    for (int i = 0; i < params.size(); ++i)
        s.setParam(QStringLiteral("P%1").arg(i + 1), params.at(i));
    s.open();
    if (!s.next())
        return {};
    const QVariant v = s.value(0);
    s.close();
    return v;
}

qint64 count(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    return scalar(connection, sql, params).toLongLong();
}

// Every row of the filled tables, in key order, folded into one hash.
QByteArray digest(Connection &connection)
{
    static const QStringList queries = {
        QStringLiteral("select * from CUSTOMER order by CUST_ID"),
        QStringLiteral("select * from PROVIDER order by PROVIDER_ID"),
        QStringLiteral("select * from INVOICE_ITEM order by PROD_ID"),
        QStringLiteral("select * from NTAX_ITEM order by TAX_ITEM_NO"),
        QStringLiteral("select * from OUTVOICE_MASTER order by INVOICE_ID, BILL_FLAG"),
        QStringLiteral("select * from OUTVOICE_ITEMSUB order by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11"),
        QStringLiteral(
            "select * from OUTVOICE_SUB order by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14"),
        QStringLiteral("select * from SAL_MASTER order by MASTERBILLID"),
        QStringLiteral("select * from SALBK_MASTER order by MASTERBILLID"),
        QStringLiteral("select * from EINVOICE_WORD order by MCH_NO, INI_DATE"),
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &sql : queries) {
        Statement s(connection);
        s.setSql(sql);
        s.open();
        while (s.next())
            for (int c = 0; c < s.columnCount(); ++c) {
                const QString cell = s.isNull(c) ? QStringLiteral("<null>") : s.value(c).toString();
                hash.addData(QString(cell + QLatin1Char('|')).toUtf8());
            }
        hash.addData(QByteArrayView("#"));
    }
    return hash.result();
}

// The classic weighted check, kept apart from the generator on purpose.
bool classicCheck(const QString &number)
{
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    if (!eightDigits.match(number).hasMatch())
        return false;
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int product = number.at(i).digitValue() * weights[i];
        sum += product / 10 + product % 10;
    }
    return sum % 10 == 0 || (number.at(6) == QLatin1Char('7') && (sum + 1) % 10 == 0);
}

} // namespace

class tst_DemoData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameSeedGivesSameRows();
    void invoicesKeepTheRegisterRules();
    void figuresAreTheWindowsOwn();
    void rangesCoverTheCurrentPeriod_data();
    void rangesCoverTheCurrentPeriod();
    void partiesCarryTheCasesTheChecksMeet();
    void detailsReferToRealRows();
    void commandLine_data();
    void commandLine();
};

void tst_DemoData::sameSeedGivesSameRows()
{
    TestDatabase first, second, third;
    auto a = first.connect();
    auto b = second.connect();
    auto c = third.connect();
    DemoData::Options options = smallOptions();
    const DemoData::Summary summary = DemoData::fill(*a, options);
    DemoData::fill(*b, options);
    QCOMPARE(summary.invoices, 200);
    QCOMPARE(count(*a, QStringLiteral("select count(*) from OUTVOICE_MASTER")), 200);
    QCOMPARE(count(*a, QStringLiteral("select count(*) from CUSTOMER")), 60);
    QCOMPARE(digest(*a), digest(*b));

    options.seed += 1;
    DemoData::fill(*c, options);
    QVERIFY(digest(*c) != digest(*a));

    // A second fill would collide with the first one's keys; it is refused before writing.
    QVERIFY_THROWS_EXCEPTION(DataError, DemoData::fill(*a, options));
    QCOMPARE(count(*a, QStringLiteral("select count(*) from OUTVOICE_MASTER")), 200);
}

void tst_DemoData::invoicesKeepTheRegisterRules()
{
    TestDatabase db;
    auto connection = db.connect();
    const DemoData::Options options = smallOptions();
    DemoData::fill(*connection, options);

    QStringList kinds;
    {
        Statement s(*connection);
        s.setSql(QStringLiteral("select distinct BILL_FLAG from OUTVOICE_MASTER order by 1"));
        s.open();
        while (s.next())
            kinds << s.value(0).toString();
    }
    QCOMPARE(kinds, Records::voucherKinds());
    QVERIFY(count(*connection,
                  QStringLiteral("select count(*) from (select INVOICE_ID from OUTVOICE_MASTER "
                                 "group by INVOICE_ID having count(*) > 1)")) > 0);

    static const QRegularExpression number(QStringLiteral("^[A-Z]{2}\\d{8}$"));
    static const QRegularExpression stamp(QStringLiteral("^\\d{17}$"));
    const QString today = options.today.toString(QStringLiteral("yyyy/MM/dd"));
    const QString earliest = options.today.addYears(-4).toString(QStringLiteral("yyyy/MM/dd"));
    QSet<QString> taxKinds;
    int voided = 0;
    Statement s(*connection);
    s.setSql(QStringLiteral(
        "select INVOICE_ID, INVOICE_DATE, TAX_KIND, INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, "
        "DEL_FLAG, DEL_DATE, BILLID, ACC_DATE from OUTVOICE_MASTER"));
    s.open();
    while (s.next()) {
        const QString id = s.value(0).toString();
        const QString date = s.value(1).toString();
        QVERIFY2(number.match(id).hasMatch(), qPrintable(id));
        QVERIFY2(QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).isValid(), qPrintable(date));
        QVERIFY2(date <= today && date >= earliest, qPrintable(date));
        QCOMPARE(s.value(9).toString(), date);
        QVERIFY(stamp.match(s.value(8).toString()).hasMatch());
        const QString tax = s.value(2).toString();
        QVERIFY2(Records::taxKindValues().contains(tax), qPrintable(tax));
        taxKinds << tax;
        const double amount = s.value(3).toDouble();
        const double expectedTax =
            tax == Records::taxExclusive ? std::floor(amount * 0.05 + 0.5) : 0.0;
        QCOMPARE(s.value(4).toDouble(), expectedTax);
        QCOMPARE(s.value(5).toDouble(),
                 tax == Records::taxExclusive ? std::floor(amount + expectedTax + 0.5) : amount);
        const bool isVoided = s.value(6).toString() == Records::voided;
        QVERIFY(isVoided || s.value(6).toString() == Records::inForce);
        QCOMPARE(s.value(7).toString().isEmpty(), !isVoided);
        voided += isVoided;
    }
    QCOMPARE(taxKinds.size(), 3);
    QVERIFY(voided > 0);

    // Every header of a small register has its lines, and its amount is their sum.
    QCOMPARE(
        count(
            *connection,
            QStringLiteral(
                "select count(*) from OUTVOICE_MASTER m where (select count(*) from OUTVOICE_ITEMSUB l "
                "where l.INVOICE_ID = m.INVOICE_ID and l.BILL_FLAG = m.BILL_FLAG) not between 1 and 3")),
        0);
    QCOMPARE(
        count(
            *connection,
            QStringLiteral(
                "select count(*) from OUTVOICE_MASTER m where abs(m.INVOICE_AMT - (select sum(l.ITEM_AMT) "
                "from OUTVOICE_ITEMSUB l where l.INVOICE_ID = m.INVOICE_ID and l.BILL_FLAG = m.BILL_FLAG)) > 0.0001")),
        0);
    // Every electronic invoice was issued on its date, with its random code; no other kind was.
    QCOMPARE(
        count(
            *connection,
            QStringLiteral(
                "select count(*) from OUTVOICE_MASTER m where m.BILL_FLAG starting with '6' "
                "and not exists (select 1 from EINVOICE_ISSUE i where i.INVOICE_ID = m.INVOICE_ID "
                "and i.BILL_FLAG = m.BILL_FLAG and i.RANDOM_CODE similar to '[0-9]{4}' "
                "and cast(i.ISSUED_AT as date) = cast(replace(m.INVOICE_DATE, '/', '-') as date))")),
        0);
    QCOMPARE(
        count(*connection,
              QStringLiteral(
                  "select count(*) from EINVOICE_ISSUE where BILL_FLAG not starting with '6'")),
        0);
    QVERIFY(count(*connection, QStringLiteral("select count(*) from EINVOICE_ISSUE")) > 0);
}

// Every line and header of the demo books holds what the window computes for the same
// quantities, prices and tax kind: the lines are entered again through the window's own line
// and header arithmetic and must come out to the bit, and the header's total in capital
// numerals is the text the save writes for that total.
void tst_DemoData::figuresAreTheWindowsOwn()
{
    TestDatabase db;
    auto connection = db.connect();
    DemoData::fill(*connection, smallOptions());

    RecordSet header(QStringLiteral("CDS_InvoiceMaster"));
    header.setFieldDefs(Records::invoiceMaster());
    header.createDataSet();
    RecordSet lines(QStringLiteral("CDS_ItemSub"));
    lines.setFieldDefs(Records::itemSub());
    lines.createDataSet();
    const auto exact = [](double v) { return QString::number(v, 'g', 17); };

    Statement invoices(*connection);
    invoices.setSql(QStringLiteral(
        "select INVOICE_ID, BILL_FLAG, TAX_KIND, INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, "
        "CMONEY from OUTVOICE_MASTER"));
    invoices.open();
    int checkedLines = 0;
    QSet<QString> kinds;
    while (invoices.next()) {
        const QString id = invoices.value(0).toString();
        const TaxSelection kind = Amounts::kindOf(invoices.value(2).toString());
        QVERIFY(kind);
        kinds << invoices.value(2).toString();
        lines.emptyDataSet();
        header.emptyDataSet();
        header.append();
        Statement stored(*connection);
        stored.setSql(QStringLiteral(
            "select ITEM_QTY, ITEM_PRICE, ITEM_AMT, ITEM_TAX, ITEM_MONEY from OUTVOICE_ITEMSUB "
            "where INVOICE_ID = :ID and BILL_FLAG = :FLAG"));
        stored.setParam(QStringLiteral("ID"), id);
        stored.setParam(QStringLiteral("FLAG"), invoices.value(1));
        stored.open();
        while (stored.next()) {
            lines.append();
            lines.fieldByName(QStringLiteral("ITEM_QTY")).setAsFloat(stored.value(0).toDouble());
            lines.fieldByName(QStringLiteral("ITEM_PRICE")).setAsFloat(stored.value(1).toDouble());
            CalcItemLine(lines, kind, 0.05);
            const QString figures = stored.value(0).toString() + u'x' + stored.value(1).toString() +
                                    u' ' + exact(stored.value(2).toDouble()) + u'/' +
                                    exact(stored.value(3).toDouble()) + u'/' +
                                    exact(stored.value(4).toDouble());
            const QString computed =
                stored.value(0).toString() + u'x' + stored.value(1).toString() + u' ' +
                exact(lines.fieldByName(QStringLiteral("ITEM_AMT")).asFloat()) + u'/' +
                exact(lines.fieldByName(QStringLiteral("ITEM_TAX")).asFloat()) + u'/' +
                exact(lines.fieldByName(QStringLiteral("ITEM_MONEY")).asFloat());
            QCOMPARE(figures, computed);
            lines.fieldByName(QStringLiteral("ITEM_ID")).setAsString(QStringLiteral("X"));
            lines.fieldByName(QStringLiteral("INVOICE_ID")).setAsString(id);
            lines.post();
            ++checkedLines;
        }
        CalcInvoiceTotals(lines, header, kind, 0.05);
        QCOMPARE(id + u' ' + exact(invoices.value(3).toDouble()) + u'/' +
                     exact(invoices.value(4).toDouble()) + u'/' +
                     exact(invoices.value(5).toDouble()),
                 id + u' ' + exact(header.fieldByName(QStringLiteral("INVOICE_AMT")).asFloat()) +
                     u'/' + exact(header.fieldByName(QStringLiteral("INVOICE_TAX")).asFloat()) +
                     u'/' + exact(header.fieldByName(QStringLiteral("INVOICE_MONEY")).asFloat()));
        const QString cmoney =
            CToolBox::MoneyToChinese(header.fieldByName(QStringLiteral("INVOICE_MONEY")).asFloat());
        QVERIFY(!cmoney.isEmpty());
        QCOMPARE(id + u' ' + invoices.value(6).toString(), id + u' ' + cmoney);
        header.cancel();
    }
    QVERIFY(checkedLines > 200);
    QCOMPARE(kinds.size(), 3);
}

void tst_DemoData::rangesCoverTheCurrentPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("previousEnd");
    QTest::newRow("midPeriod") << QDate(2024, 3, 15) << "2024/03/01"
                               << "2024/04/30"
                               << "2024/02/29";
    QTest::newRow("leapDay") << QDate(2024, 2, 29) << "2024/01/01"
                             << "2024/02/29"
                             << "2023/12/31";
    QTest::newRow("newYearsDay") << QDate(2025, 1, 1) << "2025/01/01"
                                 << "2025/02/28"
                                 << "2024/12/31";
    QTest::newRow("lastDayOfYear") << QDate(2023, 12, 31) << "2023/11/01"
                                   << "2023/12/31"
                                   << "2023/10/31";
}

void tst_DemoData::rangesCoverTheCurrentPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, previousEnd);
    TestDatabase db;
    auto connection = db.connect();
    DemoData::fill(*connection, smallOptions(today));
    const QString day = today.toString(QStringLiteral("yyyy/MM/dd"));

    QCOMPARE(count(*connection,
                   QStringLiteral("select count(*) from EINVOICE_WORD where MCH_NO = 'ZZZZ'")),
             2);
    QCOMPARE(
        count(*connection,
              QStringLiteral(
                  "select count(*) from EINVOICE_WORD where MCH_NO = 'ZZZZ' and STATE <> 'B'")),
        0);
    QCOMPARE(
        count(*connection,
              QStringLiteral(
                  "select count(*) from EINVOICE_WORD where MCH_NO = 'ZZZZ' and END_DATE = :P1"),
              {previousEnd}),
        1);

    Statement s(*connection);
    s.setSql(QStringLiteral("select EWORD, CURR_NUMER, INI_DATE, END_DATE from EINVOICE_WORD "
                            "where MCH_NO = 'ZZZZ' and INI_DATE <= :DAY and END_DATE >= :DAY"));
    s.setParam(QStringLiteral("DAY"), day);
    s.open();
    QVERIFY(s.next());
    const QString prefix = s.value(0).toString().left(2);
    const QString next = s.value(1).toString();
    QCOMPARE(s.value(2).toString(), start);
    QCOMPARE(s.value(3).toString(), end);
    QVERIFY(!s.next());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}$")).match(next).hasMatch(),
             qPrintable(next));
    QVERIFY(next.toInt() > 0);
    // The number the range hands out next is not taken yet.
    QCOMPARE(
        count(*connection,
              QStringLiteral("select count(*) from OUTVOICE_MASTER where INVOICE_ID >= :P1 and "
                             "INVOICE_ID starting with :P2"),
              {QString(prefix + next), prefix}),
        0);
}

void tst_DemoData::partiesCarryTheCasesTheChecksMeet()
{
    TestDatabase db;
    auto connection = db.connect();
    DemoData::fill(*connection, smallOptions());

    int valid = 0, invalid = 0;
    {
        Statement s(*connection);
        s.setSql(QStringLiteral("select BUSINESS_NUM from CUSTOMER where BUSINESS_NUM <> ''"));
        s.open();
        while (s.next())
            ++(classicCheck(s.value(0).toString()) ? valid : invalid);
    }
    QVERIFY2(invalid >= 1 && valid >= 10 * invalid,
             qPrintable(QStringLiteral("%1 valid, %2 invalid").arg(valid).arg(invalid)));

    const QString longest =
        scalar(*connection, QStringLiteral("select first 1 CUST_NAME from CUSTOMER "
                                           "where char_length(CUST_NAME) = 25"))
            .toString();
    QCOMPARE(longest.size(), 25);
    QCOMPARE(Big5::byteLength(longest), 50);

    QVERIFY(
        count(*connection,
              QStringLiteral(
                  "select count(*) from CUSTOMER c join PROVIDER p on p.PROVIDER_ID = c.CUST_ID")) >
        0);
    QCOMPARE(
        count(
            *connection,
            QStringLiteral(
                "select count(*) from OUTVOICE_MASTER m where not exists (select 1 from CUSTOMER where CUST_ID = m.CUST_ID) "
                "and not exists (select 1 from PROVIDER where PROVIDER_ID = m.CUST_ID)")),
        0);
}

void tst_DemoData::detailsReferToRealRows()
{
    TestDatabase db;
    auto connection = db.connect();
    DemoData::fill(*connection, smallOptions());

    // Linked documents are real sales documents of the invoice's customer, marked with its number.
    QVERIFY(count(*connection, QStringLiteral("select count(*) from OUTVOICE_SUB")) > 0);
    QCOMPARE(
        count(
            *connection,
            QStringLiteral(
                "select count(*) from OUTVOICE_SUB s where not exists (select 1 from SAL_MASTER d where "
                "d.MASTERBILLID = s.MASTERBILLID and d.INVOICE_NUM = s.INVOICE_ID and d.CUST_ID = s.CUST_ID) "
                "and not exists (select 1 from SALBK_MASTER d where d.MASTERBILLID = s.MASTERBILLID and "
                "d.INVOICE_NUM = s.INVOICE_ID and d.CUST_ID = s.CUST_ID)")),
        0);
    QCOMPARE(
        count(*connection, QStringLiteral("select count(*) from OUTVOICE_SUB where FLAG_MARK <> "
                                          "case when FLAG = '銷貨' then 'OUT' else 'IN' end")),
        0);
    // Documents still to be linked, with both ways of saying "no invoice".
    for (const QString &table : {QStringLiteral("SAL_MASTER"), QStringLiteral("SALBK_MASTER")}) {
        QVERIFY(
            count(*connection,
                  QStringLiteral("select count(*) from %1 where INVOICE_NUM is null").arg(table)) >
            0);
        QVERIFY(count(*connection,
                      QStringLiteral("select count(*) from %1 where INVOICE_NUM = ''").arg(table)) >
                0);
    }
    // Lines name master items; tax items overlap the master list, one of them under another name.
    QCOMPARE(count(*connection,
                   QStringLiteral("select count(*) from OUTVOICE_ITEMSUB l where not exists "
                                  "(select 1 from INVOICE_ITEM i where i.PROD_ID = l.ITEM_ID)")),
             0);
    QCOMPARE(
        count(*connection,
              QStringLiteral("select count(*) from NTAX_ITEM t join INVOICE_ITEM i on "
                             "i.PROD_ID = t.TAX_ITEM_NO where i.PROD_NAME <> t.TAX_ITEM_NAME")),
        1);
    QVERIFY(count(*connection,
                  QStringLiteral("select count(*) from NTAX_ITEM t join INVOICE_ITEM i on "
                                 "i.PROD_ID = t.TAX_ITEM_NO where i.PROD_NAME = t.TAX_ITEM_NAME")) >
            0);
    QVERIFY(
        count(*connection, QStringLiteral("select count(*) from NTAX_ITEM where TAX_ITEM_NO not in "
                                          "(select PROD_ID from INVOICE_ITEM)")) > 0);
}

void tst_DemoData::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("invoices"); // stored afterwards; -1: the file is as it was

    const QStringList small = {QStringLiteral("--invoices"),  QStringLiteral("30"),
                               QStringLiteral("--customers"), QStringLiteral("8"),
                               QStringLiteral("--suppliers"), QStringLiteral("3"),
                               QStringLiteral("--seed"),      QStringLiteral("7")};
    QTest::newRow("createsAndFills") << small << false << 0 << 30;
    QTest::newRow("refusesExistingFile") << small << true << 1 << -1;
    QTest::newRow("forceReplaces")
        << (small + QStringList{QStringLiteral("--force")}) << true << 0 << 30;
    QTest::newRow("negativeCount")
        << QStringList{QStringLiteral("--invoices"), QStringLiteral("-5")} << false << 1 << -1;
    QTest::newRow("passwordIsNoOption")
        << (small + QStringList{QStringLiteral("--password"), QStringLiteral("x")}) << false << 1
        << -1;
}

void tst_DemoData::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fileBefore);
    QFETCH(int, exitCode);
    QFETCH(int, invoices);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.fdb"));
    if (fileBefore) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }

    QList<QByteArray> bytes{"corvane-demodata", "--database", path.toLocal8Bit()};
    for (const QString &a : arguments)
        bytes << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QCOMPARE(DemoData::runCommandLine(int(bytes.size()), argv.data()), exitCode);

    if (invoices < 0) {
        QFile file(path);
        QCOMPARE(file.exists(), fileBefore);
        if (fileBefore) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("keep"));
        }
        return;
    }
    Connection connection;
    ConnectionSettings settings;
    settings.database = path;
    settings.userName = QStringLiteral("SYSDBA");
    connection.setSettings(settings);
    QCOMPARE(count(connection, QStringLiteral("select count(*) from OUTVOICE_MASTER")), invoices);
}

QTEST_GUILESS_MAIN(tst_DemoData)
#include "tst_demodata.moc"
