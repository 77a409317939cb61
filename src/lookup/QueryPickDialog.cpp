#include "lookup/QueryPickDialog.h"

#include "data/Big5.h"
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
#include <QTimer>
#include <QToolButton>

namespace {

const QColor AlternateRow(255, 255, 128);
// How soon the note about rows still being read goes once they are all in.
constexpr int ReadingCheckMs = 100;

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

QueryPickDialog::QueryPickDialog(Connection &connection, QWidget *parent)
    : QDialog(parent), m_searchProvider(std::make_unique<Provider>(connection, QString(), true)),
      m_results(std::make_unique<RecordSet>(QStringLiteral("CDS_Query")))
{
    setObjectName(QStringLiteral("Frmgetdata"));
    setWindowTitle(QStringLiteral("資料查詢擷取"));
    setFont(QFont(QStringLiteral("新細明體")));
    setFixedSize(683, 441);
    m_results->setProvider(m_searchProvider.get());
    m_results->setReadOnly(true);
    buildLayout();
}

QueryPickDialog::~QueryPickDialog()
{
    // The result set goes with the window; a data source left on it points at nothing.
    if (m_searchSource && m_searchSource->dataSet() == m_results.get())
        m_searchSource->setDataSet(nullptr);
    // The grid outlives this body (children go last): unbind it before the sets go.
    m_resultGrid->setDataBinding(nullptr);
}

void QueryPickDialog::buildLayout()
{
    QWidget *top = whiteBand(this, QRect(0, 0, 683, 88));
    auto *label = new QLabel(QStringLiteral("搜尋欄位選擇"), top);
    label->setGeometry(8, 6, 160, 16);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);

    m_columnChooser = new QComboBox(top);
    m_columnChooser->setObjectName(QStringLiteral("ComboBox1"));
    m_columnChooser->setGeometry(8, 24, 160, 22);
    m_fieldNames = new QComboBox(top);
    m_fieldNames->setObjectName(QStringLiteral("ComboBox2"));
    m_fieldNames->setVisible(false);

    m_matchModes = new QGroupBox(top);
    m_matchModes->setObjectName(QStringLiteral("RadioGroup1"));
    m_matchModes->setGeometry(176, 2, 210, 46);
    auto *exact = new QRadioButton(QStringLiteral("完全"), m_matchModes);
    auto *prefix = new QRadioButton(QStringLiteral("字首"), m_matchModes);
    auto *contains = new QRadioButton(QStringLiteral("其中有"), m_matchModes);
    exact->setGeometry(8, 16, 56, 22);
    prefix->setGeometry(68, 16, 56, 22);
    contains->setGeometry(128, 16, 74, 22);
    m_matchModeButtons = new QButtonGroup(this);
    m_matchModeButtons->addButton(exact, int(MatchMode::Exact));
    m_matchModeButtons->addButton(prefix, int(MatchMode::Prefix));
    m_matchModeButtons->addButton(contains, int(MatchMode::Contains));
    contains->setChecked(true);

    m_searchEdit = new QLineEdit(top);
    m_searchEdit->setObjectName(QStringLiteral("Edit1"));
    m_searchEdit->setGeometry(394, 24, 150, 22);

    m_searchButton = Placement::speedButton(top, QStringLiteral("SpeedButton1"),
                                            QStringLiteral("開始尋找"), QRect(552, 4, 80, 22));
    m_resetButton =
        Placement::speedButton(top, QStringLiteral("SpeedButton2"), QStringLiteral("條件重設"),
                               QRect(552, 28, 80, 22), QStringLiteral("重設條件"));
    m_firstButton = Placement::speedButton(top, QStringLiteral("NavFirst"), QStringLiteral("首筆"),
                                           QRect(8, 56, 60, 26), QStringLiteral("首筆記錄"));
    m_priorButton = Placement::speedButton(top, QStringLiteral("NavPrior"), QStringLiteral("前筆"),
                                           QRect(70, 56, 60, 26), QStringLiteral("前筆記錄"));
    m_nextButton = Placement::speedButton(top, QStringLiteral("NavNext"), QStringLiteral("次筆"),
                                          QRect(132, 56, 60, 26), QStringLiteral("次筆記錄"));
    m_lastButton = Placement::speedButton(top, QStringLiteral("NavLast"), QStringLiteral("末筆"),
                                          QRect(194, 56, 60, 26), QStringLiteral("末筆記錄"));

    m_readingNote = new QLabel(top);
    m_readingNote->setObjectName(QStringLiteral("ReadingNote"));
    m_readingNote->setGeometry(262, 60, 413, 20);
    m_readingNote->setVisible(false);
    m_readingCheck = new QTimer(this);
    m_readingCheck->setInterval(ReadingCheckMs);
    connect(m_readingCheck, &QTimer::timeout, this, &QueryPickDialog::updateReadingNote);

    m_resultGrid = new DBGrid(this);
    m_resultGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_resultGrid->setGeometry(0, 88, 683, 305);
    m_resultGrid->setReadOnly(true);
    m_resultGrid->setShowGrid(false);
    m_resultGrid->setAlternateRowColor(AlternateRow);

    QWidget *bottom = whiteBand(this, QRect(0, 393, 683, 48));
    m_okButton = new QPushButton(QStringLiteral("確定&Y"), bottom);
    m_cancelButton = new QPushButton(QStringLiteral("取消&C"), bottom);
    m_okButton->setObjectName(QStringLiteral("BTCMDOK1"));
    m_cancelButton->setObjectName(QStringLiteral("BDCMDNOT"));
    m_okButton->setGeometry(470, 9, 96, 30);
    m_cancelButton->setGeometry(576, 9, 96, 30);
    // Enter belongs to the search box and the grid, never to a default button.
    for (QPushButton *b : {m_okButton, m_cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    setTabOrder(m_columnChooser, m_searchEdit);
    setTabOrder(m_searchEdit, exact);
    setTabOrder(exact, prefix);
    setTabOrder(prefix, contains);
    setTabOrder(contains, m_resultGrid);
    setTabOrder(m_resultGrid, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    m_columnChooser->installEventFilter(this);
    m_searchEdit->installEventFilter(this);
    for (QAbstractButton *radio : m_matchModeButtons->buttons())
        FocusKeys::onFocusOut(radio, [this] { searchOnLeavingModes(); });

    connectGuarded(m_searchButton, &QToolButton::clicked, this, [this] { search(); });
    connectGuarded(m_resetButton, &QToolButton::clicked, this, [this] { resetSearch(); });
    // The action is captured by its own name: clang before 16 takes no structured binding
    // into a lambda.
    for (const auto &[button, action] : navigationButtons())
        connect(button, &QToolButton::clicked, this, [this, a = action] { navigate(a); });
    connect(m_resultGrid, &DBGrid::enterPressed, this, &QueryPickDialog::accept);
    connect(m_okButton, &QPushButton::clicked, this, &QueryPickDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QueryPickDialog::reject);
    updateNavigation();
}

MatchMode QueryPickDialog::matchMode() const
{
    return MatchMode(m_matchModeButtons->checkedId());
}

void QueryPickDialog::setMatchMode(MatchMode mode)
{
    if (QAbstractButton *b = m_matchModeButtons->button(int(mode)))
        b->setChecked(true);
}

void QueryPickDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per showing; a window coming back from being minimised is no new opening.
    if (!event->spontaneous())
        prepareForShowing();
}

void QueryPickDialog::prepareForShowing()
{
    Placement::centreOnScreen(this);

    int combo = 0;
    if (const auto saved = SearchSettings::read(SearchSettings::filePath(), m_iniSection)) {
        combo = saved->combo;
        if (saved->radio >= 0 && saved->radio <= int(MatchMode::Contains))
            setMatchMode(MatchMode(saved->radio));
        m_searchEdit->setText(saved->edit);
    }

    runUserEntry(
        [this] {
            m_columnChooser->clear();
            m_fieldNames->clear();
            if (!m_searchSource || !m_baseDataSet)
                throw DataError(
                    QStringLiteral("%1: no data source or base data set").arg(objectName()));
            m_searchSource->setDataSet(m_baseDataSet);
            if (m_connectedSource != m_searchSource) {
                m_connectedSource = m_searchSource;
                connect(m_searchSource, &DataSource::stateChanged, this,
                        &QueryPickDialog::updateNavigation);
                connect(m_searchSource, &DataSource::layoutChanged, this,
                        &QueryPickDialog::updateNavigation);
                connect(m_searchSource, &DataSource::dataChanged, this,
                        &QueryPickDialog::updateNavigation);
                connect(m_searchSource, &DataSource::rowsAppended, this,
                        &QueryPickDialog::updateReadingNote);
            }
            m_resultGrid->setDataBinding(m_searchSource);
            for (int i = 0; i < m_baseDataSet->fieldCount(); ++i) {
                const Field &f = m_baseDataSet->field(i);
                m_columnChooser->addItem(f.displayName());
                m_fieldNames->addItem(f.fieldName());
            }
        },
        this);

    m_columnChooser->setCurrentIndex(combo >= 0 && combo < m_columnChooser->count() ? combo : -1);
    updateNavigation();
    m_columnChooser->setFocus(Qt::OtherFocusReason);
}

void QueryPickDialog::search()
{
    // The chooser lists only its entries, so a text means a selected entry.
    if (m_columnChooser->currentText().isEmpty() || m_columnChooser->currentIndex() < 0) {
        MessageBoxes::plain(QStringLiteral("請選擇查詢條件!"), this);
        return;
    }
    const QString text = m_searchEdit->text();
    // The books hold Big5 only: a character beyond it cannot be found, and the engine would
    // refuse the search in words of its own.
    const QString lacking = Big5::unstorable(text);
    if (!lacking.isEmpty())
        throw DataError(
            QStringLiteral(
                "查詢文字中有帳冊無法儲存的字元：%1。帳冊裡不會有這些字元，請刪除或改用其他字元後再查詢")
                .arg(lacking));
    const QString column = m_fieldNames->itemText(m_columnChooser->currentIndex());
    // A text longer than the column holds finds nothing, and past the pattern's capacity the
    // engine would refuse the search in words of its own.
    if (const Field *f = m_baseDataSet ? m_baseDataSet->findField(column) : nullptr;
        f && !SearchQuery::withinLimit(text, f->dataType(), f->size())) {
        const bool words = f->dataType() == FieldType::Text || f->dataType() == FieldType::Memo;
        throw DataError(
            QStringLiteral(
                "查詢文字太長：「%1」最多只能查 %2 個位元組%3，查詢文字卻有 %4 個位元組。請縮短後再查詢")
                .arg(m_columnChooser->currentText(),
                     QString::number(SearchQuery::textLimit(f->dataType(), f->size())),
                     words ? QStringLiteral("（一個中文字占 2 個位元組）") : QString(),
                     QString::number(Big5::byteLength(text))));
    }
    const SearchQuery::Search search =
        SearchQuery::search(m_tableName, column, matchMode(), text, m_sqlTail);

    m_results->close();
    m_results->setFieldDefs({}); // the table's own columns, read at open
    m_results->setCommandText(search.sql);
    for (const auto &[name, value] : search.params)
        m_results->setParam(name, value);
    m_results->open();

    if (!m_results->isEmpty())
        m_searchSource->setDataSet(m_results.get());
    else
        MessageBoxes::plain(QStringLiteral("找不到該條件資料!"), this);
    setTitlesFromChooser();
    updateNavigation();
}

void QueryPickDialog::setTitlesFromChooser()
{
    RecordSet *shown = m_searchSource ? m_searchSource->dataSet() : nullptr;
    if (!shown)
        return;
    // By position: the titles fit only where the table's columns come in the base set's order.
    GridColumns columns;
    for (int i = 0; i < shown->fieldCount(); ++i)
        columns << GridColumn(shown->field(i).fieldName(), i < m_columnChooser->count()
                                                               ? m_columnChooser->itemText(i)
                                                               : QString());
    m_resultGrid->setColumns(columns);
}

void QueryPickDialog::resetSearch()
{
    m_searchEdit->clear();
    // The base set shows its own fields under its own labels.
    m_resultGrid->setColumns({});
    m_searchSource->setDataSet(m_baseDataSet);
    updateNavigation();
}

void QueryPickDialog::searchOnLeavingModes()
{
    // Moving between the choices is no leaving of the group.
    const QWidget *now = QApplication::focusWidget();
    if (!isVisible() || (now && m_matchModes->isAncestorOf(now)))
        return;
    if (!m_searchEdit->text().isEmpty() && !m_columnChooser->currentText().isEmpty())
        runUserEntry([this] { search(); }, this);
}

std::array<std::pair<QToolButton *, DataAction>, 4> QueryPickDialog::navigationButtons() const
{
    return {{{m_firstButton, DataAction::First},
             {m_priorButton, DataAction::Prior},
             {m_nextButton, DataAction::Next},
             {m_lastButton, DataAction::Last}}};
}

void QueryPickDialog::navigate(DataAction action)
{
    runUserEntry(
        [this, action] {
            RecordSet *set = m_searchSource ? m_searchSource->dataSet() : nullptr;
            if (dataActionEnabled(action, set))
                runDataAction(action, *set);
        },
        this);
    updateNavigation();
}

void QueryPickDialog::updateNavigation()
{
    const RecordSet *set = m_searchSource ? m_searchSource->dataSet() : nullptr;
    for (const auto &[button, action] : navigationButtons())
        button->setEnabled(dataActionEnabled(action, set));
    updateReadingNote();
}

void QueryPickDialog::updateReadingNote()
{
    // The result shows its first packet at once and reads the rest while the clerk looks, or
    // at once for a move past the rows read: over a million invoices a contains search finds
    // its first rows long before its last.
    const RecordSet *shown = m_searchSource ? m_searchSource->dataSet() : nullptr;
    const bool reading = shown == m_results.get() && shown->active() && !shown->fetchComplete();
    if (reading)
        m_readingNote->setText(
            QStringLiteral("已列出 %1 筆，其餘資料讀取中（按「末筆」可立即讀完）")
                .arg(shown->fetchedCount()));
    m_readingNote->setVisible(reading);
    if (!reading)
        m_readingCheck->stop();
    else if (!m_readingCheck->isActive())
        m_readingCheck->start();
}

void QueryPickDialog::saveChoices()
{
    SearchChoices choices;
    choices.combo = m_columnChooser->currentIndex();
    choices.radio = m_matchModeButtons->checkedId();
    choices.edit = m_searchEdit->text();
    const QString path = SearchSettings::filePath();
    if (!SearchSettings::write(path, m_iniSection, choices))
        MessageBoxes::errorBox(QStringLiteral("查詢設定無法寫入 %1").arg(path), this);
}

void QueryPickDialog::done(int result)
{
    // Every way of closing passes here; the pick stands even when the settings cannot be kept.
    if (isVisible())
        saveChoices();
    QDialog::done(result);
}

void QueryPickDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape act only where the window binds them (chooser, search box, grid).
    if (isEnter(event) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool QueryPickDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_columnChooser) {
        if (isEnter(key)) {
            m_resultGrid->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (watched == m_searchEdit && isEnter(key)) {
        if (!m_searchEdit->text().isEmpty())
            runUserEntry([this] { search(); }, this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
