#include "support/HostFolderFixture.h"
#include "support/InvoiceEntry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The window on a real X server (an Xvfb of the test's own) in a process of its own, as a host
// runs it, when the X server goes away under it. Whatever the clerk was doing, the process must
// end within seconds, having given a held number range back, and leave the books to the next
// program at once.
//
// The window's process runs with the client's shutdown replaced by one that takes the engine's
// init lock and never returns (stuck_client_shutdown.cpp), as it was met: a process that still
// leaves through the exit handlers does not end here.
namespace {

constexpr int StartTimeout = 120000; // ms; the sanitizer builds are slow to start
constexpr int EndsWithin = 10000;    // ms after the X server went
constexpr int OpensWithin = 5000;    // ms for the next program to open the books

QStringList linesOf(const QByteArray &output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

// An X server on a display number it finds free itself; gone with the object.
class XServer
{
public:
    XServer()
    {
        // -displayfd: the server writes the number it took to our end of its output once clients
        // may connect.
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1280x1024x24")});
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(StartTimeout))
            output += m_process.readAllStandardOutput();
        bool isNumber = false;
        const int number = output.trimmed().toInt(&isNumber);
        if (isNumber)
            m_display = QStringLiteral(":%1").arg(number);
    }
    ~XServer() { stop(); }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    QString display() const { return m_display; } // empty when the server did not start
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // As a session's X server ends: its clients' connections break.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(StartTimeout)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace

class TestLostDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void processEndsAndLetsGoOfBooks_data();
    void processEndsAndLetsGoOfBooks();

private:
    // The embedded engine's lock folder for this test's programs alone: a window process that
    // kept the engine's init lock would otherwise hold up every other program on the machine.
    QTemporaryDir m_engineLocks;
};

void TestLostDisplay::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed (scripts/install installs it)");
    QVERIFY(m_engineLocks.isValid());
    // Before the first attach of this process, which reads it.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(m_engineLocks.path()));
}

void TestLostDisplay::processEndsAndLetsGoOfBooks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("goneAt");    // the driver's line at which the X server goes
    QTest::addColumn<bool>("withItemLine"); // the invoice has a line: a save would succeed

    QTest::newRow("browse") << QStringList{QStringLiteral("hold")} << QStringLiteral("holding")
                            << true;
    QTest::newRow("edit") << QStringList{QStringLiteral("key:F7"), QStringLiteral("focus:DBEdit4"),
                                         QStringLiteral("type:XYZ"), QStringLiteral("hold")}
                          << QStringLiteral("holding") << true;
    // The paper invoice made electronic, G takes the free range of the invoice date: STATE "E"
    // until it is given back.
    QTest::newRow("editHoldingRange")
        << InvoiceEntry::stepsHoldingRange() << QStringLiteral("holding") << true;
    // The post of a header without lines is refused in the error box, which stays open: the
    // X server goes while its own event loop runs, the header in edit and the range held.
    QTest::newRow("errorBoxHoldingRange")
        << QStringList{QStringLiteral("unanswered")} + InvoiceEntry::stepsTakingNumberByG() +
               QStringList{QStringLiteral("key:F8")}
        << QStringLiteral("message: 項目沒有資料..!") << false;
    // The deletion's question, left open: the invoice stays.
    QTest::newRow("questionBox") << QStringList{QStringLiteral("unanswered"),
                                                QStringLiteral("key:F6")}
                                 << QStringLiteral("message: 確定刪除該筆資料.  Exit now?") << true;
}

void TestLostDisplay::processEndsAndLetsGoOfBooks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, goneAt);
    QFETCH(bool, withItemLine);
    HostFolderFixture host;
    host.database().exec(InvoiceEntry::paperInvoiceWithFreeRange(withItemLine));
    const QString headersSql =
        QStringLiteral("select INVOICE_ID, BILL_FLAG, NOTE, INVOICE_AMT from OUTVOICE_MASTER");
    const QString linesSql = QStringLiteral("select INVOICE_ID, ITEM_ID from OUTVOICE_ITEMSUB");
    const QStringList headersBefore = host.database().rows(headersSql);
    const QStringList linesBefore = host.database().rows(linesSql);

    XServer xServer;
    QVERIFY2(!xServer.display().isEmpty(),
             qPrintable(QStringLiteral("Xvfb did not start: ") + xServer.errors()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xServer.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QStringLiteral(STUCK_CLIENT_SHUTDOWN) +
                           (preload.isEmpty() ? QString() : u' ' + preload));
    // Under AddressSanitizer: the preloaded library comes before its runtime, and the process
    // ends with its window open on purpose, which its leak check would read as leaks.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                           QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(DRIVER_PROGRAM),
                 QStringList{QStringLiteral(MODULE_LIBRARY)} + steps);

    QByteArray output;
    while (!linesOf(output).contains(goneAt) && window.waitForReadyRead(StartTimeout))
        output += window.readAllStandardOutput();
    const bool reached = linesOf(output).contains(goneAt);
    if (reached)
        xServer.stop();
    QElapsedTimer sinceGone;
    sinceGone.start();
    const bool ended = window.waitForFinished(reached ? EndsWithin : StartTimeout);
    const qint64 endedAfter = sinceGone.elapsed();
    if (!ended) {
        window.kill();
        window.waitForFinished();
    }
    output += window.readAllStandardOutput();
    const QString shown = QString::fromUtf8(output) + QStringLiteral("\nstderr:\n") +
                          QString::fromUtf8(window.readAllStandardError());
    QVERIFY2(reached, qPrintable(shown));
    QVERIFY2(
        ended,
        qPrintable(QStringLiteral("still running %1 ms after the X server went\n").arg(EndsWithin) +
                   shown));
    // Qt's own status for a lost display.
    QVERIFY2(
        window.exitStatus() == QProcess::NormalExit && window.exitCode() == 1,
        qPrintable(
            QStringLiteral("ended after %1 ms with %2\n").arg(endedAfter).arg(window.exitCode()) +
            shown));
    if (steps.contains(QStringLiteral(
            "show:bsSkinDBEdit1"))) // G proposed the range's number: the range was held
        QVERIFY2(linesOf(output).contains(QStringLiteral("bsSkinDBEdit1=AB00000100")),
                 qPrintable(shown));

    // The next program opens the books at once, and finds them as they were: nothing of the
    // edit saved, the range free again with its number unchanged.
    QElapsedTimer opening;
    opening.start();
    const QStringList ranges =
        host.database().rows(QStringLiteral("select STATE, CURR_NUMER from EINVOICE_WORD"));
    QVERIFY2(opening.elapsed() < OpensWithin,
             qPrintable(QStringLiteral("opening took %1 ms").arg(opening.elapsed())));
    QCOMPARE(ranges, QStringList{QStringLiteral("B|00000100")});
    QCOMPARE(host.database().rows(headersSql), headersBefore);
    QCOMPARE(host.database().rows(linesSql), linesBefore);
}

QTEST_MAIN(TestLostDisplay)
#include "tst_lostdisplay.moc"
