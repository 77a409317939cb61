#include "data/FirebirdValues.h"

#include "data/Big5.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace Firebird {

namespace {

template <typename T> T stored(const XSQLVAR &v)
{
    T value;
    std::memcpy(&value, v.sqldata, sizeof value);
    return value;
}

} // namespace

QString decodeText(const char *data, size_t size, bool utf8)
{
    return utf8 ? QString::fromUtf8(data, qsizetype(size))
                : Big5::decode(QByteArray(data, qsizetype(size)));
}

QByteArray encodeText(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : Big5::encode(text);
}

Blob Blob::create(isc_db_handle &db, isc_tr_handle *transaction, ISC_QUAD &id)
{
    Blob blob;
    ISC_STATUS_ARRAY status;
    isc_create_blob2(status, &db, transaction, &blob.m_handle, &id, 0, nullptr);
    check(status);
    return blob;
}

Blob Blob::open(isc_db_handle &db, isc_tr_handle *transaction, const ISC_QUAD &id)
{
    Blob blob;
    ISC_STATUS_ARRAY status;
    ISC_QUAD copy = id;
    isc_open_blob2(status, &db, transaction, &blob.m_handle, &copy, 0, nullptr);
    check(status);
    return blob;
}

Blob::~Blob()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        isc_cancel_blob(status, &m_handle);
    }
}

void Blob::write(const QByteArray &bytes)
{
    // A segment's length is an unsigned short.
    constexpr qsizetype segment = 32000;
    ISC_STATUS_ARRAY status;
    for (qsizetype at = 0; at < bytes.size(); at += segment) {
        const auto part = bytes.mid(at, segment);
        isc_put_segment(status, &m_handle, ushort(part.size()), part.constData());
        check(status);
    }
}

QByteArray Blob::readAll()
{
    QByteArray bytes;
    char segment[8192];
    ushort got = 0;
    ISC_STATUS_ARRAY status;
    for (;;) {
        // A segment longer than the buffer comes in parts: isc_segment until its last.
        const ISC_STATUS rc = isc_get_segment(status, &m_handle, &got, sizeof segment, segment);
        if (rc == isc_segstr_eof)
            return bytes;
        if (rc != 0 && rc != isc_segment)
            std::rethrow_exception(errorOf(status));
        bytes.append(segment, got);
    }
}

void Blob::close()
{
    ISC_STATUS_ARRAY status;
    isc_close_blob(status, &m_handle);
    check(status);
    m_handle = 0;
}

ColumnType Column::type() const
{
    switch (m_var.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
        return ColumnType::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return m_var.sqlscale == 0 ? ColumnType::Integer : ColumnType::Double;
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
        return m_var.sqlsubtype == 1 ? ColumnType::Memo : ColumnType::Binary;
    case SQL_BOOLEAN:
        return ColumnType::Boolean;
    default:
        return ColumnType::Binary;
    }
}

std::string_view Column::rawText() const
{
    if ((m_var.sqltype & ~1) == SQL_VARYING)
        return {m_var.sqldata + 2, size_t(stored<short>(m_var))};
    // Fixed-width text comes padded with blanks.
    size_t length = size_t(m_var.sqllen);
    while (length > 0 && m_var.sqldata[length - 1] == ' ')
        --length;
    return {m_var.sqldata, length};
}

int Column::textCapacity(short connectionCharset) const
{
    if (type() != ColumnType::Text || (m_var.sqlsubtype & 0xFF) != connectionCharset)
        return 0;
    // The longest character: 4 bytes in UTF8, 2 in BIG_5.
    return m_var.sqllen / (connectionCharset == 4 ? 4 : 2);
}

std::optional<qint64> Column::storedInteger() const
{
    switch (m_var.sqltype & ~1) {
    case SQL_SHORT:
        return stored<short>(m_var);
    case SQL_LONG:
        return stored<ISC_LONG>(m_var);
    case SQL_INT64:
        return stored<ISC_INT64>(m_var);
    default:
        return std::nullopt;
    }
}

std::optional<double> Column::storedDouble() const
{
    switch (m_var.sqltype & ~1) {
    case SQL_FLOAT:
        return stored<float>(m_var);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return stored<double>(m_var);
    default:
        if (const auto n = storedInteger())
            return double(*n) * std::pow(10.0, m_var.sqlscale);
        return std::nullopt;
    }
}

QVariant Column::toVariant() const
{
    switch (type()) {
    case ColumnType::Text: {
        const auto raw = rawText();
        return decodeText(raw.data(), raw.size(), m_utf8);
    }
    case ColumnType::Integer:
        return *storedInteger();
    case ColumnType::Double:
        return *storedDouble();
    case ColumnType::Boolean:
        return bool(*m_var.sqldata);
    case ColumnType::Date: {
        struct tm t
        {
        };
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE *>(m_var.sqldata), &t);
        return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    case ColumnType::Time: {
        struct tm t
        {
        };
        isc_decode_sql_time(reinterpret_cast<const ISC_TIME *>(m_var.sqldata), &t);
        return QTime(t.tm_hour, t.tm_min, t.tm_sec);
    }
    case ColumnType::DateTime: {
        struct tm t
        {
        };
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP *>(m_var.sqldata), &t);
        return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                         QTime(t.tm_hour, t.tm_min, t.tm_sec));
    }
    case ColumnType::Memo:
    case ColumnType::Binary: {
        Blob blob = Blob::open(m_db, m_transaction, stored<ISC_QUAD>(m_var));
        const QByteArray bytes = blob.readAll();
        blob.close();
        if (type() == ColumnType::Binary)
            return bytes;
        return decodeText(bytes.constData(), size_t(bytes.size()), m_utf8);
    }
    }
    return {};
}

} // namespace Firebird
