#include "invoice/model/Validation.h"

#include <QTest>

class tst_Validation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isValidDate_data();
    void isValidDate();
    void isValidBusinessNum_data();
    void isValidBusinessNum();
};

void tst_Validation::isValidDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << QStringLiteral("2024/03/05") << true;
    QTest::newRow("leapDay") << QStringLiteral("2024/02/29") << true;
    QTest::newRow("yearEnd") << QStringLiteral("2006/12/31") << true;
    QTest::newRow("noLeapDay") << QStringLiteral("2023/02/29") << false;
    QTest::newRow("feb30") << QStringLiteral("2006/02/30") << false;
    QTest::newRow("april31") << QStringLiteral("2006/04/31") << false;
    QTest::newRow("month13") << QStringLiteral("2006/13/01") << false;
    QTest::newRow("month00") << QStringLiteral("2006/00/10") << false;
    QTest::newRow("day00") << QStringLiteral("2006/01/00") << false;
    QTest::newRow("year0000") << QStringLiteral("0000/01/01") << false;
    QTest::newRow("blankEntry") << QStringLiteral("    /  /  ") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("unpadded") << QStringLiteral("2024/3/5") << false;
    QTest::newRow("blankPadded") << QStringLiteral("2024/ 3/05") << false;
    QTest::newRow("surroundingBlank") << QStringLiteral(" 2024/03/05") << false;
    QTest::newRow("twoDigitYear") << QStringLiteral("24/03/05") << false;
    QTest::newRow("dashes") << QStringLiteral("2024-03-05") << false;
    QTest::newRow("dayMonthYear") << QStringLiteral("05/03/2024") << false;
    QTest::newRow("trailingDigit") << QStringLiteral("2024/03/051") << false;
    QTest::newRow("fullwidthDigits") << QStringLiteral("２０２４/０３/０５") << false;
}

void tst_Validation::isValidDate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDate(text), valid);
}

void tst_Validation::isValidBusinessNum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("Z10") << QStringLiteral("10000015") << true;
    QTest::newRow("Z11") << QStringLiteral("10000016") << false;
    QTest::newRow("zeros_Z0") << QStringLiteral("00000000") << true;
    QTest::newRow("twoDigitProducts_Z30") << QStringLiteral("22099131") << true;
    QTest::newRow("twoDigitProducts_Z40") << QStringLiteral("04595257") << true;
    QTest::newRow("seventh9_Z10") << QStringLiteral("00000091") << true;
    QTest::newRow("seventh7_Z20") << QStringLiteral("10000079") << true;
    QTest::newRow("seventh7_Z19") << QStringLiteral("10000078") << true;
    QTest::newRow("seventh7_Z39") << QStringLiteral("12345675") << true;
    QTest::newRow("seventh7_Z18") << QStringLiteral("10000077") << false;
    QTest::newRow("seventh0_Z14") << QStringLiteral("10400009") << false;
    QTest::newRow("widenedOnly_Z5") << QStringLiteral("10000004") << true;
    QTest::newRow("widenedOnly_Z15") << QStringLiteral("10000068") << true;
    QTest::newRow("widenedOnly_Z35") << QStringLiteral("22099136") << true;
    QTest::newRow("widenedOnly_seventh7_Z14") << QStringLiteral("10000073") << true;
    QTest::newRow("sevenDigits") << QStringLiteral("1000001") << false;
    QTest::newRow("nineDigits") << QStringLiteral("100000150") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("        ") << false;
    QTest::newRow("trailingBlank") << QStringLiteral("1000000 ") << false;
    QTest::newRow("letter") << QStringLiteral("1000000A") << false;
    QTest::newRow("fullwidthDigits") << QStringLiteral("１０００００１５") << false;
}

void tst_Validation::isValidBusinessNum()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidBusinessNum(text), valid);
}

QTEST_APPLESS_MAIN(tst_Validation)
#include "tst_validation.moc"
