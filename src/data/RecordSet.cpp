#include "data/RecordSet.h"

#include "data/DataPacket.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/Statement.h"

#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

namespace {

constexpr int IdleSliceMs = 15;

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

bool isTextual(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

} // namespace

RecordSet::RecordSet(QString name) : m_name(std::move(name)) {}

RecordSet::~RecordSet()
{
    m_idleTimer.reset();
    m_cursor.reset();
    for (DataSource *source : m_sources)
        source->m_dataSet = nullptr;
}

// ---------------------------------------------------------------- structure

void RecordSet::setFieldDefs(const FieldDefs &defs)
{
    if (active())
        throw DataError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_defs = defs;
    m_fields.clear();
    m_dataFields.clear();
    std::vector<FieldType> types;
    for (int i = 0; i < int(defs.size()); ++i) {
        const FieldDef &def = defs.at(i);
        int slot = -1;
        if (def.kind == FieldKind::Data) {
            slot = int(m_dataFields.size());
            m_dataFields.push_back(i);
            types.push_back(def.type);
        }
        m_fields.push_back(std::make_unique<Field>(*this, i, def, slot));
    }
    m_store.setTypes(std::move(types));
    m_aggregates.assign(m_fields.size(), QVariant());
    m_aggregatesValid = false;
}

Field &RecordSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw DataError(QStringLiteral("Field index out of range"));
    return *m_fields[size_t(index)];
}

Field *RecordSet::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &RecordSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throwDataError(DataErrors::FieldNotFound, name);
    return *f;
}

void RecordSet::createDataSet()
{
    if (m_defs.isEmpty())
        throw DataError(QStringLiteral("Field definitions are missing"));
    close();
    m_store.clear();
    m_rows.clear();
    m_changes.clear();
    m_state = DataSetState::Browse;
    m_current = -1;
    m_bof = m_eof = true;
    notifyLayout();
    notifyState();
    doEvent(AfterOpen);
}

// ---------------------------------------------------------------- source

void RecordSet::setProvider(Provider *provider)
{
    m_provider = provider;
}

void RecordSet::setCommandText(const QString &sql)
{
    if (m_provider && !m_provider->allowCommandText())
        throw DataError(QStringLiteral("%1: the provider does not allow a command text").arg(m_name));
    m_commandText = sql;
    m_ownCommand = true;
    m_params.clear();
}

QString RecordSet::commandText() const
{
    if (m_ownCommand || !m_provider)
        return m_commandText;
    return m_provider->commandText();
}

void RecordSet::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_params.append({name, value});
}

// ---------------------------------------------------------------- packets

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

// ---------------------------------------------------------------- life

void RecordSet::checkActive() const
{
    if (!active())
        throwDataError(DataErrors::Closed);
}

void RecordSet::checkCanModify() const
{
    if (m_readOnly)
        throwDataError(DataErrors::ReadOnly);
}

void RecordSet::open()
{
    if (active())
        return;
    doEvent(BeforeOpen);
    openCursor();
    m_changes.clear();
    m_state = DataSetState::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_locateIndex.reset();
    m_aggregatesValid = false;
    notifyLayout();
    notifyState();
    doEvent(AfterOpen);
    if (!m_rows.empty())
        doEvent(AfterScroll);
}

void RecordSet::close()
{
    if (!active())
        return;
    doEvent(BeforeClose);
    endCursor();
    m_fetchError.clear();
    // A pending row is dropped without the cancel events.
    m_buffer.clear();
    m_modified = false;
    m_inserting = false;
    m_rows.clear();
    m_store.clear();
    m_changes.clear();
    m_locateIndex.reset();
    m_aggregatesValid = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_state = DataSetState::Inactive;
    notifyLayout();
    notifyState();
    doEvent(AfterClose);
}

void RecordSet::refresh()
{
    checkActive();
    doEvent(BeforeRefresh);
    checkBrowseMode();
    if (changeCount() > 0)
        throwDataError(DataErrors::PendingChanges);
    if (m_provider) {
        const int keep = m_current;
        endCursor();
        openCursor();
        fetchAll();
        m_current = m_rows.empty() ? -1 : std::clamp(keep, 0, int(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
        m_locateIndex.reset();
        m_aggregatesValid = false;
        notifyLayout();
    }
    doEvent(AfterRefresh);
}

void RecordSet::loadFromFile(const QString &path)
{
    // Everything that can fail (reading, matching the fields, converting the values) is done
    // before the set lets go of what it holds, so a bad file leaves it as it was.
    const DataPacket packet = readDataPacket(path);
    const bool takeFields = m_defs.isEmpty();
    if (takeFields)
        setFieldDefs(packet.fields);
    std::vector<std::vector<QVariant>> rows;
    try {
        rows = packetRows(packet);
    } catch (...) {
        if (takeFields)
            setFieldDefs({});
        throw;
    }
    close();
    m_store.clear();
    m_rows.clear();
    for (const auto &values : rows)
        m_rows.push_back(m_store.build(values));
    m_state = DataSetState::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyLayout();
    notifyState();
    doEvent(AfterOpen);
    if (!m_rows.empty())
        doEvent(AfterScroll);
}

std::vector<std::vector<QVariant>> RecordSet::packetRows(const DataPacket &packet) const
{
    std::vector<int> columns;
    for (int fieldIndex : m_dataFields) {
        int column = -1;
        for (int c = 0; c < int(packet.fields.size()); ++c)
            if (packet.fields.at(c).name.compare(m_defs.at(fieldIndex).name, Qt::CaseInsensitive) == 0)
                column = c;
        if (column < 0)
            throwDataError(DataErrors::FieldNotFound, m_defs.at(fieldIndex).name);
        columns.push_back(column);
    }
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(packet.rows.size()));
    for (const QVariantList &row : packet.rows) {
        std::vector<QVariant> &values = rows.emplace_back(m_dataFields.size());
        for (size_t s = 0; s < columns.size(); ++s)
            values[s] = m_fields[size_t(m_dataFields[s])]->convert(row.value(columns[s]));
    }
    return rows;
}

void RecordSet::saveToFile(const QString &path)
{
    checkActive();
    fetchAll();
    DataPacket packet;
    for (int fieldIndex : m_dataFields)
        packet.fields << m_defs.at(fieldIndex);
    for (RowStore::Row row : m_rows) {
        QVariantList values;
        for (int s = 0; s < int(m_dataFields.size()); ++s)
            values << m_store.value(row, s);
        packet.rows << values;
    }
    writeDataPacket(path, packet);
}

// ---------------------------------------------------------------- position

bool RecordSet::isEmpty() const
{
    return m_rows.empty() && m_state != DataSetState::Insert;
}

int RecordSet::recordCount()
{
    checkActive();
    fetchAll();
    return int(m_rows.size());
}

int RecordSet::recNo() const
{
    if (m_calcRow >= 0)
        return m_calcRow + 1;
    if (!active() || m_current < 0)
        return 0;
    return m_current + 1;
}

void RecordSet::checkBrowseMode()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    notifyUpdateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

void RecordSet::first()
{
    checkActive();
    checkBrowseMode();
    doEvent(BeforeScroll);
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyData(nullptr);
    doEvent(AfterScroll);
}

void RecordSet::last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    doEvent(BeforeScroll);
    m_current = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    notifyData(nullptr);
    doEvent(AfterScroll);
}

int RecordSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    doEvent(BeforeScroll);
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof) || distance == 0)
        return 0;
    m_bof = m_eof = false;
    qint64 target = qint64(m_current) + distance;
    if (distance > 0) {
        ensureRow(int(std::min<qint64>(target, INT_MAX - 1)));
        if (target >= qint64(m_rows.size())) {
            target = qint64(m_rows.size()) - 1;
            m_eof = true;
        }
    } else if (target < 0) {
        target = 0;
        m_bof = true;
    }
    const int moved = int(target) - m_current;
    m_current = int(target);
    notifyData(nullptr);
    doEvent(AfterScroll);
    return moved;
}

void RecordSet::next()
{
    moveBy(1);
}

void RecordSet::prior()
{
    moveBy(-1);
}

void RecordSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    ensureRow(recNo - 1);
    const int target = std::clamp(recNo, 1, std::max(1, int(m_rows.size()))) - 1;
    if (!m_rows.empty() && target != m_current)
        moveBy(target - m_current);
}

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

// ---------------------------------------------------------------- editing

void RecordSet::loadBuffer()
{
    m_buffer.assign(m_dataFields.size(), QVariant());
    if (m_current >= 0 && m_current < int(m_rows.size()))
        for (int s = 0; s < int(m_dataFields.size()); ++s)
            m_buffer[size_t(s)] = m_store.value(m_rows[size_t(m_current)], s);
}

void RecordSet::beginInsert(bool append)
{
    checkActive();
    checkCanModify();
    if (append)
        fetchAll();
    checkBrowseMode();
    doEvent(BeforeInsert);
    const int previous = m_current;
    m_current = append || m_rows.empty() ? int(m_rows.size()) : std::max(0, m_current);
    m_inserting = true;
    m_buffer.assign(m_dataFields.size(), QVariant());
    m_state = DataSetState::Insert;
    m_bof = false;
    m_eof = append;
    notifyState();
    try {
        m_settingDefaults = true;
        doEvent(OnNewRecord);
        m_settingDefaults = false;
    } catch (...) {
        m_settingDefaults = false;
        m_inserting = false;
        m_buffer.clear();
        m_state = DataSetState::Browse;
        m_current = previous;
        m_bof = m_eof = m_rows.empty();
        notifyState();
        notifyData(nullptr);
        throw;
    }
    m_modified = false;
    notifyData(nullptr);
    doEvent(AfterInsert);
    doEvent(AfterScroll);
}

void RecordSet::append()
{
    beginInsert(true);
}

void RecordSet::insert()
{
    beginInsert(false);
}

void RecordSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_rows.empty()) {
        insert();
        return;
    }
    checkCanModify();
    doEvent(BeforeEdit);
    loadBuffer();
    m_state = DataSetState::Edit;
    m_modified = false;
    notifyState();
    doEvent(AfterEdit);
}

void RecordSet::setFieldValue(Field &field, const QVariant &value)
{
    if (m_calcRow >= 0 && field.kind() == FieldKind::Calculated) {
        m_calcValues[size_t(field.index())] = field.convert(value);
        return;
    }
    if (field.kind() != FieldKind::Data)
        throw DataError(QStringLiteral("Field '%1' cannot be modified").arg(field.fieldName()));
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throwDataError(DataErrors::NotEditing);
    if (m_calcRow >= 0)
        throwDataError(DataErrors::NotEditing); // OnCalcFields sets calculated fields only
    const QVariant converted = field.convert(value);
    // A refusal anywhere in what this assignment sets off (its OnValidate, or an assignment
    // its OnChange makes) rejects this assignment and, as it unwinds, every one that caused
    // it. What the handlers set on the way to the refusal stays.
    const size_t slot = size_t(field.m_dataSlot);
    const std::vector<QVariant> before = m_buffer;
    const bool wasModified = m_modified;
    m_buffer[slot] = converted;
    try {
        if (field.OnValidate)
            field.OnValidate(field);
        if (!m_settingDefaults)
            m_modified = true;
        if (field.OnChange)
            field.OnChange(field);
    } catch (...) {
        // A handler that posted or cancelled has settled the row itself.
        if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && m_buffer.size() == before.size()) {
            m_buffer[slot] = before[slot];
            m_modified = wasModified || m_buffer != before;
        }
        throw;
    }
    notifyData(&field);
}

void RecordSet::storeBuffer()
{
    const RowStore::Row row = m_store.build(m_buffer);
    if (m_inserting) {
        m_current = std::clamp(m_current, 0, int(m_rows.size()));
        m_rows.insert(m_rows.begin() + m_current, row);
        m_changes.push_back({Change::Inserted, nullptr, row});
        return;
    }
    const RowStore::Row old = m_rows[size_t(m_current)];
    m_rows[size_t(m_current)] = row;
    for (Change &c : m_changes)
        if (c.current == old) {
            c.current = row;
            return;
        }
    m_changes.push_back({Change::Modified, old, row});
}

void RecordSet::afterStructuralChange()
{
    m_locateIndex.reset();
    m_aggregatesValid = false;
}

void RecordSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throwDataError(DataErrors::NotEditing);
    notifyUpdateRecord();
    doEvent(BeforePost);
    for (int fieldIndex : m_dataFields) {
        const Field &f = *m_fields[size_t(fieldIndex)];
        if (!f.def().required)
            continue;
        const QVariant &v = m_buffer[size_t(f.m_dataSlot)];
        if (v.isNull() || (isTextual(f.dataType()) && v.toString().isEmpty()))
            throwDataError(DataErrors::FieldRequired, f.displayName());
    }
    // An edited row nobody changed is not written: it would log a change to apply and
    // block a refresh for nothing. A new row is stored even when left as OnNewRecord made it.
    if (m_inserting || m_modified)
        storeBuffer();
    m_buffer.clear();
    m_inserting = false;
    m_modified = false;
    m_state = DataSetState::Browse;
    m_bof = m_eof = false;
    afterStructuralChange();
    notifyState();
    notifyLayout();
    doEvent(AfterPost);
}

void RecordSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    doEvent(BeforeCancel);
    const bool wasNew = m_inserting;
    m_buffer.clear();
    m_inserting = false;
    m_modified = false;
    m_state = DataSetState::Browse;
    if (wasNew) {
        m_current = m_rows.empty() ? -1 : std::min(m_current, int(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
    }
    notifyState();
    notifyLayout();
    doEvent(AfterCancel);
    if (wasNew)
        doEvent(AfterScroll);
}

void RecordSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        throwDataError(DataErrors::Empty);
    checkCanModify();
    doEvent(BeforeDelete);
    const bool wasEditing = m_state == DataSetState::Edit;
    m_buffer.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    const RowStore::Row row = m_rows[size_t(m_current)];
    auto logged = std::find_if(m_changes.begin(), m_changes.end(), [row](const Change &c) { return c.current == row; });
    if (logged == m_changes.end())
        m_changes.push_back({Change::Deleted, row, nullptr});
    else if (logged->kind == Change::Inserted)
        m_changes.erase(logged);
    else
        *logged = {Change::Deleted, logged->original, nullptr};
    m_rows.erase(m_rows.begin() + m_current);
    ensureRow(m_current);
    if (m_current >= int(m_rows.size()))
        m_current = int(m_rows.size()) - 1;
    m_bof = m_eof = m_rows.empty();
    afterStructuralChange();
    if (wasEditing)
        notifyState();
    notifyLayout();
    doEvent(AfterDelete);
    doEvent(AfterScroll);
}

void RecordSet::emptyDataSet()
{
    checkActive();
    checkCanModify();
    m_buffer.clear();
    m_inserting = false;
    m_modified = false;
    m_state = DataSetState::Browse;
    endCursor();
    m_rows.clear();
    m_changes.clear();
    m_current = -1;
    m_bof = m_eof = true;
    afterStructuralChange();
    notifyState();
    notifyLayout();
}

// ---------------------------------------------------------------- change log

int RecordSet::changeCount() const
{
    return int(m_changes.size());
}

void RecordSet::applyUpdates()
{
    checkActive();
    if (!m_provider)
        throw DataError(QStringLiteral("%1: Missing data provider or data packet").arg(m_name));
    std::vector<int> slotFields(m_dataFields.begin(), m_dataFields.end());
    while (!m_changes.empty()) {
        const Change &c = m_changes.front();
        auto valuesOf = [&](RowStore::Row row) {
            QVariantList values;
            if (row)
                for (int s = 0; s < int(m_dataFields.size()); ++s)
                    values << m_store.value(row, s);
            return values;
        };
        FieldDefs stored;
        for (int fieldIndex : m_dataFields)
            stored << m_defs.at(fieldIndex);
        const auto kind = c.kind == Change::Inserted  ? Provider::ChangeKind::Insert
                          : c.kind == Change::Deleted ? Provider::ChangeKind::Delete
                                                      : Provider::ChangeKind::Modify;
        m_provider->applyChange(kind, stored, valuesOf(c.original), valuesOf(c.current));
        m_changes.erase(m_changes.begin());
    }
}

void RecordSet::mergeChangeLog()
{
    m_changes.clear();
}

// ---------------------------------------------------------------- values

QVariant RecordSet::fieldValue(const Field &field) const
{
    switch (field.kind()) {
    case FieldKind::Aggregate:
        return aggregateValue(field);
    case FieldKind::Calculated:
        return calculatedValue(field);
    case FieldKind::Data:
        break;
    }
    if (m_calcRow >= 0 && !m_calcFromBuffer)
        return m_store.value(m_rows[size_t(m_calcRow)], field.m_dataSlot);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[size_t(field.m_dataSlot)];
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return {};
    return m_store.value(m_rows[size_t(m_current)], field.m_dataSlot);
}

QVariant RecordSet::calculatedValue(const Field &field) const
{
    if (m_calcRow >= 0)
        return m_calcValues[size_t(field.index())];
    if (!active() || !OnCalcFields)
        return {};
    // The row being edited or inserted is calculated from the values it has so far.
    const bool editing = m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    if (!editing && (m_current < 0 || m_current >= int(m_rows.size())))
        return {};
    return computeCalcFields(m_current, editing)[size_t(field.index())];
}

std::vector<QVariant> RecordSet::computeCalcFields(int row, bool fromBuffer) const
{
    // OnCalcFields may read another row through valueAt; the outer calculation resumes after.
    struct Restore
    {
        const RecordSet &set;
        int row;
        bool fromBuffer;
        std::vector<QVariant> values;
        ~Restore()
        {
            set.m_calcRow = row;
            set.m_calcFromBuffer = fromBuffer;
            set.m_calcValues = std::move(values);
        }
    };
    Restore restore{*this, m_calcRow, m_calcFromBuffer, std::move(m_calcValues)};
    m_calcValues.assign(m_fields.size(), QVariant());
    m_calcRow = row;
    m_calcFromBuffer = fromBuffer;
    OnCalcFields(const_cast<RecordSet &>(*this));
    return std::exchange(m_calcValues, {});
}

QVariant RecordSet::aggregateValue(const Field &field) const
{
    if (!active())
        return {};
    if (!m_aggregatesValid) {
        const_cast<RecordSet *>(this)->fetchAll();
        static const QRegularExpression pattern(QStringLiteral("^\\s*(SUM|MIN|MAX|AVG|COUNT)\\s*\\(\\s*(\\w+)\\s*\\)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (const auto &f : m_fields) {
            if (f->kind() != FieldKind::Aggregate)
                continue;
            const auto match = pattern.match(f->def().expression);
            if (!match.hasMatch())
                throw DataError(QStringLiteral("Invalid aggregate expression: %1").arg(f->def().expression));
            const QString function = match.captured(1).toUpper();
            const Field &source = fieldByName(match.captured(2));
            if (source.m_dataSlot < 0)
                throw DataError(QStringLiteral("Invalid aggregate expression: %1").arg(f->def().expression));
            double sum = 0, min = 0, max = 0;
            qint64 count = 0;
            for (RowStore::Row row : m_rows) {
                if (m_store.isNull(row, source.m_dataSlot))
                    continue;
                const double v = isTextual(source.dataType()) ? 0 : m_store.number(row, source.m_dataSlot);
                min = count ? std::min(min, v) : v;
                max = count ? std::max(max, v) : v;
                sum += v;
                ++count;
            }
            QVariant result;
            if (function == QLatin1String("COUNT"))
                result = count;
            else if (count == 0)
                result = QVariant();
            else if (function == QLatin1String("SUM"))
                result = sum;
            else if (function == QLatin1String("MIN"))
                result = min;
            else if (function == QLatin1String("MAX"))
                result = max;
            else
                result = sum / double(count);
            m_aggregates[size_t(f->index())] = result;
        }
        m_aggregatesValid = true;
    }
    return m_aggregates[size_t(field.index())];
}

QVariant RecordSet::valueAt(int row, int fieldIndex)
{
    ensureRow(row);
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Field &f = field(fieldIndex);
    switch (f.kind()) {
    case FieldKind::Data:
        return m_store.value(m_rows[size_t(row)], f.m_dataSlot);
    case FieldKind::Aggregate:
        return aggregateValue(f);
    case FieldKind::Calculated:
        if (!OnCalcFields)
            return {};
        return computeCalcFields(row)[size_t(fieldIndex)];
    }
    return {};
}

size_t RecordSet::memoryUsed() const
{
    return m_store.bytesUsed() + m_rows.capacity() * sizeof(RowStore::Row) +
           m_changes.capacity() * sizeof(Change);
}

// ---------------------------------------------------------------- bound controls

void RecordSet::disableControls()
{
    ++m_disableCount;
}

void RecordSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        notifyState();
        notifyLayout();
    }
}

void RecordSet::notifyState()
{
    if (controlsDisabled())
        return;
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->stateChangedNotice();
}

void RecordSet::notifyData(Field *field)
{
    if (controlsDisabled())
        return;
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->dataChangedNotice(field);
}

void RecordSet::notifyLayout()
{
    if (controlsDisabled())
        return;
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->layoutChangedNotice();
}

void RecordSet::notifyRowsAppended(int first, int count)
{
    if (controlsDisabled())
        return;
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->rowsAppendedNotice(first, count);
}

void RecordSet::notifyUpdateRecord()
{
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->updateRecordNotice();
}
