#pragma once

#include "data/Refusal.h"
#include "einvoice/SellerSettings.h"
#include "einvoice/outbox/EInvoiceOutbox.h"
#include "invoice/model/StoredInvoice.h"
#include "invoice/store/IssueStamps.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The messages of the tax platform's guideline (MIG 4.1) that the register sends, written as
// the platform's upload client takes them: UTF-8 XML, one message a document, in the
// message's own namespace "urn:GEINV:eInvoiceMessage:<code>:4.1", its elements in the
// guideline's order.
//
// What the messages say (the amounts by the buyer's kind are PlatformLimits::issueFigures()):
// - F0401: the invoice's number, its date (INVOICE_DATE) with the time of day it was issued
//   (the stamp), the seller from Seller.ini (Address only when it has one), the buyer (see
//   PlatformLimits::buyerIdentifier and buyerName), InvoiceType 07, DonateMark 0, PrintMark Y
//   (the register prints the proof, so no carrier), RandomNumber the stamp's code for every
//   buyer, business or consumer: the proof prints it for both, and the check code of its QR
//   code is made of the number and this code. Details: each stored line in its order, numbered
//   from 1, with the invoice's tax type.
// - F0501: the cancel's row alone (the invoice may be gone): number, invoice date, buyer
//   ("0000000000" for a consumer), seller, the cancel's date and time (RECORDED_AT), reason.
// Dates are yyyyMMdd, times HH:mm:ss, numbers plain decimals (no exponent, at most 7 decimals,
// no trailing zeros).
namespace MigMessages {

QString namespaceOf(const QString &code); // "F0401" -> "urn:GEINV:eInvoiceMessage:F0401:4.1"

// Why the issue message of `invoice` cannot be written, in words for whoever runs the export:
// a limit of the guideline (PlatformLimits), a stamp without a four-digit code or a time, a
// seller without a name or a valid business number. None when it can.
std::optional<Refusal> issueProblem(const StoredInvoice &invoice, const IssueStamp &stamp,
                                    const SellerSettings &seller,
                                    const EInvoiceOutbox::Message &message);

// F0401 (root Invoice: Main, Details, Amount) for an issue message of `invoice`; empty when
// issueProblem() says it cannot be written.
QByteArray issue(const StoredInvoice &invoice, const IssueStamp &stamp,
                 const SellerSettings &seller, const EInvoiceOutbox::Message &message);

// Why the cancel message cannot be written (a number or date not of the guideline's form, a
// reason blank or over 20 characters, no time, a seller without a valid business number);
// none when it can.
std::optional<Refusal> cancelProblem(const EInvoiceOutbox::Message &message,
                                     const SellerSettings &seller);

// F0501 (root CancelInvoice) for a cancel message; it needs nothing but the row and the seller.
// Empty when cancelProblem() says it cannot be written.
QByteArray cancel(const EInvoiceOutbox::Message &message, const SellerSettings &seller);

// The file a message is written to: its code, the invoice number and the message's id, so
// that it is the same name every time the message is written ("F0401-TA29516812-000000000123.xml").
QString fileName(const EInvoiceOutbox::Message &message);
// The message id a file name of fileName() carries; none for another name.
std::optional<qint64> messageIdOf(const QString &fileName);

} // namespace MigMessages
