#include "data/RecordSetPrivate.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/LogCategories.h"
#include "data/Provider.h"
#include "data/Statement.h"

#include <QDeadlineTimer>
#include <QTimer>

// Reading the provider's rows in packets: the first packet at open, the rest in short slices
// while the thread is idle, or at once when an operation needs a row not yet read. The rows
// from the start of the list on are the first stretch; a seekable list may have more.

namespace {

constexpr int IdleSliceMs = 15;

} // namespace

void RecordSet::openCursor()
{
    if (!m_provider)
        throw DataError(QStringLiteral("%1: Missing data provider or data packet").arg(m_name));
    Connection &connection = m_provider->connection();
    // A list is read in stretches only as its provider describes it, and only outside a
    // transaction of the connection's own, whose changes a snapshot would not see.
    connection.open();
    std::unique_ptr<ReadSnapshot> snapshot;
    if (m_provider->seekableList() && !m_ownCommand && m_params.isEmpty() &&
        !connection.inTransaction())
        snapshot = std::make_unique<ReadSnapshot>(connection);
    auto cursor = std::make_unique<Statement>(connection);
    cursor->setSql(commandText());
    for (const auto &p : m_params)
        cursor->setParam(p.first, p.second);
    if (snapshot)
        cursor->open(*snapshot);
    else
        cursor->open(Statement::OwnTransaction::Snapshot);

    if (m_defs.isEmpty()) {
        FieldDefs defs;
        for (int c = 0; c < cursor->columnCount(); ++c) {
            FieldDef def;
            def.name = cursor->columnName(c);
            switch (cursor->columnType(c)) {
            case ColumnType::Double:
                def.type = FieldType::Double;
                break;
            case ColumnType::Integer:
            case ColumnType::Boolean:
                def.type = FieldType::Integer;
                break;
            case ColumnType::Memo:
            case ColumnType::Binary:
                def.type = FieldType::Memo;
                break;
            default:
                // What the column holds, so that a grid shows it as wide as the books' own sets.
                def.type = FieldType::Text;
                def.size = cursor->textCapacity(c) > 0 ? cursor->textCapacity(c) : 255;
                break;
            }
            defs << def;
        }
        setFieldDefs(defs);
    }
    m_d->cursorColumns.clear();
    for (int fieldIndex : m_dataFields) {
        const QString &name = m_defs.at(fieldIndex).name;
        const int column = cursor->columnIndex(name);
        if (column < 0)
            throwDataError(DataErrors::FieldNotFound, name);
        m_d->cursorColumns.push_back(column);
    }
    std::vector<int> orderSlots;
    if (snapshot)
        for (const QString &name : m_provider->seekableList()->orderFields)
            orderSlots.push_back(fieldByName(name).m_dataSlot);
    // A refresh reads the list again into the memory of the rows it read before.
    m_d->store.recycle();
    m_d->rows.clear();
    m_fetchError.clear();
    m_d->stretches.start(std::move(cursor), m_provider, std::move(snapshot), std::move(orderSlots));
    scheduleIdleFetch();
}

RowStore::Row RecordSet::Private::readRow(Statement &cursor)
{
    if (!cursor.next())
        return nullptr;
    const bool utf8 = cursor.textIsUtf8();
    const int slots = store.fieldCount();
    store.start();
    for (int s = 0; s < slots; ++s) {
        const int column = cursorColumns[size_t(s)];
        if (cursor.isNull(column)) {
            store.putNull();
            continue;
        }
        switch (store.type(s)) {
        case FieldType::Text:
            if (utf8 && cursor.columnType(column) == ColumnType::Text) {
                store.putText(cursor.rawText(column));
                break;
            }
            [[fallthrough]];
        case FieldType::Memo: {
            const QByteArray bytes = cursor.value(column).toString().toUtf8();
            store.putText({bytes.constData(), size_t(bytes.size())});
            break;
        }
        case FieldType::Double:
            store.putDouble(cursor.doubleValue(column));
            break;
        case FieldType::Integer:
            store.putInteger(cursor.integerValue(column));
            break;
        }
    }
    return store.finish();
}

void RecordSet::Private::rowsPlaced(int at, int count)
{
    if (set.m_current >= at)
        set.m_current += count; // the same row, or the same place of a row being inserted
    set.m_locateIndex.reset();
    set.m_aggregatesValid = false;
    if (at + count == int(rows.size()))
        set.notifyRowsAppended(at, count);
    else
        set.notifyRowsInserted(at, count);
}

void RecordSet::Private::readingEnded()
{
    if (set.m_idleTimer)
        set.m_idleTimer->stop();
}

void RecordSet::endCursor()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    m_d->stretches.clear();
}

bool RecordSet::fetchComplete() const
{
    return m_d->stretches.complete();
}

int RecordSet::fetchedCount() const
{
    return int(m_d->rows.size());
}

void RecordSet::reachEnd()
{
    if (fetchComplete())
        return;
    if (!m_d->stretches.seeking()) {
        fetchAll();
        return;
    }
    m_d->stretches.readLast();
}

bool RecordSet::fetchMore(int rows, const QDeadlineTimer &deadline)
{
    if (fetchComplete())
        return false;
    const int before = int(m_d->rows.size());
    try {
        m_d->stretches.extendAhead(0, rows, deadline);
    } catch (...) {
        endCursor();
        throw;
    }
    return int(m_d->rows.size()) > before || !fetchComplete();
}

void RecordSet::throwFetchError()
{
    if (m_fetchError.isEmpty())
        return;
    const QString text = m_fetchError;
    m_fetchError.clear();
    throw DataError(text);
}

void RecordSet::fetchAll()
{
    throwFetchError();
    while (!fetchComplete())
        fetchMore(m_idlePacketRecords * 4);
}

void RecordSet::scheduleIdleFetch()
{
    if (fetchComplete())
        return;
    if (!m_idleTimer) {
        m_idleTimer = std::make_unique<QTimer>();
        m_idleTimer->setInterval(0);
        QObject::connect(m_idleTimer.get(), &QTimer::timeout, m_idleTimer.get(), [this] {
            // A short slice per idle turn keeps the window answering while a long list comes in.
            try {
                fetchMore(m_idlePacketRecords, QDeadlineTimer(IdleSliceMs));
            } catch (const DataError &e) {
                // The rows read so far stay; the next operation that needs every row says why
                // the rest is missing.
                qCWarning(lcData) << "Reading the rest of the rows in the background failed:"
                                  << e.text();
                m_fetchError = e.text();
            } catch (const std::exception &e) {
                // A timer's slot lets nothing through to Qt's event loop; said as a read error is.
                qCWarning(lcData) << "Reading the rest of the rows in the background failed:"
                                  << e.what();
                m_fetchError = QString::fromLocal8Bit(e.what());
            }
            if (fetchComplete())
                m_idleTimer->stop();
        });
    }
    m_idleTimer->start();
}

// The row at this place in the list, counted from its start, is read if it exists.
void RecordSet::ensureRow(int index)
{
    if (index >= m_d->stretches.knownCount())
        throwFetchError();
    while (!fetchComplete() && index >= m_d->stretches.knownCount())
        m_d->stretches.extendAhead(0, m_idlePacketRecords);
}
