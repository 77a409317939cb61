// The invoice window's hold on the books: the save at every post of the header, the deletion,
// voiding and restoring, the cancel that gives a number range back, and the G button.
#include "invoice/window/InvoiceWindow.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/LogCategories.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/InvoiceNumbers.h"
#include "invoice/store/InvoiceSave.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MouseActions.h"
#include "widgets/UserEntry.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QToolButton>

namespace {

QString today()
{
    return DateEntry::formatDate(QDate::currentDate());
}

// The hourglass for as long as it lives.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

void InvoiceWindow::wireStore()
{
    RecordSet &header = *m_headers;
    // The pair an edited header was loaded with is where its stored rows are.
    header.AfterEdit.add([this](RecordSet &set) { m_loadedKey = headerKey(set); });
    header.BeforePost.add([this](RecordSet &) { saveInvoice(); });
    // What is posted or deleted here is already in the books: nothing is left to apply.
    header.AfterPost.add([](RecordSet &set) { set.mergeChangeLog(); });
    header.BeforeDelete.add([this](RecordSet &) { deleteInvoice(); });
    header.AfterDelete.add([this](RecordSet &set) {
        set.mergeChangeLog();
        // An edit that took a range ends here as surely as by a cancel.
        giveBackHeldNumber();
    });
    header.BeforeCancel.add([this](RecordSet &) { giveBackHeldNumber(); });
    m_linkedDocuments->BeforePost.add([](RecordSet &set) {
        set.fieldByName(QStringLiteral("CHG_DATE")).setAsString(today());
    });

    connectGuarded(m_takeNumberButton, &QToolButton::clicked, this, [this] { takeInvoiceNumber(); });
    MouseActions::onClick(m_voidLabel, [this] { runUserEntry([this] { toggleVoid(); }, this); });
    MouseActions::onDoubleClick(m_voidFlagEdit, [this] { runUserEntry([this] { toggleVoid(); }, this); });
}

void InvoiceWindow::saveInvoice()
{
    // The database must not learn of a header the record set is about to refuse.
    m_headers->checkRequiredFields();
    const InvoiceSave::Request request{dateBoxText(), storedKey(), ENumberLock::pendingRelease(headerKey(*m_headers))};
    std::optional<InvoiceSave::Outcome> outcome;
    InvoiceSave::InvoicedDocument invoiced;
    {
        const BusyCursor busy;
        try {
            outcome = InvoiceSave::save(*m_saveConnection, *m_headers, *m_linkedDocuments, *m_itemLines, request, &invoiced);
        } catch (const DataError &error) {
            // Rolled back: the books hold the invoice as they did; the header stays in edit.
            qCWarning(lcInvoice, "the invoice could not be saved: %s", error.what());
        }
    }
    if (outcome == InvoiceSave::Outcome::Saved) {
        if (request.release)
            ENumberLock::released();
        return;
    }
    if (outcome == InvoiceSave::Outcome::AlreadyStored)
        throw DataError(QStringLiteral("發票已登錄..!"));
    if (outcome == InvoiceSave::Outcome::DocumentInvoiced)
        throw DataError(QStringLiteral("交易單據 %1 已開立發票 %2..!").arg(invoiced.documentId, invoiced.invoiceId));
    if (outcome == InvoiceSave::Outcome::RangeNotHeld) {
        ENumberLock::released();
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, ENumberLock::rangeLostText, this);
        throw EAbort();
    }
    if (outcome == InvoiceSave::Outcome::NumberAnomaly)
        MessageBoxes::plain(QStringLiteral("發票號碼異常, 請聯絡工程師..!"), this);
    MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("資料寫入失敗..!"), this);
    throw EAbort();
}

void InvoiceWindow::deleteInvoice()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation, QStringLiteral("確定刪除該筆資料.  Exit now?"), this) !=
        MessageBoxes::Answer::Yes)
        throw EAbort();
    InvoiceDeletion::remove(*m_connection, storedKey().value_or(headerKey(*m_headers)));
}

void InvoiceWindow::toggleVoid()
{
    if (m_headers->state() == DataSetState::Browse)
        checkRight(Rights::Edit);
    checkRight(Rights::Post);
    const bool voided = m_headers->fieldByName(QStringLiteral("DEL_FLAG")).asString() == Records::voided;
    const QString question = voided ? QStringLiteral("確定取消作廢該筆資料.  Exit now?") : QStringLiteral("確定作廢該筆資料.  Exit now?");
    if (MessageBoxes::standardDialog(MessageBoxes::Kind::Confirmation, question, this) != MessageBoxes::Answer::Yes)
        return;
    m_headers->edit();
    m_headers->fieldByName(QStringLiteral("DEL_FLAG")).setAsString(voided ? Records::inForce : Records::voided);
    m_headers->fieldByName(QStringLiteral("DEL_DATE")).setAsString(voided ? QString() : today());
    m_headers->post();
}

std::optional<InvoiceKey> InvoiceWindow::storedKey() const
{
    switch (m_headers->state()) {
    case DataSetState::Edit:
        return m_loadedKey;
    case DataSetState::Browse:
        return m_headers->isEmpty() ? std::nullopt : std::optional(headerKey(*m_headers));
    default:
        return std::nullopt;
    }
}

void InvoiceWindow::takeInvoiceNumber()
{
    if (ENumberLock::isIssued(storedKey())) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, QStringLiteral("已開立的電子發票號碼不可重新取號..!"), this);
        return;
    }
    const QDate date = DateEntry::requireEntryDate(dateBoxText());
    const QString dateText = DateEntry::formatDate(date);
    {
        const QSignalBlocker quiet(m_invoiceDatePicker);
        m_invoiceDatePicker->setDate(date);
    }
    m_headers->fieldByName(QStringLiteral("INVOICE_DATE")).setAsString(dateText);
    Field &number = m_headers->fieldByName(QStringLiteral("INVOICE_ID"));
    if (!m_voucherKindBox->currentText().startsWith(Records::electronicKindCode)) {
        number.setAsString(InvoiceNumbers::nextOfMonth(*m_connection, dateText));
        return;
    }
    const ENumberLock::Draw draw = ENumberLock::draw(*m_connection, dateText);
    if (std::holds_alternative<ENumberLock::DateTooEarly>(draw)) {
        MessageBoxes::plain(QStringLiteral("日期異常..!"), this);
    } else if (const auto *held = std::get_if<ENumberLock::RangeHeld>(&draw)) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, held->currNumer + QStringLiteral("資料讀取鎖定中..!"), this);
    } else if (const auto *stored = std::get_if<ENumberLock::NumberStored>(&draw)) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning,
                                     QStringLiteral("字軌的下一個號碼 %1 已登錄,無法取號,請主管調整字軌目前號碼..!").arg(stored->invoiceId),
                                     this);
    } else {
        number.setAsString(std::get<ENumberLock::Proposal>(draw).invoiceId);
    }
}

void InvoiceWindow::giveBackHeldNumber()
{
    try {
        ENumberLock::giveBack(*m_connection);
    } catch (const ConnectionLost &lost) {
        // The edit ends all the same: the clerk learns which range may stay held and how it is
        // freed once the books are back.
        const std::optional<ENumberRange::Key> range = ENumberLock::abandon();
        if (!range) {
            qCWarning(lcInvoice, "the connection was lost while giving back the held number range: %s", lost.what());
            return;
        }
        MessageBoxes::standardDialog(
            MessageBoxes::Kind::Warning,
            QStringLiteral("與帳冊（資料庫）的連線中斷了，本次取號的字軌 %1（%2 起）可能仍被鎖定。"
                           "連線恢復後請主管以「corvane-ranges free %1 %2」解除")
                .arg(range->eword, range->iniDate),
            this);
    }
}
