/*
 * Checks that toPositionalSql replaces each :name with ? and lists the names in order of
 * appearance, while quoted text and comments stay untouched. Every data row pairs one statement
 * with its expected text and names.
 */
#include "data/SqlParameters.h"

#include <QTest>

class TestSqlParameters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesBecomeMarkers_data();
    void namesBecomeMarkers();
};

void TestSqlParameters::namesBecomeMarkers_data()
{
    // QFETCH looks columns up by name at run time, so names and types must match there.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // A repeated name gets an entry per marker, in its own spelling, so the nth name belongs to
    // the nth ?.
    QTest::newRow("repeatsKept") << QStringLiteral("where A = :KIND or B = :kind")
                                 << QStringLiteral("where A = ? or B = ?")
                                 << QStringList{"KIND", "kind"};
    QTest::newRow("nameCharacters") << QStringLiteral("(:_a1$,:名稱)") << QStringLiteral("(?,?)")
                                    << QStringList{"_a1$", "名稱"};
    // The first colon of "::" stays and the second starts y; a digit or the end of the text starts
    // no name.
    QTest::newRow("notANameStart")
        << QStringLiteral("x::y :9 :") << QStringLiteral("x:? :9 :") << QStringList{"y"};
    QTest::newRow("strings") << QStringLiteral("':A' || \":B\" || :C")
                             << QStringLiteral("':A' || \":B\" || ?") << QStringList{"C"};
    QTest::newRow("lineComment") << QStringLiteral("-- :A\n:B") << QStringLiteral("-- :A\n?")
                                 << QStringList{"B"};
    QTest::newRow("blockComment") << QStringLiteral("/* :A */ :B") << QStringLiteral("/* :A */ ?")
                                  << QStringList{"B"};
    // An unclosed quote runs to the end, so :B is neither replaced nor listed.
    QTest::newRow("unterminatedString")
        << QStringLiteral(":A 'x :B") << QStringLiteral("? 'x :B") << QStringList{"A"};
    QTest::newRow("unterminatedComment")
        << QStringLiteral(":A /* :B") << QStringLiteral("? /* :B") << QStringList{"A"};
    QTest::newRow("singleDashOrSlash")
        << QStringLiteral("1 - :A / :B") << QStringLiteral("1 - ? / ?") << QStringList{"A", "B"};
}

void TestSqlParameters::namesBecomeMarkers()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const PositionalSql positional = toPositionalSql(sql);
    QCOMPARE(positional.text, text);
    QCOMPARE(positional.names, names);
}

QTEST_GUILESS_MAIN(TestSqlParameters)
#include "tst_sqlparameters.moc"
