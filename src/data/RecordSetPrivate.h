#pragma once

// What the record set's own source files share; nothing outside src/data/RecordSet*.cpp
// includes this.

#include "data/RecordSet.h"

#include <utility>
#include <vector>

struct RecordSet::Change
{
    enum Kind { Inserted, Modified, Deleted } kind;
    RowStore::Row original; // as loaded; null for an inserted row
    RowStore::Row current;  // as it stands; null for a deleted row
};

// Hashes of the located fields of every row, sorted, so that a locate costs a binary search.
struct RecordSet::LocateIndex
{
    QString keyFields;
    std::vector<std::pair<size_t, int>> entries;
};

namespace RecordSetDetail {

inline bool isTextual(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

} // namespace RecordSetDetail
