#pragma once

#include "einvoice/outbox/OutboxRules.h"
#include "invoice/model/StoredInvoice.h"
#include "invoice/store/InvoiceKey.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Connection;
class ReadSnapshot;

// The messages an electronic invoice owes the tax platform, kept in EINVOICE_OUTBOX, a table of
// the module's own (db/schema.sql; the README has its DDL), until corvane-einvoice export has
// written each as a file for the platform's upload client:
//   MESSAGE_ID      from the sequence SEQ_EINVOICE_OUTBOX: the order they are sent in
//   MESSAGE_KIND    F0401 the issue, F0501 the cancel (作廢)
//   INVOICE_ID, BILL_FLAG   the invoice's key
//   INVOICE_DATE    'YYYY/MM/DD', as the header; the period the message counts in
//   BUYER_ID        the buyer's business number, empty for a consumer (PlatformLimits::isConsumer)
//   TAX_RATE        the register's tax rate when the issue was recorded (a fraction: 0.05)
//   CANCEL_REASON   why it was cancelled (F0501)
//   RECORDED_AT     when it was recorded: the cancel's time for F0501
//   SENT_AT         when its file was written and renamed into the upload folder; null while
//                   it is pending
// A pending message that the platform must no longer get is withdrawn: its row goes. A sent
// one is never changed: the register refuses what would contradict it.
//
// Every statement on the table is written here and nowhere else. Each runs in the caller's
// transaction and throws DataError as the books refuse.
namespace EInvoiceOutbox {

inline const QString Table = QStringLiteral("EINVOICE_OUTBOX");
inline const QString IssueKind = QStringLiteral("F0401");
inline const QString CancelKind = QStringLiteral("F0501");

// One row of the table.
struct Message
{
    qint64 id = 0;
    QString kind; // IssueKind or CancelKind
    InvoiceKey key;
    QString invoiceDate; // 'YYYY/MM/DD'
    QString buyerId;     // empty for a consumer
    double taxRate = 0;
    QString cancelReason;
    QDateTime recordedAt;
    std::optional<QDateTime> sentAt;
};

// What the save needs to keep the outbox: present only when the seller settings name an upload
// folder. Without it the register keeps no messages, as it always did.
struct Terms
{
    double taxRate = 0;
};

// Whether the books hold the table; the module never makes it.
bool exists(Connection &connection);
// Why nothing about electronic invoices can be kept: the books lack the table.
QString missingTableText();

// --- the register's side: the save, void, restore and delete

// The messages of `key`, their rows locked until the transaction ends: an export that is
// writing one of them holds its lock until it has marked it sent, so what is read here is
// what the platform has or will have.
OutboxRules::Trail lockTrail(Connection &connection, const InvoiceKey &key);
// A new pending message of `kind` about `invoice`.
void record(Connection &connection, const QString &kind, const StoredInvoice &invoice,
            double taxRate, const QString &cancelReason, const QDateTime &now);
enum class Withdrawal
{
    All,       // every pending message of the key
    CancelOnly // only its pending cancel
};
void withdraw(Connection &connection, const InvoiceKey &key, Withdrawal withdrawal);

// --- the export's side

// The next `count` pending messages in the order they were recorded, after message `after`
// when given; each row is locked as it is read. A lock another holds is thrown as DataError
// (LockRetries::isLockConflict), and the statement gives back the locks it had taken.
QList<Message> claim(Connection &connection, std::optional<qint64> after, int count);
void markSent(Connection &connection, const QList<qint64> &ids, const QDateTime &at);
// Whether message `id` is marked sent; none when the outbox holds it no more (withdrawn).
std::optional<bool> isSent(Connection &connection, qint64 id);

// The count of messages per month ("YYYY/MM"), kind and whether they are pending.
struct Count
{
    QString month;
    QString kind;
    bool pending = false;
    int messages = 0;
};
QList<Count> counts(ReadSnapshot &snapshot);
// Every pending message, in the order they were recorded.
QList<Message> pending(ReadSnapshot &snapshot);

} // namespace EInvoiceOutbox
