#include "data/Errors.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QSpinBox>
#include <QTest>

// Every entry from the user ends the same way: quietly for the silent abort, in the
// standard error box for any other error, even one that is no std::exception.
class TestUserEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guardsEveryEntry_data();
    void guardsEveryEntry();
    void guardsConnectedSlots();
};

void TestUserEntry::guardsEveryEntry_data()
{
    QTest::addColumn<QString>("thrown"); // "abort", "none", "int", or an error text
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("ranToEnd");
    QTest::newRow("silentAbort") << QStringLiteral("abort") << QStringList() << false;
    QTest::newRow("noError") << QStringLiteral("none") << QStringList() << true;
    QTest::newRow("letterGetsFullStop")
        << QStringLiteral("Record not found") << QStringList{QStringLiteral("Record not found.")}
        << false;
    QTest::newRow("chineseGetsFullStop")
        << QStringLiteral("權限不足") << QStringList{QStringLiteral("權限不足.")} << false;
    QTest::newRow("fullStopKept") << QStringLiteral("Key violation.")
                                  << QStringList{QStringLiteral("Key violation.")} << false;
    QTest::newRow("exclamationSortsBefore")
        << QStringLiteral("發票已登錄..!") << QStringList{QStringLiteral("發票已登錄..!")} << false;
    QTest::newRow("closingParenthesisSortsBefore")
        << QStringLiteral("(x)") << QStringList{QStringLiteral("(x)")} << false;
    QTest::newRow("notAnException")
        << QStringLiteral("int") << QStringList{QStringLiteral("發生未預期的錯誤..!")} << false;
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
        if (thrown == QLatin1String("int"))
            throw 42;
        if (thrown != QLatin1String("none"))
            throw DataError(thrown);
    });
    MessageBoxes::setResponder({});
    QCOMPARE(seen, shown);
    QCOMPARE(ran, ranToEnd);
}

// A slot connected through the guard shows its error and the emit returns as usual, so the
// slots after it still run; it takes the signal's arguments, or none.
void TestUserEntry::guardsConnectedSlots()
{
    QStringList seen;
    MessageBoxes::setResponder([&seen](const MessageBoxes::Request &request) {
        if (request.display == MessageBoxes::Display::ErrorBox)
            seen << request.text;
        return MessageBoxes::Answer::Ok;
    });
    QSpinBox box;
    QList<int> values;
    connectGuarded(&box, &QSpinBox::valueChanged, &box,
                   [](int value) { throw DataError(QStringLiteral("refused %1").arg(value)); });
    connectGuarded(&box, &QSpinBox::valueChanged, &box, [] { throw EAbort(); });
    QObject::connect(&box, &QSpinBox::valueChanged, &box,
                     [&values](int value) { values << value; });
    box.setValue(7);
    MessageBoxes::setResponder({});
    QCOMPARE(seen, QStringList{QStringLiteral("refused 7.")});
    QCOMPARE(values, QList<int>{7});
}

QTEST_MAIN(TestUserEntry)
#include "tst_userentry.moc"
