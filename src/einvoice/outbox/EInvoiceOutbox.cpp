#include "einvoice/outbox/EInvoiceOutbox.h"

#include "data/Catalogue.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "einvoice/mig/PlatformLimits.h"
#include "invoice/store/LockRetries.h"

namespace EInvoiceOutbox {

namespace {

using OutboxRules::State;

// A message is pending until the export marks it sent.
const QString PendingCondition = QStringLiteral("SENT_AT is null");
// The condition as a column: 1 pending, 0 sent.
const QString PendingColumn = QStringLiteral("iif(%1, 1, 0)").arg(PendingCondition);
const QString MessageColumns =
    QStringLiteral("MESSAGE_ID, MESSAGE_KIND, INVOICE_ID, BILL_FLAG, INVOICE_DATE, BUYER_ID, "
                   "TAX_RATE, CANCEL_REASON, RECORDED_AT, SENT_AT");

void bindKey(Statement &statement, const InvoiceKey &key)
{
    statement.setParam(QStringLiteral("INVOICE_ID"), key.invoiceId);
    statement.setParam(QStringLiteral("BILL_FLAG"), key.billFlag);
}

void selectMessages(Statement &query)
{
    query.add(QStringLiteral("select %1 from %2").arg(MessageColumns, Table));
}

Message messageOf(const Statement &query)
{
    Message m;
    m.id = query.value(0).toLongLong();
    m.kind = query.value(1).toString().trimmed();
    m.key = {query.value(2).toString(), query.value(3).toString()};
    m.invoiceDate = query.value(4).toString();
    m.buyerId = query.value(5).toString().trimmed();
    m.taxRate = query.value(6).toDouble();
    m.cancelReason = query.value(7).toString();
    m.recordedAt = query.value(8).toDateTime();
    if (!query.isNull(9))
        m.sentAt = query.value(9).toDateTime();
    return m;
}

} // namespace

bool exists(Connection &connection)
{
    return hasTable(connection, Table);
}

QString missingTableText()
{
    return QStringLiteral("帳冊沒有 EINVOICE_OUTBOX 資料表，無法記錄電子發票要上傳的訊息"
                          "（建立資料表的 SQL 見 README）..!");
}

OutboxRules::Trail lockTrail(Connection &connection, const InvoiceKey &key)
{
    OutboxRules::Trail trail;
    LockRetries::run("the invoice's messages", [&] {
        trail = {};
        Statement query(connection);
        query.add(QStringLiteral("select MESSAGE_KIND, %1 from %2").arg(PendingColumn, Table));
        query.add(QStringLiteral("where INVOICE_ID = :INVOICE_ID and BILL_FLAG = :BILL_FLAG"));
        query.add(QStringLiteral("with lock"));
        bindKey(query, key);
        for (query.open(); query.next();) {
            const State state = query.value(1).toBool() ? State::Pending : State::Sent;
            State &slot = query.value(0).toString() == IssueKind ? trail.issue : trail.cancel;
            // Of two, the sent one counts.
            if (slot != State::Sent)
                slot = state;
        }
    });
    return trail;
}

void record(Connection &connection, const QString &kind, const StoredInvoice &invoice,
            double taxRate, const QString &cancelReason, const QDateTime &now)
{
    Statement insert(connection);
    insert.add(QStringLiteral("insert into %1 (%2)").arg(Table, MessageColumns));
    insert.add(QStringLiteral("values (next value for SEQ_EINVOICE_OUTBOX, :MESSAGE_KIND, "
                              ":INVOICE_ID, :BILL_FLAG, :INVOICE_DATE, :BUYER_ID, :TAX_RATE, "
                              ":CANCEL_REASON, :RECORDED_AT, null)"));
    insert.setParam(QStringLiteral("MESSAGE_KIND"), kind);
    bindKey(insert, {invoice.invoiceId, invoice.billFlag});
    insert.setParam(QStringLiteral("INVOICE_DATE"), invoice.invoiceDate);
    // A consumer has none, however the header writes it.
    insert.setParam(QStringLiteral("BUYER_ID"), PlatformLimits::isConsumer(invoice.businessNum)
                                                    ? QString()
                                                    : invoice.businessNum.trimmed());
    insert.setParam(QStringLiteral("TAX_RATE"), taxRate);
    insert.setParam(QStringLiteral("CANCEL_REASON"),
                    cancelReason.isEmpty() ? QVariant() : cancelReason);
    insert.setParam(QStringLiteral("RECORDED_AT"), now);
    insert.execute();
}

void withdraw(Connection &connection, const InvoiceKey &key, Withdrawal withdrawal)
{
    Statement remove(connection);
    remove.add(QStringLiteral("delete from %1 where INVOICE_ID = :INVOICE_ID").arg(Table));
    remove.add(QStringLiteral("  and BILL_FLAG = :BILL_FLAG and %1").arg(PendingCondition));
    if (withdrawal == Withdrawal::CancelOnly)
        remove.add(QStringLiteral("  and MESSAGE_KIND = :CANCEL_KIND"));
    bindKey(remove, key);
    if (withdrawal == Withdrawal::CancelOnly)
        remove.setParam(QStringLiteral("CANCEL_KIND"), CancelKind);
    remove.execute();
}

QList<Message> claim(Connection &connection, std::optional<qint64> after, int count)
{
    // The first batch is found through the index of the pending ones; with a lower bound the
    // engine walks the primary key instead, from the last message taken on, where a walk from
    // the start would pass every message ever sent.
    Statement query(connection);
    selectMessages(query);
    query.add(QStringLiteral("where %1").arg(PendingCondition));
    if (after) {
        query.add(QStringLiteral("and MESSAGE_ID > :AFTER"));
        query.setParam(QStringLiteral("AFTER"), *after);
    }
    query.add(QStringLiteral("order by MESSAGE_ID rows %1 with lock").arg(count));
    QList<Message> messages;
    for (query.open(); query.next();)
        messages << messageOf(query);
    return messages;
}

void markSent(Connection &connection, const QList<qint64> &ids, const QDateTime &at)
{
    Statement mark(connection);
    mark.setSql(QStringLiteral("update %1 set SENT_AT = :SENT_AT where MESSAGE_ID = :MESSAGE_ID")
                    .arg(Table));
    mark.setParam(QStringLiteral("SENT_AT"), at);
    for (qint64 id : ids) {
        mark.setParam(QStringLiteral("MESSAGE_ID"), id);
        mark.execute();
    }
}

std::optional<bool> isSent(Connection &connection, qint64 id)
{
    Statement query(connection);
    query.setSql(
        QStringLiteral("select %1 from %2 where MESSAGE_ID = :ID").arg(PendingColumn, Table));
    query.setParam(QStringLiteral("ID"), id);
    query.open();
    if (!query.next())
        return std::nullopt;
    const bool pending = query.value(0).toBool();
    query.close();
    return !pending;
}

QList<Count> counts(ReadSnapshot &snapshot)
{
    Statement query(snapshot.connection());
    query.setSql(QStringLiteral("select substring(INVOICE_DATE from 1 for 7), MESSAGE_KIND, %1, "
                                "count(*) from %2 group by 1, 2, 3")
                     .arg(PendingColumn, Table));
    QList<Count> result;
    for (query.open(snapshot); query.next();)
        result.append({query.value(0).toString(), query.value(1).toString().trimmed(),
                       query.value(2).toBool(), query.value(3).toInt()});
    return result;
}

QList<Message> pending(ReadSnapshot &snapshot)
{
    Statement query(snapshot.connection());
    selectMessages(query);
    query.add(QStringLiteral("where %1 order by MESSAGE_ID").arg(PendingCondition));
    QList<Message> messages;
    for (query.open(snapshot); query.next();)
        messages << messageOf(query);
    return messages;
}

} // namespace EInvoiceOutbox
