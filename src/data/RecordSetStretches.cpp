#include "data/RecordSetPrivate.h"

#include "data/Big5.h"
#include "data/Connection.h"
#include "data/Errors.h"
#include "data/LogCategories.h"
#include "data/Provider.h"

#include <algorithm>
#include <optional>

using RecordSetDetail::isTextual;

// Reading a list in stretches: see RecordSetStretches.h.

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Texts compare as the database orders them: by their Big5 bytes, trailing blanks ignored.
int compareTexts(std::string_view a, std::string_view b)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (isAscii(a) && isAscii(b))
        return a.compare(b);
    const QByteArray x = Big5::encode(QString::fromUtf8(a.data(), qsizetype(a.size())));
    const QByteArray y = Big5::encode(QString::fromUtf8(b.data(), qsizetype(b.size())));
    return x.compare(y);
}

// The parts of a read from the given order values on (inclusive), or back from before them:
// for INVOICE_DATE, INVOICE_ID "INVOICE_DATE = :K0 AND INVOICE_ID >= :K1", then
// "INVOICE_DATE > :K0"; backwards "INVOICE_DATE = :K0 AND INVOICE_ID < :K1", then
// "INVOICE_DATE = :K0 AND INVOICE_ID IS NULL" (a descending order puts nulls last), then
// "INVOICE_DATE < :K0". The nulls have a part of their own: with an OR the server could bound
// only the first field in the index, and read back through every row of the date before the
// first it keeps. Rows without a first order value come first in the list and are read from
// its start.
//
// The bounds hold the order values (:K0 ...), then the value next after each and the value next
// before each (see adjacentText), null where there is none. The server starts a read past a
// value at the first index entry of that value and reads the row of every entry equal to it, a
// whole day of invoices for "INVOICE_DATE > :K0"; from the next value on, inclusive, it starts
// where the rows it keeps begin.
QStringList seekConditions(const QStringList &fields, bool before, const QVariantList &bounds)
{
    const int n = int(fields.size());
    auto strictly = [&](int i, bool after) -> QString {
        const int adjacent = after ? n + i : 2 * n + i;
        if (!bounds.value(adjacent).isNull())
            return fields.at(i) +
                   (after ? QStringLiteral(" >= :K%1") : QStringLiteral(" <= :K%1")).arg(adjacent);
        return fields.at(i) +
               (after ? QStringLiteral(" > :K%1") : QStringLiteral(" < :K%1")).arg(i);
    };
    QStringList parts;
    for (int last = n - 1; last >= 0; --last) {
        QStringList terms;
        for (int i = 0; i < last; ++i)
            terms << QStringLiteral("%1 = :K%2").arg(fields.at(i)).arg(i);
        const QString &field = fields.at(last);
        if (!before) {
            terms << (last == n - 1 ? QStringLiteral("%1 >= :K%2").arg(field).arg(last)
                                    : strictly(last, true));
        } else if (last == 0) {
            terms << strictly(last, false);
        } else {
            parts << (terms + QStringList{strictly(last, false)}).join(QStringLiteral(" AND "));
            terms << field + QStringLiteral(" IS NULL");
        }
        parts << terms.join(QStringLiteral(" AND "));
    }
    return parts;
}

// The text next to a text in the books' order (Big5 bytes, trailing blanks ignored), after it
// (step 1) or before it (step -1), among the texts a column of `capacity` characters holds.
// "2024/01/10" in a column of ten is followed by "2024/01/11": a text between them would have
// to begin with "2024/01/10" and go on, and no longer text fits. Null where it is not that
// simple: a text shorter than its column, or one whose last character or its neighbour is not
// printable ASCII.
QVariant adjacentText(const QVariant &value, int capacity, int step)
{
    if (capacity <= 0 || value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    if (text.toUcs4().size() != capacity) // characters, not UTF-16 units
        return {};
    const auto printable = [](char16_t c) { return c >= u'!' && c <= u'~'; };
    const char16_t last = text.back().unicode();
    const auto next = char16_t(last + step);
    if (!printable(last) || !printable(next))
        return {};
    return QVariant(text.chopped(1) + QChar(next));
}

} // namespace

bool SoughtRow::matches(const RowStore &store, RowStore::Row row) const
{
    for (size_t i = 0; i < slots.size(); ++i) {
        const int s = slots[i];
        if (values[i].isNull() != store.isNull(row, s))
            return false;
        if (values[i].isNull())
            continue;
        if (isTextual(store.type(s))) {
            if (store.text(row, s) !=
                std::string_view(texts[i].constData(), size_t(texts[i].size())))
                return false;
        } else if (store.number(row, s) != values[i].toDouble()) {
            return false;
        }
    }
    return true;
}

Stretches::Stretches(Owner &owner, const RowStore &store, std::vector<RowStore::Row> &rows)
    : m_owner(owner), m_store(store), m_rows(rows)
{
}

Stretches::~Stretches() = default;

void Stretches::start(std::unique_ptr<Statement> cursor, const Provider *provider,
                      std::unique_ptr<ReadSnapshot> snapshot, std::vector<int> orderSlots)
{
    clear();
    m_provider = provider;
    m_snapshot = std::move(snapshot);
    m_orderSlots = std::move(orderSlots);
    m_orderCapacity.clear();
    if (seeking())
        for (const QString &field : m_provider->seekableList()->orderFields) {
            const int column = cursor->columnIndex(field);
            m_orderCapacity.push_back(column < 0 ? 0 : cursor->textCapacity(column));
        }
    m_planRefused = false;
    m_stretches.emplace_back();
    m_stretches.front().ahead.statement = std::move(cursor);
    extendAhead(0, m_owner.packetRows());
}

void Stretches::clear()
{
    m_stretches.clear();
    m_snapshot.reset();
    m_changedHere.clear();
}

// One stretch that reads nothing more holds the whole list. The rows posted here are still
// out of the order a locate searches in.
void Stretches::endWhenWhole()
{
    if (m_stretches.size() == 1 && !m_stretches.front().aheadOpen()) {
        m_stretches.clear();
        m_snapshot.reset();
        m_owner.readingEnded();
    }
}

int Stretches::stretchBegin(size_t stretch) const
{
    return stretch == 0 ? 0 : m_stretches[stretch - 1].end;
}

size_t Stretches::stretchOf(int index) const
{
    for (size_t i = 0; i + 1 < m_stretches.size(); ++i)
        if (index < m_stretches[i].end)
            return i;
    return m_stretches.empty() ? 0 : m_stretches.size() - 1;
}

bool Stretches::gapAfter(size_t stretch) const
{
    return stretch < m_stretches.size() && m_stretches[stretch].aheadOpen();
}

int Stretches::compareOrder(RowStore::Row a, RowStore::Row b) const
{
    for (int slot : m_orderSlots) {
        const bool aNull = m_store.isNull(a, slot);
        const bool bNull = m_store.isNull(b, slot);
        if (aNull || bNull) {
            if (aNull != bNull)
                return aNull ? -1 : 1; // nulls come first in an ascending order
            continue;
        }
        int c = 0;
        if (isTextual(m_store.type(slot))) {
            c = compareTexts(m_store.text(a, slot), m_store.text(b, slot));
        } else {
            const double x = m_store.number(a, slot);
            const double y = m_store.number(b, slot);
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        if (c != 0)
            return c;
    }
    return 0;
}

std::unique_ptr<Statement> Stretches::openOrdered(const QString &condition, bool descending,
                                                  const QVariantList &bounds)
{
    const Provider::SeekableList &list = *m_provider->seekableList();
    QStringList order;
    for (const QString &field : list.orderFields)
        order << (descending ? field + QStringLiteral(" DESC") : field);
    const QString &plan = descending ? list.descendingPlan : list.ascendingPlan;
    auto open = [&](bool withPlan) {
        auto cursor = std::make_unique<Statement>(m_provider->connection());
        cursor->add(list.select);
        if (!condition.isEmpty())
            cursor->add(QStringLiteral("WHERE ") + condition);
        if (withPlan)
            cursor->add(plan);
        cursor->add(QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")));
        for (const QString &name : cursor->parameterNames())
            cursor->setParam(name, bounds.at(name.mid(1).toInt()));
        cursor->open(*m_snapshot);
        return cursor;
    };
    if (plan.isEmpty() || m_planRefused)
        return open(false);
    try {
        return open(true);
    } catch (const DataError &error) {
        qCWarning(lcData) << "The stretch's plan was refused; the server chooses one:"
                          << error.text();
        m_planRefused = true; // books without the plan's index: the server chooses
        return open(false);
    }
}

RowStore::Row Stretches::readFrom(Reader &reader)
{
    while (!reader.done()) {
        if (!reader.statement)
            reader.statement =
                openOrdered(reader.conditions.takeFirst(), reader.descending, reader.bounds);
        if (const RowStore::Row row = m_owner.readRow(*reader.statement))
            return row;
        reader.statement.reset();
    }
    return nullptr;
}

// ---------------------------------------------------------------- reading into gaps

int Stretches::extendAhead(size_t stretch, int limit, const QDeadlineTimer &deadline)
{
    std::vector<RowStore::Row> rows;
    bool joins = false;
    {
        Stretch &s = m_stretches[stretch];
        const Stretch *next =
            stretch + 1 < m_stretches.size() ? &m_stretches[stretch + 1] : nullptr;
        while (s.aheadOpen()) {
            const bool full = int(rows.size()) >= limit || (!rows.empty() && deadline.hasExpired());
            if (full && !seeking())
                break;
            RowStore::Row row = std::exchange(s.aheadWaiting, nullptr);
            if (!row && !(row = readFrom(s.ahead)))
                break;
            if (next && next->firstRead && compareOrder(row, next->firstRead) >= 0) {
                joins = true; // this row and all after it were read into the next stretch
                break;
            }
            const RowStore::Row previous = rows.empty() ? s.lastRead : rows.back();
            if (full && !(previous && compareOrder(row, previous) == 0)) {
                s.aheadWaiting = row; // a packet ends with its last tie
                break;
            }
            rows.push_back(row);
        }
        if (!rows.empty()) {
            if (!s.firstRead)
                s.firstRead = rows.front();
            s.lastRead = rows.back();
        }
        // A stretch whose reading ended before the next one began cannot be of the same
        // snapshot; it is taken as reaching it.
        joins = joins || (next && !s.aheadOpen());
    }
    // Joined or ended first, so that the notice of the rows placed tells whether the list is whole.
    const int at = m_stretches[stretch].end;
    if (joins)
        joinWithNext(stretch);
    else
        endWhenWhole();
    placeRows(at, rows, stretch);
    return int(rows.size());
}

int Stretches::extendBehind(size_t stretch, int limit)
{
    std::vector<RowStore::Row> rows; // nearest first
    bool joins = false;
    {
        Stretch &s = m_stretches[stretch];
        const Stretch &previous = m_stretches[stretch - 1];
        while (s.behindOpen()) {
            RowStore::Row row = std::exchange(s.behindWaiting, nullptr);
            if (!row && !(row = readFrom(s.behind)))
                break;
            if (previous.lastRead && compareOrder(row, previous.lastRead) <= 0) {
                joins = true;
                break;
            }
            const RowStore::Row nearer = rows.empty() ? s.firstRead : rows.back();
            if (int(rows.size()) >= limit && !(nearer && compareOrder(row, nearer) == 0)) {
                s.behindWaiting = row;
                break;
            }
            rows.push_back(row);
        }
        if (!rows.empty()) {
            if (!s.lastRead)
                s.lastRead = rows.front();
            s.firstRead = rows.back();
        }
    }
    std::reverse(rows.begin(), rows.end());
    const int at = stretchBegin(stretch);
    if (joins)
        joinWithNext(stretch - 1);
    placeRows(at, rows, joins ? stretch - 1 : stretch);
    return int(rows.size());
}

// Reads into the gap before a stretch from whichever side can still read, and returns the
// rows placed (all of them before the stretch's first row).
int Stretches::fillBefore(size_t stretch)
{
    if (m_stretches[stretch].behindOpen())
        return extendBehind(stretch, m_owner.packetRows());
    return extendAhead(stretch - 1, m_owner.packetRows());
}

void Stretches::joinWithNext(size_t stretch)
{
    Stretch &s = m_stretches[stretch];
    Stretch &next = m_stretches[stretch + 1];
    s.end = next.end;
    s.ahead = std::move(next.ahead);
    s.aheadWaiting = next.aheadWaiting;
    if (next.lastRead)
        s.lastRead = next.lastRead;
    if (!s.firstRead)
        s.firstRead = next.firstRead;
    m_stretches.erase(m_stretches.begin() + qsizetype(stretch) + 1); // closes its backward read
    endWhenWhole();
}

void Stretches::placeRows(int at, const std::vector<RowStore::Row> &rows, size_t owner)
{
    if (rows.empty())
        return;
    const int count = int(rows.size());
    m_rows.insert(m_rows.begin() + at, rows.begin(), rows.end());
    for (size_t i = owner; i < m_stretches.size(); ++i)
        m_stretches[i].end += count;
    m_owner.rowsPlaced(at, count);
}

// A row posted here or deleted here belongs to the stretch it lies in; one posted after the
// last row read belongs to the last stretch.
void Stretches::noteRowInserted(int at)
{
    for (size_t i = 0; i < m_stretches.size(); ++i)
        if (m_stretches[i].end > at || (i + 1 == m_stretches.size() && m_stretches[i].end == at))
            ++m_stretches[i].end;
}

void Stretches::noteRowRemoved(int at)
{
    for (Stretch &s : m_stretches)
        if (s.end > at)
            --s.end;
}

// Rows posted here, which a seek in the books would not find as they stand.
void Stretches::noteRowPosted(RowStore::Row row)
{
    if (!complete() || ordered())
        m_changedHere.push_back(row);
}

// ---------------------------------------------------------------- the end of the list

void Stretches::readLast()
{
    if (complete())
        return;
    if (m_stretches.back().aheadOpen()) {
        Stretch tail;
        tail.end = int(m_rows.size());
        tail.behind.statement = openOrdered(QString(), true, {});
        m_stretches.push_back(std::move(tail));
        extendBehind(m_stretches.size() - 1, m_owner.packetRows());
    }
    // The list's last row is the last one read unless the rows after it went here.
    while (!complete() && m_stretches.size() > 1 &&
           stretchBegin(m_stretches.size() - 1) == m_stretches.back().end)
        fillBefore(m_stretches.size() - 1);
}

// ---------------------------------------------------------------- locating by seeking

// The place of a row read by its key: the index of the first row ordered at or after it,
// after reading a stretch from it on when it lies in a gap.
int Stretches::seekPlace(RowStore::Row row)
{
    if (complete())
        return firstAtOrAfter(0, int(m_rows.size()), row);
    size_t stretch = m_stretches.size() - 1;
    while (stretch > 0 && !(m_stretches[stretch].firstRead &&
                            compareOrder(row, m_stretches[stretch].firstRead) >= 0))
        --stretch;
    const Stretch &s = m_stretches[stretch];
    const bool inGap = gapAfter(stretch) && !(s.lastRead && compareOrder(row, s.lastRead) <= 0);
    if (!inGap)
        return firstAtOrAfter(stretchBegin(stretch), s.end, row);
    QVariantList bounds;
    for (int slot : m_orderSlots) {
        if (m_store.isNull(row, slot))
            return -1; // no order values to seek by
        bounds << m_store.value(row, slot);
    }
    const qsizetype n = bounds.size();
    for (int step : {1, -1})
        for (qsizetype i = 0; i < n; ++i)
            bounds << adjacentText(bounds.at(i), m_orderCapacity[size_t(i)], step);
    const QStringList &fields = m_provider->seekableList()->orderFields;
    Stretch fresh;
    fresh.end = s.end;
    fresh.ahead = {nullptr, seekConditions(fields, false, bounds), false, bounds};
    fresh.behind = {nullptr, seekConditions(fields, true, bounds), true, bounds};
    m_stretches.insert(m_stretches.begin() + qsizetype(stretch) + 1, std::move(fresh));
    const int begin = m_stretches[stretch].end;
    extendAhead(stretch + 1, m_owner.packetRows());
    return begin;
}

int Stretches::firstAtOrAfter(int begin, int end, RowStore::Row row) const
{
    return int(std::lower_bound(
                   m_rows.begin() + begin, m_rows.begin() + end, row,
                   [this](RowStore::Row a, RowStore::Row b) { return compareOrder(a, b) < 0; }) -
               m_rows.begin());
}

int Stretches::findBySeeking(const SoughtRow &sought)
{
    // A row posted here holds what the books' snapshot does not.
    for (RowStore::Row changed : m_changedHere)
        if (sought.matches(m_store, changed)) {
            const auto at = std::find(m_rows.begin(), m_rows.end(), changed);
            if (at != m_rows.end())
                return int(at - m_rows.begin());
        }
    QStringList conditions;
    QVariantList values;
    for (int i = 0; i < sought.names.size(); ++i) {
        if (sought.values[size_t(i)].isNull())
            return CannotSeek;
        conditions << QStringLiteral("%1 = :K%2").arg(sought.names.at(i)).arg(i);
        values << sought.values[size_t(i)];
    }
    // A list read whole has let its snapshot go: the row is read as the books hold it now, which
    // the list read before may not (the row changed or went since). Inside a transaction of the
    // connection's own a snapshot would not see what it changed.
    Connection &connection = m_provider->connection();
    const bool whole = complete();
    if (whole && connection.inTransaction())
        return CannotSeek;
    std::optional<ReadSnapshot> ownSnapshot;
    if (whole)
        ownSnapshot.emplace(connection);
    // Without an order, so that the server reads the row through the key's index alone.
    Statement probe(connection);
    probe.add(m_provider->seekableList()->select);
    probe.add(QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")));
    for (int i = 0; i < values.size(); ++i)
        probe.setParam(QStringLiteral("K%1").arg(i), values.at(i));
    probe.open(whole ? *ownSnapshot : *m_snapshot);
    const RowStore::Row row = m_owner.readRow(probe);
    probe.close();
    if (!row)
        return whole ? CannotSeek : -1;
    const int place = seekPlace(row);
    if (place < 0)
        return CannotSeek;
    // The row itself is among its ties, unless it changed or went here.
    for (int i = place; i < int(m_rows.size()) && compareOrder(m_rows[size_t(i)], row) == 0; ++i)
        if (sought.matches(m_store, m_rows[size_t(i)]))
            return i;
    // Rows changed here may stand out of order and have misled the search for its place.
    return m_changedHere.empty() && !whole ? -1 : CannotSeek;
}
