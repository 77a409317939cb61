#pragma once

#include "data/FieldDef.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <string_view>
#include <vector>

// Compact storage of a record set's rows: each row is one immutable block in an arena,
// [null bits][per field: 8 bytes for a number, or a length and the UTF-8 bytes of a text].
// A changed row is written anew; the old block stays until the store is cleared.
class RowStore
{
public:
    using Row = const char *;

    explicit RowStore(std::vector<FieldType> types = {});
    void setTypes(std::vector<FieldType> types);
    int fieldCount() const { return int(m_types.size()); }
    FieldType type(int field) const { return m_types[size_t(field)]; }

    // Building a row: start, then one put per field in order, then finish.
    void start();
    void putNull();
    void putText(std::string_view utf8);
    void putDouble(double value);
    void putInteger(qint64 value);
    Row finish();

    Row build(const std::vector<QVariant> &values); // QVariant() is NULL

    bool isNull(Row row, int field) const;
    std::string_view text(Row row, int field) const; // UTF-8
    double number(Row row, int field) const;
    qint64 integer(Row row, int field) const;
    QVariant value(Row row, int field) const;

    void clear();
    // Lets go of every row but keeps the blocks for the rows stored next: a list read again
    // would otherwise give a million rows' memory back only to take it again as it reads.
    void recycle();
    size_t bytesUsed() const { return m_used; }

private:
    const char *locate(Row row, int field) const;
    char *allocate(size_t size);

    std::vector<FieldType> m_types;
    int m_nullBytes = 0;
    std::vector<char> m_scratch;
    int m_put = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;      // the last one is being filled
    std::vector<std::unique_ptr<char[]>> m_largeRows;   // a block of its own each
    std::vector<std::unique_ptr<char[]>> m_spareBlocks; // kept by recycle() for the next rows
    size_t m_blockFree = 0;
    char *m_blockNext = nullptr;
    size_t m_used = 0;
};
