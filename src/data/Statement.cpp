#include "data/Statement.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/FirebirdValues.h"
#include "data/SqlParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A number parameter in the variable's own storage, as the given type.
template <typename Number>
void bindNumber(XSQLVAR &v, std::vector<char> &data, Number value, short type)
{
    data.assign(sizeof value, 0);
    std::memcpy(data.data(), &value, sizeof value);
    v.sqltype = short(type | 1);
    v.sqllen = short(sizeof value);
    v.sqlscale = 0;
}

} // namespace

struct StatementState
{
    isc_stmt_handle handle = 0;
    isc_tr_handle ownTransaction = 0;
    isc_tr_handle *snapshot = nullptr; // a ReadSnapshot's, while open in it
    Firebird::Sqlda in;
    Firebird::Sqlda out;
    std::vector<std::vector<char>> inData;
    std::vector<short> inNulls;
    std::vector<ISC_QUAD> blobIds;
    QStringList paramNames;
    std::vector<short> describedTypes;
    std::vector<int> paramSlots;
    qsizetype paramSlotsFor = -1;
    QString preparedSql;
    isc_db_handle preparedDb = 0;
    int type = 0;
    bool open = false;
    bool atRow = false;

    isc_tr_handle *transaction(FbHandles &h)
    {
        if (snapshot)
            return snapshot;
        return h.explicitTransaction ? &h.explicitTransaction : &ownTransaction;
    }
};

Statement::Statement(Connection &connection)
    : m_connection(connection), m_state(std::make_unique<StatementState>())
{
    m_connection.handles().live.push_back(this);
}

Statement::~Statement()
{
    auto &live = m_connection.handles().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    close();
    if (m_state->handle && m_connection.connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &m_state->handle, DSQL_drop);
    }
}

void Statement::clear()
{
    close();
    m_lines.clear();
    m_params.clear();
    m_state->paramSlots.clear();
}

void Statement::add(const QString &line)
{
    close();
    m_lines << line;
}

void Statement::setSql(const QString &sql)
{
    clear();
    m_lines << sql;
}

QStringList Statement::parameterNames() const
{
    QStringList unique;
    for (const QString &n : toPositionalSql(sql()).names)
        if (!unique.contains(n, Qt::CaseInsensitive))
            unique << n;
    return unique;
}

void Statement::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_params.append({name, value});
}

void Statement::prepare()
{
    m_connection.open();
    FbHandles &h = m_connection.handles();
    StatementState &s = *m_state;
    if (!s.snapshot && !h.explicitTransaction && !s.ownTransaction)
        s.ownTransaction = Firebird::startTransaction(h, Firebird::TransactionKind::Settings);
    // The same text runs again without a new prepare (bulk inserts, detail reloads).
    const QString text = sql();
    if (s.handle && s.preparedSql == text && s.preparedDb == h.db)
        return;
    ISC_STATUS_ARRAY status;
    if (s.handle) {
        isc_dsql_free_statement(status, &s.handle, DSQL_drop);
        s.handle = 0;
    }
    s.preparedSql.clear();
    s.paramSlots.clear();
    PositionalSql positional = toPositionalSql(text);
    s.paramNames = std::move(positional.names);
    const QByteArray translated = positional.text.toUtf8();
    isc_dsql_allocate_statement(status, &h.db, &s.handle);
    Firebird::check(status);
    s.out.resize(20);
    isc_dsql_prepare(status, s.transaction(h), &s.handle, 0, translated.constData(),
                     ushort(h.settings->dialect), s.out.get());
    Firebird::check(status);
    if (s.out.count() > s.out.get()->sqln) {
        const int count = s.out.count();
        s.out.resize(count);
        isc_dsql_describe(status, &s.handle, SQLDA_VERSION1, s.out.get());
        Firebird::check(status);
    }
    s.out.allocateColumns();

    char item = isc_info_sql_stmt_type;
    char buffer[16];
    isc_dsql_sql_info(status, &s.handle, 1, &item, sizeof buffer, buffer);
    Firebird::check(status);
    const short length = short(isc_vax_integer(buffer + 1, 2));
    s.type = int(isc_vax_integer(buffer + 3, length));

    s.in.resize(qMax(1, int(s.paramNames.size())));
    isc_dsql_describe_bind(status, &s.handle, SQLDA_VERSION1, s.in.get());
    Firebird::check(status);
    s.describedTypes.clear();
    for (int i = 0; i < s.in.count(); ++i)
        s.describedTypes.push_back(short(s.in.var(i).sqltype & ~1));
    s.preparedSql = text;
    s.preparedDb = h.db;
}

void Statement::bindParameters()
{
    FbHandles &h = m_connection.handles();
    StatementState &s = *m_state;
    const bool utf8 = textIsUtf8();
    const int count = s.in.count();
    s.inData.assign(size_t(count), {});
    s.inNulls.assign(size_t(count), 0);
    s.blobIds.assign(size_t(count), ISC_QUAD{});
    // Where each marker finds its value; kept while the same names are bound again.
    if (s.paramSlots.size() != size_t(count) || s.paramSlotsFor != m_params.size()) {
        s.paramSlots.assign(size_t(count), -1);
        for (int i = 0; i < count; ++i)
            for (int p = 0; p < int(m_params.size()); ++p)
                if (m_params.at(p).first.compare(s.paramNames.value(i), Qt::CaseInsensitive) == 0)
                    s.paramSlots[size_t(i)] = p;
        s.paramSlotsFor = m_params.size();
    }
    for (int i = 0; i < count; ++i) {
        const QString &name = s.paramNames.value(i);
        const int slot = s.paramSlots[size_t(i)];
        if (slot < 0)
            throw DataError(QStringLiteral("Parameter '%1' not found").arg(name));
        const QVariant *value = &m_params.at(slot).second;
        XSQLVAR &v = s.in.var(i);
        std::vector<char> &data = s.inData[size_t(i)];
        v.sqlind = &s.inNulls[size_t(i)];
        const int described = s.describedTypes[size_t(i)];
        if (value->isNull()) {
            s.inNulls[size_t(i)] = -1;
            data.assign(size_t(qMax<short>(v.sqllen, 8)) + 2, 0);
            v.sqldata = data.data();
            v.sqltype = short(described | 1);
            continue;
        }
        if (described == SQL_BLOB) {
            const QByteArray bytes = value->typeId() == QMetaType::QByteArray
                                         ? value->toByteArray()
                                         : Firebird::encodeText(value->toString(), utf8);
            Firebird::Blob blob =
                Firebird::Blob::create(h.db, s.transaction(h), s.blobIds[size_t(i)]);
            blob.write(bytes);
            blob.close();
            v.sqltype = SQL_BLOB | 1;
            v.sqldata = reinterpret_cast<char *>(&s.blobIds[size_t(i)]);
            continue;
        }
        switch (value->typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            bindNumber(v, data, value->toDouble(), SQL_DOUBLE);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            bindNumber(v, data, qint64(value->toLongLong()), SQL_INT64);
            break;
        default: {
            // A time goes as text in the form the engine reads: no "T" between date and time.
            const QString text =
                value->typeId() == QMetaType::QDateTime
                    ? value->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                    : value->toString();
            const QByteArray bytes = Firebird::encodeText(text, utf8);
            if (bytes.size() > 32765)
                throw DataError(QStringLiteral("Parameter '%1' is too long").arg(name));
            data.assign(size_t(bytes.size()) + 2, 0);
            const short length = short(bytes.size());
            std::memcpy(data.data(), &length, 2);
            std::memcpy(data.data() + 2, bytes.constData(), size_t(bytes.size()));
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = length;
            v.sqlsubtype = h.charsetId;
            v.sqlscale = 0;
            break;
        }
        }
        v.sqldata = data.data();
    }
}

void Statement::open(OwnTransaction own)
{
    close();
    FbHandles &h = m_connection.handles();
    StatementState &s = *m_state;
    m_connection.open();
    if (!h.explicitTransaction && own == OwnTransaction::Snapshot)
        s.ownTransaction =
            Firebird::startTransaction(h, Firebird::TransactionKind::SnapshotReadOnly);
    startCursor();
}

void Statement::open(ReadSnapshot &snapshot)
{
    if (&snapshot.connection() != &m_connection)
        throw DataError(QStringLiteral("The snapshot belongs to another connection"));
    close();
    m_connection.open();
    if (!snapshot.m_handle)
        throw DataError(QStringLiteral("The snapshot ended with its connection"));
    m_state->snapshot = &snapshot.m_handle;
    startCursor();
}

void Statement::startCursor()
{
    FbHandles &h = m_connection.handles();
    StatementState &s = *m_state;
    try {
        prepare();
        bindParameters();
        ISC_STATUS_ARRAY status;
        isc_dsql_execute(status, s.transaction(h), &s.handle, SQLDA_VERSION1,
                         s.in.count() ? s.in.get() : nullptr);
        Firebird::check(status);
    } catch (...) {
        endOwnTransaction(false);
        throw;
    }
    s.open = s.type == isc_info_sql_stmt_select || s.type == isc_info_sql_stmt_select_for_upd;
    s.atRow = false;
    if (!s.open)
        endOwnTransaction(true);
}

bool Statement::next()
{
    StatementState &s = *m_state;
    if (!s.open)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &s.handle, SQLDA_VERSION1, s.out.get());
    if (rc == 100) {
        close();
        return false;
    }
    if (rc != 0) {
        const std::exception_ptr error = Firebird::errorOf(status);
        close();
        std::rethrow_exception(error);
    }
    s.atRow = true;
    return true;
}

void Statement::close()
{
    StatementState &s = *m_state;
    if (s.open && s.handle && m_connection.connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &s.handle, DSQL_close);
    }
    s.open = false;
    s.atRow = false;
    s.snapshot = nullptr;
    endOwnTransaction(true);
}

bool Statement::isOpen() const
{
    return m_state->open;
}

void Statement::endOwnTransaction(bool commit)
{
    StatementState &s = *m_state;
    if (!s.ownTransaction)
        return;
    if (commit) {
        try {
            Firebird::commit(s.ownTransaction);
            return;
        } catch (...) {
            Firebird::rollback(s.ownTransaction);
            throw;
        }
    }
    Firebird::rollback(s.ownTransaction);
}

qint64 Statement::execute()
{
    close();
    FbHandles &h = m_connection.handles();
    StatementState &s = *m_state;
    m_connection.open();
    try {
        prepare();
        bindParameters();
        ISC_STATUS_ARRAY status;
        isc_dsql_execute(status, s.transaction(h), &s.handle, SQLDA_VERSION1,
                         s.in.count() ? s.in.get() : nullptr);
        Firebird::check(status);
        qint64 affected = -1;
        char item = isc_info_sql_records;
        char buffer[64];
        isc_dsql_sql_info(status, &s.handle, 1, &item, sizeof buffer, buffer);
        if (status[1] == 0 && buffer[0] == isc_info_sql_records) {
            affected = 0;
            const char *p = buffer + 3;
            while (*p != isc_info_end && p < buffer + sizeof buffer - 3) {
                const char count = *p++;
                const short length = short(isc_vax_integer(p, 2));
                p += 2;
                if (count == isc_info_req_insert_count || count == isc_info_req_update_count ||
                    count == isc_info_req_delete_count)
                    affected += isc_vax_integer(p, length);
                p += length;
            }
        }
        if (s.type == isc_info_sql_stmt_select)
            isc_dsql_free_statement(status, &s.handle, DSQL_close);
        endOwnTransaction(true);
        return affected;
    } catch (...) {
        endOwnTransaction(false);
        throw;
    }
}

QVariant Statement::firstValue()
{
    open();
    const QVariant found = next() ? value(0) : QVariant();
    close();
    return found;
}

int Statement::columnCount() const
{
    return m_state->handle ? m_state->out.count() : 0;
}

QString Statement::columnName(int column) const
{
    const XSQLVAR &v = m_state->out.var(column);
    return QString::fromUtf8(v.aliasname, v.aliasname_length);
}

ColumnType Statement::columnType(int column) const
{
    return fetched(column).type();
}

Firebird::Column Statement::fetched(int column) const
{
    FbHandles &h = m_connection.handles();
    return Firebird::Column(m_state->out.var(column), textIsUtf8(), h.db, m_state->transaction(h));
}

int Statement::textCapacity(int column) const
{
    return fetched(column).textCapacity(m_connection.handles().charsetId);
}

int Statement::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Statement::isNull(int column) const
{
    return !m_state->atRow || *m_state->out.var(column).sqlind < 0;
}

bool Statement::textIsUtf8() const
{
    return m_connection.handles().charsetId == 4;
}

std::string_view Statement::rawText(int column) const
{
    return fetched(column).rawText();
}

double Statement::doubleValue(int column) const
{
    if (const auto number = fetched(column).storedDouble())
        return *number;
    return value(column).toDouble();
}

qint64 Statement::integerValue(int column) const
{
    if (const auto number = fetched(column).storedInteger())
        return *number;
    return qint64(std::llround(doubleValue(column)));
}

QVariant Statement::value(int column) const
{
    if (column < 0 || column >= columnCount())
        throw DataError(QStringLiteral("Column %1 out of range").arg(column));
    if (isNull(column))
        return {};
    return fetched(column).toVariant();
}

QVariant Statement::value(const QString &name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        throwDataError(DataErrors::FieldNotFound, name);
    return value(column);
}

void Statement::release()
{
    StatementState &s = *m_state;
    Firebird::rollback(s.ownTransaction);
    if (s.handle) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &s.handle, DSQL_drop);
        s.handle = 0;
    }
    s.preparedSql.clear();
    s.open = false;
    s.atRow = false;
    s.snapshot = nullptr;
}
