#pragma once

#include "data/Refusal.h"
#include "invoice/store/ENumberRange.h"
#include "invoice/store/InvoiceKey.h"
#include "invoice/store/InvoiceSave.h"

#include <QString>
#include <optional>
#include <variant>

class Connection;

// This module's hold on an electronic number range, kept in the module's state for as long
// as the module is loaded (one lock per module, not per window): taken by the G button, released by
// the save that uses the number or given back by every other way the edit ends. The range taken is
// remembered by its row, so the check before a post and the release find it whatever the date box
// says by then.
//
// A number handed out is on a buyer's invoice: a stored electronic invoice keeps its number
// and kind for good, and a new one takes its number from the G button of its own edit.
class ENumberLock
{
public:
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
    // The range's next number is already stored: the range was given back at once.
    struct NumberStored
    {
        QString invoiceId;
    };
    using Draw = std::variant<Proposal, DateTooEarly, RangeHeld, NumberStored>;

    // The range taken for the number drawn was freed by someone else (the supervisor's tool).
    static inline const QString rangeLostText =
        QStringLiteral("字軌鎖定已被他人解除(號碼可能已重發),請再按G重新取號..!");

    // Takes the range of the date ("YYYY/MM/DD") for an invoice of that date. A range this module
    // holds for another date is given back first.
    Draw draw(Connection &connection, const QString &date);

    // Whether the header being edited was stored as an electronic invoice: its number was issued.
    static bool isIssued(const std::optional<InvoiceKey> &storedKey);

    // The header as it is about to be posted.
    struct PostedHeader
    {
        InvoiceKey key;                      // the number and voucher kind it will be stored under
        std::optional<InvoiceKey> storedKey; // the pair a stored header was loaded with
        QString date;                        // "YYYY/MM/DD", the date it will be stored under
    };
    // Why the header's number may not be posted as it stands, or none: a new electronic number
    // must be the one drawn in this edit, from a range still held whose period holds the date; an
    // issued one must stay as it is; a drawn number goes on no other kind of invoice.
    std::optional<Refusal> refusalBeforePost(Connection &connection, const PostedHeader &header);

    bool holding() const;
    // "E" while the range is held, "B" once it went back, empty before the first G.
    const QString &lockState() const { return m_lockState; }
    // The range's next number as the release writes it: 8 zero-padded digits.
    const QString &nextNumberText() const { return m_nextNumberText; }
    // What the save of a header stored under `posted` must do with the range this module holds:
    // free it with its next number when the header carries the drawn number as an electronic
    // invoice, give it back unused otherwise.
    std::optional<InvoiceSave::RangeRelease> pendingRelease(const InvoiceKey &posted) const;
    // The save that released the range has committed, or the range was found freed by someone
    // else: this module holds nothing now.
    void released();
    // Forgets the range this module holds without a word to the books (they cannot be reached):
    // the range it was, which may stay held there until a supervisor frees it.
    std::optional<ENumberRange::Key> abandon();
    // Gives the held range back with its number unchanged (the edit is abandoned, the window or
    // the host is closing). A database error is thrown and the range stays held.
    void giveBack(Connection &connection);

private:
    // What the range taken says before a drawn number is posted under `date`.
    std::optional<Refusal> rangeRefusal(Connection &connection, const QString &date);

    QString m_lockState;                           // "E" held, "B" given back
    QString m_nextNumberText;                      // the number after the drawn one
    std::optional<ENumberRange::Key> m_takenRange; // the range row held, when one matched
    QString m_drawnNumber;                         // the invoice number handed out
};
