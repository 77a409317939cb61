#pragma once

#include <QString>

class RecordSet;

// An invoice is stored under its number and voucher kind (the header table's key).
struct InvoiceKey
{
    QString invoiceId;
    QString billFlag;
    bool operator==(const InvoiceKey &) const = default;
};

// The key the header's current row (its edit buffer while editing) holds.
InvoiceKey headerKey(const RecordSet &header);
