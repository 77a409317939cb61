#include "data/Errors.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/IssueStamps.h"
#include "invoice/store/ModuleState.h"
#include "support/InvoiceSets.h"
#include "support/TestBooks.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

// The random code and time of issue that a save gives an electronic invoice, written in the
// save's transaction, against a fresh database without a window.
namespace {

const QString Electronic = QStringLiteral("6,電子式");
const QString ThreePart = QStringLiteral("3,三聯式");
const InvoiceKey First{QStringLiteral("AB00000001"), Electronic};

QStringList stamps(const TestDatabase &db)
{
    return db.rows(QStringLiteral(
        "select INVOICE_ID, BILL_FLAG, RANDOM_CODE, ISSUED_AT from EINVOICE_ISSUE order by 1, 2"));
}

} // namespace

class TestIssueStamps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void firstSaveStampsAndLaterSavesKeep();
    void refusedSaveLeavesNoStamp();
    void stampBelongsToTheNumberIssued();
    void booksWithoutTheTableSaveAsBefore();
};

void TestIssueStamps::init()
{
    ModuleState::shared() = ModuleState();
}

void TestIssueStamps::firstSaveStampsAndLaterSavesKeep()
{
    TestDatabase db;
    auto connection = db.connect();
    InvoiceSets invoice(First.invoiceId, Electronic);
    invoice.addLine(QStringLiteral("A1"), 100);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::Saved);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const StampLookup lookup = IssueStamps::stampOf(*connection, First);
    QVERIFY2(lookup.stamp, qPrintable(lookup.refusal.value_or(Refusal{}).text));
    QVERIFY2(
        QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(lookup.stamp->randomCode).hasMatch(),
        qPrintable(lookup.stamp->randomCode));
    QVERIFY(lookup.stamp->issuedAt >= before && lookup.stamp->issuedAt <= after);
    const QStringList first = stamps(db);
    QCOMPARE(first.size(), 1);

    // Saved again, as a note or a void is: the code and time stay those of the issue.
    invoice.header.edit();
    InvoiceSets::set(invoice.header, "DEL_FLAG", Records::voided);
    QTest::qSleep(20);
    QCOMPARE(invoice.save(*connection, First), InvoiceSave::Outcome::Saved);
    QCOMPARE(stamps(db), first);

    // A paper invoice gets none.
    InvoiceSets paper(QStringLiteral("AB00000002"), ThreePart);
    QCOMPARE(paper.save(*connection), InvoiceSave::Outcome::Saved);
    QCOMPARE(stamps(db), first);
}

void TestIssueStamps::refusedSaveLeavesNoStamp()
{
    TestDatabase db;
    db.exec({TestBooks::header(QStringLiteral("AB00000002"), Electronic),
             QStringLiteral(
                 "alter table OUTVOICE_ITEMSUB add constraint NO_BAD check (ITEM_ID <> 'BAD')")});
    auto connection = db.connect();

    // The database refuses a line after the stamp is written: the stamp goes with the rest.
    InvoiceSets refused(First.invoiceId, Electronic);
    refused.addLine(QStringLiteral("BAD"), 10);
    QVERIFY_THROWS_EXCEPTION(DataError, refused.save(*connection));
    // Another invoice holds the number already: nothing is written.
    InvoiceSets taken(QStringLiteral("AB00000002"), Electronic);
    QCOMPARE(taken.save(*connection), InvoiceSave::Outcome::AlreadyStored);
    QCOMPARE(stamps(db), QStringList());
    QVERIFY(!IssueStamps::stampOf(*connection, First).stamp);
}

void TestIssueStamps::stampBelongsToTheNumberIssued()
{
    TestDatabase db;
    auto connection = db.connect();
    InvoiceSets paper(First.invoiceId, ThreePart);
    QCOMPARE(paper.save(*connection), InvoiceSave::Outcome::Saved);
    QCOMPARE(stamps(db), QStringList());

    // A stored paper invoice that becomes electronic is first stored as one then.
    paper.header.edit();
    InvoiceSets::set(paper.header, "BILL_FLAG", Electronic);
    QCOMPARE(paper.save(*connection, InvoiceKey{First.invoiceId, ThreePart}),
             InvoiceSave::Outcome::Saved);
    const QStringList issued = stamps(db);
    QCOMPARE(issued.size(), 1);
    QVERIFY(issued[0].startsWith(First.invoiceId + u'|' + Electronic + u'|'));

    // Deleting the invoice leaves its stamp: a proof with its code may be in the buyer's hands.
    InvoiceDeletion::remove(*connection, First);
    QCOMPARE(stamps(db), issued);
}

void TestIssueStamps::booksWithoutTheTableSaveAsBefore()
{
    TestDatabase db;
    db.exec(QStringLiteral("drop table EINVOICE_ISSUE"));
    auto connection = db.connect();
    InvoiceSets invoice(First.invoiceId, Electronic);
    invoice.addLine(QStringLiteral("A1"), 100);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("no table EINVOICE_ISSUE")));
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::Saved);
    QCOMPARE(db.rows(QStringLiteral("select count(*) from OUTVOICE_MASTER")), QStringList{"1"});
    const StampLookup lookup = IssueStamps::stampOf(*connection, First);
    QVERIFY(!lookup.stamp);
    QVERIFY(lookup.refusal);
    QVERIFY2(lookup.refusal->text.contains(QStringLiteral("沒有 EINVOICE_ISSUE 資料表")),
             qPrintable(lookup.refusal->text));

    // The catalogue is read once per connection: a table made meanwhile counts from the next one.
    db.exec(QStringLiteral("create table EINVOICE_ISSUE (INVOICE_ID varchar(10) not null, "
                           "BILL_FLAG varchar(10) not null, RANDOM_CODE char(4) not null, "
                           "ISSUED_AT timestamp not null, primary key (INVOICE_ID, BILL_FLAG))"));
    QCOMPARE(invoice.save(*connection, First), InvoiceSave::Outcome::Saved);
    QCOMPARE(stamps(db), QStringList());
    auto next = db.connect();
    QCOMPARE(invoice.save(*next, First), InvoiceSave::Outcome::Saved);
    QCOMPARE(stamps(db).size(), 1);
}

QTEST_GUILESS_MAIN(TestIssueStamps)
#include "tst_issuestamps.moc"
