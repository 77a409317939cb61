/*
 * Checks that a record set filled packet by packet ends with the same rows, events and positions
 * as one read whole. Before each data row init() builds a new database of 1200 ordered rows and
 * one Provider, which both sets of a comparison share. The first test changes the table after the
 * first packet and lets the event loop bring in the rest; the second runs no event loop, so the
 * called operation has to fetch the rows itself.
 */
#include "data/Connection.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "support/TestDatabase.h"

#include <QTest>

// A list read in packets must be the list of the moment it was opened, exactly as if it had
// been read whole, whatever other workstations do while the packets come in.
class TestPackets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void packetsMatchWholeRead_data();
    void packetsMatchWholeRead();
    void operationsNeedingEveryRowFetchTheRest_data();
    void operationsNeedingEveryRowFetchTheRest();

private:
    // Keys run from P00000 to P01199, so a row's record number is the number in its key plus one.
    static constexpr int Rows = 1200;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Provider> m_provider;
};

namespace {

struct Snapshot
{
    QStringList rows;
    // Events in firing order. Both lists must be equal, so a packet that arrives later may not add
    // an AfterOpen or AfterScroll.
    QStringList events;
};

// Must be called before open(), or the events of opening are missed.
void record(RecordSet &set, QStringList &events)
{
    set.AfterOpen.add([&events](RecordSet &) { events << QStringLiteral("AfterOpen"); });
    set.AfterScroll.add(
        [&events](RecordSet &s) { events << QStringLiteral("AfterScroll %1").arg(s.recNo()); });
}

QStringList rowsOf(RecordSet &set)
{
    QStringList rows;
    for (int r = 0; r < set.recordCount(); ++r)
        rows << set.valueAt(r, 0).toString() + QLatin1Char('|') + set.valueAt(r, 1).toString();
    return rows;
}

} // namespace

void TestPackets::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_connection = m_db->connect();
    Transaction transaction(*m_connection);
    Statement insert(*m_connection);
    insert.setSql(
        QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values (:ID, :NAME)"));
    for (int i = 0; i < Rows; ++i) {
        // Padding to five digits makes text order equal number order: P00002 sorts before P00010.
        insert.setParam(QStringLiteral("ID"),
                        QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')));
        insert.setParam(QStringLiteral("NAME"), QStringLiteral("項目%1").arg(i));
        insert.execute();
    }
    transaction.commit();
    m_provider = std::make_unique<Provider>(
        *m_connection,
        QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM\r\norder by PROD_ID"), false);
}

void TestPackets::cleanup()
{
    // Reverse order of creation: the provider was built on the connection, and the connection came
    // from the database.
    m_provider.reset();
    m_connection.reset();
    m_db.reset();
}

void TestPackets::packetsMatchWholeRead_data()
{
    QTest::addColumn<QString>("otherWorkstation");
    QTest::newRow("nothingChanges") << QString();
    // P00600A sorts between P00600 and P00601, well past the first packet of 50, so a later read
    // of the live table would pick it up.
    QTest::newRow("rowInserted") << QStringLiteral(
        "insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('P00600A', 'new')");
    QTest::newRow("rowChanged") << QStringLiteral(
        "update INVOICE_ITEM set PROD_NAME = 'changed' where PROD_ID = 'P01100'");
    QTest::newRow("rowsDeleted") << QStringLiteral(
        "delete from INVOICE_ITEM where PROD_ID >= 'P00900'");
}

void TestPackets::packetsMatchWholeRead()
{
    QFETCH(QString, otherWorkstation);
    Snapshot whole, packets;
    RecordSet wholeSet, packetSet;
    record(wholeSet, whole.events);
    record(packetSet, packets.events);
    wholeSet.setProvider(m_provider.get());
    // Far more than the 1200 rows, so open() alone completes this set.
    wholeSet.setPacketRecords(1000000);
    packetSet.setProvider(m_provider.get());
    packetSet.setPacketRecords(50);
    packetSet.setIdlePacketRecords(100);

    wholeSet.open();
    QVERIFY(wholeSet.fetchComplete());
    packetSet.open();
    QVERIFY(!packetSet.fetchComplete());
    QCOMPARE(packetSet.fetchedCount(), 50);

    // Both sets are open by now, so neither may show this change.
    if (!otherWorkstation.isEmpty())
        m_db->exec(otherWorkstation);
    QTRY_VERIFY(packetSet.fetchComplete()); // the rest comes in while the thread is idle

    QCOMPARE(rowsOf(packetSet), rowsOf(wholeSet));
    QCOMPARE(packetSet.recordCount(), Rows);
    QCOMPARE(packets.events, whole.events);
    // P01100 is row 1101 and keeps its old name, and P00600A is not found. Standing on the last
    // row is not yet eof; the next() after it is.
    for (RecordSet *set : {&wholeSet, &packetSet}) {
        QVERIFY(set->locate(QStringLiteral("PROD_ID"), {QStringLiteral("P01100")}));
        QCOMPARE(set->recNo(), 1101);
        QCOMPARE(set->fieldByName(QStringLiteral("PROD_NAME")).asString(),
                 QStringLiteral("項目1100"));
        QVERIFY(!set->locate(QStringLiteral("PROD_ID"), {QStringLiteral("P00600A")}));
        set->setRecNo(Rows);
        QVERIFY(!set->eof());
        set->next();
        QVERIFY(set->eof());
    }
}

void TestPackets::operationsNeedingEveryRowFetchTheRest_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("last") << QStringLiteral("last");
    QTest::newRow("recordCount") << QStringLiteral("recordCount");
    QTest::newRow("locate") << QStringLiteral("locate");
    QTest::newRow("recNoPastLoaded") << QStringLiteral("setRecNo");
    QTest::newRow("refresh") << QStringLiteral("refresh");
}

void TestPackets::operationsNeedingEveryRowFetchTheRest()
{
    QFETCH(QString, operation);
    RecordSet set;
    set.setProvider(m_provider.get());
    set.setPacketRecords(10);
    set.open();
    QVERIFY(!set.fetchComplete());
    // No event loop runs here: the operation itself must take the rows it needs.
    if (operation == QLatin1String("last")) {
        set.last();
        QCOMPARE(set.recNo(), Rows);
    } else if (operation == QLatin1String("recordCount")) {
        QCOMPARE(set.recordCount(), Rows);
    } else if (operation == QLatin1String("locate")) {
        QVERIFY(set.locate(QStringLiteral("PROD_ID;PROD_NAME"),
                           {QStringLiteral("P01199"), QStringLiteral("項目1199")}));
        QCOMPARE(set.recNo(), Rows);
    } else if (operation == QLatin1String("setRecNo")) {
        // Row 1000 holds P00999, far beyond the first packet of 10.
        set.setRecNo(1000);
        QCOMPARE(set.recNo(), 1000);
        QCOMPARE(set.fieldByName(QStringLiteral("PROD_ID")).asString(), QStringLiteral("P00999"));
    } else {
        set.refresh();
        QVERIFY(set.fetchComplete());
    }
    // setRecNo(1000) can do with fewer than all rows, so no full count is asked of it.
    if (operation != QLatin1String("setRecNo"))
        QCOMPARE(set.fetchedCount(), Rows);
}

QTEST_GUILESS_MAIN(TestPackets)
#include "tst_packets.moc"
