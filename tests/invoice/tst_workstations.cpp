#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Statement.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/ModuleState.h"
#include "support/FirebirdServer.h"
#include "support/InvoiceSets.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <csignal>

// Several workstations on one set of books through a Firebird server: each is a process of
// its own, as the module's number lock lives in the loaded module. The test runs copies of
// itself as workers: "--draw ROUNDS" presses G and saves, "--store-forever PREFIX" keeps
// saving big invoices until it is killed, "--link INVOICE DOCUMENT" saves one invoice linking
// the sales document and prints what came of it. The connection comes from the environment,
// the password too, so that it never shows in a process list.
namespace {

const QString Electronic = QStringLiteral("6,電子式");
const char *const DatabaseVariable = "CORVANE_TEST_DATABASE";
const char *const UserVariable = "CORVANE_TEST_USER";
const char *const PasswordVariable = "CORVANE_TEST_PASSWORD";

std::unique_ptr<Connection> connectFromEnvironment()
{
    ConnectionSettings settings;
    settings.database = qEnvironmentVariable(DatabaseVariable);
    settings.userName = qEnvironmentVariable(UserVariable);
    settings.password = qEnvironmentVariable(PasswordVariable);
    auto connection = std::make_unique<Connection>();
    connection->setSettings(settings);
    connection->open();
    return connection;
}

// Presses G until the range is free, saves an invoice under the number, and prints it.
int drawAndSave(int rounds)
{
    auto main = connectFromEnvironment();
    auto save = connectFromEnvironment();
    QTextStream out(stdout);
    for (int round = 0; round < rounds; ++round) {
        for (int attempt = 0;; ++attempt) {
            if (attempt > 20000)
                return 3;
            const ENumberLock::Draw draw =
                ModuleState::shared().eNumberLock.draw(*main, QStringLiteral("2024/03/05"));
            const auto *proposal = std::get_if<ENumberLock::Proposal>(&draw);
            if (!proposal) {
                QThread::usleep(QRandomGenerator::global()->bounded(200, 2000));
                continue;
            }
            InvoiceSets invoice(proposal->invoiceId, Electronic);
            invoice.addLine(QStringLiteral("A1"), 10);
            if (const InvoiceSave::Outcome outcome = invoice.save(*save);
                outcome != InvoiceSave::Outcome::Saved) {
                QTextStream(stderr)
                    << "save of " << proposal->invoiceId << " refused: " << int(outcome) << '\n';
                ModuleState::shared().eNumberLock.giveBack(*main);
                return 4;
            }
            ModuleState::shared().eNumberLock.released();
            out << proposal->invoiceId << '\n' << Qt::flush;
            break;
        }
    }
    return 0;
}

// Saves invoices of 50 lines each, numbered with the prefix, until it is killed.
int storeForever(const QString &prefix)
{
    auto save = connectFromEnvironment();
    for (int number = 1;; ++number) {
        InvoiceSets invoice(prefix + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')));
        for (int line = 0; line < 50; ++line)
            invoice.addLine(QStringLiteral("L%1").arg(line), 10);
        if (invoice.save(*save) != InvoiceSave::Outcome::Saved)
            return 4;
    }
}

// Saves a new invoice that links the sale `document`; prints "saved", or "invoiced" with the
// document and the invoice that has it, or "outcome N".
int saveLinking(const QString &invoiceId, const QString &document)
{
    auto save = connectFromEnvironment();
    InvoiceSets invoice(invoiceId);
    invoice.addLink(document);
    invoice.addLine(QStringLiteral("A1"), 10);
    InvoiceSave::InvoicedDocument invoiced;
    const InvoiceSave::Outcome outcome =
        invoice.save(*save, std::nullopt, QStringLiteral("2024/3/5"), &invoiced);
    QTextStream out(stdout);
    if (outcome == InvoiceSave::Outcome::Saved)
        out << "saved";
    else if (outcome == InvoiceSave::Outcome::DocumentInvoiced)
        out << "invoiced " << invoiced.documentId << ' ' << invoiced.invoiceId;
    else
        out << "outcome " << int(outcome);
    return 0;
}

int runWorker(const QStringList &args)
{
    try {
        if (args.value(1) == QLatin1String("--draw"))
            return drawAndSave(args.value(2).toInt());
        if (args.value(1) == QLatin1String("--store-forever"))
            return storeForever(args.value(2));
        if (args.value(1) == QLatin1String("--link"))
            return saveLinking(args.value(2), args.value(3));
    } catch (const DataError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 5;
    }
    return 2;
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyNumberIsHandedOutOnce();
    void killedSaveLeavesNoHalfInvoice();
    void documentIsInvoicedOnce();

private:
    QProcess *startWorker(const QStringList &args);

    TestDatabase m_db;
    FirebirdServer m_server;
    std::vector<std::unique_ptr<QProcess>> m_workers;
};

void TestWorkstations::initTestCase()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    m_db.exec(QStringLiteral(
        "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
        "('ZZZZ', 'AB', '00000100', 'B', '2024/03/01', '2024/04/30')"));
    m_db.reachThrough(m_server);
    const ConnectionSettings remote = m_db.settings();
    qputenv(DatabaseVariable, remote.database.toUtf8());
    qputenv(UserVariable, remote.userName.toUtf8());
    qputenv(PasswordVariable, remote.password.toUtf8());
}

void TestWorkstations::cleanupTestCase()
{
    for (auto &worker : m_workers)
        if (worker->state() != QProcess::NotRunning) {
            worker->kill();
            worker->waitForFinished();
        }
    m_server.stop();
}

QProcess *TestWorkstations::startWorker(const QStringList &args)
{
    auto worker = std::make_unique<QProcess>();
    worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker->start(QCoreApplication::applicationFilePath(), args);
    m_workers.push_back(std::move(worker));
    return m_workers.back().get();
}

void TestWorkstations::everyNumberIsHandedOutOnce()
{
    const int workstations = 4;
    const int rounds = 15;
    std::vector<QProcess *> workers;
    for (int w = 0; w < workstations; ++w)
        workers.push_back(startWorker({QStringLiteral("--draw"), QString::number(rounds)}));
    QStringList handedOut;
    for (QProcess *worker : workers) {
        QVERIFY(worker->waitForFinished(120000));
        QCOMPARE(worker->exitCode(), 0);
        handedOut +=
            QString::fromUtf8(worker->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    handedOut.sort();
    QStringList expected;
    for (int n = 100; n < 100 + workstations * rounds; ++n)
        expected << QStringLiteral("AB%1").arg(n, 8, 10, QLatin1Char('0'));
    QCOMPARE(handedOut, expected);
    QCOMPARE(
        m_db.rows(QStringLiteral(
            "select INVOICE_ID from OUTVOICE_MASTER where INVOICE_ID starting with 'AB' order by 1")),
        expected);
    QCOMPARE(m_db.rows(QStringLiteral("select STATE, CURR_NUMER from EINVOICE_WORD")),
             QStringList{
                 QStringLiteral("B|%1").arg(100 + workstations * rounds, 8, 10, QLatin1Char('0'))});
}

void TestWorkstations::killedSaveLeavesNoHalfInvoice()
{
    // Kill the worker at a moment of its own choosing, several times, mostly inside a save.
    for (int kill = 0; kill < 3; ++kill) {
        const QString prefix = QStringLiteral("K%1").arg(kill);
        QProcess *worker = startWorker({QStringLiteral("--store-forever"), prefix});
        QVERIFY(worker->waitForStarted());
        const QString ofThisRound = QStringLiteral(" INVOICE_ID starting with '%1'").arg(prefix);
        QTRY_VERIFY_WITH_TIMEOUT(
            worker->state() == QProcess::NotRunning ||
                m_db.rows(QStringLiteral("select count(*) from OUTVOICE_MASTER where") +
                          ofThisRound)
                        .value(0)
                        .toInt() >= 2,
            60000);
        QCOMPARE(worker->state(), QProcess::Running);
        QThread::msleep(QRandomGenerator::global()->bounded(1, 30));
        ::kill(pid_t(worker->processId()), SIGKILL);
        QVERIFY(worker->waitForFinished());
        // Every stored invoice has all its lines, and no line lacks its invoice.
        const QStringList partial = m_db.rows(
            QStringLiteral(
                "select m.INVOICE_ID, (select count(*) from OUTVOICE_ITEMSUB l where l.INVOICE_ID = m.INVOICE_ID) "
                "from OUTVOICE_MASTER m where (select count(*) from OUTVOICE_ITEMSUB l where "
                "l.INVOICE_ID = m.INVOICE_ID) <> 50 and m.") +
            ofThisRound);
        QCOMPARE(partial, QStringList());
        QCOMPARE(
            m_db.rows(
                QStringLiteral(
                    "select count(*) from OUTVOICE_ITEMSUB l where not exists "
                    "(select 1 from OUTVOICE_MASTER m where m.INVOICE_ID = l.INVOICE_ID) and l.") +
                ofThisRound),
            QStringList{QStringLiteral("0")});
    }
}

void TestWorkstations::documentIsInvoicedOnce()
{
    // The first workstation's save stops after it has written its links and lines, before it
    // commits, for as long as `pause` holds the row that its lines' trigger updates. The
    // second workstation saves an invoice linking the same document meanwhile.
    m_db.exec(
        {QStringLiteral(
             "insert into SAL_MASTER (FLAG, BILL_DATE, MASTERBILLID, TOTAL_MONEY, CUST_ID) "
             "values ('銷貨', '2024/03/01', 'S0001', 10, 'C1')"),
         QStringLiteral("insert into NTAX_ITEM (TAX_ITEM_NO) values ('PAUSE')"),
         QStringLiteral(
             "create trigger PAUSE_FIRST_SAVE for OUTVOICE_ITEMSUB after insert as begin "
             "if (new.INVOICE_ID = 'LK00000001') then "
             "update NTAX_ITEM set TAX_ITEM_NAME = 'passed' where TAX_ITEM_NO = 'PAUSE'; end")});
    auto pause = m_db.connect();
    pause->startTransaction();
    Statement hold(*pause);
    hold.setSql(
        QStringLiteral("update NTAX_ITEM set TAX_ITEM_NAME = 'held' where TAX_ITEM_NO = 'PAUSE'"));
    hold.execute();

    QProcess *first = startWorker(
        {QStringLiteral("--link"), QStringLiteral("LK00000001"), QStringLiteral("S0001")});
    // Until its lines' insert is under way, waiting on the held row.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_db.rows(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                 "MON$ATTACHMENT_ID <> current_connection and "
                                 "MON$SQL_TEXT containing 'insert into OUTVOICE_ITEMSUB'")),
        QStringList{QStringLiteral("1")}, 60000);
    QProcess *second = startWorker(
        {QStringLiteral("--link"), QStringLiteral("LK00000002"), QStringLiteral("S0001")});
    // Had it nothing to wait for, the second save would be done well within this.
    second->waitForFinished(3000);
    pause->rollback();

    for (QProcess *worker : {first, second})
        QVERIFY(worker->state() == QProcess::NotRunning || worker->waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(first->readAllStandardOutput()), QStringLiteral("saved"));
    QCOMPARE(QString::fromUtf8(second->readAllStandardOutput()),
             QStringLiteral("invoiced S0001 LK00000001"));
    QCOMPARE(m_db.rows(QStringLiteral(
                 "select INVOICE_ID from OUTVOICE_SUB where MASTERBILLID = 'S0001'")),
             QStringList{QStringLiteral("LK00000001")});
    QCOMPARE(m_db.rows(QStringLiteral(
                 "select count(*) from OUTVOICE_MASTER where INVOICE_ID = 'LK00000002'")),
             QStringList{QStringLiteral("0")});
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--draw" || mode == "--store-forever" || mode == "--link")
        return runWorker(app.arguments());
    TestWorkstations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations.moc"
