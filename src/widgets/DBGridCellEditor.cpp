#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/FieldWidthLimit.h"
#include "widgets/UserEntry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

// The in-place editor: a line edit whose keys go to the grid first, kept to its field's width.
// The grid stores the text itself, so that a refusal can keep the editor open.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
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

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        if (m_grid->recordSetModel()->column(index.column()).ellipsis) {
            QRect r = editor->geometry();
            r.setWidth(std::max(0, r.width() - DBGrid::ellipsisWidth(option.rect)));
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

void DBGrid::installCellEditor()
{
    setItemDelegate(new DBGridDelegate(this));
}

QLineEdit *DBGrid::cellEditor() const
{
    return state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

void DBGrid::editorOpened(QLineEdit *editor, const QModelIndex &index)
{
    m_editor = editor;
    m_editIndex = index;
    // The cell takes no more than its field stores, as a bound edit does: the record set would
    // cut the rest away without a word.
    new FieldWidthLimit(editor,
                        [this, column = index.column()] { return m_model->fieldAt(column); });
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
        if (!typed || !canChangeRows() || columns == 0)
            return false;
        // A grid emptied while its cell stood in a column that takes no typing (the amount,
        // after the price was entered) starts its new row in the first column that does.
        if (!m_model->isEditable(std::clamp(m_lastColumn, 0, columns - 1))) {
            int column = 0;
            while (column < columns && !m_model->isEditable(column))
                ++column;
            if (column == columns)
                return false;
            m_lastColumn = column;
        }
    } else {
        const QModelIndex index = currentIndex();
        if (!index.isValid() || index.row() != m_model->currentRow() ||
            !m_model->isEditable(index.column()))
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
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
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
