#include "invoice/details/DocumentCandidates.h"

#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/model/Records.h"

#include <cmath>
#include <limits>

namespace DocumentCandidates {

namespace {

// One branch of the candidate statement: a document table, its party, one form of "no
// invoice number yet". A document that a stored invoice in force links is invoiced already,
// whatever the suite has marked: a row typed by hand names only the document number, so it
// counts for a document of either kind. The links of a voided invoice free their documents.
QString branch(const char *table, const char *noNumber)
{
    return QStringLiteral(
               "select d.FLAG, d.BILL_DATE, d.MASTERBILLID, d.TOTAL_MONEY from %1 d\r\n"
               "where d.CUST_ID = :%2 and d.INVOICE_NUM %3\r\n"
               "  and not exists (select 1 from OUTVOICE_SUB s\r\n"
               "    join OUTVOICE_MASTER m on m.INVOICE_ID = s.INVOICE_ID and m.BILL_FLAG = s.BILL_FLAG\r\n"
               "    where s.MASTERBILLID = d.MASTERBILLID\r\n"
               "      and (s.FLAG = d.FLAG or coalesce(s.FLAG, '') = '')\r\n"
               "      and m.DEL_FLAG is distinct from '%4')")
        .arg(QLatin1String(table), PartyParam, QLatin1String(noNumber), Records::voided);
}

QString text(const RecordSet &set, const char *field)
{
    return set.fieldByName(QString::fromLatin1(field)).asString();
}

} // namespace

QString statement()
{
    // The unions apply from left to right: a document met more than once in the first three
    // branches is listed once, and every return of the last branch is listed.
    return branch("SAL_MASTER", "is null") + QStringLiteral("\r\nunion\r\n") +
           branch("SALBK_MASTER", "is null") + QStringLiteral("\r\nunion\r\n") +
           branch("SAL_MASTER", "= ''") + QStringLiteral("\r\nunion all\r\n") +
           branch("SALBK_MASTER", "= ''") + QStringLiteral("\r\norder by 1, 2");
}

qint32 wholeAmount(double total)
{
    // The default rounding mode of the floating-point environment is to the even neighbour.
    const double whole = std::nearbyint(total);
    if (!std::isfinite(whole) || whole < double(std::numeric_limits<qint32>::min()) ||
        whole > double(std::numeric_limits<qint32>::max()))
        throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(total, 0, 'g', 15));
    return qint32(whole);
}

QString flagMark(const QString &flag)
{
    return flag == Records::saleFlag ? Records::flagMarkOut : Records::flagMarkIn;
}

void list(RecordSet &query, RecordSet &pickList, const QString &partyCode)
{
    pickList.emptyDataSet();
    query.close();
    query.setCommandText(statement());
    query.clearParams();
    query.setParam(PartyParam, partyCode);
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        pickList.append();
        for (const char *field : {"FLAG", "BILL_DATE", "MASTERBILLID"})
            pickList.fieldByName(QString::fromLatin1(field)).setAsString(text(query, field));
        pickList.fieldByName(Column::totalMoney)
            .setAsInteger(wholeAmount(query.fieldByName(Column::totalMoney).asFloat()));
        pickList.fieldByName(Column::checked).setAsString(Records::notPicked);
        pickList.post();
    }
    pickList.first();
}

int pickedCount(RecordSet &pickList)
{
    int picked = 0;
    for (pickList.first(); !pickList.eof(); pickList.next())
        if (text(pickList, "CHECKED") == Records::picked)
            ++picked;
    return picked;
}

int attach(RecordSet &pickList, RecordSet &linkedDocuments, const RecordSet &header)
{
    int attached = 0;
    for (pickList.first(); !pickList.eof(); pickList.next()) {
        if (text(pickList, "CHECKED") != Records::picked)
            continue;
        linkedDocuments.append();
        linkedDocuments.fieldByName(Column::invoiceId).setAsString(text(header, "INVOICE_ID"));
        linkedDocuments.fieldByName(Column::invoiceDate).setAsString(text(header, "INVOICE_DATE"));
        for (const char *field : {"FLAG", "BILL_DATE", "MASTERBILLID"})
            linkedDocuments.fieldByName(QString::fromLatin1(field))
                .setAsString(text(pickList, field));
        linkedDocuments.fieldByName(Column::totalMoney)
            .setAsFloat(double(pickList.fieldByName(Column::totalMoney).asInteger()));
        linkedDocuments.fieldByName(Column::flagMark).setAsString(flagMark(text(pickList, "FLAG")));
        linkedDocuments.post();
        ++attached;
    }
    return attached;
}

} // namespace DocumentCandidates
