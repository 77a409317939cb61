/*
 * Lays out a fixed-size dialog with a grid above a bar that holds a navigator and a close button.
 * Grid and navigator are bound to the same data source, so both work on one current row.
 */
#include "invoice/details/ItemMasterWindow.h"

#include "data/DataSource.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/Placement.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

constexpr int BarHeight = 33;

} // namespace

ItemMasterWindow::ItemMasterWindow(DataSource *items, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormITEM"));
    setWindowTitle(QStringLiteral("FormITEM"));
    QFont font(QStringLiteral("細明體"));
    font.setPixelSize(15);
    setFont(font);
    // Set before the children are placed, since their geometry is read from width() and height():
    // the grid gets 315 - 33 = 282 pixels of height.
    setFixedSize(397, 315);

    m_grid = new DBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setGeometry(0, 0, width(), height() - BarHeight);
    m_grid->setDataBinding(items);
    QFont bold = font;
    bold.setBold(true);
    m_grid->horizontalHeader()->setFont(bold);
    m_grid->setEnterActsAsTab();

    m_navigator = new DBNavigator(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->setGeometry(4, height() - BarHeight + 4, 240, 25);
    m_navigator->setDataSource(items);

    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_closeButton->setGeometry(width() - 79, height() - BarHeight + 4, 75, 25);
    connect(m_closeButton, &QPushButton::clicked, this, &ItemMasterWindow::close);

    Placement::centreOnScreen(this);
}

// Calls QWidget's handler and so bypasses QDialog's, which would reject on Escape and click the
// default button on Enter.
void ItemMasterWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape belong to the grid; only "Close" closes the window.
    QWidget::keyPressEvent(event);
}
