#pragma once

#include "data/Refusal.h"
#include "invoice/store/InvoiceKey.h"

#include <QDateTime>
#include <QString>

#include <optional>

class Connection;

// The random code and the time of issue of an electronic invoice, kept in EINVOICE_ISSUE, a
// table of the module's own beside the suite's (db/schema.sql; the README has its DDL):
//   INVOICE_ID, BILL_FLAG   the invoice's key
//   RANDOM_CODE             four digits
//   ISSUED_AT               when the invoice was first stored
// A stamp belongs to the number issued. It is written once, in the transaction of the save that
// first stores an electronic invoice under that number and kind, and never changed or removed by
// the module: a later save keeps it, and so does deleting the invoice, since the buyer may
// already hold a proof that carries its random code. Books without the table save as before.
struct IssueStamp
{
    QString randomCode; // "0000" to "9999"
    QDateTime issuedAt;
};

// A stamp, or the refusal that says to the clerk why the invoice has none.
struct StampLookup
{
    std::optional<IssueStamp> stamp;
    std::optional<Refusal> refusal;
};

namespace IssueStamps {

inline const QString Table = QStringLiteral("EINVOICE_ISSUE");

// Four digits from the system's cryptographic random source, every code equally likely.
QString drawRandomCode();

// Inside the caller's transaction: gives `key` a stamp issued at `issuedAt` with a fresh random
// code when it is an electronic invoice that has none. Nothing when the books lack the table.
// True when a stamp was written.
bool stampIfFirstStored(Connection &connection, const InvoiceKey &key, const QDateTime &issuedAt);

// The stamp of `key`, as the report program prints it.
StampLookup stampOf(Connection &connection, const InvoiceKey &key);

} // namespace IssueStamps
