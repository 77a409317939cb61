#include "einvoice/outbox/UploadSwitch.h"

namespace UploadSwitch {

State from(const LoadedSellerSettings &seller, double taxRate)
{
    if (seller.settings && !seller.settings->uploadFolder.isEmpty())
        return EInvoiceOutbox::Terms{taxRate};
    if (!seller.settings && seller.uploadAsked)
        return Refusal{QStringLiteral("賣方設定檔有誤，電子發票要上傳的訊息無法記錄，不能存檔：%1")
                           .arg(seller.refusal->text)};
    return Off{};
}

State read(double taxRate)
{
    return from(SellerSettingsFile::load(), taxRate);
}

} // namespace UploadSwitch
