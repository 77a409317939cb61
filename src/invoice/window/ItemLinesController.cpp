#include "invoice/window/ItemLinesController.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/details/ItemMasterWindow.h"
#include "invoice/model/ItemRules.h"
#include "invoice/model/Records.h"
#include "lookup/QueryPick.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

ItemLinesController::ItemLinesController(Connection &connection, Sets sets, Sources sources,
                                         Statements statements, Controls controls)
    : m_connection(connection), m_sets(sets), m_sources(sources), m_statements(statements),
      m_controls(controls)
{
    connectGuarded(m_controls.itemLineGrid, &DBGrid::ellipsisClicked, m_controls.window,
                   [this](int column) { pickItem(column); });
    connectGuarded(m_controls.itemMasterButton, &QToolButton::clicked, m_controls.window,
                   [this] { showItemMaster(); });
    connectGuarded(m_controls.itemLineMenu->findChild<QAction *>(QStringLiteral("DeleteLine")),
                   &QAction::triggered, m_controls.window, [this] { deleteItemLine(); });
    connectGuarded(m_controls.itemLineMenu->findChild<QAction *>(QStringLiteral("CancelLine")),
                   &QAction::triggered, m_controls.window, [this] { m_sets.itemLines.cancel(); });
}

void ItemLinesController::requireNumberForNewLine()
{
    if (!m_sets.headers.fieldByName(Column::invoiceId).asString().isEmpty())
        return;
    // The box's own check tells the clerk what is missing when the focus leaves it.
    m_controls.invoiceNumberEdit->setFocus();
    throw EAbort();
}

void ItemLinesController::setNewLineDefaults()
{
    ItemRules::setNewLineDefaults(m_sets.headers, m_sets.itemLines);
}

void ItemLinesController::takeItemName(Field &itemCode)
{
    // Any code is accepted; one the master list does not know gets an empty name.
    const QString name = ItemRules::itemName(m_statements.itemName, itemCode.asString());
    m_sets.itemLines.fieldByName(Column::itemName).setAsString(name);
}

void ItemLinesController::deleteItemLine()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation,
                              QStringLiteral("確定刪除該筆資料.  Exit now?"),
                              m_controls.window) == MessageBoxes::Answer::Yes)
        m_sets.itemLines.deleteRecord();
}

void ItemLinesController::pickItem(int column)
{
    if (m_controls.itemLineGrid->recordSetModel()->column(column).fieldName.toLower() !=
        QStringLiteral("item_id"))
        return;
    QueryPick pick(m_connection, m_controls.window);
    pick.setSearchSource(m_sources.search);
    pick.setTableName(QStringLiteral("INVOICE_ITEM"));
    pick.setIniSection(QStringLiteral("INVOICE_ITEM"));
    pick.setBaseDataSet(&m_sets.itemMaster);
    if (!pick.exec())
        return;
    // The change goes the way a typed one goes: the header's edit under the edit right, and on
    // an empty grid the first line, which needs the header's invoice number.
    if (!m_sources.itemLines->edit())
        return;
    const QVariant code = pick.value(QStringLiteral("PROD_ID"));
    m_sets.itemLines.fieldByName(Column::itemId).setAsString(code.toString());
}

void ItemLinesController::showItemMaster()
{
    ItemRules::copyTaxItems(m_statements.command);
    ItemMasterWindow window(m_sources.itemMaster, m_controls.window);
    window.exec();
}

void ItemLinesController::applyItemMasterChanges()
{
    // Each change of the master list stands on its own. One the database refuses stays
    // pending in the list: posting the corrected row applies it again, deleting a new row
    // drops it.
    m_sets.itemMaster.applyUpdates();
}
