// The invoice window's record sets and their life: what each is filled from, what it shows
// through, the creation step, and the header list with the details of its current header.
#include "invoice/window/InvoiceWindow.h"

#include "data/Connection.h"
#include "data/DataSource.h"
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
    buildControllers();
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

void InvoiceWindow::buildControllers()
{
    m_documentLinks = std::make_unique<DocumentLinksController>(
        this,
        DocumentLinksController::Sets{*m_headers, *m_linkedDocuments, *m_candidateDocuments,
                                      *m_documentPickList},
        DocumentLinksController::Sources{m_documentPickSource}, m_linkDocumentsButton);
    m_itemLinesController = std::make_unique<ItemLinesController>(
        *m_connection, ItemLinesController::Sets{*m_headers, *m_itemLines, *m_itemMaster},
        ItemLinesController::Sources{m_itemLineSource, m_itemMasterSource, m_searchSource},
        ItemLinesController::Statements{*m_commandStatement, *m_itemNameQuery},
        ItemLinesController::Controls{this, m_invoiceNumberEdit, m_itemLineGrid, m_itemMasterButton,
                                      m_itemLineMenu});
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
    // A notice's slot lets nothing through to Qt's signal machinery.
    try {
        const QString date = m_headers->fieldByName(Column::invoiceDate).asString();
        if (m_invoiceDateEdit->text() != date)
            m_invoiceDateEdit->setText(date);
        if (m_headers->state() == DataSetState::Browse)
            m_taxKindShown = m_headers->fieldByName(Column::taxKind).asString();
    } catch (const std::exception &error) {
        qCWarning(lcInvoice, "the window could not follow the header: %s", error.what());
    }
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
