// The invoice window's item lines: a line needs the header's invoice number, a new line takes
// its defaults from the header, an item code brings its name from the item master list, and
// the grid's menu deletes or abandons the current line.
#include "invoice/FrmCorvane.h"

#include "data/Errors.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "widgets/DBEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QMenu>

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
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_ID")).OnValidate = [this](Field &sender) { CDS_ItemSubITEM_IDValidate(sender); };

    connect(PopupMenu1->findChild<QAction *>(QStringLiteral("DeleteLine")), &QAction::triggered, this,
            [this] { runUserEntry([this] { N1Click(); }, this); });
    connect(PopupMenu1->findChild<QAction *>(QStringLiteral("CancelLine")), &QAction::triggered, this,
            [this] { runUserEntry([this] { N2Click(); }, this); });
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
    const RecordSet &header = *CDS_InvoiceMaster;
    RecordSet &lines = *CDS_ItemSub;
    auto copy = [&](const QString &name) { lines.fieldByName(name).setAsString(header.fieldByName(name).asString()); };
    // Quantity and price each recompute the line as they are set, price still empty the first time.
    copy(QStringLiteral("INVOICE_ID"));
    copy(QStringLiteral("BILL_FLAG"));
    lines.fieldByName(QStringLiteral("ITEM_QTY")).setAsFloat(1);
    lines.fieldByName(QStringLiteral("ITEM_PRICE")).setAsFloat(0);
    lines.fieldByName(QStringLiteral("ITEM_AMT")).setAsFloat(0);
    copy(QStringLiteral("BILLID"));
}

void TFormCorvane::CDS_ItemSubITEM_IDValidate(Field &sender)
{
    // Any code is accepted; one the master list does not know gets an empty name.
    Statement &query = *SQLQuery3;
    query.close();
    query.clear();
    query.add(QStringLiteral("select PROD_ID, PROD_NAME from INVOICE_ITEM where PROD_ID = :PROD_ID"));
    query.setParam(QStringLiteral("PROD_ID"), sender.asString());
    query.open();
    const QString name = query.next() ? query.value(QStringLiteral("PROD_NAME")).toString() : QString();
    query.close();
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_NAME")).setAsString(name);
}

void TFormCorvane::N1Click()
{
    if (MessageBoxes::skinned(MessageBoxes::Kind::Confirmation, QStringLiteral("確定刪除該筆資料.  Exit now?"), this) ==
        MessageBoxes::Answer::Yes)
        CDS_ItemSub->deleteRecord();
}

void TFormCorvane::N2Click()
{
    CDS_ItemSub->cancel();
}
