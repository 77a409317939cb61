/*
 * Plays a clerk's input on the invoice window with simulated keys and clicks. The typing helpers
 * name no target, so the focus has to be on the right control before text is sent. enterInvoice()
 * chains the steps: header, number, then the item line.
 */
#include "support/InvoiceEntry.h"

#include "invoice/window/InvoiceWindow.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace InvoiceEntry {

void focusOn(QWidget *control)
{
    control->setFocus();
    settle();
}

// The box must already have the focus; an empty text just clears it.
void retype(const QString &text)
{
    selectAll();
    press(Qt::Key_Delete);
    type(text);
}

void clickG(InvoiceWindow &form)
{
    QTest::mouseClick(child<QToolButton>(form, "SpeedButton4"), Qt::LeftButton);
    settle();
}

void startInvoice(InvoiceWindow &form, const QString &kindKey)
{
    press(Qt::Key_F5);
    focusOn(child<QLineEdit>(form, "MaskEdit1"));
    selectAll();
    type(QStringLiteral("20240305"));
    focusOn(child<DBComboBox>(form, "DBComboBox1"));
    retype(kindKey);
    press(Qt::Key_Tab);
}

void enterLine(InvoiceWindow &form)
{
    focusOn(child<DBGrid>(form, "DBGrid2"));
    type(QStringLiteral("A1"));
    press(Qt::Key_Return);
    // Nothing is typed between these two Returns; the quantity 2 and price 50 that follow make
    // 100.
    press(Qt::Key_Return);
    type(QStringLiteral("2"));
    press(Qt::Key_Return);
    type(QStringLiteral("50"));
    press(Qt::Key_Return);
}

void enterInvoice(InvoiceWindow &form, const QString &kindKey, const QString &number)
{
    startInvoice(form, kindKey);
    // An empty number means the G button is clicked instead of typing into the number box.
    if (number.isEmpty()) {
        clickG(form);
    } else {
        focusOn(child<DBEdit>(form, "bsSkinDBEdit1"));
        type(number);
        press(Qt::Key_Tab);
    }
    enterLine(form);
}

} // namespace InvoiceEntry
