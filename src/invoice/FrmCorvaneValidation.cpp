// The invoice window's header rules: the account date following the invoice date, the warning
// for a number already stored, the party's title and business number, the business number
// check, the invoice number box's focus rules and the steps before a header is posted.
#include "invoice/FrmCorvane.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/store/ENumberRange.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/FocusKeys.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QDate>
#include <QLineEdit>

void TFormCorvane::wireValidation()
{
    RecordSet &header = *CDS_InvoiceMaster;
    header.fieldByName(QStringLiteral("INVOICE_DATE")).OnValidate = [this](Field &f) {
        CDS_InvoiceMasterINVOICE_DATEValidate(f);
    };
    header.fieldByName(QStringLiteral("INVOICE_ID")).OnValidate = [this](Field &f) {
        CDS_InvoiceMasterINVOICE_IDValidate(f);
    };
    header.fieldByName(QStringLiteral("CUST_ID")).OnValidate = [this](Field &f) {
        CDS_InvoiceMasterCUST_IDValidate(f);
    };
    header.fieldByName(QStringLiteral("BUSINESS_NUM")).OnValidate = [this](Field &f) {
        CDS_InvoiceMasterBUSINESS_NUMValidate(f);
    };
    header.BeforePost = [this](RecordSet &) { CDS_InvoiceMasterBeforePost(); };
    FocusKeys::onFocusIn(bsSkinDBEdit1,
                         [this] { runUserEntry([this] { bsSkinDBEdit1Enter(); }, this); });
    FocusKeys::onFocusOut(bsSkinDBEdit1,
                          [this] { runUserEntry([this] { bsSkinDBEdit1Exit(); }, this); });
}

void TFormCorvane::CDS_InvoiceMasterINVOICE_DATEValidate(Field &sender)
{
    CDS_InvoiceMaster->fieldByName(QStringLiteral("ACC_DATE")).setAsString(sender.asString());
}

void TFormCorvane::CDS_InvoiceMasterINVOICE_IDValidate(Field &sender)
{
    // A warning only: the clerk may be entering the same number on purpose.
    const QString billFlag = CDS_InvoiceMaster->fieldByName(QStringLiteral("BILL_FLAG")).asString();
    if (HeaderChecks::isRegistered(*SQLConnection1, sender.asString(), billFlag))
        MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("發票已登錄..!"), this);
}

void TFormCorvane::CDS_InvoiceMasterCUST_IDValidate(Field &sender)
{
    const std::optional<HeaderChecks::Party> party =
        HeaderChecks::findParty(*SQLConnection1, sender.asString());
    if (!party) {
        MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("客廠代號輸入錯誤..!"),
                              this);
        return;
    }
    // The invoice carries the party's invoice title, not its name.
    CDS_InvoiceMaster->fieldByName(QStringLiteral("CUST_NAME")).setAsString(party->invoiceTitle);
    CDS_InvoiceMaster->fieldByName(QStringLiteral("BUSINESS_NUM")).setAsString(party->businessNum);
}

void TFormCorvane::CDS_InvoiceMasterBUSINESS_NUMValidate(Field &sender)
{
    if (HeaderChecks::acceptableBusinessNum(sender.asString()))
        return;
    MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, QStringLiteral("統一編號錯誤.!"),
                                 this);
    throw EAbort();
}

void TFormCorvane::bsSkinDBEdit1Enter()
{
    // The voucher kind comes before the number.
    if (CDS_InvoiceMaster->active() &&
        CDS_InvoiceMaster->fieldByName(QStringLiteral("BILL_FLAG")).asString().isEmpty())
        DBComboBox1->setFocus();
}

void TFormCorvane::bsSkinDBEdit1Exit()
{
    if (!CDS_InvoiceMaster->active() || CDS_InvoiceMaster->state() == DataSetState::Browse ||
        !bsSkinDBEdit1->text().isEmpty())
        return;
    // Sent on to choose the voucher kind first, the clerk is not called back for the number:
    // the two boxes would pass the focus back and forth without end.
    if (focusWidget() == DBComboBox1 && CDS_InvoiceMaster->fieldByName(QStringLiteral("BILL_FLAG")).asString().isEmpty())
        return;
    MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("發票號碼不可空白..!"), this);
    bsSkinDBEdit1->setFocus();
}

void TFormCorvane::CDS_InvoiceMasterBeforePost()
{
    HeaderChecks::PostContext context;
    context.today = DateEntry::formatDate(QDate::currentDate());
    context.voucherText = DBComboBox1->currentText();
    context.rangeState = [this]() -> std::optional<QString> {
        const auto row = ENumberRange::readRow(*SQLConnection1, dateBoxText());
        return row ? std::optional<QString>(row->state) : std::nullopt;
    };
    if (const std::optional<QString> refusal =
            HeaderChecks::prepareForPost(*CDS_InvoiceMaster, *CDS_ItemSub, context)) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, *refusal, this);
        throw EAbort();
    }
}
