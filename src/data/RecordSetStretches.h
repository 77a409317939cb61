#pragma once

// The stretches a seekable list is read in; private to the record set's own sources.

#include "data/RowStore.h"
#include "data/Statement.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class Provider;
class ReadSnapshot;

// The values a locate looks for, in the stored form of the fields it names.
struct SoughtRow
{
    QStringList names;
    std::vector<int> slots;
    std::vector<QVariant> values;  // null, text or double
    std::vector<QByteArray> texts; // UTF-8 of the text values

    bool matches(const RowStore &store, RowStore::Row row) const;
};

// A list its provider can seek (Provider::SeekableList) is read in stretches, so that a move
// to its end or a locate need not wait for the million rows before them:
//
// - The list is read from its start on, as any list, into the first stretch.
// - "Last" reads the list backwards, with the order reversed, into a stretch at its end.
// - A locate reads the sought row by its key, then the list from that row's order values on
//   (WHERE over the order fields) into a stretch of its own, and backwards from there when a
//   move goes before it.
// - A stretch that reads into its neighbour joins it: rows with order values at or past the
//   neighbour's first row were read there. Idle time goes on reading after the first stretch,
//   which so joins every other in turn; when one stretch holds the whole list, the stretches
//   go and the record set is as if it had been read in one piece.
//
// Every read runs in one snapshot, so the stretches fit together as one moment of the books.
// The rows are kept in list order in the record set's rows, stretch after stretch; a row of a
// later stretch has no known position (recNo) until the stretches before it are joined.
//
// The order fields need an index in both directions for these reads to be quick; the list's
// provider names a table and order that db/schema.sql indexes so.
//
// Any other list is read the same way in one stretch, from its own cursor, without a snapshot.
//
// What holds between any two calls:
// - The stretches cover the rows in order: the first begins at 0, each begins where the one
//   before it ends, the last ends after the last row. Between two stretches lies a gap.
// - No stretch is left once the whole list is read (complete()); nothing is read after that.
// - Only a list read in a snapshot (seeking()) has more than one stretch.
// - The rows of equal order values (a tie) are never split between a stretch and a gap.
// Rows are placed only here; the owner hears of each placing and of the end of the reading.
class Stretches
{
public:
    // What the stretches need of the record set that holds them.
    class Owner
    {
    public:
        virtual RowStore::Row readRow(Statement &cursor) = 0; // null after the last row
        virtual void rowsPlaced(int at, int count) = 0;       // rows at [at, at + count) are new
        virtual void readingEnded() = 0;                      // the whole list is read
        virtual int packetRows() const = 0;                   // rows a move reads at a time

    protected:
        ~Owner() = default;
    };

    static constexpr int CannotSeek = -2;

    Stretches(Owner &owner, const RowStore &store, std::vector<RowStore::Row> &rows);
    ~Stretches();
    Stretches(const Stretches &) = delete;
    Stretches &operator=(const Stretches &) = delete;

    // Reading from the list's cursor into the first stretch; a seekable list of the given
    // provider comes with the snapshot the cursor reads in and the stored slots of its order
    // fields. Reads the first packet.
    void start(std::unique_ptr<Statement> cursor, const Provider *provider,
               std::unique_ptr<ReadSnapshot> snapshot, std::vector<int> orderSlots);
    void clear(); // closing the statements ends their snapshot transactions

    bool complete() const { return m_stretches.empty(); }
    bool seeking() const { return m_snapshot != nullptr; }
    // A seekable list, read in a snapshot: its rows stand in the order of its order fields, but
    // for those posted here, even once the list is read whole.
    bool ordered() const { return !m_orderSlots.empty(); }
    // Rows from the start of the list on whose place is known: the first stretch's.
    int knownCount() const { return complete() ? int(m_rows.size()) : m_stretches.front().end; }

    size_t stretchOf(int index) const;
    int stretchBegin(size_t stretch) const;
    int stretchEnd(size_t stretch) const { return m_stretches[stretch].end; }
    bool gapAfter(size_t stretch) const;

    // Reading into the gap after a stretch, or before it; each returns the rows placed.
    int extendAhead(size_t stretch, int limit,
                    const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    int fillBefore(size_t stretch); // all of them before the stretch's first row
    void readLast();                // the list's last row read, when it is not yet

    // A row index, -1, or CannotSeek. Once the list is read whole, the row is read by its key
    // in a snapshot of its own, and only a row of the list that matches counts: any other
    // answer is CannotSeek, as the books may have changed since the list was read.
    int findBySeeking(const SoughtRow &sought);

    // The record set's own changes to its rows.
    void noteRowInserted(int at);
    void noteRowRemoved(int at);
    void noteRowPosted(RowStore::Row row);

private:
    // Statements read one after the other as one: a read from given order values on takes the
    // rows of equal leading values first, so that each part reads one range of the index. A
    // part is opened when the one before it ends.
    struct Reader
    {
        std::unique_ptr<Statement> statement; // the part being read
        QStringList conditions;               // of the parts still to open, in order
        bool descending = false;
        QVariantList bounds; // the values the conditions name as :K0, :K1, ...

        bool done() const { return !statement && conditions.isEmpty(); }
    };

    // A run of rows that follow one another in the list, read in one piece. A row read into a
    // gap is compared with its neighbours' order values alone to know whether it was read before.
    struct Stretch
    {
        int end = 0;   // into the rows, one past its last row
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

    int extendBehind(size_t stretch, int limit);
    void joinWithNext(size_t stretch);
    void endWhenWhole();
    void placeRows(int at, const std::vector<RowStore::Row> &rows, size_t owner);
    int compareOrder(RowStore::Row a, RowStore::Row b) const;
    std::unique_ptr<Statement> openOrdered(const QString &condition, bool descending,
                                           const QVariantList &bounds);
    RowStore::Row readFrom(Reader &reader); // null after the last row of its last part
    int seekPlace(RowStore::Row row);
    int firstAtOrAfter(int begin, int end, RowStore::Row row) const;

    Owner &m_owner;
    const RowStore &m_store;
    std::vector<RowStore::Row> &m_rows;
    std::vector<Stretch> m_stretches;
    const Provider *m_provider = nullptr;     // of a seekable list
    std::unique_ptr<ReadSnapshot> m_snapshot; // what every read of a seekable list reads in
    std::vector<int> m_orderSlots;            // stored slot of each field the list is ordered by
    std::vector<int> m_orderCapacity;         // characters each holds, when text; else 0
    bool m_planRefused = false;               // the books lack an index a plan names
    std::vector<RowStore::Row> m_changedHere; // rows posted since the list was opened
};
