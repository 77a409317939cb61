// The invoice window's record sets and their life: what each is filled from, what it shows
// through, the creation step, and the header list with the details of its current header.
#include "invoice/window/InvoiceWindow.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/HostFolder.h"
#include "data/LogCategories.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/WindowSetup.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "invoice/store/ModuleState.h"
#include "invoice/window/DocumentLinksController.h"
#include "invoice/window/InvoiceStoreController.h"
#include "invoice/window/ItemLinesController.h"
#include "widgets/UserEntry.h"

#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

// Detail sets are small: read them whole so that no cursor stays open between moves.
constexpr int WholeSet = 1 << 30;

std::unique_ptr<RecordSet> makeSet(const QString &name, const FieldDefs &defs, Provider *provider)
{
    auto set = std::make_unique<RecordSet>(name);
    if (!defs.isEmpty())
        set->setFieldDefs(defs);
    set->setProvider(provider);
    return set;
}

} // namespace

InvoiceWindow::InvoiceWindow(QWidget *parent, ModuleState &state)
    : MaintenanceWindow(parent), m_state(state)
{
    setObjectName(WindowSetup::FormName);
    setWindowTitle(WindowSetup::Caption);
    buildRecordSets();
    buildLayout();
    wireEvents();
    // The last step of building: the main connection and the item master list.
    m_connection->open();
    m_itemMaster->open();
}

InvoiceWindow::~InvoiceWindow()
{
    // Record sets and statements go before the connections they use.
    m_searchSource->setDataSet(nullptr);
    m_headerSource->setDataSet(nullptr);
    for (auto *set :
         {&m_headers, &m_linkedDocuments, &m_itemLines, &m_itemMaster, &m_candidateDocuments,
          &m_storedHeaderCheck, &m_customers, &m_suppliers, &m_settings, &m_documentPickList})
        set->reset();
    m_commandStatement.reset();
    m_itemNameQuery.reset();
}

void InvoiceWindow::buildRecordSets()
{
    m_connection = std::make_unique<Connection>(QStringLiteral("Brisca"));
    m_saveConnection = std::make_unique<Connection>(QStringLiteral("Brisca"));
    Connection &main = *m_connection;
    m_headerProvider = std::make_unique<Provider>(main, WindowSetup::HeaderListSql, true);
    m_headerProvider->setSeekableList(WindowSetup::HeaderListSeeking);
    m_linkedDocumentProvider =
        std::make_unique<Provider>(main, QStringLiteral("select * from OUTVOICE_SUB"), true);
    m_itemLineProvider =
        std::make_unique<Provider>(main, QStringLiteral("select * from OUTVOICE_ITEMSUB"), true);
    m_itemMasterProvider = std::make_unique<Provider>(
        main, QStringLiteral("select PROD_ID,PROD_NAME from INVOICE_ITEM\r\norder by PROD_ID"),
        false);
    m_itemMasterProvider->setUpdateTable(QStringLiteral("INVOICE_ITEM"),
                                         {QStringLiteral("PROD_ID")});
    m_queryProvider = std::make_unique<Provider>(main, QString(), true);
    m_customerProvider = std::make_unique<Provider>(
        main, QStringLiteral("select * from CUSTOMER\r\nORDER BY CUST_ID"), false);
    m_supplierProvider = std::make_unique<Provider>(
        main, QStringLiteral("select * from PROVIDER order by PROVIDER_ID"), true);

    m_headers = makeSet(QStringLiteral("CDS_InvoiceMaster"), Records::invoiceMaster(),
                        m_headerProvider.get());
    m_linkedDocuments = makeSet(QStringLiteral("CDS_InvoiceSub"), Records::invoiceSub(),
                                m_linkedDocumentProvider.get());
    m_itemLines =
        makeSet(QStringLiteral("CDS_ItemSub"), Records::itemSub(), m_itemLineProvider.get());
    m_itemMaster = makeSet(QStringLiteral("CDS_InvoiceItem"), Records::invoiceItem(),
                           m_itemMasterProvider.get());
    m_candidateDocuments = makeSet(QStringLiteral("CDS_Query"), {}, m_queryProvider.get());
    m_storedHeaderCheck = makeSet(QStringLiteral("CDS_Query2"), {}, m_queryProvider.get());
    m_customers =
        makeSet(QStringLiteral("CDS_SearchCust"), Records::customer(), m_customerProvider.get());
    m_suppliers = makeSet(QStringLiteral("CDS_Fac"), Records::provider(), m_supplierProvider.get());
    m_settings = makeSet(QStringLiteral("aCDS"), {}, nullptr);
    m_documentPickList = makeSet(QStringLiteral("ClientDataSet1"), {}, nullptr);
    for (RecordSet *details : {m_linkedDocuments.get(), m_itemLines.get(), m_itemMaster.get()})
        details->setPacketRecords(WholeSet);

    m_commandStatement = std::make_unique<Statement>(main);
    m_itemNameQuery = std::make_unique<Statement>(main);

    m_headerSource = mainSource();
    m_headerSource->setDataSet(m_headers.get());
    m_linkedDocumentSource = new DataSource(m_linkedDocuments.get(), this);
    m_itemLineSource = new DataSource(m_itemLines.get(), this);
    m_documentPickSource = new DataSource(m_documentPickList.get(), this);
    m_itemMasterSource = new DataSource(m_itemMaster.get(), this);
    m_searchSource = new DataSource(m_headers.get(), this);
}

// Every listener of the window's events is added here, and an event calls its listeners in the
// order they were added. The orders that matter:
// - the unread-details guard comes first: a header whose details could not be read is refused
//   before any other check of its edit or post runs;
// - the item lines before the amounts: a new line, or the first key in an empty grid, needs the
//   header's invoice number before the header is put into edit for it (on an empty header list
//   that edit would start a new header);
// - the header rules before the store: the save is the last step before a header is posted,
//   after the checks that may still refuse it.
void InvoiceWindow::wireEvents()
{
    guardUnreadDetails();
    m_headers->AfterOpen.add([this](RecordSet &) { reloadDetails(); });
    m_headers->AfterScroll.add([this](RecordSet &) { reloadDetails(); });
    // A refresh may leave another header where the current one stood.
    m_headers->AfterRefresh.add([this](RecordSet &) { reloadDetails(); });
    m_headers->OnNewRecord.add([this](RecordSet &) { setNewHeaderDefaults(); });
    m_headers->setPacketRecords(200);
    // The linked documents are numbered by their place in the set; the number is never stored.
    m_linkedDocuments->OnCalcFields.add(
        [](RecordSet &set) { set.fieldByName(Column::recId).setAsInteger(set.recNo()); });
    connect(m_headerSource, &DataSource::dataChanged, this,
            [this](Field *) { onHeaderDataChange(); });
    connect(m_headerSource, &DataSource::rowsAppended, this, &InvoiceWindow::showFetchProgress);
    connect(m_headerSource, &DataSource::rowsInserted, this, &InvoiceWindow::showFetchProgress);
    wireDateEntry();
    wireItemLines();
    wireAmounts();
    wireDocumentLinking();
    wireCommands();
    wireHeaderRules();
    wireStore();
}

void InvoiceWindow::wireDocumentLinking()
{
    m_documentLinks = std::make_unique<DocumentLinksController>(
        this,
        DocumentLinksController::Sets{*m_headers, *m_linkedDocuments, *m_candidateDocuments,
                                      *m_documentPickList},
        DocumentLinksController::Sources{m_linkedDocumentSource, m_documentPickSource},
        m_linkDocumentsButton, [this] { ensureHeaderEditing(); });
}

void InvoiceWindow::wireItemLines()
{
    m_itemLinesController = std::make_unique<ItemLinesController>(
        *m_connection, ItemLinesController::Sets{*m_headers, *m_itemLines, *m_itemMaster},
        ItemLinesController::Sources{m_itemLineSource, m_itemMasterSource, m_searchSource},
        ItemLinesController::Statements{*m_commandStatement, *m_itemNameQuery},
        ItemLinesController::Controls{this, m_invoiceNumberEdit, m_itemLineGrid, m_itemMasterButton,
                                      m_itemLineMenu});
}

void InvoiceWindow::wireStore()
{
    m_store = std::make_unique<InvoiceStoreController>(
        *m_connection, *m_saveConnection, m_state,
        InvoiceStoreController::Sets{*m_headers, *m_linkedDocuments, *m_itemLines},
        InvoiceStoreController::Controls{this, m_takeNumberButton, m_voidLabel, m_voidFlagEdit,
                                         m_invoiceDatePicker, m_voucherKindBox},
        InvoiceStoreController::Window{[this] { return dateBoxText(); },
                                       [this](const char *column) { checkRight(column); }});
}

void InvoiceWindow::onCreate()
{
    MaintenanceWindow::onCreate();
    m_state.taxRate =
        WindowSetup::readTaxRate(*m_settings, hostFilePath(QStringLiteral("Pelmont.Dat")));
    WindowSetup::registerForm(*m_connection, formName(), windowTitle());
    if (!m_headers->active())
        m_headers->open();
    showFetchProgress();
    m_documentPickList->setFieldDefs(Records::billPick());
    m_documentPickList->createDataSet();
}

void InvoiceWindow::reloadDetails()
{
    m_detailsUnread = true;
    WindowSetup::reloadDetails(*m_headers, *m_linkedDocuments, *m_itemLines);
    m_detailsUnread = false;
}

void InvoiceWindow::guardUnreadDetails()
{
    // A header whose lines could not be read would be saved, and its totals computed, from
    // no lines at all: it is neither edited nor posted until its details have been read.
    const auto refuse = [this] {
        if (m_detailsUnread)
            throw DataError(WindowSetup::DetailsUnreadText);
    };
    m_headers->BeforeEdit.add([refuse](RecordSet &) { refuse(); });
    m_headers->BeforePost.add([refuse](RecordSet &) { refuse(); });
}

void InvoiceWindow::setNewHeaderDefaults()
{
    WindowSetup::setNewHeaderDefaults(*m_headers, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        m_invoiceDateEdit->setText(DateEntry::formatDate(now.date()));
        const QSignalBlocker quiet(m_invoiceDatePicker);
        m_invoiceDatePicker->setDateTime(now);
    });
}

void InvoiceWindow::onStateChange()
{
    MaintenanceWindow::onStateChange();
    if (m_headers && m_headers->state() == DataSetState::Insert) {
        // The number box, left for the date by the window itself, has not been the new header's
        // yet.
        m_numberBoxEntered = false;
        m_invoiceDateEdit->setFocus();
    }
}

void InvoiceWindow::onHeaderDataChange()
{
    // The entry mirrors the header's date; a text its mask cannot take is dropped quietly.
    if (!m_headers || !m_headers->active())
        return;
    // Every change of the header passes here (each line posted rewrites the totals): the box
    // is rewritten only when the date differs, or a screen reader would hear it every time.
    try {
        const QString date = m_headers->fieldByName(Column::invoiceDate).asString();
        if (m_invoiceDateEdit->text() != date)
            m_invoiceDateEdit->setText(date);
    } catch (const std::exception &error) {
        qCWarning(lcInvoice, "the date entry could not follow the header's date: %s", error.what());
    }
    if (m_headers->state() == DataSetState::Browse)
        m_taxKindShown = m_headers->fieldByName(Column::taxKind).asString();
}

void InvoiceWindow::showFetchProgress()
{
    if (!m_headers || m_headers->fetchComplete()) {
        setStatusExtra(QString());
        return;
    }
    setStatusExtra(QStringLiteral("已載入 %1 筆...").arg(m_headers->fetchedCount()));
}

void InvoiceWindow::done(int result)
{
    // A pending header is cancelled through the normal cancel path, so that its cancel
    // reaction runs (and gives back any number range it holds) before the window goes.
    if (m_headers && m_headers->active())
        runUserEntry([this] { m_headers->cancel(); }, this);
    // A range taken for a header that is no longer being edited (deleted while in edit) must
    // not stay held for good either.
    runUserEntry([this] { m_store->giveBackHeldNumber(); }, this);
    MaintenanceWindow::done(result);
}
