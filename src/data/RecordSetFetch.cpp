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
    if (m_provider->seekableList() && !m_ownCommand && m_params.isEmpty() && !connection.inTransaction())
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
                def.type = FieldType::Text;
                def.size = 255;
                break;
            }
            defs << def;
        }
        setFieldDefs(defs);
    }
    m_cursorColumns.clear();
    for (int fieldIndex : m_dataFields) {
        const QString &name = m_defs.at(fieldIndex).name;
        const int column = cursor->columnIndex(name);
        if (column < 0)
            throwDataError(DataErrors::FieldNotFound, name);
        m_cursorColumns.push_back(column);
    }
    m_orderSlots.clear();
    m_planRefused = false;
    if (snapshot)
        for (const QString &name : m_provider->seekableList()->orderFields)
            m_orderSlots.push_back(fieldByName(name).m_dataSlot);
    m_store.clear();
    m_rows.clear();
    m_changedHere.clear();
    m_fetchError.clear();
    m_stretches.clear();
    m_snapshot = std::move(snapshot);
    m_stretches.emplace_back();
    m_stretches.front().ahead.statement = std::move(cursor);
    extendAhead(0, m_packetRecords);
    scheduleIdleFetch();
}

RowStore::Row RecordSet::readRow(Statement &cursor)
{
    if (!cursor.next())
        return nullptr;
    const bool utf8 = cursor.textIsUtf8();
    const int slots = int(m_dataFields.size());
    m_store.start();
    for (int s = 0; s < slots; ++s) {
        const int column = m_cursorColumns[size_t(s)];
        if (cursor.isNull(column)) {
            m_store.putNull();
            continue;
        }
        switch (m_store.type(s)) {
        case FieldType::Text:
            if (utf8 && cursor.columnType(column) == ColumnType::Text) {
                m_store.putText(cursor.rawText(column));
                break;
            }
            [[fallthrough]];
        case FieldType::Memo: {
            const QByteArray bytes = cursor.value(column).toString().toUtf8();
            m_store.putText({bytes.constData(), size_t(bytes.size())});
            break;
        }
        case FieldType::Double:
            m_store.putDouble(cursor.doubleValue(column));
            break;
        case FieldType::Integer:
            m_store.putInteger(cursor.integerValue(column));
            break;
        }
    }
    return m_store.finish();
}

void RecordSet::endCursor()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    m_stretches.clear(); // closing the statements ends their snapshot transactions
    m_snapshot.reset();
}

bool RecordSet::fetchComplete() const
{
    return m_stretches.empty(); // the last stretch goes when it holds the whole list
}

bool RecordSet::fetchMore(int rows, const QDeadlineTimer &deadline)
{
    if (fetchComplete())
        return false;
    const int before = int(m_rows.size());
    try {
        extendAhead(0, rows, deadline);
    } catch (...) {
        endCursor();
        throw;
    }
    return int(m_rows.size()) > before || !fetchComplete();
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
                qCWarning(lcData) << "Reading the rest of the rows in the background failed:" << e.text();
                m_fetchError = e.text();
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
    if (index >= (fetchComplete() ? int(m_rows.size()) : m_stretches.front().end))
        throwFetchError();
    while (!fetchComplete() && index >= m_stretches.front().end)
        extendAhead(0, m_idlePacketRecords);
}
