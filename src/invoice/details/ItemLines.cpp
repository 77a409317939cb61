// The invoice window's item lines: a line needs the header's invoice number, a new line takes
// its defaults from the header, an item code brings its name from the item master list (typed
// or picked), and the grid's menu deletes or abandons the current line. The item master list
// itself is kept in its own window, every change applied to the database as it is made.
#include "invoice/FrmCorvane.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "invoice/details/FrmItem.h"
#include "invoice/model/ItemRules.h"
#include "lookup/Getdata.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

void TFormCorvane::wireItemLines()
{
    // The number check comes before the header's own preparation for a line change, so that a
    // header without a number is not put into edit for a line that cannot exist.
    auto headerReady = CDS_ItemSub->BeforeInsert;
    CDS_ItemSub->BeforeInsert = [this, headerReady](RecordSet &set) {
        CDS_ItemSubBeforeInsert();
        if (headerReady)
            headerReady(set);
    };
    CDS_ItemSub->OnNewRecord = [this](RecordSet &) { CDS_ItemSubNewRecord(); };
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_ID")).OnValidate = [this](Field &sender) {
        CDS_ItemSubITEM_IDValidate(sender);
    };

    connect(DBGrid2, &DBGrid::ellipsisClicked, this, &TFormCorvane::DBGrid2EditButtonClick);
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { runUserEntry([this] { SpeedButton3Click(); }, this); });
    CDS_InvoiceItem->AfterPost = [this](RecordSet &) { CDS_InvoiceItemApply(); };
    CDS_InvoiceItem->AfterDelete = [this](RecordSet &) { CDS_InvoiceItemApply(); };

    connect(PopupMenu1->findChild<QAction *>(QStringLiteral("DeleteLine")), &QAction::triggered,
            this, [this] { runUserEntry([this] { N1Click(); }, this); });
    connect(PopupMenu1->findChild<QAction *>(QStringLiteral("CancelLine")), &QAction::triggered,
            this, [this] { runUserEntry([this] { N2Click(); }, this); });
}

void TFormCorvane::CDS_ItemSubBeforeInsert()
{
    if (!CDS_InvoiceMaster->fieldByName(QStringLiteral("INVOICE_ID")).asString().isEmpty())
        return;
    // The box's own check tells the clerk what is missing when the focus leaves it.
    bsSkinDBEdit1->setFocus();
    throw EAbort();
}

void TFormCorvane::CDS_ItemSubNewRecord()
{
    ItemRules::setNewLineDefaults(*CDS_InvoiceMaster, *CDS_ItemSub);
}

void TFormCorvane::CDS_ItemSubITEM_IDValidate(Field &sender)
{
    // Any code is accepted; one the master list does not know gets an empty name.
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_NAME")).setAsString(ItemRules::itemName(*SQLQuery3, sender.asString()));
}

void TFormCorvane::N1Click()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation,
                              QStringLiteral("確定刪除該筆資料.  Exit now?"),
                              this) == MessageBoxes::Answer::Yes)
        CDS_ItemSub->deleteRecord();
}

void TFormCorvane::N2Click()
{
    CDS_ItemSub->cancel();
}

void TFormCorvane::DBGrid2EditButtonClick(int column)
{
    if (DBGrid2->recordSetModel()->column(column).fieldName.toLower() != QStringLiteral("item_id"))
        return;
    Getdata pick(*SQLConnection1, this);
    pick.setSearchSource(DS_Search);
    pick.setTableName(QStringLiteral("INVOICE_ITEM"));
    pick.setIniSection(QStringLiteral("INVOICE_ITEM"));
    pick.setBaseDataSet(CDS_InvoiceItem.get());
    if (!pick.Execute())
        return;
    // An empty grid starts its first line here, which needs the header's invoice number.
    CDS_ItemSub->edit();
    QVariant code;
    pick.GetValue(QStringLiteral("PROD_ID"), code);
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_ID")).setAsString(code.toString());
}

void TFormCorvane::SpeedButton3Click()
{
    ItemRules::copyTaxItems(*SQLQuery1);
    TFormITEM FormITEM(DS_ITEM, this);
    FormITEM.exec();
}

void TFormCorvane::CDS_InvoiceItemApply()
{
    // Each change of the master list stands on its own. One the database refuses stays
    // pending in the list: posting the corrected row applies it again, deleting a new row
    // drops it.
    CDS_InvoiceItem->applyUpdates();
}
