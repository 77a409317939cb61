// The invoice window's item lines: a line needs the header's invoice number, a new line takes
// its defaults from the header, an item code brings its name from the item master list (typed
// or picked), and the grid's menu deletes or abandons the current line. The item master list
// itself is kept in its own window, every change applied to the database as it is made.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/details/ItemMasterWindow.h"
#include "invoice/model/ItemRules.h"
#include "lookup/QueryPick.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

void InvoiceWindow::wireItemLines()
{
    // A line needs the header's invoice number: a header without one is not put into edit for
    // a line that cannot exist. Typing into an empty grid starts its first line.
    m_itemLines->BeforeInsert.add([this](RecordSet &) { requireNumberForNewLine(); });
    m_itemLineSource->BeforeAutoEdit.add([this](DataSource &) {
        if (m_itemLines->isEmpty())
            requireNumberForNewLine();
    });
    m_itemLines->OnNewRecord.add([this](RecordSet &) { setNewLineDefaults(); });
    m_itemLines->fieldByName(QStringLiteral("ITEM_ID")).OnValidate.add([this](Field &itemCode) {
        takeItemName(itemCode);
    });

    connectGuarded(m_itemLineGrid, &DBGrid::ellipsisClicked, this,
                   [this](int column) { pickItem(column); });
    connectGuarded(m_itemMasterButton, &QToolButton::clicked, this, [this] { showItemMaster(); });
    m_itemMaster->AfterPost.add([this](RecordSet &) { applyItemMasterChanges(); });
    m_itemMaster->AfterDelete.add([this](RecordSet &) { applyItemMasterChanges(); });

    connectGuarded(m_itemLineMenu->findChild<QAction *>(QStringLiteral("DeleteLine")),
                   &QAction::triggered, this, [this] { deleteItemLine(); });
    connectGuarded(m_itemLineMenu->findChild<QAction *>(QStringLiteral("CancelLine")),
                   &QAction::triggered, this, [this] { cancelItemLineEdit(); });
}

void InvoiceWindow::requireNumberForNewLine()
{
    if (!m_headers->fieldByName(QStringLiteral("INVOICE_ID")).asString().isEmpty())
        return;
    // The box's own check tells the clerk what is missing when the focus leaves it.
    m_invoiceNumberEdit->setFocus();
    throw EAbort();
}

void InvoiceWindow::setNewLineDefaults()
{
    ItemRules::setNewLineDefaults(*m_headers, *m_itemLines);
}

void InvoiceWindow::takeItemName(Field &itemCode)
{
    // Any code is accepted; one the master list does not know gets an empty name.
    const QString name = ItemRules::itemName(*m_itemNameQuery, itemCode.asString());
    m_itemLines->fieldByName(QStringLiteral("ITEM_NAME")).setAsString(name);
}

void InvoiceWindow::deleteItemLine()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation,
                              QStringLiteral("確定刪除該筆資料.  Exit now?"),
                              this) == MessageBoxes::Answer::Yes)
        m_itemLines->deleteRecord();
}

void InvoiceWindow::cancelItemLineEdit()
{
    m_itemLines->cancel();
}

void InvoiceWindow::pickItem(int column)
{
    if (m_itemLineGrid->recordSetModel()->column(column).fieldName.toLower() !=
        QStringLiteral("item_id"))
        return;
    QueryPick pick(*m_connection, this);
    pick.setSearchSource(m_searchSource);
    pick.setTableName(QStringLiteral("INVOICE_ITEM"));
    pick.setIniSection(QStringLiteral("INVOICE_ITEM"));
    pick.setBaseDataSet(m_itemMaster.get());
    if (!pick.exec())
        return;
    // The change goes the way a typed one goes: the header's edit under the edit right, and on
    // an empty grid the first line, which needs the header's invoice number.
    if (!m_itemLineSource->edit())
        return;
    const QVariant code = pick.value(QStringLiteral("PROD_ID"));
    m_itemLines->fieldByName(QStringLiteral("ITEM_ID")).setAsString(code.toString());
}

void InvoiceWindow::showItemMaster()
{
    ItemRules::copyTaxItems(*m_commandStatement);
    ItemMasterWindow window(m_itemMasterSource, this);
    window.exec();
}

void InvoiceWindow::applyItemMasterChanges()
{
    // Each change of the master list stands on its own. One the database refuses stays
    // pending in the list: posting the corrected row applies it again, deleting a new row
    // drops it.
    m_itemMaster->applyUpdates();
}
