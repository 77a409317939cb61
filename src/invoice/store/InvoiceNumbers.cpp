#include "invoice/store/InvoiceNumbers.h"

#include "data/Statement.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberRange.h"

namespace InvoiceNumbers {

QString nextOfMonth(Connection &connection, const QString &date)
{
    Statement query(connection);
    query.add(QStringLiteral("select max(INVOICE_ID) from OUTVOICE_MASTER"));
    query.add(QStringLiteral("where INVOICE_DATE starting with :MONTH"));
    query.setParam(QStringLiteral("MONTH"), date.left(7));
    const QString greatest = query.firstValue().toString();
    return greatest.left(2) +
           ENumberRange::eightDigits(qint64(ENumberRange::numberOf(greatest.mid(2, 8))) + 1);
}

QString latestElectronicDate(Connection &connection)
{
    Statement query(connection);
    query.add(QStringLiteral("select max(INVOICE_DATE) from ("));
    query.add(QStringLiteral(
        "  select INVOICE_DATE from SAL_MASTER where INVOICE_CLASS starting with :KIND"));
    query.add(QStringLiteral("  union all"));
    query.add(QStringLiteral(
        "  select INVOICE_DATE from OUTVOICE_MASTER where BILL_FLAG starting with :KIND)"));
    query.setParam(QStringLiteral("KIND"), Records::electronicKindCode);
    return query.firstValue().toString();
}

bool isStored(Connection &connection, const QString &invoiceId)
{
    Statement query(connection);
    query.add(
        QStringLiteral("select first 1 1 from OUTVOICE_MASTER where INVOICE_ID = :INVOICE_ID"));
    query.setParam(QStringLiteral("INVOICE_ID"), invoiceId);
    query.open();
    const bool found = query.next();
    query.close();
    return found;
}

} // namespace InvoiceNumbers
