#pragma once

#include <QString>
#include <optional>

class RecordSet;

// The tax kinds in the order of the header's radio group; TAX_KIND stores the position as text.
enum class TaxKind
{
    Exclusive = 0,
    Inclusive = 1,
    Exempt = 2
};

// The kind in force is what the radio group selects, and it may select nothing (a header whose
// TAX_KIND is empty or no known code). Every computation tests this, never the column text.
using TaxSelection = std::optional<TaxKind>;

// Money to whole units: x + 0.5, formed in extended precision so that no amount that occurs
// is rounded on the way, then its floor. Halves go up on both sides of zero (2.5 gives 3,
// -2.5 gives -2), whole amounts stay whole, and -1.2 gives -1, -2.6 gives -3.
double RoundMoney(double x);

// Recomputes ITEM_AMT, ITEM_TAX and ITEM_MONEY of the current line of `lines` (fields of
// Records::itemSub(), in edit or insert) from ITEM_QTY and ITEM_PRICE as their text shows them.
// The OnValidate of ITEM_QTY and ITEM_PRICE runs it, so the value being assigned is the one
// read. With no kind selected the line is left as it is. A line any of whose figures, or the
// header totals it would lead to, the books could not keep (Amounts::keepable) is refused with
// a DataError naming that figure, before anything changes.
void CalcItemLine(RecordSet &lines, TaxSelection kind, double taxRate);

// Writes INVOICE_AMT, INVOICE_TAX and INVOICE_MONEY of `header` from the ITEM_AMT of every
// line. The walk leaves the current line current and bound controls unrepainted. A header that
// is not being added or edited is left alone: its totals follow the lines again when it is
// next posted, which re-posts every line.
void CalcInvoiceTotals(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate);

namespace Amounts {

// The figures of a line or a header: amount before tax, tax, total.
struct Figures
{
    double amount = 0;
    double tax = 0;
    double money = 0;
};

// Whether the books can keep an amount: finite (every amount column is a double) and within
// what CToolBox::MoneyToChinese spells, as the header's total is kept in capitals beside it,
// that is below 1E16 in size.
bool keepable(double amount);

// A quantity or price as it is computed with: its text of 15 significant digits, read back in
// extended precision (13.3 is 13.3, not the double nearest to it).
long double entered(double value);
// What CalcItemLine stores for a line of this quantity and price (both as entered()).
Figures lineFigures(long double qty, long double price, TaxKind kind, double taxRate);
// What CalcInvoiceTotals stores for a header whose lines' amounts add up to amountSum (summed
// in extended precision, one double after another).
Figures headerFigures(long double amountSum, TaxSelection kind, double taxRate);

TaxSelection kindAt(int index);             // the radio group's selected position; -1: none
TaxSelection kindOf(const QString &stored); // "0", "1", "2"; anything else selects none

// After the clerk chose another tax kind, with the header already in edit or insert: every
// line is put in edit, recomputed under `kind` and posted (its AfterPost recomputes the
// totals), then the totals once more. All or nothing: a line still being entered is posted
// first and a stored line that could not be posted again is refused before any line changes,
// with the record set's own required-field error, on that line; so is a kind under which a
// line or the header would have a figure the books could not keep. A header in browse is left as
// it is, and so are its lines.
void recalcForTaxKind(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate);

// Focus leaves the header tax field: the total follows the tax as typed (exclusive), the tax is
// dropped (inclusive) or only the total follows the amount (exempt). Nothing happens with no
// kind selected or outside edit and insert. The next post recomputes the tax in any case.
void applyTypedTax(RecordSet &header, TaxSelection kind);

} // namespace Amounts
