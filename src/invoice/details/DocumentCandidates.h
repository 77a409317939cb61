#pragma once

#include <QString>
#include <QtGlobal>

class RecordSet;

// The sales documents an invoice may cover and how the ticked ones become its linked
// documents: plain rules on record sets, apart from the window that shows them.
namespace DocumentCandidates {

// The party code's parameter in the candidate statement.
inline const QString PartyParam = QStringLiteral("CUST_ID");

// Sales and sales returns of one party that carry no invoice number (NULL or empty) and
// that no invoice in force already links, as FLAG, BILL_DATE, MASTERBILLID, TOTAL_MONEY,
// ordered by FLAG and BILL_DATE. One statement; the party code is bound in every branch.
QString statement();

// The whole number a document total is listed and linked with: the nearest, a half to the
// even neighbour (1234.5 gives 1234, 1235.5 gives 1236). Throws when it does not fit.
qint32 wholeAmount(double total);

// "OUT" for a sale, "IN" for anything else, an empty flag included.
QString flagMark(const QString &flag);

// Runs the candidate statement for the party on `query` (a record set whose provider takes
// command text) and refills the pick list with one unticked row per candidate, in order.
void list(RecordSet &query, RecordSet &pickList, const QString &partyCode);

// How many rows of the pick list are ticked.
int pickedCount(RecordSet &pickList);

// Appends and posts one linked-document row per ticked pick row, in the pick list's order,
// dated and numbered as the header is now. Returns how many were attached.
int attach(RecordSet &pickList, RecordSet &linkedDocuments, const RecordSet &header);

} // namespace DocumentCandidates
