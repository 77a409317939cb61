// The maintenance window's toolbar: the data buttons that act on the main record set, the
// command buttons a derived window gives their meaning, and the function keys that press them.
#include "frame/MaintenanceWindow.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QFrame>
#include <QToolButton>

// Works in three passes whose order matters: the buttons, their click wiring, then the shortcuts,
// which need the finished button pointers. The group frame has to exist before the first addButton
// call, because every button becomes its child.
void MaintenanceWindow::buildToolbar()
{
    m_buttonGroup = new QFrame(m_toolbarBand);
    m_buttonGroup->setObjectName(QStringLiteral("ButtonGroup"));
    m_buttonGroup->setFrameShape(QFrame::StyledPanel);
    m_buttonGroup->setGeometry(12, 4, 637, 47);

    // The order of these calls is the order on screen, since addButton places each button to the
    // right of those already made. Inserting a call moves all later buttons; as it stands the last
    // one starts at 589 and ends at 634, within the frame's width of 637.
    m_newButton = addButton(QStringLiteral("dbSBtnNew1"), QStringLiteral("新增F5"), 45, 45);
    m_deleteButton = addButton(QStringLiteral("dbSBtnDelete1"), QStringLiteral("刪除F6"), 45, 45);
    m_editButton = addButton(QStringLiteral("dbSBtnEdit"), QStringLiteral("修改F7"), 45, 45);
    m_saveButton = addButton(QStringLiteral("dbSBtnSave"), QStringLiteral("儲存F8"), 45, 45);
    m_cancelButton = addButton(QStringLiteral("dbSBtnCancel"), QStringLiteral("還原F9"), 45, 45);
    m_refreshButton = addButton(QStringLiteral("dbSBtnRefresh"), QStringLiteral("更新"), 45, 45);
    m_firstButton = addButton(QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"), 45, 45);
    m_priorButton = addButton(QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"), 45, 45);
    m_nextButton = addButton(QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"), 47, 45);
    m_lastButton = addButton(QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"), 45, 45);
    m_searchButton = addButton(QStringLiteral("SpeedButton1"), QStringLiteral("查詢F1"), 45, 45);
    m_printButton = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("列印F2"), 45, 45);
    m_approveButton = addButton(QStringLiteral("SpeedButtonA"), QStringLiteral("覆核"), 45, 43);
    m_closeButton = addButton(QStringLiteral("SpeedButtonN"), QStringLiteral("關閉"), 45, 45);
    m_firstButton->setToolTip(QStringLiteral("首筆記錄"));
    m_priorButton->setToolTip(QStringLiteral("前筆記錄"));
    m_nextButton->setToolTip(QStringLiteral("次筆記錄"));
    m_lastButton->setToolTip(QStringLiteral("末筆記錄"));

    wireDataButton(m_newButton, DataAction::New, &MaintenanceWindow::newRecord);
    wireDataButton(m_deleteButton, DataAction::Delete, &MaintenanceWindow::deleteRecord);
    wireDataButton(m_editButton, DataAction::Edit, &MaintenanceWindow::editRecord);
    wireDataButton(m_saveButton, DataAction::Save, &MaintenanceWindow::postRecord);
    // With a null handler no right is checked: cancelling and refreshing go straight to the data
    // action.
    wireDataButton(m_cancelButton, DataAction::Cancel, nullptr);
    wireDataButton(m_refreshButton, DataAction::Refresh, nullptr);
    wireDataButton(m_firstButton, DataAction::First, &MaintenanceWindow::moveFirst);
    wireDataButton(m_priorButton, DataAction::Prior, &MaintenanceWindow::movePrior);
    wireDataButton(m_nextButton, DataAction::Next, &MaintenanceWindow::moveNext);
    wireDataButton(m_lastButton, DataAction::Last, &MaintenanceWindow::moveLast);
    wireCommandButton(m_searchButton, &MaintenanceWindow::search);
    wireCommandButton(m_printButton, &MaintenanceWindow::print);
    wireCommandButton(m_approveButton, &MaintenanceWindow::approve);
    // Closing checks no right. QDialog's reject leads to done, which stops the first-show timer.
    connect(m_closeButton, &QToolButton::clicked, this, &MaintenanceWindow::reject);

    addShortcut(QStringLiteral("ActionNew"), QStringLiteral("新增F5"), Qt::Key_F5, m_newButton);
    addShortcut(QStringLiteral("ActionDelete"), QStringLiteral("刪除F6"), Qt::Key_F6,
                m_deleteButton);
    addShortcut(QStringLiteral("ActionEdit"), QStringLiteral("修改F7"), Qt::Key_F7, m_editButton);
    addShortcut(QStringLiteral("ActionPost"), QStringLiteral("儲存F8"), Qt::Key_F8, m_saveButton);
    addShortcut(QStringLiteral("ActionCancel"), QStringLiteral("還原F9"), Qt::Key_F9,
                m_cancelButton);
    addShortcut(QStringLiteral("ActionSearch"), QStringLiteral("查詢F1"), Qt::Key_F1,
                m_searchButton);
    addShortcut(QStringLiteral("ActionPrint"), QStringLiteral("列印F2"), Qt::Key_F2, m_printButton);
}

QToolButton *MaintenanceWindow::addButton(const QString &name, const QString &caption, int width,
                                          int height)
{
    // The position is 2 plus the widths of the buttons already in the group. The ninth button gets
    // 2 + 8 * 45 = 362; it is 47 wide, so the tenth starts at 409.
    int left = 2;
    for (QToolButton *b : m_buttonGroup->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        left += b->width();
    auto *button = new QToolButton(m_buttonGroup);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // A click leaves the focus in the control being worked on, so pressing a button does not cause
    // a focus-out there.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 1, width, height);
    return button;
}

void MaintenanceWindow::wireDataButton(QToolButton *button, DataAction action, Handler handler)
{
    // updateDataButtons walks this list, so a button that is not entered here keeps its enabled
    // state whatever the record set does.
    m_dataButtons.emplace_back(button, action);
    connectGuarded(button, &QToolButton::clicked, this, [this, action, handler] {
        // The call through the member pointer is virtual, so a derived window's override runs. It
        // comes before the action so that a refused right or a failed check, which throws, leaves
        // the records untouched.
        if (handler)
            (this->*handler)();
        // The set is looked up after the handler, so the action works on whatever set the source
        // has by then.
        RecordSet *set = m_mainSource->dataSet();
        if (set && set->active())
            runDataAction(action, *set);
    });
}

void MaintenanceWindow::wireCommandButton(QToolButton *button, Handler handler)
{
    // Unlike wireDataButton this does not test for null, so a handler must be given.
    connectGuarded(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
}

void MaintenanceWindow::addShortcut(const QString &name, const QString &caption, Qt::Key key,
                                    QToolButton *button)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut runs the click also while the button is shown disabled.
    connect(action, &QAction::triggered, button, [button] { Q_EMIT button->clicked(); });
    // Qt only reacts to an action's shortcut once the action belongs to a widget, so without this
    // call the key would do nothing.
    addAction(action);
}

// Runs once at construction and then on every state, data or layout change of the main source. The
// set may be null and is passed on as such, so dataActionEnabled has to cope with that.
void MaintenanceWindow::updateDataButtons()
{
    const RecordSet *set = m_mainSource->dataSet();
    for (const auto &[button, action] : m_dataButtons)
        button->setEnabled(dataActionEnabled(action, set));
}
