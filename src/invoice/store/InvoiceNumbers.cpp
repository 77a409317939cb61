#include "invoice/store/InvoiceNumbers.h"

#include "data/Statement.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberRange.h"

#include <algorithm>

namespace InvoiceNumbers {

QString nextOfMonth(Connection &connection, const QString &date)
{
    // The greatest number of the month, read from the top of the month-and-number index
    // (IX_OUTVOICE_MASTER_MONTH_NUMBER) instead of from every invoice of the month. Only dates
    // of at least a month's seven characters can start with one, as the month's own do.
    Statement query(connection);
    query.add(QStringLiteral("select first 1 INVOICE_ID from OUTVOICE_MASTER"));
    query.add(QStringLiteral(
        "where substring(INVOICE_DATE from 1 for 7) || INVOICE_ID starting with :MONTH"));
    query.add(QStringLiteral("  and char_length(INVOICE_DATE) >= 7"));
    query.add(QStringLiteral("order by substring(INVOICE_DATE from 1 for 7) || INVOICE_ID desc"));
    query.setParam(QStringLiteral("MONTH"), date.left(7));
    const QString greatest = query.firstValue().toString();
    return greatest.left(2) +
           ENumberRange::eightDigits(qint64(ENumberRange::numberOf(greatest.mid(2, 8))) + 1);
}

QString latestElectronicDate(Connection &connection)
{
    // The latest date of each table, read backwards along its date index until the first
    // electronic invoice, rather than over every row of both tables.
    const auto latestOf = [&connection](const QString &table, const QString &kindColumn) {
        Statement query(connection);
        query.add(QStringLiteral("select first 1 INVOICE_DATE from %1").arg(table));
        query.add(QStringLiteral("where %1 starting with :KIND and INVOICE_DATE is not null")
                      .arg(kindColumn));
        query.add(QStringLiteral("order by INVOICE_DATE desc"));
        query.setParam(QStringLiteral("KIND"), Records::electronicKindCode);
        return query.firstValue().toString();
    };
    return std::max(latestOf(QStringLiteral("SAL_MASTER"), QStringLiteral("INVOICE_CLASS")),
                    latestOf(QStringLiteral("OUTVOICE_MASTER"), QStringLiteral("BILL_FLAG")));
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
