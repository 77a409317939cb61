#include "invoice/details/DocumentPickWindow.h"

#include "data/DataSource.h"
#include "invoice/model/Records.h"
#include "widgets/CheckBoxDelegate.h"
#include "widgets/DBGrid.h"
#include "widgets/Placement.h"
#include "widgets/StyleSheet.h"

#include <QPushButton>

namespace {

constexpr int ClientWidth = 503;
constexpr int ClientHeight = 370;
constexpr int ButtonBar = 37;
constexpr int CheckedColumn = 4;

} // namespace

DocumentPickWindow::DocumentPickWindow(DataSource *pickList, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBillSearch"));
    setWindowTitle(QStringLiteral("FormBillSearch"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setStyleSheet(StyleSheet::invoiceWindow());
    setFixedSize(ClientWidth, ClientHeight);

    m_grid = new DBGrid(this);
    m_grid->setObjectName(QStringLiteral("wwDBGrid1"));
    m_grid->setGeometry(0, 0, ClientWidth, ClientHeight - ButtonBar);
    // Widths come from the fields' display widths, in characters.
    m_grid->setDataBinding(pickList,
                           {GridColumn(QStringLiteral("FLAG"), QStringLiteral("單別")),
                            GridColumn(QStringLiteral("BILL_DATE"), QStringLiteral("交易日期")),
                            GridColumn(QStringLiteral("MASTERBILLID"), QStringLiteral("交易單號")),
                            GridColumn(QStringLiteral("TOTAL_MONEY"), QStringLiteral("小計")),
                            GridColumn(QStringLiteral("CHECKED"), QStringLiteral("選擇"))});
    // The list is the module's own: nothing in it is typed, only ticked.
    m_grid->setReadOnly(true);
    m_grid->setItemDelegateForColumn(
        CheckedColumn, new CheckBoxDelegate(Records::picked, Records::notPicked, m_grid));

    m_okButton = new QPushButton(QStringLiteral("確定"), this);
    m_okButton->setObjectName(QStringLiteral("bsSkinButton1"));
    m_okButton->setAutoDefault(false);
    m_okButton->setGeometry(ClientWidth - 170, ClientHeight - ButtonBar + 6, 75, 25);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("bsSkinButton2"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setGeometry(ClientWidth - 85, ClientHeight - ButtonBar + 6, 75, 25);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    Placement::centreOnScreen(this);
}

bool DocumentPickWindow::execute()
{
    return exec() == QDialog::Accepted;
}
