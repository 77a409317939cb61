#include "invoice/details/FrmItem.h"

#include "data/DataSource.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/Placement.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

constexpr int BarHeight = 33;

} // namespace

TFormITEM::TFormITEM(DataSource *items, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormITEM"));
    setWindowTitle(QStringLiteral("FormITEM"));
    QFont font(QStringLiteral("細明體"));
    font.setPixelSize(15);
    setFont(font);
    setFixedSize(397, 315);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 0, width(), height() - BarHeight);
    DBGrid1->setDataBinding(items);
    QFont bold = font;
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->setEnterActsAsTab();

    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(4, height() - BarHeight + 4, 240, 25);
    DBNavigator1->setDataSource(items);

    SpeedButton1 = new QPushButton(QStringLiteral("Close"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(width() - 79, height() - BarHeight + 4, 75, 25);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFormITEM::SpeedButton1Click);

    Placement::centreOnScreen(this);
}

void TFormITEM::SpeedButton1Click()
{
    close();
}

void TFormITEM::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape belong to the grid; only "Close" closes the window.
    QWidget::keyPressEvent(event);
}
