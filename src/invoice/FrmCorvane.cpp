/*
 * Builds the invoice window on the maintenance base: connections, providers and record sets first,
 * then the layout, the event wiring and the first opening. Opening or moving in the header set
 * reloads its two detail sets. The document date is held by a text entry, a picker and the header
 * record; each handler passes a change on to the others, and signal blockers keep the picker from
 * answering back. FormCreate later reads the shared tax rate and opens the header list, whose
 * loading progress appears in the status line.
 */
#include "invoice/FrmCorvane.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/HostFolder.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/ModuleState.h"
#include "invoice/WindowSetup.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "widgets/DBEdit.h"
#include "widgets/FocusKeys.h"
#include "widgets/UserEntry.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

// Detail sets are small: read them whole so that no cursor stays open between moves.
constexpr int WholeSet = 1 << 30;

// Without definitions the set's fields are left undeclared. A null provider gives a set with no
// query behind it, as for aCDS and ClientDataSet1.
std::unique_ptr<RecordSet> makeSet(const QString &name, const FieldDefs &defs, Provider *provider)
{
    auto set = std::make_unique<RecordSet>(name);
    if (!defs.isEmpty())
        set->setFieldDefs(defs);
    set->setProvider(provider);
    return set;
}

} // namespace

// wireEvents attaches to the sets and to the date controls, so both must exist before it runs.
TFormCorvane::TFormCorvane(QWidget *parent) : TFormBaseData(parent)
{
    setObjectName(WindowSetup::FormName);
    setWindowTitle(WindowSetup::Caption);
    buildRecordSets();
    buildLayout();
    wireEvents();
    // The last step of building: the main connection and the item master list.
    SQLConnection1->open();
    // Only the item list is opened here; the header list waits for FormCreate.
    CDS_InvoiceItem->open();
}

TFormCorvane::~TFormCorvane()
{
    // Record sets and statements go before the connections they use.
    DS_Search->setDataSet(nullptr);
    // Both sources let go of the header set before the loop below destroys it.
    DataSource1->setDataSet(nullptr);
    // Explicit resets keep the order of destruction independent of the order in which the members
    // are declared.
    for (auto *set : {&CDS_InvoiceMaster, &CDS_InvoiceSub, &CDS_ItemSub, &CDS_InvoiceItem, &CDS_Query, &CDS_Query2,
                      &CDS_SearchCust, &CDS_Fac, &aCDS, &ClientDataSet1})
        set->reset();
    SQLQuery1.reset();
    SQLQuery3.reset();
}

// Builds from the bottom up: providers refer to the connection, sets hold a plain pointer to their
// provider, and sources one to their set. Each must exist before its user is made.
void TFormCorvane::buildRecordSets()
{
    SQLConnection1 = std::make_unique<Connection>(QStringLiteral("Brisca"));
    SQLConnection2 = std::make_unique<Connection>(QStringLiteral("Brisca"));
    Connection &main = *SQLConnection1;
    DSP_InvoiceMaster = std::make_unique<Provider>(main, WindowSetup::HeaderListSql, true);
    DSPInvoiceSub = std::make_unique<Provider>(main, QStringLiteral("select * from OUTVOICE_SUB"), true);
    DSPItemSub = std::make_unique<Provider>(main, QStringLiteral("select * from OUTVOICE_ITEMSUB"), true);
    DSP_InvoiceItem = std::make_unique<Provider>(main, QStringLiteral("select PROD_ID,PROD_NAME from INVOICE_ITEM\r\norder by PROD_ID"), false);
    DSP_InvoiceItem->setUpdateTable(QStringLiteral("INVOICE_ITEM"), {QStringLiteral("PROD_ID")});
    DSP_Query = std::make_unique<Provider>(main, QString(), true);
    dsp_searchcust = std::make_unique<Provider>(main, QStringLiteral("select * from CUSTOMER\r\nORDER BY CUST_ID"), false);
    DSP_Fac = std::make_unique<Provider>(main, QStringLiteral("select * from PROVIDER order by PROVIDER_ID"), true);

    CDS_InvoiceMaster = makeSet(QStringLiteral("CDS_InvoiceMaster"), Records::invoiceMaster(), DSP_InvoiceMaster.get());
    CDS_InvoiceSub = makeSet(QStringLiteral("CDS_InvoiceSub"), Records::invoiceSub(), DSPInvoiceSub.get());
    CDS_ItemSub = makeSet(QStringLiteral("CDS_ItemSub"), Records::itemSub(), DSPItemSub.get());
    CDS_InvoiceItem = makeSet(QStringLiteral("CDS_InvoiceItem"), Records::invoiceItem(), DSP_InvoiceItem.get());
    CDS_Query = makeSet(QStringLiteral("CDS_Query"), {}, DSP_Query.get());
    // Shares its provider with CDS_Query, so a change to that provider affects both sets.
    CDS_Query2 = makeSet(QStringLiteral("CDS_Query2"), {}, DSP_Query.get());
    CDS_SearchCust = makeSet(QStringLiteral("CDS_SearchCust"), Records::customer(), dsp_searchcust.get());
    CDS_Fac = makeSet(QStringLiteral("CDS_Fac"), Records::provider(), DSP_Fac.get());
    aCDS = makeSet(QStringLiteral("aCDS"), {}, nullptr);
    ClientDataSet1 = makeSet(QStringLiteral("ClientDataSet1"), {}, nullptr);
    for (RecordSet *details : {CDS_InvoiceSub.get(), CDS_ItemSub.get(), CDS_InvoiceItem.get()})
        details->setPacketRecords(WholeSet);

    SQLQuery1 = std::make_unique<Statement>(main);
    SQLQuery3 = std::make_unique<Statement>(main);

    DataSource1->setDataSet(CDS_InvoiceMaster.get());
    DataSource2 = new DataSource(CDS_InvoiceSub.get(), this);
    DS_ITEMSUB = new DataSource(CDS_ItemSub.get(), this);
    DataSource3 = new DataSource(ClientDataSet1.get(), this);
    DS_ITEM = new DataSource(CDS_InvoiceItem.get(), this);
    DS_Search = new DataSource(CDS_InvoiceMaster.get(), this);
}

void TFormCorvane::wireEvents()
{
    // Set while the header set is still closed, so its first opening in FormCreate already loads
    // the details.
    CDS_InvoiceMaster->AfterOpen = [this](RecordSet &) { CDS_InvoiceMasterDetailReload(); };
    CDS_InvoiceMaster->AfterScroll = [this](RecordSet &) { CDS_InvoiceMasterDetailReload(); };
    CDS_InvoiceMaster->OnNewRecord = [this](RecordSet &) { CDS_InvoiceMasterNewRecord(); };
    // Headers arrive in packets of 200, unlike the details, which is why there is progress to
    // show.
    CDS_InvoiceMaster->setPacketRecords(200);
    // The linked documents are numbered by their place in the set; the number is never stored.
    CDS_InvoiceSub->OnCalcFields = [](RecordSet &set) { set.fieldByName(QStringLiteral("REC_ID")).setAsInteger(set.recNo()); };
    connect(DataSource1, &DataSource::dataChanged, this, [this](Field *) { DataSource1DataChange(); });
    connect(DataSource1, &DataSource::rowsAppended, this, &TFormCorvane::showFetchProgress);
    wireDateEntry();
    wireAmounts();
    wireItemLines(); // after the amounts: it chains onto their line events
    wireValidation();
}

void TFormCorvane::wireDateEntry()
{
    FocusKeys::onFocusOut(MaskEdit1, [this] { runUserEntry([this] { MaskEdit1Exit(); }, this); });
    connect(DateTimePicker1, &QDateTimeEdit::dateChanged, this,
            [this] { runUserEntry([this] { DateTimePicker1Change(); }, this); });
}

// The text is checked before anything is changed: if requireEntryDate throws, the picker and the
// record keep their old date.
void TFormCorvane::MaskEdit1Exit()
{
    const QString text = dateBoxText();
    const QDate date = DateEntry::requireEntryDate(text);
    {
        // Without the blocker the picker's dateChanged would run DateTimePicker1Change, which
        // rewrites the entry and stores the date a second time. The braces end the blocking before
        // the store.
        const QSignalBlocker quiet(DateTimePicker1);
        // Only the date is replaced; a picker standing at 14:30 stays at 14:30.
        DateTimePicker1->setDateTime(QDateTime(date, DateTimePicker1->time()));
    }
    DateEntry::storeDate(*DataSource1, text);
}

void TFormCorvane::DateTimePicker1Change()
{
    // The entry must be set first, because the next line stores what dateBoxText reads back from
    // it. Setting the text causes no focus-out, so MaskEdit1Exit does not run.
    MaskEdit1->setText(DateEntry::formatDate(DateTimePicker1->date()));
    DateEntry::storeDate(*DataSource1, dateBoxText());
}

QString TFormCorvane::dateBoxText() const
{
    return DateEntry::entryText(MaskEdit1->displayText());
}

// Called inside the guard of create, so an exception in one step skips the later ones: if reading
// the tax rate throws, the header list is not opened here.
void TFormCorvane::FormCreate()
{
    TFormBaseData::FormCreate();
    ModuleState::TaxRate = WindowSetup::readTaxRate(*aCDS, hostFilePath(QStringLiteral("Pelmont.Dat")));
    WindowSetup::registerForm(*SQLConnection1, formName(), windowTitle());
    if (!CDS_InvoiceMaster->active())
        CDS_InvoiceMaster->open();
    // Sets the status line right after opening, without waiting for a rowsAppended signal.
    showFetchProgress();
    ClientDataSet1->setFieldDefs(Records::billPick());
    // The set is created from the field definitions given just before, so the two calls cannot
    // change places.
    ClientDataSet1->createDataSet();
}

void TFormCorvane::CDS_InvoiceMasterDetailReload()
{
    WindowSetup::reloadDetails(*CDS_InvoiceMaster, *CDS_InvoiceSub, *CDS_ItemSub);
}

void TFormCorvane::CDS_InvoiceMasterNewRecord()
{
    WindowSetup::setNewHeaderDefaults(*CDS_InvoiceMaster, [this] {
        // One reading of the clock serves both controls, so they cannot show different days around
        // midnight.
        const QDateTime now = QDateTime::currentDateTime();
        MaskEdit1->setText(DateEntry::formatDate(now.date()));
        // Keeps the picker from storing its date into the record while the defaults are still
        // being set.
        const QSignalBlocker quiet(DateTimePicker1);
        DateTimePicker1->setDateTime(now);
    });
}

void TFormCorvane::DataSource1StateChange()
{
    TFormBaseData::DataSource1StateChange();
    // A new document starts with the cursor in its date entry.
    if (CDS_InvoiceMaster && CDS_InvoiceMaster->state() == DataSetState::Insert)
        MaskEdit1->setFocus();
}

void TFormCorvane::DataSource1DataChange()
{
    // The entry mirrors the header's date; a text its mask cannot take is dropped quietly.
    if (!CDS_InvoiceMaster || !CDS_InvoiceMaster->active())
        return;
    // An exception leaves the entry's text to one side and lets the tax kind below still be noted.
    try {
        MaskEdit1->setText(CDS_InvoiceMaster->fieldByName(QStringLiteral("INVOICE_DATE")).asString());
    } catch (const std::exception &) {
    }
    // Noted only while browsing, so during an edit or insert it keeps the value from before the
    // change.
    if (CDS_InvoiceMaster->state() == DataSetState::Browse)
        m_taxKindShown = CDS_InvoiceMaster->fieldByName(QStringLiteral("TAX_KIND")).asString();
}

// With 200 rows in and more to come it shows 已載入 200 筆...; once all are fetched the text is
// cleared and only the state remains.
void TFormCorvane::showFetchProgress()
{
    if (!CDS_InvoiceMaster || CDS_InvoiceMaster->fetchComplete()) {
        setStatusExtra(QString());
        return;
    }
    setStatusExtra(QStringLiteral("已載入 %1 筆...").arg(CDS_InvoiceMaster->fetchedCount()));
}

void TFormCorvane::done(int result)
{
    // A pending header is cancelled through the normal cancel path, so that its cancel
    // reaction runs (and gives back any number range it holds) before the window goes.
    if (CDS_InvoiceMaster && CDS_InvoiceMaster->active())
        runUserEntry([this] { CDS_InvoiceMaster->cancel(); }, this);
    // Reached even when the cancel fails, since the guard shows the error and returns.
    TFormBaseData::done(result);
}
