#include "data/Connection.h"

#include "data/Errors.h"
#include "data/Firebird.h"
#include "data/Statement.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <type_traits>

namespace Firebird {

namespace {

bool holds(const ISC_STATUS *status, std::initializer_list<ISC_STATUS> codes)
{
    // The vector is a list of (argument kind, value) pairs; the error codes are the gds ones.
    for (const ISC_STATUS *at = status; at[0] != isc_arg_end; at += 2) {
        if (at[0] == isc_arg_gds)
            for (ISC_STATUS code : codes)
                if (at[1] == code)
                    return true;
        if (at[0] == isc_arg_cstring)
            ++at; // length, then the pointer
    }
    return false;
}

bool isConnectionLost(const ISC_STATUS *status)
{
    return holds(status, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_shutdown,
                          isc_att_shutdown, isc_net_server_shutdown});
}

// What the clerk is told for the engine's errors that a clerk meets, in place of the engine's
// own words: what happened and what to do.
QString clerkText(const ISC_STATUS *status)
{
    if (holds(status, {isc_already_opened, isc_instance_conflict}))
        return QStringLiteral("帳冊（資料庫檔案）已經由另一個程式開啟，本程式無法同時開啟。"
                              "請先關閉另一個開著帳冊的程式後再試；要讓多台工作站同時使用帳冊，"
                              "請改由 Firebird 伺服器連線（連線設定 Database 寫成「主機:路徑」）");
    if (holds(status, {isc_transliteration_failed}))
        return QStringLiteral(
            "文字中有帳冊無法儲存的字元（帳冊只能存放 Big5 字元，例如表情符號與罕用字都不行）。"
            "請刪除或改用其他字元後再試");
    if (isConnectionLost(status))
        return QStringLiteral(
            "與帳冊（資料庫）的連線中斷了。請確認資料庫伺服器與網路正常後，關閉本視窗再重新開啟");
    return QString();
}

} // namespace

QString statusText(const ISC_STATUS *status)
{
    const QString known = clerkText(status);
    if (!known.isEmpty())
        return known;
    QStringList lines;
    const ISC_STATUS *vector = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join(QLatin1Char('\n'));
}

std::exception_ptr errorOf(const ISC_STATUS *status)
{
    if (isConnectionLost(status))
        return std::make_exception_ptr(ConnectionLost(statusText(status)));
    return std::make_exception_ptr(DataError(statusText(status)));
}

void check(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0)
        std::rethrow_exception(errorOf(status));
}

short charsetId(const QString &name)
{
    if (name == QLatin1String("UTF8"))
        return 4;
    if (name == QLatin1String("BIG_5"))
        return 56;
    throw DataError(QStringLiteral("不支援的連線字元集 %1").arg(name));
}

isc_tr_handle startTransaction(FbHandles &handles, TransactionKind kind)
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    if (kind == TransactionKind::SnapshotReadOnly) {
        tpb.append(char(isc_tpb_concurrency));
        tpb.append(char(isc_tpb_read));
        tpb.append(char(isc_tpb_nowait));
    } else {
        tpb.append(char(isc_tpb_write));
        if (kind == TransactionKind::Settings &&
            handles.settings->isolation == Isolation::Snapshot) {
            tpb.append(char(isc_tpb_concurrency));
        } else {
            tpb.append(char(isc_tpb_read_committed));
            tpb.append(char(isc_tpb_rec_version));
        }
        tpb.append(char(handles.settings->waitOnLocks ? isc_tpb_wait : isc_tpb_nowait));
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle transaction = 0;
    isc_start_transaction(status, &transaction, 1, &handles.db, short(tpb.size()), tpb.constData());
    check(status);
    return transaction;
}

void commit(isc_tr_handle &transaction)
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &transaction);
    check(status);
    transaction = 0;
}

void rollback(isc_tr_handle &transaction) noexcept
{
    if (!transaction)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &transaction);
    transaction = 0;
}

} // namespace Firebird

namespace {

// A text parameter of the connection block carries its length in one byte. A longer value
// would wrap that byte, and its tail would be read as further parameters of the caller's
// choosing; it is refused, by the name the clerk finds in connections.ini.
constexpr int LongestDpbText = 255;

void addDpbText(QByteArray &dpb, char tag, const QByteArray &value, const char *setting)
{
    if (value.size() > LongestDpbText)
        throw DataError(
            QStringLiteral("連線設定 %1 太長：%2 位元組，最多只能 %3 位元組。請改短後再開啟。")
                .arg(QLatin1String(setting))
                .arg(value.size())
                .arg(LongestDpbText));
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
}

} // namespace

Connection::Connection(QString name)
    : m_name(std::move(name)), m_handles(std::make_unique<FbHandles>())
{
    m_handles->settings = &m_settings;
}

Connection::~Connection()
{
    close();
}

void Connection::setSettings(const ConnectionSettings &settings)
{
    m_settings = settings;
    m_haveSettings = true;
}

void Connection::open()
{
    if (connected())
        return;
    if (!m_haveSettings)
        m_settings = ConnectionSettings::load(m_name);
    m_handles->charsetId = Firebird::charsetId(m_settings.characterSet);

    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    addDpbText(dpb, isc_dpb_user_name, m_settings.userName.toUtf8(), "User_Name");
    if (!m_settings.password.isEmpty())
        addDpbText(dpb, isc_dpb_password, m_settings.password.toUtf8(), "Password");
    addDpbText(dpb, isc_dpb_lc_ctype, m_settings.characterSet.toUtf8(), "ServerCharSet");
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(m_settings.dialect));
    dpb.append(char(isc_dpb_utf8_filename));
    dpb.append(char(0));

    const QByteArray path = m_settings.database.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, short(path.size()), path.constData(), &m_handles->db,
                        short(dpb.size()), dpb.constData());
    if (status[0] == 1 && status[1] != 0) {
        m_handles->db = 0;
        std::rethrow_exception(Firebird::errorOf(status));
    }
}

void Connection::close()
{
    if (!m_handles->db)
        return;
    for (Statement *statement : m_handles->live)
        statement->release();
    for (isc_tr_handle *snapshot : m_handles->snapshots)
        Firebird::rollback(*snapshot);
    Firebird::rollback(m_handles->explicitTransaction);
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_handles->db);
    m_handles->db = 0;
    m_handles->tables.clear(); // the next attachment may reach other books
}

bool Connection::connected() const
{
    return m_handles->db != 0;
}

bool Connection::inTransaction() const
{
    return m_handles->explicitTransaction != 0;
}

void Connection::startTransaction()
{
    begin(Firebird::TransactionKind::Settings);
}

void Connection::startReadCommitted()
{
    begin(Firebird::TransactionKind::ReadCommitted);
}

void Connection::begin(Firebird::TransactionKind kind)
{
    open();
    if (inTransaction())
        throw DataError(QStringLiteral("Transaction already active"));
    m_handles->explicitTransaction = Firebird::startTransaction(*m_handles, kind);
}

void Connection::commit()
{
    if (!inTransaction())
        throw DataError(QStringLiteral("No transaction active"));
    Firebird::commit(m_handles->explicitTransaction);
}

void Connection::rollback()
{
    Firebird::rollback(m_handles->explicitTransaction);
}

Transaction::Transaction(Connection &connection, Kind kind) : m_connection(connection)
{
    if (kind == Kind::ReadCommitted)
        m_connection.startReadCommitted();
    else
        m_connection.startTransaction();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}

static_assert(std::is_same_v<isc_tr_handle, unsigned int>,
              "ReadSnapshot keeps the handle as it is");

ReadSnapshot::ReadSnapshot(Connection &connection) : m_connection(connection)
{
    m_connection.open();
    FbHandles &h = m_connection.handles();
    m_handle = Firebird::startTransaction(h, Firebird::TransactionKind::SnapshotReadOnly);
    h.snapshots.push_back(&m_handle);
}

ReadSnapshot::~ReadSnapshot()
{
    auto &snapshots = m_connection.handles().snapshots;
    snapshots.erase(std::remove(snapshots.begin(), snapshots.end(), &m_handle), snapshots.end());
    Firebird::rollback(m_handle); // it wrote nothing
}
