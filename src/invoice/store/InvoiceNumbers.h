#pragma once

#include <QString>

class Connection;

// Proposing the number of an invoice being entered from what is stored.
namespace InvoiceNumbers {

// The number after the greatest one stored, of any voucher kind, in the month of the date
// ("YYYY/MM/DD"): its two-character prefix and its eight digits plus one; "00000001" in a
// month without invoices.
QString nextOfMonth(Connection &connection, const QString &date);

// The latest invoice date of the electronic kind among the sales documents and the stored
// invoices; empty when there is none. An electronic invoice may not be dated before it.
QString latestElectronicDate(Connection &connection);

// Whether an invoice of this number is stored, of any voucher kind.
bool isStored(Connection &connection, const QString &invoiceId);

} // namespace InvoiceNumbers
