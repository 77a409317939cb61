/*
 * Checks the money arithmetic of an invoice: rounding, the figures of one line, the header totals,
 * a tax typed by hand, a change of tax kind, and the refusal of figures too large to record. Most
 * tests build an Invoice, whose field and post events call the calculation functions, so setting a
 * quantity or price and posting the line drives the figures through line and header. Expected and
 * actual figures are compared as text made by exact(). Tests that expect a refusal take a snapshot
 * of the figures first and require the same figures after the exception.
 */
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/model/Amounts.h"
#include "invoice/model/Records.h"
#include "util/CToolBox.h"

#include <QTemporaryDir>
#include <QTest>

// Money is compared to the last bit: 17 significant digits tell every double apart, and a
// negative zero shows as "-0".
static QString exact(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("empty") : QString::number(v.toDouble(), 'g', 17);
}

static const QString invoiceId = QStringLiteral("AB12345678");

// An invoice being entered, its line events bound as the window binds them: a quantity or
// price recomputes its line, a posted or deleted line the header.
struct Invoice
{
    // The event handlers bound below hold the address of this object, so an Invoice must stay
    // where it was built and must not be copied.
    RecordSet header{QStringLiteral("CDS_InvoiceMaster")};
    RecordSet lines{QStringLiteral("CDS_ItemSub")};
    // Read when an event fires, not when the handler is bound, so a test may change the kind at
    // any time and the next event uses it.
    TaxSelection kind = TaxKind::Exclusive;
    double rate = 0.05;

    Invoice()
    {
        header.setFieldDefs(Records::invoiceMaster());
        header.createDataSet();
        // The header stays in entry from here on, which the totals need: a header that has been
        // posted no longer takes them, as headerInBrowseIsLeftAlone() shows.
        header.append();
        header.fieldByName("BILL_FLAG").setValue(Records::newHeaderVoucherKind);
        header.fieldByName("INVOICE_ID").setValue(invoiceId);
        lines.setFieldDefs(Records::itemSub());
        lines.createDataSet();
        // Comes after createDataSet() because the handlers are attached to fields looked up by
        // name.
        bindLines();
    }
    // Kept apart from the constructor so that a test which loads its lines from a file can bind
    // the handlers again afterwards.
    void bindLines()
    {
        const auto calc = [this](Field &) { CalcItemLine(lines, kind, rate); };
        lines.fieldByName("ITEM_QTY").OnValidate.add(calc);
        lines.fieldByName("ITEM_PRICE").OnValidate.add(calc);
        // The totals hang on post and delete, not on the fields, so a line still being entered
        // does not reach the header until it is posted.
        const auto totals = [this](RecordSet &) { CalcInvoiceTotals(lines, header, kind, rate); };
        lines.AfterPost.add(totals);
        lines.AfterDelete.add(totals);
    }
    // Leaves the line open and unposted. Passing an empty item gives a line that lacks its item
    // code, which the refusal test relies on.
    void startLine(const QString &item = QStringLiteral("P1"))
    {
        lines.append();
        lines.fieldByName("INVOICE_ID").setValue(invoiceId);
        lines.fieldByName("ITEM_ID").setValue(item);
    }
    // The quantity is set while the price is still empty, so the figures that count come from the
    // second event, when both are there. The post then brings the header up to date.
    void addLine(const QVariant &qty, const QVariant &price)
    {
        startLine();
        lines.fieldByName("ITEM_QTY").setValue(qty);
        lines.fieldByName("ITEM_PRICE").setValue(price);
        lines.post();
    }
    // Sets the amount directly. No handler is bound to ITEM_AMT, so the line's tax and total are
    // not worked out and only the header calculation is put to the test.
    void addAmount(const QVariant &amount)
    {
        startLine();
        lines.fieldByName("ITEM_AMT").setValue(amount);
        lines.post();
    }
    // What the header's post does to the lines before it goes through.
    void repostLines()
    {
        // Each post runs the totals, which walk the same line set inside this loop. The loop only
        // reaches the end because that walk puts the current line back where it was.
        for (lines.first(); !lines.eof(); lines.next()) {
            lines.edit();
            lines.post();
        }
    }
    // The kind is set before the recalculation, so the handlers and the recalculation work with
    // the same one. It stays set if the recalculation throws; the tests that expect this compare
    // only the message, the figures and the position.
    void switchTo(TaxSelection next)
    {
        kind = next;
        Amounts::recalcForTaxKind(lines, header, kind, rate);
    }
    QString head(const char *name) const { return exact(header.fieldByName(name).value()); }
    QStringList headerFigures() const
    {
        return {head("INVOICE_AMT"), head("INVOICE_TAX"), head("INVOICE_MONEY")};
    }
    // Every stored line's figures, read without moving.
    QStringList lineFigures()
    {
        // Three strings for each line in a flat list, so the figures of the line at zero-based row
        // n start at 3 * n.
        QStringList out;
        for (int row = 0; row < lines.recordCount(); ++row)
            for (const char *name : {"ITEM_AMT", "ITEM_TAX", "ITEM_MONEY"})
                out << exact(lines.valueAt(row, lines.fieldByName(name).index()));
        return out;
    }
};

// Builds the expected side with the same exact() as the actual side, so both are formatted alike
// and an integer argument such as 5 compares equal to a stored 5.0.
static QStringList figures(double amount, double tax, double money)
{
    return {exact(amount), exact(tax), exact(money)};
}

class tst_Amounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundMoney_data();
    void roundMoney();
    void kindOfStoredValue_data();
    void kindOfStoredValue();
    void itemLine_data();
    void itemLine();
    void headerTotals_data();
    void headerTotals();
    void deletingTheOnlyLineClearsTheTotals();
    void totalsKeepTheCurrentLineAndTheGridStill();
    void typedTax_data();
    void typedTax();
    void typedTaxDoesNotSurvivePost();
    void switchingKindsRestoresTheFiguresExactly_data();
    void switchingKindsRestoresTheFiguresExactly();
    void switchRefusedBeforeAnyLineChanges_data();
    void switchRefusedBeforeAnyLineChanges();
    void headerInBrowseIsLeftAlone();
    void figuresTheBooksCannotKeepAreRefused_data();
    void figuresTheBooksCannotKeepAreRefused();
    void switchBeyondTheBooksRefusedWhole();
};

// A half goes up towards positive infinity, for negative numbers too: the result is the largest
// whole number not above x + 0.5. So 2.5 gives 3, while -2.5 gives -2 and not -3.
void tst_Amounts::roundMoney_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("positiveHalf") << 2.5 << 3.0;
    QTest::newRow("half") << 0.5 << 1.0;
    QTest::newRow("belowHalf") << 2.4999 << 2.0;
    QTest::newRow("justBelowHalf") << 0.49999999999999994 << 0.0; // a double sum would give 1
    QTest::newRow("beyondMantissa") << 4503599627370497.0 << 4503599627370497.0; // double: ...498
    QTest::newRow("huge") << 1e300 << 1e300;
    QTest::newRow("negativeHalf") << -0.5 << 0.0;
    QTest::newRow("negativeBelowHalf") << -0.4 << 0.0; // and not -0
    QTest::newRow("negative1_2") << -1.2 << -1.0;
    QTest::newRow("negativeOneAndHalf") << -1.5 << -1.0;
    QTest::newRow("negative2_4") << -2.4 << -2.0;
    QTest::newRow("negative2_5") << -2.5 << -2.0;
    // -2.6 + 0.5 is -2.1, and the next whole number down is -3. Together with the two rows above
    // it pins the turning point just beyond -2.5.
    QTest::newRow("negative2_6") << -2.6 << -3.0;
    // Whole negative numbers must not drift: -31 + 0.5 is -30.5, which goes down to -31 again.
    QTest::newRow("negativeWholeStays") << -31.0 << -31.0;
    QTest::newRow("negativeOneStays") << -1.0 << -1.0;
}

void tst_Amounts::roundMoney()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    // Compared as text because QCOMPARE on two doubles allows a small relative difference and
    // treats 0 and -0 as equal, so it would hide the cases above.
    QCOMPARE(exact(RoundMoney(x)), exact(expected));
}

// An empty or unknown stored value must give no selection at all and must not fall back to one of
// the kinds. The numbers also fix the enum's values, which have to match the stored digits.
void tst_Amounts::kindOfStoredValue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index"); // -1: none selected
    QTest::newRow("exclusive") << QStringLiteral("0") << 0;
    QTest::newRow("inclusive") << QStringLiteral("1") << 1;
    QTest::newRow("exempt") << QStringLiteral("2") << 2;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("unknown") << QStringLiteral("3") << -1;
}

void tst_Amounts::kindOfStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    const TaxSelection kind = Amounts::kindOf(stored);
    QCOMPARE(kind ? int(*kind) : -1, index);
}

// Without tax included, the tax is the rounded 5 percent of the amount and is added on top: 105
// gives 5.25, so 5 and 110. With tax included, the price side is the total and the amount is the
// rounded total / 1.05: 100 gives 95.24, so 95, and the tax is the remaining 5.
void tst_Amounts::itemLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QStringList>("expected"); // amount, tax, total
    QTest::newRow("exclusive3x35") << 0 << QVariant(3) << QVariant(35) << figures(105, 5, 110);
    QTest::newRow("exclusiveHalfUp") << 0 << QVariant(1) << QVariant(10) << figures(10, 1, 11);
    // A plain double product gives 93.100000000000009 here, and 0.1 * 0.2 in the next row misses
    // 0.02 in the same way. The amount has to be the double nearest to the decimal product, or the
    // 17 digits differ.
    QTest::newRow("sevenTimes13_3") << 0 << QVariant(7) << QVariant(13.3) << figures(93.1, 5, 98.1);
    QTest::newRow("tenthTimesFifth")
        << 0 << QVariant(0.1) << QVariant(0.2) << figures(0.02, 0, 0.02);
    QTest::newRow("inclusive105") << 1 << QVariant(1) << QVariant(105) << figures(100, 5, 105);
    QTest::newRow("inclusive100") << 1 << QVariant(1) << QVariant(100) << figures(95, 5, 100);
    // 10 / 1.05 is 9.52, which rounds to 10, so nothing is left over for the tax.
    QTest::newRow("inclusive10") << 1 << QVariant(1) << QVariant(10) << figures(10, 0, 10);
    // the tax keeps the fraction of the total: 93.1 - 89, to the bit
    QTest::newRow("inclusiveFraction")
        << 1 << QVariant(7) << QVariant(13.3) << figures(89, 93.1 - 89, 93.1);
    QTest::newRow("exempt") << 2 << QVariant(2) << QVariant(7.5) << figures(15, 0, 15);
    // The tax on -30 is -1.5, which rounds up to -1. For -10 in the next row it is -0.5, which has
    // to become a plain 0 and not -0.
    QTest::newRow("creditOfThirty") << 0 << QVariant(-1) << QVariant(30) << figures(-30, -1, -31);
    QTest::newRow("creditOfTen") << 0 << QVariant(-1) << QVariant(10) << figures(-10, 0, -10);
    QTest::newRow("creditOfTwentyFive")
        << 0 << QVariant(-1) << QVariant(25) << figures(-25, -1, -26);
    QTest::newRow("inclusiveCredit")
        << 1 << QVariant(-1) << QVariant(100) << figures(-95, -5, -100);
    // An empty quantity counts as zero and the figures are written as 0, not left empty or at the
    // values set before.
    QTest::newRow("emptyQuantity") << 0 << QVariant() << QVariant(35) << figures(0, 0, 0);
    // With no kind selected nothing is calculated, so the 7, 8 and 9 that the test puts in
    // beforehand must still be there.
    QTest::newRow("noKindLeavesTheLine") << -1 << QVariant(3) << QVariant(35) << figures(7, 8, 9);
}

void tst_Amounts::itemLine()
{
    QFETCH(int, kind);
    QFETCH(QVariant, qty);
    QFETCH(QVariant, price);
    QFETCH(QStringList, expected);
    Invoice inv;
    // The index -1 stands for no selection, as in the data of kindOfStoredValue().
    inv.kind = Amounts::kindAt(kind);
    inv.startLine();
    // Figures that no row would calculate, so a field the calculation failed to write shows up.
    // They go in before the quantity because setting the quantity already runs the calculation.
    inv.lines.fieldByName("ITEM_AMT").setValue(7);
    inv.lines.fieldByName("ITEM_TAX").setValue(8);
    inv.lines.fieldByName("ITEM_MONEY").setValue(9);
    // The price goes last: the figures come from the price while it is being validated.
    inv.lines.fieldByName("ITEM_QTY").setValue(qty);
    inv.lines.fieldByName("ITEM_PRICE").setValue(price);
    QCOMPARE(QStringList({exact(inv.lines.fieldByName("ITEM_AMT").value()),
                          exact(inv.lines.fieldByName("ITEM_TAX").value()),
                          exact(inv.lines.fieldByName("ITEM_MONEY").value())}),
             expected);
}

// The amount is the sum of the line amounts. Without tax included the tax is rounded on that sum
// and the total is rounded again; the other two kinds give a tax of 0 and a total equal to the
// amount.
void tst_Amounts::headerTotals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("amounts"); // ITEM_AMT of each line
    QTest::addColumn<QStringList>("expected");
    // the tax is taken once on the sum, not summed from the lines (1 + 1)
    QTest::newRow("twoLinesOfTen") << 0 << QVariantList{10, 10} << figures(20, 1, 21);
    // The tax on 115 is 5.75, so 6.
    QTest::newRow("lines105and10") << 0 << QVariantList{105, 10} << figures(115, 6, 121);
    // The tax on 25.5 is 1.275, so 1, and the total 26.5 rounds up to 27 although the amount keeps
    // its fraction.
    QTest::newRow("amount25_5") << 0 << QVariantList{25.5} << figures(25.5, 1, 27);
    QTest::newRow("emptyAmountCountsZero")
        << 0 << QVariantList{QVariant(), 10} << figures(10, 1, 11);
    QTest::newRow("credit") << 0 << QVariantList{-30} << figures(-30, -1, -31);
    // The tax is -1.21, so -1, and the sum -25.2 rounds to -25.
    QTest::newRow("creditWithFraction") << 0 << QVariantList{-24.2} << figures(-24.2, -1, -25);
    QTest::newRow("inclusive") << 1 << QVariantList{100, 95} << figures(195, 0, 195);
    // The total stays at 15.5: the rounding to whole money seen in the rows for kind 0 does not
    // apply here.
    QTest::newRow("exempt") << 2 << QVariantList{15, 0.5} << figures(15.5, 0, 15.5);
    // With no kind the amount is still summed, but tax and total are set to 0. A line, in
    // contrast, is left untouched in that case.
    QTest::newRow("noKind") << -1 << QVariantList{10, 5} << figures(15, 0, 0);
}

void tst_Amounts::headerTotals()
{
    QFETCH(int, kind);
    QFETCH(QVariantList, amounts);
    QFETCH(QStringList, expected);
    Invoice inv;
    inv.kind = Amounts::kindAt(kind);
    // The header is recalculated after each post, so the figures compared are those of the last
    // one, with the whole list stored.
    for (const QVariant &amount : amounts)
        inv.addAmount(amount);
    QCOMPARE(inv.headerFigures(), expected);
}

// With no lines left the totals must fall back to zero, so the calculation has to run on an empty
// set too and not return early with the old 105 in place.
void tst_Amounts::deletingTheOnlyLineClearsTheTotals()
{
    Invoice inv;
    inv.addLine(1, 100);
    QCOMPARE(inv.headerFigures(), figures(100, 5, 105));
    inv.lines.deleteRecord();
    QCOMPARE(inv.headerFigures(), figures(0, 0, 0));
}

void tst_Amounts::totalsKeepTheCurrentLineAndTheGridStill()
{
    Invoice inv;
    for (int price : {10, 20, 30})
        inv.addLine(1, price);
    // A line in the middle, so that a walk ending on the first or the last line would be noticed.
    // It is set before the grid is attached, so this move is not counted.
    inv.lines.setRecNo(2);
    DataSource grid(&inv.lines);
    int rowRepaints = 0;
    connect(&grid, &DataSource::dataChanged, this, [&rowRepaints] { ++rowRepaints; });
    // Called directly and not through a post, so that the signals counted come from the
    // calculation alone.
    CalcInvoiceTotals(inv.lines, inv.header, inv.kind, inv.rate);
    QCOMPARE(inv.lines.recNo(), 2);
    QCOMPARE(rowRepaints, 1); // once, when the walk is over
    // Controls switched off for the walk have to be switched on again, or the grid would stay
    // frozen afterwards.
    QCOMPARE(inv.lines.controlsDisabled(), false);
    QCOMPARE(inv.headerFigures(), figures(60, 3, 63));
}

// The typed tax is added to the amount for kind 0, 100 + 9. Kind 1 sets it back to 0, kind 2 keeps
// it but leaves it out of the total, and without a kind the old total of 105 stays although it no
// longer adds up.
void tst_Amounts::typedTax_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected"); // amount 100, tax typed as 9, total 105 before
    QTest::newRow("exclusive") << 0 << figures(100, 9, 109);
    QTest::newRow("inclusive") << 1 << figures(100, 0, 100);
    QTest::newRow("exemptKeepsTheTypedTax") << 2 << figures(100, 9, 100);
    QTest::newRow("noKind") << -1 << figures(100, 9, 105);
}

void tst_Amounts::typedTax()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    Invoice inv;
    inv.header.fieldByName("INVOICE_AMT").setValue(100);
    inv.header.fieldByName("INVOICE_TAX").setValue(9);
    inv.header.fieldByName("INVOICE_MONEY").setValue(105);
    Amounts::applyTypedTax(inv.header, Amounts::kindAt(kind));
    QCOMPARE(inv.headerFigures(), expected);
}

void tst_Amounts::typedTaxDoesNotSurvivePost()
{
    Invoice inv;
    inv.addLine(1, 100);
    inv.header.fieldByName("INVOICE_TAX").setValue(9);
    Amounts::applyTypedTax(inv.header, inv.kind);
    QCOMPARE(inv.headerFigures(), figures(100, 9, 109));
    // Posting the line again takes the tax from the line amounts, 5 percent of 100, and overwrites
    // the typed 9.
    inv.repostLines();
    QCOMPARE(inv.headerFigures(), figures(100, 5, 105));
}

void tst_Amounts::switchingKindsRestoresTheFiguresExactly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("line"); // the line 7 x 13.3 under that kind
    QTest::addColumn<QStringList>("header");
    QTest::newRow("inclusive") << 1 << figures(89, 93.1 - 89, 93.1)
                               << figures(255, 0, 255); // 100 + 89 - 29 + 95
    QTest::newRow("exempt") << 2 << figures(93.1, 0, 93.1) << figures(268.1, 0, 268.1);
    // The lines keep their figures and the header keeps its sum, but the header's tax and total go
    // to 0.
    QTest::newRow("noKindLeavesTheLines") << -1 << figures(93.1, 5, 98.1) << figures(268.1, 0, 0);
}

void tst_Amounts::switchingKindsRestoresTheFiguresExactly()
{
    QFETCH(int, kind);
    QFETCH(QStringList, line);
    QFETCH(QStringList, header);
    Invoice inv;
    inv.addLine(3, 35);
    inv.addLine(7, 13.3);
    // A credit, so that the rounding of a negative amount is part of the way there and back.
    inv.addLine(-1, 30);
    inv.addLine(1, 100);
    const QStringList lines = inv.lineFigures();
    // 105 + 93.1 - 30 + 100 is 268.1. Its tax of 13.405 rounds to 13, and the total 281.1 rounds
    // to 281.
    QCOMPARE(inv.headerFigures(), figures(268.1, 13, 281));

    inv.switchTo(Amounts::kindAt(kind));
    // Three figures a line, so this takes those of the second line, 7 x 13.3.
    QCOMPARE(inv.lineFigures().mid(3, 3), line);
    QCOMPARE(inv.headerFigures(), header);

    inv.switchTo(TaxKind::Exclusive);
    // An amount rounded to 89 cannot give 93.1 back, so the way back must not start from the
    // rounded amount. Equal text means that no trace of the first switch is left.
    QCOMPARE(inv.lineFigures(), lines);
    QCOMPARE(inv.headerFigures(), figures(268.1, 13, 281));
}

void tst_Amounts::switchRefusedBeforeAnyLineChanges_data()
{
    QTest::addColumn<bool>("stored"); // the line without item code is stored, or being entered
    QTest::newRow("lineBeingEntered") << false;
    QTest::newRow("storedLineFromElsewhere") << true;
}

void tst_Amounts::switchRefusedBeforeAnyLineChanges()
{
    QFETCH(bool, stored);
    Invoice inv;
    if (stored) {
        // Lines the module would not have posted, as another program may have stored them.
        FieldDefs lax = Records::itemSub();
        // Goes by position and so depends on the order of the fields in Records::itemSub(): this
        // has to be the item code, or the second line below could not be posted without one.
        lax[1].required = false;
        RecordSet other;
        other.setFieldDefs(lax);
        other.createDataSet();
        for (const QString &item : {QStringLiteral("P1"), QString()}) {
            other.append();
            other.fieldByName("INVOICE_ID").setValue(invoiceId);
            other.fieldByName("ITEM_ID").setValue(item);
            other.fieldByName("ITEM_QTY").setValue(1);
            other.fieldByName("ITEM_PRICE").setValue(100);
            // This set has no handlers bound, so the amount is written by hand; tax and total stay
            // unset.
            other.fieldByName("ITEM_AMT").setValue(100);
            other.post();
        }
        // The directory and the file in it are removed at the end of this block, so the lines have
        // to be loaded before that.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        other.saveToFile(dir.filePath("lines.xml"));
        inv.lines.loadFromFile(dir.filePath("lines.xml"));
        inv.bindLines();
    } else {
        inv.addLine(1, 100);
        // This line is left open with its item code empty. The switch itself meets the missing
        // value, since nothing here posts the line.
        inv.startLine(QString());
        inv.lines.fieldByName("ITEM_PRICE").setValue(50);
    }
    const QStringList before = inv.lineFigures();

    QString refusal;
    try {
        inv.switchTo(TaxKind::Inclusive);
    } catch (const DataError &e) {
        refusal = e.text();
    }
    QCOMPARE(refusal, QStringLiteral("Field '項目代號' must have a value"));
    // The first line is in order and would have changed from 100, 5, 105 to 95, 5, 100 when
    // entered here. It may not, so the lines have to be checked before the first one is written.
    QCOMPARE(inv.lineFigures(), before);
    QCOMPARE(inv.lines.recNo(), 2); // on the line at fault
}

void tst_Amounts::headerInBrowseIsLeftAlone()
{
    Invoice inv;
    inv.addLine(1, 100);
    // Takes the header out of entry; from here on neither the totals nor the tax kind may reach
    // it.
    inv.header.post();
    const QStringList lines = inv.lineFigures();

    inv.addLine(1, 50); // the line set takes it, the header keeps its totals
    QCOMPARE(inv.headerFigures(), figures(100, 5, 105));
    inv.switchTo(TaxKind::Inclusive);
    // The switch leaves the lines alone as well: the new one keeps 50, 3, 53, where tax included
    // would have made it 48, 2, 50. Lines and header thus stay on the same tax kind.
    QCOMPARE(inv.lineFigures(), lines + figures(50, 3, 53));
    Amounts::applyTypedTax(inv.header, TaxKind::Inclusive);
    QCOMPARE(inv.headerFigures(), figures(100, 5, 105));
}

// Spells out the expected message in full, so a change of wording in the model has to be made here
// too. The closing advice differs: a typed figure asks for a smaller quantity or price, a refused
// switch says that the kind is kept.
static QString beyondTheBooks(const QString &figure,
                              const QString &remedy = QStringLiteral("請改用較小的數量或單價"))
{
    return figure +
           QStringLiteral("超出帳冊能記載的範圍：金額最多只能有 16 位整數（國字大寫寫到仟兆）。") +
           remedy;
}

void tst_Amounts::figuresTheBooksCannotKeepAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("stored"); // the price of each stored line, one of each
    QTest::addColumn<bool>("editLast"); // the last stored line is changed, not a new one added
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QString>("refused"); // the figure named, empty when the price is taken
    // The header keeps its total in capitals, which reach 仟兆: every amount stays below 1E16.
    QTest::newRow("nearTheTopTaken")
        << 0 << QVariantList() << false << QVariant(1) << QVariant(9.5e15) << QString();
    // The amount itself fits, but with 5 percent on top it comes to 1.008E16, so the total is
    // named. The 9.5E15 of the row above reaches only 9.975E15.
    QTest::newRow("taxTakesTheTotalPast")
        << 0 << QVariantList() << false << QVariant(1) << QVariant(9.6e15) << "項目總額";
    QTest::newRow("inclusiveTotalIsThePrice")
        << 1 << QVariantList() << false << QVariant(1) << QVariant(9.9e15) << QString();
    // Exactly 1E16 is already too much: the limit itself is excluded.
    QTest::newRow("exemptAmountPast")
        << 2 << QVariantList() << false << QVariant(1) << QVariant(1e16) << "項目金額";
    // The limit holds for the size of the figure, whatever its sign.
    QTest::newRow("creditPast") << 0 << QVariantList() << false << QVariant(-1) << QVariant(1e16)
                                << "項目金額";
    // The product is beyond the range of a double and becomes infinite, which must be refused like
    // any other figure that is too large.
    QTest::newRow("productOverflows")
        << 0 << QVariantList() << false << QVariant(1e308) << QVariant(10) << "項目金額";
    // Only the resulting figures are limited, not the quantity: times a price of 0 it gives 0 and
    // is taken.
    QTest::newRow("hugeQuantityOfNothing")
        << 0 << QVariantList() << false << QVariant(1e308) << QVariant(0) << QString();
    // Lines each within reach can add up to a header beyond it.
    QTest::newRow("headerSumPast")
        << 2 << QVariantList{9e15} << false << QVariant(1) << QVariant(2e15) << "發票金額";
    // The line alone comes to 4.83E15 with tax. The header sums to 9.6E15, and its tax takes the
    // total to 1.008E16.
    QTest::newRow("headerTaxTakesTotalPast")
        << 0 << QVariantList{5e15} << false << QVariant(1) << QVariant(4.6e15) << "發票總額";
    // 9E15 - 5E15 + 5E15 is 9E15. The sum with its signs decides, not the sizes added up.
    QTest::newRow("creditKeepsHeaderWithin")
        << 2 << QVariantList{9e15, -5e15} << false << QVariant(1) << QVariant(5e15) << QString();
    // The changed line's own stored amount gives way to its new one.
    QTest::newRow("changedLineCountedOnce")
        << 2 << QVariantList{1, 9e15} << true << QVariant(1) << QVariant(9.9e15) << QString();
    QTest::newRow("changedLinePastWithOthers")
        << 2 << QVariantList{1e15, 1} << true << QVariant(1) << QVariant(9.5e15) << "發票金額";
}

void tst_Amounts::figuresTheBooksCannotKeepAreRefused()
{
    QFETCH(int, kind);
    QFETCH(QVariantList, stored);
    QFETCH(bool, editLast);
    QFETCH(QVariant, qty);
    QFETCH(QVariant, price);
    QFETCH(QString, refused);
    Invoice inv;
    inv.kind = Amounts::kindAt(kind);
    for (const QVariant &p : stored)
        inv.addLine(1, p);
    // Taken after the stored lines are posted, so it holds the totals that a refused price has to
    // leave alone.
    const QStringList header = inv.headerFigures();
    if (editLast) {
        inv.lines.last();
        inv.lines.edit();
    } else {
        inv.startLine();
    }
    auto current = [&] {
        QStringList out;
        for (const char *name : {"ITEM_QTY", "ITEM_PRICE", "ITEM_AMT", "ITEM_TAX", "ITEM_MONEY"})
            out << exact(inv.lines.fieldByName(name).value());
        return out;
    };
    QString refusal;
    QStringList before;
    try {
        inv.lines.fieldByName("ITEM_QTY").setValue(qty);
        // Taken between the two entries: the new quantity is accepted and stays, and only the
        // price and what follows from it must be held back.
        before = current();
        inv.lines.fieldByName("ITEM_PRICE").setValue(price);
    } catch (const DataError &e) {
        refusal = e.text();
    }

    QCOMPARE(refusal, refused.isEmpty() ? QString() : beyondTheBooks(refused));
    if (!refusal.isEmpty()) {
        QCOMPARE(current(), before); // the line keeps its price and its figures
        QCOMPARE(inv.headerFigures(), header);
        return;
    }
    // The refusal belongs to the price entry, so a price that was taken must also post. An
    // exception here is not caught and fails the test.
    inv.lines.post();
    // What was taken is within the capitals' reach, up to the header.
    const QStringList totals = inv.headerFigures();
    // An empty result means that the amount cannot be written in capitals.
    for (const QString &total : totals)
        QVERIFY2(!CToolBox::MoneyToChinese(total.toDouble()).isEmpty(),
                 qPrintable(totals.join(u' ')));
}

// A tax kind under which a line would get a figure the books cannot keep changes no line.
void tst_Amounts::switchBeyondTheBooksRefusedWhole()
{
    Invoice inv;
    inv.kind = TaxKind::Inclusive;
    // An ordinary line ahead of the one at fault: it would change from 95, 5, 100 to 100, 5, 105
    // if lines were written before the later ones had been checked.
    inv.addLine(1, 100);
    inv.addLine(1, 9.9e15); // its total is its price; without tax included it would reach 1.0395E16
    const QStringList lines = inv.lineFigures();
    const QStringList header = inv.headerFigures();

    QString refusal;
    try {
        inv.switchTo(TaxKind::Exclusive);
    } catch (const DataError &e) {
        refusal = e.text();
    }
    // The message has to say which line is at fault, counted from 1, since the user changed the
    // kind and not a line.
    QCOMPARE(refusal, beyondTheBooks(QStringLiteral("改用這個稅別，第 2 筆項目的項目總額"),
                                     QStringLiteral("稅別維持不變")));
    QCOMPARE(inv.lineFigures(), lines);
    QCOMPARE(inv.headerFigures(), header);
}

// No test here makes a widget, so an application object without a window system is enough.
QTEST_GUILESS_MAIN(tst_Amounts)
#include "tst_amounts.moc"
