#include "report/InvoiceProof.h"

#include "einvoice/ProofComposer.h"
#include "einvoice/SellerSettings.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/store/IssueStamps.h"
#include "report/InvoiceReport.h"

namespace InvoiceProof {

namespace {

PrintedInvoice printed(const StoredInvoice &invoice)
{
    PrintedInvoice p;
    p.number = invoice.invoiceId;
    p.voucherKind = invoice.billFlag;
    p.date = invoice.invoiceDate;
    p.buyerId = invoice.businessNum;
    p.taxKind = Amounts::kindOf(invoice.taxKind);
    p.salesAmount = invoice.amount;
    p.tax = invoice.tax;
    // What the buyer pays, as the platform's message states it: a tax-inclusive header keeps
    // the sum of its lines before tax as its total.
    const std::optional<PlatformLimits::IssueFigures> figures =
        PlatformLimits::issueFigures(invoice, 0);
    p.total = figures ? figures->totalAmount : invoice.total;
    p.voided = invoice.voided;
    for (const StoredInvoice::Line &line : invoice.lines)
        p.items.append({line.itemName, line.quantity, line.price});
    return p;
}

} // namespace

ProofSlip compose(Connection &connection, const StoredInvoice &invoice, bool reprint)
{
    return ProofComposer::compose(
        printed(invoice), IssueStamps::stampOf(connection, {invoice.invoiceId, invoice.billFlag}),
        SellerSettingsFile::load(), reprint);
}

} // namespace InvoiceProof
