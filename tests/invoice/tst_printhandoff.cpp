#include "invoice/commands/ReportHandOff.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/HostFolderFixture.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// F2 on the invoice window: an open report window is asked to show the invoice, else the report
// program beside the host is started with the window's name, "--" and the invoice number; a
// report window that cannot show it now, or a report program that cannot be started, is
// reported.
namespace {

// An open report window in a thread of its own, listening as the report program does and
// answering with `shows`; it keeps the invoice numbers it was asked for.
class ReportWindowStandIn : public QThread
{
public:
    ReportWindowStandIn(const QString &name, bool shows) : m_name(name), m_shows(shows)
    {
        start();
        m_listening.acquire();
    }
    ~ReportWindowStandIn() override
    {
        quit();
        wait();
    }
    bool listening() const { return m_listens; }
    QStringList asked()
    {
        const QMutexLocker lock(&m_mutex);
        return m_asked;
    }

protected:
    void run() override
    {
        QLocalServer server;
        m_listens = server.listen(m_name);
        const ReportHandOff::RequestListener requests(
            server, [this](const ReportHandOff::Request &request) {
                const QMutexLocker lock(&m_mutex);
                m_asked << request.invoiceId +
                               (request.reprint ? QStringLiteral(" --reprint") : QString());
                return m_shows;
            });
        m_listening.release();
        exec();
    }

private:
    QString m_name;
    bool m_shows;
    bool m_listens = false;
    QSemaphore m_listening;
    QMutex m_mutex;
    QStringList m_asked;
};

// A report program that only notes its arguments, one a line, beside itself.
const QByteArray ArgumentRecorder = "#!/bin/sh\n"
                                    "here=$(dirname \"$0\")\n"
                                    "printf '%s\\n' \"$@\" > \"$here/arguments.part\"\n"
                                    "mv \"$here/arguments.part\" \"$here/arguments.txt\"\n";

const QString Busy = QStringLiteral(
    "報表視窗正在忙，無法改顯示這張發票。請先完成報表視窗裡的工作（例如關閉列印對話框），再按一次列印F2");

QString header(const QString &invoiceId, const QString &billFlag = QStringLiteral("3,三聯式"))
{
    return TestBooks::header(
        invoiceId, billFlag,
        {{"INVOICE_DATE", "2024/03/05"}, {"DEL_FLAG", "N"}, {"TAX_KIND", "0"}});
}

} // namespace

class TestPrintHandOff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void print_data();
    void print();
    void printAgain_data();
    void printAgain();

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
    QTest::addColumn<QString>("invoiceId"); // the one stored header; empty: none
    QTest::addColumn<QString>("program");   // recorder, missing, notExecutable
    // Open beforehand: none; shows, busy (it answers so), silent (it never answers); otherSession
    QTest::addColumn<QString>("reportWindow");
    QTest::addColumn<int>("printRight");
    QTest::addColumn<QString>("arguments"); // as the program got them; null: not started
    QTest::addColumn<QString>("shown");     // %1: the program's path
    QTest::addColumn<QStringList>("asked"); // of the open report window

    QTest::newRow("started") << "AB12345678"
                             << "recorder"
                             << "none" << 1 << "FormCorvane\n--\nAB12345678\n"
                             << "" << QStringList();
    // The number is one argument whatever it holds: no shell ever reads it, and after "--" no
    // option parser takes it for an option.
    QTest::newRow("numberWithShellCharacters") << "A'B;$(X) *"
                                               << "recorder"
                                               << "none" << 1 << "FormCorvane\n--\nA'B;$(X) *\n"
                                               << "" << QStringList();
    QTest::newRow("numberBeginningWithDash") << "-X1"
                                             << "recorder"
                                             << "none" << 1 << "FormCorvane\n--\n-X1\n"
                                             << "" << QStringList();
    QTest::newRow("noInvoice") << ""
                               << "recorder"
                               << "none" << 1 << "FormCorvane\n--\n\n"
                               << "" << QStringList();
    QTest::newRow("reportWindowShows")
        << "AB12345678"
        << "recorder"
        << "shows" << 1 << QString() << "" << QStringList{"AB12345678"};
    QTest::newRow("reportWindowShowsNoInvoice")
        << ""
        << "recorder"
        << "shows" << 1 << QString() << "" << QStringList{""};
    QTest::newRow("reportWindowBusy")
        << "AB12345678"
        << "recorder"
        << "busy" << 1 << QString() << "skinned: " + Busy << QStringList{"AB12345678"};
    QTest::newRow("reportWindowSilent")
        << "AB12345678"
        << "recorder"
        << "silent" << 1 << QString() << "skinned: " + Busy << QStringList();
    // The same user's preview on another desktop does not stop F2 here.
    QTest::newRow("otherSessionsWindowOpen")
        << "AB12345678"
        << "recorder"
        << "otherSession" << 1 << "FormCorvane\n--\nAB12345678\n"
        << "" << QStringList();
    QTest::newRow("noPrintRight") << "AB12345678"
                                  << "recorder"
                                  << "none" << 0 << QString() << "plain: 權限不足...!"
                                  << QStringList();
    QTest::newRow("missing") << "AB12345678"
                             << "missing"
                             << "none" << 1 << QString() << "skinned: 找不到報表程式 %1..!"
                             << QStringList();
    QTest::newRow("notExecutable")
        << "AB12345678"
        << "notExecutable"
        << "none" << 1 << QString() << "skinned: 報表程式無法啟動 %1..!" << QStringList();
}

void TestPrintHandOff::print()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, program);
    QFETCH(QString, reportWindow);
    QFETCH(int, printRight);
    QFETCH(QString, arguments);
    QFETCH(QString, shown);
    QFETCH(QStringList, asked);
    HostFolderFixture host;
    host.writeRights({{QStringLiteral("S_PRINT"), printRight}});
    if (!invoiceId.isEmpty())
        host.database().exec(header(invoiceId));
    const QString programPath = host.filePath(ReportHandOff::ProgramName);
    if (program != QLatin1String("missing")) {
        host.writeFile(ReportHandOff::ProgramName, ArgumentRecorder);
        if (program == QLatin1String("recorder"))
            QFile::setPermissions(programPath,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReportHandOff::Session session = ReportHandOff::Session::current();
    if (reportWindow == QLatin1String("otherSession"))
        session.loginSession += QStringLiteral("other");
    QLocalServer silentWindow; // in this thread, which F2 keeps busy while it waits for an answer
    std::unique_ptr<ReportWindowStandIn> openWindow;
    if (reportWindow == QLatin1String("silent")) {
        QVERIFY(silentWindow.listen(ReportHandOff::socketName(session)));
    } else if (reportWindow != QLatin1String("none")) {
        openWindow = std::make_unique<ReportWindowStandIn>(ReportHandOff::socketName(session),
                                                           reportWindow != QLatin1String("busy"));
        QVERIFY(openWindow->listening());
    }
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
    QCOMPARE(openWindow ? openWindow->asked() : QStringList(), asked);
}

// F2 twice on the same invoice: an electronic one that this window has handed over before is
// asked for as a reprint, its proof slip saying 補印; a paper kind, or an invoice the report
// program did not take the first time, is not.
void TestPrintHandOff::printAgain_data()
{
    QTest::addColumn<QString>("billFlag");
    QTest::addColumn<QString>("reportWindow"); // none (the program is started), shows, busy
    QTest::addColumn<QString>("arguments");    // of the second start
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("electronicStartedAgain") << "6,電子式"
                                            << "none"
                                            << "FormCorvane\n--\nAB12345678\n--reprint\n"
                                            << QStringList();
    QTest::newRow("electronicShownAgain")
        << "6,電子式"
        << "shows" << QString() << QStringList{"AB12345678", "AB12345678 --reprint"};
    QTest::newRow("electronicNotTakenFirst")
        << "6,電子式"
        << "busy" << QString() << QStringList{"AB12345678", "AB12345678"};
    QTest::newRow("paperKind") << "3,三聯式"
                               << "none"
                               << "FormCorvane\n--\nAB12345678\n"
                               << QStringList();
}

void TestPrintHandOff::printAgain()
{
    QFETCH(QString, billFlag);
    QFETCH(QString, reportWindow);
    QFETCH(QString, arguments);
    QFETCH(QStringList, asked);
    HostFolderFixture host;
    host.writeRights({{QStringLiteral("S_PRINT"), 1}});
    host.database().exec(header(QStringLiteral("AB12345678"), billFlag));
    host.writeFile(ReportHandOff::ProgramName, ArgumentRecorder);
    QFile::setPermissions(host.filePath(ReportHandOff::ProgramName),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::unique_ptr<ReportWindowStandIn> openWindow;
    if (reportWindow != QLatin1String("none")) {
        openWindow = std::make_unique<ReportWindowStandIn>(ReportHandOff::socketName(),
                                                           reportWindow == QLatin1String("shows"));
        QVERIFY(openWindow->listening());
    }
    MessageLog log;
    InvoiceWindow form;
    QVERIFY(showActive(form));
    const QString recorded = host.filePath(QStringLiteral("arguments.txt"));

    press(Qt::Key_F2);
    if (!openWindow) {
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(recorded); }, 10000));
        QVERIFY(QFile::remove(recorded));
    }
    press(Qt::Key_F2);

    if (!openWindow) {
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(recorded); }, 10000));
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), arguments);
    } else {
        QCOMPARE(openWindow->asked(), asked);
    }
    log.take();
}

QTEST_MAIN(TestPrintHandOff)
#include "tst_printhandoff.moc"
