#include "invoice/model/Amounts.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/model/Records.h"
#include "util/CToolBox.h"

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

// The figures of the current line of `lines` under `kind`, from its quantity and price as shown.
Amounts::Figures currentLineFigures(const RecordSet &lines, TaxKind kind, double taxRate)
{
    return Amounts::lineFigures(shownValue(lines.fieldByName(Column::itemQty)),
                                shownValue(lines.fieldByName(Column::itemPrice)), kind, taxRate);
}

void storeLineFigures(RecordSet &lines, TaxKind kind, const Amounts::Figures &f)
{
    Field &amount = lines.fieldByName(Column::itemAmt);
    Field &tax = lines.fieldByName(Column::itemTax);
    Field &money = lines.fieldByName(Column::itemMoney);
    // Stored in the order the figures follow from one another.
    if (kind == TaxKind::Exclusive) {
        amount.setAsFloat(f.amount);
        tax.setAsFloat(f.tax);
        money.setAsFloat(f.money);
    } else {
        money.setAsFloat(f.money);
        amount.setAsFloat(f.amount);
        tax.setAsFloat(f.tax);
    }
}

// The header's amount once the line being entered holds `amount`, summed as CalcInvoiceTotals
// will sum it after the post: every line in its place, one double after another.
Extended amountSumWith(RecordSet &lines, double amount)
{
    const int amountField = lines.fieldByName(Column::itemAmt).index();
    const int stored = lines.recordCount();
    const int current = lines.recNo() - 1;
    const bool inserting = lines.state() == DataSetState::Insert;
    Extended sum = 0;
    for (int row = 0; row < stored; ++row) {
        if (row == current) {
            sum += amount;
            if (!inserting)
                continue; // the stored amount of the line being changed gives way
        }
        sum += lines.valueAt(row, amountField).toDouble();
    }
    if (inserting && current >= stored)
        sum += amount;
    return sum;
}

// The first figure of a line, then of its header, that the books could not keep, by the name the
// clerk knows it by; empty when every one can be kept.
QString unkeepable(const Amounts::Figures &line, const Amounts::Figures &header)
{
    const std::pair<double, const char16_t *> figures[] = {
        {line.amount, u"項目金額"},   {line.tax, u"項目稅額"},   {line.money, u"項目總額"},
        {header.amount, u"發票金額"}, {header.tax, u"發票稅額"}, {header.money, u"發票總額"},
    };
    for (const auto &[value, name] : figures)
        if (!Amounts::keepable(value))
            return QString::fromUtf16(name);
    return {};
}

[[noreturn]] void refuseFigure(const QString &figure, const QString &remedy)
{
    throw DataError(
        QStringLiteral("%1超出帳冊能記載的範圍：金額最多只能有 16 位整數（國字大寫寫到仟兆）。%2")
            .arg(figure, remedy));
}

// Every line under `kind` and the header they add up to, before any of them changes: a switch
// that would leave one of them beyond what the books keep is refused whole.
void requireKeepableUnder(RecordSet &lines, TaxKind kind, double taxRate)
{
    const int qtyField = lines.fieldByName(Column::itemQty).index();
    const int priceField = lines.fieldByName(Column::itemPrice).index();
    const int count = lines.recordCount();
    const QString remedy = QStringLiteral("稅別維持不變");
    Extended sum = 0;
    for (int row = 0; row < count; ++row) {
        const Amounts::Figures f = Amounts::lineFigures(
            Amounts::entered(lines.valueAt(row, qtyField).toDouble()),
            Amounts::entered(lines.valueAt(row, priceField).toDouble()), kind, taxRate);
        const QString figure = unkeepable(f, {});
        if (!figure.isEmpty())
            refuseFigure(QStringLiteral("改用這個稅別，第 %1 筆項目的").arg(row + 1) + figure,
                         remedy);
        sum += f.amount;
    }
    const QString figure = unkeepable({}, Amounts::headerFigures(sum, kind, taxRate));
    if (!figure.isEmpty())
        refuseFigure(QStringLiteral("改用這個稅別，") + figure, remedy);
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

bool keepable(double amount)
{
    // The header keeps its total in capitals too: an amount the numerals cannot write (NaN, the
    // infinities and 1E16 up, by their 15-digit text) would be stored without them.
    return !CToolBox::MoneyToChinese(amount).isEmpty();
}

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
    const Amounts::Figures f = currentLineFigures(lines, *kind, taxRate);
    // Refused before any figure changes, so that the line keeps what it had.
    const QString figure =
        unkeepable(f, Amounts::headerFigures(amountSumWith(lines, f.amount), kind, taxRate));
    if (!figure.isEmpty())
        refuseFigure(figure, QStringLiteral("請改用較小的數量或單價"));
    storeLineFigures(lines, *kind, f);
}

void CalcInvoiceTotals(RecordSet &lines, RecordSet &header, TaxSelection kind, double taxRate)
{
    if (!editing(header))
        return;
    Extended sum = 0;
    {
        const ControlsDisabled quiet(lines); // the walk must not drag the grid along
        const int current = lines.recNo();
        const Field &lineAmount = lines.fieldByName(Column::itemAmt);
        for (lines.first(); !lines.eof(); lines.next())
            sum += lineAmount.asFloat();
        if (current > 0)
            lines.setRecNo(current);
    }
    const Amounts::Figures f = Amounts::headerFigures(sum, kind, taxRate);
    header.fieldByName(Column::invoiceAmt).setAsFloat(f.amount);
    header.fieldByName(Column::invoiceTax).setAsFloat(f.tax);
    header.fieldByName(Column::invoiceMoney).setAsFloat(f.money);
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
    if (kind)
        requireKeepableUnder(lines, *kind, taxRate);
    // Every line changes: the grid shows them all again once, at the end, on the line where
    // the walk stopped.
    const ControlsDisabled quiet(lines);
    while (!lines.eof()) {
        lines.edit();
        if (kind)
            storeLineFigures(lines, *kind, currentLineFigures(lines, *kind, taxRate));
        lines.post();
        lines.next();
    }
    CalcInvoiceTotals(lines, header, kind, taxRate);
}

void applyTypedTax(RecordSet &header, TaxSelection kind)
{
    if (!kind || !editing(header))
        return;
    const double amount = header.fieldByName(Column::invoiceAmt).asFloat();
    Field &tax = header.fieldByName(Column::invoiceTax);
    Field &money = header.fieldByName(Column::invoiceMoney);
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
