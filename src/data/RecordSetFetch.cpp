#include "data/RecordSetPrivate.h"

#include "data/Errors.h"
#include "data/Provider.h"
#include "data/Statement.h"

#include <QDeadlineTimer>
#include <QTimer>

// Reading the provider's rows in packets: the first packet at open, the rest in short slices
// while the thread is idle, or at once when an operation needs a row not yet read.

namespace {

constexpr int IdleSliceMs = 15;

} // namespace

void RecordSet::openCursor()
{
    if (!m_provider)
        throw DataError(QStringLiteral("%1: Missing data provider or data packet").arg(m_name));
    auto cursor = std::make_unique<Statement>(m_provider->connection());
    cursor->setSql(commandText());
    for (const auto &p : m_params)
        cursor->setParam(p.first, p.second);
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
    m_store.clear();
    m_rows.clear();
    m_fetchError.clear();
    m_cursor = std::move(cursor);
    storeRows(*m_cursor, m_packetRecords, QDeadlineTimer(QDeadlineTimer::Forever));
    scheduleIdleFetch();
}

int RecordSet::storeRows(Statement &cursor, int limit, const QDeadlineTimer &deadline)
{
    const bool utf8 = cursor.textIsUtf8();
    const int slots = int(m_dataFields.size());
    int stored = 0;
    // The time limit is looked at before every row: a search that matches rarely may take long
    // to produce each one, and an idle slice must not hold the window for it.
    while (stored < limit && m_cursor && !(stored > 0 && deadline.hasExpired()) && cursor.next()) {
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
        m_rows.push_back(m_store.finish());
        ++stored;
    }
    if (m_cursor && !m_cursor->isOpen())
        endCursor();
    return stored;
}

void RecordSet::endCursor()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    m_cursor.reset(); // closing the statement ends its snapshot transaction
}

bool RecordSet::fetchComplete() const
{
    return !m_cursor;
}

bool RecordSet::fetchMore(int rows, const QDeadlineTimer &deadline)
{
    if (!m_cursor)
        return false;
    const int first = int(m_rows.size());
    try {
        storeRows(*m_cursor, rows, deadline);
    } catch (...) {
        endCursor();
        throw;
    }
    const int count = int(m_rows.size()) - first;
    if (count > 0) {
        m_locateIndex.reset();
        m_aggregatesValid = false;
        notifyRowsAppended(first, count);
    }
    return count > 0;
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
    while (m_cursor)
        fetchMore(m_idlePacketRecords * 4);
}

void RecordSet::scheduleIdleFetch()
{
    if (!m_cursor)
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
                m_fetchError = e.text();
            }
            if (!m_cursor)
                m_idleTimer->stop();
        });
    }
    m_idleTimer->start();
}

void RecordSet::ensureRow(int index)
{
    if (index >= int(m_rows.size()))
        throwFetchError();
    while (m_cursor && index >= int(m_rows.size()))
        fetchMore(m_idlePacketRecords);
}
