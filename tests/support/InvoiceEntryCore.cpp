#include "support/InvoiceEntry.h"

#include "support/TestBooks.h"
#include "support/TestDatabase.h"

namespace InvoiceEntry {

QString header(const QString &number, const QString &billFlag, const QString &date,
               const QString &delFlag)
{
    return TestBooks::header(number, billFlag,
                             {{QStringLiteral("INVOICE_DATE"), date},
                              {QStringLiteral("ACC_DATE"), date},
                              {QStringLiteral("DEL_FLAG"), delFlag},
                              {QStringLiteral("DEL_DATE"), QStringLiteral("")},
                              {QStringLiteral("TAX_KIND"), QStringLiteral("0")},
                              {QStringLiteral("INVOICE_AMT"), 10},
                              {QStringLiteral("INVOICE_TAX"), 1},
                              {QStringLiteral("INVOICE_MONEY"), 11},
                              {QStringLiteral("CUST_ID"), QStringLiteral("C1")}});
}

QString line(const QString &number, const QString &billFlag, const QString &itemId)
{
    return TestBooks::line(number, billFlag,
                           {{QStringLiteral("ITEM_ID"), itemId},
                            {QStringLiteral("ITEM_QTY"), 1},
                            {QStringLiteral("ITEM_PRICE"), 10},
                            {QStringLiteral("ITEM_AMT"), 10},
                            {QStringLiteral("ITEM_TAX"), 1},
                            {QStringLiteral("ITEM_MONEY"), 11}});
}

namespace {

QString rangeOfAB(const QString &currNumer, const QString &state, const QString &from,
                  const QString &to)
{
    return TestBooks::insert(QStringLiteral("EINVOICE_WORD"),
                             {{QStringLiteral("MCH_NO"), QStringLiteral("ZZZZ")},
                              {QStringLiteral("EWORD"), QStringLiteral("AB")},
                              {QStringLiteral("CURR_NUMER"), currNumer},
                              {QStringLiteral("STATE"), state},
                              {QStringLiteral("INI_DATE"), from},
                              {QStringLiteral("END_DATE"), to}});
}

} // namespace

QString range(const QString &currNumer, const QString &state)
{
    return rangeOfAB(currNumer, state, QStringLiteral("2024/03/01"), QStringLiteral("2024/04/30"));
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

QStringList paperInvoiceWithFreeRange(bool withLine)
{
    const QString number = QStringLiteral("AB00000050");
    QStringList rows{
        TestBooks::header(number, ThreePart,
                          {{QStringLiteral("INVOICE_DATE"), QStringLiteral("2024/01/10")},
                           {QStringLiteral("CUST_ID"), QStringLiteral("C1")}}),
        rangeOfAB(QStringLiteral("00000100"), QStringLiteral("B"), QStringLiteral("2024/01/01"),
                  QStringLiteral("2024/02/29"))};
    if (withLine)
        rows << TestBooks::line(
            number, ThreePart,
            {{QStringLiteral("ITEM_ID"), QStringLiteral("A1")}, {QStringLiteral("ITEM_AMT"), 100}});
    return rows;
}

QStringList stepsTakingNumberByG()
{
    return {QStringLiteral("key:F7"),
            QStringLiteral("focus:DBComboBox1"),
            QStringLiteral("key:Home"),
            QStringLiteral("key:Shift+End"),
            QStringLiteral("key:Delete"),
            QStringLiteral("type:6"),
            QStringLiteral("key:Tab"),
            QStringLiteral("click:SpeedButton4"),
            QStringLiteral("show:bsSkinDBEdit1")};
}

QStringList stepsHoldingRange()
{
    return stepsTakingNumberByG() + QStringList{QStringLiteral("focus:DBEdit4"),
                                                QStringLiteral("type:XYZ"), QStringLiteral("hold")};
}

} // namespace InvoiceEntry
