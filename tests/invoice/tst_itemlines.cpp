/*
 * Drives an invoice window with keys, clicks and menu actions, then checks the item lines in the
 * grid, in the record sets behind it and in the database. Tests that need starting data build it
 * as SQL statements with the helpers at the top and hand them to a fixture, which opens the window
 * on those books. Results are compared as compact strings, so "1/10/10/1/11" reads as quantity,
 * price, amount, tax and total. Messages collect in the fixture's log, and take() empties it, so a
 * later check sees what came after. A dialog's handler has to be registered before the click that
 * opens the dialog.
 */
#include "data/Connection.h"
#include "data/RecordSet.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceWindowFixture.h"
#include "support/RecordSetText.h"
#include "support/TestBooks.h"
#include "support/WindowTesting.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The item lines of the invoice window: what a line needs from its header, what a new line
// starts with, the item name behind a typed or picked code, the grid menu's delete and cancel,
// and the item master list with the copy of the tax items.
namespace {

// An invoice of the given kind and totals, numbered AB00000001, with the given document number.
QString header(const QString &taxKind, double amount, double tax,
               const QString &billId = QStringLiteral("B77"))
{
    // The number and voucher kind here are the same two that line() uses, which ties the lines to
    // this header. The total is derived: header("0", 30, 2) stores 30, 2 and 32.
    return TestBooks::header(QStringLiteral("AB00000001"), QStringLiteral("3,三聯式"),
                             {{"INVOICE_DATE", "2024/01/01"},
                              {"DEL_FLAG", "N"},
                              {"TAX_KIND", taxKind},
                              {"INVOICE_AMT", amount},
                              {"INVOICE_TAX", tax},
                              {"INVOICE_MONEY", amount + tax},
                              {"BILLID", billId}});
}

// A line of the invoice that header() creates. The quantity is fixed at 1, so price and amount are
// the same number: an amount of 20 with tax 1 gives 1/20/20/1/21.
QString line(const QString &itemId, const QString &itemName, double amount, double tax)
{
    return TestBooks::line(QStringLiteral("AB00000001"), QStringLiteral("3,三聯式"),
                           {{"ITEM_ID", itemId},
                            {"ITEM_NAME", itemName},
                            {"ITEM_QTY", 1},
                            {"ITEM_PRICE", amount},
                            {"ITEM_AMT", amount},
                            {"ITEM_TAX", tax},
                            {"ITEM_MONEY", amount + tax}});
}

// Fires an entry of the item grid's menu by its object name, without opening the menu, then lets
// the window settle so that the caller can check the result at once.
void trigger(InvoiceWindow &form, const char *action)
{
    auto *entry =
        child<QMenu>(form, "PopupMenu1")->findChild<QAction *>(QString::fromLatin1(action));
    // A failed check returns from this helper alone. It keeps the null entry from being used, and
    // the test is marked as failed.
    QVERIFY(entry);
    entry->trigger();
    settle();
}

// The texts go between the SQL quotes as they are, so an id or name passed here must not contain a
// single quote.
QString item(const QString &id, const QString &name)
{
    return QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('%1', '%2')")
        .arg(id, name);
}

// Fills the table that the copy reads from, while item() fills the one it writes to. The same rule
// about single quotes holds.
QString taxItem(const QString &number, const QString &name)
{
    return QStringLiteral("insert into NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME) values ('%1', '%2')")
        .arg(number, name);
}

// "id|name" of every row of the table, in code order.
QStringList itemTable(const TestDatabase &db)
{
    // The codes sort as text, not as numbers, so "T10" comes before "T9" in the expected lists.
    return db.rows(QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM order by PROD_ID"));
}

// Opens the item pick from the code cell. The button is found by its text among the children of
// the grid's viewport, and reaching the end of the loop means that no such button exists.
void clickEllipsis(const InvoiceWindow &form)
{
    for (auto *button : child<DBGrid>(form, "DBGrid2")->viewport()->findChildren<QToolButton *>())
        if (button->text() == QLatin1String("...")) {
            QVERIFY(button->isVisible());
            button->click();
            return;
        }
    QFAIL("no ellipsis button");
}

// The figures of every header and line in the books, to tell whether anything reached them.
QStringList storedFigures(const TestDatabase &db)
{
    // Header rows come first and line rows after them, with the columns joined by "|". One header
    // with one line therefore gives two strings, such as "10|1|11|壹拾壹" and "甲|1|10|10|1|11".
    return db.rows(QStringLiteral(
               "select INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, CMONEY from OUTVOICE_MASTER")) +
           db.rows(QStringLiteral(
               "select ITEM_NAME, ITEM_QTY, ITEM_PRICE, ITEM_AMT, ITEM_TAX, ITEM_MONEY from OUTVOICE_ITEMSUB"));
}

// Moves the item grid's current cell to `column` of its row with Tab, as the clerk would.
void tabToColumn(const DBGrid &grid, int column)
{
    while (grid.currentIndex().column() < column) {
        const int before = grid.currentIndex().column();
        press(Qt::Key_Tab);
        // Returns when a Tab brings no progress, for instance when an entry is refused and the
        // cell stays open. Without this check the loop would press Tab forever.
        QVERIFY2(grid.currentIndex().column() > before, "Tab did not move to the next column");
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once for each row and reads its values with QFETCH. Tests build
// their own fixture, so no books or window state pass from one row to the next.
class TestItemLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineNeedsInvoiceNumber_data();
    void lineNeedsInvoiceNumber();
    void typingIntoEmptyListChangesNothing();
    void newLineDefaults_data();
    void newLineDefaults();
    void typedItemCode_data();
    void typedItemCode();
    void deleteLine_data();
    void deleteLine();
    void cancelLine_data();
    void cancelLine();
    void pickItem_data();
    void pickItem();
    void pickWithoutEditRightChangesNothing();
    void copyTaxItems();
    void itemMasterChanges();
    void failedCopyOpensNothing();
    void numbersTheBooksCannotKeepRefused_data();
    void numbersTheBooksCannotKeepRefused();
    void itemNameKeptToItsWidth_data();
    void itemNameKeptToItsWidth();
};

void TestItemLines::lineNeedsInvoiceNumber_data()
{
    QTest::addColumn<QString>("invoiceId"); // typed into the new header before the grid
    QTest::addColumn<QString>("action");    // down, typing
    // Rows expected in the item grid after the key: a refused line leaves 0, an accepted one 1.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("lineState");
    QTest::addColumn<QString>("focus");
    QTest::newRow("downWithoutNumber")
        << QString() << QStringLiteral("down") << 0 << QStringLiteral("browse")
        << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("typingWithoutNumber")
        << QString() << QStringLiteral("typing") << 0 << QStringLiteral("browse")
        << QStringLiteral("bsSkinDBEdit1");
    QTest::newRow("downWithNumber") << QStringLiteral("AB12345678") << QStringLiteral("down") << 1
                                    << QStringLiteral("insert") << QStringLiteral("DBGrid2");
}

// Starts a new header, optionally gives it a number, and presses one key in the item grid. A
// refusal shows in three ways together: no row, lines still in browse, and the focus moved to the
// number box.
void TestItemLines::lineNeedsInvoiceNumber()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, action);
    QFETCH(int, rows);
    QFETCH(QString, lineState);
    QFETCH(QString, focus);
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    // F5 opens the new header, which the comparison below confirms. The books start without one,
    // so the lines have nothing else to belong to.
    press(Qt::Key_F5);
    QCOMPARE(form.headers().state(), DataSetState::Insert);
    if (!invoiceId.isEmpty())
        form.headers().fieldByName(QStringLiteral("INVOICE_ID")).setAsString(invoiceId);
    // The focus change is allowed to finish before the key is sent, so that the key reaches the
    // grid and not the box that had the focus before.
    itemGrid->setFocus();
    settle();

    if (action == QLatin1String("down"))
        press(Qt::Key_Down);
    else
        type(QStringLiteral("7"));

    QCOMPARE(itemGrid->model()->rowCount(), rows);
    QCOMPARE(stateName(form.itemLines()), lineState);
    // The refusal concerns the line alone: the new header stays open in both outcomes.
    QCOMPARE(form.headers().state(), DataSetState::Insert);
    QVERIFY(focused());
    // While a cell is being edited, the focus lies in an editor inside the grid. Such a child
    // counts as "DBGrid2", so the expected name does not depend on whether an editor is open.
    QCOMPARE(itemGrid->isAncestorOf(focused()) ? QStringLiteral("DBGrid2")
                                               : focused()->objectName(),
             focus);
    QCOMPARE(fixture.log.take(), QStringList());
}

// With no header at all there is no invoice number: the first key refuses the line, silently,
// before the header would be put into edit (which on an empty list starts a new header).
void TestItemLines::typingIntoEmptyListChangesNothing()
{
    InvoiceWindowFixture fixture;
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    // Confirms the starting point: without it, an unexpected header in the books would make the
    // later checks on an empty list meaningless.
    QCOMPARE(form.headers().recordCount(), 0);
    itemGrid->setFocus();
    settle();
    fixture.log.take(); // leaving the untouched date box has its own say
    type(QStringLiteral("7"));

    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(form.headers().recordCount(), 0);
    QCOMPARE(form.itemLines().recordCount(), 0);
    QCOMPARE(stateName(form.itemLines()), QStringLiteral("browse"));
    // The refusal sends the clerk to the number box, whose own rule passes an entry without a
    // voucher kind on to the voucher kind box.
    QVERIFY(focused());
    QCOMPARE(focused()->objectName(), QStringLiteral("DBComboBox1"));
}

void TestItemLines::newLineDefaults_data()
{
    QTest::addColumn<QString>("taxKind");
    // Two slashes with nothing between them mean an empty field, which differs from 0. Without a
    // tax kind the line has no tax and no total yet, hence "1/0/0//".
    QTest::addColumn<QString>("figures"); // quantity/price/amount/tax/total
    QTest::newRow("taxExclusive") << QStringLiteral("0") << QStringLiteral("1/0/0/0/0");
    QTest::newRow("noTaxKind") << QString() << QStringLiteral("1/0/0//");
}

void TestItemLines::newLineDefaults()
{
    QFETCH(QString, taxKind);
    QFETCH(QString, figures);
    InvoiceWindowFixture fixture(
        {header(taxKind, 10, 1), line(QStringLiteral("101"), QStringLiteral("筆"), 10, 1)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    press(Qt::Key_F7);
    // Down opens a new line when there is no row below to move to, so the cursor is put on the
    // last line first.
    form.itemLines().last();
    itemGrid->setFocus();
    press(Qt::Key_Down);

    QCOMPARE(form.itemLines().state(), DataSetState::Insert);
    QCOMPARE(itemGrid->model()->rowCount(), 2);
    const RecordSet &l = form.itemLines();
    // The new line takes its number, voucher kind and bill number from the header. "B77" is the
    // default that header() fills in.
    QCOMPARE(value(l, "INVOICE_ID") + u' ' + value(l, "BILL_FLAG") + u' ' + value(l, "BILLID"),
             QStringLiteral("AB00000001 3,三聯式 B77"));
    // Joining both texts and expecting an empty string checks that neither the code nor the name
    // was carried over from the line above.
    QCOMPARE(value(l, "ITEM_ID") + value(l, "ITEM_NAME"), QString());
    QCOMPARE(lineFigures(form), figures);
    QCOMPARE(headerTotals(form), QStringLiteral("10/1/11")); // nothing posted yet
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestItemLines::typedItemCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("known") << QStringLiteral("202") << QStringLiteral("橡皮擦");
    QTest::newRow("unknown") << QStringLiteral("999") << QString();
    // Pasted into a quoted SQL condition, this text would hold for every row and bring back some
    // name. An empty name shows that it was compared as a plain value.
    QTest::newRow("quoteInjection") << QStringLiteral("' or '1'='1") << QString();
    QTest::newRow("statementAfterQuote") << QStringLiteral("x';delete from X--") << QString();
}

// Replaces the code of an existing line and checks the name that follows from it. The line starts
// as "筆", so for an unknown code the old name must be cleared, while the code stays as typed.
void TestItemLines::typedItemCode()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    InvoiceWindowFixture fixture(
        {header(QStringLiteral("0"), 10, 1),
         line(QStringLiteral("101"), QStringLiteral("筆"), 10, 1),
         QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('101', '筆')"),
         QStringLiteral("insert into INVOICE_ITEM (PROD_ID, PROD_NAME) values ('202', '橡皮擦')")});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    press(Qt::Key_F7);
    itemGrid->setFocus();
    // The typing below has to land in the code cell, which is column 0; the name is column 1.
    QCOMPARE(itemGrid->currentIndex().column(), 0);

    type(code);
    // Return hands the cell's text to the record, and the name is looked up at that point, before
    // the line is posted.
    press(Qt::Key_Return);

    const RecordSet &l = form.itemLines();
    QCOMPARE(value(l, "ITEM_ID"), code);
    QCOMPARE(value(l, "ITEM_NAME"), name);
    QCOMPARE(itemGrid->model()->index(0, 1).data().toString(), name);
    QCOMPARE(lineFigures(form),
             QStringLiteral("1/10/10/1/11")); // the amounts are not the look-up's
    // Posting must leave the looked-up name alone, so the name is compared once more afterwards.
    form.itemLines().post();
    QCOMPARE(form.itemLines().state(), DataSetState::Browse);
    QCOMPARE(value(l, "ITEM_NAME"), name);
    QCOMPARE(fixture.log.take(), QStringList());
    // The look-up reads the item list and must not write to it. An unknown code is not added as a
    // new item either.
    QCOMPARE(itemTable(fixture.host.database()),
             QStringList({QStringLiteral("101|筆"), QStringLiteral("202|橡皮擦")}));
}

void TestItemLines::deleteLine_data()
{
    // The answer travels as an int, so that the enum needs no registration as a meta type for the
    // test table.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("totals");
    QTest::newRow("no") << int(MessageBoxes::Answer::No) << 2 << QStringLiteral("30/2/32");
    // The header amount drops by the deleted line's 20.
    QTest::newRow("yes") << int(MessageBoxes::Answer::Yes) << 1 << QStringLiteral("10/1/11");
}

// Asks for the deletion of the second of two lines, once refused and once confirmed. On "yes" the
// totals lose that line's 20, 1 and 21: 30/2/32 becomes 10/1/11.
void TestItemLines::deleteLine()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    QFETCH(QString, totals);
    // Declared before the fixture because the answer callback holds a reference to it. Locals are
    // destroyed in reverse order, so the list outlives the fixture.
    QList<MessageBoxes::Request> asked;
    InvoiceWindowFixture fixture(
        {.books = {header(QStringLiteral("0"), 30, 2),
                   line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1),
                   line(QStringLiteral("A2"), QStringLiteral("乙"), 20, 1)},
         .answer = [&](const MessageBoxes::Request &request) {
             asked << request;
             return MessageBoxes::Answer(answer);
         }});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    form.itemLines().last();
    // The expected totals hold only if the 20 line goes, so the current line is checked before the
    // deletion is asked for.
    QCOMPARE(value(form.itemLines(), "ITEM_ID"), QStringLiteral("A2"));

    trigger(form, "DeleteLine");

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().display, MessageBoxes::Display::Skinned);
    QCOMPARE(asked.first().kind, MessageBoxes::Kind::Confirmation);
    QCOMPARE(asked.first().text, QStringLiteral("確定刪除該筆資料.  Exit now?"));
    QCOMPARE(child<DBGrid>(form, "DBGrid2")->model()->rowCount(), rows);
    QCOMPARE(form.itemLines().recordCount(), rows);
    QCOMPARE(headerTotals(form), totals);
    // Either way the header stays in edit: deleting a line changes the totals on screen but does
    // not save the invoice.
    QCOMPARE(form.headers().state(), DataSetState::Edit);
}

void TestItemLines::cancelLine_data()
{
    QTest::addColumn<bool>("newLine");
    QTest::newRow("editedLineGetsItsValuesBack") << false;
    QTest::newRow("newLineIsRemoved") << true;
}

// Changes a price without posting it and then cancels. Both rows must end in the same state: the
// one original line with its old figures and the header's old totals.
void TestItemLines::cancelLine()
{
    QFETCH(bool, newLine);
    InvoiceWindowFixture fixture({header(QStringLiteral("0"), 10, 1),
                                  line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    press(Qt::Key_F7);
    RecordSet &l = form.itemLines();
    // append() opens a second line and edit() reopens the first. The cancel has to drop the former
    // altogether and restore the values of the latter.
    if (newLine)
        l.append();
    else
        l.edit();
    l.fieldByName(QStringLiteral("ITEM_PRICE")).setAsFloat(50);

    trigger(form, "CancelLine");

    QCOMPARE(l.state(), DataSetState::Browse);
    QCOMPARE(l.recordCount(), 1);
    QCOMPARE(value(l, "ITEM_ID"), QStringLiteral("A1"));
    QCOMPARE(lineFigures(form), QStringLiteral("1/10/10/1/11"));
    QCOMPARE(headerTotals(form), QStringLiteral("10/1/11"));
    QCOMPARE(fixture.log.take(), QStringList());
}

void TestItemLines::pickItem_data()
{
    QTest::addColumn<QString>("invoiceId");
    QTest::addColumn<QString>("typed"); // into the code cell before the pick
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("focus");
    QTest::newRow("pickStartsFirstLine")
        << QStringLiteral("AB12345678") << QString() << true << 1 << QStringLiteral("DBGrid2");
    // "2" is still in the cell editor when the pick is made. The picked "202" must win over it,
    // even when the cell is left afterwards.
    QTest::newRow("pickReplacesTypedCode") << QStringLiteral("AB12345678") << QStringLiteral("2")
                                           << true << 1 << QStringLiteral("DBGrid2");
    QTest::newRow("cancelledPickAddsNothing")
        << QStringLiteral("AB12345678") << QString() << false << 0 << QStringLiteral("DBGrid2");
    QTest::newRow("noNumberNoLine")
        << QString() << QString() << true << 0 << QStringLiteral("bsSkinDBEdit1");
}

// Picks the second item through the dialog for a header that has no lines yet. A line appears only
// if the pick is confirmed and the header has a number; otherwise the grid stays empty.
void TestItemLines::pickItem()
{
    QFETCH(QString, invoiceId);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(int, rows);
    QFETCH(QString, focus);
    InvoiceWindowFixture fixture({item(QStringLiteral("101"), QStringLiteral("筆")),
                                  item(QStringLiteral("202"), QStringLiteral("橡皮擦"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    press(Qt::Key_F5);
    // The voucher kind is set here because the new line copies it, which the last checks compare.
    form.headers().fieldByName(QStringLiteral("BILL_FLAG")).setAsString(QStringLiteral("3,三聯式"));
    form.headers().fieldByName(QStringLiteral("INVOICE_ID")).setAsString(invoiceId);
    itemGrid->setFocus();
    settle();
    if (!typed.isEmpty())
        type(typed);

    QString shownTitle;
    // Registered ahead of the click, since the dialog does not exist yet. The title is kept in a
    // local and compared after the dialog has closed.
    whenShown("Frmgetdata", [&](QDialog &dialog) {
        shownTitle = dialog.windowTitle();
        // The dialog browses the item master list itself: the second row is "202".
        auto *results = child<DBGrid>(dialog, "DBGrid1");
        QTest::keyClick(results, Qt::Key_Down);
        QTest::keyClick(results, confirm ? Qt::Key_Return : Qt::Key_Escape);
        if (!confirm)
            child<QPushButton>(dialog, "BDCMDNOT")->click();
    });
    clickEllipsis(form);
    settle();
    if (!typed.isEmpty()) {
        // The dialog took the keyboard, so the main window must have it back before the Tab, or
        // the key would not reach the cell.
        form.activateWindow();
        QVERIFY(hasKeyboard(&form));
        press(Qt::Key_Tab); // leaving the cell stores nothing of what was typed before the pick
    }

    QCOMPARE(shownTitle, QStringLiteral("資料查詢擷取"));
    QCOMPARE(itemGrid->model()->rowCount(), rows);
    // This holds for the cancelled pick too, because Down has already moved the cursor when Escape
    // follows.
    QCOMPARE(form.itemMaster().recNo(), 2); // the pick moved the list itself
    QWidget *focus_ = form.focusWidget();   // the window's own, whether or not it is active again
    QVERIFY(focus_);
    QCOMPARE(itemGrid->isAncestorOf(focus_) ? QStringLiteral("DBGrid2") : focus_->objectName(),
             focus);
    QCOMPARE(fixture.log.take(), QStringList());
    // Without a line there is no record whose fields could be read, so the comparisons below would
    // not apply.
    if (rows == 0) {
        QCOMPARE(form.itemLines().state(), DataSetState::Browse);
        return;
    }
    const RecordSet &l = form.itemLines();
    QCOMPARE(l.state(), DataSetState::Insert);
    QCOMPARE(value(l, "ITEM_ID") + u'=' + value(l, "ITEM_NAME"), QStringLiteral("202=橡皮擦"));
    QCOMPARE(value(l, "INVOICE_ID") + u' ' + value(l, "BILL_FLAG"),
             QStringLiteral("AB12345678 3,三聯式"));
    // These are the starting figures of a new line. The pick supplies the code and the name and no
    // price.
    QCOMPARE(lineFigures(form), QStringLiteral("1/0/0/0/0"));
}

// A pick changes a line as typing does: under the edit right of the header. Without it the
// line keeps its code and nothing stays in edit.
void TestItemLines::pickWithoutEditRightChangesNothing()
{
    InvoiceWindowFixture fixture(
        {.books = {header(QStringLiteral("0"), 10, 1),
                   line(QStringLiteral("101"), QStringLiteral("筆"), 10, 1),
                   item(QStringLiteral("101"), QStringLiteral("筆")),
                   item(QStringLiteral("202"), QStringLiteral("橡皮擦"))},
         .rights = {{QStringLiteral("S_EDIT"), 0}}});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    itemGrid->setFocus();
    settle();
    whenShown("Frmgetdata", [](QDialog &dialog) {
        auto *results = child<DBGrid>(dialog, "DBGrid1");
        QTest::keyClick(results, Qt::Key_Down);
        QTest::keyClick(results, Qt::Key_Return);
    });
    clickEllipsis(form);
    settle();

    // Exactly one message is expected. The refusal comes before the header is put into edit, as
    // the next two states show.
    QCOMPARE(fixture.log.take(), QStringList{QStringLiteral("plain: 權限不足...!")});
    QCOMPARE(form.headers().state(), DataSetState::Browse);
    QCOMPARE(stateName(form.itemLines()), QStringLiteral("browse"));
    QCOMPARE(value(form.itemLines(), "ITEM_ID") + u'=' + value(form.itemLines(), "ITEM_NAME"),
             QStringLiteral("101=筆"));
}

void TestItemLines::copyTaxItems()
{
    // "101" is already an item under another name; "T9" and "T10" are new.
    InvoiceWindowFixture fixture({item(QStringLiteral("101"), QStringLiteral("鉛筆")),
                                  taxItem(QStringLiteral("101"), QStringLiteral("稅項筆")),
                                  taxItem(QStringLiteral("T9"), QStringLiteral("運費")),
                                  taxItem(QStringLiteral("T10"), QStringLiteral("代收款"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // "101" keeps its own name 鉛筆 because the copy adds missing codes and does not overwrite
    // existing ones.
    const QStringList copied{QStringLiteral("101|鉛筆"), QStringLiteral("T10|代收款"),
                             QStringLiteral("T9|運費")};

    // The second round repeats the copy with all the codes present. It must add nothing and raise
    // no duplicate error, and the list then shows 3 rows from the start.
    for (int time = 1; time <= 2; ++time) {
        QList<int> rowsShown;
        // The handler is registered anew in each round, because the window is destroyed on closing
        // and the next click creates another.
        whenShown("FormITEM", [&](QDialog &window) {
            QCOMPARE(window.size(), QSize(397, 315));
            rowsShown << child<DBGrid>(window, "DBGrid1")->model()->rowCount();
            child<DBNavigator>(window, "DBNavigator1")->button(DataAction::Refresh)->click();
            rowsShown << child<DBGrid>(window, "DBGrid1")->model()->rowCount();
            child<QPushButton>(window, "SpeedButton1")->click();
        });
        child<QToolButton>(form, "SpeedButton3")->click();
        settle();
        QVERIFY2(!form.findChild<QDialog *>(QStringLiteral("FormITEM")),
                 "the window goes when it closes");
        QCOMPARE(itemTable(fixture.host.database()), copied);
        // The list as loaded until the navigator's refresh reads the copied rows.
        QCOMPARE(rowsShown, (time == 1 ? QList<int>{1, 3} : QList<int>{3, 3}));
    }
    QCOMPARE(fixture.log.take(), QStringList());
}

// Walks one open item window through five changes and notes the table and the messages after each.
// The texts are compared at the end, when the window is closed.
void TestItemLines::itemMasterChanges()
{
    InvoiceWindowFixture fixture({item(QStringLiteral("101"), QStringLiteral("筆"))});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    QStringList steps;

    whenShown("FormITEM", [&](QDialog &window) {
        DBNavigator &nav = *child<DBNavigator>(window, "DBNavigator1");
        // Builds "step table messages". Taking the log here leaves it empty for the next step, and
        // a step without messages ends in a blank, as in "added 101|筆,x';drop--|引號 ".
        auto record = [&](const QString &step) {
            steps << step + u' ' + itemTable(fixture.host.database()).join(u',') + u' ' +
                         fixture.log.take().join(u'|');
        };
        child<DBGrid>(window, "DBGrid1")->setFocus();
        // A row without a code is refused before anything reaches the database.
        nav.button(DataAction::New)->click();
        nav.button(DataAction::Save)->click();
        record(QStringLiteral("noCode"));
        nav.button(DataAction::Cancel)->click();

        // Enter goes on to the next cell; the post is applied at once.
        nav.button(DataAction::New)->click();
        // A code containing a quote has to be stored as it is, which shows that the value is not
        // read as part of the statement.
        type(QStringLiteral("x';drop--"));
        press(Qt::Key_Return);
        QCOMPARE(child<DBGrid>(window, "DBGrid1")->currentIndex().column(), 1);
        type(QStringLiteral("引號"));
        nav.button(DataAction::Save)->click();
        record(QStringLiteral("added"));

        // A code the table already has: the database's refusal is shown and the row stays
        // pending until it is corrected.
        nav.button(DataAction::New)->click();
        press(Qt::Key_Tab, Qt::ShiftModifier); // back to the code
        type(QStringLiteral("101"));
        nav.button(DataAction::Save)->click();
        record(QStringLiteral("duplicate"));
        // The grid has 3 rows while the table has 2: the refused row is still in the list.
        QCOMPARE(child<DBGrid>(window, "DBGrid1")->model()->rowCount(), 3);
        // Edit reopens the refused row, so the new code replaces the duplicate and Save tries the
        // same row again. No name was typed for it, hence "102|" in the expected text.
        nav.button(DataAction::Edit)->click();
        form.itemMaster().fieldByName(QStringLiteral("PROD_ID")).setAsString(QStringLiteral("102"));
        nav.button(DataAction::Save)->click();
        record(QStringLiteral("corrected"));

        // The cursor stands on the corrected row, so "101" has to be found first or the wrong item
        // would be deleted.
        QVERIFY(form.itemMaster().locate(QStringLiteral("PROD_ID"), {QStringLiteral("101")}));
        nav.button(DataAction::Delete)->click();
        record(QStringLiteral("deleted"));
        child<QPushButton>(window, "SpeedButton1")->click();
    });
    child<QToolButton>(form, "SpeedButton3")->click();
    settle();

    // A check that fails inside the handler returns from the handler alone, so the count tells
    // whether all five steps were reached.
    QCOMPARE(steps.size(), 5);
    QCOMPARE(steps.at(0),
             QStringLiteral("noCode 101|筆 error: Field '項目代號' must have a value."));
    QCOMPARE(steps.at(1), QStringLiteral("added 101|筆,x';drop--|引號 "));
    // The database words the error itself, so only its beginning and the name of the violated key
    // are compared.
    QVERIFY2(steps.at(2).startsWith(QStringLiteral("duplicate 101|筆,x';drop--|引號 error: ")) &&
                 steps.at(2).contains(QLatin1String("PK_INVOICE_ITEM")),
             qPrintable(steps.at(2)));
    QCOMPARE(steps.at(3), QStringLiteral("corrected 101|筆,102|,x';drop--|引號 "));
    QCOMPARE(steps.at(4), QStringLiteral("deleted 102|,x';drop--|引號 dialog: Delete record?"));
}

// Makes the database refuse the copy and checks that the item window stays closed, the error is
// shown once and neither the table nor the loaded list has changed.
void TestItemLines::failedCopyOpensNothing()
{
    // The order of the statements matters: "101" goes in before the trigger that refuses inserts
    // exists, and the exception has to exist before the trigger that names it.
    InvoiceWindowFixture fixture(
        {item(QStringLiteral("101"), QStringLiteral("筆")),
         taxItem(QStringLiteral("T9"), QStringLiteral("運費")),
         QStringLiteral("create exception NO_NEW_ITEMS 'no new items'"),
         QStringLiteral("create trigger REFUSE_ITEMS for INVOICE_ITEM before insert as begin "
                        "exception NO_NEW_ITEMS; end")});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    bool opened = false;
    // The timer waits for a window that should not come. The QPointer turns null if the timer has
    // already gone, so the delete below is valid either way, and no callback is left holding a
    // reference to the local flag.
    QPointer<QTimer> watch = whenShown("FormITEM", [&](QDialog &) { opened = true; });

    child<QToolButton>(form, "SpeedButton3")->click();
    settle();
    delete watch;

    QVERIFY(!opened);
    const QStringList shown = fixture.log.take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("error: ")) &&
                 shown.first().contains(QLatin1String("no new items")),
             qPrintable(shown.first()));
    QCOMPARE(itemTable(fixture.host.database()), QStringList{QStringLiteral("101|筆")});
    QCOMPARE(form.itemMaster().recordCount(), 1);
}

void TestItemLines::numbersTheBooksCannotKeepRefused_data()
{
    QTest::addColumn<int>("column"); // 2 quantity, 3 price
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // %1 is the column's caption and %2 the text as typed, so "inf" in the price gives 「單價」 and
    // 「inf」.
    const QString notFinite =
        QStringLiteral("error: 「%1」的值「%2」不是有限的數值，帳冊無法存放，請輸入一般的數字.");
    // %1 names the figure that went out of range, not the cell that was typed in. The last row
    // shows the difference: 9600000000000000 has 16 digits and passes as an amount, but a tax of
    // 400000000000000 or more brings the total to 17 digits.
    const QString beyond = QStringLiteral(
        "error: %1超出帳冊能記載的範圍：金額最多只能有 16 位整數（國字大寫寫到仟兆）。請改用較小的數量或單價.");
    QTest::newRow("quantityNaN") << 2 << "NaN" << notFinite.arg("數量", "NaN");
    QTest::newRow("priceInfinity") << 3 << "inf" << notFinite.arg("單價", "inf");
    QTest::newRow("quantityNegativeInfinity") << 2 << "-inf" << notFinite.arg("數量", "-inf");
    // Finite, but ten of them overflow the amount.
    QTest::newRow("quantity1e308") << 2 << "1e308" << beyond.arg("項目金額");
    // With a quantity of 1 the amount is -1e308, which is still finite. It is refused for its
    // size, so the limit holds for negative figures as well.
    QTest::newRow("priceMinus1e308") << 3 << "-1e308" << beyond.arg("項目金額");
    // An amount within reach whose tax takes the total past what the capitals can write.
    QTest::newRow("priceWhoseTotalIsPast") << 3 << "9600000000000000" << beyond.arg("項目總額");
}

// A quantity or price whose figures the books could not keep is refused as it is entered: the
// line and the header keep what they had, and F8 stores nothing of it.
void TestItemLines::numbersTheBooksCannotKeepRefused()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    InvoiceWindowFixture fixture({header(QStringLiteral("0"), 10, 1),
                                  line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    // The stored state before any key is pressed, to compare with after the refused save.
    const QStringList books = storedFigures(fixture.host.database());
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    press(Qt::Key_F7);
    itemGrid->setFocus();
    tabToColumn(*itemGrid, column);

    type(typed);
    press(Qt::Key_Tab);

    QCOMPARE(fixture.log.take(), QStringList{shown});
    QCOMPARE(lineFigures(form), QStringLiteral("1/10/10/1/11"));
    QCOMPARE(headerTotals(form), QStringLiteral("10/1/11"));
    // The editor must still be open, as its text is compared next and the save below reads it
    // again.
    QVERIFY(itemGrid->cellEditor());
    QCOMPARE(itemGrid->cellEditor()->text(), typed); // left for the clerk to correct
    QCOMPARE(itemGrid->currentIndex().column(), column);

    // The save takes the cell's text once more, and refuses it the same way.
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList{shown});
    QCOMPARE(storedFigures(fixture.host.database()), books);

    // Dropped, the line saves as it was.
    press(Qt::Key_Escape);
    press(Qt::Key_F8);
    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    // 壹拾壹 is 11 in Chinese capitals and matches the header's total, so the figures and the written
    // amount agree after the save.
    QCOMPARE(storedFigures(fixture.host.database()),
             QStringList({QStringLiteral("10|1|11|壹拾壹"), QStringLiteral("甲|1|10|10|1|11")}));
}

void TestItemLines::itemNameKeptToItsWidth_data()
{
    QTest::addColumn<bool>("paste"); // with Ctrl+V over a name begun, or typed key by key
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>(
        "shown"); // ITEM_NAME takes 50 Big5 bytes, two for a Chinese character
    // 80 ASCII characters take 80 bytes and 30 Chinese ones take 60, so both texts exceed the 50
    // bytes and have to be cut or refused.
    const QString ascii80 = QStringLiteral("0123456789").repeated(8);
    const QString chinese30 = QStringLiteral("甲乙丙丁戊己庚辛壬癸").repeated(3);
    QTest::newRow("typedStopsAtFifty") << false << ascii80 << ascii80.left(50);
    QTest::newRow("typedChineseStopsAtTwentyFive") << false << chinese30 << chinese30.left(25);
    // "A" and 24 Chinese characters make 1 + 48 = 49 bytes. One more would need 51, so the last
    // byte stays unused rather than holding half a character.
    QTest::newRow("typedMixedNeverHalfACharacter")
        << false << u'A' + chinese30 << u'A' + chinese30.left(24);
    // A paste that would not fit is refused whole, not cut.
    QTest::newRow("pastedTooLongRefused") << true << ascii80 << QStringLiteral("x");
    // 26 characters take 52 bytes, just over the limit, and the begun "x" stays. The row below
    // uses 25, which fill the 50 bytes exactly.
    QTest::newRow("pastedChineseTooLongRefused")
        << true << chinese30.left(26) << QStringLiteral("x");
    QTest::newRow("pastedFits") << true << chinese30.left(25) << chinese30.left(25);
}

// The item grid's name cell takes no more than the books store, as the header's bound boxes do:
// what is shown is what F8 stores.
void TestItemLines::itemNameKeptToItsWidth()
{
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    InvoiceWindowFixture fixture({header(QStringLiteral("0"), 10, 1),
                                  line(QStringLiteral("A1"), QStringLiteral("甲"), 10, 1)});
    QVERIFY(fixture.isOpen());
    InvoiceWindow &form = fixture.form();
    auto *itemGrid = child<DBGrid>(form, "DBGrid2");
    press(Qt::Key_F7);
    itemGrid->setFocus();
    tabToColumn(*itemGrid, 1);

    if (paste) {
        QGuiApplication::clipboard()->setText(input);
        // The clerk starts the name, then pastes over it.
        type(QStringLiteral("x"));
        // With the whole text selected, a paste that fits replaces the "x". A refused one must
        // leave it standing, selection and all.
        selectAll();
        press(Qt::Key_V, Qt::ControlModifier);
    } else {
        type(input);
    }
    QVERIFY(itemGrid->cellEditor());
    QCOMPARE(itemGrid->cellEditor()->text(), shown);
    // Saved with the cell still open, so F8 has to take over the editor's text first. The same
    // text is then expected in the record and in the table.
    press(Qt::Key_F8);

    QCOMPARE(fixture.log.take(), QStringList());
    QCOMPARE(stateName(form.headers()), QStringLiteral("browse"));
    QCOMPARE(value(form.itemLines(), "ITEM_NAME"), shown);
    QCOMPARE(fixture.host.database().rows(QStringLiteral("select ITEM_NAME from OUTVOICE_ITEMSUB")),
             QStringList{shown});
}

// Provides main() with a QApplication, which the widgets need, and runs the test slots. The
// generated moc code is included below because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestItemLines)
#include "tst_itemlines.moc"
