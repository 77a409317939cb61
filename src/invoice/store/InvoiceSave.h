#pragma once

#include "data/Refusal.h"
#include "invoice/store/ENumberRange.h"
#include "invoice/store/InvoiceKey.h"
#include "invoice/store/SaveParticipant.h"

#include <QList>
#include <QString>
#include <optional>

class Connection;
class RecordSet;

// Writing an invoice as a whole: its stored rows go and the header, its linked documents and
// its item lines are inserted again from the record sets, in one read-committed transaction
// on a connection that serves nothing else. All or nothing: any refusal of the database
// rolls everything back.
namespace InvoiceSave {

// A number range this module took for the invoice, freed by the save: with its next number
// when the invoice carries the number drawn, unused otherwise.
struct RangeRelease
{
    std::optional<ENumberRange::Key> key; // none when no range row matched at the take
    QString nextNumber;                   // eight digits
    bool used = true;
};

struct Request
{
    QString dateBoxText;                 // "YYYY/MM/DD": the invoice date of header and links
    std::optional<InvoiceKey> storedKey; // the pair a stored header was loaded with
    std::optional<RangeRelease> release;
    // What keeps books of its own beside the invoice, each given its part in the save's
    // transaction, in this order.
    QList<SaveParticipant *> participants;
};

enum class Outcome
{
    Saved,
    AlreadyStored,    // another stored invoice has the header's number and kind: nothing written
    NumberAnomaly,    // the range's number cannot be right ("00000001" next): nothing written
    RangeNotHeld,     // the range taken for the number is no longer held: nothing written
    ConnectionBusy,   // the save connection is inside someone else's transaction: nothing written
    DocumentInvoiced, // a linked document is linked to another invoice in force: nothing written
    PlatformRefused,  // a participant refuses it (Result::refusal says why): nothing written
};

// The linked document that another invoice in force links already, and that invoice's number.
struct InvoicedDocument
{
    QString documentId;
    QString invoiceId;
};

// Which outcome, and why where the clerk is told more than the outcome.
struct Result
{
    Outcome outcome = Outcome::Saved;
    std::optional<InvoicedDocument> invoiced; // DocumentInvoiced: the document, and where
    std::optional<Refusal> refusal;           // PlatformRefused: the participant's words
};

// The header is the current row of `header` (its edit buffer while it is being posted). A
// linked document without a document number and a line whose amount is 0 are left out. A
// pending edit of a detail set is posted first. Database errors are thrown after the
// rollback. A header in force is refused when one of its linked documents is linked to
// another invoice in force.
Result save(Connection &connection, RecordSet &header, RecordSet &linkedDocuments,
            RecordSet &itemLines, const Request &request);

} // namespace InvoiceSave
