#include "einvoice/export/OutboxExport.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/LogCategories.h"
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

void requireTable(Connection &connection)
{
    if (!EInvoiceOutbox::exists(connection))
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
        if (const std::optional<Refusal> problem = MigMessages::cancelProblem(message, seller))
            return {{}, problem->text};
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
    if (const std::optional<Refusal> problem =
            MigMessages::issueProblem(*invoice, *stamp.stamp, seller, message))
        return {{}, problem->text};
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
          m_folder(QDir::cleanPath(seller.uploadFolder))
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
            qCDebug(lcExport, "claimed %lld pending messages after #%lld", qint64(claimed->size()),
                    m_after.value_or(0));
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
                return EInvoiceOutbox::claim(m_connection, m_after, m_batch);
            } catch (const DataError &error) {
                // A failed fetch gives back the locks of the rows it had read, so the claim
                // starts over.
                if (!LockRetries::isLockConflict(error))
                    throw;
                if (attempt == ClaimAttempts) {
                    qCDebug(lcExport, "the pending messages stay locked by another: %s",
                            error.what());
                    return std::nullopt;
                }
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
        EInvoiceOutbox::markSent(m_connection, written, QDateTime::currentDateTime());
        qCDebug(lcExport, "marked %lld messages sent, #%lld to #%lld", qint64(written.size()),
                written.first(), written.last());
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
                qCDebug(lcExport, "placed %s", qUtf8Printable(file));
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
        qCDebug(lcExport, "message #%lld of %s left pending: %s", message.id,
                qUtf8Printable(message.key.invoiceId), qUtf8Printable(problem));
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
        const QDateTime young = QDateTime::currentDateTime().addSecs(-StaleAfterSeconds);
        for (const QString &name : temporaries) {
            const QString file = name.mid(TemporaryPrefix.size()).chopped(TemporarySuffix.size());
            const std::optional<qint64> id = MigMessages::messageIdOf(file);
            if (!id || QFileInfo(m_folder + u'/' + name).lastModified() >= young)
                continue;
            const std::optional<bool> marked = EInvoiceOutbox::isSent(m_connection, *id);
            if (!marked) {
                qCDebug(lcExport, "%s removed: its message was withdrawn", qUtf8Printable(name));
                QFile::remove(m_folder + u'/' + name);
            } else if (*marked) {
                qCDebug(lcExport, "%s was marked sent by a run that died: put in place",
                        qUtf8Printable(name));
                sent << file;
            }
        }
        return place(sent);
    }

    Connection &m_connection;
    const SellerSettings &m_seller;
    const int m_batch;
    const QString m_folder;
    std::optional<qint64> m_after; // the last message claimed
    QSet<QString> m_heldBack;      // invoices with a message left pending in this run
    bool m_stopped = false;
    Outcome m_outcome;
};

} // namespace

QString temporaryName(const QString &fileName)
{
    return TemporaryPrefix + fileName + TemporarySuffix;
}

std::optional<Refusal> folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return Refusal{QStringLiteral("上傳資料夾 %1 不存在").arg(folder)};
    if (!info.isDir())
        return Refusal{QStringLiteral("上傳資料夾 %1 不是資料夾").arg(folder)};
    if (!info.isWritable())
        return Refusal{QStringLiteral("上傳資料夾 %1 無法寫入").arg(folder)};
    return std::nullopt;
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
    for (const EInvoiceOutbox::Count &count : EInvoiceOutbox::counts(snapshot)) {
        // "YYYY/MM" counts in the period of its month.
        QString period = ProofComposer::periodCode(count.month + QStringLiteral("/01"));
        if (period.isEmpty())
            period = count.month;
        PeriodCounts &c = periods[period];
        c.period = period;
        (count.kind == EInvoiceOutbox::CancelKind ? c.cancels : c.issues) += count.messages;
        (count.pending ? c.pending : c.sent) += count.messages;
    }
    Status result;
    result.periods = periods.values();

    for (const Message &message : EInvoiceOutbox::pending(snapshot))
        (deadlineOf(message) < now ? result.overdue : result.pending) << message;
    // The most pressing first.
    const auto byDeadline = [](const Message &a, const Message &b) {
        return deadlineOf(a) < deadlineOf(b);
    };
    std::stable_sort(result.overdue.begin(), result.overdue.end(), byDeadline);
    std::stable_sort(result.pending.begin(), result.pending.end(), byDeadline);
    return result;
}

} // namespace OutboxExport
