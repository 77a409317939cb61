#include "data/RowStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
constexpr size_t BlockSize = 256 * 1024;
constexpr unsigned char LongText = 0xFF;

// The length of a stored text and where its bytes start.
std::string_view readText(const char *p)
{
    const unsigned char first = static_cast<unsigned char>(*p);
    if (first != LongText)
        return {p + 1, first};
    quint32 length;
    std::memcpy(&length, p + 1, sizeof length);
    return {p + 5, length};
}

bool isTextual(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}
} // namespace

RowStore::RowStore(std::vector<FieldType> types)
{
    setTypes(std::move(types));
}

void RowStore::setTypes(std::vector<FieldType> types)
{
    clear();
    m_types = std::move(types);
    m_nullBytes = (int(m_types.size()) + 7) / 8;
}

void RowStore::start()
{
    m_scratch.assign(size_t(m_nullBytes), 0);
    m_put = 0;
}

void RowStore::putNull()
{
    if (isTextual(m_types[size_t(m_put)]))
        putText({});
    else
        putInteger(0);
    m_scratch[size_t((m_put - 1) / 8)] |= char(1 << ((m_put - 1) % 8));
}

void RowStore::putText(std::string_view utf8)
{
    // Most texts are short: one length byte, or 0xFF and four bytes for a long one.
    const size_t at = m_scratch.size();
    const bool longText = utf8.size() >= LongText;
    m_scratch.resize(at + (longText ? 5 : 1) + utf8.size());
    char *p = m_scratch.data() + at;
    if (longText) {
        const quint32 length = quint32(utf8.size());
        *p++ = char(LongText);
        std::memcpy(p, &length, sizeof length);
        p += sizeof length;
    } else {
        *p++ = char(utf8.size());
    }
    if (!utf8.empty())
        std::memcpy(p, utf8.data(), utf8.size());
    ++m_put;
}

void RowStore::putDouble(double value)
{
    const size_t at = m_scratch.size();
    m_scratch.resize(at + sizeof value);
    std::memcpy(m_scratch.data() + at, &value, sizeof value);
    ++m_put;
}

void RowStore::putInteger(qint64 value)
{
    const size_t at = m_scratch.size();
    m_scratch.resize(at + sizeof value);
    std::memcpy(m_scratch.data() + at, &value, sizeof value);
    ++m_put;
}

RowStore::Row RowStore::finish()
{
    // A row of no fields still takes a byte: every row is a place of its own, which the change
    // log tells rows apart by.
    char *row = allocate(std::max<size_t>(m_scratch.size(), 1));
    if (!m_scratch.empty())
        std::memcpy(row, m_scratch.data(), m_scratch.size());
    return row;
}

RowStore::Row RowStore::build(const std::vector<QVariant> &values)
{
    start();
    for (int i = 0; i < fieldCount(); ++i) {
        const QVariant &v = values[size_t(i)];
        if (v.isNull()) {
            putNull();
            continue;
        }
        switch (m_types[size_t(i)]) {
        case FieldType::Text:
        case FieldType::Memo: {
            const QByteArray bytes = v.toString().toUtf8();
            putText({bytes.constData(), size_t(bytes.size())});
            break;
        }
        case FieldType::Double:
            putDouble(v.toDouble());
            break;
        case FieldType::Integer:
            putInteger(v.toLongLong());
            break;
        }
    }
    return finish();
}

char *RowStore::allocate(size_t size)
{
    m_used += size;
    if (size > BlockSize / 4) {
        // A large row gets a block of its own; the block being filled stays as it is.
        m_largeRows.emplace_back(new char[size]);
        return m_largeRows.back().get();
    }
    if (size > m_blockFree) {
        if (m_spareBlocks.empty()) {
            m_blocks.emplace_back(new char[BlockSize]);
        } else {
            m_blocks.push_back(std::move(m_spareBlocks.back()));
            m_spareBlocks.pop_back();
        }
        m_blockNext = m_blocks.back().get();
        m_blockFree = BlockSize;
    }
    char *at = m_blockNext;
    m_blockNext += size;
    m_blockFree -= size;
    return at;
}

void RowStore::clear()
{
    recycle();
    m_spareBlocks.clear();
}

void RowStore::recycle()
{
    m_largeRows.clear();
    std::move(m_blocks.begin(), m_blocks.end(), std::back_inserter(m_spareBlocks));
    m_blocks.clear();
    m_blockFree = 0;
    m_blockNext = nullptr;
    m_used = 0;
}

bool RowStore::isNull(Row row, int field) const
{
    return (row[field / 8] >> (field % 8)) & 1;
}

const char *RowStore::locate(Row row, int field) const
{
    const char *p = row + m_nullBytes;
    for (int i = 0; i < field; ++i) {
        if (isTextual(m_types[size_t(i)])) {
            const std::string_view t = readText(p);
            p = t.data() + t.size();
        } else {
            p += 8;
        }
    }
    return p;
}

std::string_view RowStore::text(Row row, int field) const
{
    return readText(locate(row, field));
}

double RowStore::number(Row row, int field) const
{
    const char *p = locate(row, field);
    if (m_types[size_t(field)] == FieldType::Integer) {
        qint64 n;
        std::memcpy(&n, p, sizeof n);
        return double(n);
    }
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

qint64 RowStore::integer(Row row, int field) const
{
    const char *p = locate(row, field);
    qint64 n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

QVariant RowStore::value(Row row, int field) const
{
    if (isNull(row, field))
        return {};
    switch (m_types[size_t(field)]) {
    case FieldType::Text:
    case FieldType::Memo: {
        const auto t = text(row, field);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    case FieldType::Double:
        return number(row, field);
    case FieldType::Integer:
        return integer(row, field);
    }
    return {};
}
