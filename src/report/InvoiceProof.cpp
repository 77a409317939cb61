#include "report/InvoiceProof.h"

#include "report/InvoiceReport.h"

namespace InvoiceProof {

// The place where the e-invoice composer comes in (the seller's settings, the random code and
// time of issue, the check code). Until it does, every slip says that no proof can be printed
// yet, and the invoice's A4 page follows it as for any slip with a problem.
ProofSlip compose(Connection &, const InvoicePrint &invoice, bool reprint)
{
    ProofSlip slip;
    slip.reprint = reprint;
    slip.problem = QStringLiteral("本系統尚未能列印電子發票證明聯，發票 %1 的內容印在下一頁")
                       .arg(invoice.invoiceId);
    return slip;
}

} // namespace InvoiceProof
