#include "lookup/Frmgetdata.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/Field.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "lookup/SearchSettings.h"
#include "widgets/DBGrid.h"
#include "widgets/DataActions.h"
#include "widgets/FocusKeys.h"
#include "widgets/MessageBoxes.h"
#include "widgets/Placement.h"
#include "widgets/UserEntry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>

namespace {

const QColor AlternateRow(255, 255, 128);

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QWidget *whiteBand(QWidget *parent, const QRect &geometry)
{
    auto *band = new QWidget(parent);
    band->setGeometry(geometry);
    band->setAutoFillBackground(true);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, Qt::white);
    band->setPalette(p);
    return band;
}

} // namespace

Frmgetdata::Frmgetdata(Connection &connection, QWidget *parent)
    : QDialog(parent),
      DataSetProvider1(std::make_unique<Provider>(connection, QString(), true)),
      CDS_Query(std::make_unique<RecordSet>(QStringLiteral("CDS_Query")))
{
    setObjectName(QStringLiteral("Frmgetdata"));
    setWindowTitle(QStringLiteral("資料查詢擷取"));
    setFont(QFont(QStringLiteral("新細明體")));
    setFixedSize(683, 441);
    CDS_Query->setProvider(DataSetProvider1.get());
    CDS_Query->setReadOnly(true);
    buildLayout();
}

Frmgetdata::~Frmgetdata()
{
    // The result set goes with the window; a data source left on it points at nothing.
    if (SearchSource && SearchSource->dataSet() == CDS_Query.get())
        SearchSource->setDataSet(nullptr);
    // The grid outlives this body (children go last): unbind it before the sets go.
    DBGrid1->setDataBinding(nullptr);
}

void Frmgetdata::buildLayout()
{
    QWidget *top = whiteBand(this, QRect(0, 0, 683, 88));
    auto *label = new QLabel(QStringLiteral("搜尋欄位選擇"), top);
    label->setGeometry(8, 6, 160, 16);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);

    ComboBox1 = new QComboBox(top);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 24, 160, 22);
    ComboBox2 = new QComboBox(top);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setVisible(false);

    RadioGroup1 = new QGroupBox(top);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(176, 2, 210, 46);
    RadioExact = new QRadioButton(QStringLiteral("完全"), RadioGroup1);
    RadioPrefix = new QRadioButton(QStringLiteral("字首"), RadioGroup1);
    RadioContains = new QRadioButton(QStringLiteral("其中有"), RadioGroup1);
    RadioExact->setGeometry(8, 16, 56, 22);
    RadioPrefix->setGeometry(68, 16, 56, 22);
    RadioContains->setGeometry(128, 16, 74, 22);
    m_modes = new QButtonGroup(this);
    m_modes->addButton(RadioExact, int(MatchMode::Exact));
    m_modes->addButton(RadioPrefix, int(MatchMode::Prefix));
    m_modes->addButton(RadioContains, int(MatchMode::Contains));
    RadioContains->setChecked(true);

    Edit1 = new QLineEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(394, 24, 150, 22);

    SpeedButton1 = Placement::speedButton(top, QStringLiteral("SpeedButton1"), QStringLiteral("開始尋找"), QRect(552, 4, 80, 22));
    SpeedButton2 = Placement::speedButton(top, QStringLiteral("SpeedButton2"), QStringLiteral("條件重設"), QRect(552, 28, 80, 22), QStringLiteral("重設條件"));
    NavFirst = Placement::speedButton(top, QStringLiteral("NavFirst"), QStringLiteral("首筆"), QRect(8, 56, 60, 26), QStringLiteral("首筆記錄"));
    NavPrior = Placement::speedButton(top, QStringLiteral("NavPrior"), QStringLiteral("前筆"), QRect(70, 56, 60, 26), QStringLiteral("前筆記錄"));
    NavNext = Placement::speedButton(top, QStringLiteral("NavNext"), QStringLiteral("次筆"), QRect(132, 56, 60, 26), QStringLiteral("次筆記錄"));
    NavLast = Placement::speedButton(top, QStringLiteral("NavLast"), QStringLiteral("末筆"), QRect(194, 56, 60, 26), QStringLiteral("末筆記錄"));

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 88, 683, 305);
    DBGrid1->setReadOnly(true);
    DBGrid1->setShowGrid(false);
    DBGrid1->setAlternateRowColor(AlternateRow);

    QWidget *bottom = whiteBand(this, QRect(0, 393, 683, 48));
    BTCMDOK1 = new QPushButton(QStringLiteral("確定&Y"), bottom);
    BDCMDNOT = new QPushButton(QStringLiteral("取消&C"), bottom);
    BTCMDOK1->setObjectName(QStringLiteral("BTCMDOK1"));
    BDCMDNOT->setObjectName(QStringLiteral("BDCMDNOT"));
    BTCMDOK1->setGeometry(470, 9, 96, 30);
    BDCMDNOT->setGeometry(576, 9, 96, 30);
    // Enter belongs to the search box and the grid, never to a default button.
    for (QPushButton *b : {BTCMDOK1, BDCMDNOT}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, RadioExact);
    setTabOrder(RadioExact, RadioPrefix);
    setTabOrder(RadioPrefix, RadioContains);
    setTabOrder(RadioContains, DBGrid1);
    setTabOrder(DBGrid1, BTCMDOK1);
    setTabOrder(BTCMDOK1, BDCMDNOT);

    ComboBox1->installEventFilter(this);
    Edit1->installEventFilter(this);
    for (QAbstractButton *radio : m_modes->buttons())
        FocusKeys::onFocusOut(radio, [this] { RadioGroup1Exit(); });

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { runUserEntry([this] { SpeedButton1Click(); }, this); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { runUserEntry([this] { SpeedButton2Click(); }, this); });
    for (const auto &[button, action] : navigationButtons())
        connect(button, &QToolButton::clicked, this, [this, action] { navigate(action); });
    connect(DBGrid1, &DBGrid::enterPressed, this, &Frmgetdata::confirm);
    connect(BTCMDOK1, &QPushButton::clicked, this, &Frmgetdata::confirm);
    connect(BDCMDNOT, &QPushButton::clicked, this, &Frmgetdata::reject);
    updateNavigation();
}

MatchMode Frmgetdata::matchMode() const
{
    return MatchMode(m_modes->checkedId());
}

void Frmgetdata::setMatchMode(MatchMode mode)
{
    if (QAbstractButton *b = m_modes->button(int(mode)))
        b->setChecked(true);
}

void Frmgetdata::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per showing; a window coming back from being minimised is no new opening.
    if (!event->spontaneous())
        FormActivate();
}

void Frmgetdata::FormActivate()
{
    Placement::centreOnScreen(this);

    int combo = 0;
    if (const auto saved = SearchSettings::read(SearchSettings::filePath(), IniSection)) {
        combo = saved->combo;
        if (saved->radio >= 0 && saved->radio <= int(MatchMode::Contains))
            setMatchMode(MatchMode(saved->radio));
        Edit1->setText(saved->edit);
    }

    runUserEntry(
        [this] {
            ComboBox1->clear();
            ComboBox2->clear();
            if (!SearchSource || !BaseDataSet)
                throw DataError(QStringLiteral("%1: no data source or base data set").arg(objectName()));
            SearchSource->setDataSet(BaseDataSet);
            if (m_connectedSource != SearchSource) {
                m_connectedSource = SearchSource;
                connect(SearchSource, &DataSource::stateChanged, this, &Frmgetdata::updateNavigation);
                connect(SearchSource, &DataSource::layoutChanged, this, &Frmgetdata::updateNavigation);
                connect(SearchSource, &DataSource::dataChanged, this, &Frmgetdata::updateNavigation);
            }
            DBGrid1->setDataBinding(SearchSource);
            for (int i = 0; i < BaseDataSet->fieldCount(); ++i) {
                const Field &f = BaseDataSet->field(i);
                ComboBox1->addItem(f.displayName());
                ComboBox2->addItem(f.fieldName());
            }
        },
        this);

    ComboBox1->setCurrentIndex(combo >= 0 && combo < ComboBox1->count() ? combo : -1);
    updateNavigation();
    ComboBox1->setFocus(Qt::OtherFocusReason);
}

void Frmgetdata::SpeedButton1Click()
{
    search();
}

void Frmgetdata::search()
{
    // The chooser lists only its entries, so a text means a selected entry.
    if (ComboBox1->currentText().isEmpty() || ComboBox1->currentIndex() < 0) {
        MessageBoxes::plain(QStringLiteral("請選擇查詢條件!"), this);
        return;
    }
    const QString column = ComboBox2->itemText(ComboBox1->currentIndex());
    const QString sql = SearchQuery::statement(TableName, column, SqlTail);

    CDS_Query->close();
    CDS_Query->setFieldDefs({}); // the table's own columns, read at open
    CDS_Query->setCommandText(sql);
    CDS_Query->setParam(QString::fromLatin1(SearchQuery::PatternParam), SearchQuery::likePattern(matchMode(), Edit1->text()));
    CDS_Query->open();

    if (!CDS_Query->isEmpty())
        SearchSource->setDataSet(CDS_Query.get());
    else
        MessageBoxes::plain(QStringLiteral("找不到該條件資料!"), this);
    setTitlesFromChooser();
    updateNavigation();
}

void Frmgetdata::setTitlesFromChooser()
{
    RecordSet *shown = SearchSource ? SearchSource->dataSet() : nullptr;
    if (!shown)
        return;
    // By position: the titles fit only where the table's columns come in the base set's order.
    GridColumns columns;
    for (int i = 0; i < shown->fieldCount(); ++i)
        columns << GridColumn(shown->field(i).fieldName(), i < ComboBox1->count() ? ComboBox1->itemText(i) : QString());
    DBGrid1->setColumns(columns);
}

void Frmgetdata::SpeedButton2Click()
{
    Edit1->clear();
    // The base set shows its own fields under its own labels.
    DBGrid1->setColumns({});
    SearchSource->setDataSet(BaseDataSet);
    updateNavigation();
}

void Frmgetdata::RadioGroup1Exit()
{
    // Moving between the choices is no leaving of the group.
    const QWidget *now = QApplication::focusWidget();
    if (!isVisible() || (now && RadioGroup1->isAncestorOf(now)))
        return;
    if (!Edit1->text().isEmpty() && !ComboBox1->currentText().isEmpty())
        runUserEntry([this] { search(); }, this);
}

std::array<std::pair<QToolButton *, DataAction>, 4> Frmgetdata::navigationButtons() const
{
    return {{{NavFirst, DataAction::First}, {NavPrior, DataAction::Prior}, {NavNext, DataAction::Next}, {NavLast, DataAction::Last}}};
}

void Frmgetdata::navigate(DataAction action)
{
    runUserEntry(
        [this, action] {
            RecordSet *set = SearchSource ? SearchSource->dataSet() : nullptr;
            if (dataActionEnabled(action, set))
                runDataAction(action, *set);
        },
        this);
    updateNavigation();
}

void Frmgetdata::updateNavigation()
{
    const RecordSet *set = SearchSource ? SearchSource->dataSet() : nullptr;
    for (const auto &[button, action] : navigationButtons())
        button->setEnabled(dataActionEnabled(action, set));
}

void Frmgetdata::confirm()
{
    accept();
}

void Frmgetdata::FormClose()
{
    SearchChoices choices;
    choices.combo = ComboBox1->currentIndex();
    choices.radio = m_modes->checkedId();
    choices.edit = Edit1->text();
    const QString path = SearchSettings::filePath();
    if (!SearchSettings::write(path, IniSection, choices))
        MessageBoxes::errorBox(QStringLiteral("查詢設定無法寫入 %1").arg(path), this);
}

void Frmgetdata::done(int result)
{
    // Every way of closing passes here; the pick stands even when the settings cannot be kept.
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

void Frmgetdata::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape act only where the window binds them (chooser, search box, grid).
    if (isEnter(event) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Frmgetdata::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == ComboBox1) {
        if (isEnter(key)) {
            DBGrid1->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (watched == Edit1 && isEnter(key)) {
        if (!Edit1->text().isEmpty())
            runUserEntry([this] { search(); }, this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
