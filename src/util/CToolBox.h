#pragma once

#include <QString>

// Small text helpers of the suite.
namespace CToolBox {

// The amount in Traditional Chinese capital numerals, numerals only (no currency or closing
// word): 1001 gives "壹仟零壹", -10.05 gives "負壹拾點零伍". The amount is read from its general
// text (15 significant digits), the fraction digit by digit. Amounts whose text needs an exponent:
// below 0.0001 in size they give "零"; up to 9.99999999999999E15 they are written out in full
// (1E15 gives "壹仟兆"); anything larger, NaN and the infinities give an empty text.
// No result is longer than 31 characters, 62 bytes in Big5.
QString MoneyToChinese(double x);

// The characters of s in reverse order; a character outside the BMP keeps its surrogate pair.
QString ReverseStr(const QString &s);

} // namespace CToolBox
