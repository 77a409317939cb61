#pragma once

#include "data/Refusal.h"
#include "invoice/model/StoredInvoice.h"
#include "invoice/store/InvoiceKey.h"

#include <QDateTime>

#include <optional>

class Connection;

// What keeps books of its own beside an invoice's rows (the electronic invoice's library has
// one), given to a save or a delete by whoever knows it is wanted. Every step runs inside the
// save's or the delete's transaction: a thrown fault or a refusal rolls the whole of it back.
// A participant serves one save or one delete.
class SaveParticipant
{
public:
    virtual ~SaveParticipant() = default;

    // Before the stored rows go. `storedKey`: the pair a stored header was loaded with, none
    // for a new header; `key`: the pair it will be stored under; `now`: the save's time.
    virtual void prepare(Connection &connection, const std::optional<InvoiceKey> &storedKey,
                         const InvoiceKey &key, const QDateTime &now) = 0;
    // After the new rows are in; `written` is the invoice as they store it.
    virtual std::optional<Refusal> finish(const StoredInvoice &written) = 0;

    // Before the rows of the stored invoice `key` are deleted.
    virtual void prepareDelete(Connection &connection, const InvoiceKey &key,
                               const QDateTime &now) = 0;
};
