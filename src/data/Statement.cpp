#include "data/Statement.h"

#include "data/Big5.h"
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Firebird.h"

#include <QDateTime>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Descriptor areas with their own storage for every variable.
struct Sqlda
{
    std::vector<char> memory;
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;

    XSQLDA *get() { return reinterpret_cast<XSQLDA *>(memory.data()); }
    const XSQLDA *get() const { return reinterpret_cast<const XSQLDA *>(memory.data()); }
    void resize(int count)
    {
        memory.assign(XSQLDA_LENGTH(count > 0 ? count : 1), 0);
        get()->version = SQLDA_VERSION1;
        get()->sqln = short(count > 0 ? count : 1);
    }
    int count() const { return get()->sqld; }
    XSQLVAR &var(int i) { return get()->sqlvar[i]; }
    const XSQLVAR &var(int i) const { return get()->sqlvar[i]; }
    void allocateColumns()
    {
        data.assign(size_t(count()), {});
        nulls.assign(size_t(count()), 0);
        for (int i = 0; i < count(); ++i) {
            XSQLVAR &v = var(i);
            const int type = v.sqltype & ~1;
            size_t size = size_t(v.sqllen);
            if (type == SQL_VARYING)
                size += 2;
            data[size_t(i)].assign(size + 1, 0);
            v.sqldata = data[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
            v.sqltype = short(type | 1);
        }
    }
};

// Named parameters become "?" markers; strings, quoted names and comments are kept as they are.
QByteArray translateParameters(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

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

QString decodeText(const char *data, size_t size, bool utf8)
{
    return utf8 ? QString::fromUtf8(data, qsizetype(size)) : Big5::decode(QByteArray(data, qsizetype(size)));
}

QByteArray encodeText(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : Big5::encode(text);
}

} // namespace

struct StatementState
{
    isc_stmt_handle handle = 0;
    isc_tr_handle ownTransaction = 0;
    isc_tr_handle *snapshot = nullptr; // a ReadSnapshot's, while open in it
    Sqlda in;
    Sqlda out;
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
    QStringList names;
    translateParameters(sql(), names);
    QStringList unique;
    for (const QString &n : names)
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
    s.paramNames.clear();
    s.paramSlots.clear();
    const QByteArray translated = translateParameters(text, s.paramNames);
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
                                         : encodeText(value->toString(), utf8);
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            isc_create_blob2(status, &h.db, s.transaction(h), &blob, &s.blobIds[size_t(i)], 0, nullptr);
            Firebird::check(status);
            for (qsizetype at = 0; at < bytes.size(); at += 32000) {
                const auto part = bytes.mid(at, 32000);
                isc_put_segment(status, &blob, ushort(part.size()), part.constData());
                Firebird::check(status);
            }
            isc_close_blob(status, &blob);
            Firebird::check(status);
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
            const QByteArray bytes = encodeText(value->toString(), utf8);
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
        s.ownTransaction = Firebird::startTransaction(h, Firebird::TransactionKind::SnapshotReadOnly);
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
    const XSQLVAR &v = m_state->out.var(column);
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
        return ColumnType::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return v.sqlscale == 0 ? ColumnType::Integer : ColumnType::Double;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnType::Double;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIME:
        return ColumnType::Time;
    case SQL_TIMESTAMP:
        return ColumnType::DateTime;
    case SQL_BLOB:
        return v.sqlsubtype == 1 ? ColumnType::Memo : ColumnType::Binary;
    case SQL_BOOLEAN:
        return ColumnType::Boolean;
    default:
        return ColumnType::Binary;
    }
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
    const XSQLVAR &v = m_state->out.var(column);
    if ((v.sqltype & ~1) == SQL_VARYING) {
        short length;
        std::memcpy(&length, v.sqldata, 2);
        return {v.sqldata + 2, size_t(length)};
    }
    // Fixed-width text comes padded with blanks.
    size_t length = size_t(v.sqllen);
    while (length > 0 && v.sqldata[length - 1] == ' ')
        --length;
    return {v.sqldata, length};
}

double Statement::doubleValue(int column) const
{
    const XSQLVAR &v = m_state->out.var(column);
    switch (v.sqltype & ~1) {
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, v.sqldata, sizeof f);
        return f;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, v.sqldata, sizeof d);
        return d;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return double(integerValue(column)) * std::pow(10.0, v.sqlscale);
    default:
        return value(column).toDouble();
    }
}

qint64 Statement::integerValue(int column) const
{
    const XSQLVAR &v = m_state->out.var(column);
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        short n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    default:
        return qint64(std::llround(doubleValue(column)));
    }
}

QVariant Statement::value(int column) const
{
    if (column < 0 || column >= columnCount())
        throw DataError(QStringLiteral("Column %1 out of range").arg(column));
    if (isNull(column))
        return {};
    const XSQLVAR &v = m_state->out.var(column);
    switch (columnType(column)) {
    case ColumnType::Text: {
        const auto raw = rawText(column);
        return decodeText(raw.data(), raw.size(), textIsUtf8());
    }
    case ColumnType::Integer:
        return integerValue(column);
    case ColumnType::Double:
        return doubleValue(column);
    case ColumnType::Boolean:
        return bool(*v.sqldata);
    case ColumnType::Date: {
        struct tm t {};
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE *>(v.sqldata), &t);
        return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    case ColumnType::Time: {
        struct tm t {};
        isc_decode_sql_time(reinterpret_cast<const ISC_TIME *>(v.sqldata), &t);
        return QTime(t.tm_hour, t.tm_min, t.tm_sec);
    }
    case ColumnType::DateTime: {
        struct tm t {};
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata), &t);
        return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                         QTime(t.tm_hour, t.tm_min, t.tm_sec));
    }
    case ColumnType::Memo:
    case ColumnType::Binary: {
        FbHandles &h = m_connection.handles();
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id;
        std::memcpy(&id, v.sqldata, sizeof id);
        isc_open_blob2(status, &h.db, m_state->transaction(h), &blob, &id, 0, nullptr);
        Firebird::check(status);
        QByteArray bytes;
        char segment[8192];
        ushort got = 0;
        for (;;) {
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            if (rc != 0 && rc != isc_segment)
                break;
            bytes.append(segment, got);
        }
        isc_close_blob(status, &blob);
        if (columnType(column) == ColumnType::Binary)
            return bytes;
        return decodeText(bytes.constData(), size_t(bytes.size()), textIsUtf8());
    }
    }
    return {};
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
