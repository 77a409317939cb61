#pragma once

#include "invoice/store/InvoiceKey.h"

class Connection;

namespace InvoiceDeletion {

// Deletes the invoice's header, linked documents and item lines in one transaction: all or
// nothing. The number ranges and the linked sales documents are left as they are.
void remove(Connection &connection, const InvoiceKey &key);

// The same three deletes inside the caller's transaction.
void deleteRows(Connection &connection, const InvoiceKey &key);

} // namespace InvoiceDeletion
