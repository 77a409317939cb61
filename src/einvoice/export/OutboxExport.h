#pragma once

#include "data/Refusal.h"
#include "einvoice/SellerSettings.h"
#include "einvoice/outbox/EInvoiceOutbox.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Connection;

// Writing the outbox's pending messages into the upload folder, and what is still owed.
namespace OutboxExport {

inline constexpr int DefaultBatch = 200;

// A message left pending, with why in words for the supervisor.
struct Failure
{
    qint64 messageId = 0;
    QString invoiceId;
    QString problem;
};

struct Outcome
{
    QStringList written;     // files written and marked sent, in the order they were sent
    QList<Failure> failures; // messages left pending
    // Another holds a pending message's lock (another export, a clerk saving that invoice):
    // the run stopped there; what it had marked stays marked.
    bool busy = false;
};

// Why the upload folder cannot take files; none when it can.
std::optional<Refusal> folderProblem(const QString &folder);

// Writes every pending message, in MESSAGE_ID order, into seller.uploadFolder (absolute, as
// SellerSettingsFile places it), `batch` messages
// to a transaction: the batch's rows are locked as they are read, each message is written to
// a hidden temporary name and flushed to the disk, the folder is flushed, the rows are marked
// sent and the transaction committed, and only then is each file renamed to
// MigMessages::fileName() (over a file of that name an earlier run may have left). The upload
// client takes only final names, so nothing leaves before its mark: a run that dies before
// the commit leaves its batch pending, to be written again under the same names, and the clerk
// may still change or withdraw those messages; one that dies after it leaves marked files
// under their temporary names, which a run a minute or more later puts in place first.
//
// A message that cannot be composed or written stays pending and the run goes on; later
// messages of the same invoice stay pending behind it, so that a cancel never leaves before
// its issue. `marked` hears the files as they are put in place.
//
// The connection must not wait on locks (ConnectionSettings::waitOnLocks false): a lock held by
// another ends the run (Outcome::busy) instead of stalling it. Throws DataError when the books
// cannot be used.
Outcome exportPending(Connection &connection, const SellerSettings &seller,
                      int batch = DefaultBatch,
                      const std::function<void(const QStringList &files)> &marked = {});

// The hidden name a message is written under before its rename.
QString temporaryName(const QString &fileName);

// When the platform must have a message: 48 hours after it was recorded for a consumer
// (no buyer number), 7 days for a business.
QDateTime deadlineOf(const EInvoiceOutbox::Message &message);

struct PeriodCounts
{
    QString period; // "11512"
    int issues = 0, cancels = 0, pending = 0, sent = 0;
};

struct Status
{
    QList<PeriodCounts> periods; // oldest first
    // The pending messages, each list by deadline, the earliest first.
    QList<EInvoiceOutbox::Message> overdue; // past their deadline at `now`
    QList<EInvoiceOutbox::Message> pending; // the others
};

Status status(Connection &connection, const QDateTime &now);

} // namespace OutboxExport
