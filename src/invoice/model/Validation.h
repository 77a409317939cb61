#pragma once

#include <QString>

// Tests of what a clerk types into an invoice header.

// True only for a real calendar date written exactly "YYYY/MM/DD", zero padded: the form
// INVOICE_DATE holds. The blank entry "    /  /  ", 2006/02/30 or a month 13 are false.
bool IsValidDate(const QString &text);

// The check rule of Taiwan's unified business numbers: eight ASCII digits weighted
// 1,2,1,2,1,2,4,1, each product counted as its tens digit plus its ones digit, and the sum
// Z divisible by 5; when the seventh digit is 7 its product 28 may also count 1 instead of
// 10, so Z - 9 divisible by 5 passes too. The divisor is 5, not the older 10, because the
// tax authority widened it in 2023 so that newly issued numbers exist at all; every number
// the divisor-10 rule accepts still passes. Any other length or any non-digit is false.
bool IsValidBusinessNum(const QString &text);

// The sum Z of that rule over the leading digits of a number (at most eight ASCII digits): what
// a check digit is chosen by.
int BusinessNumSum(QStringView digits);
