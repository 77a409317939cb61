#include "invoice/commands/ReportHandOff.h"
#include "support/HostFolderFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The report program: the invoice's pages written as PDF and read back as text, and the one
// report window at a time that the invoice window recognises.
namespace {

QStringList invoiceRows(const QString &invoiceId, const QString &billFlag, const QString &delFlag)
{
    const QString head = QStringLiteral("insert into OUTVOICE_MASTER (INVOICE_DATE, BILL_FLAG, INVOICE_ID, DEL_FLAG, TAX_KIND, "
                                        "INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, CUST_ID, CUST_NAME, BUSINESS_NUM, NOTE) "
                                        "values ('2024/03/05', '%1', '%2', '%3', '0', 1000, 50, 1050, 'C1', '甲客抬頭', "
                                        "'10000079', '月結')")
                             .arg(billFlag, invoiceId, delFlag);
    const QString line = QStringLiteral("insert into OUTVOICE_ITEMSUB (INVOICE_ID, BILL_FLAG, ITEM_ID, ITEM_NAME, ITEM_QTY, "
                                        "ITEM_PRICE, ITEM_AMT, ITEM_TAX, ITEM_MONEY) values ('%1', '%2', '%3', '%4', %5, %6, "
                                        "%7, %8, %9)");
    return {head,
            line.arg(invoiceId, billFlag, QStringLiteral("P01"), QStringLiteral("鉛筆"), QStringLiteral("10"),
                     QStringLiteral("40"), QStringLiteral("400"), QStringLiteral("20"), QStringLiteral("420")),
            line.arg(invoiceId, billFlag, QStringLiteral("P02"), QStringLiteral("橡皮擦"), QStringLiteral("3"),
                     QStringLiteral("200"), QStringLiteral("600"), QStringLiteral("30"), QStringLiteral("630")),
            QStringLiteral("insert into OUTVOICE_SUB (INVOICE_ID, BILL_FLAG, FLAG, BILL_DATE, MASTERBILLID, TOTAL_MONEY) "
                           "values ('%1', '%2', '銷貨', '2024/03/01', 'S0001', 1050)")
                .arg(invoiceId, billFlag)};
}

// Runs the report program with `arguments` on the fixture's database; its exit code.
int runReport(const QStringList &arguments)
{
    QProcess report;
    report.start(QStringLiteral(RPTDLG_PATH), arguments);
    if (!report.waitForFinished(60000))
        return -1;
    return report.exitStatus() == QProcess::NormalExit ? report.exitCode() : -1;
}

// The PDF's text, as a standard tool extracts it, with its spacing taken out.
QString pdfText(const QString &pdf)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!extract.waitForFinished(60000))
        return QString();
    // The CJK fonts share glyphs between ideographs and the Kangxi radicals they look like; the
    // extraction may name either, which compatibility normalisation brings back together.
    QString text = QString::fromUtf8(extract.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pdf_data();
    void pdf();
    void commandLine_data();
    void commandLine();
    void oneReportWindow();

private:
    QTemporaryDir m_sockets; // local socket names of this run only
};

void TestReport::initTestCase()
{
    QVERIFY(m_sockets.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_sockets.path()));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed: scripts/install brings it");
}

void TestReport::pdf_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("invoiceId");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QStringList invoice = {QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"), QStringLiteral("甲客抬頭"),
                                 QStringLiteral("10000079"),   QStringLiteral("鉛筆"),     QStringLiteral("橡皮擦"),
                                 QStringLiteral("P02"),        QStringLiteral("1,000"),   QStringLiteral("1,050"),
                                 QStringLiteral("壹仟零伍拾"), QStringLiteral("S0001"),   QStringLiteral("月結")};
    QTest::newRow("inForce") << invoiceRows(QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"), QStringLiteral("N"))
                             << QStringLiteral("AB12345678") << 0 << invoice << QStringList{QStringLiteral("作廢")};
    QTest::newRow("voided") << invoiceRows(QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"), QStringLiteral("Y"))
                            << QStringLiteral("AB12345678") << 0 << (invoice + QStringList{QStringLiteral("作廢")}) << QStringList();
    // One page for each voucher kind the number is stored under.
    QTest::newRow("twoKinds") << invoiceRows(QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"), QStringLiteral("N")) +
                                     invoiceRows(QStringLiteral("AB12345678"), QStringLiteral("2,二聯式"), QStringLiteral("N"))
                              << QStringLiteral("AB12345678") << 0
                              << QStringList{QStringLiteral("3,三聯式"), QStringLiteral("2,二聯式")} << QStringList();
    QTest::newRow("unknownNumber") << QStringList() << QStringLiteral("ZZ00000000") << 1
                                   << QStringList{QStringLiteral("查無發票:ZZ00000000")} << QStringList();
}

void TestReport::pdf()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, invoiceId);
    QFETCH(int, exitCode);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    HostFolderFixture host;
    host.database().exec(rows);
    const QString pdf = host.filePath(QStringLiteral("invoice.pdf"));

    QCOMPARE(runReport({QStringLiteral("FormCorvane"), invoiceId, QStringLiteral("--pdf"), pdf}), exitCode);

    const QString text = pdfText(pdf);
    for (const QString &expected : present)
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    for (const QString &unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + QStringLiteral(" in: ") + text));
}

void TestReport::commandLine_data()
{
    QTest::addColumn<QString>("invoiceId");     // the one stored invoice
    QTest::addColumn<QStringList>("arguments"); // PDF: the file to write
    QTest::addColumn<int>("exitCode");          // 0: its page written; 2: no file written

    const QString form = QStringLiteral("FormCorvane"), pdf = QStringLiteral("--pdf"), file = QStringLiteral("PDF");
    const QString dashed = QStringLiteral("-X1");
    // The argument after the form name is the number, whatever it begins with.
    QTest::newRow("numberAfterForm") << dashed << QStringList{form, dashed, pdf, file} << 0;
    QTest::newRow("doubleDashBeforeNumber") << dashed << QStringList{form, QStringLiteral("--"), dashed, pdf, file} << 0;
    QTest::newRow("optionsFirst") << dashed << QStringList{pdf, file, form, QStringLiteral("--"), dashed} << 0;
    QTest::newRow("optionValueJoined") << dashed << QStringList{form, dashed, QStringLiteral("--pdf=PDF")} << 0;
    QTest::newRow("numberNamedLikeOwnOption") << pdf << QStringList{form, pdf, pdf, file} << 0;
    // Qt's own options are not taken out of the line.
    QTest::newRow("numberNamedLikeQtOption") << QStringLiteral("-reverse")
                                             << QStringList{form, QStringLiteral("-reverse"), pdf, file} << 0;

    QTest::newRow("noNumber") << dashed << QStringList{pdf, file, form} << 2;
    QTest::newRow("secondNumber") << dashed << QStringList{form, dashed, QStringLiteral("AB12345678"), pdf, file} << 2;
    QTest::newRow("unknownOptionAfterNumber") << dashed << QStringList{form, dashed, QStringLiteral("--pages"), pdf, file} << 2;
    QTest::newRow("otherForm") << dashed << QStringList{QStringLiteral("FormITEM"), dashed, pdf, file} << 2;
}

void TestReport::commandLine()
{
    QFETCH(QString, invoiceId);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    HostFolderFixture host;
    host.database().exec(invoiceRows(invoiceId, QStringLiteral("3,三聯式"), QStringLiteral("N")));
    const QString pdf = host.filePath(QStringLiteral("invoice.pdf"));
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("PDF$")), pdf);

    QCOMPARE(runReport(arguments), exitCode);

    if (exitCode != 0) {
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    const QString text = pdfText(pdf);
    for (const QString &expected : {invoiceId, QStringLiteral("甲客抬頭"), QStringLiteral("鉛筆")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
}

void TestReport::oneReportWindow()
{
    HostFolderFixture host;
    host.database().exec(invoiceRows(QStringLiteral("AB12345678"), QStringLiteral("3,三聯式"), QStringLiteral("N")));
    QVERIFY(!ReportHandOff::reportWindowOpen());

    QProcess first;
    first.start(QStringLiteral(RPTDLG_PATH), {QStringLiteral("FormCorvane"), QStringLiteral("AB12345678")});
    QVERIFY(first.waitForStarted());
    // The invoice window recognises the open report window.
    QVERIFY(QTest::qWaitFor([] { return ReportHandOff::reportWindowOpen(); }, 20000));

    // A second report program leaves at once and the first stays.
    QCOMPARE(runReport({QStringLiteral("FormCorvane"), QStringLiteral("AB12345678")}), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(ReportHandOff::reportWindowOpen());

    first.kill();
    QVERIFY(first.waitForFinished(10000));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
