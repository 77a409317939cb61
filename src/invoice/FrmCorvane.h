#pragma once

#include "frame/FrmBaseData.h"
#include "invoice/model/Amounts.h"

#include <memory>

class Connection;
class DBComboBox;
class DBGrid;
class DBEdit;
class DBRadioGroup;
class Field;
class Provider;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class Statement;

// The invoice window "銷項發票登錄維護": the header list with its linked documents and item
// lines on the maintenance frame. It owns every connection, record set, statement and data
// source it uses.
class TFormCorvane : public TFormBaseData
{
    Q_OBJECT
public:
    // Builds the window: lays out the controls, connects SQLConnection1 and opens the item
    // master list. Throws when the database cannot be reached.
    explicit TFormCorvane(QWidget *parent = nullptr);
    ~TFormCorvane() override;

    // --- connections, providers, record sets, statements (owned, in this order of life)
    std::unique_ptr<Connection> SQLConnection1, SQLConnection2;
    std::unique_ptr<Provider> DSP_InvoiceMaster, DSPInvoiceSub, DSPItemSub, DSP_InvoiceItem, DSP_Query,
        dsp_searchcust, DSP_Fac;
    std::unique_ptr<RecordSet> CDS_InvoiceMaster, CDS_InvoiceSub, CDS_ItemSub, CDS_InvoiceItem, CDS_Query,
        CDS_Query2, CDS_SearchCust, CDS_Fac, aCDS, ClientDataSet1;
    std::unique_ptr<Statement> SQLQuery1, SQLQuery3;
    DataSource *DataSource2, *DS_ITEMSUB, *DataSource3, *DS_ITEM, *DS_Search;

    // --- toolbar band additions
    QLabel *Label4;
    DBEdit *DBEdit7;
    // --- header panel
    QFrame *HeaderPanel;
    QLineEdit *MaskEdit1;
    QDateTimeEdit *DateTimePicker1;
    DBComboBox *DBComboBox1;
    DBRadioGroup *bsSkinDBRadioGroup1;
    DBEdit *bsSkinDBEdit1, *DBEdit6, *bsSkinDBEdit8, *bsSkinDBEdit3, *DBEdit5, *DBEdit1, *DBEdit2, *DBEdit3;
    QToolButton *SpeedButton4, *SpeedButton3, *PartyButton;
    QFrame *Panel1;
    DBGrid *DBGrid2; // item lines
    QPushButton *bsSkinButton1;
    // --- linked documents and note
    QFrame *LinkedPanel, *NotePanel;
    DBGrid *DBGrid1; // linked sales documents
    DBEdit *DBEdit4;
    // --- pop-up menus
    QMenu *PopupMenu1, *bsSkinPopupMenu1;

protected:
    void FormCreate() override;
    void DataSource1StateChange() override;
    void DataSource1DataChange();
    void CDS_InvoiceMasterNewRecord();
    void CDS_InvoiceMasterDetailReload();
    void MaskEdit1Exit();
    void DateTimePicker1Change();
    void bsSkinDBRadioGroup1Click(int index);
    void DBEdit2Exit();
    // Puts the header into edit (under the edit right) when it is only browsed.
    void ensureHeaderEditing();
    TaxSelection taxKindInForce() const;
    // The date box as the clerk sees it, blanks included ("    /  /  " when untouched).
    QString dateBoxText() const;
    // --- header rules
    void CDS_InvoiceMasterINVOICE_DATEValidate(Field &sender);
    void CDS_InvoiceMasterINVOICE_IDValidate(Field &sender);
    void CDS_InvoiceMasterCUST_IDValidate(Field &sender);
    void CDS_InvoiceMasterBUSINESS_NUMValidate(Field &sender);
    void bsSkinDBEdit1Enter();
    void bsSkinDBEdit1Exit();
    void CDS_InvoiceMasterBeforePost();
    // --- item lines
    void CDS_ItemSubBeforeInsert();
    void CDS_ItemSubNewRecord();
    void CDS_ItemSubITEM_IDValidate(Field &sender);
    void N1Click();
    void N2Click();
    void DBGrid2EditButtonClick(int column);
    void SpeedButton3Click();
    void CDS_InvoiceItemApply(); // after every post and deletion of the item master list

    void done(int result) override;

private:
    void buildRecordSets();
    void buildLayout();
    void buildToolbarAdditions();
    void buildHeader();
    void buildLowerPanels();
    void buildMenus();
    void setTabOrder();
    void wireEvents();
    void wireAmounts();
    void wireItemLines();
    void wireValidation();
    void wireDateEntry();
    void showFetchProgress();

    QString m_taxKindShown; // TAX_KIND as the lines were last computed under it
};
