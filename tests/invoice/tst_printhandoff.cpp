#include "invoice/InvoiceWindow.h"
#include "invoice/commands/ReportHandOff.h"
#include "support/HostFolderFixture.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

// F2 on the invoice window: the report program beside the host is started with the window's
// name, "--" and the invoice number, unless its window is open; a report program that cannot be
// started is reported.
namespace {

// A report program that only notes its arguments, one a line, beside itself.
const QByteArray ArgumentRecorder = "#!/bin/sh\n"
                                    "here=$(dirname \"$0\")\n"
                                    "printf '%s\\n' \"$@\" > \"$here/arguments.part\"\n"
                                    "mv \"$here/arguments.part\" \"$here/arguments.txt\"\n";

QString header(const QString &invoiceId)
{
    QString quoted = invoiceId;
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("insert into OUTVOICE_MASTER (INVOICE_DATE, BILL_FLAG, INVOICE_ID, DEL_FLAG, TAX_KIND) values "
                          "('2024/03/05', '3,三聯式', '%1', 'N', '0')")
        .arg(quoted);
}

} // namespace

class TestPrintHandOff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void print_data();
    void print();

private:
    QTemporaryDir m_sockets; // local socket names of this run only, whatever else runs beside it
};

void TestPrintHandOff::initTestCase()
{
    QVERIFY(m_sockets.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_sockets.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_sockets.path()));
}

void TestPrintHandOff::print_data()
{
    QTest::addColumn<QString>("invoiceId");    // the one stored header; empty: none
    QTest::addColumn<QString>("program");      // recorder, missing, notExecutable
    QTest::addColumn<QString>("reportWindow"); // open beforehand: none, here, otherSession
    QTest::addColumn<int>("printRight");
    QTest::addColumn<QString>("arguments"); // as the program got them; null: not started
    QTest::addColumn<QString>("shown");     // %1: the program's path

    QTest::newRow("started") << "AB12345678" << "recorder" << "none" << 1 << "FormCorvane\n--\nAB12345678\n" << "";
    // The number is one argument whatever it holds: no shell ever reads it, and after "--" no
    // option parser takes it for an option.
    QTest::newRow("numberWithShellCharacters") << "A'B;$(X) *" << "recorder" << "none" << 1
                                               << "FormCorvane\n--\nA'B;$(X) *\n" << "";
    QTest::newRow("numberBeginningWithDash") << "-X1" << "recorder" << "none" << 1 << "FormCorvane\n--\n-X1\n" << "";
    QTest::newRow("noInvoice") << "" << "recorder" << "none" << 1 << "FormCorvane\n--\n\n" << "";
    QTest::newRow("reportWindowOpen") << "AB12345678" << "recorder" << "here" << 1 << QString() << "";
    // The same user's preview on another desktop does not stop F2 here.
    QTest::newRow("otherSessionsWindowOpen") << "AB12345678" << "recorder" << "otherSession" << 1
                                             << "FormCorvane\n--\nAB12345678\n" << "";
    QTest::newRow("noPrintRight") << "AB12345678" << "recorder" << "none" << 0 << QString() << "plain: 權限不足...!";
    QTest::newRow("missing") << "AB12345678" << "missing" << "none" << 1 << QString() << "skinned: 找不到報表程式 %1..!";
    QTest::newRow("notExecutable") << "AB12345678" << "notExecutable" << "none" << 1 << QString()
                                   << "skinned: 報表程式無法啟動 %1..!";
}

void TestPrintHandOff::print()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, program);
    QFETCH(QString, reportWindow);
    QFETCH(int, printRight);
    QFETCH(QString, arguments);
    QFETCH(QString, shown);
    HostFolderFixture host;
    host.writeRights({{QStringLiteral("S_PRINT"), printRight}});
    if (!invoiceId.isEmpty())
        host.database().exec(header(invoiceId));
    const QString programPath = host.filePath(ReportHandOff::ProgramName);
    if (program != QLatin1String("missing")) {
        host.writeFile(ReportHandOff::ProgramName, ArgumentRecorder);
        if (program == QLatin1String("recorder"))
            QFile::setPermissions(programPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReportHandOff::Session session = ReportHandOff::Session::current();
    if (reportWindow == QLatin1String("otherSession"))
        session.loginSession += QStringLiteral("other");
    QLocalServer openWindow;
    if (reportWindow != QLatin1String("none"))
        QVERIFY(openWindow.listen(ReportHandOff::socketName(session)));
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));

    press(Qt::Key_F2);

    const QString recorded = host.filePath(QStringLiteral("arguments.txt"));
    if (arguments.isNull()) {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(recorded));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(recorded); }, 10000));
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), arguments);
    }
    if (shown.contains(QLatin1String("%1")))
        shown = shown.arg(programPath);
    QCOMPARE(log.take(), shown.isEmpty() ? QStringList() : QStringList{shown});
}

QTEST_MAIN(TestPrintHandOff)
#include "tst_printhandoff.moc"
