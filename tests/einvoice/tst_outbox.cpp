/*
 * Drives one invoice through saves, voids, restores, deletes and sends against a real database,
 * then compares the rows left in EINVOICE_OUTBOX. Clerk holds the invoice and turns step names
 * into edits and saves, so a test is mostly a list of words. The key of the stored invoice passes
 * from step to step and decides whether a save is a first one or a change. Later tests cover
 * refusals, invoices that owe no message, a database error in the middle of a save, and books that
 * lack the outbox table.
 */
#include "data/Errors.h"
#include "einvoice/outbox/EInvoiceOutbox.h"
#include "einvoice/outbox/OutboxParticipant.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/ModuleState.h"
#include "support/InvoiceSets.h"
#include "support/TestDatabase.h"

#include <QTest>

// The messages an electronic invoice owes the tax platform, as the save, the void, the restore
// and the delete leave them in the outbox, against a fresh database without a window.
namespace {

const QString Electronic = QStringLiteral("6,電子式");
const QString ThreePart = QStringLiteral("3,三聯式");
const QString Number = QStringLiteral("AB00000001");

// One invoice in the record sets as the window keeps them, with the outbox switched on.
struct Clerk
{
    // A reference only, so the TestDatabase must outlive the Clerk. It has to stay the first
    // member, because the initializer of connection calls db.connect() and members are initialized
    // in the order they are declared.
    const TestDatabase &db;
    std::unique_ptr<Connection> connection = db.connect();
    InvoiceSets invoice;
    // Key of the invoice as last saved; empty before the first successful save and again after a
    // delete. It is handed to each save, so a renumbered invoice is still found under its old key.
    std::optional<InvoiceKey> stored;

    Clerk(const TestDatabase &books, const QString &kind) : db(books), invoice(Number, kind)
    {
        invoice.outbox = EInvoiceOutbox::Terms{0.05};
        invoice.header.edit();
        InvoiceSets::set(invoice.header, "CUST_NAME", QStringLiteral("甲商行"));
        invoice.header.post();
        invoice.addLine(QStringLiteral("A1"), 100);
        // The line needs a name: the "unnamed" step blanks it, and an electronic save is then
        // refused with "(Description)".
        invoice.lines.edit();
        InvoiceSets::set(invoice.lines, "ITEM_NAME", QStringLiteral("茶葉"));
        invoice.lines.post();
    }

    InvoiceSave::Outcome save()
    {
        // When the save throws, neither branch below runs and stored keeps its earlier value.
        const InvoiceSave::Outcome outcome = invoice.save(*connection, stored);
        // A refusal cancels the open header edit, so the record set does not keep the refused
        // value. Line changes that were already posted are not undone by this.
        if (outcome == InvoiceSave::Outcome::Saved)
            stored = headerKey(invoice.header);
        else
            invoice.header.cancel();
        return outcome;
    }
    // Leaves the header edit open for save(), which cancels it if the change is refused.
    InvoiceSave::Outcome change(const char *field, const QVariant &value)
    {
        invoice.header.edit();
        InvoiceSets::set(invoice.header, field, value);
        return save();
    }
    // One step of the clerk's, or of the export ("send" marks every pending message sent).
    InvoiceSave::Outcome step(const QString &what)
    {
        if (what == QLatin1String("save"))
            return save();
        if (what == QLatin1String("void"))
            return change("DEL_FLAG", Records::voided);
        if (what == QLatin1String("restore"))
            return change("DEL_FLAG", Records::inForce);
        if (what == QLatin1String("amount"))
            return change("INVOICE_MONEY", 999.0);
        if (what == QLatin1String("buyer"))
            return change("BUSINESS_NUM", QStringLiteral("59612836"));
        if (what == QLatin1String("note"))
            return change("NOTE", QStringLiteral("改備註"));
        // The line change is posted first; the note is then changed so that the save goes through
        // the header like the other steps.
        if (what == QLatin1String("unnamed")) {
            invoice.lines.edit();
            InvoiceSets::set(invoice.lines, "ITEM_NAME", QString());
            invoice.lines.post();
            return change("NOTE", QStringLiteral("品名刪了"));
        }
        if (what == QLatin1String("renumber"))
            return change("INVOICE_ID", QStringLiteral("AB00000009"));
        // Needs a stored invoice, since stored is dereferenced. The participant is built here with
        // its own terms, so it takes part even when invoice.outbox is switched off. Resetting
        // stored makes a following "save" a first save under the same number.
        if (what == QLatin1String("delete")) {
            OutboxParticipant outbox(EInvoiceOutbox::Terms{0.05});
            InvoiceDeletion::remove(*connection, *stored, &outbox);
            stored.reset();
            return InvoiceSave::Outcome::Saved;
        }
        // Stands in for the export by stamping each row that has no SENT_AT yet, whichever invoice
        // it belongs to. After "save", "void", "send" both the issue and the cancel count as sent.
        if (what == QLatin1String("send")) {
            db.exec(QStringLiteral(
                "update EINVOICE_OUTBOX set SENT_AT = current_timestamp where SENT_AT is null"));
            return InvoiceSave::Outcome::Saved;
        }
        // qFatal ends the program, so a misspelt step cannot pass as a successful one, and no
        // return value is needed here.
        qFatal("unknown step %s", qPrintable(what));
    }
};

// The outbox as "kind number state reason", in the order the messages are sent.
QStringList outbox(const TestDatabase &db)
{
    // SENT_AT alone tells pending from sent. Ordering by MESSAGE_ID makes the comparison check the
    // sequence too, with an issue ahead of its cancel.
    return db.rows(QStringLiteral(
        "select MESSAGE_KIND, INVOICE_ID, iif(SENT_AT is null, 'pending', 'sent'), CANCEL_REASON "
        "from EINVOICE_OUTBOX order by MESSAGE_ID"));
}

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void messagesFollowTheClerk_data();
    void messagesFollowTheClerk();
    void refusedSaveKeepsBooksAndOutbox();
    void switchedOffOrPaperKeepsNothing();
    void failureAfterTheOutboxRowLeavesNeither();
    void booksWithoutTheTableRefuseElectronicSaves();
};

void TestOutbox::init()
{
    // Qt Test calls init() before each test function and before each data row, so the shared state
    // starts blank for the fresh database that the row creates.
    ModuleState::shared() = ModuleState();
}

void TestOutbox::messagesFollowTheClerk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    // An issue has no cancel reason, so its row ends in a bare bar, as in
    // "F0401|AB00000001|pending|".
    const QString issue = QStringLiteral("F0401|AB00000001|");
    const QString cancel = QStringLiteral("F0501|AB00000001|");
    QTest::newRow("first save issues") << QStringList{"save"} << QStringList{issue + "pending|"};
    QTest::newRow("edits before sending are free")
        << QStringList{"save", "amount", "buyer", "note"} << QStringList{issue + "pending|"};
    QTest::newRow("void before sending")
        << QStringList{"save", "void"}
        << QStringList{issue + "pending|", cancel + "pending|發票作廢"};
    // A cancel that is still pending is taken out again by the restore, while the issue row stays
    // as it was, pending here and sent in the later restore row.
    QTest::newRow("restore before the cancel is sent")
        << QStringList{"save", "void", "restore"} << QStringList{issue + "pending|"};
    QTest::newRow("void after sending")
        << QStringList{"save", "send", "void"}
        << QStringList{issue + "sent|", cancel + "pending|發票作廢"};
    QTest::newRow("restore after the issue, before the cancel is sent")
        << QStringList{"save", "send", "void", "restore"} << QStringList{issue + "sent|"};
    QTest::newRow("delete before sending") << QStringList{"save", "delete"} << QStringList{};
    QTest::newRow("delete of a voided one before sending")
        << QStringList{"save", "void", "delete"} << QStringList{};
    // A sent issue cannot be taken back, so the delete adds a cancel with its own reason, 發票刪除
    // instead of 發票作廢.
    QTest::newRow("delete after sending")
        << QStringList{"save", "send", "delete"}
        << QStringList{issue + "sent|", cancel + "pending|發票刪除"};
    // The cancel left by the void serves for the delete as well: no second row is added and its
    // reason stays 發票作廢.
    QTest::newRow("delete after the cancel was recorded")
        << QStringList{"save", "send", "void", "delete"}
        << QStringList{issue + "sent|", cancel + "pending|發票作廢"};
    QTest::newRow("note of a sent invoice")
        << QStringList{"save", "send", "note"} << QStringList{issue + "sent|"};
    // Only one row is left: the pending issue for AB00000001 is gone and a new one carries
    // AB00000009.
    QTest::newRow("renumbered before sending")
        << QStringList{"save", "renumber"} << QStringList{"F0401|AB00000009|pending|"};
}

void TestOutbox::messagesFollowTheClerk()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    TestDatabase db;
    Clerk clerk(db, Electronic);
    // A failing row prints the step and the refusal text, which shows where in the sequence it
    // stopped.
    for (const QString &step : steps)
        QVERIFY2(clerk.step(step) == InvoiceSave::Outcome::Saved,
                 qPrintable(step + QLatin1String(": ") + clerk.invoice.platformRefusal));
    QCOMPARE(outbox(db), expected);
}

// What would contradict a sent message is refused with the reason, and nothing changes: not
// the invoice, not the outbox.
void TestOutbox::refusedSaveKeepsBooksAndOutbox()
{
    struct Case
    {
        // The steps must all succeed; then the step in refused must be turned down with a text
        // that contains says.
        QStringList steps;
        QString refused;
        QString says;
    };
    const QList<Case> cases = {
        {{"save", "send"}, "amount", "已上傳財政部電子發票平台，不可修改"},
        {{"save", "send"}, "buyer", "已上傳財政部電子發票平台，不可修改"},
        {{"save", "send"}, "renumber", "已上傳財政部電子發票平台，不可修改"},
        {{"save", "send", "void", "send"}, "restore", "平台沒有取消作廢"},
        {{"save", "send", "delete", "send"}, "save", "不可再使用"},
        // Still to be sent, it must stay one the platform takes.
        {{"save"}, "unnamed", "(Description)"},
    };
    // Each case gets its own database and Clerk, because the sent messages of one would affect the
    // next under the same invoice number.
    for (const Case &c : cases) {
        TestDatabase db;
        Clerk clerk(db, Electronic);
        for (const QString &step : c.steps)
            QCOMPARE(clerk.step(step), InvoiceSave::Outcome::Saved);
        const QString headers = QStringLiteral(
            "select INVOICE_ID, INVOICE_MONEY, BUSINESS_NUM, DEL_FLAG from OUTVOICE_MASTER");
        // Taken after the preparing steps and before the refused one, so the later comparisons
        // show what the refused step alone did.
        const QStringList booksBefore = db.rows(headers), outboxBefore = outbox(db);
        QCOMPARE(clerk.step(c.refused), InvoiceSave::Outcome::PlatformRefused);
        QVERIFY2(clerk.invoice.platformRefusal.contains(c.says),
                 qPrintable(clerk.invoice.platformRefusal));
        QCOMPARE(db.rows(headers), booksBefore);
        QCOMPARE(outbox(db), outboxBefore);
    }
}

void TestOutbox::switchedOffOrPaperKeepsNothing()
{
    TestDatabase db;
    Clerk off(db, Electronic);
    // Without terms the saves record no message. The delete step still brings its own participant,
    // which then finds nothing to withdraw or cancel.
    off.invoice.outbox.reset();
    for (const char *step : {"save", "void", "restore", "delete"})
        QCOMPARE(off.step(QLatin1String(step)), InvoiceSave::Outcome::Saved);
    // Here the outbox is on but the invoice is a paper one. It can reuse the number because the
    // other invoice was deleted without anything having been sent.
    Clerk paper(db, ThreePart);
    for (const char *step : {"save", "void", "delete"})
        QCOMPARE(paper.step(QLatin1String(step)), InvoiceSave::Outcome::Saved);
    QCOMPARE(outbox(db), QStringList());
}

// The outbox row is written and then the database refuses: the save is one transaction, so
// neither the invoice nor its stamp nor the message stays.
void TestOutbox::failureAfterTheOutboxRowLeavesNeither()
{
    TestDatabase db;
    // The trigger fires after the insert, so the message row already exists inside the transaction
    // when the exception is raised.
    db.exec({QStringLiteral("create exception OUTBOX_FULL 'the outbox refuses'"),
             QStringLiteral("create trigger OUTBOX_REFUSES for EINVOICE_OUTBOX after insert as "
                            "begin exception OUTBOX_FULL; end")});
    Clerk clerk(db, Electronic);
    QVERIFY_THROWS_EXCEPTION(DataError, clerk.save());
    QCOMPARE(db.rows(QStringLiteral("select count(*) from OUTVOICE_MASTER")), QStringList{"0"});
    QCOMPARE(db.rows(QStringLiteral("select count(*) from OUTVOICE_ITEMSUB")), QStringList{"0"});
    QCOMPARE(db.rows(QStringLiteral("select count(*) from EINVOICE_ISSUE")), QStringList{"0"});
    QCOMPARE(outbox(db), QStringList());
}

void TestOutbox::booksWithoutTheTableRefuseElectronicSaves()
{
    TestDatabase db;
    // Dropped before the Clerk saves anything. The refusal must name the missing table, and a
    // paper invoice in the same books must still be stored.
    db.exec(QStringLiteral("drop table EINVOICE_OUTBOX"));
    Clerk clerk(db, Electronic);
    QCOMPARE(clerk.save(), InvoiceSave::Outcome::PlatformRefused);
    QVERIFY(clerk.invoice.platformRefusal.contains(QLatin1String("EINVOICE_OUTBOX")));
    QCOMPARE(db.rows(QStringLiteral("select count(*) from OUTVOICE_MASTER")), QStringList{"0"});
    Clerk paper(db, ThreePart);
    QCOMPARE(paper.save(), InvoiceSave::Outcome::Saved);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
