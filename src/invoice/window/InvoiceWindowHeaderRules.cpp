// The invoice window's header rules: the account date following the invoice date, the warning
// for a number already stored, the party's title and business number, the business number
// check, the invoice number box's focus rules and the steps before a header is posted.
#include "invoice/window/InvoiceWindow.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/window/InvoiceStoreController.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/FocusKeys.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QDate>
#include <QLineEdit>

void InvoiceWindow::wireHeaderRules()
{
    FocusKeys::onFocusIn(m_invoiceNumberEdit,
                         [this] { runUserEntry([this] { askForVoucherKindFirst(); }, this); });
    FocusKeys::onFocusOut(m_invoiceNumberEdit,
                          [this] { runUserEntry([this] { requireInvoiceNumber(); }, this); });
}

void InvoiceWindow::copyInvoiceDateToAccountDate(Field &invoiceDate)
{
    m_headers->fieldByName(Column::accDate).setAsString(invoiceDate.asString());
}

void InvoiceWindow::warnIfNumberRegistered(Field &invoiceNumber)
{
    // A warning only: the clerk may be entering the same number on purpose.
    const QString billFlag = m_headers->fieldByName(Column::billFlag).asString();
    if (HeaderChecks::isRegistered(*m_connection, invoiceNumber.asString(), billFlag))
        MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("發票已登錄..!"), this);
}

void InvoiceWindow::takePartyDetails(Field &partyCode)
{
    // A typed code is looked for among the customers first; a picked supplier's code brings
    // the supplier's title and business number even when a customer has the same code.
    const std::optional<HeaderChecks::Party> party =
        m_pickedSupplier ? m_pickedSupplier
                         : HeaderChecks::findParty(*m_connection, partyCode.asString());
    if (!party) {
        MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("客廠代號輸入錯誤..!"),
                              this);
        return;
    }
    // The invoice carries the party's invoice title, not its name.
    m_headers->fieldByName(Column::custName).setAsString(party->invoiceTitle);
    m_headers->fieldByName(Column::businessNum).setAsString(party->businessNum);
}

void InvoiceWindow::checkBusinessNum(Field &businessNum)
{
    if (HeaderChecks::acceptableBusinessNum(businessNum.asString()))
        return;
    MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, QStringLiteral("統一編號錯誤.!"),
                                 this);
    throw EAbort();
}

void InvoiceWindow::askForVoucherKindFirst()
{
    m_numberBoxEntered = true;
    // The voucher kind comes before the number.
    if (m_headers->active() && m_headers->fieldByName(Column::billFlag).asString().isEmpty())
        m_voucherKindBox->setFocus();
}

void InvoiceWindow::requireInvoiceNumber()
{
    if (!m_headers->active() || m_headers->state() == DataSetState::Browse ||
        !m_invoiceNumberEdit->text().isEmpty())
        return;
    // F5 pressed in the number box moves the focus to the new header's date: the clerk has not
    // been at the new header's number yet, and the date typed next must not land in its box.
    if (!m_numberBoxEntered)
        return;
    // Sent on to choose the voucher kind first, the clerk is not called back for the number:
    // the two boxes would pass the focus back and forth without end.
    if (focusWidget() == m_voucherKindBox &&
        m_headers->fieldByName(Column::billFlag).asString().isEmpty())
        return;
    MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("發票號碼不可空白..!"), this);
    m_invoiceNumberEdit->setFocus();
}

void InvoiceWindow::checkHeaderBeforePost()
{
    // A date typed but not yet stored (refused when the box was left, or F8 pressed while in
    // the box) is taken as leaving the box takes it: a text that is no date stops the post.
    if (dateBoxText() != m_headers->fieldByName(DateEntry::dateField).asString())
        storeTypedDate();
    HeaderChecks::PostContext context;
    context.today = DateEntry::formatDate(QDate::currentDate());
    context.numberRefusal = [this] {
        const QString date = DateEntry::formatDate(DateEntry::requireEntryDate(dateBoxText()));
        return m_state.eNumberLock.refusalBeforePost(
            *m_connection, {headerKey(*m_headers), m_store->storedKey(), date});
    };
    if (const std::optional<Refusal> refusal =
            HeaderChecks::prepareForPost(*m_headers, *m_itemLines, context)) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, refusal->text, this);
        throw EAbort();
    }
}
