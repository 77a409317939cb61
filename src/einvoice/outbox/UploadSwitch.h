#pragma once

#include "data/Refusal.h"
#include "einvoice/SellerSettings.h"
#include "einvoice/outbox/EInvoiceOutbox.h"

#include <variant>

// Whether the register keeps the messages its electronic invoices owe the tax platform: only
// when Seller.ini names an upload folder. A file that names one but is refused stops the saves
// of electronic invoices instead, since a message the clerk expects to be sent would be lost.
namespace UploadSwitch {

struct Off
{
};
// Off, on with the outbox's terms, or asked for but unusable: why, for the clerk.
using State = std::variant<Off, EInvoiceOutbox::Terms, Refusal>;

State from(const LoadedSellerSettings &seller, double taxRate);
// Seller.ini as it stands now, so that a change to it holds from the next save on; `taxRate`
// is the register's, as the window's state keeps it.
State read(double taxRate);

} // namespace UploadSwitch
