// The invoice window's events: every listener on its record sets, fields and data sources is
// added here, one for each event, and an event with more than one step calls a sequence whose
// body is the order of its steps. The parts and controllers offer the steps; none of them adds
// a listener of its own.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/WindowSetup.h"
#include "invoice/model/Records.h"
#include "invoice/window/DocumentLinksController.h"
#include "invoice/window/InvoiceStoreController.h"
#include "invoice/window/ItemLinesController.h"

void InvoiceWindow::wireEvents()
{
    // --- the header list
    RecordSet &header = *m_headers;
    header.AfterOpen.add([this](RecordSet &) { reloadDetails(); });
    header.AfterScroll.add([this](RecordSet &) { reloadDetails(); });
    // A refresh may leave another header where the current one stood.
    header.AfterRefresh.add([this](RecordSet &) { reloadDetails(); });
    header.OnNewRecord.add([this](RecordSet &) { setNewHeaderDefaults(); });
    header.BeforeEdit.add([this](RecordSet &) { refuseUnreadDetails(); });
    header.AfterEdit.add([this](RecordSet &) { m_store->rememberStoredKey(); });
    header.BeforePost.add([this](RecordSet &) { beforeHeaderPost(); });
    header.AfterPost.add([this](RecordSet &) { m_store->markHeaderStored(); });
    header.BeforeDelete.add([this](RecordSet &) { m_store->deleteInvoice(); });
    header.AfterDelete.add([this](RecordSet &) { afterHeaderDelete(); });
    header.BeforeCancel.add([this](RecordSet &) { m_store->giveBackHeldNumber(); });
    header.setPacketRecords(200);
    // Typing into a header's control is the edit command and takes the edit button's check.
    m_headerSource->BeforeAutoEdit.add([this](DataSource &) { editRecord(); });

    header.fieldByName(Column::invoiceDate).OnValidate.add([this](Field &f) {
        copyInvoiceDateToAccountDate(f);
    });
    header.fieldByName(Column::invoiceId).OnValidate.add([this](Field &f) {
        warnIfNumberRegistered(f);
    });
    header.fieldByName(Column::custId).OnValidate.add([this](Field &f) { takePartyDetails(f); });
    header.fieldByName(Column::businessNum).OnValidate.add([this](Field &f) {
        checkBusinessNum(f);
    });

    // --- the item lines and the item master list
    RecordSet &lines = *m_itemLines;
    m_itemLineSource->BeforeAutoEdit.add([this](DataSource &) { beforeLineAutoEdit(); });
    lines.BeforeInsert.add([this](RecordSet &) { beforeLineInsert(); });
    lines.OnNewRecord.add([this](RecordSet &) { m_itemLinesController->setNewLineDefaults(); });
    lines.BeforePost.add([this](RecordSet &) { ensureHeaderEditing(); });
    lines.BeforeDelete.add([this](RecordSet &) { ensureHeaderEditing(); });
    lines.AfterPost.add([this](RecordSet &) { recalcTotals(); });
    lines.AfterDelete.add([this](RecordSet &) { recalcTotals(); });
    lines.fieldByName(Column::itemId).OnValidate.add([this](Field &f) {
        m_itemLinesController->takeItemName(f);
    });
    lines.fieldByName(Column::itemQty).OnValidate.add([this](Field &) { recalcLine(); });
    lines.fieldByName(Column::itemPrice).OnValidate.add([this](Field &) { recalcLine(); });
    m_itemMaster->AfterPost.add(
        [this](RecordSet &) { m_itemLinesController->applyItemMasterChanges(); });
    m_itemMaster->AfterDelete.add(
        [this](RecordSet &) { m_itemLinesController->applyItemMasterChanges(); });

    // --- the linked documents: stored only with the header, and a browsed header reloads them
    // at the next move, so a change to them puts the header into edit first, as a line's does
    RecordSet &links = *m_linkedDocuments;
    m_linkedDocumentSource->BeforeAutoEdit.add([this](DataSource &) { ensureHeaderEditing(); });
    links.BeforeInsert.add([this](RecordSet &) { ensureHeaderEditing(); });
    links.BeforeDelete.add([this](RecordSet &) { ensureHeaderEditing(); });
    links.OnNewRecord.add([this](RecordSet &) { m_documentLinks->setNewLinkDefaults(); });
    links.BeforePost.add([this](RecordSet &) { m_store->dateLinkedDocument(); });
    // The linked documents are numbered by their place in the set; the number is never stored.
    links.OnCalcFields.add(
        [](RecordSet &set) { set.fieldByName(Column::recId).setAsInteger(set.recNo()); });

    // --- notices that cannot veto, and the controls' own signals
    connect(m_headerSource, &DataSource::dataChanged, this,
            [this](Field *) { onHeaderDataChange(); });
    connect(m_headerSource, &DataSource::rowsAppended, this, &InvoiceWindow::showFetchProgress);
    connect(m_headerSource, &DataSource::rowsInserted, this, &InvoiceWindow::showFetchProgress);
    wireDateEntry();
    wireAmounts();
    wireCommands();
    wireHeaderRules();
}

void InvoiceWindow::refuseUnreadDetails()
{
    // A header whose lines could not be read would be saved, and its totals computed, from
    // no lines at all: it is neither edited nor posted until its details have been read.
    if (m_detailsUnread)
        throw DataError(WindowSetup::DetailsUnreadText);
}

void InvoiceWindow::beforeHeaderPost()
{
    refuseUnreadDetails();
    checkHeaderBeforePost();
    // The last step, after every check that may still refuse the post.
    m_store->saveInvoice();
}

void InvoiceWindow::afterHeaderDelete()
{
    m_store->markHeaderStored();
    // An edit that took a range ends here as surely as by a cancel.
    m_store->giveBackHeldNumber();
}

void InvoiceWindow::beforeLineAutoEdit()
{
    // Typing into an empty grid starts its first line, which needs the header's invoice number
    // before the header is put into edit for it (on an empty header list that edit would start
    // a new header).
    if (m_itemLines->isEmpty())
        m_itemLinesController->requireNumberForNewLine();
    // A line change writes the header totals, so the header must be editable first; checked
    // with the first key, so that a refusal leaves the line as it was.
    ensureHeaderEditing();
}

void InvoiceWindow::beforeLineInsert()
{
    m_itemLinesController->requireNumberForNewLine();
    ensureHeaderEditing();
}
