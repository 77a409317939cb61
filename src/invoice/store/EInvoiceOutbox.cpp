#include "invoice/store/EInvoiceOutbox.h"

#include "data/Catalogue.h"
#include "data/Errors.h"
#include "data/Statement.h"
#include "invoice/model/PlatformLimits.h"
#include "invoice/model/Records.h"
#include "invoice/store/LockRetries.h"
#include "invoice/store/StoredInvoices.h"

namespace EInvoiceOutbox {

namespace {

using OutboxRules::State;
using OutboxRules::Trail;

void bindKey(Statement &statement, const InvoiceKey &key)
{
    statement.setParam(QStringLiteral("INVOICE_ID"), key.invoiceId);
    statement.setParam(QStringLiteral("BILL_FLAG"), key.billFlag);
}

// The messages of `key`, their rows locked until the transaction ends: an export that is
// writing one of them holds its lock until it has marked it sent, so what is read here is
// what the platform has or will have.
Trail lockedTrail(Connection &connection, const InvoiceKey &key)
{
    Trail trail;
    LockRetries::run("the invoice's messages", [&] {
        trail = {};
        Statement query(connection);
        query.add(QStringLiteral("select MESSAGE_KIND, SENT_AT from EINVOICE_OUTBOX"));
        query.add(QStringLiteral("where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG"));
        query.add(QStringLiteral("with lock"));
        bindKey(query, key);
        for (query.open(); query.next();) {
            const State state = query.value(1).isNull() ? State::Pending : State::Sent;
            State &slot = query.value(0).toString() == IssueKind ? trail.issue : trail.cancel;
            // Of two, the sent one counts.
            if (slot != State::Sent)
                slot = state;
        }
    });
    return trail;
}

void record(Connection &connection, const QString &kind, const StoredInvoice &invoice,
            double taxRate, const QString &reason, const QDateTime &now)
{
    Statement insert(connection);
    insert.add(QStringLiteral(
        "insert into EINVOICE_OUTBOX (MESSAGE_ID, MESSAGE_KIND, INVOICE_ID, BILL_FLAG, "
        "INVOICE_DATE, BUYER_ID, TAX_RATE, CANCEL_REASON, RECORDED_AT)"));
    insert.add(QStringLiteral("values (next value for SEQ_EINVOICE_OUTBOX, :MESSAGE_KIND, "
                              ":INVOICE_ID, :BILL_FLAG, :INVOICE_DATE, :BUYER_ID, :TAX_RATE, "
                              ":CANCEL_REASON, :RECORDED_AT)"));
    insert.setParam(QStringLiteral("MESSAGE_KIND"), kind);
    bindKey(insert, {invoice.invoiceId, invoice.billFlag});
    insert.setParam(QStringLiteral("INVOICE_DATE"), invoice.invoiceDate);
    // A consumer has none, however the header writes it.
    insert.setParam(QStringLiteral("BUYER_ID"), PlatformLimits::isConsumer(invoice.businessNum)
                                                    ? QString()
                                                    : invoice.businessNum.trimmed());
    insert.setParam(QStringLiteral("TAX_RATE"), taxRate);
    insert.setParam(QStringLiteral("CANCEL_REASON"), reason.isEmpty() ? QVariant() : reason);
    insert.setParam(QStringLiteral("RECORDED_AT"), now);
    insert.execute();
}

// The pending messages of `key` go; only its pending cancel when `cancelOnly`.
void withdraw(Connection &connection, const InvoiceKey &key, bool cancelOnly)
{
    Statement remove(connection);
    remove.add(QStringLiteral("delete from EINVOICE_OUTBOX where INVOICE_ID = :INVOICE_ID"));
    remove.add(QStringLiteral("  and BILL_FLAG = :BILL_FLAG and SENT_AT is null"));
    if (cancelOnly)
        remove.add(QStringLiteral("  and MESSAGE_KIND = :CANCEL_KIND"));
    bindKey(remove, key);
    if (cancelOnly)
        remove.setParam(QStringLiteral("CANCEL_KIND"), CancelKind);
    remove.execute();
}

QString refusalText(OutboxRules::Refusal refusal, const InvoiceKey &key)
{
    switch (refusal) {
    case OutboxRules::Refusal::IssueSentChanged:
        return QStringLiteral("電子發票 %1 已上傳財政部電子發票平台，不可修改號碼、類別、日期、"
                              "買方、稅別、金額或明細；請作廢後另開新發票..!")
            .arg(key.invoiceId);
    case OutboxRules::Refusal::CancelSent:
        return QStringLiteral("電子發票 %1 的作廢已上傳財政部電子發票平台，平台沒有取消作廢，"
                              "無法恢復；請另開新發票..!")
            .arg(key.invoiceId);
    case OutboxRules::Refusal::NumberCancelled:
        return QStringLiteral("電子發票號碼 %1 曾開立並已上傳，其後已刪除作廢，不可再使用..!")
            .arg(key.invoiceId);
    case OutboxRules::Refusal::None:
        break;
    }
    return {};
}

bool haveTable(Connection &connection)
{
    return hasTable(connection, Table);
}

} // namespace

QString missingTableText()
{
    return QStringLiteral("帳冊沒有 EINVOICE_OUTBOX 資料表，無法記錄電子發票要上傳的訊息"
                          "（建立資料表的 SQL 見 README）..!");
}

SaveRecord::SaveRecord(Connection &connection, const Terms &terms,
                       const std::optional<InvoiceKey> &storedKey, const InvoiceKey &key,
                       const QDateTime &now)
    : m_connection(connection), m_terms(terms), m_storedKey(storedKey), m_key(key), m_now(now)
{
    const bool storedElectronic = storedKey && Records::isElectronicKind(storedKey->billFlag);
    m_concerned = storedElectronic || Records::isElectronicKind(key.billFlag);
    if (!m_concerned)
        return;
    m_haveTable = haveTable(connection);
    if (!m_haveTable)
        return;
    if (storedElectronic) {
        m_beforeTrail = lockedTrail(connection, *storedKey);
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
        m_keyTrail = lockedTrail(connection, key);
}

QString SaveRecord::finish(const StoredInvoice &after)
{
    if (!m_concerned)
        return {};
    if (!m_haveTable)
        return missingTableText();
    const bool sameKey = m_stored && *m_storedKey == m_key;
    const OutboxRules::Before before{true, m_beforeTrail};
    const OutboxRules::After state{Records::isElectronicKind(m_key.billFlag), after.voided, sameKey,
                                   sameKey ? Trail{} : m_keyTrail,
                                   !m_before || samePlatformContent(*m_before, after)};
    const OutboxRules::Steps steps = OutboxRules::forSave(m_stored ? &before : nullptr, state);
    if (steps.refusal != OutboxRules::Refusal::None)
        return refusalText(steps.refusal, m_key);
    if (steps.issueToSend) {
        const QString violation = PlatformLimits::firstViolation(after);
        if (!violation.isEmpty())
            return violation;
    }
    if (steps.withdrawOld)
        withdraw(m_connection, *m_storedKey, false);
    if (steps.withdrawCancel)
        withdraw(m_connection, m_key, true);
    if (steps.recordIssue)
        record(m_connection, IssueKind, after, m_terms.taxRate, {}, m_now);
    if (steps.recordCancel)
        record(m_connection, CancelKind, after, 0, OutboxRules::reasonText(steps.reason), m_now);
    return {};
}

void recordDelete(Connection &connection, const InvoiceKey &key, const QDateTime &now)
{
    if (!Records::isElectronicKind(key.billFlag))
        return;
    if (!haveTable(connection))
        throw DataError(missingTableText());
    const std::optional<StoredInvoice> stored =
        StoredInvoices::load(connection, key, StoredInvoices::Details::LinesOnly);
    if (!stored)
        return;
    const OutboxRules::Steps steps = OutboxRules::forDelete({true, lockedTrail(connection, key)});
    if (steps.withdrawOld)
        withdraw(connection, key, false);
    if (steps.recordCancel)
        record(connection, CancelKind, *stored, 0, OutboxRules::reasonText(steps.reason), now);
}

} // namespace EInvoiceOutbox
