// The invoice window's amounts: every quantity or price recomputes its line, every posted or
// deleted line the header totals, a new tax kind every line, and a typed header tax the total.
#include "invoice/window/InvoiceWindow.h"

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
    connectGuarded(m_taxKindGroup, &DBRadioGroup::clicked, this,
                   [this](int index) { changeTaxKind(index); });
    connectGuarded(m_taxEdit, &DBEdit::exited, this, [this] { applyTypedTax(); });
}

void InvoiceWindow::recalcLine()
{
    CalcItemLine(*m_itemLines, taxKindInForce(), m_state.taxRate);
}

void InvoiceWindow::recalcTotals()
{
    CalcInvoiceTotals(*m_itemLines, *m_headers, taxKindInForce(), m_state.taxRate);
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
