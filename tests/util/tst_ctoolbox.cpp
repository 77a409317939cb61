/*
 * Checks the writing of amounts in capital numerals and the reversing of strings. Amounts are
 * tested three ways: a table of fixed texts, random amounts read back by a separate reader that
 * also judges the written form, and the longest texts measured in Big5 bytes against the column.
 * The reader shares no code with the writer, so a mistake in place values or zeros shows up as a
 * different amount or as an error text.
 */
#include "data/Big5.h"
#include "util/CToolBox.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using CToolBox::MoneyToChinese;

// CMONEY, where the header keeps its total in numerals, is 100 Big5 bytes wide.
constexpr int cmoneyBytes = 100;

class TestCToolBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesCapitalNumerals_data();
    void writesCapitalNumerals();
    void readsBackAsTheAmount_data();
    void readsBackAsTheAmount();
    void longestTextsFitTheColumn_data();
    void longestTextsFitTheColumn();
    void reversesCharacters_data();
    void reversesCharacters();
};

void TestCToolBox::writesCapitalNumerals_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, double x, const char *expected) {
        QTest::newRow(name) << x << QString::fromUtf8(expected);
    };
    row("zero", 0, "零");
    row("ten", 10, "壹拾");
    row("fifteen", 15, "壹拾伍");
    row("hundred", 100, "壹佰");
    row("zeroInsideGroup", 101, "壹佰零壹");
    row("zeroAtOnesEnd", 110, "壹佰壹拾");
    row("runOfZeros", 1001, "壹仟零壹");
    row("zeroBetweenAndAtEnd", 1010, "壹仟零壹拾");
    row("tenThousand", 10000, "壹萬");
    row("lowerGroupLeadingZeros", 10010, "壹萬零壹拾");
    row("lowerGroupFull", 11000, "壹萬壹仟");
    row("tenInHigherGroup", 100000, "壹拾萬");
    row("zerosAcrossGroups", 1000001, "壹佰萬零壹");
    // Group 1000 is followed by group 1000, so no digit place is skipped inside the lower group
    // and no 零 is written. In the next row the lower group is 0100, and its empty thousands place
    // brings the 零 back.
    row("thousandsTouchGroupBoundary", 10001000, "壹仟萬壹仟");
    row("hundredsAfterGroupBoundary", 10000100, "壹仟萬零壹佰");
    row("twentyMillionOne", 20000001, "貳仟萬零壹");
    // Seven zeros in a row, one whole group among them, still give a single 零.
    row("emptyGroupOneZero", 100000001, "壹億零壹");
    row("emptyLowestGroup", 100010000, "壹億零壹萬");
    row("zerosInEveryGroup", 100200300, "壹億零貳拾萬零參佰");
    row("trillionOne", 1000000000001, "壹兆零壹");
    row("half", 0.5, "零點伍");
    row("fiveHundredths", 0.05, "零點零伍");
    row("smallestFraction", 0.0001, "零點零零零壹");
    row("tenAndFraction", 10.05, "壹拾點零伍");
    row("fractionDigitByDigit", 1234.5, "壹仟貳佰參拾肆點伍");
    // The zeros that end 3000 leave no 零 before the point.
    row("emptyGroupBeforeFraction", 3000.75, "參仟點柒伍");
    row("negativeTen", -10, "負壹拾");
    row("negativeHalf", -0.5, "負零點伍");
    row("fifteenNines", 999999999999999,
        "玖佰玖拾玖兆玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖");
    // The next double above 98.1 must read as 98.1, so the text may not follow the exact binary
    // value.
    row("notExactly98_1", std::nextafter(98.1, 99.0), "玖拾捌點壹");
    row("negativeZero", -0.0, "零");
    // Values whose general text carries an exponent.
    row("justUnder1E15RoundsUp", 999999999999999.5, "壹仟兆");
    row("thousandTrillions", 1e15, "壹仟兆");
    // 1234567890123450 splits into the groups 1234, 5678, 9012 and 3450.
    row("negativeWrittenOutToThousandTrillions", -1.23456789012345e15,
        "負壹仟貳佰參拾肆兆伍仟陸佰柒拾捌億玖仟零壹拾貳萬參仟肆佰伍拾");
    // 1e16 is ten thousand 兆 and would need a fifth group, so the text is empty, as it is for
    // values that are not finite.
    row("beyondTheLastGroup", 1e16, "");
    row("belowSmallestFraction", 0.00005, "零");
    // Digits past the fourth decimal are cut, not rounded: rounding would give 0.0001 here. What
    // is left is zero, and the minus sign goes with it.
    row("negativeBelowSmallestFraction", -0.0000999999999, "零");
    row("notANumber", std::numeric_limits<double>::quiet_NaN(), "");
    row("infinity", -std::numeric_limits<double>::infinity(), "");
}

void TestCToolBox::writesCapitalNumerals()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToChinese(x), expected);
}

namespace {

// The fraction is kept as text because its leading zeros count: 05 and 5 are different amounts.
struct Reading
{
    bool negative = false;
    quint64 integer = 0;
    QString fraction; // ASCII digits
};

// Reads capital numerals back by place value: each digit takes its place from its unit and
// its group character. Besides the value it insists on the written form: 壹拾 not 拾, places
// falling, no 零 at an end or twice in a row, and a 零 exactly where zeros are skipped, except
// at the ones end of a group when the next part starts at its thousands. Returns an error text.
QString readNumerals(QStringView text, Reading &out)
{
    // The position in these strings carries the value: a digit's index is the digit, a unit's
    // index plus one is its power of ten, and a group's index plus one counts steps of four
    // places.
    static const QString digits = QStringLiteral("零壹貳參肆伍陸柒捌玖");
    static const QString units = QStringLiteral("拾佰仟");
    static const QString groups = QStringLiteral("萬億兆");
    out = {};
    if (text.startsWith(u'負')) {
        out.negative = true;
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'點');
    const QStringView whole = point < 0 ? text : text.left(point);
    if (point >= 0) {
        const QStringView fraction = text.mid(point + 1);
        if (fraction.isEmpty() || fraction.endsWith(u'零'))
            return QStringLiteral("fraction empty or ending in 零");
        for (const QChar c : fraction) {
            const qsizetype d = digits.indexOf(c);
            if (d < 0)
                return QStringLiteral("not a digit in the fraction");
            out.fraction += QChar(char16_t(u'0' + d));
        }
    }
    // A whole part of zero is the one case where 零 may stand alone. 負零點伍 passes, while 負零 without
    // a fraction is an error.
    if (whole == u"零")
        return out.negative && point < 0 ? QStringLiteral("負零") : QString();

    // The place is a power of ten. It starts at 0 to 3 from the unit and grows by 4, 8 or 12 once
    // the group character is met.
    struct Term
    {
        int digit;
        int place;
        bool zeroBefore;
    };
    QList<Term> terms;
    qsizetype ungrouped = 0; // terms[ungrouped..] still wait for their group character
    bool pendingZero = false;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole[i];
        const qsizetype d = digits.indexOf(c);
        const qsizetype g = groups.indexOf(c);
        if (d == 0) {
            if (pendingZero || terms.isEmpty())
                return QStringLiteral("零 at the start or twice");
            pendingZero = true;
        } else if (d > 0) {
            int place = 0;
            // Looks one character ahead for the unit and steps over it. A digit without a unit
            // stands at the ones place of its group.
            if (i + 1 < whole.size() && units.contains(whole[i + 1]))
                place = units.indexOf(whole[++i]) + 1;
            terms.append({int(d), place, pendingZero});
            pendingZero = false;
        } else if (g >= 0) {
            // A group character must have at least one digit waiting for it, with no 零 in between.
            if (pendingZero || ungrouped == terms.size())
                return QStringLiteral("group character without digits");
            // In 壹拾萬 the digit has place 1 from 拾 and gains 4 from 萬, which makes 100000. Digits
            // that already have their group are not raised again.
            for (; ungrouped < terms.size(); ++ungrouped)
                terms[ungrouped].place += 4 * int(g + 1);
        } else {
            return QStringLiteral("unexpected character %1").arg(c);
        }
    }
    if (terms.isEmpty() || pendingZero)
        return QStringLiteral("no digits, or 零 at the end");
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const Term &t = terms[i];
        if (i > 0) {
            const int high = terms[i - 1].place;
            if (t.place >= high)
                return QStringLiteral("places not falling");
            const bool skipped = high - t.place > 1;
            // For 1001 the places are 3 and 0, so a 零 is needed. For 10001000 they are 7 and 3:
            // places are skipped, but the lower digit is at the thousands of the very next group,
            // so none is. For 100001000 they are 8 and 3, a whole group lies between, and the 零 is
            // needed again.
            const bool needsZero = skipped && (t.place % 4 != 3 || high / 4 - t.place / 4 > 1);
            if (t.zeroBefore != needsZero)
                return QStringLiteral("零 missing or extra before place %1").arg(t.place);
        }
        quint64 value = quint64(t.digit);
        // Places fall strictly from at most 15, so the sum stays below 10^16 and fits 64 bits.
        for (int p = 0; p < t.place; ++p)
            value *= 10;
        out.integer += value;
    }
    return {};
}

QString asText(const Reading &r)
{
    QString s = (r.negative ? QStringLiteral("-") : QString()) + QString::number(r.integer);
    if (!r.fraction.isEmpty())
        s += u'.' + r.fraction;
    return s;
}

} // namespace

void TestCToolBox::readsBackAsTheAmount_data()
{
    QTest::addColumn<int>("decimals");
    QTest::newRow("integers") << 0;
    QTest::newRow("twoDecimals") << 2;
}

// Random amounts of up to 15 significant digits, half of their digits zero so that every
// arrangement of zeros across places and groups comes up.
void TestCToolBox::readsBackAsTheAmount()
{
    QFETCH(int, decimals);
    const qint64 scale = decimals == 0 ? 1 : 100;
    // The fixed seed makes a failing amount come up again on the next run, and adding the decimals
    // gives the two rows different sequences.
    std::mt19937_64 rng(20240611 + decimals);
    std::uniform_int_distribution<int> length(1, 15);
    std::uniform_int_distribution<int> nonZero(1, 9);
    std::bernoulli_distribution coin(0.5);

    for (int n = 0; n < 3000; ++n) {
        // The first digit is not zero, so the amount is not zero either and its minus sign has to
        // appear in the text.
        qint64 units = nonZero(rng);
        for (int i = length(rng); i > 1; --i)
            units = units * 10 + (coin(rng) ? 0 : nonZero(rng));
        const bool negative = coin(rng);
        const double x = (negative ? -double(units) : double(units)) / double(scale);

        Reading expected;
        expected.negative = negative;
        expected.integer = quint64(units / scale);
        if (decimals > 0) {
            // With two decimals 1205 gives "05", 1250 gives "50" and then "5", and 1200 ends up
            // empty, which matches a text without a point.
            expected.fraction = QString::number(units % scale).rightJustified(decimals, u'0');
            while (expected.fraction.endsWith(u'0'))
                expected.fraction.chop(1);
        }

        const QString text = MoneyToChinese(x);
        Reading read;
        const QString error = readNumerals(text, read);
        // The numerals stand on both sides so that a failure prints them. An error from the reader
        // takes the place of the amount and makes the sides differ.
        QCOMPARE(text + u" reads " + (error.isEmpty() ? asText(read) : error),
                 text + u" reads " + asText(expected));
        QVERIFY2(Big5::byteLength(text) <= cmoneyBytes, qPrintable(text));
    }
}

// The longest texts: every digit non-zero and a minus sign, in and beyond the range of amounts.
void TestCToolBox::longestTextsFitTheColumn_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("characters");
    // Fifteen digits, eleven units, three group characters and the sign make 30. In the last row
    // the sixteenth digit is a zero that is not written, but the top group is full, which gives 31
    // characters or 62 bytes.
    QTest::newRow("fifteenNonZeroDigits") << -999999999999999.0 << 30;
    QTest::newRow("fifteenDigitsWithFraction") << -99999999999999.9 << 30;
    QTest::newRow("writtenOutBeyond1E15") << -9999999999999990.0 << 31;
}

void TestCToolBox::longestTextsFitTheColumn()
{
    QFETCH(double, x);
    QFETCH(int, characters);
    const QString text = MoneyToChinese(x);
    QCOMPARE(text.size(), characters);
    // Two bytes for each character: every numeral is in Big5.
    QCOMPARE(Big5::byteLength(text), 2 * characters);
    QVERIFY(Big5::byteLength(text) <= cmoneyBytes);
}

void TestCToolBox::reversesCharacters_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("oneDigit") << QStringLiteral("7") << QStringLiteral("7");
    QTest::newRow("digits") << QStringLiteral("1234500") << QStringLiteral("0054321");
    // The emoji takes two QChars; swapping them would leave an invalid string.
    QTest::newRow("surrogatePairKept") << QStringLiteral("a😀壹") << QStringLiteral("壹😀a");
}

void TestCToolBox::reversesCharacters()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(CToolBox::ReverseStr(s), expected);
}

QTEST_GUILESS_MAIN(TestCToolBox)
#include "tst_ctoolbox.moc"
