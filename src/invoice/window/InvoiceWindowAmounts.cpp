// The invoice window's amounts: every quantity or price recomputes its line, every posted or
// deleted line the header totals, a new tax kind every line, and a typed header tax the total.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "invoice/model/Amounts.h"
#include "invoice/model/Records.h"
#include "widgets/DBEdit.h"
#include "widgets/DBRadioGroup.h"
#include "widgets/UserEntry.h"

TaxSelection InvoiceWindow::taxKindInForce() const
{
    // What the radio group marks, never the column text.
    return Amounts::kindAt(m_taxKindGroup->selectedIndex());
}

void InvoiceWindow::wireAmounts()
{
    auto calcLine = [this](Field &) {
        CalcItemLine(*m_itemLines, taxKindInForce(), m_state.taxRate);
    };
    m_itemLines->fieldByName(Column::itemQty).OnValidate.add(calcLine);
    m_itemLines->fieldByName(Column::itemPrice).OnValidate.add(calcLine);
    // A line change writes the header totals, so the header must be editable first. The check
    // comes with the first key or the new line, so that a refusal leaves the line as it was.
    m_itemLineSource->BeforeAutoEdit.add([this](DataSource &) { ensureHeaderEditing(); });
    m_itemLines->BeforeInsert.add([this](RecordSet &) { ensureHeaderEditing(); });
    m_itemLines->BeforePost.add([this](RecordSet &) { ensureHeaderEditing(); });
    m_itemLines->BeforeDelete.add([this](RecordSet &) { ensureHeaderEditing(); });
    auto totals = [this](RecordSet &) {
        CalcInvoiceTotals(*m_itemLines, *m_headers, taxKindInForce(), m_state.taxRate);
    };
    m_itemLines->AfterPost.add(totals);
    m_itemLines->AfterDelete.add(totals);

    connectGuarded(m_taxKindGroup, &DBRadioGroup::clicked, this,
                   [this](int index) { changeTaxKind(index); });
    connectGuarded(m_taxEdit, &DBEdit::exited, this, [this] { applyTypedTax(); });
}

void InvoiceWindow::ensureHeaderEditing()
{
    if (m_headers->state() != DataSetState::Browse)
        return;
    editRecord(); // the edit button's own rights check
    m_headers->edit();
}

void InvoiceWindow::changeTaxKind(int index)
{
    try {
        Amounts::recalcForTaxKind(*m_itemLines, *m_headers, Amounts::kindAt(index),
                                  m_state.taxRate);
        m_taxKindShown = m_taxKindGroup->valueAt(index);
    } catch (...) {
        // The lines keep the kind they were computed under; so does the header.
        m_headers->fieldByName(Column::taxKind).setAsString(m_taxKindShown);
        throw;
    }
}

void InvoiceWindow::applyTypedTax()
{
    Amounts::applyTypedTax(*m_headers, taxKindInForce());
}
