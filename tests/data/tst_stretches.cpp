#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "support/TestBooks.h"
#include "support/TestDatabase.h"

#include <QTest>

// A seekable list reached at its end or at a located row before it is read whole must behave
// exactly as the same list read whole: the same rows under the same moves, the same events,
// the same edits, and at the end the same list. Positions may only be unknown, never wrong.
namespace {

constexpr int Headers = 600;
const QString Select = QStringLiteral("select * from OUTVOICE_MASTER");
const QString Order = QStringLiteral("\r\nORDER BY INVOICE_DATE, INVOICE_ID");
const QString Key = QStringLiteral("BILL_FLAG;INVOICE_ID");

// Five headers a day, two kinds, three without a date (they come first).
QString dateOf(int i)
{
    return i < 3 ? QString()
                 : QDate(2024, 1, 1).addDays(i / 5).toString(QStringLiteral("yyyy/MM/dd"));
}

QString kindOf(int i)
{
    return i % 3 == 0 ? QStringLiteral("6,電子發票") : QStringLiteral("3,三聯式");
}

QString idOf(int i)
{
    return QStringLiteral("AB%1").arg(i * 7 % 1000 + i / 1000 * 1000, 8, 10, QLatin1Char('0'));
}

// Order values the books may hold beside the dates of ten characters, each of the kind below,
// next to days of the list: the texts right after "2024/01/19" and right before "2024/01/20",
// one ending in "~", shorter dates, one shorter date followed by a longer one, and one ending in
// a Big5 character.
const QString OddKind = QStringLiteral("3,三聯式");
const QStringList OddDates = {
    QStringLiteral("ODD01|2024/01/1:"), QStringLiteral("ODD02|2024/01/2/"),
    QStringLiteral("ODD03|2024/01/1"),  QStringLiteral("ODD04|2024/1/5"),
    QStringLiteral("ODD05|2024/1/5 x"), QStringLiteral("ODD06|2024/01/1~"),
    QStringLiteral("ODD07|2024/01/0二")};

QString keyOf(RecordSet &set)
{
    if (set.eof() && set.bof())
        return QStringLiteral("(none)");
    return set.fieldByName(QStringLiteral("BILL_FLAG")).asString() + QLatin1Char('|') +
           set.fieldByName(QStringLiteral("INVOICE_ID")).asString();
}

struct Watched
{
    RecordSet set;
    QStringList events;
};

void watch(Watched &w)
{
    w.set.AfterScroll.add([&w](RecordSet &s) { w.events << QStringLiteral("scroll ") + keyOf(s); });
    w.set.AfterPost.add([&w](RecordSet &s) { w.events << QStringLiteral("post ") + keyOf(s); });
    w.set.AfterDelete.add(
        [&w](RecordSet &s) { w.events << QStringLiteral("delete, then ") + keyOf(s); });
}

// The list as it stands: key and note of every row.
QStringList rowsOf(RecordSet &set)
{
    QStringList rows;
    const int kind = set.fieldByName(QStringLiteral("BILL_FLAG")).index();
    const int id = set.fieldByName(QStringLiteral("INVOICE_ID")).index();
    const int note = set.fieldByName(QStringLiteral("NOTE")).index();
    for (int r = 0; r < set.recordCount(); ++r)
        rows << set.valueAt(r, kind).toString() + QLatin1Char('|') + set.valueAt(r, id).toString() +
                    QLatin1Char('|') + set.valueAt(r, note).toString();
    return rows;
}

// One step of a clerk's, on either list; its result as text to compare.
QString play(RecordSet &set, const QString &step)
{
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString &verb = parts.first();
    const int i = parts.size() > 1 ? parts.at(1).toInt() : 0;
    if (verb == QLatin1String("last")) {
        set.last();
    } else if (verb == QLatin1String("first")) {
        set.first();
    } else if (verb == QLatin1String("moveBy")) {
        return QString::number(set.moveBy(i));
    } else if (verb == QLatin1String("locate")) {
        if (!set.locate(Key, {kindOf(i), idOf(i)}))
            return QStringLiteral("missing");
        const QString sought = kindOf(i) + QLatin1Char('|') + idOf(i);
        return keyOf(set) == sought ? QStringLiteral("found")
                                    : QStringLiteral("wrong row ") + keyOf(set);
    } else if (verb == QLatin1String("locateId")) {
        return set.locate(Key, {OddKind, parts.at(1)}) ? QStringLiteral("found")
                                                       : QStringLiteral("missing");
    } else if (verb == QLatin1String("locateGone")) {
        return set.locate(Key, {kindOf(0), QStringLiteral("ZZ99999999")})
                   ? QStringLiteral("found")
                   : QStringLiteral("missing");
    } else if (verb == QLatin1String("note")) {
        set.edit();
        set.fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("changed here"));
        set.post();
    } else if (verb == QLatin1String("redate")) {
        // The row now stands out of the list's order until the list is read again.
        set.edit();
        set.fieldByName(QStringLiteral("INVOICE_DATE")).setAsString(QStringLiteral("2031/01/01"));
        set.post();
    } else if (verb == QLatin1String("insert") || verb == QLatin1String("append")) {
        verb == QLatin1String("insert") ? set.insert() : set.append();
        set.fieldByName(QStringLiteral("BILL_FLAG")).setAsString(kindOf(1));
        set.fieldByName(QStringLiteral("INVOICE_ID")).setAsString(QStringLiteral("NEW%1").arg(i));
        set.fieldByName(QStringLiteral("INVOICE_DATE")).setAsString(QStringLiteral("2030/01/01"));
        set.post();
    } else if (verb == QLatin1String("delete")) {
        set.deleteRecord();
    } else if (verb == QLatin1String("merge")) {
        set.mergeChangeLog();
    } else if (verb == QLatin1String("refresh")) {
        set.refresh();
    } else if (verb == QLatin1String("readWhole")) {
        set.fetchAll();
    } else if (verb == QLatin1String("setRecNo")) {
        set.setRecNo(i);
    } else {
        qFatal("unknown step %s", qPrintable(step));
    }
    return QString();
}

Provider::SeekableList seekable(const QString &index)
{
    return {Select,
            {QStringLiteral("INVOICE_DATE"), QStringLiteral("INVOICE_ID")},
            {QStringLiteral("BILL_FLAG"), QStringLiteral("INVOICE_ID")},
            QStringLiteral("PLAN (OUTVOICE_MASTER ORDER %1)").arg(index),
            QStringLiteral("PLAN (OUTVOICE_MASTER ORDER %1_DESC)").arg(index)};
}

} // namespace

class TestStretches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void movesMatchTheWholeList_data();
    void movesMatchTheWholeList();
    void idleReadingJoinsEveryStretch();
    void notSeekableWithoutItsOwnTransaction();
    void booksWithoutThePlansIndexesAreReadAlike();
    void nullLastOrderValuesReadBackwards();
    void oddOrderValuesReadAlike_data();
    void oddOrderValuesReadAlike();

private:
    void playOnBoth(const QStringList &steps, const QString &otherWorkstation);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Provider> m_seekable;
    std::unique_ptr<Provider> m_whole;
};

void TestStretches::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_connection = m_db->connect();
    Transaction transaction(*m_connection);
    for (int i = 0; i < Headers; ++i) {
        Statement insert(*m_connection);
        insert.setSql(TestBooks::header(
            idOf(i), kindOf(i),
            {{"INVOICE_DATE", dateOf(i)}, {"NOTE", QStringLiteral("備註%1").arg(i)}}));
        insert.execute();
    }
    transaction.commit();
    m_seekable = std::make_unique<Provider>(*m_connection, Select + Order, false);
    m_seekable->setSeekableList(seekable(QStringLiteral("IX_OUTVOICE_MASTER_DATE")));
    m_whole = std::make_unique<Provider>(*m_connection, Select + Order, false);
}

void TestStretches::cleanup()
{
    m_seekable.reset();
    m_whole.reset();
    m_connection.reset();
    m_db.reset();
}

void TestStretches::movesMatchTheWholeList_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("otherWorkstation"); // run right after both lists opened
    auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    QTest::newRow("last") << steps("last") << QString();
    QTest::newRow("priorFromTheEnd") << steps("last,moveBy -1,moveBy -1,moveBy -30") << QString();
    QTest::newRow("priorAcrossTheGap")
        << steps("last,moveBy -250,moveBy -20,moveBy 3") << QString();
    QTest::newRow("locateThenAround")
        << steps("locate 300,moveBy 1,moveBy -1,moveBy -2,moveBy 40") << QString();
    QTest::newRow("locateTwoPlaces")
        << steps("locate 300,locate 450,moveBy -160,locate 100,last") << QString();
    QTest::newRow("locateUndated") << steps("locate 1,moveBy 1") << QString();
    QTest::newRow("locateMissing") << steps("locateGone,last,locateGone") << QString();
    QTest::newRow("locateThenFirst")
        << steps("locate 500,first,moveBy 1,setRecNo 250") << QString();
    QTest::newRow("editNearTheEnd")
        << steps("last,moveBy -2,note,merge,moveBy 1,moveBy -1") << QString();
    QTest::newRow("editedRowLocated")
        << steps("locate 400,note,first,locate 400,moveBy 1") << QString();
    QTest::newRow("deleteNearTheEnd")
        << steps("last,moveBy -1,delete,delete,moveBy -1") << QString();
    QTest::newRow("deleteBeforeAGap") << steps("setRecNo 10,delete,moveBy 1") << QString();
    QTest::newRow("deleteAtAStretchStart")
        << steps("locate 300,moveBy -1,moveBy 1,delete,moveBy -1,moveBy 1") << QString();
    QTest::newRow("insertNearTheEnd")
        << steps("last,moveBy -3,insert 1,moveBy 1,last") << QString();
    QTest::newRow("append") << steps("append 2,moveBy -1,first,last") << QString();
    QTest::newRow("refreshAtTheEnd") << steps("last,moveBy -5,refresh,moveBy 1") << QString();
    // Once the list is read whole, a refresh still finds the row by its key and reads only around
    // it, and a locate reads the row by its key and finds it in the list's order, wherever rows
    // posted or deleted here, or changed elsewhere since, would mislead it.
    QTest::newRow("refreshReadWhole") << steps("readWhole,last,refresh,moveBy -1") << QString();
    QTest::newRow("refreshReadWholeAfterPost")
        << steps("readWhole,locate 450,note,merge,refresh,moveBy 1,moveBy -2") << QString();
    QTest::newRow("locateReadWholeAfterPosts")
        << steps("readWhole,locate 300,note,locate 450,insert 1,locate 500,locate 1,"
                 "moveBy 1,delete,locate 449,locate 450")
        << QString();
    QTest::newRow("locateReadWholeOutOfOrder")
        << steps("readWhole,locate 300,redate,locate 299,locate 301,locate 300,moveBy 1")
        << QString();
    QTest::newRow("locateReadWholeRedatedWhileLoading")
        << steps("locate 300,redate,readWhole,locate 301,locate 300") << QString();
    QTest::newRow("locateReadWholeDeletedHere")
        << steps("readWhole,locate 300,delete,locate 300,locateGone") << QString();
    QTest::newRow("locateReadWholeGoneElsewhere")
        << steps("readWhole,locate 320")
        << QStringLiteral("delete from OUTVOICE_MASTER where NOTE = '備註320'");
    QTest::newRow("locateReadWholeRedatedElsewhere")
        << steps("readWhole,locate 320,locate 321")
        << QStringLiteral(
               "update OUTVOICE_MASTER set INVOICE_DATE = '2099/01/01' where NOTE = '備註320'");
    QTest::newRow("otherWorkstationAddsAtTheEnd")
        << steps("last,locate 590,moveBy 10")
        << TestBooks::header(QStringLiteral("LATE0001"), QStringLiteral("3,三聯式"),
                             {{"INVOICE_DATE", "2099/01/01"}});
    QTest::newRow("otherWorkstationDeletesInTheGap")
        << steps("locate 400,moveBy -150")
        << QStringLiteral("delete from OUTVOICE_MASTER where NOTE = '備註320'");
}

void TestStretches::movesMatchTheWholeList()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, otherWorkstation);
    playOnBoth(steps, otherWorkstation);
}

// A read past a located row starts at the text next to its order value, and a read back at the
// text next before it, where nothing can lie between: rows of odd order values right there, or
// where the next text cannot be told, must be read as in the list read whole.
void TestStretches::oddOrderValuesReadAlike_data()
{
    QTest::addColumn<QStringList>("steps");
    auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    // Row 94 is the last of 2024/01/19, row 95 the first of 2024/01/20, row 44 the last of
    // 2024/01/09.
    QTest::newRow("pastTheLastOfADay")
        << steps("locate 94,moveBy 1,moveBy 1,moveBy 1,moveBy 1,moveBy -5");
    QTest::newRow("backBeforeTheFirstOfADay")
        << steps("locate 95,moveBy -1,moveBy -1,moveBy -1,moveBy -1,moveBy 5");
    QTest::newRow("fromTheOddValues")
        << steps("locateId ODD01,moveBy 1,locateId ODD06,moveBy 1,moveBy -3,locateId ODD02,"
                 "moveBy -1,moveBy 2");
    QTest::newRow("shorterValues")
        << steps("locate 44,moveBy 1,moveBy 1,moveBy 1,locateId ODD03,moveBy -1,moveBy 2,"
                 "locateId ODD04,moveBy 1,moveBy 1,moveBy -2,locateId ODD05,moveBy -1");
    QTest::newRow("refreshReadWhole")
        << steps("readWhole,locateId ODD01,refresh,moveBy 1,moveBy -2,locate 94,refresh,moveBy 1");
}

void TestStretches::oddOrderValuesReadAlike()
{
    QFETCH(QStringList, steps);
    QStringList inserts;
    for (const QString &odd : OddDates) {
        const QStringList idAndDate = odd.split(QLatin1Char('|'));
        inserts << TestBooks::header(
            idAndDate.at(0), OddKind,
            {{"INVOICE_DATE", idAndDate.at(1)}, {"NOTE", idAndDate.at(0)}});
    }
    m_db->exec(inserts);
    playOnBoth(steps, QString());
}

// The steps on the list read whole and on the stretched list, compared at every step and at the
// end; otherWorkstation runs right after both lists opened.
void TestStretches::playOnBoth(const QStringList &steps, const QString &otherWorkstation)
{
    Watched whole, stretched;
    watch(whole);
    watch(stretched);
    whole.set.setProvider(m_whole.get());
    whole.set.setPacketRecords(1000000);
    stretched.set.setProvider(m_seekable.get());
    stretched.set.setPacketRecords(10);
    stretched.set.setIdlePacketRecords(10);
    whole.set.open();
    stretched.set.open();
    QVERIFY(whole.set.fetchComplete());
    QVERIFY(!stretched.set.fetchComplete());
    if (!otherWorkstation.isEmpty())
        m_db->exec(otherWorkstation);

    // No event loop runs: the steps themselves read what they need.
    for (const QString &step : steps) {
        const QString wholeResult = play(whole.set, step);
        const QString stretchedResult = play(stretched.set, step);
        const QByteArray where = step.toUtf8();
        QVERIFY2(wholeResult == stretchedResult, where.constData());
        QVERIFY2(!stretchedResult.startsWith(QLatin1String("wrong")),
                 qPrintable(step + QStringLiteral(": ") + stretchedResult));
        QVERIFY2(keyOf(whole.set) == keyOf(stretched.set),
                 qPrintable(step + QStringLiteral(": ") + keyOf(whole.set) + QStringLiteral(" / ") +
                            keyOf(stretched.set)));
        QVERIFY2(whole.set.bof() == stretched.set.bof() && whole.set.eof() == stretched.set.eof(),
                 where.constData());
        const int recNo = stretched.set.recNo();
        QVERIFY2(
            recNo == RecordSet::UnknownRecNo || recNo == whole.set.recNo(),
            qPrintable(
                step +
                QStringLiteral(": position %1, whole list %2").arg(recNo).arg(whole.set.recNo())));
    }
    // A list read whole reads again only at a refresh, and then no more than the steps after it
    // need.
    const qsizetype readWhole = steps.lastIndexOf(QStringLiteral("readWhole"));
    if (readWhole < 0 || steps.lastIndexOf(QStringLiteral("refresh")) > readWhole)
        QVERIFY2(stretched.set.fetchedCount() < whole.set.recordCount(),
                 "the steps read less than the whole list");
    QCOMPARE(stretched.events, whole.events);
    QCOMPARE(rowsOf(stretched.set), rowsOf(whole.set));
    QCOMPARE(stretched.set.recNo(), whole.set.recNo());
    QCOMPARE(keyOf(stretched.set), keyOf(whole.set));
    QCOMPARE(stretched.set.changeCount(), whole.set.changeCount());
}

void TestStretches::idleReadingJoinsEveryStretch()
{
    RecordSet whole, stretched;
    whole.setProvider(m_whole.get());
    whole.setPacketRecords(1000000);
    whole.open();
    stretched.setProvider(m_seekable.get());
    stretched.setPacketRecords(10);
    stretched.setIdlePacketRecords(7);
    stretched.open();
    // Whoever shows the loading learns from the last notice of rows read that the list is whole.
    DataSource source(&stretched);
    bool wholeAtNotice = false;
    auto notice = [&] { wholeAtNotice = stretched.fetchComplete(); };
    connect(&source, &DataSource::rowsAppended, this, notice);
    connect(&source, &DataSource::rowsInserted, this, notice);
    QVERIFY(stretched.locate(Key, {kindOf(300), idOf(300)}));
    QCOMPARE(stretched.recNo(), RecordSet::UnknownRecNo);
    stretched.last();
    QCOMPARE(stretched.recNo(), RecordSet::UnknownRecNo);
    QVERIFY(stretched.fetchedCount() < 60);

    QTRY_VERIFY(stretched.fetchComplete()); // idle turns read the gaps and join the stretches
    QVERIFY(wholeAtNotice);
    QCOMPARE(stretched.recNo(), Headers);
    QCOMPARE(rowsOf(stretched), rowsOf(whole));
}

void TestStretches::notSeekableWithoutItsOwnTransaction()
{
    // Inside a transaction of the connection's own, the list is read as any list: a snapshot
    // would not see what the transaction changed.
    m_connection->startTransaction();
    Statement change(*m_connection);
    change.setSql(
        QStringLiteral("update OUTVOICE_MASTER set NOTE = 'uncommitted' where INVOICE_ID = :ID"));
    change.setParam(QStringLiteral("ID"), idOf(Headers - 1));
    change.execute();
    RecordSet set;
    set.setProvider(m_seekable.get());
    set.setPacketRecords(10);
    set.open();
    set.last();
    QCOMPARE(set.recNo(), Headers);
    QCOMPARE(set.fieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("uncommitted"));
    set.close();
    m_connection->rollback();
}

void TestStretches::booksWithoutThePlansIndexesAreReadAlike()
{
    Provider withoutIndexes(*m_connection, Select + Order, false);
    withoutIndexes.setSeekableList(seekable(QStringLiteral("IX_MADE_ELSEWHERE")));
    RecordSet set;
    set.setProvider(&withoutIndexes);
    set.setPacketRecords(10);
    set.open();
    set.last();
    QCOMPARE(keyOf(set), kindOf(Headers - 1) + QLatin1Char('|') + idOf(Headers - 1));
    QVERIFY(set.locate(Key, {kindOf(300), idOf(300)}));
    set.moveBy(-1);
    QCOMPARE(set.fieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("備註299"));
    QVERIFY(!set.fetchComplete());
}

QTEST_GUILESS_MAIN(TestStretches)
// Backwards from a located row, the rows of its first order value without a last one come after
// those with one (a descending order puts nulls last), then the earlier values: as in the list
// read whole.
void TestStretches::nullLastOrderValuesReadBackwards()
{
    // Rows 300 to 304 share a date; 301 has no note.
    m_db->exec(QStringLiteral("update OUTVOICE_MASTER set NOTE = null where NOTE = '備註301'"));
    const QString byNote = Select + QStringLiteral("\r\nORDER BY INVOICE_DATE, NOTE");
    Provider seekableByNote(*m_connection, byNote, false);
    seekableByNote.setSeekableList({Select,
                                    {QStringLiteral("INVOICE_DATE"), QStringLiteral("NOTE")},
                                    {QStringLiteral("BILL_FLAG"), QStringLiteral("INVOICE_ID")},
                                    QString(),
                                    QString()});
    Provider wholeByNote(*m_connection, byNote, false);
    RecordSet stretched, whole;
    stretched.setProvider(&seekableByNote);
    stretched.setPacketRecords(2);
    stretched.setIdlePacketRecords(2);
    whole.setProvider(&wholeByNote);
    whole.setPacketRecords(1000000);
    stretched.open();
    whole.open();

    for (RecordSet *set : {&stretched, &whole})
        QVERIFY(set->locate(Key, {kindOf(304), idOf(304)}));
    QStringList read, expected;
    for (int step = 0; step < 8; ++step) {
        read << keyOf(stretched);
        expected << keyOf(whole);
        stretched.moveBy(-1);
        whole.moveBy(-1);
    }
    QCOMPARE(read, expected);
    QCOMPARE(expected.at(4), kindOf(301) + QLatin1Char('|') + idOf(301));
}

#include "tst_stretches.moc"
