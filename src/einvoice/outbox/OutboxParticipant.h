#pragma once

#include "einvoice/outbox/EInvoiceOutbox.h"
#include "invoice/store/SaveParticipant.h"

// The outbox's part in a save or a delete of an invoice (InvoiceSave, InvoiceDeletion), when
// the upload is set up: the messages the invoice owes the tax platform are recorded or
// withdrawn in the same transaction, or the save is refused with the reason, by the rules of
// OutboxRules.h. Nothing is done for an invoice that is not and was not electronic.
class OutboxParticipant : public SaveParticipant
{
public:
    explicit OutboxParticipant(const EInvoiceOutbox::Terms &terms) : m_terms(terms) {}

    // Locks and reads the messages of both keys, and the invoice as stored where what the
    // platform holds counts.
    void prepare(Connection &connection, const std::optional<InvoiceKey> &storedKey,
                 const InvoiceKey &key, const QDateTime &now) override;
    // Records, withdraws, or refuses.
    std::optional<Refusal> finish(const StoredInvoice &written) override;
    // Throws DataError when the books cannot keep the messages.
    void prepareDelete(Connection &connection, const InvoiceKey &key,
                       const QDateTime &now) override;

private:
    EInvoiceOutbox::Terms m_terms;
    Connection *m_connection = nullptr;
    std::optional<InvoiceKey> m_storedKey;
    InvoiceKey m_key;
    QDateTime m_now;
    bool m_concerned = false;
    bool m_haveTable = false;
    bool m_stored = false; // the books hold an invoice under the key it was loaded with
    std::optional<StoredInvoice> m_before; // read only when what the platform holds counts
    OutboxRules::Trail m_beforeTrail;
    OutboxRules::Trail m_keyTrail;
};
