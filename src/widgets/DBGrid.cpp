#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "widgets/FocusKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <algorithm>

// The grid's binding, its columns and the current row it shares with the record set.

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new RecordSetModel(this))
{
    createEllipsisButton();
    installCellEditor();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);

    // Before the view's own handlers: an editor that is about to go loses the focus to the grid
    // first, and the view's reaction to the change moves no record.
    auto changing = [this] { ++m_modelChanging; };
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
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
        m_focusWatch = connect(app, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

DBGrid::~DBGrid()
{
    // ~QWidget takes the focus from a focused grid and the application announces it then, when
    // only the QTableView part is left: the automatic disconnection of ~QObject comes too late.
    disconnect(m_focusWatch);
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
            if (m_model->column(m_editIndex.column())
                    .fieldName.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
                editor->setModified(false);
            if (!editor->isModified())
                itemDelegate()->setEditorData(editor, m_editIndex);
        });
    }
    m_typedTextStore.bind(source);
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
            width = std::max(chars * fm.horizontalAdvance(QLatin1Char('0')) + 4,
                             titles.horizontalAdvance(title) + 8);
        }
        // A stated width holds even where the style's smallest section is wider.
        if (width < horizontalHeader()->minimumSectionSize())
            horizontalHeader()->setMinimumSectionSize(width);
        horizontalHeader()->resizeSection(c, width);
    }
    updateEllipsisButton();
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
    if (m_syncing || m_modelChanging > 0 || !current.isValid() ||
        current.row() == m_model->currentRow())
        return;
    moveSetTo(current.row());
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    // Before the view picks a current cell of its own.
    syncFromSet();
    QTableView::focusInEvent(event);
}
