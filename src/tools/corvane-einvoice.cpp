// The tool that hands the electronic invoices' messages to the tax platform's upload client, run
// beside the host (by hand or by cron): it reads the named connection and Seller.ini there, as
// the module does.
//
//   corvane-einvoice export [--batch N]   writes every pending message into Seller.ini's
//                                         UploadFolder, one file each, and lists the files on
//                                         standard output as they are put in place
//   corvane-einvoice status               per period, the messages issued, cancelled, pending
//                                         and sent; then the pending ones, past their deadline
//                                         (48 hours for a consumer, 7 days for a business)
//                                         first
//
// Exit codes, for cron or a supervisor:
//   0   done; nothing pending, or nothing past its deadline (status)
//   1   some messages could not be written; they stay pending and standard error says why
//   2   usage
//   3   the settings or the books cannot be used: no Seller.ini or no UploadFolder in it, the
//       folder missing or not writable, no connection, no EINVOICE_OUTBOX table
//   4   status: a pending message is past its deadline
//   75  busy: another export, or a clerk saving one of the invoices, holds the pending
//       messages; run again later (what was written before is marked sent)
// An export that meets both 1 and 75 says 1: a message that cannot be written needs a person.
#include "data/Connection.h"
#include "data/Errors.h"
#include "einvoice/SellerSettings.h"
#include "einvoice/export/OutboxExport.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

enum Exit
{
    Done = 0,
    NotWritten = 1,
    Usage = 2,
    Unusable = 3,
    Overdue = 4,
    Busy = 75
};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "用法: corvane-einvoice export [--batch N]\n"
             "      corvane-einvoice status\n";
    return Usage;
}

int unusable(const QString &why)
{
    err() << "corvane-einvoice: " << why << '\n';
    return Unusable;
}

// The named connection beside the host; it never waits on a lock another holds.
void open(Connection &connection)
{
    ConnectionSettings settings = ConnectionSettings::load(connection.connectionName());
    settings.waitOnLocks = false;
    connection.setSettings(settings);
    connection.open();
}

int exportMessages(int batch)
{
    const LoadedSellerSettings loaded = SellerSettingsFile::load();
    if (!loaded.settings)
        return unusable(QStringLiteral("無法匯出電子發票訊息：") + loaded.refusal->text);
    const SellerSettings &seller = *loaded.settings;
    if (seller.uploadFolder.isEmpty())
        return unusable(
            QStringLiteral("賣方設定檔 %1 沒有設定上傳資料夾 (UploadFolder)，不匯出電子發票訊息")
                .arg(SellerSettingsFile::filePath()));
    if (const std::optional<Refusal> problem = OutboxExport::folderProblem(seller.uploadFolder))
        return unusable(problem->text + QStringLiteral("，不匯出電子發票訊息"));

    Connection connection;
    open(connection);
    const OutboxExport::Outcome outcome =
        OutboxExport::exportPending(connection, seller, batch, [](const QStringList &files) {
            for (const QString &file : files)
                out() << file << '\n';
            out().flush();
        });
    for (const OutboxExport::Failure &failure : outcome.failures) {
        err() << "訊息 #" << failure.messageId;
        if (!failure.invoiceId.isEmpty())
            err() << " (發票 " << failure.invoiceId << ')';
        err() << " 未寫出：" << failure.problem << '\n';
    }
    if (!outcome.written.isEmpty())
        out() << "已寫出 " << outcome.written.size() << " 則訊息至 " << seller.uploadFolder << '\n';
    else if (outcome.failures.isEmpty() && !outcome.busy)
        out() << "沒有待上傳的電子發票訊息.\n";
    if (!outcome.failures.isEmpty()) {
        err() << outcome.failures.size() << " 則訊息未寫出，留待下次匯出.\n";
        return NotWritten;
    }
    if (outcome.busy) {
        err() << "待上傳的訊息正由另一個匯出或正在存檔的發票鎖定中，請稍後再執行.\n";
        return Busy;
    }
    return Done;
}

void list(const QString &title, const QList<EInvoiceOutbox::Message> &messages)
{
    if (messages.isEmpty())
        return;
    out() << title.arg(messages.size()) << '\n';
    const QString time = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (const EInvoiceOutbox::Message &m : messages)
        out() << "  #" << m.id << ' ' << m.kind << ' ' << m.key.invoiceId << ' ' << m.invoiceDate
              << ' ' << (m.buyerId.isEmpty() ? QStringLiteral("消費者") : m.buyerId) << " 記錄於 "
              << m.recordedAt.toString(time) << " 期限 "
              << OutboxExport::deadlineOf(m).toString(time) << '\n';
}

int status()
{
    Connection connection;
    open(connection);
    const OutboxExport::Status status =
        OutboxExport::status(connection, QDateTime::currentDateTime());
    if (status.periods.isEmpty()) {
        out() << "沒有電子發票訊息.\n";
        return Done;
    }
    out() << "期別    開立   作廢   待送   已送\n";
    for (const OutboxExport::PeriodCounts &p : status.periods)
        out() << QStringLiteral("%1 %2 %3 %4 %5\n")
                     .arg(p.period, -5)
                     .arg(p.issues, 6)
                     .arg(p.cancels, 6)
                     .arg(p.pending, 6)
                     .arg(p.sent, 6);
    list(QStringLiteral("逾期未送 %1 則 (已超過上傳期限):"), status.overdue);
    list(QStringLiteral("待送 %1 則:"), status.pending);
    return status.overdue.isEmpty() ? Done : Overdue;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args == QStringList{QStringLiteral("status")})
            return status();
        if (args.value(0) != QLatin1String("export"))
            return usage();
        int batch = OutboxExport::DefaultBatch;
        if (args.size() == 3 && args[1] == QLatin1String("--batch")) {
            bool ok = false;
            batch = args[2].toInt(&ok);
            if (!ok || batch < 1)
                return usage();
        } else if (args.size() != 1) {
            return usage();
        }
        return exportMessages(batch);
    } catch (const DataError &error) {
        return unusable(error.text());
    }
}
