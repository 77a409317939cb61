// Where everything of the invoice window sits: positions and sizes in pixels, captions,
// settings and the tab order, as the suite's window has them.
#include "invoice/FrmCorvane.h"

#include "data/DataSource.h"
#include "invoice/model/DateEntry.h"
#include "invoice/model/Records.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBGrid.h"
#include "widgets/DBEdit.h"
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

// Makes one bound edit. The parent takes ownership and the geometry is relative to that parent,
// not to the window. The source pointer is handed over as it stands, so the data sources must have
// been created before the layout is built.
DBEdit *addEdit(QWidget *parent, const QString &name, DataSource *source, const QString &field, const QRect &geometry)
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
    // A dynamic property that a Qt style sheet rule can select on. It is set while the window is
    // being built; changed on a widget already styled, it would need the style applied again to
    // show.
    edit->setProperty("shaded", true);
    edit->setDataReadOnly(readOnly);
    // This policy goes with setTabOrder(), which leaves the three amount boxes out of its chain.
    edit->setFocusPolicy(Qt::ClickFocus);
}

QFrame *addPanel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    return panel;
}

} // namespace

// The order matters: buildMenus() attaches a menu to DBGrid2, which buildHeader() creates, and
// setTabOrder() links controls from both the header and the lower panels, so it can only run once
// they exist.
void TFormCorvane::buildLayout()
{
    setStyleSheet(StyleSheet::invoiceWindow());
    buildToolbarAdditions();
    buildHeader();
    buildLowerPanels();
    buildMenus();
    setTabOrder();
    // The list type is spelled out because the pointers are of different classes and could not be
    // deduced to one type; the two grids below share a type and need no such help.
    for (QWidget *control : std::initializer_list<QWidget *>{MaskEdit1, DBComboBox1, bsSkinDBEdit1, bsSkinDBEdit3, DBEdit1, DBEdit2, DBEdit3})
        FocusKeys::installEnterEscapeNavigation(control);
    for (DBGrid *grid : {DBGrid1, DBGrid2})
        grid->setEnterActsAsTab();
}

void TFormCorvane::buildToolbarAdditions()
{
    Label4 = Placement::label(toolbarBand(), QStringLiteral("作廢"), 666, 8);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBEdit7 = addEdit(toolbarBand(), QStringLiteral("DBEdit7"), DataSource1, QStringLiteral("DEL_FLAG"), {696, 5, 17, 21});
    // Read-only and without focus by Tab or click: the flag is displayed here but cannot be typed.
    DBEdit7->setDataReadOnly(true);
    DBEdit7->setFocusPolicy(Qt::NoFocus);
}

void TFormCorvane::buildHeader()
{
    HeaderPanel = addPanel(clientArea(), QStringLiteral("HeaderPanel"), {1, 1, 768, 224});
    QWidget *panel = HeaderPanel;

    Placement::label(panel, QStringLiteral("發票日期"), 16, 8);
    // A plain line edit with no data binding, unlike the boxes made by addEdit(). INVOICE_DATE and
    // this text do not follow each other by themselves, so code that changes one has to carry it
    // to the other.
    MaskEdit1 = new QLineEdit(panel);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // Four required year digits, optional month and day digits, "/" kept, "_" for blanks.
    MaskEdit1->setInputMask(DateEntry::entryInputMask);
    MaskEdit1->setGeometry(79, 4, 83, 21);
    DateTimePicker1 = new QDateTimeEdit(panel);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setFocusPolicy(Qt::NoFocus);
    // Only 22 pixels wide and starting one pixel after the mask box (79 + 83 + 1 = 163), so that
    // little more than the drop-down arrow shows. The date itself is read in MaskEdit1.
    DateTimePicker1->setGeometry(163, 4, 22, 21);

    Placement::label(panel, QStringLiteral("發票類別"), 194, 8);
    DBComboBox1 = new DBComboBox(panel);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    // The choices go in before the binding, so that a bound value already has entries to be
    // matched against.
    DBComboBox1->addItems(Records::voucherKinds());
    DBComboBox1->setGeometry(250, 5, 145, 21);
    DBComboBox1->setDataBinding(DataSource1, QStringLiteral("BILL_FLAG"));

    Placement::label(panel, QStringLiteral("發票號碼"), 400, 8);
    bsSkinDBEdit1 = addEdit(panel, QStringLiteral("bsSkinDBEdit1"), DataSource1, QStringLiteral("INVOICE_ID"), {459, 5, 129, 20});
    bsSkinDBEdit1->setUpperCase(true);
    SpeedButton4 = Placement::speedButton(panel, QStringLiteral("SpeedButton4"), QStringLiteral("G"), {588, 4, 23, 21});

    Placement::label(panel, QStringLiteral("帳款日期"), 616, 7);
    DBEdit6 = addEdit(panel, QStringLiteral("DBEdit6"), DataSource1, QStringLiteral("ACC_DATE"), {676, 3, 87, 21});
    // The same mask as the invoice date box, because validating INVOICE_DATE copies its text
    // unchanged into ACC_DATE.
    DBEdit6->setInputMask(DateEntry::entryInputMask);

    Placement::label(panel, QStringLiteral("客戶代號"), 16, 32);
    bsSkinDBEdit8 = addEdit(panel, QStringLiteral("bsSkinDBEdit8"), DataSource1, QStringLiteral("CUST_ID"), {80, 28, 121, 20});
    // The button at the edit's right end opens the party menu.
    PartyButton = new QToolButton(bsSkinDBEdit8);
    PartyButton->setObjectName(QStringLiteral("PartyButton"));
    PartyButton->setText(QStringLiteral("…"));
    PartyButton->setFocusPolicy(Qt::NoFocus);
    // A child widget takes over its parent's cursor, so without this the button would show the
    // text cursor of the edit.
    PartyButton->setCursor(Qt::ArrowCursor);
    // The edit is 121 wide, so the button starts at 103 and ends at 120, one pixel short of the
    // edge. The text margin of 18 on the next line keeps a long code from running underneath it.
    // Change the three widths together.
    PartyButton->setGeometry(121 - 18, 1, 17, 18);
    bsSkinDBEdit8->setTextMargins(0, 0, 18, 0);
    // Open to typing, but validating a known CUST_ID overwrites it with that party's invoice
    // title.
    bsSkinDBEdit3 = addEdit(panel, QStringLiteral("bsSkinDBEdit3"), DataSource1, QStringLiteral("CUST_NAME"), {201, 28, 296, 20});

    Placement::label(panel, QStringLiteral("統一編號"), 504, 30);
    DBEdit5 = addEdit(panel, QStringLiteral("DBEdit5"), DataSource1, QStringLiteral("BUSINESS_NUM"), {563, 27, 100, 21});
    // Limits only the length typed; whether the number is accepted is decided when BUSINESS_NUM is
    // validated.
    DBEdit5->setMaxLength(8);

    Panel1 = new QFrame(panel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setGeometry(14, 50, 595, 143);
    DBGrid2 = new DBGrid(Panel1);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // The frame style and geometry of Panel1 must be set first: contentsRect() is worked out from
    // both, and the grid fills what the frame leaves.
    DBGrid2->setGeometry(Panel1->contentsRect());
    // Amount and tax are read-only because they are computed from quantity and price. The widths
    // add up to 549 of the panel's 595 pixels, which leaves room for the frame and a scroll bar.
    DBGrid2->setDataBinding(DS_ITEMSUB, {GridColumn(QStringLiteral("ITEM_ID"), QString(), 74).withEllipsis(),
                                         GridColumn(QStringLiteral("ITEM_NAME"), QString(), 203),
                                         GridColumn(QStringLiteral("ITEM_QTY"), QString(), 59),
                                         GridColumn(QStringLiteral("ITEM_PRICE"), QString(), 70),
                                         GridColumn(QStringLiteral("ITEM_AMT"), QString(), 90).withReadOnly(),
                                         GridColumn(QStringLiteral("ITEM_TAX"), QString(), 53).withReadOnly()});

    SpeedButton3 = Placement::speedButton(panel, QStringLiteral("SpeedButton3"), QString(), {610, 50, 29, 41});
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));

    bsSkinDBRadioGroup1 = new DBRadioGroup(QStringLiteral("稅別"), panel);
    bsSkinDBRadioGroup1->setObjectName(QStringLiteral("bsSkinDBRadioGroup1"));
    // The order of these values is a contract: the amounts code passes the marked button's index
    // to Amounts::kindAt(), so a reordered list would compute under the wrong tax kind. The
    // buttons must also exist before setTabOrder() asks for them.
    bsSkinDBRadioGroup1->setChoices(Records::taxKindCaptions(), Records::taxKindValues());
    bsSkinDBRadioGroup1->setGeometry(672, 48, 86, 73);
    bsSkinDBRadioGroup1->setDataBinding(DataSource1, QStringLiteral("TAX_KIND"));

    Placement::label(panel, QStringLiteral("發票金額"), 611, 127);
    DBEdit1 = addEdit(panel, QStringLiteral("DBEdit1"), DataSource1, QStringLiteral("INVOICE_AMT"), {672, 123, 91, 21});
    makeAmountBox(DBEdit1, true);
    Placement::label(panel, QStringLiteral("發票稅額"), 611, 151);
    DBEdit2 = addEdit(panel, QStringLiteral("DBEdit2"), DataSource1, QStringLiteral("INVOICE_TAX"), {672, 147, 91, 21});
    // The one amount that can be typed: leaving the box runs DBEdit2Exit(), which applies the
    // typed tax to the header.
    makeAmountBox(DBEdit2, false);
    // The field is labelled 發票總額; the window's label has always read 發票摠額.
    Placement::label(panel, QStringLiteral("發票摠額"), 611, 175);
    DBEdit3 = addEdit(panel, QStringLiteral("DBEdit3"), DataSource1, QStringLiteral("INVOICE_MONEY"), {672, 171, 91, 21});
    makeAmountBox(DBEdit3, true);

    bsSkinButton1 = new QPushButton(QStringLiteral("交易單據查詢"), panel);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    // In a dialog, an auto-default button can be pressed by Enter from another control, while
    // Enter serves here to move between fields.
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton1->setGeometry(15, 195, 103, 25);
}

void TFormCorvane::buildLowerPanels()
{
    // The panels are stacked by hand: the header ends at 1 + 224 = 225, where this one starts, and
    // 225 + 146 = 371 is the top of NotePanel. A new height for one means moving those below.
    LinkedPanel = addPanel(clientArea(), QStringLiteral("LinkedPanel"), {1, 225, 768, 146});
    DBGrid1 = new DBGrid(LinkedPanel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(LinkedPanel->contentsRect());
    QFont gridFont(QStringLiteral("細明體"));
    // Sized in pixels, like the fixed geometry around it, so the text does not outgrow the grid at
    // another screen resolution.
    gridFont.setPixelSize(13);
    DBGrid1->setFont(gridFont);
    DBGrid1->horizontalHeader()->setFont(gridFont);
    // Only MASTERBILLID and REMARK can be typed in; the other columns are for display.
    DBGrid1->setDataBinding(DataSource2, {GridColumn(QStringLiteral("REC_ID"), QString(), 26).withReadOnly(),
                                          GridColumn(QStringLiteral("FLAG")).withReadOnly(),
                                          GridColumn(QStringLiteral("BILL_DATE")).withReadOnly(),
                                          GridColumn(QStringLiteral("MASTERBILLID")),
                                          GridColumn(QStringLiteral("TOTAL_MONEY")).withReadOnly(),
                                          GridColumn(QStringLiteral("REMARK"))});
    NotePanel = addPanel(clientArea(), QStringLiteral("NotePanel"), {1, 371, 768, 41});
    Placement::label(NotePanel, QStringLiteral("備註"), 8, 8);
    DBEdit4 = addEdit(NotePanel, QStringLiteral("DBEdit4"), DataSource1, QStringLiteral("NOTE"), {37, 6, 716, 21});
}

void TFormCorvane::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The actions are not kept in members, so their object names are what other code can find them
    // by.
    PopupMenu1->addAction(QStringLiteral("刪除明細"))->setObjectName(QStringLiteral("DeleteLine"));
    PopupMenu1->addAction(QStringLiteral("取消編輯"))->setObjectName(QStringLiteral("CancelLine"));
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position relative to its viewport. Mapping it from the grid
    // itself would shift the menu by the height of the column titles.
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid2->viewport()->mapToGlobal(at)); });
    bsSkinPopupMenu1 = new QMenu(this);
    bsSkinPopupMenu1->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    bsSkinPopupMenu1->addAction(QStringLiteral("客戶"))->setObjectName(QStringLiteral("PickCustomer"));
    bsSkinPopupMenu1->addAction(QStringLiteral("廠商"))->setObjectName(QStringLiteral("PickSupplier"));
}

// After the item grid and its button the chain goes back up to the business number, account date
// and customer code, so it does not follow the positions on screen.
void TFormCorvane::setTabOrder()
{
    // The chain starts at the date entry, the first control that takes the focus, so the
    // window's first focus lands there and Tab from the note wraps back to it. Every choice of
    // the tax kind sits in its place: Qt tabs to whichever of them is marked.
    QList<QWidget *> order = {MaskEdit1, DBComboBox1, bsSkinDBEdit1, bsSkinDBEdit3,
                              DBGrid2,   bsSkinButton1, DBEdit5, DBEdit6, bsSkinDBEdit8};
    for (int i = 0; i < bsSkinDBRadioGroup1->count(); ++i)
        order << bsSkinDBRadioGroup1->button(i);
    order << DBGrid1 << DBEdit4;
    // Links neighbours pair by pair from the front, stopping one short of the end. The QWidget::
    // prefix is needed because this class's own setTabOrder() hides Qt's.
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
}
