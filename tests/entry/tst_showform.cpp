#include "support/HostFolderFixture.h"

#include <QProcess>
#include <QTest>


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
        .arg(run.status == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crash"))
        .arg(run.exitCode)
        .arg(run.output.join(u'\n'));
}

Finished finish(QProcess &process)
{
    Finished run;
    if (!process.waitForFinished(ProcessTimeout)) {
        process.kill();
        process.waitForFinished();
        run.output << QStringLiteral("(did not end in time)");
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts) + run.output;
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        run.output << QStringLiteral("stderr: ") + QString::fromUtf8(errors);
    return run;
}

void startDriver(QProcess &process, const QStringList &steps)
{
    process.start(QStringLiteral(DRIVER_PROGRAM), QStringList{QStringLiteral(MODULE_LIBRARY)} + steps);
}

} // namespace

class TestShowForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void processEndsByItself_data();
    void processEndsByItself();
};

void TestShowForm::processEndsByItself_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // a message the steps must have met, or empty
    QTest::newRow("newThenCancel") << QStringList{QStringLiteral("key:F5"), QStringLiteral("key:F9"), QStringLiteral("close")}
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
    host.database().exec(QStringLiteral("insert into OUTVOICE_MASTER (INVOICE_DATE, BILL_FLAG, INVOICE_ID, CUST_ID) "
                                        "values ('2024/01/10', '3,三聯式', 'AA00000001', 'C1')"));
    QProcess driver;
    startDriver(driver, steps);
    const Finished run = finish(driver);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(describe(run)));
    for (const QString &step : steps)
        QVERIFY2(run.output.contains(QStringLiteral("step: ") + step), qPrintable(describe(run)));
    if (!shown.isEmpty())
        QVERIFY2(run.output.contains(shown), qPrintable(describe(run)));
}

QTEST_MAIN(TestShowForm)
#include "tst_showform.moc"
