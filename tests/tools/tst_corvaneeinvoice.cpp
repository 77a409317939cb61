/*
 * Runs the export tool as a child process on books and an upload folder made for the one test,
 * then judges it by exit code, printed text, the files in the folder and the SENT_AT marks. A test
 * writes Seller.ini, fills the books through the SQL builders, addCancels or real invoice saves,
 * and starts the tool. What the tool did comes back as a Run, to be compared with names built by
 * fileName and with rows read from the books. Rows have to be committed before the tool starts.
 * Tests in which several programs use the books at once put them on a server through ServerBooks
 * first.
 */
#include "data/Connection.h"
#include "data/Statement.h"
#include "einvoice/outbox/OutboxParticipant.h"
#include "invoice/store/InvoiceDeletion.h"
#include "support/FirebirdServer.h"
#include "support/HostFolderFixture.h"
#include "support/InvoiceSets.h"
#include "support/TestBooks.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

// corvane-einvoice run as cron or a supervisor runs it beside the host, on books whose outbox
// rows the test writes itself.
namespace {

// Header, line, stamp and outbox row have to carry the same flag, since an invoice is found by
// number and flag together. addCancels spells the same text out in its SQL, so a change here has
// to be made there too.
const QString Electronic = QStringLiteral("6,電子式");
const QString Time = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// What is left of a tool process once it has ended; it holds copies, so the QProcess may be gone
// by the time a test looks.
struct Run
{
    // -1 stands for a run that crashed or was killed, so it matches none of the codes expected
    // here: 0 done, 1 some messages held back, 2 wrong usage, 3 setup that cannot be used, 4
    // overdue messages, 75 messages held by another.
    int exitCode;
    QString out, err;
    // The files the run listed as written.
    QStringList files() const
    {
        // Keeps the order in which the tool printed the names, which the tests compare as the
        // order of placing. Lines of plain talk, such as the one saying nothing is pending, fail
        // the ending test and drop out.
        QStringList names;
        for (const QString &line : out.split(u'\n'))
            if (line.endsWith(QLatin1String(".xml")))
                names << line;
        return names;
    }
};

// Returns without waiting, so a test can kill the tool midway or start several side by side. The
// QProcess has to outlive the run, because destroying it kills the program.
void startTool(QProcess &tool, const QStringList &arguments)
{
    tool.start(QStringLiteral(CORVANE_EINVOICE_TOOL), arguments);
}

Run finished(QProcess &tool)
{
    // Waits two minutes at most. Output arriving meanwhile is buffered by QProcess, so the
    // thousands of names a large run prints can be read afterwards in one go.
    tool.waitForFinished(120000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

Run runTool(const QStringList &arguments)
{
    QProcess tool;
    startTool(tool, arguments);
    return finished(tool);
}

// The batch is the number of messages written and then marked together. Tests pass a small one to
// make a run cross batch borders; the default serves where the size does not matter.
Run exportRun(int batch = 200)
{
    return runTool({QStringLiteral("export"), QStringLiteral("--batch"), QString::number(batch)});
}

// Seller.ini beside the host, owner-only as a file with a key must be, naming the upload folder
// (made here) unless told otherwise.
QString writeSeller(HostFolderFixture &host, const QByteArray &uploadLine = "UploadFolder=upload")
{
    // The upload line is the one part a test can change; it comes last and so still belongs to
    // [Seller].
    host.writeFile(QStringLiteral("Seller.ini"),
                   "[Seller]\nBusinessNumber=12345675\nName=柯文商行\nAddress=台北市\n"
                   "QrSeedKey=FE05F029154F6AA67A78B338ED2F6601\n" +
                       uploadLine + '\n');
    // The folder is made whatever the upload line says, so a test of an absent folder has to name
    // another one. The path returned is this folder's too, even when the line names something
    // else.
    QDir(host.path()).mkdir(QStringLiteral("upload"));
    return host.filePath(QStringLiteral("upload"));
}

QString stamp(const QString &invoiceId)
{
    // Kept apart from the invoice's own rows so that a test can leave the stamp out at first and
    // add it later.
    return TestBooks::insert(QStringLiteral("EINVOICE_ISSUE"),
                             {{"INVOICE_ID", invoiceId},
                              {"BILL_FLAG", Electronic},
                              {"RANDOM_CODE", "9990"},
                              {"ISSUED_AT", "2024-03-05 14:03:07"}});
}

// An electronic invoice of one line, with the random code and time its first save stamped.
QStringList invoice(const QString &invoiceId, const QString &buyer = QString())
{
    // Three statements with the stamp last; a test that wants an unstamped invoice drops the last
    // one. The figures agree with one another: 10 at 10 makes 100, with tax 5 makes 105, the same
    // in header and line.
    return {TestBooks::header(invoiceId, Electronic,
                              {{"INVOICE_DATE", "2024/03/05"},
                               {"DEL_FLAG", "N"},
                               {"TAX_KIND", "0"},
                               {"INVOICE_AMT", 100},
                               {"INVOICE_TAX", 5},
                               {"INVOICE_MONEY", 105},
                               {"CUST_NAME", "甲商行"},
                               {"BUSINESS_NUM", buyer}}),
            TestBooks::line(invoiceId, Electronic,
                            {{"ITEM_ID", "P01"},
                             {"ITEM_NAME", "鉛筆"},
                             {"ITEM_QTY", 10},
                             {"ITEM_PRICE", 10},
                             {"ITEM_AMT", 100},
                             {"ITEM_TAX", 5},
                             {"ITEM_MONEY", 105}}),
            stamp(invoiceId)};
}

// A row of the outbox; recorded now unless told, pending unless `sentAt` is given.
QString outboxRow(qint64 id, const QString &kind, const QString &invoiceId,
                  const QString &invoiceDate = QStringLiteral("2024/03/05"),
                  const QString &buyerId = QString(), const QDateTime &recordedAt = QDateTime(),
                  const QString &sentAt = QString())
{
    // A buyer left out is stored as empty text, not as a null string. Only a cancel (F0501) gets a
    // reason, and an empty `sentAt` becomes a null SENT_AT, which is what marks the row as
    // pending.
    return TestBooks::insert(
        QStringLiteral("EINVOICE_OUTBOX"),
        {{"MESSAGE_ID", id},
         {"MESSAGE_KIND", kind},
         {"INVOICE_ID", invoiceId},
         {"BILL_FLAG", Electronic},
         {"INVOICE_DATE", invoiceDate},
         {"BUYER_ID", buyerId.isNull() ? QStringLiteral("") : buyerId},
         {"TAX_RATE", 0.05},
         {"CANCEL_REASON", kind == QLatin1String("F0501") ? QStringLiteral("開錯") : QString()},
         {"RECORDED_AT",
          (recordedAt.isValid() ? recordedAt : QDateTime::currentDateTime()).toString(Time)},
         {"SENT_AT", sentAt.isEmpty() ? QVariant() : QVariant(sentAt)}});
}

QString fileName(const QString &kind, const QString &invoiceId, qint64 id)
{
    // The id is padded to twelve digits: F0401, AB00000001 and 2 give
    // F0401-AB00000001-000000000002.xml. An issue and a cancel of one invoice differ in kind and
    // id, so they do not share a file.
    return QStringLiteral("%1-%2-%3.xml").arg(kind, invoiceId).arg(id, 12, 10, QLatin1Char('0'));
}

// `count` pending cancels, ids 1..count, in one transaction: a large outbox quickly.
QStringList addCancels(const TestDatabase &db, int count)
{
    auto connection = db.connect();
    // Statement and transaction are declared after the connection they use, so they are destroyed
    // before it.
    Transaction transaction(*connection);
    Statement insert(*connection);
    // SENT_AT is not among the columns, so the rows start out pending. The SQL is set once and
    // only the two parameters change in the loop.
    insert.setSql(QStringLiteral(
        "insert into EINVOICE_OUTBOX (MESSAGE_ID, MESSAGE_KIND, INVOICE_ID, BILL_FLAG, "
        "INVOICE_DATE, BUYER_ID, CANCEL_REASON, RECORDED_AT) values (:ID, 'F0501', :INVOICE_ID, "
        "'6,電子式', '2024/03/05', '', '開錯', current_timestamp)"));
    QStringList names;
    for (int id = 1; id <= count; ++id) {
        // Id 12 becomes AB00000012 and the file F0501-AB00000012-000000000012.xml. With both
        // numbers padded, the order of ids is also the order of names, so the list returned serves
        // as export order and as folder order.
        const QString invoiceId = QStringLiteral("AB%1").arg(id, 8, 10, QLatin1Char('0'));
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
        insert.execute();
        names << fileName(QStringLiteral("F0501"), invoiceId, id);
    }
    // Without the commit the tool, a separate program with its own connection, would not see the
    // rows.
    transaction.commit();
    return names;
}

// Every file in the folder, hidden ones too, by name.
QStringList filesIn(const QString &folder)
{
    // The tool's temporary files begin with a dot. Listing hidden files means that comparing the
    // whole list also proves no temporary file was left behind.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Sorts its own copy, so the caller's list keeps the order of placing for other comparisons.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The condition goes into the SQL as it stands, so it has to be complete, quotes included.
int count(const TestDatabase &db, const QString &where)
{
    return db.rows(QStringLiteral("select count(*) from EINVOICE_OUTBOX where ") + where)
        .value(0)
        .toInt();
}

// The file is one XML document of the message's namespace and root, holding the number.
void checkMessageFile(const QString &path, const QString &kind, const QString &invoiceId)
{
    // A failed check in here leaves this function alone: the test is recorded as failed but goes
    // on with its next line.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QXmlStreamReader xml(&file);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.namespaceUri().toString(),
             QStringLiteral("urn:GEINV:eInvoiceMessage:%1:4.1").arg(kind));
    QCOMPARE(xml.name().toString(), kind == QLatin1String("F0401")
                                        ? QStringLiteral("Invoice")
                                        : QStringLiteral("CancelInvoice"));
    bool numberFound = false;
    // Reading on to the end, even after the number is found, is what brings out a file cut short
    // or with a second root. The number has to be an element's whole text; a longer text
    // containing it does not count.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters && xml.text() == invoiceId)
            numberFound = true;
    // The loop also ends on a parse error, so this check is what tells a full read from a broken
    // one.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(numberFound, qPrintable(path));
}

// Every element that holds text, as "path=text" in document order ("Main/Buyer/Identifier=...").
QStringList leavesOf(const QString &path)
{
    // Failures come back as an entry in the list instead of stopping the test, so the caller's
    // "not in" message shows why the expected leaf is absent.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open ") + path};
    QXmlStreamReader xml(&file);
    // `trail` is the stack of open elements, root first; `text` is what has been read since the
    // last tag.
    QStringList trail, leaves;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            trail << xml.name().toString();
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            // Appended, because the reader may hand over one element's text in several pieces.
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // A parent's end finds nothing but the white space since its last child, as each tag
            // clears the text, so leaves alone are listed. The root is cut from the path: Invoice,
            // Main, InvoiceNumber gives "Main/InvoiceNumber=AB00000011", while a child of the root
            // stands under its bare name.
            if (!text.trimmed().isEmpty())
                leaves << trail.mid(1).join(u'/') + u'=' + text;
            text.clear();
            trail.removeLast();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        leaves << QStringLiteral("error: ") + xml.errorString();
    return leaves;
}

// A Firebird server on the loopback address holding the host's books; the tool reaches them
// through it with the password in the environment, as a workstation would.
class ServerBooks
{
public:
    // Keeps a reference, so the host has to be declared before this object and outlive it.
    explicit ServerBooks(HostFolderFixture &host) : m_host(host) {}
    // The variable belongs to the whole test process; left set, it would reach the tools started
    // by later tests.
    ~ServerBooks() { qunsetenv("BRISCA_PASSWORD"); }
    bool start()
    {
        // The server comes first because the address and the password are asked of it. When it
        // fails to start, books and connection file stay as they were and error() has the reason.
        if (!m_server.start())
            return false;
        m_host.database().reachThrough(m_server);
        // The tool learns the address from the connection file, while the line above switches the
        // test's own access, so both use the same server.
        m_host.writeConnection(m_server.address(m_host.database().path()));
        // Child processes inherit the environment as it is when they start, so a tool has to be
        // started after this.
        qputenv("BRISCA_PASSWORD", m_server.password().toUtf8());
        return true;
    }
    QString error() const { return m_server.errorString(); }

private:
    HostFolderFixture &m_host;
    FirebirdServer m_server;
};

} // namespace

// Every test builds its own HostFolderFixture, so none depends on what another left or on the
// order they run in.
class TestCorvaneEInvoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportWritesPendingMessagesOnce();
    void messagesThatCannotBeWrittenStayPending();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row.
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
    void clerksInvoicesReachTheFolder();
    void killedBetweenWritingAndMarking();
    void runsAtOnceOnServer();
    void lockedMessageEndsRunBusy();
    void statusCountsPeriodsAndOverdueFirst();
};

void TestCorvaneEInvoice::exportWritesPendingMessagesOnce()
{
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    // Message 1 is marked sent and its invoice AB00000009 is not in the books, so a run that took
    // it up again could not compose it and would not end with 0.
    host.database().exec(invoice(QStringLiteral("AB00000001")) +
                         invoice(QStringLiteral("AB00000002"), QStringLiteral("10000079")) +
                         QStringList{
                             outboxRow(1, "F0401", "AB00000009", "2024/03/01", QString(),
                                       QDateTime(), QStringLiteral("2024-03-02 10:00:00")),
                             outboxRow(2, "F0401", "AB00000001"),
                             outboxRow(3, "F0401", "AB00000002", "2024/03/05", "10000079"),
                             outboxRow(4, "F0501", "AB00000001"),
                         });
    // What earlier runs left when they died: the file of a message not marked yet, written
    // over; the temporary file of a pending message, written over; that of a message marked
    // sent (message 1), put in place as it stands, since its mark says it has left; and that of
    // a message since withdrawn (7), removed.
    const auto temporary = [](const QString &name) -> QString {
        // For message 1 this gives .F0401-AB00000009-000000000001.xml.tmp, the final name with a
        // dot before and .tmp after.
        return QLatin1Char('.') + name + QLatin1String(".tmp");
    };
    for (const QString &name :
         {fileName("F0401", "AB00000001", 2), temporary(fileName("F0401", "AB00000002", 3)),
          temporary(fileName("F0401", "AB00000009", 1)),
          temporary(fileName("F0401", "AB00000007", 7))}) {
        QFile file(upload + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half");
        // Flushed before the time is set, since a write reaching the disk later would bring the
        // time back to now. An hour's age makes the file look like an earlier run's and not one
        // being written at this moment.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                         QFileDevice::FileModificationTime);
    }

    // Three messages are pending, so a batch of 2 makes the run go round twice: 2 and 3, then 4.
    const Run run = exportRun(2);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString settled = fileName("F0401", "AB00000009", 1);
    const QStringList expected = {fileName("F0401", "AB00000001", 2),
                                  fileName("F0401", "AB00000002", 3),
                                  fileName("F0501", "AB00000001", 4)};
    QCOMPARE(run.files(), QStringList{settled} + expected); // in the order they are placed
    // The folder has to hold these four names and nothing more, which also proves that message 7's
    // temporary file is gone and the other two are no longer under their temporary names.
    QCOMPARE(filesIn(upload), sorted(QStringList{settled} + expected));
    checkMessageFile(upload + u'/' + expected[0], "F0401", "AB00000001");
    checkMessageFile(upload + u'/' + expected[1], "F0401", "AB00000002");
    checkMessageFile(upload + u'/' + expected[2], "F0501", "AB00000001");
    QCOMPARE(count(host.database(), QStringLiteral("SENT_AT is null")), 0);
    // A message sent before is not written again, and its mark stays.
    QFile left(upload + u'/' + settled);
    QVERIFY(left.open(QIODevice::ReadOnly));
    // Still the "half" written above: the leftover was renamed, not composed anew.
    QCOMPARE(left.readAll(), QByteArray("half"));
    QCOMPARE(host.database().rows(
                 QStringLiteral("select SENT_AT from EINVOICE_OUTBOX where MESSAGE_ID = 1")),
             QStringList{QStringLiteral("2024-03-02T10:00:00.000")});

    // With everything marked, a further run has nothing to do, and that counts as success.
    const Run again = exportRun();
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.files().isEmpty());
    QVERIFY2(again.out.contains(QStringLiteral("沒有待上傳")), qPrintable(again.out));
    QCOMPARE(filesIn(upload), sorted(QStringList{settled} + expected));
}

// A message whose file cannot be composed is left for the next run and named; the others go,
// but not a later message of the same invoice: a cancel never leaves before its issue.
void TestCorvaneEInvoice::messagesThatCannotBeWrittenStayPending()
{
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    QStringList unstamped = invoice(QStringLiteral("AB00000002"));
    // Drops the stamp, the last of the three statements, so the invoice is there but has no random
    // code.
    unstamped.removeLast();
    host.database().exec(invoice(QStringLiteral("AB00000001")) + unstamped +
                         QStringList{outboxRow(1, "F0401", "AB00000002"),
                                     outboxRow(2, "F0401", "AB00000003"), // no such invoice
                                     outboxRow(3, "F0401", "AB00000001"),
                                     outboxRow(4, "F0501", "AB00000002")});

    const Run run = exportRun();
    // One message held back is enough for 1, even though another was written.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.files(), QStringList{fileName("F0401", "AB00000001", 3)});
    QCOMPARE(filesIn(upload), run.files());
    // Every message left behind is named with its invoice, #4 included, which waits only because
    // #1 of the same invoice does. The last text belongs to the reason given for the unstamped
    // invoice.
    for (const QString &named :
         {QStringLiteral("#1 (發票 AB00000002)"), QStringLiteral("#2 (發票 AB00000003)"),
          QStringLiteral("#4 (發票 AB00000002)"), QStringLiteral("隨機碼")})
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QCOMPARE(host.database().rows(QStringLiteral(
                 "select MESSAGE_ID from EINVOICE_OUTBOX where SENT_AT is null order by 1")),
             (QStringList{"1", "2", "4"}));

    // Once the stamp is there, the issue goes and its cancel after it.
    host.database().exec(stamp(QStringLiteral("AB00000002")));
    // Still 1, because #2 has no invoice in the books and is held back again.
    const Run next = exportRun();
    QCOMPARE(next.exitCode, 1);
    QCOMPARE(next.files(),
             (QStringList{fileName("F0401", "AB00000002", 1), fileName("F0501", "AB00000002", 4)}));
}

void TestCorvaneEInvoice::refusesWhatItCannotUse_data()
{
    // `setup` names what is taken away from a host that otherwise works, and an empty one takes
    // nothing. `said` is a piece of text the tool has to print.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    const QStringList exportArgs = {QStringLiteral("export")};
    // The rows with 3 are faults of the surroundings, those with 2 faults of the command line; an
    // empty outbox is no fault and gives 0.
    QTest::newRow("noSellerIni") << "noSeller" << exportArgs << 3 << "找不到賣方設定檔";
    QTest::newRow("noUploadFolder") << "noUpload" << exportArgs << 3 << "UploadFolder";
    QTest::newRow("folderMissing") << "folderMissing" << exportArgs << 3 << "不存在";
    QTest::newRow("noTable") << "noTable" << exportArgs << 3 << "EINVOICE_OUTBOX";
    QTest::newRow("statusNoTable")
        << "noTable" << QStringList{QStringLiteral("status")} << 3 << "EINVOICE_OUTBOX";
    QTest::newRow("noConnection") << "noConnection" << exportArgs << 3 << "connections.ini";
    QTest::newRow("nothingPending") << "" << exportArgs << 0 << "沒有待上傳的電子發票訊息";
    QTest::newRow("statusEmpty") << "" << QStringList{QStringLiteral("status")} << 0
                                 << "沒有電子發票訊息";
    QTest::newRow("unknownCommand") << "" << QStringList{QStringLiteral("send")} << 2 << "用法";
    QTest::newRow("badBatch") << ""
                              << QStringList{QStringLiteral("export"), QStringLiteral("--batch"),
                                             QStringLiteral("0")}
                              << 2 << "用法";
}

void TestCorvaneEInvoice::refusesWhatItCannotUse()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    HostFolderFixture host;
    // Apart from the seller cases, each setup gets a good Seller.ini, so the refusal comes from
    // the fault under test and not from the seller file.
    if (setup == QLatin1String("noUpload"))
        writeSeller(host, "UploadFolder=");
    else if (setup == QLatin1String("folderMissing"))
        writeSeller(host, "UploadFolder=elsewhere");
    else if (setup != QLatin1String("noSeller"))
        writeSeller(host);
    if (setup == QLatin1String("noTable"))
        host.database().exec(QStringLiteral("drop table EINVOICE_OUTBOX"));
    if (setup == QLatin1String("noConnection"))
        host.remove(QStringLiteral("connections.ini"));

    const Run run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Messages may come on either stream, and the test does not care which.
    const QString output = run.out + run.err;
    QVERIFY2(output.contains(said), qPrintable(output));
}

// What the clerk's saves, voids, restores and deletes leave in the outbox reaches the folder as
// the platform's files, read back element by element.
void TestCorvaneEInvoice::clerksInvoicesReachTheFolder()
{
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    auto connection = host.database().connect();
    // Plays one invoice through its steps on the open connection. The first step has to be "save",
    // since a delete needs the key that a save leaves in `stored`.
    const auto saved = [&](const QString &number, const QStringList &steps) {
        InvoiceSets sets(number, Electronic);
        // Saving and deleting are given the same terms, so both leave their messages in the
        // outbox.
        sets.outbox = EInvoiceOutbox::Terms{0.05};
        sets.header.edit();
        InvoiceSets::set(sets.header, "BUSINESS_NUM", QStringLiteral("10000079"));
        InvoiceSets::set(sets.header, "CUST_NAME", QStringLiteral("甲商行"));
        InvoiceSets::set(sets.header, "TAX_KIND", QStringLiteral("0"));
        InvoiceSets::set(sets.header, "INVOICE_AMT", 200.0);
        InvoiceSets::set(sets.header, "INVOICE_TAX", 10.0);
        InvoiceSets::set(sets.header, "INVOICE_MONEY", 210.0);
        sets.header.post();
        sets.addLine(QStringLiteral("P01"), 200);
        sets.lines.edit();
        InvoiceSets::set(sets.lines, "ITEM_NAME", QStringLiteral("鉛筆"));
        sets.lines.post();
        // Empty until the first save, then the key under which the invoice is stored; passing it
        // on makes later saves changes to that invoice and not new ones.
        std::optional<InvoiceKey> stored;
        for (const QString &step : steps) {
            if (step == QLatin1String("delete")) {
                OutboxParticipant outbox(EInvoiceOutbox::Terms{0.05});
                InvoiceDeletion::remove(*connection, *stored, &outbox);
                continue;
            }
            // From the second save on, "void" sets the voided flag and any other step puts the
            // invoice back in force.
            if (stored) {
                sets.header.edit();
                InvoiceSets::set(sets.header, "DEL_FLAG",
                                 step == QLatin1String("void") ? Records::voided
                                                               : Records::inForce);
            }
            QCOMPARE(sets.save(*connection, stored), InvoiceSave::Outcome::Saved);
            stored = InvoiceKey{number, Electronic};
        }
    };
    // Ids are given out in this order: 1 to AB00000011, 2 and 3 to the issue and cancel of
    // AB00000012, 4 to the issue of AB00000013. Its cancel and the issue of AB00000014 use up 5
    // and 6 but are withdrawn before anything is sent, by the restore and by the delete.
    saved(QStringLiteral("AB00000011"), {"save"});
    saved(QStringLiteral("AB00000012"), {"save", "void"});
    saved(QStringLiteral("AB00000013"), {"save", "void", "restore"});
    saved(QStringLiteral("AB00000014"), {"save", "delete"});
    // The embedded engine lets one program at a time open the books.
    connection->close();

    const Run run = exportRun();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList files = {
        fileName("F0401", "AB00000011", 1), fileName("F0401", "AB00000012", 2),
        fileName("F0501", "AB00000012", 3), fileName("F0401", "AB00000013", 4)};
    QCOMPARE(run.files(), files);
    // The save makes up the random code, so the expected value has to be read from the books.
    const QString code =
        host.database()
            .rows(QStringLiteral(
                "select RANDOM_CODE from EINVOICE_ISSUE where INVOICE_ID = 'AB00000011'"))
            .value(0);
    const QStringList issue = leavesOf(upload + u'/' + files[0]);
    for (const QString &leaf : QStringList{
             QStringLiteral("Main/InvoiceNumber=AB00000011"),
             QStringLiteral("Main/InvoiceDate=20240305"),
             QStringLiteral("Main/Seller/Identifier=12345675"),
             QStringLiteral("Main/Buyer/Identifier=10000079"),
             QStringLiteral("Main/Buyer/Name=甲商行"), QStringLiteral("Main/PrintMark=Y"),
             QString(QStringLiteral("Main/RandomNumber=") + code),
             QStringLiteral("Details/ProductItem/Description=鉛筆"),
             QStringLiteral("Details/ProductItem/SequenceNumber=1"),
             QStringLiteral("Amount/SalesAmount=200"), QStringLiteral("Amount/TaxAmount=10"),
             QStringLiteral("Amount/TotalAmount=210")})
        QVERIFY2(issue.contains(leaf),
                 qPrintable(leaf + QLatin1String(" not in ") + issue.join(u' ')));
    const QStringList cancel = leavesOf(upload + u'/' + files[2]);
    for (const QString &leaf :
         {QStringLiteral("CancelInvoiceNumber=AB00000012"), QStringLiteral("InvoiceDate=20240305"),
          QStringLiteral("BuyerId=10000079"), QStringLiteral("SellerId=12345675"),
          QStringLiteral("CancelReason=發票作廢")})
        QVERIFY2(cancel.contains(leaf),
                 qPrintable(leaf + QLatin1String(" not in ") + cancel.join(u' ')));

    // Deleted once sent: the platform gets its cancel.
    connection->open();
    OutboxParticipant outbox(EInvoiceOutbox::Terms{0.05});
    // Message 1 has been sent by now and cannot be withdrawn, so this delete adds a cancel with
    // the next id, 7. For AB00000014, deleted before any export, the platform hears nothing.
    InvoiceDeletion::remove(*connection, {QStringLiteral("AB00000011"), Electronic}, &outbox);
    connection->close();
    const Run after = exportRun();
    QCOMPARE(after.files(), QStringList{fileName("F0501", "AB00000011", 7)});
    QVERIFY(leavesOf(upload + u'/' + after.files().value(0))
                .contains(QStringLiteral("CancelReason=發票刪除")));
}

// SIGKILL after the first message is written and before any mark (one batch: the mark comes
// after every file of it), then a second run: one file per message, each marked, nothing else.
void TestCorvaneEInvoice::killedBetweenWritingAndMarking()
{
    // Enough files that the run is still writing when the kill arrives.
    constexpr int Messages = 3000;
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    const QStringList names = addCancels(host.database(), Messages);

    QProcess killed;
    startTool(killed,
              {QStringLiteral("export"), QStringLiteral("--batch"), QString::number(Messages)});
    QVERIFY(killed.waitForStarted());
    const auto temporaries = [&] {
        return QDir(upload).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    };
    // Stops waiting as well when the tool has ended by itself, so that case fails at the checks
    // below at once and not after a minute.
    QVERIFY(QTest::qWaitFor(
        [&] { return !temporaries().isEmpty() || killed.state() == QProcess::NotRunning; }, 60000));
    killed.kill();
    killed.waitForFinished();
    // Proves that the kill ended the run; a tool that had finished first would show a normal exit.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // Counted once the process is gone, so the number can no longer grow.
    const int writtenBeforeKill = int(temporaries().size());
    QVERIFY(writtenBeforeKill > 0);
    QVERIFY2(writtenBeforeKill < Messages, "the run finished its files before the kill");
    // Nothing marked, and nothing the upload client would take.
    QCOMPARE(count(host.database(), QStringLiteral("SENT_AT is not null")), 0);
    // Files get their final names after the mark, so a run killed before it leaves temporary names
    // alone.
    QCOMPARE(QDir(upload).entryList({QStringLiteral("*.xml")}, QDir::Files), QStringList());

    // Uses the default batch, 15 rounds of 200, so recovery does not depend on the batch size of
    // the killed run.
    const Run again = exportRun();
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.files(), names); // every message again, under the same names
    QCOMPARE(filesIn(upload), sorted(names));
    QCOMPARE(count(host.database(), QStringLiteral("SENT_AT is null")), 0);
}

// Three runs started together on a server: each message is written by one of them; those that
// found the messages held say so (75); a last run finds the rest.
void TestCorvaneEInvoice::runsAtOnceOnServer()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    constexpr int Messages = 3000;
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    // Filled before the server takes over the books, while this process is the one program using
    // them.
    const QStringList names = addCancels(host.database(), Messages);
    ServerBooks server(host);
    QVERIFY2(server.start(), qPrintable(server.error()));

    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int i = 0; i < 3; ++i) {
        tools.push_back(std::make_unique<QProcess>());
        // Batches of 20 make 150 rounds, which gives the three runs many chances to meet.
        startTool(*tools.back(),
                  {QStringLiteral("export"), QStringLiteral("--batch"), QStringLiteral("20")});
    }
    QStringList written;
    int busy = 0, writers = 0;
    // Waiting for one does not hold up the others, which were all started above.
    for (auto &tool : tools) {
        const Run run = finished(*tool);
        QVERIFY2(run.exitCode == 0 || run.exitCode == 75, qPrintable(run.err));
        busy += run.exitCode == 75;
        writers += !run.files().isEmpty();
        written += run.files();
    }
    // They met: one found the messages held, or more than one wrote.
    QVERIFY(busy > 0 || writers > 1);

    const Run last = exportRun();
    QCOMPARE(last.exitCode, 0);
    written += last.files();
    // A message written by two runs would push the count above 3000, since the lists are joined
    // without removing duplicates.
    QCOMPARE(written.size(), Messages); // no file name in two lists
    QCOMPARE(sorted(written), sorted(names));
    QCOMPARE(filesIn(upload), sorted(names));
    QCOMPARE(count(host.database(), QStringLiteral("SENT_AT is null")), 0);
}

// A message locked by another (a clerk saving its invoice) stops the run at it: what came
// before is written and marked, nothing after it is.
void TestCorvaneEInvoice::lockedMessageEndsRunBusy()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    HostFolderFixture host;
    const QString upload = writeSeller(host);
    const QStringList names = addCancels(host.database(), 5);
    ServerBooks server(host);
    QVERIFY2(server.start(), qPrintable(server.error()));

    // A second connection that stays open while the tool runs, which is why this test needs the
    // server.
    auto clerk = host.database().connect();
    clerk->startTransaction();
    Statement lock(*clerk);
    lock.setSql(
        QStringLiteral("select MESSAGE_ID from EINVOICE_OUTBOX where MESSAGE_ID = 3 with lock"));
    lock.open();
    // Firebird locks a row of such a query when it is fetched, so without this call the message
    // would still be free.
    QVERIFY(lock.next());

    // With batches of 2, messages 1 and 2 are finished before the second round meets the lock at
    // 3. Message 4, in that same round, and 5 stay as they were.
    const Run held = exportRun(2);
    QCOMPARE(held.exitCode, 75);
    QVERIFY2(held.err.contains(QStringLiteral("稍後再執行")), qPrintable(held.err));
    QCOMPARE(held.files(), names.mid(0, 2));
    QCOMPARE(filesIn(upload), names.mid(0, 2));
    QCOMPARE(count(host.database(), QStringLiteral("SENT_AT is not null")), 2);

    lock.close();
    // The lock lasts as long as the transaction; closing the query alone would not free the
    // message.
    clerk->commit();
    const Run next = exportRun(2);
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.files(), names.mid(2));
}

void TestCorvaneEInvoice::statusCountsPeriodsAndOverdueFirst()
{
    HostFolderFixture host;
    // Taken once, so all ages below count from the same moment. They lie at least an hour from any
    // deadline, so the seconds the test takes change nothing.
    const QDateTime now = QDateTime::currentDateTime();
    const QString sent = QStringLiteral("2024-05-02 10:00:00");
    // Periods are two months long, named by the year counted from 1911 and the even month: March
    // 2024 is 113 and 04, so 11304, and December 2026 is 11512. The invoice date decides, not the
    // time of recording.
    host.database().exec({
        // 11304: two issues (one sent), a cancel
        outboxRow(1, "F0401", "AB00000001", "2024/03/05", QString(), now.addDays(-60), sent),
        outboxRow(2, "F0401", "AB00000002", "2024/04/30", "10000079", now.addDays(-3)),
        outboxRow(3, "F0501", "AB00000001", "2024/03/05", QString(), now.addDays(-3)),
        // 11306: a consumer's issue of an hour ago, a business's of nine days ago
        outboxRow(4, "F0401", "AB00000004", "2024/05/01", QString(), now.addSecs(-3600)),
        outboxRow(5, "F0401", "AB00000005", "2024/06/30", "10000079", now.addDays(-9)),
        // 11512
        outboxRow(6, "F0401", "TA10950037", "2026/12/16", QString(), now.addDays(-1), sent),
    });

    const Run run = runTool({QStringLiteral("status")});
    QCOMPARE(run.exitCode, 4);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // The first line is the heading. The columns are issues, cancels, pending and sent, so 11304
    // has two issues and one cancel, of which two are pending and one is sent.
    QCOMPARE(lines.mid(1, 3), (QStringList{QStringLiteral("11304      2      1      2      1"),
                                           QStringLiteral("11306      2      0      2      0"),
                                           QStringLiteral("11512      1      0      0      1")}));
    // Past the deadline, the longest overdue first: #5 (7 days, due two days ago), #3 (48 hours,
    // due a day ago); then the others by deadline: #4 (in 47 hours), #2 (in 4 days).
    QStringList order;
    // A message line starts with two spaces, so split at spaces its third part is the number, such
    // as "#5"; headings are kept whole.
    for (const QString &line : lines.mid(4))
        order << (line.startsWith(QLatin1String("  #")) ? line.section(u' ', 2, 2) : line);
    // By age alone #2, three days old, would come before #4, an hour old. It has a buyer number
    // and so seven days, not 48 hours, which puts it last.
    QCOMPARE(order, (QStringList{QStringLiteral("逾期未送 2 則 (已超過上傳期限):"), "#5", "#3",
                                 QStringLiteral("待送 2 則:"), "#4", "#2"}));

    host.database().exec(
        QStringLiteral("update EINVOICE_OUTBOX set SENT_AT = '%1' where MESSAGE_ID in (3, 5)")
            .arg(sent));
    // #2 and #4 are still pending but within their time, so waiting messages alone do not raise
    // the exit code.
    QCOMPARE(runTool({QStringLiteral("status")}).exitCode, 0);
}

// Sets up an application object without a display, enough for QProcess and the timed wait. The
// include below brings in the meta-object code, needed because the test class is declared in this
// source file.
QTEST_GUILESS_MAIN(TestCorvaneEInvoice)
#include "tst_corvaneeinvoice.moc"
