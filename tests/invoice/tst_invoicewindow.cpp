/*
 * Builds a window from hand-made header, item and link records for every test, acts on it with
 * keys, clicks or a changed picker date, then compares what the record sets hold with what the
 * controls show. The helpers below turn focus, amount boxes and grid cells into short strings such
 * as 105/5/110, so that one comparison covers several values. Most data slots pair an action with
 * the expected record state, figures and messages. Messages are collected in the fixture's log, or
 * by an answer callback where a dialog needs a reply, and taking an empty list from the log proves
 * that nothing was reported.
 */
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBRadioGroup.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// The invoice window as the clerk meets it: where everything sits, where the focus goes, the
// date entry, the item grid's keys and the amounts, all by key presses and clicks on the real
// window over a fresh database.
namespace {

// The refusal as it stands in the fixture's log, with a prefix before the text. itemGridKeys()
// collects the raw request text through its own callback and so compares with the same words
// without the prefix.
const QString Refused = QStringLiteral("plain: 權限不足...!");

// An invoice of the given kind and totals, dated 2024/01/<day>, numbered AB0000000<day>.
QString header(int day, const QString &taxKind, double amount = 0, double tax = 0, double money = 0,
               const QString &billFlag = QStringLiteral("3,三聯式"))
{
    // The day goes into the number unpadded but into the date with two digits: day 2 gives
    // AB00000002 and 2024/01/02. Keep to days of one digit, since day 12 would make the number one
    // character longer than the others.
    return TestBooks::header(
        QStringLiteral("AB0000000%1").arg(day), billFlag,
        {{"INVOICE_DATE", QStringLiteral("2024/01/%1").arg(day, 2, 10, QLatin1Char('0'))},
         {"DEL_FLAG", "N"},
         {"TAX_KIND", taxKind},
         {"INVOICE_AMT", amount},
         {"INVOICE_TAX", tax},
         {"INVOICE_MONEY", money}});
}

// An item line of the invoice of header(day, ...).
QString line(int day, const QString &itemId, double qty, double price, double amount, double tax)
{
    // Repeats the number and the default voucher kind of header(), so a header built with another
    // billFlag would not carry the same kind as lines made here. ITEM_MONEY is derived: an amount
    // of 10 and a tax of 1 store 11.
    return TestBooks::line(QStringLiteral("AB0000000%1").arg(day), QStringLiteral("3,三聯式"),
                           {{"ITEM_ID", itemId},
                            {"ITEM_QTY", qty},
                            {"ITEM_PRICE", price},
                            {"ITEM_AMT", amount},
                            {"ITEM_TAX", tax},
                            {"ITEM_MONEY", amount + tax}});
}

// The name a control goes by in the tab order; a choice of the tax kind counts as the group.
QString nameOf(const InvoiceWindow &form, const QWidget *w)
{
    // Having no focus at all is reported as a name too, so a failed comparison prints it instead
    // of the helper dereferencing null.
    if (!w)
        return QStringLiteral("(none)");
    // The widget with the focus may be a radio button or a cell editor inside one of these three,
    // so the ancestors decide. A widget outside them answers with its own object name.
    for (const char *group : {"bsSkinDBRadioGroup1", "DBGrid1", "DBGrid2"})
        if (child<QWidget>(form, group)->isAncestorOf(w))
            return QString::fromLatin1(group);
    return w->objectName();
}

// What the three amount boxes show.
QString amountBoxes(const InvoiceWindow &form)
{
    // Gives amount, tax and total as the clerk reads them, for example 105/5/110. The tests
    // compare this with headerTotals() in the same form, which catches a box that was not
    // refreshed after the record changed.
    QStringList shown;
    for (const char *box : {"DBEdit1", "DBEdit2", "DBEdit3"})
        shown << child<DBEdit>(form, box)->text();
    return shown.join(u'/');
}

// What a row of the item grid shows in its amount and tax columns.
QString gridAmounts(const InvoiceWindow &form, int row)
{
    // Columns 4 and 5 are 金額 and 稅額 in the order that gridColumns() checks. The text comes from
    // the grid's model, so it shows whether the grid followed a recomputed line.
    const QAbstractItemModel *model = child<DBGrid>(form, "DBGrid2")->model();
    return model->index(row, 4).data().toString() + u'/' + model->index(row, 5).data().toString();
}

// Puts the grid's current cell on `column` of its current row with Tab, as the clerk would.
void tabToColumn(DBGrid *grid, int column)
{
    // From column 0 to column 2 this takes two presses. The check inside also ends the loop: if
    // Tab stays put or leaves for another row's first cell, the helper fails and returns instead
    // of pressing for ever.
    while (grid->currentIndex().column() < column) {
        const int before = grid->currentIndex().column();
        press(Qt::Key_Tab);
        // A failure here returns from this helper and not from the test that called it, so the
        // calling test goes on and may report further mismatches.
        QVERIFY2(grid->currentIndex().column() > before, "Tab did not move to the next column");
    }
}

// One full round of Tab, with each grid and the tax kind group counted as a single stop. The date
// picker, the three amount boxes and DBEdit7 are missing on purpose: listsAndSettings() checks
// that they refuse Tab focus.
const QStringList TabOrder = {
    QStringLiteral("MaskEdit1"),     QStringLiteral("DBComboBox1"),
    QStringLiteral("bsSkinDBEdit1"), QStringLiteral("bsSkinDBEdit3"),
    QStringLiteral("DBGrid2"),       QStringLiteral("bsSkinButton1"),
    QStringLiteral("DBEdit5"),       QStringLiteral("DBEdit6"),
    QStringLiteral("bsSkinDBEdit8"), QStringLiteral("bsSkinDBRadioGroup1"),
    QStringLiteral("DBGrid1"),       QStringLiteral("DBEdit4"),
};

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row of the slot with the
// same name plus _data. The class has no fields, so the tests pass nothing to one another through
// it and each builds its own fixture.
class TestInvoiceWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlGeometry_data();
    void controlGeometry();
    void labels_data();
    void labels();
    void listsAndSettings();
    void gridColumns();
    void tabOrder_data();
    void tabOrder();
    void enterAndEscape_data();
    void enterAndEscape();
    void typedDate_data();
    void typedDate();
    void leavingWindowLeavesNoControl_data();
    void leavingWindowLeavesNoControl();
    void pickedDate_data();
    void pickedDate();
    void typedVoucherKind_data();
    void typedVoucherKind();
    void unknownCodesShownAsStored_data();
    void unknownCodesShownAsStored();
    void itemGridKeys_data();
    void itemGridKeys();
    void enterInGridMovesToNextCell();
    void typedLineAndTaxKind();
    void taxKindClickWhileBrowsing_data();
    void taxKindClickWhileBrowsing();
    void typedHeaderTax_data();
    void typedHeaderTax();
    void lineChangeWhileBrowsing_data();
    void lineChangeWhileBrowsing();
};

// Positions are relative to the named parent, not to the window. The three panels stack without a
// gap in ClientArea: 1 + 224 = 225 is where LinkedPanel starts, and 225 + 146 = 371 is where
// NotePanel starts, so a new height for one means new tops for those below it.
void TestInvoiceWindow::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    const struct
    {
        const char *name;
        const char *parent;
        QRect geometry;
    } rows[] = {
        {"DBEdit7", "ToolbarBand", {696, 5, 17, 21}},
        {"HeaderPanel", "ClientArea", {1, 1, 768, 224}},
        {"LinkedPanel", "ClientArea", {1, 225, 768, 146}},
        {"NotePanel", "ClientArea", {1, 371, 768, 41}},
        {"MaskEdit1", "HeaderPanel", {79, 4, 83, 21}},
        {"DateTimePicker1", "HeaderPanel", {163, 4, 22, 21}},
        {"DBComboBox1", "HeaderPanel", {250, 5, 145, 21}},
        {"bsSkinDBEdit1", "HeaderPanel", {459, 5, 129, 20}},
        {"SpeedButton4", "HeaderPanel", {588, 4, 23, 21}},
        {"DBEdit6", "HeaderPanel", {676, 3, 87, 21}},
        {"bsSkinDBEdit8", "HeaderPanel", {80, 28, 121, 20}},
        {"bsSkinDBEdit3", "HeaderPanel", {201, 28, 296, 20}},
        {"DBEdit5", "HeaderPanel", {563, 27, 100, 21}},
        {"Panel1", "HeaderPanel", {14, 50, 595, 143}},
        {"SpeedButton3", "HeaderPanel", {610, 50, 29, 41}},
        {"bsSkinDBRadioGroup1", "HeaderPanel", {672, 48, 86, 73}},
        {"DBEdit1", "HeaderPanel", {672, 123, 91, 21}},
        {"DBEdit2", "HeaderPanel", {672, 147, 91, 21}},
        {"DBEdit3", "HeaderPanel", {672, 171, 91, 21}},
        {"bsSkinButton1", "HeaderPanel", {15, 195, 103, 25}},
        {"DBEdit4", "NotePanel", {37, 6, 716, 21}},
    };
    // The control's name is also the row name, so a failure names the control and a single one can
    // be run from the command line.
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.parent)
                                << row.geometry;
}

void TestInvoiceWindow::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    // The lookup goes by object name through the whole window. The name is checked before anything
    // is read from the control, so a renamed control fails with its name instead of a crash.
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // The geometry means something only together with the parent, since the same numbers in
    // another panel would be another place on the screen.
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE(control->geometry(), geometry);
    // A widget counts as visible when its ancestors are shown as well, so this also catches a
    // control left on a hidden panel.
    QVERIFY(control->isVisible());
}

void TestInvoiceWindow::labels_data()
{
    // The captions lie outside Latin-1 and are therefore decoded as UTF-8 in the loop below, while
    // the parents' names are plain ASCII. The caption serves as the key of the search as well as
    // the row name.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QPoint>("position");
    const struct
    {
        const char *caption;
        const char *parent;
        QPoint position;
    } rows[] = {
        {"作廢", "ToolbarBand", {666, 8}},       {"發票日期", "HeaderPanel", {16, 8}},
        {"發票類別", "HeaderPanel", {194, 8}},   {"發票號碼", "HeaderPanel", {400, 8}},
        {"帳款日期", "HeaderPanel", {616, 7}},   {"客戶代號", "HeaderPanel", {16, 32}},
        {"統一編號", "HeaderPanel", {504, 30}},  {"發票金額", "HeaderPanel", {611, 127}},
        {"發票稅額", "HeaderPanel", {611, 151}}, {"發票摠額", "HeaderPanel", {611, 175}},
        {"備註", "NotePanel", {8, 8}},
    };
    for (const auto &row : rows)
        QTest::newRow(row.caption)
            << QString::fromUtf8(row.caption) << QString::fromLatin1(row.parent) << row.position;
}

void TestInvoiceWindow::labels()
{
    QFETCH(QString, caption);
    QFETCH(QString, parentName);
    QFETCH(QPoint, position);
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();

    auto *parent = form.findChild<QWidget *>(parentName);
    QVERIFY(parent);
    QList<QLabel *> found;
    // Labels are found by their text among the direct children of the panel. A label inside a
    // nested frame is left out, because its position would be relative to that frame.
    for (QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->text() == caption)
            found << label;
    // Exactly one match is required: none means a changed caption, and two would leave it open
    // which position is being checked.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->pos(), position);
    QVERIFY(found.first()->isVisible());
}

void TestInvoiceWindow::listsAndSettings()
{
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *kindBox = child<DBComboBox>(form, "DBComboBox1");
    auto *taxKinds = child<DBRadioGroup>(form, "bsSkinDBRadioGroup1");
    auto *amountEdit = child<DBEdit>(form, "DBEdit1");
    auto *taxEdit = child<DBEdit>(form, "DBEdit2");
    auto *totalEdit = child<DBEdit>(form, "DBEdit3");

    // The order matters as well as the texts, because unknownCodesShownAsStored() expects
    // positions in this list: 2,二聯式 stands at index 1 and 6,電子式 at index 5.
    QStringList kinds;
    for (int i = 0; i < kindBox->count(); ++i)
        kinds << kindBox->itemText(i);
    QCOMPARE(kinds, (QStringList{QStringLiteral("1,電子折讓"), QStringLiteral("2,二聯式"),
                                 QStringLiteral("3,三聯式"), QStringLiteral("4,二聯折讓"),
                                 QStringLiteral("5,三聯折讓"), QStringLiteral("6,電子式"),
                                 QStringLiteral("7,簡二聯"), QStringLiteral("8,電子三聯")}));
    QVERIFY(kindBox->isEditable());
    QCOMPARE(taxKinds->title(), QStringLiteral("稅別"));
    // The position of a choice corresponds to the code stored in TAX_KIND: 外加 is 0, 內含 is 1 and 免稅
    // is 2. typedLineAndTaxKind() clicks the buttons by these positions.
    QStringList captions;
    for (int i = 0; i < taxKinds->count(); ++i)
        captions << taxKinds->button(i)->text();
    QCOMPARE(captions,
             (QStringList{QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")}));
    QCOMPARE(child<QToolButton>(form, "SpeedButton4")->text(), QStringLiteral("G"));
    QCOMPARE(child<QPushButton>(form, "bsSkinButton1")->text(), QStringLiteral("交易單據查詢"));
    // Ten characters is the length of a date written as yyyy/MM/dd.
    QCOMPARE(child<QLineEdit>(form, "MaskEdit1")->maxLength(), 10);

    // Read-only, editable, and who is left out of the tab order.
    const struct
    {
        QLineEdit *edit;
        bool readOnly;
    } boxes[] = {{amountEdit, true},
                 {taxEdit, false},
                 {totalEdit, true},
                 {child<DBEdit>(form, "DBEdit7"), true}};
    // The focus policy is a set of flags, so the Tab flag is tested by itself; a box that still
    // takes clicks passes. The tax box is the one of the four that accepts typing.
    for (const auto &box : boxes) {
        QCOMPARE(box.edit->isReadOnly(), box.readOnly);
        QVERIFY2(!(box.edit->focusPolicy() & Qt::TabFocus), qPrintable(box.edit->objectName()));
    }
    QVERIFY(!(child<QDateTimeEdit>(form, "DateTimePicker1")->focusPolicy() & Qt::TabFocus));

    // The three amount boxes take a click and are shaded light green; the other edits are not.
    const QColor shading(194, 217, 193);
    // The colour is read from the middle pixel of a picture of the box. The window has no header
    // here, so the boxes are empty and no digit can cover that pixel. Taking the middle from the
    // picture's own size keeps it right on scaled displays.
    for (QLineEdit *box : {amountEdit, taxEdit, totalEdit}) {
        QVERIFY(box->focusPolicy() & Qt::ClickFocus);
        const QImage shot = box->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), shading);
    }
    // The counter-check: without it the test would also pass if every edit were shaded green.
    const QImage plain = child<DBEdit>(form, "DBEdit5")->grab().toImage();
    QVERIFY(plain.pixelColor(plain.width() / 2, plain.height() / 2) != shading);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceWindow::gridColumns()
{
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    auto *linkedGrid = child<DBGrid>(form, "DBGrid1");

    // The item grid fills its framed box, the linked documents their panel.
    QCOMPARE(itemGrid->geometry(), child<QFrame>(form, "Panel1")->contentsRect());
    // Both grids are compared with the contents rectangle, which excludes the frame, so a grid
    // drawn over the border or short of it fails.
    QCOMPARE(linkedGrid->geometry(), child<QFrame>(form, "LinkedPanel")->contentsRect());
    // Joins title and width into one text per column, such as 數量 59, so that a single comparison
    // covers order, titles, widths and the number of columns.
    auto titlesAndWidths = [](DBGrid *grid) {
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            shown << grid->model()->headerData(c, Qt::Horizontal).toString() + u' ' +
                         QString::number(grid->horizontalHeader()->sectionSize(c));
        return shown;
    };
    QCOMPARE(titlesAndWidths(itemGrid),
             (QStringList{QStringLiteral("項目代號 74"), QStringLiteral("項目名稱 203"),
                          QStringLiteral("數量 59"), QStringLiteral("單價 70"),
                          QStringLiteral("金額 90"), QStringLiteral("稅額 53")}));
    // The linked documents' widths but the first follow the fields' display widths.
    const QStringList linked = titlesAndWidths(linkedGrid);
    QCOMPARE(linked.first(), QStringLiteral("序 26"));
    QStringList titles;
    // Cuts the width off again at the first space, which works because none of these titles
    // contains one.
    for (const QString &column : linked)
        titles << column.section(u' ', 0, 0);
    QCOMPARE(titles, (QStringList{QStringLiteral("序"), QStringLiteral("單別"),
                                  QStringLiteral("交易日期"), QStringLiteral("單據編號"),
                                  QStringLiteral("交易金額"), QStringLiteral("備忘錄")}));
    QCOMPARE(linkedGrid->font().family(), QStringLiteral("細明體"));
    // The size is checked in pixels; Qt returns -1 here for a font whose size was set in points.
    QCOMPARE(linkedGrid->font().pixelSize(), 13);
    QCOMPARE(linkedGrid->horizontalHeader()->font().pixelSize(), 13);
}

// The tax kind is varied because Tab enters a radio group through its checked button. With an
// empty kind no button is checked, and the group must still be one stop in the same place.
void TestInvoiceWindow::tabOrder_data()
{
    QTest::addColumn<QString>("taxKind");
    QTest::newRow("exclusive") << QStringLiteral("0");
    QTest::newRow("inclusive") << QStringLiteral("1");
    QTest::newRow("exempt") << QStringLiteral("2");
    QTest::newRow("noKind") << QString();
}

void TestInvoiceWindow::tabOrder()
{
    QFETCH(QString, taxKind);
    // The header gives the date entry a valid date; leaving an empty entry would report an invalid
    // one and spoil the log check. There are no item or linked lines, because in a grid with a
    // line Tab steps through the columns, as tabToColumn() relies on, and would not leave at the
    // first press.
    InvoiceWindowFixture fixture({header(1, taxKind)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // The window opens with the focus in the date entry.
    QCOMPARE(nameOf(form, focused()), QStringLiteral("MaskEdit1"));

    QStringList forward{nameOf(form, focused())};
    // Twelve presses from the first control give thirteen names, the last being the first again,
    // which proves that the order closes into a ring.
    for (int i = 0; i < TabOrder.size(); ++i) {
        press(Qt::Key_Tab);
        forward << nameOf(form, focused());
    }
    QCOMPARE(forward, TabOrder + QStringList{TabOrder.first()});

    // The walk back is collected from the end: the first press puts DBEdit4 in front of MaskEdit1.
    // The finished list therefore reads forwards and can be compared with the same expected order.
    QStringList backward{nameOf(form, focused())};
    for (int i = 0; i < TabOrder.size(); ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(nameOf(form, focused()));
    }
    QCOMPARE(backward, TabOrder + QStringList{TabOrder.first()});
    // Merely passing through the controls, the date entry and the voucher kind among them, must
    // not open an edit of the header.
    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceWindow::enterAndEscape_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to"); // "": anywhere else
    // Held as int because the column is declared as int and Qt Test insists on the exact type of
    // each value. The keypad row casts its key for the same reason.
    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    QTest::newRow("dateEnter") << QStringLiteral("MaskEdit1") << enter
                               << QStringLiteral("DBComboBox1");
    QTest::newRow("kindEnter") << QStringLiteral("DBComboBox1") << enter
                               << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("numberEnter") << QStringLiteral("bsSkinDBEdit1") << enter
                                 << QStringLiteral("bsSkinDBEdit3");
    QTest::newRow("nameEnterToGrid")
        << QStringLiteral("bsSkinDBEdit3") << enter << QStringLiteral("DBGrid2");
    // The keypad's Enter is a key code of its own in Qt, so a handler that knows just Key_Return
    // would miss it.
    QTest::newRow("keypadEnter") << QStringLiteral("MaskEdit1") << int(Qt::Key_Enter)
                                 << QStringLiteral("DBComboBox1");
    // Escape goes back one stop in the tab order, and from the first stop it wraps round to the
    // last, the note.
    QTest::newRow("dateEscapeToNote")
        << QStringLiteral("MaskEdit1") << escape << QStringLiteral("DBEdit4");
    QTest::newRow("kindEscape") << QStringLiteral("DBComboBox1") << escape
                                << QStringLiteral("MaskEdit1");
    QTest::newRow("numberEscape") << QStringLiteral("bsSkinDBEdit1") << escape
                                  << QStringLiteral("DBComboBox1");
    QTest::newRow("nameEscape") << QStringLiteral("bsSkinDBEdit3") << escape
                                << QStringLiteral("bsSkinDBEdit1");
    // The other edits keep Enter to themselves.
    // The amount boxes are reached by a click only, and left with either key.
    QTest::newRow("taxEnterLeaves") << QStringLiteral("DBEdit2") << enter << QString();
    QTest::newRow("amountEscapeLeaves") << QStringLiteral("DBEdit1") << escape << QString();
    QTest::newRow("totalEnterLeaves") << QStringLiteral("DBEdit3") << enter << QString();
    // In these rows the target is the starting control itself, so the key must leave the focus
    // where it was.
    QTest::newRow("noteEnterStays")
        << QStringLiteral("DBEdit4") << enter << QStringLiteral("DBEdit4");
    QTest::newRow("businessNumberEscapeStays")
        << QStringLiteral("DBEdit5") << escape << QStringLiteral("DBEdit5");
}

void TestInvoiceWindow::enterAndEscape()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    InvoiceWindowFixture fixture({header(1, QStringLiteral("0"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *start = form.findChild<QWidget *>(from);
    QVERIFY(start);
    // The amount boxes take no Tab focus and are entered with a click, the way the clerk has to
    // reach them. The comparison after this makes sure the focus really arrived before the key is
    // pressed.
    if (start->focusPolicy() & Qt::TabFocus)
        start->setFocus();
    else
        QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(nameOf(form, focused()), from);

    press(Qt::Key(key));

    // An empty target asks for some other control to hold the focus, which leaves the choice open;
    // having no focus at all counts as a failure.
    if (to.isEmpty())
        QVERIFY2(focused() && focused() != start, qPrintable(nameOf(form, focused())));
    else
        QCOMPARE(nameOf(form, focused()), to);
    // Neither key may close the window, and neither may open an edit or bring up a message.
    QVERIFY(form.isVisible());
    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceWindow::typedDate_data()
{
    QTest::addColumn<int>("startKey"); // 0: the header is only browsed
    QTest::addColumn<QString>("keys"); // "" with clear: the entry emptied
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("stored"); // "": refused, INVOICE_DATE as it was
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shown");
    // F7 starts editing the current header and F5 starts a new one, as the expected states edit
    // and insert show.
    const int edit = Qt::Key_F7;
    const int insert = Qt::Key_F5;
    QTest::newRow("full") << edit << QStringLiteral("20240315") << true
                          << QStringLiteral("2024/03/15") << "edit" << QString();
    // A slash typed after a single digit moves on to the next part of the entry, and the stored
    // text gets the missing zero: 2024/3/15 becomes 2024/03/15.
    QTest::newRow("oneDigitMonth") << edit << QStringLiteral("2024/3/15") << true
                                   << QStringLiteral("2024/03/15") << "edit" << QString();
    QTest::newRow("oneDigitMonthAndDay") << edit << QStringLiteral("2024/3/5") << true
                                         << QStringLiteral("2024/03/05") << "edit" << QString();
    QTest::newRow("newHeader") << insert << QStringLiteral("2024/3/5") << true
                               << QStringLiteral("2024/03/05") << "insert" << QString();
    QTest::newRow("month13") << edit << QStringLiteral("20241301") << true << QString() << "edit"
                             << QStringLiteral("error: '2024/13/01' is not a valid date.");
    QTest::newRow("dayOutOfMonth")
        << edit << QStringLiteral("20240230") << true << QString() << "edit"
        << QStringLiteral("error: '2024/02/30' is not a valid date.");
    // The digits fill the entry from the left and the places not reached stay blank, so 20243 is
    // the year 2024, a month of 3 and no day. The message quotes the entry with its blanks and
    // slashes, which is why the spaces in the expected text matter.
    QTest::newRow("monthWithoutDay")
        << edit << QStringLiteral("20243") << true << QString() << "edit"
        << QStringLiteral("error: '2024/3 /  ' is not a valid date.");
    QTest::newRow("empty") << edit << QString() << true << QString() << "edit"
                           << QStringLiteral("error: '    /  /  ' is not a valid date.");
    // The refusal does not depend on an open edit: emptying the entry of a browsed header is
    // reported too, and the header stays in browse.
    QTest::newRow("emptyWhileBrowsing")
        << 0 << QString() << true << QString() << "browse"
        << QStringLiteral("error: '    /  /  ' is not a valid date.");
    // Looking at a header opens nothing; a changed date is the edit command.
    QTest::newRow("unchangedWhileBrowsing")
        << 0 << QString() << false << QStringLiteral("2024/01/02") << "browse" << QString();
    QTest::newRow("changedWhileBrowsing") << 0 << QStringLiteral("2024/3/5") << true
                                          << QStringLiteral("2024/03/05") << "edit" << QString();
}

void TestInvoiceWindow::typedDate()
{
    QFETCH(int, startKey);
    QFETCH(QString, keys);
    QFETCH(bool, clear);
    QFETCH(QString, stored);
    QFETCH(QString, state);
    QFETCH(QString, shown);
    InvoiceWindowFixture fixture({header(2, QStringLiteral("0"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *dateEdit = child<QLineEdit>(form, "MaskEdit1");
    auto *datePicker = child<QDateTimeEdit>(form, "DateTimePicker1");
    RecordSet &h = form.headers();
    if (startKey)
        press(Qt::Key(startKey));
    dateEdit->setFocus();
    // Read after the start key, because F5 makes another record current. A refused date must leave
    // the value of that record as it was and not the value of the header that was shown first.
    const QString before = value(h, "INVOICE_DATE");
    const QDateTime pickerBefore = datePicker->dateTime();

    if (clear) {
        // With the old text selected, the first typed digit replaces it. Where nothing is to be
        // typed the selection has to be deleted by its own key press, or the old date would
        // remain.
        selectAll();
        if (keys.isEmpty())
            press(Qt::Key_Delete);
    }
    type(keys);
    press(Qt::Key_Return); // leaves the entry

    // The focus moves on even when the date is refused, so a bad date does not trap the clerk in
    // the entry.
    QCOMPARE(nameOf(form, focused()), QStringLiteral("DBComboBox1"));
    QCOMPARE(stateName(h), state);
    QCOMPARE(fixture.log.take(), shown.isEmpty() ? QStringList() : QStringList{shown});
    // A refused date changes neither the field nor the picker, and the checks further down apply
    // to an accepted date.
    if (stored.isEmpty()) {
        QCOMPARE(value(h, "INVOICE_DATE"), before);
        QCOMPARE(datePicker->dateTime(), pickerBefore);
        return;
    }
    QCOMPARE(value(h, "INVOICE_DATE"), stored);
    // The entry shows the stored text again, and the picker holds the date.
    QCOMPARE(dateEdit->text(), stored);
    QCOMPARE(datePicker->date(), QDate::fromString(stored, QStringLiteral("yyyy/MM/dd")));
    // The picker holds a date and a time; an accepted date replaces the first and keeps the
    // second.
    QCOMPARE(datePicker->time(), pickerBefore.time());
}

// Closing the window or switching to another one takes the focus from the date entry just as a
// click elsewhere does, but neither may report the empty date.
void TestInvoiceWindow::leavingWindowLeavesNoControl_data()
{
    QTest::addColumn<bool>("close"); // else another window becomes active for a while
    QTest::newRow("otherWindowActive") << false;
    QTest::newRow("windowClosed") << true;
}

void TestInvoiceWindow::leavingWindowLeavesNoControl()
{
    QFETCH(bool, close);
    InvoiceWindowFixture fixture; // no header: the date entry is empty, which is no date
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *dateEdit = child<QLineEdit>(form, "MaskEdit1");
    QCOMPARE(focused(), dateEdit);

    // The button closes the window while the entry is still empty. The log must stay empty, and
    // there is no focus left to examine afterwards.
    if (close) {
        QTest::mouseClick(child<QToolButton>(form, "SpeedButtonN"), Qt::LeftButton);
        settle();
        QVERIFY(!form.isVisible());
        QCOMPARE(fixture.log.take(), QStringList());
        return;
    }
    // A second top-level window takes the keyboard and gives it back. The date entry must have the
    // focus again afterwards, or the click below would not be leaving it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(hasKeyboard(&other));
    settle();
    QCOMPARE(fixture.log.take(), QStringList());
    form.activateWindow();
    QVERIFY(hasKeyboard(&form));
    QCOMPARE(focused(), dateEdit);

    // Leaving it for another control of the window is leaving it.
    QTest::mouseClick(child<DBEdit>(form, "bsSkinDBEdit3"), Qt::LeftButton);
    settle();
    QCOMPARE(fixture.log.take(),
             QStringList{QStringLiteral("error: '    /  /  ' is not a valid date.")});
}

// Picking a day works in all three situations, and for a browsed header it is itself the start of
// an edit.
void TestInvoiceWindow::pickedDate_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<QString>("state");
    QTest::newRow("editing") << int(Qt::Key_F7) << QStringLiteral("edit");
    QTest::newRow("newHeader") << int(Qt::Key_F5) << QStringLiteral("insert");
    QTest::newRow("browsingStartsEdit") << 0 << QStringLiteral("edit");
}

void TestInvoiceWindow::pickedDate()
{
    QFETCH(int, startKey);
    QFETCH(QString, state);
    InvoiceWindowFixture fixture({header(2, QStringLiteral("0"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    RecordSet &h = form.headers();
    if (startKey)
        press(Qt::Key(startKey));

    // Setting the date from code sends the same change signal as a pick. The day has to differ
    // from the one the picker holds, since QDateTimeEdit signals real changes only.
    child<QDateTimeEdit>(form, "DateTimePicker1")
        ->setDate(QDate(2024, 5, 6)); // a day picked in its calendar
    settle();

    // The picked day must reach the record and the text entry alike, replacing the 2024/01/02 of
    // the header or whatever a new header starts with.
    QCOMPARE(value(h, "INVOICE_DATE"), QStringLiteral("2024/05/06"));
    QCOMPARE(child<QLineEdit>(form, "MaskEdit1")->text(), QStringLiteral("2024/05/06"));
    QCOMPARE(stateName(h), state);
    QCOMPARE(fixture.log.take(), QStringList());
}

// The text 9x matches no item of the list and is stored unchanged, so the box must not force a
// choice from its list.
void TestInvoiceWindow::typedVoucherKind_data()
{
    QTest::addColumn<int>("startKey");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("stored");
    // The box completes a typed code to its item; any other text is kept as typed.
    QTest::newRow("codeCompletes")
        << int(Qt::Key_F7) << QStringLiteral("2") << QStringLiteral("2,二聯式");
    QTest::newRow("otherText") << int(Qt::Key_F7) << QStringLiteral("9x") << QStringLiteral("9x");
    QTest::newRow("typingStartsEdit") << 0 << QStringLiteral("5") << QStringLiteral("5,三聯折讓");
}

void TestInvoiceWindow::typedVoucherKind()
{
    QFETCH(int, startKey);
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    InvoiceWindowFixture fixture({header(1, QStringLiteral("0"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *kindBox = child<DBComboBox>(form, "DBComboBox1");
    if (startKey)
        press(Qt::Key(startKey));
    kindBox->setFocus();

    // Selecting the old text first makes the typed code replace it; otherwise the code would be
    // added to the kind already shown.
    selectAll();
    type(keys);
    press(Qt::Key_Return);

    QCOMPARE(nameOf(form, focused()), QStringLiteral("bsSkinDBEdit1"));
    QCOMPARE(value(form.headers(), "BILL_FLAG"), stored);
    QCOMPARE(kindBox->currentText(), stored);
    // Holds for the row without a start key too, where the typing itself had to open the edit.
    QCOMPARE(form.headers().state(), DataSetState::Edit);
    QCOMPARE(fixture.log.take(), QStringList());
}

// An index of -1 means that nothing is chosen. Items are matched by their whole text: a stored 3
// is not the item 3,三聯式, so the box shows 3 with no item selected.
void TestInvoiceWindow::unknownCodesShownAsStored_data()
{
    QTest::addColumn<QString>("billFlag");
    QTest::addColumn<QString>("taxKind");
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<int>("taxIndex");
    QTest::newRow("known") << QStringLiteral("2,二聯式") << QStringLiteral("1") << 1 << 1;
    QTest::newRow("unknownVoucherKind")
        << QStringLiteral("9,其他") << QStringLiteral("2") << -1 << 2;
    QTest::newRow("emptyTaxKind") << QStringLiteral("6,電子式") << QString() << 5 << -1;
    QTest::newRow("otherTaxKind") << QStringLiteral("3") << QStringLiteral("7") << -1 << -1;
}

void TestInvoiceWindow::unknownCodesShownAsStored()
{
    QFETCH(QString, billFlag);
    QFETCH(QString, taxKind);
    QFETCH(int, kindIndex);
    QFETCH(int, taxIndex);
    // A header with known codes first, so that the box and the group show something to let go of.
    InvoiceWindowFixture fixture(
        {header(1, QStringLiteral("0")), header(2, taxKind, 0, 0, 0, billFlag)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *kindBox = child<DBComboBox>(form, "DBComboBox1");
    auto *taxKinds = child<DBRadioGroup>(form, "bsSkinDBRadioGroup1");
    auto *datePicker = child<QDateTimeEdit>(form, "DateTimePicker1");
    // The starting point is checked first: a box or group that was empty from the outset would
    // pass the later checks without having cleared anything.
    QCOMPARE(kindBox->currentText(), QStringLiteral("3,三聯式"));
    QCOMPARE(taxKinds->selectedIndex(), 0);
    const QDateTime picker = datePicker->dateTime();

    QTest::mouseClick(child<QToolButton>(form, "dbSBtnNext"), Qt::LeftButton);

    // The entry follows the header's date; the picker keeps its own.
    QCOMPARE(child<QLineEdit>(form, "MaskEdit1")->text(), QStringLiteral("2024/01/02"));
    QCOMPARE(datePicker->dateTime(), picker);

    QCOMPARE(value(form.headers(), "BILL_FLAG"), billFlag);
    QCOMPARE(kindBox->currentText(), billFlag);
    QCOMPARE(kindBox->currentIndex(), kindIndex);
    QCOMPARE(taxKinds->selectedIndex(), taxIndex);
    // The buttons are counted one by one because the selected index alone could say -1 while the
    // previous button still looked checked. Exclusive radio buttons do not uncheck themselves when
    // no other one is chosen.
    int checked = 0;
    for (int i = 0; i < taxKinds->count(); ++i)
        checked += taxKinds->button(i)->isChecked() ? 1 : 0;
    QCOMPARE(checked, taxIndex < 0 ? 0 : 1);
    // Showing a code that has no item must not write anything back, which would appear as an edit
    // the clerk never started.
    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceWindow::itemGridKeys_data()
{
    QTest::addColumn<int>("startKey"); // 0: the header is only browsed
    QTest::addColumn<int>("editRight");
    QTest::addColumn<QString>("action"); // down, wheel, delete
    QTest::addColumn<bool>("confirm");   // the answer to "Delete record?"
    QTest::addColumn<int>("rows");       // item lines shown afterwards
    QTest::addColumn<QString>("states"); // of the lines, then of the header
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("asked");
    const int edit = Qt::Key_F7;
    const QString deleteRecord = QStringLiteral("Delete record?");
    // The bare text, since these messages come from the request itself and not from the log.
    const QString refused = QStringLiteral("權限不足...!");
    // The invoice has two lines, amounts 10 and 20, the second current.
    QTest::newRow("downAppends") << edit << 1 << QStringLiteral("down") << true << 3
                                 << QStringLiteral("insert edit") << QStringLiteral("30/2/32")
                                 << QStringList();
    QTest::newRow("wheelTowardsUserAppends")
        << edit << 1 << QStringLiteral("wheel") << true << 3 << QStringLiteral("insert edit")
        << QStringLiteral("30/2/32") << QStringList();
    // Deleting the second line takes its 20 and 1 off the totals: 30/2/32 becomes 10/1/11.
    // Appending a line, in the rows above, leaves the totals alone because the new line has no
    // amounts yet.
    QTest::newRow("ctrlDeleteOk") << edit << 1 << QStringLiteral("delete") << true << 1
                                  << QStringLiteral("browse edit") << QStringLiteral("10/1/11")
                                  << QStringList{deleteRecord};
    QTest::newRow("ctrlDeleteCancel")
        << edit << 1 << QStringLiteral("delete") << false << 2 << QStringLiteral("browse edit")
        << QStringLiteral("30/2/32") << QStringList{deleteRecord};
    // While the header is only browsed, a new or deleted line is the header's edit command.
    QTest::newRow("downWhileBrowsing")
        << 0 << 1 << QStringLiteral("down") << true << 3 << QStringLiteral("insert edit")
        << QStringLiteral("30/2/32") << QStringList();
    // Without the edit right no line is added, and both the lines and the header stay in browse.
    QTest::newRow("downRefused") << 0 << 0 << QStringLiteral("down") << true << 2
                                 << QStringLiteral("browse browse") << QStringLiteral("30/2/32")
                                 << QStringList{refused};
    QTest::newRow("ctrlDeleteWhileBrowsing")
        << 0 << 1 << QStringLiteral("delete") << true << 1 << QStringLiteral("browse edit")
        << QStringLiteral("10/1/11") << QStringList{deleteRecord};
    // The question comes first and the refusal after the clerk has agreed; the order of the two
    // texts is part of the check.
    QTest::newRow("ctrlDeleteRefused")
        << 0 << 0 << QStringLiteral("delete") << true << 2 << QStringLiteral("browse browse")
        << QStringLiteral("30/2/32") << QStringList{deleteRecord, refused};
}

void TestInvoiceWindow::itemGridKeys()
{
    QFETCH(int, startKey);
    QFETCH(int, editRight);
    QFETCH(QString, action);
    QFETCH(bool, confirm);
    QFETCH(int, rows);
    QFETCH(QString, states);
    QFETCH(QString, totals);
    QFETCH(QStringList, asked);
    // Declared before the fixture because the answer callback writes to it by reference. Locals
    // are destroyed in reverse order, so the list outlives the window that may still call back.
    QStringList shown;
    InvoiceWindowFixture fixture({.books = {header(1, QStringLiteral("0"), 30, 2, 32),
                                            line(1, QStringLiteral("A1"), 1, 10, 10, 1),
                                            line(1, QStringLiteral("A2"), 1, 20, 20, 1)},
                                  .rights = {{QString::fromLatin1(Rights::Edit), editRight}},
                                  .answer = [&](const MessageBoxes::Request &request) {
                                      // Each request is recorded before it is answered, and the
                                      // same answer goes to the question and to a refusal.
                                      shown << request.text;
                                      return confirm ? MessageBoxes::Answer::Ok
                                                     : MessageBoxes::Answer::Cancel;
                                  }});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    if (startKey)
        press(Qt::Key(startKey));
    // The last line has to be current: Down appends when there is no further line to move to, and
    // on the first line it would just move to the second.
    form.itemLines().last();
    itemGrid->setFocus();
    QCOMPARE(focused(), itemGrid);

    if (action == QLatin1String("down")) {
        press(Qt::Key_Down);
    } else if (action == QLatin1String("wheel")) {
        QWidget *viewport = itemGrid->viewport();
        const QPointF at(5, 5);
        // An angle of -120 is one notch of an ordinary wheel, turned towards the user. The event
        // goes to the viewport, since that is the part of a scroll area that receives the wheel.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        settle();
    } else {
        press(Qt::Key_Delete, Qt::ControlModifier);
    }

    QCOMPARE(shown, asked);
    QCOMPARE(itemGrid->model()->rowCount(), rows);
    QCOMPARE(stateName(form.itemLines()) + u' ' + stateName(form.headers()), states);
    // The grid's marked row and the current record must agree, also after a line was appended or
    // deleted; otherwise the next key would act on another line than the one marked.
    QCOMPARE(itemGrid->currentIndex().row(), itemGrid->recordSetModel()->currentRow());
    QCOMPARE(headerTotals(form), totals);
    QCOMPARE(focused(), itemGrid);
}

// One linked document and one item line are enough here, because Enter is to move along the
// columns of the same row.
void TestInvoiceWindow::enterInGridMovesToNextCell()
{
    InvoiceWindowFixture fixture(
        {header(1, QStringLiteral("0"), 10, 1, 11), line(1, QStringLiteral("A1"), 1, 10, 10, 1),
         TestBooks::link(QStringLiteral("AB00000001"), QStringLiteral("3,三聯式"),
                         {{"MASTERBILLID", "S1"}})});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *linkedGrid = child<DBGrid>(form, "DBGrid1");
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    linkedGrid->setFocus();
    QCOMPARE(linkedGrid->currentIndex().column(), 0);
    press(Qt::Key_Return);
    QCOMPARE(linkedGrid->currentIndex().column(), 1);
    QCOMPARE(focused(), linkedGrid);

    // The linked grid was tried while browsing. The item grid gets its edit opened first, so that
    // typing into a cell depends on nothing else.
    press(Qt::Key_F7);
    itemGrid->setFocus();
    QCOMPARE(itemGrid->currentIndex().column(), 0);

    // Enter on a cell that is not being edited, then Enter after typing into one.
    press(Qt::Key_Return);
    QCOMPARE(itemGrid->currentIndex().column(), 1);
    // Column 1 is 項目名稱. Typing on the selected cell opens an editor there, and the Enter that
    // follows must store the text and move on by one column, not two.
    type(QStringLiteral("pen"));
    QVERIFY(itemGrid->cellEditor());
    press(Qt::Key_Return);

    QCOMPARE(itemGrid->currentIndex().column(), 2);
    QCOMPARE(value(form.itemLines(), "ITEM_NAME"), QStringLiteral("pen"));
    QCOMPARE(itemGrid->currentIndex().row(), 0);
    QCOMPARE(focused(), itemGrid);
    QCOMPARE(fixture.log.take(), QStringList());
}

// Follows one typed line from the grid through the line's figures to the header's totals and the
// boxes, then switches the tax kind back and forth over the same quantity and price.
void TestInvoiceWindow::typedLineAndTaxKind()
{
    InvoiceWindowFixture fixture(
        {header(1, QStringLiteral("0"), 10, 1, 11), line(1, QStringLiteral("A1"), 1, 10, 10, 1)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    auto *taxKinds = child<DBRadioGroup>(form, "bsSkinDBRadioGroup1");
    // The figures below are worked out with this rate, so another rate is reported here and not as
    // a row of wrong sums.
    QCOMPARE(ModuleState::shared().taxRate, 0.05);
    press(Qt::Key_F7);
    itemGrid->setFocus();

    tabToColumn(itemGrid, 2);
    type(QStringLiteral("3"));
    press(Qt::Key_Tab);
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    // There is no line above the first one, so the current row stays the same, yet the key still
    // posts the line and the figures can be read.
    press(Qt::Key_Up); // off the line: it is posted

    QCOMPARE(form.itemLines().state(), DataSetState::Browse);
    // Quantity, price, amount, tax and total: 3 x 35 = 105, 5% of that is 5.25 and is kept as 5,
    // and 105 + 5 = 110.
    QCOMPARE(lineFigures(form), QStringLiteral("3/35/105/5/110"));
    QCOMPARE(gridAmounts(form, 0), QStringLiteral("105/5"));
    QCOMPARE(headerTotals(form), QStringLiteral("105/5/110"));
    QCOMPARE(amountBoxes(form), QStringLiteral("105/5/110"));

    // Another tax kind recomputes the line and the header; back again restores them exactly.
    const struct
    {
        // The position of the button clicked. The invoice starts with kind 0, so the first step
        // takes 1 in order to be a real change.
        int choice;
        const char *taxKind;
        // With the tax included, 105 is the total: 105 / 1.05 = 100 is the amount and 5 the tax.
        // Exempt keeps 105 as the amount with no tax.
        const char *line;
        // The header does not repeat the line's tax for the inclusive kind: the line reads
        // 100/5/105 but the header 100/0/100.
        const char *header;
    } steps[] = {
        {1, "1", "3/35/100/5/105", "100/0/100"},
        {0, "0", "3/35/105/5/110", "105/5/110"},
        {2, "2", "3/35/105/0/105", "105/0/105"},
    };
    // The steps build on one another in the same edit. Going back to kind 0 must give 105 again
    // and not the 100 left by the step before, so the recomputation may not start from the last
    // amount.
    for (const auto &step : steps) {
        QTest::mouseClick(taxKinds->button(step.choice), Qt::LeftButton);
        settle();
        QCOMPARE(taxKinds->selectedIndex(), step.choice);
        QCOMPARE(value(form.headers(), "TAX_KIND"), QString::fromLatin1(step.taxKind));
        QCOMPARE(lineFigures(form), QString::fromLatin1(step.line));
        QCOMPARE(headerTotals(form), QString::fromLatin1(step.header));
        QCOMPARE(amountBoxes(form), QString::fromLatin1(step.header));
    }
    QCOMPARE(form.headers().state(), DataSetState::Edit);
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestInvoiceWindow::taxKindClickWhileBrowsing_data()
{
    QTest::addColumn<int>("editRight");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("lineAfter");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("shown");
    // The price of 100 now includes the tax: 100 / 1.05 = 95.24 is kept as 95, and the tax is the
    // 5 that remains up to 100. The header takes over 95 with no tax.
    QTest::newRow("startsHeaderEdit")
        << 1 << 1 << QStringLiteral("1/100/95/5/100") << QStringLiteral("95/0/95") << QStringList();
    QTest::newRow("refusedChangesNothing") << 0 << 0 << QStringLiteral("1/100/100/5/105")
                                           << QStringLiteral("100/5/105") << QStringList{Refused};
}

void TestInvoiceWindow::taxKindClickWhileBrowsing()
{
    QFETCH(int, editRight);
    QFETCH(int, selected);
    QFETCH(QString, lineAfter);
    QFETCH(QString, totals);
    QFETCH(QStringList, shown);
    InvoiceWindowFixture fixture({.books = {header(1, QStringLiteral("0"), 100, 5, 105),
                                            line(1, QStringLiteral("A1"), 1, 100, 100, 5)},
                                  .rights = {{QString::fromLatin1(Rights::Edit), editRight}}});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *taxKinds = child<DBRadioGroup>(form, "bsSkinDBRadioGroup1");

    QTest::mouseClick(taxKinds->button(1), Qt::LeftButton);
    settle();

    QCOMPARE(fixture.log.take(), shown);
    // A click checks a radio button at once, so after a refusal the group has to be set back to
    // the stored kind.
    QCOMPARE(taxKinds->selectedIndex(), selected);
    QCOMPARE(value(form.headers(), "TAX_KIND"), taxKinds->valueAt(selected));
    // The expected index doubles as the outcome: 1 means the click was accepted and opened an
    // edit, 0 that it was refused and the header is still browsed.
    QCOMPARE(stateName(form.headers()),
             selected ? QStringLiteral("edit") : QStringLiteral("browse"));
    QCOMPARE(lineFigures(form), lineAfter);
    // Parts 2 and 3, counted from zero, are amount and tax: 1/100/95/5/100 gives 95/5.
    QCOMPARE(gridAmounts(form, 0), lineAfter.section(u'/', 2, 3));
    QCOMPARE(amountBoxes(form), totals);
}

void TestInvoiceWindow::typedHeaderTax_data()
{
    QTest::addColumn<int>("startKey"); // 0: the header is only browsed, typing starts its edit
    QTest::addColumn<QString>("taxKind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // A typed tax overrides the stored one and the total follows: 100 + 9 = 109.
    QTest::newRow("exclusive") << int(Qt::Key_F7) << QStringLiteral("0")
                               << QStringLiteral("100/5/105") << QStringLiteral("100/9/109");
    QTest::newRow("exclusiveWhileBrowsing")
        << 0 << QStringLiteral("0") << QStringLiteral("100/5/105") << QStringLiteral("100/9/109");
    // For the inclusive kind the header carries no tax of its own, so the typed 9 is put back to 0
    // and the figures end as they began.
    QTest::newRow("inclusiveDropsTax")
        << int(Qt::Key_F7) << QStringLiteral("1") << QStringLiteral("100/0/100")
        << QStringLiteral("100/0/100");
    // The typed 9 is kept here but stays out of the total, which remains 100.
    QTest::newRow("exemptKeepsTax") << int(Qt::Key_F7) << QStringLiteral("2")
                                    << QStringLiteral("100/0/100") << QStringLiteral("100/9/100");
}

void TestInvoiceWindow::typedHeaderTax()
{
    QFETCH(int, startKey);
    QFETCH(QString, taxKind);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The expected starting text is also the source of the stored totals, so the two cannot drift
    // apart. The item line has a tax of 0, which shows that the typed tax stands without being
    // summed again from the lines.
    const QStringList figures = before.split(u'/');
    InvoiceWindowFixture fixture(
        {header(1, taxKind, figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble()),
         line(1, QStringLiteral("A1"), 1, 100, 100, 0)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *taxEdit = child<DBEdit>(form, "DBEdit2");
    if (startKey)
        press(Qt::Key(startKey));
    QCOMPARE(amountBoxes(form), before);

    // A click is the way into this box, as it is not part of the tab order.
    QTest::mouseClick(taxEdit, Qt::LeftButton);
    QCOMPARE(focused(), taxEdit);
    selectAll();
    type(QStringLiteral("9"));
    press(Qt::Key_Return); // leaves the box

    QVERIFY(focused() != taxEdit);
    // Also true for the inclusive kind, where no figure differs in the end: typing into the box is
    // what opens the edit.
    QCOMPARE(form.headers().state(), DataSetState::Edit);
    QCOMPARE(headerTotals(form), after);
    QCOMPARE(amountBoxes(form), after);
    QCOMPARE(fixture.log.take(), QStringList());
}

// Typing into an item line of a browsed header needs the same right as editing the header. Without
// it the line, the grid and the totals all keep their 10/1/11.
void TestInvoiceWindow::lineChangeWhileBrowsing_data()
{
    QTest::addColumn<int>("editRight");
    QTest::addColumn<QString>("headerState");
    QTest::addColumn<QString>("lineAfter");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<bool>("refused");
    QTest::newRow("startsHeaderEdit")
        << 1 << QStringLiteral("edit") << QStringLiteral("3/35/105/5/110")
        << QStringLiteral("105/5/110") << false;
    QTest::newRow("refusedWithoutEditRight")
        << 0 << QStringLiteral("browse") << QStringLiteral("1/10/10/1/11")
        << QStringLiteral("10/1/11") << true;
}

void TestInvoiceWindow::lineChangeWhileBrowsing()
{
    QFETCH(int, editRight);
    QFETCH(QString, headerState);
    QFETCH(QString, lineAfter);
    QFETCH(QString, totals);
    QFETCH(bool, refused);
    InvoiceWindowFixture fixture({.books = {header(1, QStringLiteral("0"), 10, 1, 11),
                                            line(1, QStringLiteral("A1"), 1, 10, 10, 1)},
                                  .rights = {{QString::fromLatin1(Rights::Edit), editRight}}});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    itemGrid->setFocus();

    // Moving between cells is free while browsing; it is the typing that asks for the edit.
    tabToColumn(itemGrid, 2);
    type(QStringLiteral("3"));
    press(Qt::Key_Tab);
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    press(Qt::Key_Up);

    QCOMPARE(stateName(form.headers()), headerState);
    QCOMPARE(form.itemLines().state(), DataSetState::Browse);
    QCOMPARE(lineFigures(form), lineAfter);
    QCOMPARE(gridAmounts(form, 0), lineAfter.section(u'/', 2, 3));
    QCOMPARE(headerTotals(form), totals);
    QCOMPARE(amountBoxes(form), totals);
    const QStringList shown = fixture.log.take();
    if (refused) {
        QVERIFY(!shown.isEmpty());
        // The number of refusals is left open, since more than one key press may be turned down.
        // There must be at least one, and every message must be this one.
        QCOMPARE(shown, QStringList(shown.size(), Refused));
    } else {
        QCOMPARE(shown, QStringList());
    }
}

// Supplies main() with a QApplication and runs the test object. The moc file has to be included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestInvoiceWindow)
#include "tst_invoicewindow.moc"
