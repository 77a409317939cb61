#pragma once

#include "data/Refusal.h"
#include "einvoice/SellerSettings.h"
#include "invoice/model/StoredInvoice.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What the tax platform's issue message (MIG 4.1 F0401) can hold of an invoice: the guideline's
// limits on the values the register sends (the buyer's name and number, the item lines and
// their count, the amounts). A value beyond them is refused at the save, never cut.
namespace PlatformLimits {

// The guideline's limits, in characters (code points, as its schema counts them).
inline constexpr qsizetype NameChars = 60;         // Seller and Buyer Name
inline constexpr qsizetype AddressChars = 100;     // Seller and Buyer Address
inline constexpr qsizetype DescriptionChars = 500; // an item's Description
inline constexpr qsizetype CancelReasonChars = 20;
inline constexpr qsizetype MaxItems = 9999;
// Every amount, quantity and price is decimal(20,7): below 1E13 in size.
inline constexpr double AmountBound = 1e13;

qsizetype characters(QStringView text);

// Two capital letters and eight digits, as every message writes an invoice's number.
bool isInvoiceNumber(const QString &number);

// None when the platform can take the invoice as it stands; otherwise a sentence for the
// clerk that names the field and its limit.
std::optional<Refusal> firstViolation(const StoredInvoice &invoice);

// None when the platform takes a cancel's reason (1 to 20 characters), else the sentence that
// refuses it.
std::optional<Refusal> cancelReasonViolation(const QString &reason);

// The first of the seller's values the messages cannot carry as they stand: a business number
// that is not valid, a name not of 1 to NameChars characters, an address over AddressChars.
// Seller.ini and the messages say it each in their own words.
enum class SellerValue
{
    BusinessNumber,
    Name,
    Address
};
std::optional<SellerValue> sellerBeyond(const SellerSettings &seller);

// The buyer as the issue message names it. A consumer is an invoice without a business number;
// eight zeros count as none, as the proof's codes write a consumer.
bool isConsumer(const QString &businessNum);
QString buyerIdentifier(const QString &businessNum); // "0000000000" for a consumer
// The invoice's title; a consumer whose title is blank or one the guideline forbids (0 to
// 0000) is named "消費者".
QString buyerName(const StoredInvoice &invoice);

// The figures the issue message states of an invoice, by the guideline's rule for its buyer:
// - To a business (B2B) the lines carry their price and amount before tax, and the invoice its
//   sales before tax and the tax.
// - To a consumer (B2C) the amounts are tax-inclusive: the lines carry the price and amount
//   the buyer pays, and the invoice its total as SalesAmount with TaxAmount 0.
// - Exempt (免稅) invoices carry no tax either way: their total is FreeTaxSalesAmount.
// The invoice's amounts are whole units (rounded half up), SalesAmount + FreeTaxSalesAmount +
// TaxAmount = TotalAmount. The lines keep the register's figures. Where the books' basis is
// not the buyer's (an exclusive line for a consumer, an inclusive one for a business), the
// line's amount is taken from its stored amount and tax, and its unit price is converted at
// `taxRate`. A tax-inclusive (內含) invoice takes its total from its lines: its header keeps
// the sum of the lines' amounts before tax as its total.
struct IssueItem
{
    QString description;
    double quantity = 0;
    double unitPrice = 0;
    double amount = 0;
};

struct IssueFigures
{
    QString taxType; // "1" taxable, "3" exempt
    double taxRate = 0;
    double salesAmount = 0;
    double freeTaxSalesAmount = 0;
    double zeroTaxSalesAmount = 0;
    double taxAmount = 0;
    double totalAmount = 0;
    QList<IssueItem> items;
};

// None when the invoice has no tax kind.
std::optional<IssueFigures> issueFigures(const StoredInvoice &invoice, double taxRate);

// The first figure beyond decimal(20,7), or a negative amount of the invoice, in a sentence
// that names it; none when every figure fits.
std::optional<Refusal> figuresViolation(const IssueFigures &figures);

} // namespace PlatformLimits
