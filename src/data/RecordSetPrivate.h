#pragma once

// What the record set's own source files share; nothing outside src/data/RecordSet*.cpp
// includes this.

#include "data/RecordSet.h"
#include "data/RecordSetStretches.h"
#include "data/RowStore.h"
#include "data/Statement.h"

#include <utility>
#include <vector>

struct RecordSet::Change
{
    enum Kind
    {
        Inserted,
        Modified,
        Deleted
    } kind;
    RowStore::Row original; // as loaded; null for an inserted row
    RowStore::Row current;  // as it stands; null for a deleted row
};

// Hashes of the located fields of every row, sorted, so that a locate costs a binary search.
struct RecordSet::LocateIndex
{
    QString keyFields;
    std::vector<std::pair<size_t, int>> entries;
};

// The rows, their store and the stretches they were read in.
struct RecordSet::Private final : Stretches::Owner
{
    explicit Private(RecordSet &set) : set(set) {}

    RowStore::Row readRow(Statement &cursor) override;
    void rowsPlaced(int at, int count) override;
    void readingEnded() override;
    int packetRows() const override { return set.m_packetRecords; }

    RecordSet &set;
    RowStore store;
    std::vector<RowStore::Row> rows; // in list order
    std::vector<int> cursorColumns;  // statement column of each stored slot, -1 when absent
    Stretches stretches{*this, store, rows};
};

namespace RecordSetDetail {

inline bool isTextual(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

} // namespace RecordSetDetail
