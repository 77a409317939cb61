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
Extended shownValue(const Field &field)
{
    const QByteArray text = field.asString().toLatin1();
    Extended value = 0;
    if (!text.isEmpty())
        std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

// The walk over the lines must not drag the grid along: controls are quiet until it ends,
// however it ends.
class QuietControls
{
public:
    explicit QuietControls(RecordSet &set) : m_set(set) { m_set.disableControls(); }
    ~QuietControls() { m_set.enableControls(); }
    QuietControls(const QuietControls &) = delete;
    QuietControls &operator=(const QuietControls &) = delete;

private:
    RecordSet &m_set;
};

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
    const Extended whole = std::trunc(Extended(x) + 0.5L);
    // The platform's truncation yields an integer, which has no negative zero.
    return double(whole) + 0.0;
}

void CalcItemLine(RecordSet &lines, TaxSelection kind, double taxRate)
{
    if (!kind)
        return;
    const Extended qty = shownValue(lines.fieldByName(QStringLiteral("ITEM_QTY")));
    const Extended price = shownValue(lines.fieldByName(QStringLiteral("ITEM_PRICE")));
    Field &amount = lines.fieldByName(QStringLiteral("ITEM_AMT"));
    Field &tax = lines.fieldByName(QStringLiteral("ITEM_TAX"));
    Field &money = lines.fieldByName(QStringLiteral("ITEM_MONEY"));
    switch (*kind) {
    case TaxKind::Exclusive: {
        const double a = double(qty * price);
        amount.setAsFloat(a);
        const double t = RoundMoney(double(Extended(a) * taxRate));
        tax.setAsFloat(t);
        money.setAsFloat(double(Extended(t) + a));
        break;
    }
    case TaxKind::Inclusive: {
        const double m = double(qty * price);
        money.setAsFloat(m);
        const double a = RoundMoney(double(Extended(m) / (1.0L + taxRate)));
        amount.setAsFloat(a);
        tax.setAsFloat(double(Extended(m) - a));
        break;
    }
    case TaxKind::Exempt: {
        const double m = double(qty * price);
        money.setAsFloat(m);
        amount.setAsFloat(m);
        tax.setAsFloat(0.0);
        break;
    }
    }
}

void CalcInvoiceTotals(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate)
{
    if (!editing(header))
        return;
    Extended sum = 0;
    {
        const QuietControls quiet(lines);
        const int current = lines.recNo();
        const Field &lineAmount = lines.fieldByName(QStringLiteral("ITEM_AMT"));
        for (lines.first(); !lines.eof(); lines.next())
            sum += lineAmount.asFloat();
        if (current > 0)
            lines.setRecNo(current);
    }
    const double amount = double(sum);
    double tax = 0;
    double money = 0;
    if (kind == TaxKind::Exclusive) {
        tax = RoundMoney(double(Extended(amount) * taxRate));
        money = RoundMoney(double(Extended(amount) + tax));
    } else if (kind) {
        money = amount; // inclusive and exempt headers show no tax of their own
    }
    header.fieldByName(QStringLiteral("INVOICE_AMT")).setAsFloat(amount);
    header.fieldByName(QStringLiteral("INVOICE_TAX")).setAsFloat(tax);
    header.fieldByName(QStringLiteral("INVOICE_MONEY")).setAsFloat(money);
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
