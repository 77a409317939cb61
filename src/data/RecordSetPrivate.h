#pragma once

// What the record set's own source files share; nothing outside src/data/RecordSet*.cpp
// includes this.

#include "data/RecordSet.h"
#include "data/Statement.h"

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

// A run of rows that follow one another in the list, read in one piece. Between two stretches
// lies a gap of rows not read yet. The rows of equal order values (a tie) are never split
// between a stretch and a gap, so a row read into a gap is compared with its neighbours'
// order values alone to know whether it was read before.
// Statements read one after the other as one: a read from given order values on takes the
// rows of equal leading values first, so that each part reads one range of the index. A part
// is opened when the one before it ends.
struct RecordSet::Reader
{
    std::unique_ptr<Statement> statement; // the part being read
    QStringList conditions;               // of the parts still to open, in order
    bool descending = false;
    QVariantList bounds; // the order values the conditions name as :K0, :K1, ...

    bool done() const { return !statement && conditions.isEmpty(); }
};

struct RecordSet::Stretch
{
    int end = 0; // into m_rows, one past its last row; it begins where the one before ends
    Reader ahead;  // reads the rows after it; done when none follow
    Reader behind; // reads the rows before it, nearest first; done for the first
    // Read from a cursor, not placed yet: the first row of the next tie, which a packet that
    // ended inside a tie read to know the tie was over.
    RowStore::Row aheadWaiting = nullptr;
    RowStore::Row behindWaiting = nullptr;
    RowStore::Row firstRead = nullptr; // the first and last rows read into it, as read; their
    RowStore::Row lastRead = nullptr;  // order values hold even when the rows change here

    bool aheadOpen() const { return !ahead.done() || aheadWaiting; }
    bool behindOpen() const { return !behind.done() || behindWaiting; }
};

// The values a locate looks for, in the stored form of the fields it names.
struct RecordSet::Sought
{
    QStringList names;
    std::vector<int> slots;
    std::vector<QVariant> values;  // null, text or double
    std::vector<QByteArray> texts; // UTF-8 of the text values
};

namespace RecordSetDetail {

inline bool isTextual(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

} // namespace RecordSetDetail
