#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

// Moving through the record set from the grid: to a clicked row, between rows and columns,
// into a new row, out of a deleted one, and out of the grid.

namespace {

// A pending row is posted when changed and dropped when not: the record set's own rule
// before any move, applied here without moving.
void settle(RecordSet &set)
{
    if (set.state() == DataSetState::Edit || set.state() == DataSetState::Insert)
        set.setRecNo(set.recNo());
}

} // namespace

void DBGrid::moveSetTo(int row)
{
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return;
    const QPersistentModelIndex target = m_model->index(row, 0);
    runUserEntry(
        [&] {
            settle(*set);
            if (target.isValid() && m_model->recordIndex(target.row()) >= 0)
                set->setRecNo(m_model->recordIndex(target.row()) + 1);
        },
        this);
    syncFromSet();
}

void DBGrid::moveRows(int delta, bool mayAppend, int column)
{
    if (!storeCell())
        return;
    closeCell();
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return;
    const bool ran = runUserEntry(
        [&] {
            const int row = m_model->currentRow();
            const int last = m_model->rowCount() - 1;
            if (delta > 0 && row >= last) {
                if (!set->fetchComplete()) {
                    set->next();
                } else if (!mayAppend || !canChangeRows()) {
                    settle(*set);
                } else if (set->state() != DataSetState::Insert || set->modified()) {
                    set->append(); // a blank new row stays where it is
                }
                return;
            }
            if (delta < 0 && row <= 0) {
                settle(*set);
                return;
            }
            // The row next to this one as shown, wherever it stands once this row is settled.
            const QPersistentModelIndex target = m_model->index(row + delta, 0);
            settle(*set);
            if (target.isValid() && m_model->recordIndex(target.row()) >= 0)
                set->setRecNo(m_model->recordIndex(target.row()) + 1);
        },
        this);
    syncFromSet(ran ? column : -1);
}

bool DBGrid::moveColumn(int delta)
{
    if (!storeCell())
        return true;
    const int columns = m_model->columnCount();
    const int row = m_model->currentRow();
    const int column = selectedColumn();
    const int next = column + delta;
    if (row >= 0 && next >= 0 && next < columns) {
        closeCell();
        setCurrentIndex(m_model->index(row, next));
        return true;
    }
    const RecordSet *set = dataSet();
    const bool complete = !set || set->fetchComplete();
    const bool atEnd = row < 0 || columns == 0 ||
                       (delta > 0 ? row >= m_model->rowCount() - 1 && complete : row <= 0);
    closeCell();
    if (atEnd) {
        QAbstractScrollArea::focusNextPrevChild(delta > 0);
        return true;
    }
    moveRows(delta, false, delta > 0 ? 0 : columns - 1);
    return true;
}

void DBGrid::insertRow()
{
    if (!storeCell())
        return;
    closeCell();
    if (!canChangeRows())
        return;
    RecordSet *set = dataSet();
    runUserEntry([&] { set->insert(); }, this);
    syncFromSet();
}

void DBGrid::deleteRow()
{
    if (!canChangeRows() || m_model->rowCount() == 0)
        return;
    if (!MessageBoxes::confirmDeleteRecord(this))
        return;
    closeCell(); // what was typed into the row goes with it
    RecordSet *set = dataSet();
    runUserEntry([&] { set->deleteRecord(); }, this);
    syncFromSet();
}

void DBGrid::cancelRow()
{
    RecordSet *set = dataSet();
    if (!set)
        return;
    runUserEntry([&] { set->cancel(); }, this);
    syncFromSet();
}

void DBGrid::focusMoved(QWidget *old, QWidget *now)
{
    // Only a move to another control of the same window leaves the grid; a dialog or a menu
    // opened from it does not.
    if (!old || !now || now->window() != window())
        return;
    const auto inside = [this](const QWidget *w) { return w == this || isAncestorOf(w); };
    if (inside(old) && !inside(now))
        leaveGrid();
}

void DBGrid::leaveGrid()
{
    if (!storeCell())
        return;
    closeCell();
    RecordSet *set = dataSet();
    if (set && set->state() == DataSetState::Insert && !set->modified())
        cancelRow();
}
