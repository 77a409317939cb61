#include "util/CToolBox.h"

#include "data/FloatText.h"

#include <cmath>

namespace {

const QString digitChars = QStringLiteral("零壹貳參肆伍陸柒捌玖");
const QString unitChars = QStringLiteral(" 拾佰仟");  // by place in a group; the ones have none
const QString groupChars = QStringLiteral(" 萬億兆"); // by group; the first has none
constexpr QChar zeroChar = u'零';
constexpr QChar pointChar = u'點';
constexpr QChar minusChar = u'負';
constexpr int maxExponent = 15; // 16 integer digits: the 兆 group then reaches 仟

// The general text of x with its exponent spelt out, or an empty text when it cannot be written.
// Values just under 1E15 round to "1E15" at 15 digits, so the exponent form is reached inside
// the range of ordinary amounts too; below 0.0001 the amount is smaller than any fraction the
// numerals carry and reads as nothing.
QString plainText(double x)
{
    if (!std::isfinite(x))
        return {};
    const QString text = floatToText(x);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return text;
    const int exponent = text.mid(e + 1).toInt();
    if (exponent < 0)
        return QStringLiteral("0");
    if (exponent > maxExponent)
        return {};
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    digits = digits.leftJustified(exponent + 1, QLatin1Char('0'));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

} // namespace

QString CToolBox::MoneyToChinese(double x)
{
    QString s = plainText(x);
    if (s.isEmpty())
        return {};
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    // Ones digit first, so that groups of four are cut from the start.
    const QString digits = ReverseStr(point < 0 ? s : s.left(point));

    QString r;
    bool zero = true; // the digit handled last was a zero; every group's ones digit sets it
    for (qsizetype j = 0; j * 4 < digits.size(); ++j) {
        const QStringView group = QStringView(digits).mid(j * 4, 4);
        QString t;
        for (qsizetype k = 0; k < group.size(); ++k) {
            const int d = group[k].digitValue();
            if (d == 0) {
                // One 零 for a run of zeros with a non-zero digit below it; none at the ones end.
                if (!zero && k > 0)
                    t.prepend(zeroChar);
                zero = true;
            } else {
                if (k > 0)
                    t.prepend(unitChars[k]);
                t.prepend(digitChars[d]);
                zero = false;
            }
        }
        if (t.isEmpty()) {
            // A group of zeros between written parts stands as one 零.
            if (!r.isEmpty() && !r.startsWith(zeroChar))
                r.prepend(zeroChar);
        } else if (j == 0) {
            r = t;
        } else {
            r = t + groupChars[j] + r;
        }
    }

    if (point >= 0) {
        r += pointChar;
        for (const QChar c : QStringView(s).mid(point + 1))
            r += digitChars[c.digitValue()];
    }
    if (r.isEmpty())
        r = zeroChar;
    if (r.startsWith(pointChar))
        r.prepend(zeroChar);
    if (negative)
        r.prepend(minusChar);
    return r;
}

QString CToolBox::ReverseStr(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate()) {
            out += s[i - 1];
            out += s[i];
            --i;
        } else {
            out += s[i];
        }
    }
    return out;
}
