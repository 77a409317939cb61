#pragma once

#include "invoice/store/InvoiceKey.h"

class SaveParticipant;

class Connection;

namespace InvoiceDeletion {

// Deletes the invoice's header, linked documents and item lines in one transaction: all or
// nothing. The number ranges and the linked sales documents are left as they are. A
// `participant` has its part in the same transaction, before the rows go.
void remove(Connection &connection, const InvoiceKey &key, SaveParticipant *participant = nullptr);

// The same three deletes inside the caller's transaction.
void deleteRows(Connection &connection, const InvoiceKey &key);

} // namespace InvoiceDeletion
