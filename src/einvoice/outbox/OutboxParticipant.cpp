#include "einvoice/outbox/OutboxParticipant.h"

#include "data/Errors.h"
#include "data/LogCategories.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/model/Records.h"
#include "invoice/store/StoredInvoices.h"

namespace {

using OutboxRules::Trail;

QString refusalText(OutboxRules::Conflict conflict, const InvoiceKey &key)
{
    switch (conflict) {
    case OutboxRules::Conflict::IssueSentChanged:
        return QStringLiteral("電子發票 %1 已上傳財政部電子發票平台，不可修改號碼、類別、日期、"
                              "買方、稅別、金額或明細；請作廢後另開新發票..!")
            .arg(key.invoiceId);
    case OutboxRules::Conflict::CancelSent:
        return QStringLiteral("電子發票 %1 的作廢已上傳財政部電子發票平台，平台沒有取消作廢，"
                              "無法恢復；請另開新發票..!")
            .arg(key.invoiceId);
    case OutboxRules::Conflict::NumberCancelled:
        return QStringLiteral("電子發票號碼 %1 曾開立並已上傳，其後已刪除作廢，不可再使用..!")
            .arg(key.invoiceId);
    case OutboxRules::Conflict::None:
        break;
    }
    return {};
}

// The clerk's words, as the clerk will read them.
Refusal refused(const Refusal &refusal)
{
    qCInfo(lcOutbox, "%s", qUtf8Printable(refusal.text));
    return refusal;
}

const char *actionName(OutboxRules::Action action)
{
    switch (action) {
    case OutboxRules::Action::WithdrawOld:
        return "withdraws the pending messages of";
    case OutboxRules::Action::WithdrawCancel:
        return "withdraws the pending cancel of";
    case OutboxRules::Action::RecordIssue:
        return "records the issue of";
    case OutboxRules::Action::RecordCancel:
        return "records the cancel of";
    }
    return "";
}

// Takes the decision's actions in their order: `oldKey` is where the invoice was stored,
// `invoice` what it is (or was, for a delete) under `key`.
void take(Connection &connection, const OutboxRules::Decision &decision, const InvoiceKey &oldKey,
          const InvoiceKey &key, const StoredInvoice &invoice, const EInvoiceOutbox::Terms &terms,
          const QDateTime &now)
{
    using EInvoiceOutbox::Withdrawal;
    if (decision.actions.isEmpty())
        qCDebug(lcOutbox, "nothing to record for %s", qUtf8Printable(key.invoiceId));
    for (OutboxRules::Action action : decision.actions) {
        const InvoiceKey &whose = action == OutboxRules::Action::WithdrawOld ? oldKey : key;
        qCDebug(lcOutbox, "the outbox %s %s (%s)", actionName(action),
                qUtf8Printable(whose.invoiceId), qUtf8Printable(whose.billFlag));
        switch (action) {
        case OutboxRules::Action::WithdrawOld:
            EInvoiceOutbox::withdraw(connection, oldKey, Withdrawal::All);
            break;
        case OutboxRules::Action::WithdrawCancel:
            EInvoiceOutbox::withdraw(connection, key, Withdrawal::CancelOnly);
            break;
        case OutboxRules::Action::RecordIssue:
            EInvoiceOutbox::record(connection, EInvoiceOutbox::IssueKind, invoice, terms.taxRate,
                                   {}, now);
            break;
        case OutboxRules::Action::RecordCancel:
            EInvoiceOutbox::record(connection, EInvoiceOutbox::CancelKind, invoice, 0,
                                   OutboxRules::reasonText(decision.reason), now);
            break;
        }
    }
}

} // namespace

void OutboxParticipant::prepare(Connection &connection, const std::optional<InvoiceKey> &storedKey,
                                const InvoiceKey &key, const QDateTime &now)
{
    m_connection = &connection;
    m_storedKey = storedKey;
    m_key = key;
    m_now = now;
    const bool storedElectronic = storedKey && Records::isElectronicKind(storedKey->billFlag);
    m_concerned = storedElectronic || Records::isElectronicKind(key.billFlag);
    if (!m_concerned)
        return;
    m_haveTable = EInvoiceOutbox::exists(connection);
    if (!m_haveTable)
        return;
    if (storedElectronic) {
        m_beforeTrail = EInvoiceOutbox::lockTrail(connection, *storedKey);
        // A pending issue has an invoice behind it (a delete withdraws it). Otherwise the
        // invoice as stored is read: what a sent issue told the platform, or whether an invoice
        // without messages is stored at all.
        if (m_beforeTrail.issue == OutboxRules::State::Pending) {
            m_stored = true;
        } else {
            m_before =
                StoredInvoices::load(connection, *storedKey, StoredInvoices::Details::LinesOnly);
            m_stored = m_before.has_value();
        }
    }
    if (!m_stored || *storedKey != key)
        m_keyTrail = EInvoiceOutbox::lockTrail(connection, key);
}

std::optional<Refusal> OutboxParticipant::finish(const StoredInvoice &written)
{
    if (!m_concerned)
        return std::nullopt;
    if (!m_haveTable)
        return refused(Refusal{EInvoiceOutbox::missingTableText()});
    const bool sameKey = m_stored && *m_storedKey == m_key;
    const OutboxRules::Before before{true, m_beforeTrail};
    const OutboxRules::After state{Records::isElectronicKind(m_key.billFlag), written.voided,
                                   sameKey, sameKey ? Trail{} : m_keyTrail,
                                   !m_before || samePlatformContent(*m_before, written)};
    const OutboxRules::Decision decision =
        OutboxRules::forSave(m_stored ? &before : nullptr, state);
    if (decision.conflict != OutboxRules::Conflict::None) {
        // The clerk's words, logged as they are returned, say which conflict it is.
        qCDebug(lcOutbox, "save of %s refused by the outbox's rules",
                qUtf8Printable(m_key.invoiceId));
        return refused(Refusal{refusalText(decision.conflict, m_key)});
    }
    if (decision.issueToSend) {
        if (std::optional<Refusal> beyond = PlatformLimits::firstViolation(written)) {
            qCDebug(lcOutbox, "save of %s refused: beyond the platform's limits",
                    qUtf8Printable(m_key.invoiceId));
            return refused(*beyond);
        }
    }
    take(*m_connection, decision, m_storedKey.value_or(m_key), m_key, written, m_terms, m_now);
    return std::nullopt;
}

void OutboxParticipant::prepareDelete(Connection &connection, const InvoiceKey &key,
                                      const QDateTime &now)
{
    if (!Records::isElectronicKind(key.billFlag))
        return;
    if (!EInvoiceOutbox::exists(connection))
        throw DataError(EInvoiceOutbox::missingTableText());
    const std::optional<StoredInvoice> stored =
        StoredInvoices::load(connection, key, StoredInvoices::Details::LinesOnly);
    if (!stored)
        return;
    const OutboxRules::Decision decision =
        OutboxRules::forDelete({true, EInvoiceOutbox::lockTrail(connection, key)});
    take(connection, decision, key, key, *stored, m_terms, now);
}
