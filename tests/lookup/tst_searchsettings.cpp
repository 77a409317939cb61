#include "data/Big5.h"
#include "lookup/SearchSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Search.ini as the suite's other modules keep it: Big5 text, names in any letter case,
// comments. The dialog's choices are read from it that way, and written back into it
// without touching anything else.
namespace {

QByteArray big5(const char *utf8)
{
    return Big5::encode(QString::fromUtf8(utf8));
}

// Another module's part of the file: a comment, Big5 text, odd spacing, Windows line ends.
QByteArray othersPart()
{
    return "; shared by the suite's modules\r\n[PROVIDER]\r\nCombo = 2\r\nEdit=" +
           big5("台北商行") + "\r\n;Edit=old\r\n\r\n[報表]\r\n" + big5("標題=銷項發票") +
           "\r\n\r\n";
}

} // namespace

Q_DECLARE_METATYPE(SearchChoices)

class tst_SearchSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writingKeepsEveryOtherByte_data();
    void writingKeepsEveryOtherByte();
    void writtenTextReadsBack_data();
    void writtenTextReadsBack();
    void fileOnDisk();
};

void tst_SearchSettings::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<SearchChoices>("expected");
    QTest::newRow("asWritten") << "[CUSTOMER]\r\nCombo=1\r\nRadio=1\r\nEdit=" + big5("台北") +
                                      "\r\n"
                               << SearchChoices{1, 1, QStringLiteral("台北")};
    QTest::newRow("anyLetterCase") << QByteArray("[customer]\ncombo=2\nRADIO=1\neDiT=A001\n")
                                   << SearchChoices{2, 1, QStringLiteral("A001")};
    QTest::newRow("blanksAroundNamesAndValues")
        << QByteArray(" [ CUSTOMER ] \n  Combo =  3 \n\tEdit =  x y  \n")
        << SearchChoices{3, 0, QStringLiteral("x y")};
    QTest::newRow("firstSectionAndKeyCount")
        << QByteArray(
               "[CUSTOMER]\nCombo=1\ncombo=5\n[OTHER]\nCombo=7\n[CUSTOMER]\nCombo=9\nRadio=2\n")
        << SearchChoices{1, 0, QString()};
    QTest::newRow("commentedKeyIsNoKey")
        << QByteArray("[CUSTOMER]\n;Combo=4\nRadio=1\n") << SearchChoices{0, 1, QString()};
    QTest::newRow("quotesAreTakenOff") << QByteArray("[CUSTOMER]\nEdit=\" a,b \"\nRadio='2'\n")
                                       << SearchChoices{0, 2, QStringLiteral(" a,b ")};
    QTest::newRow("notNumbers") << QByteArray("[CUSTOMER]\nCombo=x\nRadio=\n")
                                << SearchChoices{0, 0, QString()};
    QTest::newRow("otherSectionOnly") << othersPart() << SearchChoices{};
    QTest::newRow("utf8OfAnEarlierVersion") << QByteArray("[CUSTOMER]\nEdit=台北 '商行'\n")
                                            << SearchChoices{0, 0, QStringLiteral("台北 '商行'")};
    QTest::newRow("noLineBreakAtEnd")
        << QByteArray("[CUSTOMER]\nRadio=2") << SearchChoices{0, 2, QString()};
    QTest::newRow("empty") << QByteArray() << SearchChoices{};
}

void tst_SearchSettings::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(SearchChoices, expected);
    const SearchChoices read = SearchSettings::readText(file, QStringLiteral("CUSTOMER"));
    QCOMPARE(read.combo, expected.combo);
    QCOMPARE(read.radio, expected.radio);
    QCOMPARE(read.edit, expected.edit);
}

void tst_SearchSettings::writingKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // with Combo 1, Radio 2, Edit 台北 (Big5)
    const QByteArray others = othersPart();
    const QByteArray text = big5("台北");
    QTest::newRow("noFile") << QByteArray()
                            << "[CUSTOMER]\r\nCombo=1\r\nRadio=2\r\nEdit=" + text + "\r\n";
    QTest::newRow("sectionAdded") << others
                                  << others + "[CUSTOMER]\r\nCombo=1\r\nRadio=2\r\nEdit=" + text +
                                         "\r\n";
    QTest::newRow("sectionAddedAfterLastLineWithoutBreak")
        << QByteArray("[A]\nx=1") << "[A]\nx=1\n[CUSTOMER]\nCombo=1\nRadio=2\nEdit=" + text + "\n";
    // Keys keep their spelling, their line and the blanks before the value; the rest stays.
    QTest::newRow("valuesReplacedInPlace")
        << "[customer]\r\n; last search\r\ncombo = 0\r\nWidth=80\r\nRADIO=0\r\nedit=old\r\n\r\n" +
               others
        << "[customer]\r\n; last search\r\ncombo = 1\r\nWidth=80\r\nRADIO=2\r\nedit=" + text +
               "\r\n\r\n" + others;
    QTest::newRow("missingKeysAfterTheSectionsLastLine")
        << "[CUSTOMER]\r\nRadio=0\r\nWidth=80\r\n\r\n" + others
        << "[CUSTOMER]\r\nRadio=2\r\nWidth=80\r\nCombo=1\r\nEdit=" + text + "\r\n\r\n" + others;
    QTest::newRow("onlyTheFirstSectionOfTheName")
        << QByteArray("[CUSTOMER]\nCombo=0\n[CUSTOMER]\nCombo=0\n")
        << "[CUSTOMER]\nCombo=1\nRadio=2\nEdit=" + text + "\n[CUSTOMER]\nCombo=0\n";
}

void tst_SearchSettings::writingKeepsEveryOtherByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(SearchSettings::rewrite(before, QStringLiteral("CUSTOMER"),
                                     SearchChoices{1, 2, QStringLiteral("台北")}),
             after);
}

void tst_SearchSettings::writtenTextReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << QStringLiteral("A001,B");
    QTest::newRow("quotesInside") << QStringLiteral("台北 '商行'");
    QTest::newRow("quotedWhole") << QStringLiteral("\"x\"");
    QTest::newRow("singleQuotedWhole") << QStringLiteral("'x'");
    QTest::newRow("blanksAtTheEnds") << QStringLiteral("  A0 ");
    QTest::newRow("equalsAndSemicolon") << QStringLiteral("a=b;c");
    QTest::newRow("brackets") << QStringLiteral("[CUSTOMER]");
}

void tst_SearchSettings::writtenTextReadsBack()
{
    QFETCH(QString, text);
    const SearchChoices choices{-1, 2, text};
    const QByteArray file =
        SearchSettings::rewrite(othersPart(), QStringLiteral("CUSTOMER"), choices);
    QCOMPARE(SearchSettings::readText(file, QStringLiteral("CUSTOMER")), choices);
    // Written over itself, it stays as it is.
    QCOMPARE(SearchSettings::rewrite(file, QStringLiteral("CUSTOMER"), choices), file);
}

void tst_SearchSettings::fileOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Search.ini"));
    QCOMPARE(SearchSettings::read(path, QStringLiteral("CUSTOMER")), std::nullopt);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(othersPart());
    }
    const SearchChoices choices{1, 0, QStringLiteral("高雄")};
    QVERIFY(SearchSettings::write(path, QStringLiteral("CUSTOMER"), choices));
    QCOMPARE(SearchSettings::read(path, QStringLiteral("customer")), std::optional(choices));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(othersPart()));
    QVERIFY(!SearchSettings::write(dir.filePath(QStringLiteral("no/such/folder/Search.ini")),
                                   QStringLiteral("CUSTOMER"), choices));
}

QTEST_GUILESS_MAIN(tst_SearchSettings)
#include "tst_searchsettings.moc"
