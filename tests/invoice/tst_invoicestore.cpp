#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/InvoiceNumbers.h"
#include "invoice/store/InvoiceSave.h"
#include "invoice/store/ModuleState.h"
#include "support/InvoiceSets.h"
#include "support/TestBooks.h"
#include "support/TestDatabase.h"

#include <QTest>

// Storing, deleting and numbering invoices against a fresh database, without a window: the
// record sets are filled as the window would leave them at the post.
namespace {

const QString ThreePart = QStringLiteral("3,三聯式");
const QString TwoPart = QStringLiteral("2,二聯式");
const QString Electronic = QStringLiteral("6,電子式");

QString headerRow(const QString &id, const QString &billFlag,
                  const QString &customer = QStringLiteral("OLD"))
{
    return TestBooks::header(id, billFlag, {{"INVOICE_DATE", "2024/01/10"}, {"CUST_ID", customer}});
}

QString lineRow(const QString &id, const QString &billFlag, const QString &itemId)
{
    return TestBooks::line(id, billFlag, {{"ITEM_ID", itemId}, {"ITEM_AMT", 1}});
}

QString linkRow(const QString &id, const QString &billFlag, const QString &documentId)
{
    return TestBooks::link(id, billFlag, {{"MASTERBILLID", documentId}});
}

// A stored invoice of the three-part kind with its links, each "document|kind"; no kind is a
// row typed by hand.
QStringList invoiceLinking(const QString &id, const QString &delFlag, const QStringList &links)
{
    QStringList rows{TestBooks::header(
        id, ThreePart,
        {{"INVOICE_DATE", "2024/01/10"}, {"CUST_ID", "OLD"}, {"DEL_FLAG", delFlag}})};
    for (const QString &link : links) {
        const QString flag = link.section(u'|', 1);
        rows << TestBooks::link(id, ThreePart,
                                {{"MASTERBILLID", link.section(u'|', 0, 0)},
                                 {"FLAG", flag.isEmpty() ? QVariant() : flag}});
    }
    return rows;
}

QString range(const QString &eword, const QString &currNumer,
              const QString &state = QStringLiteral("B"))
{
    return TestBooks::insert(QStringLiteral("EINVOICE_WORD"), {{"MCH_NO", "ZZZZ"},
                                                               {"EWORD", eword},
                                                               {"CURR_NUMER", currNumer},
                                                               {"STATE", state},
                                                               {"INI_DATE", "2024/03/01"},
                                                               {"END_DATE", "2024/04/30"}});
}

// Every stored invoice as "number kind customer: links / lines".
QStringList stored(const TestDatabase &db)
{
    QStringList invoices;
    for (const QString &row : db.rows(QStringLiteral(
             "select INVOICE_ID, BILL_FLAG, CUST_ID from OUTVOICE_MASTER order by 1, 2"))) {
        const QStringList key = row.split(u'|');
        auto detail = [&](const char *table, const char *column) {
            return db
                .rows(
                    QStringLiteral(
                        "select %1 from %2 where INVOICE_ID = '%3' and BILL_FLAG = '%4' order by 1")
                        .arg(QLatin1String(column), QLatin1String(table), key[0], key[1]))
                .join(u',');
        };
        invoices << QStringLiteral("%1 %2 %3: %4 / %5")
                        .arg(key[0], key[1], key[2], detail("OUTVOICE_SUB", "MASTERBILLID"),
                             detail("OUTVOICE_ITEMSUB", "ITEM_ID"));
    }
    return invoices;
}

QString rangeState(const TestDatabase &db)
{
    return db.rows(QStringLiteral("select STATE, CURR_NUMER from EINVOICE_WORD")).join(u',');
}

} // namespace

class TestInvoiceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void newInvoiceWritesEveryColumnInItsForm();
    void keysDecideWhatIsReplacedMovedOrRefused_data();
    void keysDecideWhatIsReplacedMovedOrRefused();
    void refusedDetailRowFailsTheWholeSave();
    void documentInvoicedElsewhereIsRefused_data();
    void documentInvoicedElsewhereIsRefused();
    void busyConnectionWritesNothing();
    void dateBoxThatIsNoDateWritesNothing();
    void detailsAreWalkedWithTheirGridsHeldStill();
    void deletionRemovesOneInvoiceWhole();
    void nextNumberOfTheMonth_data();
    void nextNumberOfTheMonth();
    void latestElectronicDate_data();
    void latestElectronicDate();
    void electronicNumberIsTakenUsedAndReleased();
    void givenBackRangeKeepsItsNumber();
    void drawRefusals();
    void saveReleasesOnlyTheRangeItTook();
    void secondDrawGivesTheFirstRangeBackFirst();
};

void TestInvoiceStore::init()
{
    ModuleState::shared() = ModuleState(); // every test starts as a freshly loaded module
}

void TestInvoiceStore::newInvoiceWritesEveryColumnInItsForm()
{
    TestDatabase db;
    auto connection = db.connect();
    InvoiceSets invoice(QStringLiteral("AB00000001"));
    invoice.addLink(QStringLiteral("S001"));
    invoice.addLink(QString()); // no document number: left out
    invoice.addLine(QStringLiteral("A1"), 100);
    invoice.addLine(QStringLiteral("ZERO"), 0); // no amount: left out
    // Saved while being posted: the header is read from its edit buffer.
    invoice.header.edit();
    InvoiceSets::set(invoice.header, "INVOICE_AMT",
                     QVariant()); // empty: 0 in the header, null in the links
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::Saved);

    QCOMPARE(db.rows(QStringLiteral(
                 "select INVOICE_DATE, BILL_FLAG, INVOICE_ID, INVOICE_AMT, INVOICE_TAX is null, "
                 "DEL_DATE is null, DEL_DATE, CUST_ID from OUTVOICE_MASTER")),
             QStringList{QStringLiteral("2024/03/05|3,三聯式|AB00000001|0|true|false||C1")});
    QCOMPARE(db.rows(QStringLiteral(
                 "select INVOICE_ID, MASTERBILLID, INVOICE_DATE, BILL_FLAG, INVOICE_AMT is null, "
                 "CUST_ID, TOTAL_MONEY from OUTVOICE_SUB")),
             QStringList{QStringLiteral("AB00000001|S001|2024/03/05|3,三聯式|true|C1|100")});
    // A line carries the header's number, kind and tax kind, not its own.
    QCOMPARE(
        db.rows(QStringLiteral(
            "select INVOICE_ID, ITEM_ID, BILL_FLAG, ITEM_AMT, ITEM_TAX, TAX_KIND from OUTVOICE_ITEMSUB")),
        QStringList{QStringLiteral("AB00000001|A1|3,三聯式|100|5|0")});
    // Both rows left out stay in their sets, which stand on their last row.
    QCOMPARE(invoice.links.recordCount(), 2);
    QVERIFY(invoice.lines.eof());
}

void TestInvoiceStore::keysDecideWhatIsReplacedMovedOrRefused_data()
{
    QTest::addColumn<QString>("loadedAs"); // "" for a new header
    QTest::addColumn<QString>("savedAs");  // number and kind the header holds at the save
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("after");

    const QString before2 = QStringLiteral("AB00000002 2,二聯式 OLD:  / K");
    const QStringList untouched{QStringLiteral("AB00000001 3,三聯式 OLD:  / J"), before2};
    QTest::newRow("newNumber") << ""
                               << "AB00000003|3,三聯式" << int(InvoiceSave::Outcome::Saved)
                               << (untouched +
                                   QStringList{QStringLiteral("AB00000003 3,三聯式 C1: S9 / N1")});
    QTest::newRow("newWithStoredPair")
        << ""
        << "AB00000001|3,三聯式" << int(InvoiceSave::Outcome::AlreadyStored) << untouched;
    QTest::newRow("sameNumberOtherKind")
        << ""
        << "AB00000002|3,三聯式" << int(InvoiceSave::Outcome::Saved)
        << QStringList{untouched[0], before2, QStringLiteral("AB00000002 3,三聯式 C1: S9 / N1")};
    QTest::newRow("storedUnchanged")
        << "AB00000001|3,三聯式"
        << "AB00000001|3,三聯式" << int(InvoiceSave::Outcome::Saved)
        << QStringList{QStringLiteral("AB00000001 3,三聯式 C1: S9 / N1"), before2};
    QTest::newRow("storedMovedToNewNumber")
        << "AB00000001|3,三聯式"
        << "AB00000009|3,三聯式" << int(InvoiceSave::Outcome::Saved)
        << QStringList{before2, QStringLiteral("AB00000009 3,三聯式 C1: S9 / N1")};
    QTest::newRow("storedMovedToNewKind")
        << "AB00000001|3,三聯式"
        << "AB00000001|2,二聯式" << int(InvoiceSave::Outcome::Saved)
        << QStringList{QStringLiteral("AB00000001 2,二聯式 C1: S9 / N1"), before2};
    QTest::newRow("storedMovedOntoAnother")
        << "AB00000001|3,三聯式"
        << "AB00000002|2,二聯式" << int(InvoiceSave::Outcome::AlreadyStored) << untouched;
}

void TestInvoiceStore::keysDecideWhatIsReplacedMovedOrRefused()
{
    QFETCH(QString, loadedAs);
    QFETCH(QString, savedAs);
    QFETCH(int, outcome);
    QFETCH(QStringList, after);
    TestDatabase db;
    db.exec({headerRow(QStringLiteral("AB00000001"), ThreePart),
             lineRow(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("J")),
             headerRow(QStringLiteral("AB00000002"), TwoPart),
             lineRow(QStringLiteral("AB00000002"), TwoPart, QStringLiteral("K"))});
    auto connection = db.connect();
    const QStringList saved = savedAs.split(u'|');
    InvoiceSets invoice(saved[0], saved[1]);
    invoice.addLink(QStringLiteral("S9"));
    invoice.addLine(QStringLiteral("N1"), 10);
    std::optional<InvoiceKey> storedKey;
    if (!loadedAs.isEmpty())
        storedKey = InvoiceKey{loadedAs.section(u'|', 0, 0), loadedAs.section(u'|', 1)};

    QCOMPARE(int(invoice.save(*connection, storedKey)), outcome);
    QCOMPARE(stored(db), after);
    QVERIFY(!connection->inTransaction());
}

void TestInvoiceStore::refusedDetailRowFailsTheWholeSave()
{
    TestDatabase db;
    db.exec({headerRow(QStringLiteral("AB00000001"), ThreePart),
             lineRow(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("J")),
             QStringLiteral(
                 "alter table OUTVOICE_ITEMSUB add constraint NO_BAD check (ITEM_ID <> 'BAD')")});
    const QStringList before = stored(db);
    auto connection = db.connect();
    InvoiceSets invoice(QStringLiteral("AB00000001"));
    invoice.addLine(QStringLiteral("GOOD"), 10);
    invoice.addLine(QStringLiteral("BAD"), 10);
    QVERIFY_THROWS_EXCEPTION(
        DataError, invoice.save(*connection, InvoiceKey{QStringLiteral("AB00000001"), ThreePart}));
    QCOMPARE(stored(db), before);
    QVERIFY(!connection->inTransaction());
    // Nothing to retype: once the row is mended the same sets save.
    invoice.lines.edit();
    InvoiceSets::set(invoice.lines, "ITEM_ID", QStringLiteral("MENDED"));
    QCOMPARE(invoice.save(*connection, InvoiceKey{QStringLiteral("AB00000001"), ThreePart}),
             InvoiceSave::Outcome::Saved);
    QCOMPARE(stored(db), QStringList{QStringLiteral("AB00000001 3,三聯式 C1:  / GOOD,MENDED")});
}

void TestInvoiceStore::documentInvoicedElsewhereIsRefused_data()
{
    QTest::addColumn<QString>("loadedAs"); // "" for a new header
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("voided");
    QTest::addColumn<QStringList>("links"); // "document|kind"
    QTest::addColumn<QString>("invoiced"); // "document invoice" named by the refusal; "" when saved

    const QString sale = Records::saleFlag;
    const QString ret = QStringLiteral("銷退");
    const QString s1 = QStringLiteral("S1|") + sale;
    QTest::newRow("linkedByInvoiceInForce")
        << ""
        << "AB00000009" << false << QStringList{s1} << "S1 AB00000001";
    QTest::newRow("linkedOnlyByVoidedInvoice")
        << ""
        << "AB00000009" << false << QStringList{"S2|" + sale} << "";
    QTest::newRow("ownStoredLinks") << "AB00000001"
                                    << "AB00000001" << false << QStringList{s1} << "";
    QTest::newRow("ownLinksMovedToNewNumber") << "AB00000001"
                                              << "AB00000009" << false << QStringList{s1} << "";
    QTest::newRow("voidedInvoiceRestored")
        << "AB00000002"
        << "AB00000002" << false << QStringList{s1, "S2|" + sale} << "S1 AB00000001";
    // Two invoices in force on one document can still be told apart by voiding one.
    QTest::newRow("voidedHeaderIsNotRefused") << ""
                                              << "AB00000009" << true << QStringList{s1} << "";
    QTest::newRow("sameNumberOtherKind")
        << ""
        << "AB00000009" << false << QStringList{"D4|" + sale} << "";
    QTest::newRow("storedLinkTypedByHand")
        << ""
        << "AB00000009" << false << QStringList{"S3|" + ret} << "S3 AB00000003";
    QTest::newRow("linkTypedByHand")
        << ""
        << "AB00000009" << false << QStringList{QStringLiteral("D4|")} << "D4 AB00000004";
    QTest::newRow("firstInTheInvoicesOrder")
        << ""
        << "AB00000009" << false << QStringList{"S9|" + sale, "D4|" + ret, s1} << "D4 AB00000004";
}

void TestInvoiceStore::documentInvoicedElsewhereIsRefused()
{
    QFETCH(QString, loadedAs);
    QFETCH(QString, savedAs);
    QFETCH(bool, voided);
    QFETCH(QStringList, links);
    QFETCH(QString, invoiced);
    TestDatabase db;
    const QString sale = Records::saleFlag;
    db.exec(
        invoiceLinking(QStringLiteral("AB00000001"), Records::inForce,
                       {QStringLiteral("S1|") + sale}) +
        invoiceLinking(QStringLiteral("AB00000002"), Records::voided,
                       {QStringLiteral("S1|") + sale, QStringLiteral("S2|") + sale}) +
        invoiceLinking(QStringLiteral("AB00000003"), Records::inForce, {QStringLiteral("S3|")}) +
        invoiceLinking(QStringLiteral("AB00000004"), Records::inForce,
                       {QStringLiteral("D4|銷退")}));
    const QStringList before = stored(db);
    auto connection = db.connect();
    InvoiceSets invoice(savedAs);
    for (const QString &link : links)
        invoice.addLink(link.section(u'|', 0, 0), link.section(u'|', 1));
    invoice.addLine(QStringLiteral("N1"), 10);
    if (voided) {
        invoice.header.edit();
        InvoiceSets::set(invoice.header, "DEL_FLAG", Records::voided);
        invoice.header.post();
    }
    std::optional<InvoiceKey> storedKey;
    if (!loadedAs.isEmpty())
        storedKey = InvoiceKey{loadedAs, ThreePart};

    InvoiceSave::InvoicedDocument named;
    const InvoiceSave::Outcome outcome =
        invoice.save(*connection, storedKey, QStringLiteral("2024/3/5"), &named);
    QVERIFY(!connection->inTransaction());
    if (invoiced.isEmpty()) {
        QCOMPARE(outcome, InvoiceSave::Outcome::Saved);
        QStringList documents;
        for (const QString &link : links)
            documents << link.section(u'|', 0, 0);
        documents.sort();
        QCOMPARE(
            db.rows(QStringLiteral(
                        "select MASTERBILLID from OUTVOICE_SUB where INVOICE_ID = '%1' order by 1")
                        .arg(savedAs)),
            documents);
    } else {
        QCOMPARE(outcome, InvoiceSave::Outcome::DocumentInvoiced);
        QCOMPARE(named.documentId + u' ' + named.invoiceId, invoiced);
        QCOMPARE(stored(db), before);
    }
}

void TestInvoiceStore::busyConnectionWritesNothing()
{
    TestDatabase db;
    auto connection = db.connect();
    connection->startTransaction();
    Statement other(*connection);
    other.setSql(QStringLiteral("insert into INVOICE_ITEM (PROD_ID) values ('THEIRS')"));
    other.execute();
    InvoiceSets invoice(QStringLiteral("AB00000001"));
    invoice.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::ConnectionBusy);
    // The other transaction is still open, with its work, and is not ours to end.
    QVERIFY(connection->inTransaction());
    connection->commit();
    QCOMPARE(db.rows(QStringLiteral("select PROD_ID from INVOICE_ITEM")),
             QStringList{QStringLiteral("THEIRS")});
    QCOMPARE(stored(db), QStringList());
}

void TestInvoiceStore::dateBoxThatIsNoDateWritesNothing()
{
    TestDatabase db;
    auto connection = db.connect();
    InvoiceSets invoice(QStringLiteral("AB00000001"));
    invoice.addLine(QStringLiteral("A1"), 10);
    QVERIFY_THROWS_EXCEPTION(DataError,
                             invoice.save(*connection, std::nullopt, QStringLiteral("2024/02/30")));
    QCOMPARE(stored(db), QStringList());
}

void TestInvoiceStore::detailsAreWalkedWithTheirGridsHeldStill()
{
    TestDatabase db;
    auto connection = db.connect();
    InvoiceSets invoice(QStringLiteral("AB00000001"));
    invoice.addLine(QStringLiteral("A1"), 10);
    invoice.addLine(QStringLiteral("A2"), 20);
    int scrollsSeenByControls = 0;
    invoice.lines.AfterScroll.add(
        [&](RecordSet &set) { scrollsSeenByControls += set.controlsDisabled() ? 0 : 1; });
    // A link still open in its grid is posted by the walk, and stored.
    invoice.links.append();
    InvoiceSets::set(invoice.links, "MASTERBILLID", QStringLiteral("OPEN"));
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::Saved);
    QCOMPARE(scrollsSeenByControls, 0);
    QVERIFY(!invoice.lines.controlsDisabled());
    QCOMPARE(stored(db), QStringList{QStringLiteral("AB00000001 3,三聯式 C1: OPEN / A1,A2")});
}

void TestInvoiceStore::deletionRemovesOneInvoiceWhole()
{
    TestDatabase db;
    db.exec({headerRow(QStringLiteral("AB00000001"), ThreePart),
             lineRow(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("J")),
             linkRow(QStringLiteral("AB00000001"), ThreePart, QStringLiteral("S1")),
             headerRow(QStringLiteral("AB00000001"), TwoPart),
             lineRow(QStringLiteral("AB00000001"), TwoPart, QStringLiteral("K")),
             range(QStringLiteral("AB"), QStringLiteral("00000007"))});
    auto connection = db.connect();
    InvoiceDeletion::remove(*connection, {QStringLiteral("AB00000001"), ThreePart});
    QCOMPARE(stored(db), QStringList{QStringLiteral("AB00000001 2,二聯式 OLD:  / K")});
    QCOMPARE(db.rows(QStringLiteral("select count(*) from OUTVOICE_SUB")),
             QStringList{QStringLiteral("0")});
    QCOMPARE(rangeState(db), QStringLiteral("B|00000007"));
    QVERIFY(!connection->inTransaction());

    // All or nothing: a refused delete of the lines keeps the header and links too.
    db.exec(QStringLiteral("create exception KEEP 'kept'"));
    db.exec(QStringLiteral(
        "create trigger KEEP_LINES for OUTVOICE_ITEMSUB before delete as begin exception KEEP; end"));
    QVERIFY_THROWS_EXCEPTION(
        DataError, InvoiceDeletion::remove(*connection, {QStringLiteral("AB00000001"), TwoPart}));
    QCOMPARE(stored(db), QStringList{QStringLiteral("AB00000001 2,二聯式 OLD:  / K")});
}

namespace {

// The indexes that make the number look-ups quick; books made elsewhere may lack them, and the
// look-ups must give the same answer there, only slower.
const QStringList numberIndexes = {QStringLiteral("IX_OUTVOICE_MASTER_MONTH_NUMBER"),
                                   QStringLiteral("IX_SAL_MASTER_DATE_DESC"),
                                   QStringLiteral("IX_OUTVOICE_MASTER_DATE_DESC")};

void dropNumberIndexes(TestDatabase &db)
{
    db.dropIndexes(numberIndexes);
}

} // namespace

void TestInvoiceStore::nextNumberOfTheMonth_data()
{
    QTest::addColumn<QStringList>("storedNumbers"); // "date number"
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("withIndexes");
    for (const bool indexed : {true, false}) {
        const char *books = indexed ? "" : "/withoutIndexes";
        QTest::addRow("greatestOfAnyKind%s", books)
            << QStringList{"2024/03/01 AB12345670", "2024/03/31 AB12345678",
                           "2024/04/01 AB99999990"}
            << "AB12345679" << indexed;
        QTest::addRow("emptyMonth%s", books)
            << QStringList{"2024/02/29 AB00000005"} << "00000001" << indexed;
        QTest::addRow("digitsThatAreNoNumber%s", books)
            << QStringList{"2024/03/02 XY12AB"} << "XY00000001" << indexed;
        // A date too short to hold a month is in no month, whatever number follows it.
        QTest::addRow("dateShorterThanAMonth%s", books)
            << QStringList{"2024/03/01 AB00000007", "2024/0 3ZZ9999999"} << "AB00000008" << indexed;
    }
}

void TestInvoiceStore::nextNumberOfTheMonth()
{
    QFETCH(QStringList, storedNumbers);
    QFETCH(QString, next);
    QFETCH(bool, withIndexes);
    TestDatabase db;
    if (!withIndexes)
        dropNumberIndexes(db);
    QStringList rows;
    for (const QString &entry : storedNumbers)
        rows << TestBooks::header(entry.section(u' ', 1), rows.size() % 2 ? TwoPart : ThreePart,
                                  {{"INVOICE_DATE", entry.section(u' ', 0, 0)}});
    db.exec(rows);
    auto connection = db.connect();
    QCOMPARE(InvoiceNumbers::nextOfMonth(*connection, QStringLiteral("2024/03/15")), next);
}

void TestInvoiceStore::latestElectronicDate_data()
{
    QTest::addColumn<QStringList>("sales");    // "INVOICE_CLASS INVOICE_DATE" of SAL_MASTER
    QTest::addColumn<QStringList>("invoices"); // "BILL_FLAG INVOICE_DATE" of OUTVOICE_MASTER
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("withIndexes");
    for (const bool indexed : {true, false}) {
        const char *books = indexed ? "" : "/withoutIndexes";
        QTest::addRow("saleIsLater%s", books)
            << QStringList{"6 2024/03/20", "3 2024/05/01", "6 2024/03/02"}
            << QStringList{"6,電子式 2024/03/10", "3,三聯式 2024/04/01"} << "2024/03/20" << indexed;
        QTest::addRow("invoiceIsLater%s", books)
            << QStringList{"6 2024/03/20"} << QStringList{"6,電子式 2024/04/10"} << "2024/04/10"
            << indexed;
        QTest::addRow("noneElectronic%s", books)
            << QStringList{"3 2024/03/20"} << QStringList{"2,二聯式 2024/04/10"} << QString()
            << indexed;
        QTest::addRow("undatedLeftOut%s", books)
            << QStringList{"6 NULL", "6 2024/01/05"} << QStringList{"6,電子式 NULL"} << "2024/01/05"
            << indexed;
    }
}

void TestInvoiceStore::latestElectronicDate()
{
    QFETCH(QStringList, sales);
    QFETCH(QStringList, invoices);
    QFETCH(QString, latest);
    QFETCH(bool, withIndexes);
    TestDatabase db;
    if (!withIndexes)
        dropNumberIndexes(db);
    const auto date = [](const QString &entry) {
        const QString text = entry.section(u' ', 1);
        return text == u"NULL" ? QVariant() : QVariant(text);
    };
    QStringList rows;
    for (const QString &sale : sales)
        rows << TestBooks::insert(
            QStringLiteral("SAL_MASTER"),
            {{"INVOICE_CLASS", sale.section(u' ', 0, 0)}, {"INVOICE_DATE", date(sale)}});
    for (const QString &invoice : invoices)
        rows << TestBooks::header(QStringLiteral("AB%1").arg(rows.size(), 8, 10, QLatin1Char('0')),
                                  invoice.section(u' ', 0, 0), {{"INVOICE_DATE", date(invoice)}});
    db.exec(rows);
    auto connection = db.connect();
    QCOMPARE(InvoiceNumbers::latestElectronicDate(*connection), latest);
}

void TestInvoiceStore::electronicNumberIsTakenUsedAndReleased()
{
    TestDatabase db;
    db.exec(range(QStringLiteral("AB"), QStringLiteral("00001000")));
    auto connection = db.connect();
    const ENumberLock::Draw draw =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    QCOMPARE(std::get<ENumberLock::Proposal>(draw).invoiceId, QStringLiteral("AB00001000"));
    QCOMPARE(rangeState(db), QStringLiteral("E|00001000"));
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("E"));
    QCOMPARE(ModuleState::shared().eNumberLock.nextNumberText(), QStringLiteral("00001001"));

    InvoiceSets invoice(QStringLiteral("AB00001000"), Electronic);
    invoice.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(invoice.save(*connection), InvoiceSave::Outcome::Saved);
    ModuleState::shared().eNumberLock.released();
    QCOMPARE(rangeState(db), QStringLiteral("B|00001001"));
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("B"));
    // The next invoice draws the next number.
    const ENumberLock::Draw again =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    QCOMPARE(std::get<ENumberLock::Proposal>(again).invoiceId, QStringLiteral("AB00001001"));
}

void TestInvoiceStore::givenBackRangeKeepsItsNumber()
{
    TestDatabase db;
    db.exec(range(QStringLiteral("AB"), QStringLiteral("00001000")));
    auto connection = db.connect();
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    ModuleState::shared().eNumberLock.giveBack(*connection);
    QCOMPARE(rangeState(db), QStringLiteral("B|00001000"));
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("B"));
    const ENumberLock::Draw again =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    QCOMPARE(std::get<ENumberLock::Proposal>(again).invoiceId, QStringLiteral("AB00001000"));
}

void TestInvoiceStore::drawRefusals()
{
    TestDatabase db;
    db.exec(
        {range(QStringLiteral("AB"), QStringLiteral("00001000")),
         QStringLiteral(
             "insert into SAL_MASTER (INVOICE_CLASS, INVOICE_DATE) values ('6', '2024/03/15')")});
    auto connection = db.connect();
    // Before the latest electronic date: nothing taken.
    QVERIFY(std::holds_alternative<ENumberLock::DateTooEarly>(
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/14"))));
    QCOMPARE(rangeState(db), QStringLiteral("B|00001000"));
    // The same date passes; a second press finds the range held.
    QVERIFY(std::holds_alternative<ENumberLock::Proposal>(
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/15"))));
    const ENumberLock::Draw second =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/15"));
    QCOMPARE(std::get<ENumberLock::RangeHeld>(second).currNumer, QStringLiteral("00001000"));

    // No range for the date: "00000000" is proposed, and its save stores nothing.
    ModuleState::shared().eNumberLock.giveBack(*connection);
    const ENumberLock::Draw none =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/06/01"));
    QCOMPARE(std::get<ENumberLock::Proposal>(none).invoiceId, QStringLiteral("00000000"));
    InvoiceSets invoice(QStringLiteral("00000000"), Electronic);
    invoice.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(invoice.save(*connection, std::nullopt, QStringLiteral("2024/06/01")),
             InvoiceSave::Outcome::NumberAnomaly);
    QCOMPARE(stored(db), QStringList());
    QCOMPARE(ModuleState::shared().eNumberLock.lockState(), QStringLiteral("E"));
}

void TestInvoiceStore::saveReleasesOnlyTheRangeItTook()
{
    TestDatabase db;
    db.exec(
        {range(QStringLiteral("AB"), QStringLiteral("00000000")),
         QStringLiteral(
             "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
             "('ZZZZ', 'CD', '00000500', 'B', '2024/05/01', '2024/06/30')")});
    auto connection = db.connect();
    // CURR_NUMER 0: the number handed out ends in zeros and the save refuses it.
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    InvoiceSets zero(QStringLiteral("AB00000000"), Electronic);
    zero.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(zero.save(*connection), InvoiceSave::Outcome::NumberAnomaly);
    QCOMPARE(
        db.rows(QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1")),
        (QStringList{QStringLiteral("AB|E|00000000"), QStringLiteral("CD|B|00000500")}));
    ModuleState::shared().eNumberLock.giveBack(*connection);

    // Taken under May's range, saved with a March date: May's range is the one released.
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/05/02"));
    InvoiceSets moved(QStringLiteral("CD00000500"), Electronic);
    moved.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(moved.save(*connection), InvoiceSave::Outcome::Saved);
    QCOMPARE(
        db.rows(QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1")),
        (QStringList{QStringLiteral("AB|B|00000000"), QStringLiteral("CD|B|00000501")}));
    ModuleState::shared().eNumberLock.released();

    // G again after the date moved to another range's period: the first range is not kept.
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/05/02"));
    QCOMPARE(
        db.rows(QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1")),
        (QStringList{QStringLiteral("AB|B|00000000"), QStringLiteral("CD|E|00000501")}));
    ModuleState::shared().eNumberLock.giveBack(*connection);

    // Freed by a supervisor meanwhile: the save must not renumber a range it no longer holds.
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/05/02"));
    db.exec(QStringLiteral("update EINVOICE_WORD set STATE = 'B'"));
    InvoiceSets lost(QStringLiteral("CD00000501"), Electronic);
    lost.addLine(QStringLiteral("A1"), 10);
    QCOMPARE(lost.save(*connection), InvoiceSave::Outcome::RangeNotHeld);
    QCOMPARE(db.rows(QStringLiteral(
                 "select count(*) from OUTVOICE_MASTER where INVOICE_ID = 'CD00000501'")),
             QStringList{QStringLiteral("0")});
}

void TestInvoiceStore::secondDrawGivesTheFirstRangeBackFirst()
{
    TestDatabase db;
    db.exec(
        {range(QStringLiteral("AB"), QStringLiteral("00001000")),
         QStringLiteral(
             "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
             "('ZZZZ', 'CD', '00000500', 'E', '2024/05/01', '2024/06/30')")});
    auto connection = db.connect();
    ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/03/05"));
    // May's range is held by another workstation: refused, and March's is not left held by nobody.
    const ENumberLock::Draw may =
        ModuleState::shared().eNumberLock.draw(*connection, QStringLiteral("2024/05/02"));
    QCOMPARE(std::get<ENumberLock::RangeHeld>(may).currNumer, QStringLiteral("00000500"));
    QCOMPARE(
        db.rows(QStringLiteral("select EWORD, STATE, CURR_NUMER from EINVOICE_WORD order by 1")),
        (QStringList{QStringLiteral("AB|B|00001000"), QStringLiteral("CD|E|00000500")}));
    QVERIFY(!ModuleState::shared().eNumberLock.holding());
}

QTEST_GUILESS_MAIN(TestInvoiceStore)
#include "tst_invoicestore.moc"
