// Where everything of the invoice window sits: positions and sizes in pixels, captions,
// settings and the tab order, as the suite's window has them.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBRadioGroup.h"
#include "widgets/FocusKeys.h"
#include "widgets/Placement.h"
#include "widgets/StyleSheet.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Makes a line edit that parent owns and deletes, places it in the parent's own coordinates and
// binds it to one field of source. The data source must already exist, since the binding takes it
// here. What only some boxes need, such as read-only, length limit or mask, the caller sets
// afterwards on the returned edit.
DBEdit *addEdit(QWidget *parent, const QString &name, DataSource *source, const QString &field,
                const QRect &geometry)
{
    auto *edit = new DBEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setDataBinding(source, field);
    return edit;
}

// The amount boxes: shaded light green and never reached by Tab. A click still puts the focus
// in them, read-only or not, so that the figure can be selected and Enter or Escape go on.
void makeAmountBox(DBEdit *edit, bool readOnly)
{
    // A dynamic property for the style sheet to select on. Qt does not restyle a widget that is
    // already polished when such a property changes, so it is set while the window is being built.
    edit->setProperty("shaded", true);
    edit->setDataReadOnly(readOnly);
    edit->setFocusPolicy(Qt::ClickFocus);
}

// The frame style takes its width off the inside of the panel, so a caller that fills the panel
// asks for contentsRect() only after this returns.
QFrame *addPanel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    return panel;
}

} // namespace

// Needs the record sets' data sources, because the controls are bound as they are made. The steps
// depend on each other: the menus attach to the item grid made in buildHeader, and the tab order
// and Enter handling read member pointers that are still null until the header and lower panels
// are built.
void InvoiceWindow::buildLayout()
{
    setStyleSheet(StyleSheet::invoiceWindow());
    buildToolbarAdditions();
    buildHeader();
    buildLowerPanels();
    buildMenus();
    setTabOrder();
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_invoiceDateEdit, m_voucherKindBox, m_invoiceNumberEdit,
                                          m_partyTitleEdit, m_amountEdit, m_taxEdit, m_totalEdit})
        FocusKeys::installEnterEscapeNavigation(control);
    for (DBGrid *grid : {m_linkedDocumentGrid, m_itemLineGrid})
        grid->setEnterActsAsTab();
}

void InvoiceWindow::buildToolbarAdditions()
{
    m_voidLabel = Placement::label(toolbarBand(), QStringLiteral("作廢"), 666, 8);
    m_voidLabel->setObjectName(QStringLiteral("Label4"));
    m_voidFlagEdit = addEdit(toolbarBand(), QStringLiteral("DBEdit7"), m_headerSource,
                             QStringLiteral("DEL_FLAG"), {696, 5, 17, 21});
    m_voidFlagEdit->setDataReadOnly(true);
    // Neither Tab nor a click gets into the flag: it only shows DEL_FLAG of the current header.
    m_voidFlagEdit->setFocusPolicy(Qt::NoFocus);
}

void InvoiceWindow::buildHeader()
{
    // There are no layout managers: children sit at fixed pixels counted from this panel's corner.
    // The panels stack without gaps, so a new height here moves those below: 1 + 224 = 225 is the
    // top of the linked panel, and 225 + 146 = 371 that of the note panel.
    m_headerPanel = addPanel(clientArea(), QStringLiteral("HeaderPanel"), {1, 1, 768, 224});
    QWidget *panel = m_headerPanel;

    Placement::label(panel, QStringLiteral("發票日期"), 16, 8);
    // A plain line edit with no data binding: storeTypedDate writes its text to the header when
    // the focus leaves, and onHeaderDataChange brings the header's date back into it.
    m_invoiceDateEdit = new QLineEdit(panel);
    m_invoiceDateEdit->setObjectName(QStringLiteral("MaskEdit1"));
    // Four required year digits, optional month and day digits, "/" kept, "_" for blanks.
    m_invoiceDateEdit->setInputMask(DateEntry::entryInputMask);
    m_invoiceDateEdit->setGeometry(79, 4, 83, 21);
    m_invoiceDatePicker = new QDateTimeEdit(panel);
    m_invoiceDatePicker->setObjectName(QStringLiteral("DateTimePicker1"));
    m_invoiceDatePicker->setCalendarPopup(true);
    m_invoiceDatePicker->setFocusPolicy(Qt::NoFocus);
    // Only 22 pixels wide, so that little more than the drop-down button shows. It stands one
    // pixel right of the date box, which ends at 79 + 83 = 162.
    m_invoiceDatePicker->setGeometry(163, 4, 22, 21);

    Placement::label(panel, QStringLiteral("發票類別"), 194, 8);
    // askForVoucherKindFirst sends the focus here from the number box while BILL_FLAG is empty,
    // and requireInvoiceNumber compares the focused widget with this box to avoid calling the
    // clerk back. It therefore has to be able to take the focus itself.
    m_voucherKindBox = new DBComboBox(panel);
    m_voucherKindBox->setObjectName(QStringLiteral("DBComboBox1"));
    m_voucherKindBox->addItems(Records::voucherKinds());
    m_voucherKindBox->setGeometry(250, 5, 145, 21);
    m_voucherKindBox->setDataBinding(m_headerSource, QStringLiteral("BILL_FLAG"));

    Placement::label(panel, QStringLiteral("發票號碼"), 400, 8);
    m_invoiceNumberEdit = addEdit(panel, QStringLiteral("bsSkinDBEdit1"), m_headerSource,
                                  QStringLiteral("INVOICE_ID"), {459, 5, 129, 20});
    m_invoiceNumberEdit->setUpperCase(true);
    m_takeNumberButton = Placement::speedButton(panel, QStringLiteral("SpeedButton4"),
                                                QStringLiteral("G"), {588, 4, 23, 21});

    Placement::label(panel, QStringLiteral("帳款日期"), 616, 7);
    m_accountDateEdit = addEdit(panel, QStringLiteral("DBEdit6"), m_headerSource,
                                QStringLiteral("ACC_DATE"), {676, 3, 87, 21});
    // The box stays open to typing, but copyInvoiceDateToAccountDate overwrites the field each
    // time the header's invoice date is validated, so a differing account date lasts only until
    // then.
    m_accountDateEdit->setInputMask(DateEntry::entryInputMask);

    Placement::label(panel, QStringLiteral("客戶代號"), 16, 32);
    m_partyCodeEdit = addEdit(panel, QStringLiteral("bsSkinDBEdit8"), m_headerSource,
                              QStringLiteral("CUST_ID"), {80, 28, 121, 20});
    // The button at the edit's right end opens the party menu.
    m_partyButton = new QToolButton(m_partyCodeEdit);
    m_partyButton->setObjectName(QStringLiteral("PartyButton"));
    m_partyButton->setText(QStringLiteral("…"));
    m_partyButton->setFocusPolicy(Qt::NoFocus);
    // As a child of the edit the button would otherwise inherit its text cursor.
    m_partyButton->setCursor(Qt::ArrowCursor);
    // Coordinates are the edit's, not the panel's: x = 121 - 18 = 103, and with 17 pixels of width
    // the button ends at 120, one short of the edit's right end. A new edit width has to be
    // carried over here.
    m_partyButton->setGeometry(121 - 18, 1, 17, 18);
    // Keeps a long code from running under the button; the 18 is the same strip the button's
    // position is computed from.
    m_partyCodeEdit->setTextMargins(0, 0, 18, 0);
    m_partyTitleEdit = addEdit(panel, QStringLiteral("bsSkinDBEdit3"), m_headerSource,
                               QStringLiteral("CUST_NAME"), {201, 28, 296, 20});

    Placement::label(panel, QStringLiteral("統一編號"), 504, 30);
    m_businessNumEdit = addEdit(panel, QStringLiteral("DBEdit5"), m_headerSource,
                                QStringLiteral("BUSINESS_NUM"), {563, 27, 100, 21});
    // Limits what can be typed, not what is valid: a shorter text still fits, and checkBusinessNum
    // decides on it. That check listens to the field, so it also sees a number filled in by
    // takePartyDetails.
    m_businessNumEdit->setMaxLength(8);

    m_itemLineFrame = new QFrame(panel);
    m_itemLineFrame->setObjectName(QStringLiteral("Panel1"));
    m_itemLineFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_itemLineFrame->setGeometry(14, 50, 595, 143);
    m_itemLineGrid = new DBGrid(m_itemLineFrame);
    m_itemLineGrid->setObjectName(QStringLiteral("DBGrid2"));
    // Read once, after the frame's style and size are set; nothing resizes the grid if the frame
    // changes later.
    m_itemLineGrid->setGeometry(m_itemLineFrame->contentsRect());
    // Amount and tax are closed to typing because recalcLine works them out whenever a quantity or
    // price is validated. The widths add up to 549 of the frame's 595 pixels.
    m_itemLineGrid->setDataBinding(
        m_itemLineSource, {GridColumn(QStringLiteral("ITEM_ID"), QString(), 74).withEllipsis(),
                           GridColumn(QStringLiteral("ITEM_NAME"), QString(), 203),
                           GridColumn(QStringLiteral("ITEM_QTY"), QString(), 59),
                           GridColumn(QStringLiteral("ITEM_PRICE"), QString(), 70),
                           GridColumn(QStringLiteral("ITEM_AMT"), QString(), 90).withReadOnly(),
                           GridColumn(QStringLiteral("ITEM_TAX"), QString(), 53).withReadOnly()});

    m_itemMasterButton =
        Placement::speedButton(panel, QStringLiteral("SpeedButton3"), QString(), {610, 50, 29, 41});
    m_itemMasterButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));

    m_taxKindGroup = new DBRadioGroup(QStringLiteral("稅別"), panel);
    m_taxKindGroup->setObjectName(QStringLiteral("bsSkinDBRadioGroup1"));
    // Captions and stored values pair up by position. The same position goes to Amounts::kindAt
    // and valueAt in changeTaxKind, so reordering the choices without kindAt would compute the
    // lines under one tax kind and store another.
    m_taxKindGroup->setChoices(Records::taxKindCaptions(), Records::taxKindValues());
    m_taxKindGroup->setGeometry(672, 48, 86, 73);
    m_taxKindGroup->setDataBinding(m_headerSource, QStringLiteral("TAX_KIND"));

    Placement::label(panel, QStringLiteral("發票金額"), 611, 127);
    m_amountEdit = addEdit(panel, QStringLiteral("DBEdit1"), m_headerSource,
                           QStringLiteral("INVOICE_AMT"), {672, 123, 91, 21});
    makeAmountBox(m_amountEdit, true);
    Placement::label(panel, QStringLiteral("發票稅額"), 611, 151);
    m_taxEdit = addEdit(panel, QStringLiteral("DBEdit2"), m_headerSource,
                        QStringLiteral("INVOICE_TAX"), {672, 147, 91, 21});
    // The one amount open to typing: leaving it runs applyTypedTax, while a later posted or
    // deleted line runs recalcTotals again.
    makeAmountBox(m_taxEdit, false);
    // The field is labelled 發票總額; the window's label has always read 發票摠額.
    Placement::label(panel, QStringLiteral("發票摠額"), 611, 175);
    m_totalEdit = addEdit(panel, QStringLiteral("DBEdit3"), m_headerSource,
                          QStringLiteral("INVOICE_MONEY"), {672, 171, 91, 21});
    makeAmountBox(m_totalEdit, true);

    m_linkDocumentsButton = new QPushButton(QStringLiteral("交易單據查詢"), panel);
    m_linkDocumentsButton->setObjectName(QStringLiteral("bsSkinButton1"));
    // Inside a dialog Qt makes push buttons auto-default, and Enter pressed elsewhere could then
    // trigger this one instead of moving the focus on.
    m_linkDocumentsButton->setAutoDefault(false);
    m_linkDocumentsButton->setGeometry(15, 195, 103, 25);
}

void InvoiceWindow::buildLowerPanels()
{
    m_linkedPanel = addPanel(clientArea(), QStringLiteral("LinkedPanel"), {1, 225, 768, 146});
    m_linkedDocumentGrid = new DBGrid(m_linkedPanel);
    m_linkedDocumentGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_linkedDocumentGrid->setGeometry(m_linkedPanel->contentsRect());
    QFont gridFont(QStringLiteral("細明體"));
    // Sized in pixels like the fixed geometry around it, so the text does not outgrow its rows on
    // a screen with another resolution.
    gridFont.setPixelSize(13);
    m_linkedDocumentGrid->setFont(gridFont);
    // The header is a widget of its own and is given the font explicitly.
    m_linkedDocumentGrid->horizontalHeader()->setFont(gridFont);
    // REC_ID is calculated from the row's place in the set, so it cannot be typed. Typing in
    // MASTERBILLID or REMARK first puts the header into edit, through the source's BeforeAutoEdit.
    m_linkedDocumentGrid->setDataBinding(
        m_linkedDocumentSource, {GridColumn(QStringLiteral("REC_ID"), QString(), 26).withReadOnly(),
                                 GridColumn(QStringLiteral("FLAG")).withReadOnly(),
                                 GridColumn(QStringLiteral("BILL_DATE")).withReadOnly(),
                                 GridColumn(QStringLiteral("MASTERBILLID")),
                                 GridColumn(QStringLiteral("TOTAL_MONEY")).withReadOnly(),
                                 GridColumn(QStringLiteral("REMARK"))});
    m_notePanel = addPanel(clientArea(), QStringLiteral("NotePanel"), {1, 371, 768, 41});
    Placement::label(m_notePanel, QStringLiteral("備註"), 8, 8);
    m_noteEdit = addEdit(m_notePanel, QStringLiteral("DBEdit4"), m_headerSource,
                         QStringLiteral("NOTE"), {37, 6, 716, 21});
}

void InvoiceWindow::buildMenus()
{
    m_itemLineMenu = new QMenu(this);
    m_itemLineMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // addAction returns the new action, which the menu owns; the object name identifies it
    // independently of its caption. Nothing is connected to the actions here.
    m_itemLineMenu->addAction(QStringLiteral("刪除明細"))
        ->setObjectName(QStringLiteral("DeleteLine"));
    m_itemLineMenu->addAction(QStringLiteral("取消編輯"))
        ->setObjectName(QStringLiteral("CancelLine"));
    // Makes Qt emit customContextMenuRequested instead of passing the event to the grid's own
    // handler.
    m_itemLineGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_itemLineGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // For a scroll area the signal's point is in viewport coordinates. Mapped from the grid
        // itself, the menu would open too high by the height of the column header.
        m_itemLineMenu->popup(m_itemLineGrid->viewport()->mapToGlobal(at));
    });
    m_partyMenu = new QMenu(this);
    m_partyMenu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    m_partyMenu->addAction(QStringLiteral("客戶"))->setObjectName(QStringLiteral("PickCustomer"));
    m_partyMenu->addAction(QStringLiteral("廠商"))->setObjectName(QStringLiteral("PickSupplier"));
}

void InvoiceWindow::setTabOrder()
{
    // The chain starts at the date entry, the first control that takes the focus, so the
    // window's first focus lands there and Tab from the note wraps back to it. Every choice of
    // the tax kind sits in its place: Qt tabs to whichever of them is marked.
    QList<QWidget *> order = {m_invoiceDateEdit, m_voucherKindBox,  m_invoiceNumberEdit,
                              m_partyTitleEdit,  m_itemLineGrid,    m_linkDocumentsButton,
                              m_businessNumEdit, m_accountDateEdit, m_partyCodeEdit};
    for (int i = 0; i < m_taxKindGroup->count(); ++i)
        order << m_taxKindGroup->button(i);
    // The amount boxes, the void flag and the buttons with NoFocus are left out, as Tab does not
    // stop at them.
    order << m_linkedDocumentGrid << m_noteEdit;
    // Each call places the second widget right after the first, so the pairs must run front to
    // back: A-B, then B-C. The QWidget:: qualifier is required because this class's own
    // setTabOrder() hides the static one.
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
}
