#include "data/RecordSetPrivate.h"

#include "data/Errors.h"
#include "data/Provider.h"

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
    const SoughtRow sought = soughtRow(keyFields, values);
    // A seekable list finds a row by its key without reading the rows before it, and once read
    // whole without a hash over every row, which each post and delete would make stale.
    Stretches &stretches = m_d->stretches;
    int found = Stretches::CannotSeek;
    if (stretches.ordered()) {
        QStringList keys = m_provider->seekableList()->keyFields;
        QStringList names = sought.names;
        std::sort(keys.begin(), keys.end());
        std::sort(names.begin(), names.end());
        if (keys == names)
            found = stretches.findBySeeking(sought);
    }
    if (found == Stretches::CannotSeek) {
        fetchAll();
        found = findLoaded(sought);
    }
    if (found < 0)
        return false;
    if (found != m_current)
        moveTo(found);
    return true;
}

SoughtRow RecordSet::soughtRow(const QString &keyFields, const QVariantList &values)
{
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw DataError(
            QStringLiteral("Locate: %1 fields and %2 values").arg(names.size()).arg(values.size()));
    SoughtRow sought;
    for (int i = 0; i < names.size(); ++i) {
        Field &f = fieldByName(names.at(i).trimmed());
        if (f.m_dataSlot < 0)
            throw DataError(QStringLiteral("Locate: field '%1' is not stored").arg(f.fieldName()));
        sought.names << f.fieldName().toUpper();
        sought.slots.push_back(f.m_dataSlot);
        QVariant v = values.at(i);
        if (!v.isNull()) {
            if (isTextual(f.dataType()))
                v = Field::textOf(v, v.typeId() == QMetaType::Double ? FieldType::Double
                                                                     : FieldType::Text);
            else
                v = f.convert(v).toDouble();
        }
        sought.texts.push_back(!v.isNull() && isTextual(f.dataType()) ? v.toString().toUtf8()
                                                                      : QByteArray());
        sought.values.push_back(v);
    }
    return sought;
}

// The first row read that matches, through hashes of the located fields of every row.
int RecordSet::findLoaded(const SoughtRow &sought)
{
    const std::vector<int> &slots = sought.slots;
    auto rowHash = [&](RowStore::Row row) {
        size_t h = 0;
        for (int s : slots) {
            if (m_d->store.isNull(row, s))
                h = combine(h, 1);
            else if (isTextual(m_d->store.type(s)))
                h = combine(h, hashText(m_d->store.text(row, s)));
            else
                h = combine(h, hashNumber(m_d->store.number(row, s)));
        }
        return h;
    };
    size_t soughtHash = 0;
    for (size_t i = 0; i < sought.values.size(); ++i) {
        if (sought.values[i].isNull())
            soughtHash = combine(soughtHash, 1);
        else if (isTextual(m_d->store.type(slots[i])))
            soughtHash =
                combine(soughtHash,
                        hashText({sought.texts[i].constData(), size_t(sought.texts[i].size())}));
        else
            soughtHash = combine(soughtHash, hashNumber(sought.values[i].toDouble()));
    }
    const QString key = sought.names.join(QLatin1Char(';'));
    if (!m_locateIndex || m_locateIndex->keyFields != key) {
        auto index = std::make_unique<LocateIndex>();
        index->keyFields = key;
        index->entries.reserve(m_d->rows.size());
        for (int r = 0; r < int(m_d->rows.size()); ++r)
            index->entries.emplace_back(rowHash(m_d->rows[size_t(r)]), r);
        std::sort(index->entries.begin(), index->entries.end());
        m_locateIndex = std::move(index);
    }
    const auto &entries = m_locateIndex->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(soughtHash, INT_MIN));
    for (; it != entries.end() && it->first == soughtHash; ++it)
        if (sought.matches(m_d->store, m_d->rows[size_t(it->second)]))
            return it->second;
    return -1;
}
