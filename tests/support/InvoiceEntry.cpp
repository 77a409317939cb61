#include "support/InvoiceEntry.h"

#include "invoice/window/InvoiceWindow.h"
#include "support/TestDatabase.h"
#include "support/WindowTesting.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace InvoiceEntry {

QString header(const QString &number, const QString &billFlag, const QString &date,
               const QString &delFlag)
{
    return QStringLiteral(
               "insert into OUTVOICE_MASTER (INVOICE_DATE, ACC_DATE, BILL_FLAG, INVOICE_ID, DEL_FLAG, DEL_DATE, TAX_KIND, "
               "INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY, CUST_ID) values ('%1', '%1', '%2', '%3', '%4', '', '0', "
               "10, 1, 11, 'C1')")
        .arg(date, billFlag, number, delFlag);
}

QString line(const QString &number, const QString &billFlag, const QString &itemId)
{
    return QStringLiteral(
               "insert into OUTVOICE_ITEMSUB (INVOICE_ID, BILL_FLAG, ITEM_ID, ITEM_QTY, ITEM_PRICE, ITEM_AMT, "
               "ITEM_TAX, ITEM_MONEY) values ('%1', '%2', '%3', 1, 10, 10, 1, 11)")
        .arg(number, billFlag, itemId);
}

QString range(const QString &currNumer, const QString &state)
{
    return QStringLiteral(
               "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) values "
               "('ZZZZ', 'AB', '%1', '%2', '2024/03/01', '2024/04/30')")
        .arg(currNumer, state);
}

QStringList books(const TestDatabase &db)
{
    QStringList invoices;
    const QStringList headers = db.rows(QStringLiteral(
        "select INVOICE_ID, BILL_FLAG, DEL_FLAG, INVOICE_AMT, INVOICE_TAX, INVOICE_MONEY from OUTVOICE_MASTER order by 1, 2"));
    for (const QString &row : headers) {
        const QStringList h = row.split(u'|');
        const QString where =
            QStringLiteral(" where INVOICE_ID = '%1' and BILL_FLAG = '%2' order by 1")
                .arg(h[0], h[1]);
        invoices
            << QStringLiteral("%1 %2 %3: %4/%5/%6; %7; %8")
                   .arg(
                       h[0], h[1], h[2], h[3], h[4], h[5],
                       db.rows(
                             QStringLiteral(
                                 "select ITEM_ID, ITEM_QTY, ITEM_PRICE, ITEM_AMT, TAX_KIND from OUTVOICE_ITEMSUB") +
                             where)
                           .join(u','),
                       db.rows(
                             QStringLiteral(
                                 "select MASTERBILLID, INVOICE_DATE, CHG_DATE from OUTVOICE_SUB") +
                             where)
                           .join(u','));
    }
    return invoices;
}

QString rangeRow(const TestDatabase &db)
{
    return db.rows(QStringLiteral("select STATE, CURR_NUMER from EINVOICE_WORD")).join(u',');
}

void focusOn(QWidget *control)
{
    control->setFocus();
    settle();
}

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
    press(Qt::Key_Return);
    type(QStringLiteral("2"));
    press(Qt::Key_Return);
    type(QStringLiteral("50"));
    press(Qt::Key_Return);
}

void enterInvoice(InvoiceWindow &form, const QString &kindKey, const QString &number)
{
    startInvoice(form, kindKey);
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
