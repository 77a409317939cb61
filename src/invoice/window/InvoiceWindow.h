#pragma once

#include "frame/MaintenanceWindow.h"
#include "invoice/model/Amounts.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/model/ProofReprints.h"
#include "invoice/store/InvoiceKey.h"
#include "invoice/store/ModuleState.h"

#include <QSet>

#include <memory>
#include <optional>
#include <utility>

class Connection;
class DBComboBox;
class DBGrid;
class DBEdit;
class DBRadioGroup;
class DocumentLinksController;
class ItemLinesController;
class Field;
class InvoiceStoreController;
class Provider;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class Statement;

// The invoice window "銷項發票登錄維護" (form name "FormCorvane"): the list of invoice headers
// on the maintenance frame, the current header's fields, its item lines and the sales
// documents linked to it. It owns every connection, record set, statement and data source it
// uses. Each control keeps the name the suite's window gave it as its objectName.
class InvoiceWindow : public MaintenanceWindow
{
    Q_OBJECT
public:
    // Builds the window: lays out the controls, connects to the database and opens the item
    // master list. Throws when the database cannot be reached.
    // `state` is what the module keeps from one of its windows to the next.
    explicit InvoiceWindow(QWidget *parent = nullptr, ModuleState &state = ModuleState::shared());
    ~InvoiceWindow() override;

    // The record sets behind the window, for those who drive it as the clerk would.
    RecordSet &headers() { return *m_headers; }
    RecordSet &linkedDocuments() { return *m_linkedDocuments; }
    RecordSet &itemLines() { return *m_itemLines; }
    RecordSet &itemMaster() { return *m_itemMaster; }
    RecordSet &documentPickList() { return *m_documentPickList; }

    // The display has gone and the process ends next: drops the pending edit unsaved, gives a
    // held number range back and detaches both connections, showing nothing, running no event
    // loop, touching no widget; database errors are logged (InvoiceWindowLostDisplay.cpp).
    void letGoWithoutDisplay() noexcept;

protected:
    void onCreate() override;
    void onStateChange() override; // a new header puts the focus in the date entry
    void done(int result) override;
    void search() override; // F1: find an invoice by any column and make it the current one
    void print() override;  // F2: the report program prints the current invoice (PrintHandOff.cpp)

private:
    // --- building (InvoiceWindow.cpp, InvoiceWindowLayout.cpp)
    void buildRecordSets();
    void buildControllers(); // after the record sets and controls they are given
    void buildLayout();
    void buildToolbarAdditions();
    void buildHeader();
    void buildLowerPanels();
    void buildMenus();
    void setTabOrder();

    // --- the header list (InvoiceWindow.cpp)
    void reloadDetails();        // the current header's linked documents and item lines
    void refuseUnreadDetails();  // no edit or post of a header whose details could not be read
    void setNewHeaderDefaults(); // a new header's voucher kind, date, flags and stamp
    void onHeaderDataChange();   // the date entry follows the header's date
    void showFetchProgress();    // how much of the header list has come in, on the status line

    // --- the date entry (InvoiceWindowDateEntry.cpp)
    void wireDateEntry();
    void storeTypedDate();  // leaving the date entry
    void storePickedDate(); // a day picked in the calendar
    // The date box as the clerk sees it, blanks included ("    /  /  " when untouched).
    QString dateBoxText() const;

    // --- the events (InvoiceWindowEvents.cpp): every listener on the record sets, fields and
    // data sources, one for each event, and the sequences of the events with several steps
    void wireEvents();
    void beforeHeaderPost();   // the unread-details guard, the header's checks, then the save
    void afterHeaderDelete();  // nothing left to apply, and a held range goes back
    void beforeLineAutoEdit(); // the invoice number for a first line, then the header's edit
    void beforeLineInsert();   // the invoice number, then the header's edit

    // --- amounts and tax (InvoiceWindowAmounts.cpp)
    void wireAmounts();
    void recalcLine();   // a quantity or price changed
    void recalcTotals(); // a line posted or deleted
    // Puts the header into edit (under the edit right) when it is only browsed.
    void ensureHeaderEditing();
    TaxSelection taxKindInForce() const;
    void changeTaxKind(int index); // a choice clicked in the tax-kind group
    void applyTypedTax();          // leaving the header's tax box

    // --- header rules (InvoiceWindowHeaderRules.cpp)
    void wireHeaderRules();
    void copyInvoiceDateToAccountDate(Field &invoiceDate);
    void warnIfNumberRegistered(Field &invoiceNumber);
    void takePartyDetails(Field &partyCode);
    void checkBusinessNum(Field &businessNum);
    void askForVoucherKindFirst(); // entering the number box
    void requireInvoiceNumber();   // leaving the number box
    void checkHeaderBeforePost();

    // --- invoice search and party pick (InvoiceLookups.cpp)
    void wireCommands();
    void showPartyMenu(); // the party code's button: customer or supplier, at the pointer
    void pickCustomer();
    void pickSupplier();

    ModuleState
        &m_state; // the tax rate and the number lock, shared with the windows after this one

    // --- database: connections first, so that they outlive everything that uses them
    std::unique_ptr<Connection> m_connection;     // record sets, look-ups, one-off statements
    std::unique_ptr<Connection> m_saveConnection; // only the save, inside its transaction

    // Providers: the queries that fill the record sets, all on m_connection.
    std::unique_ptr<Provider> m_headerProvider, m_linkedDocumentProvider, m_itemLineProvider,
        m_itemMasterProvider, m_queryProvider, m_customerProvider, m_supplierProvider;

    // Record sets, each named as the suite's window names it.
    std::unique_ptr<RecordSet> m_headers;         // CDS_InvoiceMaster: every invoice header
    std::unique_ptr<RecordSet> m_linkedDocuments; // CDS_InvoiceSub: sales documents of the header
    std::unique_ptr<RecordSet> m_itemLines;       // CDS_ItemSub: item lines of the header
    std::unique_ptr<RecordSet> m_itemMaster;      // CDS_InvoiceItem: the item codes and names
    std::unique_ptr<RecordSet>
        m_candidateDocuments;                       // CDS_Query: sales documents that may be linked
    std::unique_ptr<RecordSet> m_storedHeaderCheck; // CDS_Query2: whether a header is stored
    std::unique_ptr<RecordSet> m_customers;         // CDS_SearchCust: the customer list
    std::unique_ptr<RecordSet> m_suppliers;         // CDS_Fac: the supplier list
    std::unique_ptr<RecordSet> m_settings;          // aCDS: Pelmont.Dat, read once for the tax rate
    std::unique_ptr<RecordSet> m_documentPickList;  // ClientDataSet1: candidates ticked for linking

    // Statements on m_connection.
    std::unique_ptr<Statement>
        m_commandStatement;                     // SQLQuery1: one-off commands (the tax-item copy)
    std::unique_ptr<Statement> m_itemNameQuery; // SQLQuery3: an item code's name

    // Data sources. The frame's main source is the header list's: the toolbar and the
    // header's controls are bound to it.
    DataSource *m_headerSource = nullptr;         // DataSource1
    DataSource *m_linkedDocumentSource = nullptr; // DataSource2: the linked-documents grid
    DataSource *m_itemLineSource = nullptr;       // DS_ITEMSUB: the item grid
    DataSource *m_documentPickSource = nullptr;   // DataSource3: the document pick window
    DataSource *m_itemMasterSource = nullptr;     // DS_ITEM: the item master window
    DataSource *m_searchSource = nullptr;         // DS_Search: handed to the query-and-pick dialog

    // --- the toolbar band, right of the buttons
    QLabel *m_voidLabel = nullptr;    // "作廢"
    DBEdit *m_voidFlagEdit = nullptr; // DEL_FLAG, read-only

    // --- the header panel
    QFrame *m_headerPanel = nullptr;
    QLineEdit *m_invoiceDateEdit = nullptr;       // "發票日期": typed date, YYYY/MM/DD
    QDateTimeEdit *m_invoiceDatePicker = nullptr; // its calendar button
    DBComboBox *m_voucherKindBox = nullptr;       // "發票類別": BILL_FLAG
    DBEdit *m_invoiceNumberEdit = nullptr;        // "發票號碼": INVOICE_ID
    QToolButton *m_takeNumberButton = nullptr;    // "G": proposes the next invoice number
    DBEdit *m_accountDateEdit = nullptr;          // "帳款日期": ACC_DATE
    DBEdit *m_partyCodeEdit = nullptr;            // "客戶代號": CUST_ID, customer or supplier
    QToolButton *m_partyButton = nullptr;         // the code box's button: the party menu
    DBEdit *m_partyTitleEdit = nullptr;           // CUST_NAME: the party's invoice title
    DBEdit *m_businessNumEdit = nullptr;          // "統一編號": BUSINESS_NUM
    QFrame *m_itemLineFrame = nullptr;            // the box around the item grid
    DBGrid *m_itemLineGrid = nullptr;             // the item lines
    QToolButton *m_itemMasterButton = nullptr;    // opens the item master window
    DBRadioGroup *m_taxKindGroup = nullptr;       // "稅別": TAX_KIND
    DBEdit *m_amountEdit = nullptr;               // "發票金額": INVOICE_AMT, read-only
    DBEdit *m_taxEdit = nullptr;                  // "發票稅額": INVOICE_TAX
    DBEdit *m_totalEdit = nullptr;                // "發票摠額": INVOICE_MONEY, read-only
    QPushButton *m_linkDocumentsButton = nullptr; // "交易單據查詢": pick sales documents to link

    // --- below the header
    QFrame *m_linkedPanel = nullptr;
    DBGrid *m_linkedDocumentGrid = nullptr;
    QFrame *m_notePanel = nullptr;
    DBEdit *m_noteEdit = nullptr; // "備註": NOTE

    // --- pop-up menus
    QMenu *m_itemLineMenu = nullptr; // the item grid's: delete the line, cancel its edit
    QMenu *m_partyMenu = nullptr;    // the party button's: customer or supplier

    // The supplier whose code is being stored from the pick, for the party check to take.
    std::optional<HeaderChecks::Party> m_pickedSupplier;
    bool m_numberBoxEntered = false; // the clerk was in the number box since the new header began
    bool m_detailsUnread = false;    // the last reload of the current header's details failed
    QString m_taxKindShown;          // TAX_KIND as the lines were last computed under it
    ProofReprints m_proofReprints;   // F2 on an electronic invoice handed over before reprints

    // --- controllers, after the record sets and controls they are given
    std::unique_ptr<InvoiceStoreController> m_store;
    std::unique_ptr<DocumentLinksController> m_documentLinks;
    std::unique_ptr<ItemLinesController> m_itemLinesController;
};
