#include "data/RecordSetPrivate.h"

#include "data/Errors.h"

#include <algorithm>
#include <climits>
#include <string_view>

using RecordSetDetail::isTextual;

namespace {

size_t hashText(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

size_t hashNumber(double value)
{
    if (value == 0)
        value = 0; // -0 and 0 locate alike
    return std::hash<double>{}(value);
}

size_t combine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

bool RecordSet::locate(const QString &keyFields, const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw DataError(QStringLiteral("Locate: %1 fields and %2 values").arg(names.size()).arg(values.size()));
    std::vector<int> slots;
    std::vector<QVariant> sought;
    for (int i = 0; i < names.size(); ++i) {
        Field &f = fieldByName(names.at(i).trimmed());
        if (f.m_dataSlot < 0)
            throw DataError(QStringLiteral("Locate: field '%1' is not stored").arg(f.fieldName()));
        slots.push_back(f.m_dataSlot);
        QVariant v = values.at(i);
        if (!v.isNull()) {
            if (isTextual(f.dataType()))
                v = Field::textOf(v, v.typeId() == QMetaType::Double ? FieldType::Double : FieldType::Text);
            else
                v = f.convert(v).toDouble();
        }
        sought.push_back(v);
    }
    auto rowHash = [&](RowStore::Row row) {
        size_t h = 0;
        for (int s : slots) {
            if (m_store.isNull(row, s))
                h = combine(h, 1);
            else if (isTextual(m_store.type(s)))
                h = combine(h, hashText(m_store.text(row, s)));
            else
                h = combine(h, hashNumber(m_store.number(row, s)));
        }
        return h;
    };
    std::vector<QByteArray> soughtText(sought.size());
    size_t soughtHash = 0;
    for (size_t i = 0; i < sought.size(); ++i) {
        if (sought[i].isNull()) {
            soughtHash = combine(soughtHash, 1);
        } else if (isTextual(m_store.type(slots[i]))) {
            soughtText[i] = sought[i].toString().toUtf8();
            soughtHash = combine(soughtHash, hashText({soughtText[i].constData(), size_t(soughtText[i].size())}));
        } else {
            soughtHash = combine(soughtHash, hashNumber(sought[i].toDouble()));
        }
    }
    const QString key = names.join(QLatin1Char(';')).toUpper();
    if (!m_locateIndex || m_locateIndex->keyFields != key) {
        auto index = std::make_unique<LocateIndex>();
        index->keyFields = key;
        index->entries.reserve(m_rows.size());
        for (int r = 0; r < int(m_rows.size()); ++r)
            index->entries.emplace_back(rowHash(m_rows[size_t(r)]), r);
        std::sort(index->entries.begin(), index->entries.end());
        m_locateIndex = std::move(index);
    }
    auto matches = [&](RowStore::Row row) {
        for (size_t i = 0; i < slots.size(); ++i) {
            const int s = slots[i];
            if (sought[i].isNull() != m_store.isNull(row, s))
                return false;
            if (sought[i].isNull())
                continue;
            if (isTextual(m_store.type(s))) {
                if (m_store.text(row, s) != std::string_view(soughtText[i].constData(), size_t(soughtText[i].size())))
                    return false;
            } else if (m_store.number(row, s) != sought[i].toDouble()) {
                return false;
            }
        }
        return true;
    };
    const auto &entries = m_locateIndex->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(soughtHash, INT_MIN));
    for (; it != entries.end() && it->first == soughtHash; ++it) {
        if (!matches(m_rows[size_t(it->second)]))
            continue;
        if (it->second != m_current) {
            doEvent(BeforeScroll);
            m_current = it->second;
            m_bof = m_eof = false;
            notifyData(nullptr);
            doEvent(AfterScroll);
        }
        return true;
    }
    return false;
}
