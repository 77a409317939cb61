/*
 * Sorts a key press into one handled by the cell's own delegate, one handled as a grid command,
 * and one left to QTableView. keyPressEvent asks cellKey first and gridKey second; editorKey puts
 * the same gridKey ahead of the width limit and the automatic edit. A true result means the key is
 * used up and goes no further.
 */
#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "widgets/FieldWidthLimit.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QLineEdit>

// The platform grid's keys, in the grid and in its in-place editor alike.

namespace {

bool isTyping(const QKeyEvent *event)
{
    return !event->text().isEmpty() && event->text().at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Ctrl+Delete is not plain, so it does not count as a text change; gridKey takes it as the row
// deletion.
bool changesText(const QKeyEvent *event)
{
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return isTyping(event) ||
           (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) ||
           event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
}

} // namespace

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (cellKey(event) || gridKey(event, false)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::cellKey(QKeyEvent *event)
{
    // Only a column drawn by a delegate of its own (a check box) reads keys on its cells.
    const QModelIndex index = currentIndex();
    QAbstractItemDelegate *delegate = index.isValid() ? itemDelegateForIndex(index) : nullptr;
    if (!delegate || delegate == itemDelegate() || cellEditor())
        return false;
    // This call does not come through the view's own event path, so the option must be given the
    // cell's rectangle and focus state here.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.state |= QStyle::State_HasFocus;
    return delegate->editorEvent(event, model(), option, index);
}

bool DBGrid::editorKey(QKeyEvent *event)
{
    if (gridKey(event, true))
        return true;
    // A key that would not fit the field is eaten, and starts no edit either.
    if (const FieldWidthLimit *limit = FieldWidthLimit::of(cellEditor());
        limit && limit->refuses(event))
        return true;
    // The first key that changes the text starts the automatic edit; a refusal eats the key.
    return changesText(event) && !setEditing() && !ensureEditing();
}

bool DBGrid::gridKey(QKeyEvent *event, bool inEditor)
{
    // The keypad flag is dropped because the modifiers are compared for equality below: Ctrl with
    // the keypad's Enter must equal ControlModifier alone.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlOrAlt = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        const int column = selectedColumn();
        if (modifiers == Qt::ControlModifier && m_model->column(column).ellipsis) {
            Q_EMIT ellipsisClicked(column);
            return true;
        }
        // The signal goes out while the editor is still open and its text not yet stored, so
        // cellEditor() is asked again afterwards. When storeCell() refuses, the editor stays open.
        Q_EMIT enterPressed();
        if (cellEditor() && storeCell())
            closeCell();
        return true;
    }
    case Qt::Key_Escape: {
        // Escape undoes one level at a time: first the typed text, and on a later press the row's
        // edit. With neither an editor nor an edit to end, false lets the key travel on.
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
        // Shift+Tab can arrive as Tab with Shift or as Backtab; both go one column back.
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
    // Without Ctrl the key falls through to false, leaving Delete to the editor's text.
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
