/*
 * Presents a record set to Qt views as a table and translates the data source's signals into model
 * signals. The row counts that views see are the announced ones, m_stored and m_pending; the
 * follow methods compare them with the set's live shape and either announce the exact difference
 * or reset the model. Cell reads map a table row to a loaded record or to the edit buffer. User
 * input goes through setData into storeText, inside the guard that shows errors.
 */
#include "widgets/RecordSetModel.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/LogCategories.h"
#include "data/RecordSet.h"
#include "widgets/UserEntry.h"

#include <algorithm>

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &DataSource::stateChanged, this, &RecordSetModel::followState);
        connect(m_source, &DataSource::layoutChanged, this, &RecordSetModel::followLayout);
        connect(m_source, &DataSource::dataChanged, this, &RecordSetModel::followData);
        connect(m_source, &DataSource::rowsAppended, this, &RecordSetModel::followAppended);
        connect(m_source, &DataSource::rowsInserted, this, &RecordSetModel::followLayout);
        // destroyed comes from QObject's destructor, when the DataSource part is already gone.
        // Clearing the pointer first keeps resetAll from calling into it.
        connect(m_source, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            resetAll();
        });
    }
    resetAll();
}

RecordSet *RecordSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void RecordSetModel::setColumns(const GridColumns &columns)
{
    m_columns = columns;
    resetAll();
}

GridColumn RecordSetModel::column(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown.at(column) : GridColumn();
}

void RecordSetModel::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    // An empty role list means that any role may have changed.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

// ---------------------------------------------------------------- shape

RecordSetModel::Shape RecordSetModel::liveShape() const
{
    Shape shape;
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return shape;
    shape.stored = set->fetchedCount();
    // recNo counts from 1: inserting at recNo 3 gives pending row 2, and with 5 loaded rows recNo
    // 6 gives 5, just after the last one. The clamp keeps the row within 0 to stored.
    if (set->state() == DataSetState::Insert)
        shape.pending = std::clamp(set->recNo() - 1, 0, shape.stored);
    return shape;
}

bool RecordSetModel::editingLive() const
{
    RecordSet *set = dataSet();
    return set && (set->state() == DataSetState::Edit || set->state() == DataSetState::Insert);
}

namespace {

// Works out the columns to show and, in step with them, the index of each one's field. It writes
// to its arguments, so that bindColumns can store the result and bindingChanged can compare it
// without touching the model.
void bindingOf(RecordSet *set, const GridColumns &given, GridColumns &shown,
               std::vector<int> &fields)
{
    shown.clear();
    fields.clear();
    if (given.isEmpty() && set) {
        for (int i = 0; i < set->fieldCount(); ++i) {
            GridColumn c;
            c.fieldName = set->field(i).fieldName();
            shown << c;
        }
    } else {
        shown = given;
    }
    for (const GridColumn &c : shown) {
        Field *f = set ? set->findField(c.fieldName) : nullptr;
        fields.push_back(f ? f->index() : -1);
    }
}

} // namespace

void RecordSetModel::bindColumns()
{
    bindingOf(dataSet(), m_columns, m_shown, m_fieldIndex);
}

bool RecordSetModel::bindingChanged() const
{
    GridColumns shown;
    std::vector<int> fields;
    bindingOf(dataSet(), m_columns, shown, fields);
    // The size test comes first so that the loop can use at(i) on both lists. Titles and widths
    // are not compared, as they change through setColumns, which resets the model itself.
    if (fields != m_fieldIndex || shown.size() != m_shown.size())
        return true;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).fieldName != m_shown.at(i).fieldName)
            return true;
    return false;
}

void RecordSetModel::resetAll()
{
    // Columns and counts change between begin and end, because views may ask for them as soon as
    // endResetModel signals.
    beginResetModel();
    bindColumns();
    const Shape shape = liveShape();
    m_stored = shape.stored;
    m_pending = shape.pending;
    endResetModel();
}

void RecordSetModel::rowChanged(int row)
{
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

// A new row comes and goes with the insert state; it becomes a loaded row where it stood when
// posted. Whatever else changed the rows is followed by starting over.
void RecordSetModel::followState()
{
    // Traced with 5 loaded rows: an insert at recNo 3 makes the live shape 5 and 2, so row 2 is
    // inserted. Cancelling gives 5 and -1, and row 2 is removed. Posting gives 6 and -1, which is
    // handled as a change to row 2.
    const Shape live = liveShape();
    if (bindingChanged()) {
        resetAll();
        return;
    }
    if (live.stored == m_stored) {
        if (live.pending == m_pending) {
            rowChanged(currentRow()); // edit and browse show the buffer and the stored row
            return;
        }
        if (m_pending < 0) {
            beginInsertRows(QModelIndex(), live.pending, live.pending);
            m_pending = live.pending;
            endInsertRows();
            return;
        }
        if (live.pending < 0) {
            beginRemoveRows(QModelIndex(), m_pending, m_pending);
            m_pending = -1;
            endRemoveRows();
            return;
        }
    } else if (live.stored == m_stored + 1 && m_pending >= 0 && live.pending < 0) {
        // The table had 5 + 1 rows and now has 6 + 0, so no row is announced as inserted or
        // removed. The texts of the row change, and its header goes from the star to a number.
        const int row = m_pending;
        m_stored = live.stored;
        m_pending = -1;
        rowChanged(row);
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        return;
    }
    resetAll();
}

void RecordSetModel::followLayout()
{
    if (bindingChanged() || liveShape() != Shape{m_stored, m_pending}) {
        resetAll();
        return;
    }
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

void RecordSetModel::followData(Field *field)
{
    if (liveShape() != Shape{m_stored, m_pending}) {
        resetAll();
        return;
    }
    if (field)
        rowChanged(currentRow());
    else if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

void RecordSetModel::followAppended(int first, int count)
{
    const Shape live = liveShape();
    // Rows can be announced as an append only when they follow directly on those already announced
    // and nothing else changed; otherwise the announced counts would part from the set's.
    if (count <= 0 || first != m_stored || live.stored != m_stored + count ||
        live.pending != m_pending || bindingChanged()) {
        resetAll();
        return;
    }
    // A pending row stands before every row still to come.
    const int at = first + (m_pending >= 0 ? 1 : 0);
    // With 100 loaded rows, a packet of 50 becomes rows 100 to 149, or 101 to 150 while a new row
    // is pending.
    beginInsertRows(QModelIndex(), at, at + count - 1);
    m_stored += count;
    endInsertRows();
}

// ---------------------------------------------------------------- rows

int RecordSetModel::recordIndex(int row) const
{
    // With the pending row at 2, rows 0 and 1 are records 0 and 1, row 2 is none and row 3 is
    // record 2.
    if (m_pending >= 0 && row >= m_pending)
        return row == m_pending ? -1 : row - 1;
    return row;
}

int RecordSetModel::currentRow() const
{
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return -1;
    // Both tests are needed: the set may have entered or left the insert state before followState
    // has announced it.
    if (m_pending >= 0 && set->state() == DataSetState::Insert)
        return m_pending;
    const int record = set->recNo() - 1;
    if (record < 0)
        return -1;
    // The reverse of recordIndex: with the pending row at 2, record 2 stands in row 3. A row
    // beyond the announced count gives -1.
    const int row = record + (m_pending >= 0 && record >= m_pending ? 1 : 0);
    return row < rowCount() ? row : -1;
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // Counted from the announced values, not from the set: Qt requires that a count changes only
    // between the begin and end calls.
    return parent.isValid() ? 0 : m_stored + (m_pending >= 0 ? 1 : 0);
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

Field *RecordSetModel::fieldAt(int column) const
{
    RecordSet *set = dataSet();
    if (!set || column < 0 || column >= int(m_fieldIndex.size()))
        return nullptr;
    const int index = m_fieldIndex[size_t(column)];
    // The index is checked again because the set's fields may have changed since the columns were
    // bound.
    return index >= 0 && index < set->fieldCount() ? &set->field(index) : nullptr;
}

bool RecordSetModel::isEditable(int column) const
{
    if (m_readOnly || column < 0 || column >= m_shown.size() || m_shown.at(column).readOnly)
        return false;
    RecordSet *set = dataSet();
    Field *f = fieldAt(column);
    return set && set->active() && set->canModify() && f && f->kind() == FieldKind::Data &&
           !f->readOnly();
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    Field *f = fieldAt(index.column());
    if (!f)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number =
            f->dataType() == FieldType::Double || f->dataType() == FieldType::Integer;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    RecordSet *set = dataSet();
    try {
        const int row = index.row();
        // Once the insert has ended but the row is still announced, the field's text no longer
        // belongs to a new row, so the cell reads empty.
        if (row == m_pending)
            return set->state() == DataSetState::Insert ? f->asString() : QString();
        const int record = recordIndex(row);
        if (set->state() == DataSetState::Edit && record == set->recNo() - 1)
            return f->asString();
        if (record >= set->fetchedCount())
            return {};
        return Field::textOf(set->valueAt(record, f->index()), f->dataType());
    } catch (const std::exception &error) {
        // A calculation that fails shows an empty cell; painting is no place for an error box.
        qCWarning(lcWidgets) << "A cell of" << f->fieldName() << "shows empty:" << error.what();
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        // Loaded rows are numbered from 1 without counting the pending one: with it at row 2, row
        // 3 shows 3.
        return section == m_pending ? QStringLiteral("*")
                                    : QString::number(recordIndex(section) + 1);
    }
    if (section < 0 || section >= columnCount())
        return {};
    const GridColumn &c = m_shown.at(section);
    if (!c.title.isEmpty())
        return c.title;
    Field *f = fieldAt(section);
    return f ? f->displayName() : c.fieldName;
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (isEditable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RecordSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the current row can be written: storeText takes a column and no row, so a write meant
    // for another row would land in the current one.
    if (!index.isValid() || role != Qt::EditRole || !isEditable(index.column()) ||
        index.row() != currentRow())
        return false;
    return runUserEntry([&] { storeText(index.column(), value.toString()); });
}

void RecordSetModel::storeText(int column, const QString &text)
{
    Field *f = fieldAt(column);
    // A model without a source ends here too, since fieldAt gives null.
    if (!f)
        throwDataError(DataErrors::FieldNotFound, this->column(column).fieldName);
    if (m_source)
        m_source->edit();
    f->setAsString(text);
}
