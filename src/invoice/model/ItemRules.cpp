/*
 * Fills new invoice lines from their header, and looks up or extends the item master table. Both
 * SQL functions reuse the caller's statement, so its previous result and text are dropped first.
 */
#include "invoice/model/ItemRules.h"

#include "data/Field.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"

namespace ItemRules {

void setNewLineDefaults(const RecordSet &header, RecordSet &lines)
{
    auto copy = [&](const QString &name) {
        lines.fieldByName(name).setAsString(header.fieldByName(name).asString());
    };
    copy(QStringLiteral("INVOICE_ID"));
    copy(QStringLiteral("BILL_FLAG"));
    lines.fieldByName(Column::itemQty).setAsFloat(1);
    lines.fieldByName(Column::itemPrice).setAsFloat(0);
    // Still needed after the two recomputations above: with no tax kind selected, CalcItemLine
    // returns without writing an amount.
    lines.fieldByName(Column::itemAmt).setAsFloat(0);
    copy(QStringLiteral("BILLID"));
}

QString itemName(Statement &query, const QString &code)
{
    query.close();
    query.clear();
    query.add(QStringLiteral("select PROD_NAME from INVOICE_ITEM where PROD_ID = :PROD_ID"));
    query.setParam(QStringLiteral("PROD_ID"), code);
    return query.firstValue().toString();
}

void copyTaxItems(Statement &statement)
{
    statement.close();
    statement.clear();
    statement.add(QStringLiteral("insert into INVOICE_ITEM(PROD_ID, PROD_NAME) "));
    statement.add(QStringLiteral(" SELECT TAX_ITEM_NO, TAX_ITEM_NAME "));
    statement.add(QStringLiteral("FROM NTAX_ITEM "));
    // With tax items A and B and A already in the master list, only B is inserted.
    statement.add(QStringLiteral(" WHERE TAX_ITEM_NO NOT IN (SELECT PROD_ID FROM INVOICE_ITEM) "));
    statement.execute();
}

} // namespace ItemRules
