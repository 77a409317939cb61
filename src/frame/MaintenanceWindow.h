#pragma once

#include "widgets/DataActions.h"

#include <QDialog>
#include <memory>
#include <utility>
#include <vector>

class DataSource;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class RecordSet;

// The suite's base window for data maintenance: a toolbar of data and command buttons on the
// main data source, function-key shortcuts, a status line naming the main record set's
// state, mouse-wheel steps turned into arrow keys, and the access rights of Power.dat
// checked before each command. A derived window extends a command by overriding its handler
// and calling the base first; a refused right ends the command with the silent abort.
class MaintenanceWindow : public QDialog
{
    Q_OBJECT
public:
    explicit MaintenanceWindow(QWidget *parent = nullptr);
    ~MaintenanceWindow() override;

    // Runs the creation step (onCreate) through the user-entry guard: an error is shown and
    // skips the rest of it; the window still opens.
    void create();

protected:
    // The name the rights file, the registration and the print hand-off know the window by.
    QString formName() const { return objectName(); }
    // Where a derived window puts its controls, and the band right of the toolbar buttons.
    QWidget *clientArea() const { return m_clientArea; }
    QWidget *toolbarBand() const { return m_toolbarBand; }
    // The data source of the main record set: the toolbar's data buttons act on its set.
    DataSource *mainSource() const { return m_mainSource; }

    // Shows "權限不足...!" in the plain message box and aborts silently unless the right is 1.
    void checkRight(const char *column);

    // The creation step: loads the rights. Runs once, before the window is shown.
    virtual void onCreate();
    // The main record set entered another state: the status line names it.
    virtual void onStateChange();

    // The command handlers, run when a button is clicked or its key pressed and before the
    // button's own data action (if it has one); each checks its right.
    virtual void newRecord();    // 新增F5: insert right
    virtual void deleteRecord(); // 刪除F6: delete right
    // 修改F7: edit right, and the insert right on an empty set. Typing into a control bound to
    // the main source is the same command: the derived window calls it before that automatic edit.
    virtual void editRecord();
    virtual void postRecord(); // 儲存F8: post right
    virtual void moveFirst();  // 首筆: browse right
    virtual void movePrior();  // 前筆: browse right
    virtual void moveNext();   // 次筆: browse right
    virtual void moveLast();   // 末筆: browse right
    virtual void search();     // 查詢F1: browse right
    virtual void print();      // 列印F2: print right
    virtual void approve();    // 覆核: approval right

    // The status line's own text beside the state, for a derived window (progress).
    void setStatusExtra(const QString &text);

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    using Handler = void (MaintenanceWindow::*)();

    // The toolbar: its buttons, their shortcuts, and which data buttons are enabled.
    void buildToolbar();
    QToolButton *addButton(const QString &name, const QString &caption, int width, int height);
    void wireDataButton(QToolButton *button, DataAction action, Handler handler);
    void wireCommandButton(QToolButton *button, Handler handler);
    void addShortcut(const QString &name, const QString &caption, Qt::Key key, QToolButton *button);
    void updateDataButtons();

    // The first showing: without the browsing right the window closes itself a second later.
    void checkBrowseRightOnFirstShow();
    void closeForMissingBrowseRight();

    void showStatus();

    DataSource *m_mainSource;
    std::unique_ptr<RecordSet> m_rights; // Power.dat: one row of rights per window
    QTimer *m_firstShowTimer;            // ticks once when the browsing right is missing

    QWidget *m_toolbarBand = nullptr;
    QFrame *m_buttonGroup = nullptr;
    // Data buttons: they act on the main record set.
    QToolButton *m_newButton = nullptr, *m_deleteButton = nullptr, *m_editButton = nullptr,
                *m_saveButton = nullptr, *m_cancelButton = nullptr, *m_refreshButton = nullptr;
    QToolButton *m_firstButton = nullptr, *m_priorButton = nullptr, *m_nextButton = nullptr,
                *m_lastButton = nullptr;
    // Command buttons: what they do is the derived window's.
    QToolButton *m_searchButton = nullptr, *m_printButton = nullptr, *m_approveButton = nullptr,
                *m_closeButton = nullptr;
    std::vector<std::pair<QToolButton *, DataAction>> m_dataButtons;

    QWidget *m_clientArea = nullptr;
    QLabel *m_statusLine = nullptr;
    QString m_stateText;
    QString m_statusExtra;
    bool m_shown = false;
};
