// The maintenance window's frame: its client area between the toolbar and the status line,
// its creation step, and what happens when it is first shown and when it closes.
#include "frame/MaintenanceWindow.h"

#include "data/DataSource.h"
#include "data/HostFolder.h"
#include "data/RecordSet.h"
#include "frame/Rights.h"
#include "frame/WheelAsArrowKeys.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int ClientWidth = 792;
constexpr int ClientHeight = 487;
constexpr int BandHeight = 53;
constexpr int Margin = 11;
constexpr int StatusHeight = 21;
} // namespace

MaintenanceWindow::MaintenanceWindow(QWidget *parent)
    : QDialog(parent), m_mainSource(new DataSource(nullptr, this)),
      m_rights(std::make_unique<RecordSet>(QStringLiteral("CDS_Power"))),
      m_firstShowTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormBaseData"));
    setWindowTitle(QStringLiteral("FormBaseData"));
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    m_toolbarBand = new QWidget(this);
    m_toolbarBand->setObjectName(QStringLiteral("ToolbarBand"));
    m_toolbarBand->setGeometry(0, 0, ClientWidth, BandHeight);
    buildToolbar();

    auto *client = new QFrame(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFrameStyle(QFrame::Panel | QFrame::Raised);
    client->setGeometry(Margin, BandHeight, ClientWidth - 2 * Margin,
                        ClientHeight - BandHeight - StatusHeight);
    m_clientArea = client;

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusLine->setGeometry(0, ClientHeight - StatusHeight, ClientWidth, StatusHeight);

    m_firstShowTimer->setObjectName(QStringLiteral("Timer1"));
    m_firstShowTimer->setInterval(1000);
    connectGuarded(m_firstShowTimer, &QTimer::timeout, this,
                   [this] { closeForMissingBrowseRight(); });

    connectGuarded(m_mainSource, &DataSource::stateChanged, this, [this] { onStateChange(); });
    connect(m_mainSource, &DataSource::stateChanged, this, &MaintenanceWindow::updateDataButtons);
    connect(m_mainSource, &DataSource::dataChanged, this, &MaintenanceWindow::updateDataButtons);
    connect(m_mainSource, &DataSource::layoutChanged, this, &MaintenanceWindow::updateDataButtons);
    updateDataButtons();

    new WheelAsArrowKeys(this);
}

MaintenanceWindow::~MaintenanceWindow() = default;

void MaintenanceWindow::create()
{
    runUserEntry([this] { onCreate(); }, this);
}

void MaintenanceWindow::onCreate()
{
    m_rights->loadFromFile(hostFilePath(QStringLiteral("Power.dat")));
}

void MaintenanceWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    checkBrowseRightOnFirstShow();
}

void MaintenanceWindow::checkBrowseRightOnFirstShow()
{
    bool browse = false;
    runUserEntry(
        [&] {
            browse = grants(GetPower(*m_rights, formName(), QString::fromLatin1(Rights::Browse)));
        },
        this);
    // Without the browsing right (or without readable rights) the window closes itself.
    if (!browse)
        m_firstShowTimer->start();
}

void MaintenanceWindow::closeForMissingBrowseRight()
{
    m_firstShowTimer->stop();
    MessageBoxes::plain(QStringLiteral("權限不足"), this);
    showMinimized();
    reject();
}

void MaintenanceWindow::keyPressEvent(QKeyEvent *event)
{
    // A maintenance window has no default or cancel button: Enter and Escape belong to its
    // controls (they move the focus) and never press a button or close the window.
    QWidget::keyPressEvent(event);
}

void MaintenanceWindow::done(int result)
{
    // A window closed before the first-show check ticks must not be closed again by it.
    m_firstShowTimer->stop();
    QDialog::done(result);
}
