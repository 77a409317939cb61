#include "support/HostFolderFixture.h"
#include "support/InvoiceEntry.h"
#include "support/TestBooks.h"

#include <QProcess>
#include <QTest>

#include <csignal>

// ShowForm as a host calls it, in a process of its own: the driver loads the module as
// corvane-host does and plays keys on the window. Whatever the clerk did, and
// however the window was ended, the process must end by itself with the module's result.
namespace {

constexpr int ProcessTimeout = 120000; // ms; the sanitizer builds are slow to start

struct Finished
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList output; // the driver's lines
};

QString describe(const Finished &run)
{
    return QStringLiteral("status %1, exit code %2, output:\n%3")
        .arg(run.status == QProcess::NormalExit ? QStringLiteral("normal")
                                                : QStringLiteral("crash"))
        .arg(run.exitCode)
        .arg(run.output.join(u'\n'));
}

QStringList linesOf(const QByteArray &output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

// Reads the driver's lines until `line` comes; false when the driver ends or falls silent first.
bool waitForLine(QProcess &process, const QString &line, QByteArray &readSoFar)
{
    while (!linesOf(readSoFar).contains(line)) {
        if (!process.waitForReadyRead(ProcessTimeout))
            return false;
        readSoFar += process.readAllStandardOutput();
    }
    return true;
}

Finished finish(QProcess &process, const QByteArray &readSoFar = {})
{
    Finished run;
    if (!process.waitForFinished(ProcessTimeout)) {
        process.kill();
        process.waitForFinished();
        run.output << QStringLiteral("(did not end in time)");
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.output = linesOf(readSoFar + process.readAllStandardOutput()) + run.output;
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        run.output << QStringLiteral("stderr: ") + QString::fromUtf8(errors);
    return run;
}

void startDriver(QProcess &process, const QStringList &steps)
{
    process.start(QStringLiteral(DRIVER_PROGRAM),
                  QStringList{QStringLiteral(MODULE_LIBRARY)} + steps);
}

} // namespace

class TestShowForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void processEndsByItself_data();
    void processEndsByItself();
    void terminationSignalEndsAsIfClosed_data();
    void terminationSignalEndsAsIfClosed();
};

void TestShowForm::processEndsByItself_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // a message the steps must have met, or empty
    QTest::newRow("newThenCancel")
        << QStringList{QStringLiteral("key:F5"), QStringLiteral("key:F9"), QStringLiteral("close")}
        << QString();
    QTest::newRow("closeAtOnce") << QStringList{QStringLiteral("close")} << QString();
    // The header in the books has no lines, which the checks before a post refuse.
    QTest::newRow("editRefusedPostThenClose")
        << QStringList{QStringLiteral("key:F7"), QStringLiteral("key:F8"), QStringLiteral("close")}
        << QStringLiteral("message: 項目沒有資料..!");
}

void TestShowForm::processEndsByItself()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    HostFolderFixture host;
    host.database().exec(
        TestBooks::header(QStringLiteral("AA00000001"), InvoiceEntry::ThreePart,
                          {{QStringLiteral("INVOICE_DATE"), QStringLiteral("2024/01/10")},
                           {QStringLiteral("CUST_ID"), QStringLiteral("C1")}}));
    QProcess driver;
    startDriver(driver, steps);
    const Finished run = finish(driver);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(describe(run)));
    for (const QString &step : steps)
        QVERIFY2(run.output.contains(QStringLiteral("step: ") + step), qPrintable(describe(run)));
    if (!shown.isEmpty())
        QVERIFY2(run.output.contains(shown), qPrintable(describe(run)));
}

// SIGTERM or SIGINT while the clerk is in the middle of an invoice: the process ends by itself,
// as if the window had been closed, with the module's result for a closed window (0). The
// signal comes when the driver has reached `signalAt`; the books must then hold the invoice
// as it was and the electronic range free with its number unchanged.
void TestShowForm::terminationSignalEndsAsIfClosed_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("signalAt"); // a line of the driver's

    // Edit the paper invoice, make it electronic and take a number of the range with G (the
    // range is then held), type a note; hold the window open.
    const QStringList holdingRange = InvoiceEntry::stepsHoldingRange();
    QTest::newRow("termWhileHoldingRange")
        << int(SIGTERM) << holdingRange << QStringLiteral("holding");
    QTest::newRow("intWhileHoldingRange")
        << int(SIGINT) << holdingRange << QStringLiteral("holding");
    // The deletion's question is open: it is answered as its close box answers (no), and the
    // invoice stays.
    QTest::newRow("termWhileAskingToDelete")
        << int(SIGTERM) << QStringList{QStringLiteral("unanswered"), QStringLiteral("key:F6")}
        << QStringLiteral("message: 確定刪除該筆資料.  Exit now?");
}

void TestShowForm::terminationSignalEndsAsIfClosed()
{
    QFETCH(int, signalNumber);
    QFETCH(QStringList, steps);
    QFETCH(QString, signalAt);
    HostFolderFixture host;
    // With a line the header could be posted: a signal that saved it would show.
    host.database().exec(InvoiceEntry::paperInvoiceWithFreeRange());
    const QStringList booksBefore = host.database().rows(
        QStringLiteral("select INVOICE_ID, BILL_FLAG, NOTE, INVOICE_AMT from OUTVOICE_MASTER"));

    QProcess driver;
    startDriver(driver, steps);
    QByteArray readSoFar;
    const bool reached = waitForLine(driver, signalAt, readSoFar);
    if (reached)
        ::kill(pid_t(driver.processId()), signalNumber);
    const Finished run = finish(driver, readSoFar);
    QVERIFY2(reached, qPrintable(describe(run)));
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(describe(run)));
    if (steps.contains(QStringLiteral("click:SpeedButton4"))) // G proposed the range's number
        QVERIFY2(run.output.contains(QStringLiteral("bsSkinDBEdit1=AB00000100")),
                 qPrintable(describe(run)));

    QCOMPARE(host.database().rows(QStringLiteral(
                 "select INVOICE_ID, BILL_FLAG, NOTE, INVOICE_AMT from OUTVOICE_MASTER")),
             booksBefore);
    QCOMPARE(
        host.database().rows(QStringLiteral("select INVOICE_ID, ITEM_ID from OUTVOICE_ITEMSUB")),
        QStringList{QStringLiteral("AB00000050|A1")});
    QCOMPARE(host.database().rows(QStringLiteral("select STATE, CURR_NUMER from EINVOICE_WORD")),
             QStringList{QStringLiteral("B|00000100")});
}

QTEST_MAIN(TestShowForm)
#include "tst_showform.moc"
