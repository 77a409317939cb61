#include "invoice/model/Amounts.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/model/Records.h"

#include <charconv>
#include <cmath>
#include <limits>

// The figures are formed in x87 extended precision and rounded to double once, where a value
// is stored or handed to RoundMoney; a compiler without it would round every step.
static_assert(std::numeric_limits<long double>::digits >= 64, "extended precision required");

namespace {

using Extended = long double;

bool editing(const RecordSet &set)
{
    return set.state() == DataSetState::Edit || set.state() == DataSetState::Insert;
}

// A quantity or price as the clerk sees it: its 15-digit text read back in extended precision,
// so 13.3 is 13.3 and not the double nearest to it. Empty counts as 0.
Extended fromText(const QByteArray &text)
{
    Extended value = 0;
    if (!text.isEmpty())
        std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

Extended shownValue(const Field &field)
{
    return fromText(field.asString().toLatin1());
}

// Re-posting a stored line that misses a required value would fail half way through a
// recomputation and leave lines of two tax kinds behind; such a line is refused up front, on
// that line, in the words the post would use.
void requirePostable(RecordSet &lines)
{
    const int count = lines.recordCount();
    for (int row = 0; row < count; ++row) {
        for (int i = 0; i < lines.fieldCount(); ++i) {
            const Field &f = lines.field(i);
            if (!f.def().required || f.kind() != FieldKind::Data)
                continue;
            const QVariant v = lines.valueAt(row, i);
            if (v.isNull() || v.toString().isEmpty()) {
                lines.setRecNo(row + 1);
                throwDataError(DataErrors::FieldRequired, f.displayName());
            }
        }
    }
}

} // namespace

double RoundMoney(double x)
{
    // The floor, not a truncation toward zero: a credit line of -1.2 is -1 and a whole -31
    // stays -31, as every positive amount and every half (-2.5 gives -2) come out as before.
    const Extended whole = std::floor(Extended(x) + 0.5L);
    // A whole amount has no negative zero.
    return double(whole) + 0.0;
}

namespace Amounts {

long double entered(double value)
{
    // The 15 significant digits of the general number format.
    return fromText(QByteArray::number(value, 'g', 15));
}

Figures lineFigures(long double qty, long double price, TaxKind kind, double taxRate)
{
    // Each step takes the double that the step before it stored.
    Figures f;
    const double product = double(qty * price);
    switch (kind) {
    case TaxKind::Exclusive:
        f.amount = product;
        f.tax = RoundMoney(double(Extended(f.amount) * taxRate));
        f.money = double(Extended(f.tax) + f.amount);
        break;
    case TaxKind::Inclusive:
        f.money = product;
        f.amount = RoundMoney(double(Extended(f.money) / (1.0L + taxRate)));
        f.tax = double(Extended(f.money) - f.amount);
        break;
    case TaxKind::Exempt:
        f.money = product;
        f.amount = product;
        f.tax = 0.0;
        break;
    }
    return f;
}

Figures headerFigures(long double amountSum, TaxSelection kind, double taxRate)
{
    Figures f;
    f.amount = double(amountSum);
    if (kind == TaxKind::Exclusive) {
        f.tax = RoundMoney(double(Extended(f.amount) * taxRate));
        f.money = RoundMoney(double(Extended(f.amount) + f.tax));
    } else if (kind) {
        f.money = f.amount; // inclusive and exempt headers show no tax of their own
    }
    return f;
}

} // namespace Amounts

void CalcItemLine(RecordSet &lines, TaxSelection kind, double taxRate)
{
    if (!kind)
        return;
    const Amounts::Figures f = Amounts::lineFigures(shownValue(lines.fieldByName(QStringLiteral("ITEM_QTY"))),
                                                    shownValue(lines.fieldByName(QStringLiteral("ITEM_PRICE"))), *kind, taxRate);
    Field &amount = lines.fieldByName(QStringLiteral("ITEM_AMT"));
    Field &tax = lines.fieldByName(QStringLiteral("ITEM_TAX"));
    Field &money = lines.fieldByName(QStringLiteral("ITEM_MONEY"));
    // Stored in the order the figures follow from one another.
    if (*kind == TaxKind::Exclusive) {
        amount.setAsFloat(f.amount);
        tax.setAsFloat(f.tax);
        money.setAsFloat(f.money);
    } else {
        money.setAsFloat(f.money);
        amount.setAsFloat(f.amount);
        tax.setAsFloat(f.tax);
    }
}

void CalcInvoiceTotals(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate)
{
    if (!editing(header))
        return;
    Extended sum = 0;
    {
        const ControlsDisabled quiet(lines); // the walk must not drag the grid along
        const int current = lines.recNo();
        const Field &lineAmount = lines.fieldByName(QStringLiteral("ITEM_AMT"));
        for (lines.first(); !lines.eof(); lines.next())
            sum += lineAmount.asFloat();
        if (current > 0)
            lines.setRecNo(current);
    }
    const Amounts::Figures f = Amounts::headerFigures(sum, kind, taxRate);
    header.fieldByName(QStringLiteral("INVOICE_AMT")).setAsFloat(f.amount);
    header.fieldByName(QStringLiteral("INVOICE_TAX")).setAsFloat(f.tax);
    header.fieldByName(QStringLiteral("INVOICE_MONEY")).setAsFloat(f.money);
}

namespace Amounts {

TaxSelection kindAt(int index)
{
    if (index < int(TaxKind::Exclusive) || index > int(TaxKind::Exempt))
        return std::nullopt;
    return TaxKind(index);
}

TaxSelection kindOf(const QString &stored)
{
    return kindAt(int(Records::taxKindValues().indexOf(stored)));
}

void recalcForTaxKind(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate)
{
    if (!editing(header))
        return;
    lines.first(); // posts a line still being entered, or refuses here, before any change
    requirePostable(lines);
    // Every line changes: the grid shows them all again once, at the end, on the line where
    // the walk stopped.
    const ControlsDisabled quiet(lines);
    while (!lines.eof()) {
        lines.edit();
        CalcItemLine(lines, kind, taxRate);
        lines.post();
        lines.next();
    }
    CalcInvoiceTotals(lines, header, kind, taxRate);
}

void applyTypedTax(RecordSet &header, TaxSelection kind)
{
    if (!kind || !editing(header))
        return;
    const double amount = header.fieldByName(QStringLiteral("INVOICE_AMT")).asFloat();
    Field &tax = header.fieldByName(QStringLiteral("INVOICE_TAX"));
    Field &money = header.fieldByName(QStringLiteral("INVOICE_MONEY"));
    switch (*kind) {
    case TaxKind::Exclusive:
        money.setAsFloat(RoundMoney(double(Extended(amount) + tax.asFloat())));
        break;
    case TaxKind::Inclusive:
        tax.setAsFloat(0.0);
        money.setAsFloat(amount);
        break;
    case TaxKind::Exempt:
        money.setAsFloat(amount);
        break;
    }
}

} // namespace Amounts
