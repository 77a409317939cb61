#include "data/RecordSetPrivate.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Provider.h"
#include "data/Statement.h"

#include <QTimer>
#include <algorithm>
#include <utility>

using RecordSetDetail::isTextual;

// The record set's structure, its life, moves and edits, its change log and the notices to
// bound controls. Fetching, locating, values and the saved-data file have files of their own.

RecordSet::RecordSet(QString name) : m_name(std::move(name)), m_d(std::make_unique<Private>(*this))
{
}

RecordSet::~RecordSet()
{
    m_idleTimer.reset();
    m_d->stretches.clear();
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
    m_d->store.setTypes(std::move(types));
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
    m_d->store.clear();
    m_d->rows.clear();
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
        throw DataError(
            QStringLiteral("%1: the provider does not allow a command text").arg(m_name));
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
    m_current = m_d->rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_d->rows.empty();
    m_locateIndex.reset();
    m_aggregatesValid = false;
    notifyLayout();
    notifyState();
    doEvent(AfterOpen);
    if (!m_d->rows.empty())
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
    m_d->rows.clear();
    m_d->store.clear();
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
        // A seekable list stays on the row it showed, found again by its key, whether it was
        // still being read or read whole: by its place, the rows before it would be read again.
        // Any other list stays on the place it had.
        const int keep = m_current;
        QVariantList key;
        const auto &seekable = m_provider->seekableList();
        Stretches &stretches = m_d->stretches;
        if (seekable && keep >= 0 && keep < int(m_d->rows.size()))
            for (const QString &name : seekable->keyFields) {
                // A command of the set's own may lack the key; it goes by place then.
                const Field *f = findField(name);
                if (!f || f->m_dataSlot < 0) {
                    key.clear();
                    break;
                }
                key << m_d->store.value(m_d->rows[size_t(keep)], f->m_dataSlot);
            }
        endCursor();
        openCursor();
        if (!stretches.seeking())
            fetchAll();
        int found = -1;
        if (!key.isEmpty()) {
            const SoughtRow sought = soughtRow(seekable->keyFields.join(QLatin1Char(';')), key);
            found = stretches.seeking() ? stretches.findBySeeking(sought) : -1;
            if (found == Stretches::CannotSeek || (found < 0 && !stretches.seeking()))
                found = findLoaded(sought);
        }
        if (found < 0) {
            ensureRow(keep);
            found = m_d->rows.empty() ? -1 : std::clamp(keep, 0, int(m_d->rows.size()) - 1);
        }
        m_current = found;
        m_bof = m_eof = m_d->rows.empty();
        m_locateIndex.reset();
        m_aggregatesValid = false;
        notifyLayout();
    }
    doEvent(AfterRefresh);
}

// ---------------------------------------------------------------- position

bool RecordSet::isEmpty() const
{
    return m_d->rows.empty() && m_state != DataSetState::Insert;
}

int RecordSet::recordCount()
{
    checkActive();
    fetchAll();
    return int(m_d->rows.size());
}

int RecordSet::recNo() const
{
    const int row = m_calcRow >= 0 ? m_calcRow : m_current;
    if (!active() || row < 0)
        return 0;
    if (!fetchComplete() && row >= m_d->stretches.knownCount())
        return UnknownRecNo;
    return row + 1;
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
    m_current = m_d->rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_d->rows.empty();
    notifyData(nullptr);
    doEvent(AfterScroll);
}

void RecordSet::last()
{
    checkActive();
    checkBrowseMode();
    reachEnd();
    doEvent(BeforeScroll);
    m_current = int(m_d->rows.size()) - 1;
    m_eof = true;
    m_bof = m_d->rows.empty();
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
        // The rows of a gap come before those of the stretch after it.
        Stretches &stretches = m_d->stretches;
        const size_t stretch = stretches.stretchOf(m_current);
        while (target >=
                   (fetchComplete() ? qint64(m_d->rows.size()) : stretches.stretchEnd(stretch)) &&
               stretches.gapAfter(stretch))
            stretches.extendAhead(stretch, m_packetRecords);
        if (target >= qint64(m_d->rows.size())) {
            throwFetchError();
            target = qint64(m_d->rows.size()) - 1;
            m_eof = true;
        }
    } else {
        Stretches &stretches = m_d->stretches;
        while (!fetchComplete() && stretches.stretchOf(m_current) > 0 &&
               target < stretches.stretchBegin(stretches.stretchOf(m_current)))
            target += stretches.fillBefore(
                stretches.stretchOf(m_current)); // what it reads comes before the current row
        if (target < 0) {
            target = 0;
            m_bof = true;
        }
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
    // Positions count from the start of the list: in the first stretch while it is still read.
    const int known = m_d->stretches.knownCount();
    const int target = std::clamp(recNo, 1, std::max(1, known)) - 1;
    if (m_d->rows.empty() || target == m_current)
        return;
    if (this->recNo() != UnknownRecNo)
        moveBy(target - m_current);
    else
        moveTo(target);
}

void RecordSet::moveTo(int index)
{
    doEvent(BeforeScroll);
    m_current = index;
    m_bof = m_eof = false;
    notifyData(nullptr);
    doEvent(AfterScroll);
}

// ---------------------------------------------------------------- editing

void RecordSet::loadBuffer()
{
    m_buffer.assign(m_dataFields.size(), QVariant());
    if (m_current >= 0 && m_current < int(m_d->rows.size()))
        for (int s = 0; s < int(m_dataFields.size()); ++s)
            m_buffer[size_t(s)] = m_d->store.value(m_d->rows[size_t(m_current)], s);
}

void RecordSet::beginInsert(bool append)
{
    checkActive();
    checkCanModify();
    if (append)
        reachEnd();
    checkBrowseMode();
    doEvent(BeforeInsert);
    const int previous = m_current;
    m_current = append || m_d->rows.empty() ? int(m_d->rows.size()) : std::max(0, m_current);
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
        m_bof = m_eof = m_d->rows.empty();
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
    if (m_d->rows.empty()) {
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
        if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) &&
            m_buffer.size() == before.size()) {
            m_buffer[slot] = before[slot];
            m_modified = wasModified || m_buffer != before;
        }
        throw;
    }
    notifyData(&field);
}

void RecordSet::storeBuffer()
{
    const RowStore::Row row = m_d->store.build(m_buffer);
    m_d->stretches.noteRowPosted(row);
    if (m_inserting) {
        m_current = std::clamp(m_current, 0, int(m_d->rows.size()));
        m_d->rows.insert(m_d->rows.begin() + m_current, row);
        m_d->stretches.noteRowInserted(m_current);
        m_changes.push_back({Change::Inserted, nullptr, row});
        return;
    }
    const RowStore::Row old = m_d->rows[size_t(m_current)];
    m_d->rows[size_t(m_current)] = row;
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

void RecordSet::checkRequiredFields() const
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    for (int fieldIndex : m_dataFields) {
        const Field &f = *m_fields[size_t(fieldIndex)];
        if (!f.def().required)
            continue;
        const QVariant &v = m_buffer[size_t(f.m_dataSlot)];
        if (v.isNull() || (isTextual(f.dataType()) && v.toString().isEmpty()))
            throwDataError(DataErrors::FieldRequired, f.displayName());
    }
}

void RecordSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throwDataError(DataErrors::NotEditing);
    notifyUpdateRecord();
    doEvent(BeforePost);
    checkRequiredFields();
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
        m_current = m_d->rows.empty() ? -1 : std::min(m_current, int(m_d->rows.size()) - 1);
        m_bof = m_eof = m_d->rows.empty();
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
    if (m_d->rows.empty())
        throwDataError(DataErrors::Empty);
    checkCanModify();
    doEvent(BeforeDelete);
    const bool wasEditing = m_state == DataSetState::Edit;
    m_buffer.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    const RowStore::Row row = m_d->rows[size_t(m_current)];
    auto logged = std::find_if(m_changes.begin(), m_changes.end(),
                               [row](const Change &c) { return c.current == row; });
    if (logged == m_changes.end())
        m_changes.push_back({Change::Deleted, row, nullptr});
    else if (logged->kind == Change::Inserted)
        m_changes.erase(logged);
    else
        *logged = {Change::Deleted, logged->original, nullptr};
    m_d->rows.erase(m_d->rows.begin() + m_current);
    Stretches &stretches = m_d->stretches;
    stretches.noteRowRemoved(m_current);
    // The row after it may be the first of a gap.
    const size_t stretch = stretches.stretchOf(m_current);
    if (!fetchComplete() && m_current >= stretches.stretchEnd(stretch) &&
        stretches.gapAfter(stretch)) {
        const int next = m_current;
        stretches.extendAhead(stretch, m_packetRecords);
        m_current = next; // what was read, or the stretch it joined, begins there
    }
    if (m_current >= int(m_d->rows.size()))
        throwFetchError();
    if (m_current >= int(m_d->rows.size()))
        m_current = int(m_d->rows.size()) - 1;
    m_bof = m_eof = m_d->rows.empty();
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
    m_d->rows.clear();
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
                    values << m_d->store.value(row, s);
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

// ---------------------------------------------------------------- memory

size_t RecordSet::memoryUsed() const
{
    return m_d->store.bytesUsed() + m_d->rows.capacity() * sizeof(RowStore::Row) +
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

void RecordSet::notifyRowsInserted(int first, int count)
{
    if (controlsDisabled())
        return;
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->rowsInsertedNotice(first, count);
}

void RecordSet::notifyUpdateRecord()
{
    for (DataSource *s : std::vector<DataSource *>(m_sources))
        s->updateRecordNotice();
}
