#include "einvoice/export/OutboxExport.h"

#include "data/Catalogue.h"
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Statement.h"
#include "einvoice/ProofComposer.h"
#include "einvoice/mig/MigMessages.h"
#include "invoice/store/IssueStamps.h"
#include "invoice/store/LockRetries.h"
#include "invoice/store/StoredInvoices.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace OutboxExport {

namespace {

using EInvoiceOutbox::Message;

// A claim that meets a lock held by another tries again a few times: a clerk's save holds its
// invoice's rows for a moment only.
constexpr int ClaimAttempts = 10;
constexpr int ClaimPauseMs = 100;

constexpr int StaleAfterSeconds = 60;

const QString TemporaryPrefix = QStringLiteral(".");
const QString TemporarySuffix = QStringLiteral(".tmp");

const QString MessageColumns =
    QStringLiteral("select MESSAGE_ID, MESSAGE_KIND, INVOICE_ID, BILL_FLAG, INVOICE_DATE, "
                   "BUYER_ID, TAX_RATE, CANCEL_REASON, RECORDED_AT, SENT_AT from EINVOICE_OUTBOX");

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

void requireTable(Connection &connection)
{
    if (!hasTable(connection, EInvoiceOutbox::Table))
        throw DataError(QStringLiteral("帳冊沒有 EINVOICE_OUTBOX 資料表，沒有要上傳的電子發票訊息"
                                       "（建立資料表的 SQL 見 README）"));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the bytes and flushes them to the disk; empty when done, else why not.
QString writeDurably(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return systemError();
    file.close();
    return QString();
}

// A rename is durable once the folder that holds the name is flushed.
QString syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    const bool synced = ::fsync(fd) == 0;
    const QString error = synced ? QString() : systemError();
    ::close(fd);
    return error;
}

// The message's file content, or why it has none.
struct Composed
{
    QByteArray xml;
    QString problem;
};

Composed compose(Connection &connection, const Message &message, const SellerSettings &seller)
{
    if (message.kind == EInvoiceOutbox::CancelKind) {
        const QString problem = MigMessages::cancelProblem(message, seller);
        if (!problem.isEmpty())
            return {{}, problem};
        return {MigMessages::cancel(message, seller), {}};
    }
    if (message.kind != EInvoiceOutbox::IssueKind)
        return {{}, QStringLiteral("不認得的訊息種類 %1").arg(message.kind)};
    const std::optional<StoredInvoice> invoice =
        StoredInvoices::load(connection, message.key, StoredInvoices::Details::LinesOnly);
    if (!invoice)
        return {{},
                QStringLiteral("帳冊中找不到發票 %1 (%2)，無法寫出開立訊息")
                    .arg(message.key.invoiceId, message.key.billFlag)};
    const StampLookup stamp = IssueStamps::stampOf(connection, message.key);
    if (!stamp.stamp)
        return {
            {},
            QStringLiteral("發票 %1 沒有開立時的隨機碼與時間 (EINVOICE_ISSUE)，無法寫出開立訊息")
                .arg(message.key.invoiceId)};
    const QString problem = MigMessages::issueProblem(*invoice, *stamp.stamp, seller, message);
    if (!problem.isEmpty())
        return {{}, problem};
    return {MigMessages::issue(*invoice, *stamp.stamp, seller, message), {}};
}

QString keyText(const InvoiceKey &key)
{
    return key.invoiceId + QChar(0x1f) + key.billFlag;
}

// One run over the pending messages.
class Run
{
public:
    Run(Connection &connection, const SellerSettings &seller, int batch)
        : m_connection(connection), m_seller(seller), m_batch(qMax(1, batch)),
          m_folder(QDir(seller.uploadFolder).absolutePath())
    {
    }

    Outcome go(const std::function<void(const QStringList &)> &marked)
    {
        const auto report = [&](const QStringList &placed) {
            m_outcome.written += placed;
            if (marked && !placed.isEmpty())
                marked(placed);
        };
        // What a run that died after its mark left under a temporary name goes in place first.
        report(settleTemporaries());
        for (;;) {
            Transaction transaction(m_connection, Transaction::Kind::ReadCommitted);
            const std::optional<QList<Message>> claimed = claim();
            if (!claimed) {
                m_outcome.busy = true;
                break;
            }
            if (claimed->isEmpty())
                break;
            m_after = claimed->last().id;
            const QStringList files = writeBatch(*claimed);
            transaction.commit();
            report(place(files));
            if (m_stopped)
                break;
        }
        if (!m_outcome.busy && !m_stopped)
            report(settleTemporaries());
        return m_outcome;
    }

private:
    // The next batch of pending messages, each row locked as it is read; none when another
    // held a lock through every attempt.
    std::optional<QList<Message>> claim()
    {
        for (int attempt = 1;; ++attempt) {
            try {
                // The first batch is found through the index of the pending ones; with a lower
                // bound the engine walks the primary key instead, from the last message taken
                // on, where a walk from the start would pass every message ever sent.
                Statement query(m_connection);
                query.add(MessageColumns);
                query.add(QStringLiteral("where SENT_AT is null"));
                if (m_after >= 0) {
                    query.add(QStringLiteral("and MESSAGE_ID > :AFTER"));
                    query.setParam(QStringLiteral("AFTER"), m_after);
                }
                query.add(QStringLiteral("order by MESSAGE_ID rows %1 with lock").arg(m_batch));
                QList<Message> messages;
                for (query.open(); query.next();)
                    messages << messageOf(query);
                return messages;
            } catch (const DataError &error) {
                // A failed fetch gives back the locks of the rows it had read, so the claim
                // starts over.
                if (!LockRetries::isLockConflict(error))
                    throw;
                if (attempt == ClaimAttempts)
                    return std::nullopt;
                QThread::msleep(ClaimPauseMs);
            }
        }
    }

    // Writes the batch's messages under their temporary names, flushed to the disk, and marks
    // those written sent; returns their files, to be put in place once the mark is committed.
    // The upload client takes only the final names: until the mark is committed nothing has
    // left, and the clerk may still change or withdraw what a dead run had written.
    QStringList writeBatch(const QList<Message> &messages)
    {
        QStringList files;
        QList<qint64> written;
        for (const Message &message : messages) {
            if (m_heldBack.contains(keyText(message.key))) {
                fail(message, QStringLiteral("同一張發票較早的訊息尚未寫出，這則留待下次"));
                continue;
            }
            Composed composed;
            try {
                composed = compose(m_connection, message, m_seller);
            } catch (const ConnectionLost &) {
                throw;
            } catch (const DataError &error) {
                composed.problem = error.text();
            }
            if (!composed.problem.isEmpty()) {
                fail(message, composed.problem);
                continue;
            }
            const QString file = MigMessages::fileName(message);
            const QString problem = writeDurably(temporaryPath(file), composed.xml);
            if (!problem.isEmpty()) {
                QFile::remove(temporaryPath(file));
                // The folder takes no more files: the rest waits for the next run.
                fail(message,
                     QStringLiteral("無法寫入 %1：%2").arg(m_folder + u'/' + file, problem));
                m_stopped = true;
                break;
            }
            files << file;
            written << message.id;
        }
        if (written.isEmpty())
            return files;
        if (const QString problem = syncFolder(m_folder); !problem.isEmpty()) {
            // Without the folder on the disk the files may not survive a crash: nothing is
            // marked, and the next run writes the same names again.
            m_outcome.failures.append(
                {messages.first().id, QString(),
                 QStringLiteral("無法將上傳資料夾 %1 寫入磁碟：%2").arg(m_folder, problem)});
            m_stopped = true;
            return {};
        }
        Statement mark(m_connection);
        mark.setSql(QStringLiteral(
            "update EINVOICE_OUTBOX set SENT_AT = :SENT_AT where MESSAGE_ID = :MESSAGE_ID"));
        mark.setParam(QStringLiteral("SENT_AT"), QDateTime::currentDateTime());
        for (qint64 id : written) {
            mark.setParam(QStringLiteral("MESSAGE_ID"), id);
            mark.execute();
        }
        return files;
    }

    // Renames the marked files to their names, over whatever an earlier run left there, and
    // flushes the folder; returns those this run put in place. A file that stays behind is put
    // in place by the next run.
    QStringList place(const QStringList &files)
    {
        QStringList placed;
        for (const QString &file : files) {
            const QString target = m_folder + u'/' + file;
            if (::rename(QFile::encodeName(temporaryPath(file)).constData(),
                         QFile::encodeName(target).constData()) == 0) {
                placed << file;
                continue;
            }
            // Another run settling the folder put it in place, and says so itself.
            if (errno == ENOENT && QFileInfo::exists(target))
                continue;
            m_outcome.failures.append(
                {MigMessages::messageIdOf(file).value_or(0), QString(),
                 QStringLiteral("%1 已標記為送出，但無法改名放入上傳資料夾（下次匯出時再放）：%2")
                     .arg(file, systemError())});
        }
        if (!placed.isEmpty()) {
            if (const QString problem = syncFolder(m_folder); !problem.isEmpty())
                m_outcome.failures.append(
                    {0, QString(),
                     QStringLiteral("無法將上傳資料夾 %1 寫入磁碟：%2").arg(m_folder, problem)});
        }
        return placed;
    }

    QString temporaryPath(const QString &file) const
    {
        return m_folder + u'/' + temporaryName(file);
    }

    void fail(const Message &message, const QString &problem)
    {
        m_heldBack.insert(keyText(message.key));
        m_outcome.failures.append({message.id, message.key.invoiceId, problem});
    }

    // The temporary files a run that died left, once old enough not to be another run's at
    // work: one whose message was marked sent goes in place, since its mark says it has left;
    // one whose message was withdrawn goes; one whose message is pending stays, to be written
    // again when the message is.
    QStringList settleTemporaries()
    {
        const QStringList temporaries = QDir(m_folder).entryList(
            {TemporaryPrefix + u'*' + TemporarySuffix}, QDir::Files | QDir::Hidden);
        QStringList sent;
        Statement query(m_connection);
        query.setSql(QStringLiteral("select SENT_AT from EINVOICE_OUTBOX where MESSAGE_ID = :ID"));
        const QDateTime young = QDateTime::currentDateTime().addSecs(-StaleAfterSeconds);
        for (const QString &name : temporaries) {
            const QString file = name.mid(TemporaryPrefix.size()).chopped(TemporarySuffix.size());
            const std::optional<qint64> id = MigMessages::messageIdOf(file);
            if (!id || QFileInfo(m_folder + u'/' + name).lastModified() >= young)
                continue;
            query.setParam(QStringLiteral("ID"), *id);
            query.open();
            const bool found = query.next();
            const bool marked = found && !query.isNull(0);
            query.close();
            if (marked)
                sent << file;
            else if (!found)
                QFile::remove(m_folder + u'/' + name);
        }
        return place(sent);
    }

    Connection &m_connection;
    const SellerSettings &m_seller;
    const int m_batch;
    const QString m_folder;
    qint64 m_after = -1;
    QSet<QString> m_heldBack; // invoices with a message left pending in this run
    bool m_stopped = false;
    Outcome m_outcome;
};

} // namespace

QString temporaryName(const QString &fileName)
{
    return TemporaryPrefix + fileName + TemporarySuffix;
}

QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("上傳資料夾 %1 不存在").arg(folder);
    if (!info.isDir())
        return QStringLiteral("上傳資料夾 %1 不是資料夾").arg(folder);
    if (!info.isWritable())
        return QStringLiteral("上傳資料夾 %1 無法寫入").arg(folder);
    return QString();
}

Outcome exportPending(Connection &connection, const SellerSettings &seller, int batch,
                      const std::function<void(const QStringList &)> &marked)
{
    if (connection.settings().waitOnLocks)
        throw DataError(QStringLiteral("匯出訊息的連線不可等待鎖定 (WaitOnLocks)"));
    requireTable(connection);
    return Run(connection, seller, batch).go(marked);
}

QDateTime deadlineOf(const Message &message)
{
    return message.buyerId.isEmpty() ? message.recordedAt.addSecs(48 * 3600)
                                     : message.recordedAt.addDays(7);
}

Status status(Connection &connection, const QDateTime &now)
{
    requireTable(connection);
    ReadSnapshot snapshot(connection);
    QMap<QString, PeriodCounts> periods;
    Statement counts(connection);
    counts.setSql(QStringLiteral(
        "select substring(INVOICE_DATE from 1 for 7), MESSAGE_KIND, "
        "case when SENT_AT is null then 1 else 0 end, count(*) from EINVOICE_OUTBOX group by 1, 2, 3"));
    for (counts.open(snapshot); counts.next();) {
        // "YYYY/MM" counts in the period of its month.
        QString period =
            ProofComposer::periodCode(counts.value(0).toString() + QStringLiteral("/01"));
        if (period.isEmpty())
            period = counts.value(0).toString();
        PeriodCounts &c = periods[period];
        c.period = period;
        const int n = counts.value(3).toInt();
        (counts.value(1).toString() == EInvoiceOutbox::CancelKind ? c.cancels : c.issues) += n;
        (counts.value(2).toInt() == 1 ? c.pending : c.sent) += n;
    }
    Status result;
    result.periods = periods.values();

    Statement pending(connection);
    pending.add(MessageColumns);
    pending.add(QStringLiteral("where SENT_AT is null order by MESSAGE_ID"));
    for (pending.open(snapshot); pending.next();) {
        const Message message = messageOf(pending);
        (deadlineOf(message) < now ? result.overdue : result.pending) << message;
    }
    // The most pressing first.
    const auto byDeadline = [](const Message &a, const Message &b) {
        return deadlineOf(a) < deadlineOf(b);
    };
    std::stable_sort(result.overdue.begin(), result.overdue.end(), byDeadline);
    std::stable_sort(result.pending.begin(), result.pending.end(), byDeadline);
    return result;
}

} // namespace OutboxExport
