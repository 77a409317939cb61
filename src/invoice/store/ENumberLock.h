#pragma once

#include "invoice/store/InvoiceSave.h"

#include <QString>
#include <optional>
#include <variant>

class Connection;

// This module's hold on an electronic number range, kept in the module's state for as long
// as the module is loaded: taken by the G button, released by the save that uses the number
// or given back when the edit is abandoned. The range taken is remembered by its row, so the
// release finds it whatever the date box says by then.
namespace ENumberLock {

// The header's number to propose.
struct Proposal
{
    QString invoiceId;
};
// The invoice date ("YYYY/MM/DD") is before the latest electronic invoice's: "日期異常..!".
struct DateTooEarly
{
};
// The range is held (by any workstation): its number as it reads now.
struct RangeHeld
{
    QString currNumer;
};
using Draw = std::variant<Proposal, DateTooEarly, RangeHeld>;

// Takes the range of the date box's date for an invoice dated `invoiceDate`.
Draw draw(Connection &connection, const QString &invoiceDate, const QString &dateBoxText);

bool holding();
// What the save must release, while this module holds a range.
std::optional<InvoiceSave::RangeRelease> pendingRelease();
// The save that released the range has committed.
void released();
// Gives the held range back with its number unchanged (the edit is abandoned, the window or
// the host is closing). A database error is thrown and the range stays held.
void giveBack(Connection &connection);

} // namespace ENumberLock
