// The invoice window's item lines: a line needs the header's invoice number, a new line takes
// its defaults from the header, an item code brings its name from the item master list (typed
// or picked), and the grid's menu deletes or abandons the current line. The item master list
// itself is kept in its own window, every change applied to the database as it is made.
#include "invoice/InvoiceWindow.h"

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
    // The number check comes before the header's own preparation for a line change, so that a
    // header without a number is not put into edit for a line that cannot exist.
    auto headerReady = m_itemLines->BeforeInsert;
    m_itemLines->BeforeInsert = [this, headerReady](RecordSet &set) {
        requireNumberForNewLine();
        if (headerReady)
            headerReady(set);
    };
    // Typing into an empty grid starts its first line: the number check comes before the
    // header is put into edit (on an empty header list that edit would start a new header).
    auto typingReady = m_itemLineSource->BeforeAutoEdit;
    m_itemLineSource->BeforeAutoEdit = [this, typingReady](DataSource &source) {
        if (m_itemLines->isEmpty())
            requireNumberForNewLine();
        if (typingReady)
            typingReady(source);
    };
    m_itemLines->OnNewRecord = [this](RecordSet &) { setNewLineDefaults(); };
    m_itemLines->fieldByName(QStringLiteral("ITEM_ID")).OnValidate = [this](Field &itemCode) { takeItemName(itemCode); };

    connect(m_itemLineGrid, &DBGrid::ellipsisClicked, this, &InvoiceWindow::pickItem);
    connect(m_itemMasterButton, &QToolButton::clicked, this, [this] { runUserEntry([this] { showItemMaster(); }, this); });
    m_itemMaster->AfterPost = [this](RecordSet &) { applyItemMasterChanges(); };
    m_itemMaster->AfterDelete = [this](RecordSet &) { applyItemMasterChanges(); };

    connect(m_itemLineMenu->findChild<QAction *>(QStringLiteral("DeleteLine")), &QAction::triggered, this,
            [this] { runUserEntry([this] { deleteItemLine(); }, this); });
    connect(m_itemLineMenu->findChild<QAction *>(QStringLiteral("CancelLine")), &QAction::triggered, this,
            [this] { runUserEntry([this] { cancelItemLineEdit(); }, this); });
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
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation, QStringLiteral("確定刪除該筆資料.  Exit now?"), this) ==
        MessageBoxes::Answer::Yes)
        m_itemLines->deleteRecord();
}

void InvoiceWindow::cancelItemLineEdit()
{
    m_itemLines->cancel();
}

void InvoiceWindow::pickItem(int column)
{
    if (m_itemLineGrid->recordSetModel()->column(column).fieldName.toLower() != QStringLiteral("item_id"))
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
