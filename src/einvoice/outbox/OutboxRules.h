#pragma once

#include <QList>
#include <QString>

// What a save or a delete of an electronic invoice does to the messages it owes the tax
// platform: the issue (F0401) and the cancel (作廢, F0501). The platform keeps what it was
// sent: a sent message is never taken back, and the register refuses what would contradict it.
// An invoice whose issue never went through the outbox (stored before the upload was set up) is
// not the outbox's to follow: nothing is recorded for it.
namespace OutboxRules {

enum class State
{
    None,
    Pending,
    Sent
};

// The messages recorded for one invoice key.
struct Trail
{
    State issue = State::None;
    State cancel = State::None;
    bool any() const { return issue != State::None || cancel != State::None; }
};

// The invoice as the books hold it before the change, at the key it was loaded with. Its void
// mark is not needed: the messages say whether a cancel is owed.
struct Before
{
    bool electronic = false;
    Trail trail;
};

// The invoice as the save leaves it.
struct After
{
    bool electronic = false;
    bool voided = false;
    bool sameKey = true;      // stored again under the key it was loaded with
    Trail trailAtNewKey;      // the messages left under the new key by an invoice deleted before
    bool samePlatform = true; // says the same to the platform as before (see StoredInvoice.h)
};

// What a change would contradict at the platform.
enum class Conflict
{
    None,
    IssueSentChanged, // what the platform holds would change: cancel and issue anew
    CancelSent,       // a restore after the cancel was sent: the platform has no "un-cancel"
    NumberCancelled,  // the key's number was issued and cancelled at the platform before
};

enum class CancelReason
{
    Voided,
    Deleted
};

// One thing the outbox does, in the order of Decision::actions.
enum class Action
{
    WithdrawOld,    // the pending messages under the key the invoice was stored under go
    WithdrawCancel, // the pending cancel goes
    RecordIssue,
    RecordCancel, // for Decision::reason
};

// What the outbox does for one save or delete: the actions, or the conflict that refuses it.
struct Decision
{
    Conflict conflict = Conflict::None;
    QList<Action> actions;
    CancelReason reason = CancelReason::Voided;
    // The issue is still to be sent as the invoice now stands: the platform's limits apply.
    bool issueToSend = false;
};

// A save: `before` is absent for a new header (or one whose stored row is gone).
Decision forSave(const Before *before, const After &after);

// A delete of a stored invoice.
Decision forDelete(const Before &before);

// The words a cancel message carries for its reason (at most 20 characters).
QString reasonText(CancelReason reason);

} // namespace OutboxRules
