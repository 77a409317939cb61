/*
 * Runs the database layer against real Firebird databases: values, memos, transactions, refused
 * settings, error texts and the sending of changes. A test creates its own TestDatabase, opens one
 * or more connections to it and works through Statement or through a Provider and a RecordSet. The
 * database object is declared before the connections, so C++ destroys it after them. The last test
 * goes through a server, as a second workstation would, and is skipped where none is installed.
 */
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

// Runs the expression and checks that a DataError was thrown whose text contains the expected
// part. Without an exception, caught stays empty and the check fails; an exception of another type
// passes out of the macro. The expression may be several statements, and do-while makes the whole
// act as one. QVERIFY2 returns on failure, so the macro belongs in void functions.
#define VERIFY_THROWS_TEXT(expression, expected)                                                   \
    do {                                                                                           \
        QString caught;                                                                            \
        try {                                                                                      \
            expression;                                                                            \
        } catch (const DataError &e) {                                                             \
            caught = e.text();                                                                     \
        }                                                                                          \
        QVERIFY2(caught.contains(expected), qPrintable(QStringLiteral("error was: ") + caught));   \
    } while (0)

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table of rows for the one with the same name.
class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripsValues_data();
    void roundTripsValues();
    void bindsTimes();
    void roundTripsMemos();
    void recordSetReadsTypedRows();
    void describesTextCapacity_data();
    void describesTextCapacity();
    void transactionRollsBackUnlessCommitted();
    void readCommittedSeesOtherCommits();
    void refusesBadInput();
    void refusesOverlongParameters_data();
    void refusesOverlongParameters();
    void engineTextsInTheClerksWords();
    void appliesChangesUntilTheFirstError();
    void secondWorkstationThroughServer();
};

void TestConnection::roundTripsValues_data()
{
    // The columns are QVariant because a plain double column could not hold a null amount.
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("amount");
    QTest::newRow("chinese") << QVariant(QStringLiteral("電子三聯")) << QVariant(1234.5);
    QTest::newRow("emptyText") << QVariant(QString("")) << QVariant(-0.1);
    QTest::newRow("nullText") << QVariant() << QVariant();
    // Quotes and the semicolon must arrive as text: the value is bound, not pasted into the
    // statement.
    QTest::newRow("quotesAreData")
        << QVariant(QStringLiteral("a'; drop table CUSTOMER; --")) << QVariant(1e300);
}

void TestConnection::roundTripsValues()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, amount);
    TestDatabase db;
    auto connection = db.connect();
    Statement insert(*connection);
    insert.setSql(QStringLiteral(
        "insert into CUSTOMER (CUST_ID, CUST_NAME, ACC_UPPER) values (:CUST_ID, :CUST_NAME, :ACC_UPPER)"));
    insert.setParam(QStringLiteral("CUST_ID"), QStringLiteral("C1"));
    insert.setParam(QStringLiteral("CUST_NAME"), name);
    insert.setParam(QStringLiteral("ACC_UPPER"), amount);
    QCOMPARE(insert.execute(), 1);

    Statement select(*connection);
    select.setSql(QStringLiteral("select CUST_NAME, ACC_UPPER from CUSTOMER where CUST_ID = :ID"));
    // The statement says :ID and the test sets id; further down ACC_UPPER is read as acc_upper.
    // Names must match whatever their case.
    select.setParam(QStringLiteral("id"), QStringLiteral("C1"));
    select.open();
    QVERIFY(select.next());
    QCOMPARE(select.isNull(0), name.isNull());
    // A NULL comes back as an invalid QVariant, not as an empty string.
    QCOMPARE(select.value(0), name.isNull() ? QVariant() : name);
    QCOMPARE(select.value(QStringLiteral("acc_upper")), amount);
    QVERIFY(!select.next());
}

// A time reaches the engine to the millisecond, as the engine's own literal of it.
void TestConnection::bindsTimes()
{
    TestDatabase db;
    auto connection = db.connect();
    Statement time(*connection);
    time.setSql(QStringLiteral("select datediff(millisecond from timestamp '2026-12-18 "
                               "06:05:04.321' to cast(:MOMENT as timestamp)) from RDB$DATABASE"));
    // The engine computes the difference itself, so the result does not depend on how times are
    // read back. A binding that dropped the fraction would give -321.
    time.setParam(QStringLiteral("MOMENT"), QDateTime(QDate(2026, 12, 18), QTime(6, 5, 4, 321)));
    QCOMPARE(time.firstValue().toLongLong(), 0);
}

// A memo longer than one blob segment each way, written and read back in parts.
void TestConnection::roundTripsMemos()
{
    TestDatabase db;
    auto connection = db.connect();
    // 7 characters times 3000 are 21,000 characters, or 51,000 bytes in UTF-8, where the Chinese
    // ones take three each.
    const QString memo = QStringLiteral("備註第一行\r\n").repeated(3000);
    Statement insert(*connection);
    insert.setSql(QStringLiteral(
        "insert into PROVIDER (PROVIDER_ID, SMEMO1, SMEMO2) values (:ID, :MEMO, :NONE)"));
    insert.setParam(QStringLiteral("ID"), QStringLiteral("P1"));
    insert.setParam(QStringLiteral("MEMO"), memo);
    insert.setParam(QStringLiteral("NONE"), QVariant());
    QCOMPARE(insert.execute(), 1);

    Statement select(*connection);
    select.setSql(QStringLiteral("select SMEMO1, SMEMO2 from PROVIDER"));
    select.open();
    QVERIFY(select.next());
    QCOMPARE(select.columnType(0), ColumnType::Memo);
    QCOMPARE(select.value(0).toString(), memo);
    QVERIFY(select.isNull(1));
    QCOMPARE(select.value(1), QVariant());
    QVERIFY(!select.next());
}

void TestConnection::recordSetReadsTypedRows()
{
    TestDatabase db;
    // B goes in before A, so the order tested below comes from the query's order by.
    db.exec(QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('B', '乙項目')"));
    db.exec(QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('A', NULL)"));
    auto connection = db.connect();
    Provider provider(
        *connection, QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM order by PROD_ID"),
        false);
    RecordSet items;
    items.setProvider(&provider);
    items.open();
    QCOMPARE(items.recordCount(), 2);
    QCOMPARE(items.fieldByName(QStringLiteral("PROD_ID")).asString(), QStringLiteral("A"));
    QVERIFY(items.fieldByName(QStringLiteral("PROD_NAME")).isNull());
    items.next();
    QCOMPARE(items.fieldByName(QStringLiteral("PROD_NAME")).asString(), QStringLiteral("乙項目"));
    // Texts as wide as their columns, which a grid over the rows is sized by.
    QCOMPARE(items.fieldByName(QStringLiteral("PROD_ID")).size(), 20);
    QCOMPARE(items.fieldByName(QStringLiteral("PROD_NAME")).size(), 50);
}

// What a text column holds, in characters, whichever character set the connection reads in:
// a read past a value of the list's order may start from the text next to it only when the
// value fills its column.
void TestConnection::describesTextCapacity_data()
{
    QTest::addColumn<QString>("characterSet");
    QTest::newRow("UTF8") << QStringLiteral("UTF8");
    QTest::newRow("BIG_5") << QStringLiteral("BIG_5");
}

void TestConnection::describesTextCapacity()
{
    QFETCH(QString, characterSet);
    TestDatabase db;
    ConnectionSettings settings = db.settings();
    settings.characterSet = characterSet;
    // Built by hand, since the character set has to be in the settings before open.
    Connection connection;
    connection.setSettings(settings);
    connection.open();
    Statement select(connection);
    select.setSql(QStringLiteral(
        "select INVOICE_DATE, CMONEY, INVOICE_AMT, cast('ab' as char(3) character set BIG_5), "
        "cast('ab' as varchar(4) character set OCTETS) from OUTVOICE_MASTER"));
    select.open();
    // char(3) counts 3 characters though 'ab' has two, and the OCTETS column gives 0, as bytes are
    // no text.
    QCOMPARE((QList<int>{select.textCapacity(0), select.textCapacity(1), select.textCapacity(2),
                         select.textCapacity(3), select.textCapacity(4)}),
             (QList<int>{10, 100, 0, 3, 0}));
}

void TestConnection::transactionRollsBackUnlessCommitted()
{
    TestDatabase db;
    auto connection = db.connect();
    auto count = [&] {
        Statement s(*connection);
        s.setSql(QStringLiteral("select count(*) from INVOICE_ITEM"));
        s.open();
        s.next();
        return s.value(0).toInt();
    };
    {
        // Leaves the block without commit, so its destructor has to roll back. The statement is
        // declared later and is destroyed first.
        Transaction transaction(*connection);
        Statement s(*connection);
        s.setSql(QStringLiteral("insert into INVOICE_ITEM (PROD_ID) values ('X')"));
        s.execute();
        QVERIFY(connection->inTransaction());
    }
    QVERIFY(!connection->inTransaction());
    QCOMPARE(count(), 0);
    {
        Transaction transaction(*connection);
        Statement s(*connection);
        s.setSql(QStringLiteral("insert into INVOICE_ITEM (PROD_ID) values ('X')"));
        s.execute();
        transaction.commit();
    }
    // One row, not two: the first insert left nothing behind.
    QCOMPARE(count(), 1);
}

void TestConnection::readCommittedSeesOtherCommits()
{
    TestDatabase db;
    auto first = db.connect();
    auto second = db.connect();
    // Stays open over both counts. Under snapshot isolation the second count would still be 0.
    Transaction transaction(*first);
    auto count = [&] {
        Statement s(*first);
        s.setSql(QStringLiteral("select count(*) from INVOICE_ITEM"));
        s.open();
        s.next();
        return s.value(0).toInt();
    };
    QCOMPARE(count(), 0);
    Statement insert(*second);
    insert.setSql(QStringLiteral("insert into INVOICE_ITEM (PROD_ID) values ('X')"));
    // No Transaction is opened on the second connection, so execute must commit by itself for the
    // count to reach 1.
    insert.execute();
    QCOMPARE(count(), 1);
}

void TestConnection::refusesBadInput()
{
    TestDatabase db;
    {
        Connection missing;
        ConnectionSettings s = db.settings();
        s.database = db.path() + QStringLiteral(".missing");
        missing.setSettings(s);
        VERIFY_THROWS_TEXT(missing.open(), QStringLiteral("No such file"));
        QVERIFY(!missing.connected());
    }
    auto connection = db.connect();
    Provider provider(*connection, QStringLiteral("select PROD_ID from INVOICE_ITEM"), false);
    RecordSet items;
    // The definitions name PROD_NAME, which the query does not select. The set must refuse to open
    // and stay inactive rather than show an empty column.
    items.setFieldDefs({FieldDef::text(QStringLiteral("PROD_ID"), 20),
                        FieldDef::text(QStringLiteral("PROD_NAME"), 50)});
    items.setProvider(&provider);
    VERIFY_THROWS_TEXT(items.open(), QStringLiteral("Field 'PROD_NAME' not found"));
    QVERIFY(!items.active());
    Statement s(*connection);
    s.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
    VERIFY_THROWS_TEXT(s.open(), QStringLiteral("NO_SUCH_TABLE"));
    // The statement is used again after a failed open; this time :ID is left unset.
    s.setSql(QStringLiteral("select * from INVOICE_ITEM where PROD_ID = :ID"));
    VERIFY_THROWS_TEXT(s.open(), QStringLiteral("Parameter 'ID' not found"));
}

// Each text parameter of the connection block has a one-byte length: 256 bytes would wrap to
// 0 and the rest would be read as parameters of their own.
void TestConnection::refusesOverlongParameters_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    const QString wraps = QString(256, QLatin1Char('a'));
    // 85 characters of three UTF-8 bytes each and one more: 258 bytes in 86 characters.
    const QString wideWraps = QString(86, QChar(0x6F22));
    QTest::newRow("userName256") << "User_Name" << wraps << QString();
    QTest::newRow("password256") << "Password" << QStringLiteral("SYSDBA") << wraps;
    // 86 characters would pass a limit counted in characters; as one byte, 258 would become 2.
    QTest::newRow("passwordCountedInBytes") << "Password" << QStringLiteral("SYSDBA") << wideWraps;
}

void TestConnection::refusesOverlongParameters()
{
    QFETCH(QString, setting);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    TestDatabase db;
    ConnectionSettings s = db.settings();
    s.userName = userName;
    s.password = password;
    Connection connection;
    connection.setSettings(s);
    // The message has to name the setting at fault, taken from the row's first column.
    VERIFY_THROWS_TEXT(connection.open(), QStringLiteral("連線設定 %1 太長").arg(setting));
    QVERIFY(!connection.connected());

    // 255 bytes still fit in the block: the engine gets the value as it stands.
    s.password = QString(255, QLatin1Char('b'));
    // The userName256 row still holds its overlong name here. The same Connection object must open
    // after the refusal.
    s.userName = QStringLiteral("SYSDBA");
    connection.setSettings(s);
    connection.open();
    QVERIFY(connection.connected());
}

// The engine's errors that a clerk meets come in the window's language, saying what to do.
void TestConnection::engineTextsInTheClerksWords()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('101', '筆')"));
    {
        // Text the books cannot hold, compared with what they do hold.
        auto connection = db.connect();
        Statement s(*connection);
        s.setSql(QStringLiteral("select * from INVOICE_ITEM where PROD_NAME like :NAME"));
        s.setParam(QStringLiteral("NAME"), QStringLiteral("%筆😀%"));
        // The error may come at open or only while fetching, so both stand inside the macro.
        VERIFY_THROWS_TEXT(s.open();
                           while (s.next()){}, QStringLiteral("文字中有帳冊無法儲存的字元"));
    }

    // Another program holds the embedded books: the engine refuses a second engine instance.
    QProcess holder;
    // The connection above has closed with its block, so this process no longer holds the file
    // when isql-fb opens it.
    holder.start(QStringLiteral("isql-fb"),
                 {QStringLiteral("-user"), QStringLiteral("SYSDBA"), db.path()});
    QVERIFY2(holder.waitForStarted(),
             "isql-fb is part of the Firebird utilities the project installs");
    // Runs also when a check below returns early. Closing the input lets isql-fb end by itself;
    // after 5 seconds it is killed. The last wait keeps the QProcess from being destroyed while
    // its program still runs.
    const auto stop = qScopeGuard([&] {
        holder.closeWriteChannel();
        if (!holder.waitForFinished(5000))
            holder.kill();
        holder.waitForFinished();
    });
    // It has the books open once it answers a query.
    holder.write("select 'held' from rdb$database;\n");
    QByteArray answered;
    QDeadlineTimer deadline(20000);
    // Output can arrive in pieces, so it is gathered until the word appears; no new wait starts
    // after 20 seconds.
    while (!answered.contains("held") && !deadline.hasExpired() && holder.waitForReadyRead(1000))
        answered += holder.readAllStandardOutput();
    QVERIFY2(answered.contains("held"), answered.constData());
    Connection second;
    second.setSettings(db.settings());
    QString caught;
    // Written out instead of the macro because the text must begin with the sentence, not just
    // contain it. If open succeeds, caught stays empty and the check fails.
    try {
        second.open();
    } catch (const DataError &e) {
        caught = e.text();
    }
    QVERIFY2(caught.startsWith(QStringLiteral("帳冊（資料庫檔案）已經由另一個程式開啟")),
             qPrintable(caught));
}

void TestConnection::appliesChangesUntilTheFirstError()
{
    TestDatabase db;
    db.exec(
        QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('B', 'existing')"));
    auto connection = db.connect();
    Provider provider(
        *connection, QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM order by PROD_ID"),
        false);
    provider.setUpdateTable(QStringLiteral("INVOICE_ITEM"), {QStringLiteral("PROD_ID")});
    RecordSet items;
    items.setFieldDefs({FieldDef::text(QStringLiteral("PROD_ID"), 20),
                        FieldDef::text(QStringLiteral("PROD_NAME"), 50)});
    items.setProvider(&provider);
    items.open();
    // B is already in the table, so the second of the three new rows is going to break the key.
    // post leaves the rows waiting in the set, which is why the change count is 3.
    for (const char *code : {"A", "B", "C"}) {
        items.append();
        items.fieldByName(QStringLiteral("PROD_ID")).setAsString(QString::fromLatin1(code));
        items.post();
    }
    QCOMPARE(items.changeCount(), 3);
    // A is inserted, B fails and C is not tried.
    VERIFY_THROWS_TEXT(items.applyUpdates(), QStringLiteral("PRIMARY or UNIQUE KEY"));
    QCOMPARE(items.changeCount(), 2); // the failing row and the one after it wait
    auto stored = [&] {
        Statement s(*connection);
        s.setSql(QStringLiteral(
            "select list(PROD_ID, ',') from (select PROD_ID from INVOICE_ITEM order by PROD_ID)"));
        s.open();
        s.next();
        return s.value(0).toString();
    };
    // A stays in the table although the call failed; the B is the row from the start.
    QCOMPARE(stored(), QStringLiteral("A,B"));

    // The set holds the stored B, then the appended A, B and C. From the last row, C, one step
    // back is the duplicate and not the stored B.
    items.last();
    items.prior();
    QCOMPARE(items.fieldByName(QStringLiteral("PROD_ID")).asString(), QStringLiteral("B"));
    items.deleteRecord(); // the clerk drops the pending duplicate; it never reached the table
    items.applyUpdates();
    QCOMPARE(items.changeCount(), 0);
    QCOMPARE(stored(), QStringLiteral("A,B,C"));
}

void TestConnection::secondWorkstationThroughServer()
{
    if (!FirebirdServer::available())
        QSKIP("the Firebird server is not installed");
    TestDatabase db;
    // Declared after the database, so the server object is destroyed before it.
    FirebirdServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    ConnectionSettings remote;
    remote.database = server.address(db.path());
    remote.userName = server.user();
    remote.password = server.password();
    // Neither connection is opened here: the statements must open them on first use.
    Connection first, second;
    first.setSettings(remote);
    second.setSettings(remote);
    Statement insert(first);
    insert.setSql(
        QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values (:ID, :NAME)"));
    insert.setParam(QStringLiteral("ID"), QStringLiteral("P1"));
    insert.setParam(QStringLiteral("NAME"), QStringLiteral("勞務收入"));
    insert.execute();
    Statement select(second);
    select.setSql(QStringLiteral("select PROD_NAME from INVOICE_ITEM"));
    select.open();
    QVERIFY(select.next());
    QCOMPARE(select.value(0).toString(), QStringLiteral("勞務收入"));
    select.close();

    Connection wrong;
    // One added character makes the password wrong; the error text has to mention the password.
    remote.password += QStringLiteral("x");
    wrong.setSettings(remote);
    VERIFY_THROWS_TEXT(wrong.open(), QStringLiteral("password"));
}

// Needs no display, as it runs on QCoreApplication. The moc file is included below because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
