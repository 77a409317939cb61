#pragma once

// Values in the client library's descriptor areas and blobs, for Statement only.
#include "data/Firebird.h"
#include "data/Statement.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Firebird {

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
    // Room for every column the statement describes; all of them may be null.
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

QString decodeText(const char *data, size_t size, bool utf8);
QByteArray encodeText(const QString &text, bool utf8);

// A blob opened or created in a transaction; cancelled when it goes before close() (an error on
// the way), so that no path leaves it open on the server.
class Blob
{
public:
    static Blob create(isc_db_handle &db, isc_tr_handle *transaction, ISC_QUAD &id);
    static Blob open(isc_db_handle &db, isc_tr_handle *transaction, const ISC_QUAD &id);
    Blob(Blob &&other) noexcept : m_handle(std::exchange(other.m_handle, 0)) {}
    Blob &operator=(Blob &&) = delete;
    ~Blob();

    void write(const QByteArray &bytes);
    QByteArray readAll(); // DataError when a segment cannot be read
    void close();

private:
    Blob() = default;
    isc_blob_handle m_handle = 0;
};

// A column of the fetched row, read as the module reads values; the blobs it refers to are
// read in the given transaction.
class Column
{
public:
    Column(const XSQLVAR &var, bool utf8, isc_db_handle &db, isc_tr_handle *transaction)
        : m_var(var), m_utf8(utf8), m_db(db), m_transaction(transaction)
    {
    }

    ColumnType type() const;
    std::string_view rawText() const; // Text columns, without the blanks of fixed-width text
    // The characters a Text column holds, told by its length in the connection's character
    // set; 0 for any other column, or text described in another character set.
    int textCapacity(short connectionCharset) const;
    // Numbers as stored: integers unscaled (none for other types); floating and scaled ones as
    // doubles (none for other types).
    std::optional<qint64> storedInteger() const;
    std::optional<double> storedDouble() const;
    QVariant toVariant() const; // of a column that holds a value

private:
    const XSQLVAR &m_var;
    bool m_utf8;
    isc_db_handle &m_db;
    isc_tr_handle *m_transaction;
};

} // namespace Firebird
