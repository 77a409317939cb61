/*
 * Removes an invoice's rows from its three tables by number and voucher kind, and reads that key
 * from a header record. The deletes run either in a transaction opened here or in the caller's, as
 * when InvoiceSave::save clears the old rows before inserting the new ones.
 */
#include "invoice/store/InvoiceDeletion.h"

#include "data/Connection.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"
#include "invoice/store/SaveParticipant.h"

InvoiceKey headerKey(const RecordSet &header)
{
    return {header.fieldByName(Column::invoiceId).asString(),
            header.fieldByName(Column::billFlag).asString()};
}

namespace InvoiceDeletion {

void remove(Connection &connection, const InvoiceKey &key, SaveParticipant *participant)
{
    Transaction transaction(connection);
    // An exception here leaves before the deletes and the commit.
    if (participant)
        participant->prepareDelete(connection, key, QDateTime::currentDateTime());
    deleteRows(connection, key);
    transaction.commit();
}

void deleteRows(Connection &connection, const InvoiceKey &key)
{
    Statement statement(connection);
    for (const char *table : {"OUTVOICE_MASTER", "OUTVOICE_SUB", "OUTVOICE_ITEMSUB"}) {
        // A table name cannot be a parameter, so it is inserted from the fixed list.
        statement.setSql(
            QStringLiteral(
                "delete from %1 where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG")
                .arg(QLatin1String(table)));
        statement.setParam(QStringLiteral("INVOICE_ID"), key.invoiceId);
        statement.setParam(QStringLiteral("BILL_FLAG"), key.billFlag);
        statement.execute();
    }
}

} // namespace InvoiceDeletion
