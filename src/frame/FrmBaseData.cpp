#include "frame/FrmBaseData.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/HostFolder.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {
constexpr int ClientWidth = 792;
constexpr int ClientHeight = 487;
constexpr int BandHeight = 53;
constexpr int Margin = 11;
constexpr int StatusHeight = 21;
} // namespace

TFormBaseData::TFormBaseData(QWidget *parent)
    : QDialog(parent), DataSource1(new DataSource(nullptr, this)), CDS_Power(std::make_unique<RecordSet>(QStringLiteral("CDS_Power"))),
      Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("FormBaseData"));
    setWindowTitle(QStringLiteral("FormBaseData"));
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("ToolbarBand"));
    m_band->setGeometry(0, 0, ClientWidth, BandHeight);
    m_group = new QFrame(m_band);
    m_group->setObjectName(QStringLiteral("ButtonGroup"));
    m_group->setFrameShape(QFrame::StyledPanel);
    m_group->setGeometry(12, 4, 637, 47);

    dbSBtnNew1 = addButton(QStringLiteral("dbSBtnNew1"), QStringLiteral("新增F5"), 45, 45);
    dbSBtnDelete1 = addButton(QStringLiteral("dbSBtnDelete1"), QStringLiteral("刪除F6"), 45, 45);
    dbSBtnEdit = addButton(QStringLiteral("dbSBtnEdit"), QStringLiteral("修改F7"), 45, 45);
    dbSBtnSave = addButton(QStringLiteral("dbSBtnSave"), QStringLiteral("儲存F8"), 45, 45);
    dbSBtnCancel = addButton(QStringLiteral("dbSBtnCancel"), QStringLiteral("還原F9"), 45, 45);
    dbSBtnRefresh = addButton(QStringLiteral("dbSBtnRefresh"), QStringLiteral("更新"), 45, 45);
    dbSBtnFirst = addButton(QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"), 45, 45);
    dbSBtnPrior = addButton(QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"), 45, 45);
    dbSBtnNext = addButton(QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"), 47, 45);
    dbSBtnLast = addButton(QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"), 45, 45);
    SpeedButton1 = addButton(QStringLiteral("SpeedButton1"), QStringLiteral("查詢F1"), 45, 45);
    SpeedButton2 = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("列印F2"), 45, 45);
    SpeedButtonA = addButton(QStringLiteral("SpeedButtonA"), QStringLiteral("覆核"), 45, 43);
    SpeedButtonN = addButton(QStringLiteral("SpeedButtonN"), QStringLiteral("關閉"), 45, 45);
    dbSBtnFirst->setToolTip(QStringLiteral("首筆記錄"));
    dbSBtnPrior->setToolTip(QStringLiteral("前筆記錄"));
    dbSBtnNext->setToolTip(QStringLiteral("次筆記錄"));
    dbSBtnLast->setToolTip(QStringLiteral("末筆記錄"));

    wireDataButton(dbSBtnNew1, DataAction::New, &TFormBaseData::dbSBtnNew1Click);
    wireDataButton(dbSBtnDelete1, DataAction::Delete, &TFormBaseData::dbSBtnDelete1Click);
    wireDataButton(dbSBtnEdit, DataAction::Edit, &TFormBaseData::dbSBtnEditClick);
    wireDataButton(dbSBtnSave, DataAction::Save, &TFormBaseData::dbSBtnSaveClick);
    wireDataButton(dbSBtnCancel, DataAction::Cancel, nullptr);
    wireDataButton(dbSBtnRefresh, DataAction::Refresh, nullptr);
    wireDataButton(dbSBtnFirst, DataAction::First, &TFormBaseData::dbSBtnFirstClick);
    wireDataButton(dbSBtnPrior, DataAction::Prior, &TFormBaseData::dbSBtnPriorClick);
    wireDataButton(dbSBtnNext, DataAction::Next, &TFormBaseData::dbSBtnNextClick);
    wireDataButton(dbSBtnLast, DataAction::Last, &TFormBaseData::dbSBtnLastClick);
    wireCommandButton(SpeedButton1, &TFormBaseData::SpeedButton1Click);
    wireCommandButton(SpeedButton2, &TFormBaseData::SpeedButton2Click);
    wireCommandButton(SpeedButtonA, &TFormBaseData::SpeedButtonAClick);
    connect(SpeedButtonN, &QToolButton::clicked, this, [this] { SpeedButtonNClick(); });

    ActionNew = addAction(QStringLiteral("ActionNew"), QStringLiteral("新增F5"), Qt::Key_F5, dbSBtnNew1);
    ActionDelete = addAction(QStringLiteral("ActionDelete"), QStringLiteral("刪除F6"), Qt::Key_F6, dbSBtnDelete1);
    ActionEdit = addAction(QStringLiteral("ActionEdit"), QStringLiteral("修改F7"), Qt::Key_F7, dbSBtnEdit);
    ActionPost = addAction(QStringLiteral("ActionPost"), QStringLiteral("儲存F8"), Qt::Key_F8, dbSBtnSave);
    ActionCancel = addAction(QStringLiteral("ActionCancel"), QStringLiteral("還原F9"), Qt::Key_F9, dbSBtnCancel);
    ActionSearch = addAction(QStringLiteral("ActionSearch"), QStringLiteral("查詢F1"), Qt::Key_F1, SpeedButton1);
    ActionPrint = addAction(QStringLiteral("ActionPrint"), QStringLiteral("列印F2"), Qt::Key_F2, SpeedButton2);

    m_client = new QFrame(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    static_cast<QFrame *>(m_client)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_client->setGeometry(Margin, BandHeight, ClientWidth - 2 * Margin, ClientHeight - BandHeight - StatusHeight);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setGeometry(0, ClientHeight - StatusHeight, ClientWidth, StatusHeight);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { runUserEntry([this] { Timer1Timer(); }, this); });

    connect(DataSource1, &DataSource::stateChanged, this, [this] {
        runUserEntry([this] { DataSource1StateChange(); }, this);
        updateDataButtons();
    });
    // Typing into a bound control is the edit command and takes the edit button's check.
    DataSource1->BeforeAutoEdit = [this](DataSource &) { dbSBtnEditClick(); };
    connect(DataSource1, &DataSource::dataChanged, this, &TFormBaseData::updateDataButtons);
    connect(DataSource1, &DataSource::layoutChanged, this, &TFormBaseData::updateDataButtons);
    updateDataButtons();

    // The wheel is turned into arrow keys for as long as the window exists, also inside the
    // loops of its message boxes and dialogs.
    qApp->installEventFilter(this);
}

TFormBaseData::~TFormBaseData()
{
    qApp->removeEventFilter(this);
}

QToolButton *TFormBaseData::addButton(const QString &name, const QString &caption, int width, int height)
{
    int left = 2;
    for (QToolButton *b : m_group->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        left += b->width();
    auto *button = new QToolButton(m_group);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 1, width, height);
    return button;
}

void TFormBaseData::wireDataButton(QToolButton *button, DataAction action, void (TFormBaseData::*handler)())
{
    m_dataButtons.emplace_back(button, action);
    connect(button, &QToolButton::clicked, this, [this, action, handler] {
        runUserEntry(
            [&] {
                if (handler)
                    (this->*handler)();
                RecordSet *set = DataSource1->dataSet();
                if (set && set->active())
                    runDataAction(action, *set);
            },
            this);
    });
}

void TFormBaseData::wireCommandButton(QToolButton *button, void (TFormBaseData::*handler)())
{
    connect(button, &QToolButton::clicked, this, [this, handler] { runUserEntry([&] { (this->*handler)(); }, this); });
}

QAction *TFormBaseData::addAction(const QString &name, const QString &caption, Qt::Key key, QToolButton *button)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut runs the click also while the button is shown disabled.
    connect(action, &QAction::triggered, button, [button] { Q_EMIT button->clicked(); });
    QWidget::addAction(action);
    return action;
}

void TFormBaseData::updateDataButtons()
{
    const RecordSet *set = DataSource1->dataSet();
    for (const auto &[button, action] : m_dataButtons)
        button->setEnabled(dataActionEnabled(action, set));
}

void TFormBaseData::create()
{
    runUserEntry([this] { FormCreate(); }, this);
}

void TFormBaseData::checkRight(const char *column)
{
    if (!grants(GetPower(*CDS_Power, formName(), QString::fromLatin1(column)))) {
        MessageBoxes::plain(QStringLiteral("權限不足...!"), this);
        throw EAbort();
    }
}

void TFormBaseData::FormCreate()
{
    CDS_Power->loadFromFile(hostFilePath(QStringLiteral("Power.dat")));
}

void TFormBaseData::FormShow()
{
    bool browse = false;
    runUserEntry([&] { browse = grants(GetPower(*CDS_Power, formName(), QString::fromLatin1(Rights::Browse))); }, this);
    // Without the browsing right (or without readable rights) the window closes itself.
    if (!browse)
        Timer1->start();
}

void TFormBaseData::Timer1Timer()
{
    Timer1->stop();
    MessageBoxes::plain(QStringLiteral("權限不足"), this);
    showMinimized();
    reject();
}

void TFormBaseData::DataSource1StateChange()
{
    const RecordSet *set = DataSource1->dataSet();
    if (!set)
        return;
    switch (set->state()) {
    case DataSetState::Browse:
        m_stateText = QStringLiteral("資料檢視狀態...");
        break;
    case DataSetState::Edit:
        m_stateText = QStringLiteral("資料編輯狀態...");
        break;
    case DataSetState::Insert:
        m_stateText = QStringLiteral("資料新增狀態...");
        break;
    case DataSetState::Inactive:
        return;
    }
    showStatus();
}

void TFormBaseData::setStatusExtra(const QString &text)
{
    m_statusExtra = text;
    showStatus();
}

void TFormBaseData::showStatus()
{
    m_status->setText(m_statusExtra.isEmpty() ? m_stateText : m_stateText + QStringLiteral("    ") + m_statusExtra);
}

void TFormBaseData::dbSBtnNew1Click()
{
    checkRight(Rights::Insert);
}

void TFormBaseData::dbSBtnDelete1Click()
{
    checkRight(Rights::Delete);
}

void TFormBaseData::dbSBtnEditClick()
{
    checkRight(Rights::Edit);
    // On an empty set the edit starts a new record instead.
    const RecordSet *set = DataSource1->dataSet();
    if (set && set->active() && set->isEmpty())
        checkRight(Rights::Insert);
}

void TFormBaseData::dbSBtnSaveClick()
{
    checkRight(Rights::Post);
}

void TFormBaseData::dbSBtnFirstClick()
{
    checkRight(Rights::Browse);
}

void TFormBaseData::dbSBtnPriorClick()
{
    checkRight(Rights::Browse);
}

void TFormBaseData::dbSBtnNextClick()
{
    checkRight(Rights::Browse);
}

void TFormBaseData::dbSBtnLastClick()
{
    checkRight(Rights::Browse);
}

void TFormBaseData::SpeedButton1Click()
{
    checkRight(Rights::Browse);
}

void TFormBaseData::SpeedButton2Click()
{
    checkRight(Rights::Print);
}

void TFormBaseData::SpeedButtonAClick()
{
    checkRight(Rights::Agree);
}

void TFormBaseData::SpeedButtonNClick()
{
    reject();
}

void TFormBaseData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFormBaseData::keyPressEvent(QKeyEvent *event)
{
    // A maintenance window has no default or cancel button: Enter and Escape belong to its
    // controls (they move the focus) and never press a button or close the window.
    QWidget::keyPressEvent(event);
}

void TFormBaseData::done(int result)
{
    // A window closed before the first-show check ticks must not be closed again by it.
    Timer1->stop();
    QDialog::done(result);
}

bool TFormBaseData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0)
            return QDialog::eventFilter(watched, event); // a horizontal wheel is left alone
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = qobject_cast<QWidget *>(watched);
        if (target) {
            const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
