#include "data/Errors.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QTest>

// Every entry from the user ends the same way: quietly for the silent abort, in the
// standard error box for any other error.
class TestUserEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guardsEveryEntry_data();
    void guardsEveryEntry();
};

void TestUserEntry::guardsEveryEntry_data()
{
    QTest::addColumn<QString>("thrown"); // "abort", "none", or an error text
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("ranToEnd");
    QTest::newRow("silentAbort") << QStringLiteral("abort") << QStringList() << false;
    QTest::newRow("noError") << QStringLiteral("none") << QStringList() << true;
    QTest::newRow("letterGetsFullStop") << QStringLiteral("Record not found") << QStringList{QStringLiteral("Record not found.")} << false;
    QTest::newRow("chineseGetsFullStop") << QStringLiteral("權限不足") << QStringList{QStringLiteral("權限不足.")} << false;
    QTest::newRow("fullStopKept") << QStringLiteral("Key violation.") << QStringList{QStringLiteral("Key violation.")} << false;
    QTest::newRow("exclamationSortsBefore") << QStringLiteral("發票已登錄..!") << QStringList{QStringLiteral("發票已登錄..!")} << false;
    QTest::newRow("closingParenthesisSortsBefore") << QStringLiteral("(x)") << QStringList{QStringLiteral("(x)")} << false;
}

void TestUserEntry::guardsEveryEntry()
{
    QFETCH(QString, thrown);
    QFETCH(QStringList, shown);
    QFETCH(bool, ranToEnd);
    QStringList seen;
    MessageBoxes::setResponder([&seen](const MessageBoxes::Request &request) {
        if (request.display == MessageBoxes::Display::ErrorBox)
            seen << request.text;
        return MessageBoxes::Answer::Ok;
    });
    const bool ran = runUserEntry([&] {
        if (thrown == QLatin1String("abort"))
            throw EAbort();
        if (thrown != QLatin1String("none"))
            throw DataError(thrown);
    });
    MessageBoxes::setResponder({});
    QCOMPARE(seen, shown);
    QCOMPARE(ran, ranToEnd);
}

QTEST_MAIN(TestUserEntry)
#include "tst_userentry.moc"
