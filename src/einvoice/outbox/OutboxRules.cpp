#include "einvoice/outbox/OutboxRules.h"

namespace OutboxRules {

namespace {

Decision refused(Conflict conflict)
{
    Decision decision;
    decision.conflict = conflict;
    return decision;
}

// Stored again under its own key: voided, it owes a cancel; in force, a pending cancel goes and
// a sent one cannot be taken back. Once the issue is sent its content is the platform's.
Decision inPlace(const Before &before, const After &after)
{
    Decision decision;
    const Trail &trail = before.trail;
    if (!before.electronic || trail.issue == State::None)
        return decision;
    if (trail.issue == State::Sent && !after.samePlatform)
        return refused(Conflict::IssueSentChanged);
    if (after.voided) {
        if (trail.cancel == State::None)
            decision.actions << Action::RecordCancel;
    } else {
        if (trail.cancel == State::Sent)
            return refused(Conflict::CancelSent);
        if (trail.cancel == State::Pending)
            decision.actions << Action::WithdrawCancel;
    }
    decision.issueToSend = trail.issue == State::Pending;
    return decision;
}

} // namespace

Decision forSave(const Before *before, const After &after)
{
    if (before && after.sameKey)
        return inPlace(*before, after);
    Decision decision;
    // Moved to another number or kind: the old number's issue goes with it while pending; once
    // sent, the platform holds the old number.
    if (before && before->electronic && before->trail.issue != State::None) {
        if (before->trail.issue == State::Sent)
            return refused(Conflict::IssueSentChanged);
        decision.actions << Action::WithdrawOld;
    }
    if (!after.electronic)
        return decision;
    // Messages under a key nobody stores: a predecessor was deleted after its issue was sent,
    // and the platform holds the number as cancelled.
    if (after.trailAtNewKey.any())
        return refused(Conflict::NumberCancelled);
    decision.actions << Action::RecordIssue;
    if (after.voided)
        decision.actions << Action::RecordCancel;
    decision.issueToSend = true;
    return decision;
}

Decision forDelete(const Before &before)
{
    Decision decision;
    const Trail &trail = before.trail;
    if (!before.electronic || trail.issue == State::None)
        return decision;
    // Nothing reached the platform: nothing is owed.
    if (trail.issue == State::Pending) {
        decision.actions << Action::WithdrawOld;
        return decision;
    }
    if (trail.cancel == State::None) {
        decision.actions << Action::RecordCancel;
        decision.reason = CancelReason::Deleted;
    }
    return decision;
}

QString reasonText(CancelReason reason)
{
    return reason == CancelReason::Voided ? QStringLiteral("發票作廢") : QStringLiteral("發票刪除");
}

} // namespace OutboxRules
