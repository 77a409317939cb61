// The invoice window's amounts: every quantity or price recomputes its line, every posted or
// deleted line the header totals, a new tax kind every line, and a typed header tax the total.
#include "invoice/FrmCorvane.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "invoice/ModuleState.h"
#include "invoice/model/Amounts.h"
#include "widgets/DBEdit.h"
#include "widgets/DBRadioGroup.h"
#include "widgets/UserEntry.h"

TaxSelection TFormCorvane::taxKindInForce() const
{
    // What the radio group marks, never the column text.
    return Amounts::kindAt(bsSkinDBRadioGroup1->selectedIndex());
}

void TFormCorvane::wireAmounts()
{
    auto calcLine = [this](Field &) { CalcItemLine(*CDS_ItemSub, taxKindInForce(), ModuleState::TaxRate); };
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_QTY")).OnValidate = calcLine;
    CDS_ItemSub->fieldByName(QStringLiteral("ITEM_PRICE")).OnValidate = calcLine;
    // A line change writes the header totals, so the header must be editable first. The check
    // comes with the first key or the new line, so that a refusal leaves the line as it was.
    DS_ITEMSUB->BeforeAutoEdit = [this](DataSource &) { ensureHeaderEditing(); };
    CDS_ItemSub->BeforeInsert = [this](RecordSet &) { ensureHeaderEditing(); };
    CDS_ItemSub->BeforePost = [this](RecordSet &) { ensureHeaderEditing(); };
    CDS_ItemSub->BeforeDelete = [this](RecordSet &) { ensureHeaderEditing(); };
    auto totals = [this](RecordSet &) { CalcInvoiceTotals(*CDS_ItemSub, *CDS_InvoiceMaster, taxKindInForce(), ModuleState::TaxRate); };
    CDS_ItemSub->AfterPost = totals;
    CDS_ItemSub->AfterDelete = totals;

    connect(bsSkinDBRadioGroup1, &DBRadioGroup::clicked, this,
            [this](int index) { runUserEntry([&] { bsSkinDBRadioGroup1Click(index); }, this); });
    connect(DBEdit2, &DBEdit::exited, this, [this] { runUserEntry([this] { DBEdit2Exit(); }, this); });
}

void TFormCorvane::ensureHeaderEditing()
{
    if (CDS_InvoiceMaster->state() != DataSetState::Browse)
        return;
    dbSBtnEditClick(); // the edit button's own rights check
    CDS_InvoiceMaster->edit();
}

void TFormCorvane::bsSkinDBRadioGroup1Click(int index)
{
    try {
        Amounts::recalcForTaxKind(*CDS_ItemSub, *CDS_InvoiceMaster, Amounts::kindAt(index), ModuleState::TaxRate);
        m_taxKindShown = bsSkinDBRadioGroup1->valueAt(index);
    } catch (...) {
        // The lines keep the kind they were computed under; so does the header.
        CDS_InvoiceMaster->fieldByName(QStringLiteral("TAX_KIND")).setAsString(m_taxKindShown);
        throw;
    }
}

void TFormCorvane::DBEdit2Exit()
{
    Amounts::applyTypedTax(*CDS_InvoiceMaster, taxKindInForce());
}
