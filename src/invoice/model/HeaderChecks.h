#pragma once

#include "data/Refusal.h"

#include <QString>
#include <functional>
#include <optional>

class Connection;
class RecordSet;

// The rules that guard an invoice header while it is edited and before it is posted.
namespace HeaderChecks {

// Whether an invoice of this number and voucher kind is already stored.
bool isRegistered(Connection &connection, const QString &invoiceId, const QString &billFlag);

// The invoice title and business number a party code stands for: customers first, then
// suppliers; none when neither has a named party of that code.
struct Party
{
    QString invoiceTitle;
    QString businessNum;
};
std::optional<Party> findParty(Connection &connection, const QString &code);

// A business number the header may hold: blank, or one that passes the check.
bool acceptableBusinessNum(const QString &value);

// What the header's post needs from beyond the record sets.
struct PostContext
{
    QString today; // "YYYY/MM/DD"
    // Why the header's number may not be posted (an electronic number not drawn in this
    // edit, its range no longer held, an issued number changed), or none.
    std::function<std::optional<Refusal>()> numberRefusal;
};

// The steps before a header is posted, in order: lines present, the account date settled,
// both dates valid, the change date, every line posted again (which brings the totals up to
// date), the amount in capital numerals, and last the claim of its number.
// Returns the first refusal; what the earlier steps set stays. A line that
// cannot be posted throws its record set's error.
std::optional<Refusal> prepareForPost(RecordSet &header, RecordSet &lines,
                                      const PostContext &context);

} // namespace HeaderChecks
