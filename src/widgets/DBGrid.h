#pragma once

#include "widgets/RecordSetModel.h"
#include "widgets/TypedTextStore.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class DataSource;
class QLineEdit;
class QToolButton;
class RecordSet;

// A grid bound to a data source: one row per record, the view's current row is the record
// set's current row both ways, and the platform grid's keys reach the record set:
// - typing or F2 edits the current cell in place; the first key that changes the text starts
//   the data source's automatic edit, whose refusal leaves the cell as it was; a text cell takes
//   no more than its field stores, in Big5 bytes, as a bound edit does (FieldWidthLimit);
// - Enter stores the cell's text into its field; Escape drops the cell's unsaved text, or,
//   when there is none, cancels the pending row;
// - Up and Down move between rows, settling a pending row first; Down on the last row appends
//   a new row when the set may be modified (the blank new row itself stays on Down), and moving
//   away from a new row that was not changed removes it again;
// - Insert starts a new row at the current one; Ctrl+Delete deletes the current row after
//   "Delete record?" with OK and Cancel;
// - Tab and Shift+Tab move to the next and previous column, continuing on the next or previous
//   row; past the last cell of the last row (or before the first cell of the first) they leave
//   the grid to the next (previous) control of the tab order, without appending;
// - leaving the grid stores the cell's text, or removes an unchanged new row;
// - a column drawn by a delegate of its own (a check box) takes the keys that delegate acts on
//   before any of the above.
// Every reaction runs through the user-entry guard.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    // With no columns, every field of the set is a column.
    void setDataBinding(DataSource *source, const GridColumns &columns = {});
    void setColumns(const GridColumns &columns);
    DataSource *dataSource() const;
    RecordSetModel *recordSetModel() const { return m_model; }

    // Browsing only: no cell editing, no new or deleted rows.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // Enter goes on to the next cell after the grid has handled it, as Tab would.
    void setEnterActsAsTab();
    // The colour of every second row; turns alternating row colours on.
    void setAlternateRowColor(const QColor &color);
    QColor alternateRowColor() const;

    // The column of the current cell; in a grid without rows, the column last selected.
    int selectedColumn() const;

    // The open in-place editor, or null.
    QLineEdit *cellEditor() const;
    // Stores the in-place editor's text into its field when the user changed it; false when
    // the field refused it (the error has been shown, the text stays).
    bool storeCell();

    using QTableView::edit;

Q_SIGNALS:
    // The button with three dots of a column was clicked, or Ctrl+Enter pressed in it. Emitted
    // outside the user-entry guard: a slot that may throw is connected with connectGuarded.
    void ellipsisClicked(int column);
    // Enter in the grid or its editor, before the grid stores the cell.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString &) override {}
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class DBGridDelegate;

    RecordSet *dataSet() const;
    bool setEditing() const;
    bool canChangeRows() const;
    void syncFromSet(int column = -1);
    void applyColumnWidths();

    // The in-place editor (DBGridCellEditor.cpp).
    void installCellEditor();
    void editorOpened(QLineEdit *editor, const QModelIndex &index);
    bool openCell(const QKeyEvent *typed);
    void closeCell();
    bool ensureEditing();
    void storeForPost();

    // The keys (DBGridKeys.cpp).
    bool cellKey(QKeyEvent *event);
    bool editorKey(QKeyEvent *event);
    bool gridKey(QKeyEvent *event, bool inEditor);

    // The moves (DBGridMoves.cpp).
    void moveSetTo(int row);
    void moveRows(int delta, bool mayAppend, int column = -1);
    bool moveColumn(int delta);
    void insertRow();
    void deleteRow();
    void cancelRow();
    void focusMoved(QWidget *old, QWidget *now);
    void leaveGrid();

    // The button with three dots (DBGridEllipsis.cpp).
    void createEllipsisButton();
    void updateEllipsisButton();
    static int ellipsisWidth(const QRect &cell);

    RecordSetModel *m_model;
    QMetaObject::Connection m_focusWatch; // the application's focusChanged, see ~DBGrid
    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editIndex;
    QToolButton *m_ellipsis = nullptr;
    int m_lastColumn = 0;
    int m_modelChanging = 0;
    bool m_syncing = false;
    bool m_opening = false;
    bool m_readOnly = false;
    TypedTextStore m_typedTextStore{[this] { storeForPost(); }};
};
