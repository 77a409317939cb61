// The invoice window's hold on the books: the save at every post of the header, the deletion,
// voiding and restoring, the cancel that gives a number range back, and the G button.
#include "invoice/window/InvoiceStoreController.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/LogCategories.h"
#include "data/RecordSet.h"
#include "einvoice/outbox/OutboxParticipant.h"
#include "einvoice/outbox/UploadSwitch.h"
#include "frame/Rights.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/InvoiceNumbers.h"
#include "invoice/store/InvoiceSave.h"
#include "invoice/store/ModuleState.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MouseActions.h"
#include "widgets/UserEntry.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace {

QString today()
{
    return DateEntry::formatDate(QDate::currentDate());
}

// The hourglass for as long as it lives.
class BusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; tying the pair
    // to the object's life keeps that true when an exception leaves the block.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a cursor it never set and end the hourglass of someone else.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The number lock is bound to the module state, not created here, so a range drawn in this window
// stays held there. The record sets are kept as references and the controls as pointers: all must
// exist before this constructor runs.
InvoiceStoreController::InvoiceStoreController(Connection &connection, Connection &saveConnection,
                                               ModuleState &state, Sets sets, Controls controls,
                                               Window window)
    : m_connection(connection), m_saveConnection(saveConnection), m_state(state),
      m_numberLock(state.eNumberLock), m_sets(sets), m_controls(controls),
      m_window(std::move(window))
{
    QWidget *const parent = m_controls.window;
    connectGuarded(m_controls.takeNumberButton, &QToolButton::clicked, parent,
                   [this] { takeInvoiceNumber(); });
    // toggleVoid lets a refused post's exception out, so both mouse gestures run it through
    // runUserEntry instead of calling it bare.
    MouseActions::onClick(m_controls.voidLabel,
                          [this, parent] { runUserEntry([this] { toggleVoid(); }, parent); });
    MouseActions::onDoubleClick(m_controls.voidFlagEdit,
                                [this, parent] { runUserEntry([this] { toggleVoid(); }, parent); });
}

// Must run once the header is in edit and before its number or kind is changed. If number 1 is
// being changed to 2, storedKey() then still answers 1, which is where the rows to replace are.
void InvoiceStoreController::rememberStoredKey()
{
    // The pair an edited header was loaded with is where its stored rows are.
    m_loadedKey = headerKey(m_sets.headers);
}

void InvoiceStoreController::markHeaderStored()
{
    // What is posted or deleted here is already in the books: nothing is left to apply.
    m_sets.headers.mergeChangeLog();
}

void InvoiceStoreController::dateLinkedDocument()
{
    m_sets.linkedDocuments.fieldByName(Column::chgDate).setAsString(today());
}

// Returning normally lets the post go on; every other way out throws. A DataError carries the text
// for the clerk, while EAbort follows a box that has already told the clerk.
void InvoiceStoreController::saveInvoice()
{
    // The database must not learn of a header the record set is about to refuse.
    m_sets.headers.checkRequiredFields();
    const InvoiceKey key = headerKey(m_sets.headers);
    // The release is asked for under the new key, the number about to be stored, while storedKey()
    // names the old rows or is empty for a new header. The participants start empty and are added
    // below.
    InvoiceSave::Request request{
        m_window.dateBoxText(), storedKey(), m_numberLock.pendingRelease(key), {}};
    // Declared outside the `if` because the request keeps a pointer to it until the save returns.
    // Both keys are asked about, so an edit that changes the kind to or from an electronic one
    // still brings the outbox in.
    std::optional<OutboxParticipant> outbox;
    if (const std::optional<EInvoiceOutbox::Terms> terms = uploadTerms({storedKey(), key}))
        request.participants << &outbox.emplace(*terms);
    // Stays empty when the save throws a DataError; none of the outcome tests below then match and
    // control reaches the general write failure at the end.
    std::optional<InvoiceSave::Outcome> outcome;
    InvoiceSave::Result result;
    {
        // The inner block ends the hourglass before any of the message boxes below opens.
        const BusyCursor busy;
        try {
            result = InvoiceSave::save(m_saveConnection, m_sets.headers, m_sets.linkedDocuments,
                                       m_sets.itemLines, request);
            outcome = result.outcome;
        } catch (const DataError &error) {
            // Rolled back: the books hold the invoice as they did; the header stays in edit.
            qCWarning(lcInvoice, "the invoice could not be saved: %s", error.what());
        }
    }
    if (outcome == InvoiceSave::Outcome::Saved) {
        qCDebug(lcInvoice, "saved %s (%s)%s", qUtf8Printable(key.invoiceId),
                qUtf8Printable(key.billFlag), request.storedKey ? "" : ", new");
        // The hold is dropped only after the books have the invoice. After a failed write it
        // stays, so that another try or a cancel can still deal with the range.
        if (request.release)
            m_numberLock.released();
        return;
    }
    if (outcome == InvoiceSave::Outcome::PlatformRefused)
        throw DataError(result.refusal->text);
    if (outcome == InvoiceSave::Outcome::AlreadyStored)
        throw DataError(QStringLiteral("發票已登錄..!"));
    if (outcome == InvoiceSave::Outcome::DocumentInvoiced)
        throw DataError(QStringLiteral("交易單據 %1 已開立發票 %2..!")
                            .arg(result.invoiced->documentId, result.invoiced->invoiceId));
    if (outcome == InvoiceSave::Outcome::RangeNotHeld) {
        // The range is no longer this module's, so its own note of the hold goes too; the clerk
        // has to take a number again.
        m_numberLock.released();
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning, ENumberLock::rangeLostText,
                                     m_controls.window);
        throw EAbort();
    }
    // This case does not end here: after its own box it goes on to the general failure box and the
    // abort, as a caught DataError does.
    if (outcome == InvoiceSave::Outcome::NumberAnomaly)
        MessageBoxes::plain(QStringLiteral("發票號碼異常, 請聯絡工程師..!"), m_controls.window);
    MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("資料寫入失敗..!"),
                          m_controls.window);
    throw EAbort();
}

void InvoiceStoreController::deleteInvoice()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation,
                              QStringLiteral("確定刪除該筆資料.  Exit now?"),
                              m_controls.window) != MessageBoxes::Answer::Yes)
        throw EAbort();
    // For a header in edit this is the pair it was loaded with, so a number typed but not yet
    // saved does not misdirect the deletion. The fields themselves are used only where storedKey()
    // has no answer.
    const InvoiceKey key = storedKey().value_or(headerKey(m_sets.headers));
    std::optional<OutboxParticipant> outbox;
    // Asked before anything is removed: if the upload is refused, uploadTerms throws and the books
    // are untouched.
    if (const std::optional<EInvoiceOutbox::Terms> terms = uploadTerms({key}))
        outbox.emplace(*terms);
    InvoiceDeletion::remove(m_connection, key, outbox ? &*outbox : nullptr);
    qCDebug(lcInvoice, "deleted %s (%s)", qUtf8Printable(key.invoiceId),
            qUtf8Printable(key.billFlag));
}

std::optional<EInvoiceOutbox::Terms>
InvoiceStoreController::uploadTerms(std::initializer_list<std::optional<InvoiceKey>> keys) const
{
    // Seller.ini is read at each save that concerns an electronic invoice, so that a change
    // to it holds from the next save on.
    if (std::none_of(keys.begin(), keys.end(), [](const std::optional<InvoiceKey> &key) {
            // An empty key, such as the stored key of a new header, counts as not electronic.
            return key && Records::isElectronicKind(key->billFlag);
        }))
        return std::nullopt;
    const UploadSwitch::State upload = UploadSwitch::read(m_state.taxRate);
    if (const auto *refusal = std::get_if<Refusal>(&upload))
        throw DataError(refusal->text);
    if (const auto *terms = std::get_if<EInvoiceOutbox::Terms>(&upload))
        return *terms;
    // Neither a refusal nor terms: no upload is set up, and the caller goes on without an outbox.
    return std::nullopt;
}

void InvoiceStoreController::toggleVoid()
{
    // Noted before edit() changes the state. It decides whether the edit right is asked for and,
    // after a refusal, whether the whole edit is undone or just these two fields.
    const bool browsing = m_sets.headers.state() == DataSetState::Browse;
    if (browsing)
        m_window.checkRight(Rights::Edit);
    m_window.checkRight(Rights::Post);
    const bool voided = m_sets.headers.fieldByName(Column::delFlag).asString() == Records::voided;
    const QString question = voided ? QStringLiteral("確定取消作廢該筆資料.  Exit now?")
                                    : QStringLiteral("確定作廢該筆資料.  Exit now?");
    if (MessageBoxes::standardDialog(MessageBoxes::Kind::Confirmation, question,
                                     m_controls.window) != MessageBoxes::Answer::Yes)
        return;
    m_sets.headers.edit();
    Field &flag = m_sets.headers.fieldByName(Column::delFlag);
    Field &date = m_sets.headers.fieldByName(Column::delDate);
    const QString dateBefore = date.asString();
    flag.setAsString(voided ? Records::inForce : Records::voided);
    date.setAsString(voided ? QString() : today());
    try {
        // The window runs saveInvoice before the post, so the change reaches the books here, along
        // with whatever else the clerk had changed in an open edit.
        m_sets.headers.post();
    } catch (...) {
        // Refused, the flag shows what it was before the click: an edit opened here ends, one
        // the clerk had open stays with the clerk's own changes.
        if (browsing) {
            m_sets.headers.cancel();
        } else {
            flag.setAsString(voided ? Records::voided : Records::inForce);
            // The old date has to be kept separately: restoring has blanked it and voiding has
            // overwritten it with today's.
            date.setAsString(dateBefore);
        }
        throw;
    }
}

std::optional<InvoiceKey> InvoiceStoreController::storedKey() const
{
    switch (m_sets.headers.state()) {
    case DataSetState::Edit:
        // The fields may already hold a new number, so the remembered pair is returned. It is
        // never cleared, which makes this right only if rememberStoredKey() ran for the present
        // edit.
        return m_loadedKey;
    case DataSetState::Browse:
        return m_sets.headers.isEmpty() ? std::nullopt : std::optional(headerKey(m_sets.headers));
    default:
        return std::nullopt;
    }
}

void InvoiceStoreController::takeInvoiceNumber()
{
    // Checked first, before the date or the number is touched, so a refusal leaves the header as
    // it was.
    if (ENumberLock::isIssued(storedKey())) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning,
                                     QStringLiteral("已開立的電子發票號碼不可重新取號..!"),
                                     m_controls.window);
        return;
    }
    const QDate date = DateEntry::requireEntryDate(m_window.dateBoxText());
    const QString dateText = DateEntry::formatDate(date);
    {
        // Without the blocker, setting the picker would signal a date change as if the clerk had
        // made it.
        const QSignalBlocker quiet(m_controls.invoiceDatePicker);
        m_controls.invoiceDatePicker->setDate(date);
    }
    m_sets.headers.fieldByName(Column::invoiceDate).setAsString(dateText);
    Field &number = m_sets.headers.fieldByName(Column::invoiceId);
    // The kind is read from the start of the box's text. Other kinds get the month's next number
    // and return without touching the range lock.
    if (!m_controls.voucherKindBox->currentText().startsWith(Records::electronicKindCode)) {
        number.setAsString(InvoiceNumbers::nextOfMonth(m_connection, dateText));
        return;
    }
    // Only a proposal writes the number field; the other three results show a box and leave the
    // old number, though the date is already set. A further alternative in Draw needs its own
    // branch, since the final std::get would throw on it.
    const ENumberLock::Draw draw = m_numberLock.draw(m_connection, dateText);
    if (std::holds_alternative<ENumberLock::DateTooEarly>(draw)) {
        MessageBoxes::plain(QStringLiteral("日期異常..!"), m_controls.window);
    } else if (const auto *held = std::get_if<ENumberLock::RangeHeld>(&draw)) {
        MessageBoxes::standardDialog(MessageBoxes::Kind::Warning,
                                     held->currNumer + QStringLiteral("資料讀取鎖定中..!"),
                                     m_controls.window);
    } else if (const auto *stored = std::get_if<ENumberLock::NumberStored>(&draw)) {
        MessageBoxes::standardDialog(
            MessageBoxes::Kind::Warning,
            QStringLiteral("字軌的下一個號碼 %1 已登錄,無法取號,請主管調整字軌目前號碼..!")
                .arg(stored->invoiceId),
            m_controls.window);
    } else {
        number.setAsString(std::get<ENumberLock::Proposal>(draw).invoiceId);
    }
}

void InvoiceStoreController::giveBackHeldNumber()
{
    // Only a lost connection is dealt with here; other errors pass to the caller.
    try {
        m_numberLock.giveBack(m_connection);
    } catch (const ConnectionLost &lost) {
        // The edit ends all the same: the clerk learns which range may stay held and how it is
        // freed once the books are back.
        const std::optional<ENumberRange::Key> range = m_numberLock.abandon();
        // With no range to name there is nothing the supervisor could free, so the loss is only
        // logged.
        if (!range) {
            qCWarning(lcInvoice,
                      "the connection was lost while giving back the held number range: %s",
                      lost.what());
            return;
        }
        // Each marker appears twice and arg() fills both places: range AB starting at date D is
        // named in the sentence and again in the command as "free AB D".
        MessageBoxes::standardDialog(
            MessageBoxes::Kind::Warning,
            QStringLiteral("與帳冊（資料庫）的連線中斷了，本次取號的字軌 %1（%2 起）可能仍被鎖定。"
                           "連線恢復後請主管以「corvane-ranges free %1 %2」解除")
                .arg(range->eword, range->iniDate),
            m_controls.window);
    }
}
