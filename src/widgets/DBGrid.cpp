#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "widgets/FocusKeys.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace {

int ellipsisWidth(const QRect &cell)
{
    return std::min(cell.height(), 18);
}

// A pending row is posted when changed and dropped when not: the record set's own rule
// before any move, applied here without moving.
void settle(RecordSet &set)
{
    if (set.state() == DataSetState::Edit || set.state() == DataSetState::Insert)
        set.setRecNo(set.recNo());
}

bool isTyping(const QKeyEvent *event)
{
    return !event->text().isEmpty() && event->text().at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool changesText(const QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return isTyping(event) || (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) ||
           event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
}

} // namespace

// The in-place editor: a line edit whose keys go to the grid first. The grid stores the text
// itself, so that a refusal can keep the editor open.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        m_grid->editorOpened(editor, index);
        return editor;
    }

    void setEditorData(QWidget *widget, const QModelIndex &index) const override
    {
        auto *editor = qobject_cast<QLineEdit *>(widget);
        // Text the user typed stays until it is stored or dropped; an unchanged text is left
        // alone, so that the cursor and the selection stay where they are.
        if (!editor || editor->isModified())
            return;
        const QString text = index.data(Qt::EditRole).toString();
        if (editor->text() != text)
            editor->setText(text);
    }

    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        if (m_grid->recordSetModel()->column(index.column()).ellipsis) {
            QRect r = editor->geometry();
            r.setWidth(std::max(0, r.width() - ellipsisWidth(option.rect)));
            editor->setGeometry(r);
        }
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_grid->editorKey(static_cast<QKeyEvent *>(event)))
            return true;
        // Leaving the editor is the grid's to handle: only leaving the grid stores the text.
        if (event->type() == QEvent::FocusOut)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new RecordSetModel(this)), m_ellipsis(new QToolButton(viewport()))
{
    m_ellipsis->setText(QStringLiteral("..."));
    m_ellipsis->setFocusPolicy(Qt::NoFocus);
    m_ellipsis->setCursor(Qt::ArrowCursor);
    m_ellipsis->hide();
    connect(m_ellipsis, &QToolButton::clicked, this, [this] {
        const int column = selectedColumn();
        runUserEntry([&] { Q_EMIT ellipsisClicked(column); }, this);
    });
    setItemDelegate(new DBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);

    // Before the view's own handlers: an editor that is about to go loses the focus to the grid
    // first, and the view's reaction to the change moves no record.
    auto changing = [this] { ++m_modelChanging; };
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        ++m_modelChanging;
        if (cellEditor() && m_editIndex.row() >= first && m_editIndex.row() <= last)
            closeCell();
    });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ++m_modelChanging;
        closeCell();
    });
    setModel(m_model);
    // ... and after them.
    auto changed = [this] { m_modelChanging = std::max(0, m_modelChanging - 1); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, changed] {
        changed();
        applyColumnWidths();
        syncFromSet();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::updateEllipsisButton);

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

void DBGrid::setDataBinding(DataSource *source, const GridColumns &columns)
{
    if (DataSource *old = m_model->dataSource())
        disconnect(old, nullptr, this, nullptr);
    closeCell();
    m_model->setColumns(columns);
    // The model follows the source before the grid does.
    m_model->setDataSource(source);
    if (source) {
        connect(source, &DataSource::dataChanged, this, [this](Field *field) {
            if (!field) {
                syncFromSet();
                return;
            }
            QLineEdit *editor = cellEditor();
            if (!editor)
                return;
            // A value given to the cell's own field (a pick, a handler) replaces what was typed.
            if (m_model->column(m_editIndex.column()).fieldName.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
                editor->setModified(false);
            if (!editor->isModified())
                itemDelegate()->setEditorData(editor, m_editIndex);
        });
        connect(source, &DataSource::updateRecord, this, &DBGrid::storeForPost);
    }
    applyColumnWidths();
    syncFromSet();
}

void DBGrid::setColumns(const GridColumns &columns)
{
    closeCell();
    m_model->setColumns(columns);
}

DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

RecordSet *DBGrid::dataSet() const
{
    return m_model->dataSet();
}

void DBGrid::setReadOnly(bool on)
{
    if (on)
        closeCell();
    m_readOnly = on;
    m_model->setReadOnly(on);
}

void DBGrid::setAlternateRowColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
    setAlternatingRowColors(true);
}

QColor DBGrid::alternateRowColor() const
{
    return palette().color(QPalette::AlternateBase);
}

bool DBGrid::setEditing() const
{
    const RecordSet *set = dataSet();
    return set && (set->state() == DataSetState::Edit || set->state() == DataSetState::Insert);
}

bool DBGrid::canChangeRows() const
{
    const RecordSet *set = dataSet();
    return !m_readOnly && set && set->active() && set->canModify();
}

// ---------------------------------------------------------------- columns

void DBGrid::applyColumnWidths()
{
    const QFontMetrics fm(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn column = m_model->column(c);
        int width = column.width;
        if (width <= 0) {
            // The field's display width in characters, or its own width; never narrower than
            // the title.
            const Field *f = m_model->fieldAt(c);
            int chars = 10;
            if (f && f->def().displayWidth > 0)
                chars = f->def().displayWidth;
            else if (f && (f->dataType() == FieldType::Text))
                chars = f->size();
            chars = std::clamp(chars, 1, 64);
            const QString title = m_model->headerData(c, Qt::Horizontal).toString();
            width = std::max(chars * fm.horizontalAdvance(QLatin1Char('0')) + 4, titles.horizontalAdvance(title) + 8);
        }
        // A stated width holds even where the style's smallest section is wider.
        if (width < horizontalHeader()->minimumSectionSize())
            horizontalHeader()->setMinimumSectionSize(width);
        horizontalHeader()->resizeSection(c, width);
    }
    updateEllipsisButton();
}

void DBGrid::updateEllipsisButton()
{
    const int column = selectedColumn();
    if (!m_model->column(column).ellipsis) {
        m_ellipsis->hide();
        return;
    }
    QRect r;
    if (const QModelIndex current = currentIndex(); current.isValid())
        r = visualRect(current);
    else if (m_model->rowCount() == 0 && dataSet() && dataSet()->active())
        // An empty grid still offers the button in the place of its first row, so that a
        // pick can start the first row.
        r = QRect(columnViewportPosition(column), 0, columnWidth(column), verticalHeader()->defaultSectionSize());
    if (r.isEmpty() || !viewport()->rect().intersects(r)) {
        m_ellipsis->hide();
        return;
    }
    r.setLeft(r.right() - ellipsisWidth(r) + 1);
    m_ellipsis->setGeometry(r);
    m_ellipsis->show();
    m_ellipsis->raise();
}

void DBGrid::setEnterActsAsTab()
{
    connect(this, &DBGrid::enterPressed, this, [this] { FocusKeys::sendTab(this); });
}

int DBGrid::selectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : m_lastColumn;
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateEllipsisButton();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    updateEllipsisButton();
}

// ---------------------------------------------------------------- the current row

void DBGrid::syncFromSet(int column)
{
    const int row = m_model->currentRow();
    const int columns = m_model->columnCount();
    if (row < 0 || columns == 0) {
        updateEllipsisButton();
        return;
    }
    const QModelIndex current = currentIndex();
    if (column < 0)
        column = selectedColumn();
    const QModelIndex target = m_model->index(row, std::clamp(column, 0, columns - 1));
    if (cellEditor() && m_editIndex.row() != row)
        closeCell(); // the set moved away from it; what the user typed was stored on the way
    if (target != current) {
        const QScopedValueRollback guard(m_syncing, true);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }
    updateEllipsisButton();
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous); // stores and closes an editor left behind
    if (current.isValid())
        m_lastColumn = current.column();
    updateEllipsisButton();
    if (m_syncing || m_modelChanging > 0 || !current.isValid() || current.row() == m_model->currentRow())
        return;
    moveSetTo(current.row());
}

void DBGrid::moveSetTo(int row)
{
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return;
    const QPersistentModelIndex target = m_model->index(row, 0);
    runUserEntry([&] {
        settle(*set);
        if (target.isValid() && m_model->recordIndex(target.row()) >= 0)
            set->setRecNo(m_model->recordIndex(target.row()) + 1);
    }, this);
    syncFromSet();
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    // Before the view picks a current cell of its own.
    syncFromSet();
    QTableView::focusInEvent(event);
}

// ---------------------------------------------------------------- the in-place editor

QLineEdit *DBGrid::cellEditor() const
{
    return state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

void DBGrid::editorOpened(QLineEdit *editor, const QModelIndex &index)
{
    m_editor = editor;
    m_editIndex = index;
    // A paste from the context menu or an input method changes the text without a key press:
    // the automatic edit starts here, under the same check, or the change is undone.
    connect(editor, &QLineEdit::textEdited, this, [this, editor] {
        if (editor != cellEditor() || setEditing() || ensureEditing())
            return;
        editor->setModified(false);
        editor->setText(m_editIndex.data(Qt::EditRole).toString());
    });
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_opening)
        return QTableView::edit(index, trigger, event);
    // A double click, F2 or edit(index) open the editor the grid's way.
    if (trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AllEditTriggers) {
        if (!index.isValid() || index != currentIndex())
            return false;
        return openCell(nullptr);
    }
    return QTableView::edit(index, trigger, event);
}

bool DBGrid::ensureEditing()
{
    DataSource *source = dataSource();
    if (!source)
        return false;
    bool editing = false;
    runUserEntry([&] { editing = source->edit(); }, this);
    return editing;
}

bool DBGrid::openCell(const QKeyEvent *typed)
{
    if (QLineEdit *editor = cellEditor()) {
        if (typed) {
            QKeyEvent copy(QEvent::KeyPress, typed->key(), typed->modifiers(), typed->text());
            QCoreApplication::sendEvent(editor, &copy);
        }
        return true;
    }
    RecordSet *set = dataSet();
    if (!set || !set->active() || m_readOnly)
        return false;
    if (m_model->rowCount() == 0) {
        // Typing into an empty grid: the automatic edit of an empty set starts a new row.
        const int columns = m_model->columnCount();
        if (!typed || !canChangeRows() || columns == 0 || !m_model->isEditable(std::clamp(m_lastColumn, 0, columns - 1)))
            return false;
    } else {
        const QModelIndex index = currentIndex();
        if (!index.isValid() || index.row() != m_model->currentRow() || !m_model->isEditable(index.column()))
            return false;
    }
    if (typed && !setEditing() && !ensureEditing())
        return false; // refused: the cell keeps its value
    syncFromSet();
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !m_model->isEditable(index.column()))
        return false;
    bool opened = false;
    {
        const QScopedValueRollback guard(m_opening, true);
        opened = QTableView::edit(index, AllEditTriggers, nullptr);
    }
    QLineEdit *editor = cellEditor();
    if (!opened || !editor)
        return false;
    if (typed) {
        editor->selectAll(); // the first key replaces the cell's text
        QKeyEvent copy(QEvent::KeyPress, typed->key(), typed->modifiers(), typed->text());
        QCoreApplication::sendEvent(editor, &copy);
    }
    return true;
}

void DBGrid::closeCell()
{
    if (QLineEdit *editor = cellEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editIndex = QPersistentModelIndex();
    }
    // The grid moves between cells itself.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
}

void DBGrid::commitData(QWidget *editor)
{
    if (editor == cellEditor())
        storeCell();
}

bool DBGrid::storeCell()
{
    QLineEdit *editor = cellEditor();
    if (!editor || !editor->isModified())
        return true;
    if (!m_editIndex.isValid() || m_editIndex.row() != m_model->currentRow()) {
        closeCell();
        return true;
    }
    const int column = m_editIndex.column();
    const QString text = editor->text();
    const bool stored = runUserEntry([&] { m_model->storeText(column, text); }, this);
    if (stored && (editor = cellEditor())) {
        // The field may have taken the text in its own form (cut to its width, a number).
        editor->setModified(false);
        itemDelegate()->setEditorData(editor, m_editIndex);
    }
    return stored;
}

void DBGrid::storeForPost()
{
    // The record set is posting or moving: the text being edited goes into its field first,
    // and an error goes to the operation that asked.
    QLineEdit *editor = cellEditor();
    if (!editor || !editor->isModified() || m_editIndex.row() != m_model->currentRow())
        return;
    m_model->storeText(m_editIndex.column(), editor->text());
    editor->setModified(false);
}

// ---------------------------------------------------------------- keys

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (gridKey(event, false)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::editorKey(QKeyEvent *event)
{
    if (gridKey(event, true))
        return true;
    // The first key that changes the text starts the automatic edit; a refusal eats the key.
    return changesText(event) && !setEditing() && !ensureEditing();
}

bool DBGrid::gridKey(QKeyEvent *event, bool inEditor)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        const int column = selectedColumn();
        if (modifiers == Qt::ControlModifier && m_model->column(column).ellipsis) {
            runUserEntry([&] { Q_EMIT ellipsisClicked(column); }, this);
            return true;
        }
        runUserEntry([&] { Q_EMIT enterPressed(); }, this);
        if (cellEditor() && storeCell())
            closeCell();
        return true;
    }
    case Qt::Key_Escape: {
        if (QLineEdit *editor = cellEditor(); editor && editor->isModified()) {
            closeCell(); // the cell shows its field again
            return true;
        }
        const bool hadEditor = cellEditor() != nullptr;
        closeCell();
        if (setEditing()) {
            cancelRow();
            return true;
        }
        return hadEditor;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrlOrAlt)
            break;
        moveRows(event->key() == Qt::Key_Down ? 1 : -1, true);
        return true;
    case Qt::Key_Tab:
        if (ctrlOrAlt)
            break;
        return moveColumn(modifiers & Qt::ShiftModifier ? -1 : 1);
    case Qt::Key_Backtab:
        if (ctrlOrAlt)
            break;
        return moveColumn(-1);
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            break;
        insertRow();
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            break;
        deleteRow();
        return true;
    case Qt::Key_F2:
        if (inEditor || modifiers != Qt::NoModifier)
            break;
        openCell(nullptr);
        return true;
    default:
        break;
    }
    if (!inEditor && isTyping(event)) {
        openCell(event);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- moves

void DBGrid::moveRows(int delta, bool mayAppend, int column)
{
    if (!storeCell())
        return;
    closeCell();
    RecordSet *set = dataSet();
    if (!set || !set->active())
        return;
    const bool ran = runUserEntry([&] {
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
    }, this);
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
    const bool atEnd = row < 0 || columns == 0 || (delta > 0 ? row >= m_model->rowCount() - 1 && complete : row <= 0);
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
