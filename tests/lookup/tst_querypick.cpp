#include "data/Big5.h"
#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "lookup/QueryPick.h"
#include "lookup/QueryPickDialog.h"
#include "lookup/SearchQuery.h"
#include "lookup/SearchSettings.h"
#include "support/TestBooks.h"
#include "support/TestDatabase.h"
#include "support/WindowTesting.h"
#include "widgets/DBGrid.h"
#include "widgets/FocusKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The query-and-pick dialog over the customer list: what its searches find, what they never
// do to the table, how it closes, and what it keeps in Search.ini between uses.
class TestQueryPick : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patterns_data();
    void patterns();
    void search_data();
    void search();
    void prefixOverInvoices_data();
    void prefixOverInvoices();
    void navigationAndReset();
    void resultReadInPackets_data();
    void resultReadInPackets();
    void focusKeys_data();
    void focusKeys();
    void sqlTail_data();
    void sqlTail();
    void databaseError_data();
    void databaseError();
    void textTheBooksCannotHold_data();
    void textTheBooksCannotHold();
    void textLongerThanColumn_data();
    void textLongerThanColumn();
    void closing_data();
    void closing();
    void confirmWithoutSearchPicksCallersRow();
    void searchIniPerSection();
    void searchIniReading_data();
    void searchIniReading();
    void searchIniWriteFailureKeepsPick();
};

namespace {

const QString NoHit = QStringLiteral("plain: 找不到該條件資料!");
const QString NoColumn = QStringLiteral("plain: 請選擇查詢條件!");

// A host folder and a database with five customers, and the caller's side of the dialog: its
// connection, its customer set (open, first row current) and its data source.
struct Caller
{
    // With more customers when told: "第n商號", numbered D000 on.
    explicit Caller(int moreCustomers = 0)
    {
        qputenv("CORVANE_HOME", home.path().toUtf8());
        if (moreCustomers > 0)
            db.exec(QStringLiteral("insert into CUSTOMER (CUST_ID, CUST_NAME) with recursive N (I) "
                                   "as (select 0 from RDB$DATABASE union all select I + 1 from N "
                                   "where I + 1 < %1) select 'D' || lpad(I, 3, '0'), '第' || I || "
                                   "'商號' from N")
                        .arg(moreCustomers));
        const char *rows[][3] = {
            {"C001", "台北商行", "北商"},  {"C002", "台北電子", ""},
            {"C003", "高雄商行", nullptr}, {"C004", "百分之100%純", "純"},
            {"C005", "O'Brien;--", "歐"},
        };
        for (const auto &r : rows)
            db.exec(
                QStringLiteral(
                    "insert into CUSTOMER (CUST_ID, CUST_NAME, CUST_SNAME) values ('%1', '%2', %3)")
                    .arg(QString::fromUtf8(r[0]),
                         QString::fromUtf8(r[1]).replace(QLatin1Char('\''), QStringLiteral("''")),
                         r[2] ? QStringLiteral("'%1'").arg(QString::fromUtf8(r[2]))
                              : QStringLiteral("null")));
        connection->open();
        base.setFieldDefs(
            {FieldDef::text(QStringLiteral("CUST_ID"), 10, QStringLiteral("客戶編號")),
             FieldDef::text(QStringLiteral("CUST_NAME"), 50, QStringLiteral("客戶名稱")),
             FieldDef::text(QStringLiteral("CUST_SNAME"), 20)});
        base.setProvider(&provider);
        base.open();
    }
    ~Caller() { qunsetenv("CORVANE_HOME"); }

    QString iniPath() const { return home.filePath(QStringLiteral("Search.ini")); }

    // A dialog for the customer pick, shown (which sets it up) but not modal.
    std::unique_ptr<QueryPick> open(const QString &section = QStringLiteral("CUSTOMER"))
    {
        auto pick = std::make_unique<QueryPick>(*connection);
        pick->setSearchSource(&source);
        pick->setBaseDataSet(&base);
        pick->setTableName(QStringLiteral("CUSTOMER"));
        pick->setIniSection(section);
        pick->dialog().show();
        return pick;
    }

    int customerCount() const
    {
        Statement count(*connection);
        count.setSql(QStringLiteral("select count(*) from CUSTOMER"));
        count.open();
        count.next();
        const int n = count.value(0).toInt();
        count.close();
        return n;
    }

    QTemporaryDir home;
    TestDatabase db;
    std::unique_ptr<Connection> connection = db.connect();
    Provider provider{
        *connection,
        QStringLiteral("select CUST_ID, CUST_NAME, CUST_SNAME from CUSTOMER order by CUST_ID"),
        false};
    RecordSet base{QStringLiteral("CDS_SearchCust")};
    DataSource source;
};

// The customer numbers of the set the data source shows, in order; the current row stays.
QStringList shownIds(DataSource &source)
{
    QStringList ids;
    RecordSet *set = source.dataSet();
    if (!set || set->isEmpty())
        return ids;
    const int keep = set->recNo();
    for (set->first(); !set->eof(); set->next())
        ids << set->fieldByName(QStringLiteral("CUST_ID")).asString();
    set->setRecNo(keep);
    return ids;
}

// The window's controls as a user finds them: by name, the match modes by their text.
template <typename T> T *named(const QWidget &window, const char *name)
{
    T *control = window.findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

QRadioButton *modeButton(const QWidget &window, const QString &text)
{
    for (QRadioButton *button :
         named<QGroupBox>(window, "RadioGroup1")->findChildren<QRadioButton *>())
        if (button->text() == text)
            return button;
    qFatal("no match mode %s", qPrintable(text));
}

struct Controls
{
    explicit Controls(const QWidget &window)
        : columnChooser(named<QComboBox>(window, "ComboBox1")),
          searchEdit(named<QLineEdit>(window, "Edit1")),
          searchButton(named<QToolButton>(window, "SpeedButton1")),
          resetButton(named<QToolButton>(window, "SpeedButton2")),
          firstButton(named<QToolButton>(window, "NavFirst")),
          priorButton(named<QToolButton>(window, "NavPrior")),
          nextButton(named<QToolButton>(window, "NavNext")),
          lastButton(named<QToolButton>(window, "NavLast")),
          resultGrid(named<DBGrid>(window, "DBGrid1")),
          okButton(named<QPushButton>(window, "BTCMDOK1")),
          cancelButton(named<QPushButton>(window, "BDCMDNOT")),
          exact(modeButton(window, QStringLiteral("完全"))),
          prefix(modeButton(window, QStringLiteral("字首"))),
          contains(modeButton(window, QStringLiteral("其中有")))
    {
    }

    QComboBox *columnChooser;
    QLineEdit *searchEdit;
    QToolButton *searchButton;
    QToolButton *resetButton;
    QToolButton *firstButton;
    QToolButton *priorButton;
    QToolButton *nextButton;
    QToolButton *lastButton;
    DBGrid *resultGrid;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QRadioButton *exact;
    QRadioButton *prefix;
    QRadioButton *contains;
};

void searchFor(QueryPickDialog &dialog, int column, MatchMode mode, const QString &text)
{
    const Controls c(dialog);
    c.columnChooser->setCurrentIndex(column);
    dialog.setMatchMode(mode);
    c.searchEdit->setText(text);
    c.searchButton->click();
}

QList<bool> navigationEnabled(const Controls &c)
{
    return {c.firstButton->isEnabled(), c.priorButton->isEnabled(), c.nextButton->isEnabled(),
            c.lastButton->isEnabled()};
}

} // namespace

void TestQueryPick::patterns_data()
{
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("exactAsTyped") << MatchMode::Exact << QStringLiteral(" 台北 ")
                                  << QStringLiteral(" 台北 ");
    QTest::newRow("prefix") << MatchMode::Prefix << QStringLiteral("Ab") << QStringLiteral("Ab%");
    QTest::newRow("contains") << MatchMode::Contains << QStringLiteral("商")
                              << QStringLiteral("%商%");
    QTest::newRow("containsEmpty") << MatchMode::Contains << QString() << QStringLiteral("%%");
    QTest::newRow("wildcardsKept")
        << MatchMode::Prefix << QStringLiteral("a_%") << QStringLiteral("a_%%");
}

void TestQueryPick::patterns()
{
    QFETCH(MatchMode, mode);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QCOMPARE(SearchQuery::likePattern(mode, text), pattern);
}

void TestQueryPick::search_data()
{
    QTest::addColumn<int>("column"); // 0 CUST_ID, 1 CUST_NAME, 2 CUST_SNAME
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // empty: no hit

    const auto ids = [](const char *list) {
        return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    QTest::newRow("exactChinese") << 1 << MatchMode::Exact << QStringLiteral("台北商行")
                                  << ids("C001");
    QTest::newRow("exactIsWhole") << 1 << MatchMode::Exact << QStringLiteral("台北") << ids("");
    QTest::newRow("prefixChinese")
        << 1 << MatchMode::Prefix << QStringLiteral("台北") << ids("C001,C002");
    QTest::newRow("containsChinese")
        << 1 << MatchMode::Contains << QStringLiteral("商行") << ids("C001,C003");
    QTest::newRow("exactNotTrimmed") << 0 << MatchMode::Exact << QStringLiteral("C001 ") << ids("");
    QTest::newRow("exactEmptyFindsEmptyText") << 2 << MatchMode::Exact << QString() << ids("C002");
    QTest::newRow("prefixEmptyFindsNotNull")
        << 2 << MatchMode::Prefix << QString() << ids("C001,C002,C004,C005");
    QTest::newRow("containsEmptyFindsNotNull")
        << 2 << MatchMode::Contains << QString() << ids("C001,C002,C004,C005");
    // LIKE in every mode: the wildcards typed stay wildcards.
    QTest::newRow("percentExactIsWildcard")
        << 2 << MatchMode::Exact << QStringLiteral("%") << ids("C001,C002,C004,C005");
    QTest::newRow("underscoreExactIsWildcard")
        << 1 << MatchMode::Exact << QStringLiteral("台_商行") << ids("C001");
    QTest::newRow("percentInText")
        << 1 << MatchMode::Contains << QStringLiteral("100%純") << ids("C004");
    QTest::newRow("prefixPercentIsWildcard")
        << 1 << MatchMode::Prefix << QStringLiteral("台%行") << ids("C001");
    QTest::newRow("prefixPercentAlone")
        << 2 << MatchMode::Prefix << QStringLiteral("%") << ids("C001,C002,C004,C005");
    QTest::newRow("prefixUnderscoreIsWildcard")
        << 1 << MatchMode::Prefix << QStringLiteral("_北") << ids("C001,C002");
    QTest::newRow("prefixNotTrimmed")
        << 0 << MatchMode::Prefix << QStringLiteral("C001 ") << ids("");
    QTest::newRow("prefixFullWidthIsNotLatin")
        << 0 << MatchMode::Prefix << QStringLiteral("Ｃ００") << ids("");
    QTest::newRow("patternLongerThanColumn")
        << 0 << MatchMode::Contains << QStringLiteral("C001C001C0") << ids("");
    // Typed SQL is only text to match.
    QTest::newRow("quoteOrTrue") << 1 << MatchMode::Exact << QStringLiteral("x' or '1'='1")
                                 << ids("");
    QTest::newRow("statementAfterQuote")
        << 1 << MatchMode::Contains << QStringLiteral("'; delete from CUSTOMER; --") << ids("");
    QTest::newRow("dropAfterQuote")
        << 1 << MatchMode::Prefix << QStringLiteral("x'); drop table CUSTOMER; --") << ids("");
    QTest::newRow("commentMarkers")
        << 1 << MatchMode::Contains << QStringLiteral("/* */") << ids("");
    QTest::newRow("quoteFoundLiterally")
        << 1 << MatchMode::Contains << QStringLiteral("'Brien;--") << ids("C005");
}

void TestQueryPick::search()
{
    QFETCH(int, column);
    QFETCH(MatchMode, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    searchFor(dialog, column, mode, text);

    QCOMPARE(messages.take(), found.isEmpty() ? QStringList{NoHit} : QStringList{});
    if (found.isEmpty()) {
        QCOMPARE(caller.source.dataSet(), &caller.base);
        QCOMPARE(shownIds(caller.source), QStringList({"C001", "C002", "C003", "C004", "C005"}));
    } else {
        QCOMPARE(caller.source.dataSet(), dialog.resultSet());
        QCOMPARE(shownIds(caller.source), found);
        QCOMPARE(caller.source.dataSet()->recNo(), 1);
    }
    // The dialog and its choices stay for the next try; the table is as it was.
    QVERIFY(dialog.isVisible());
    QCOMPARE(c.columnChooser->currentIndex(), column);
    QCOMPARE(dialog.matchMode(), mode);
    QCOMPARE(c.searchEdit->text(), text);
    QCOMPARE(caller.customerCount(), 5);
}

// The prefix search over the invoice headers as the invoice search runs it, on books with the
// suite's indexes and on books made elsewhere without any: the same rows in the tail's order.
void TestQueryPick::prefixOverInvoices_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("withIndexes");
    QTest::addColumn<QStringList>("found"); // INVOICE_ID|BILL_FLAG

    const QString invoiceSearch = QStringLiteral("  order by INVOICE_DATE,INVOICE_ID ");
    const QString ab1 = QStringLiteral("AB00000001|3,三聯式");
    const QString ab2Two = QStringLiteral("AB00000002|2,二聯式");
    const QString ab2Three = QStringLiteral("AB00000002|3,三聯式");
    const QString percent = QStringLiteral("AB%0000001|3,三聯式");
    const QString underscore = QStringLiteral("AB_0000001|3,三聯式");
    const QString fullWidth = QStringLiteral("ＡＢ000001|3,三聯式");
    const QString ac = QStringLiteral("AC00000001|3,三聯式");
    for (const bool indexed : {true, false}) {
        const char *books = indexed ? "" : "/withoutIndexes";
        QTest::addRow("number%s", books)
            << "INVOICE_ID"
            << "AB0000000" << invoiceSearch << indexed << QStringList{ab2Two, ab2Three, ab1};
        QTest::addRow("wholeNumber%s", books)
            << "INVOICE_ID"
            << "AB00000002" << invoiceSearch << indexed << QStringList{ab2Two, ab2Three};
        // The wildcards typed stay wildcards; the index finds the text before the first.
        QTest::addRow("underscoreAfterLead%s", books)
            << "INVOICE_ID"
            << "A_0" << invoiceSearch << indexed << QStringList{ac, ab2Two, ab2Three, ab1};
        QTest::addRow("percentFirst%s", books)
            << "INVOICE_ID"
            << "%0000001" << invoiceSearch << indexed << QStringList{underscore, ac, ab1, percent};
        QTest::addRow("fullWidth%s", books)
            << "INVOICE_ID"
            << "ＡＢ" << invoiceSearch << indexed << QStringList{fullWidth};
        QTest::addRow("empty%s", books)
            << "INVOICE_ID"
            << "" << invoiceSearch << indexed
            << QStringList{underscore, ac, ab2Two, ab2Three, ab1, percent, fullWidth};
        QTest::addRow("none%s", books) << "INVOICE_ID"
                                       << "AB1" << invoiceSearch << indexed << QStringList{};
        QTest::addRow("nameWithoutIndex%s", books)
            << "CUST_NAME"
            << "台北" << invoiceSearch << indexed << QStringList{ab1, percent};
        // A number is matched as the server writes it.
        QTest::addRow("amount%s", books)
            << "INVOICE_AMT"
            << "12" << invoiceSearch << indexed << QStringList{ac, ab1};
        QTest::addRow("tailRestricts%s", books)
            << "INVOICE_ID"
            << "AB"
            << "and BILL_FLAG = '3,三聯式' order by INVOICE_ID desc" << indexed
            << QStringList{underscore, ab2Three, ab1, percent};
        QTest::addRow("noTail%s", books) << "INVOICE_ID"
                                         << "AC" << QString() << indexed << QStringList{ac};
    }
}

void TestQueryPick::prefixOverInvoices()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, tail);
    QFETCH(bool, withIndexes);
    QFETCH(QStringList, found);

    TestDatabase db;
    if (!withIndexes) {
        db.dropIndexes({QStringLiteral("IX_OUTVOICE_MASTER_DATE"),
                        QStringLiteral("IX_OUTVOICE_MASTER_DATE_DESC"),
                        QStringLiteral("IX_OUTVOICE_MASTER_MONTH_NUMBER")});
        db.exec(QStringLiteral("alter table OUTVOICE_MASTER drop constraint PK_OUTVOICE_MASTER"));
    }
    const QString two = QStringLiteral("2,二聯式"), three = QStringLiteral("3,三聯式");
    const auto header = [](const char *id, const QString &kind, const char *date, const char *name,
                           double amount) {
        return TestBooks::header(QString::fromUtf8(id), kind,
                                 {{QStringLiteral("INVOICE_DATE"), QString::fromLatin1(date)},
                                  {QStringLiteral("CUST_NAME"), QString::fromUtf8(name)},
                                  {QStringLiteral("INVOICE_AMT"), amount}});
    };
    db.exec({header("AB00000001", three, "2024/03/05", "台北商行", 1200),
             header("AB00000002", three, "2024/03/01", "高雄商行", 112),
             header("AB00000002", two, "2024/02/29", "台中商行", 0),
             header("AB%0000001", three, "2024/03/09", "台北電子", 21),
             header("AB_0000001", three, "2024/02/01", "ＡＢ商行", 1),
             header("ＡＢ000001", three, "2024/03/10", "AB商行", 2),
             header("AC00000001", three, "2024/02/02", "百分之100%純", 12.5)});

    auto connection = db.connect();
    Statement search(*connection);
    const SearchQuery::Search prefix = SearchQuery::search(QStringLiteral("OUTVOICE_MASTER"),
                                                           column, MatchMode::Prefix, text, tail);
    search.setSql(prefix.sql);
    for (const auto &[name, value] : prefix.params)
        search.setParam(name, value);
    search.open();
    QStringList rows;
    while (search.next())
        rows << search.value(QStringLiteral("INVOICE_ID")).toString() + u'|' +
                    search.value(QStringLiteral("BILL_FLAG")).toString();
    QCOMPARE(rows, found);
    // Every column of the table, as the grid shows them.
    QCOMPARE(search.columnCount(),
             int(db.rows(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where "
                                        "RDB$RELATION_NAME = 'OUTVOICE_MASTER'"))
                     .first()
                     .toInt()));
}

void TestQueryPick::navigationAndReset()
{
    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("資料查詢擷取"));
    QCOMPARE(dialog.size(), QSize(683, 441));
    QVERIFY(c.resultGrid->isReadOnly());
    QCOMPARE(c.resultGrid->alternateRowColor(), QColor(255, 255, 128));
    QCOMPARE(c.okButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Y));
    QCOMPARE(c.cancelButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    QCOMPARE(c.columnChooser->count(), 3);
    QCOMPARE(c.columnChooser->itemText(2), QStringLiteral("CUST_SNAME")); // no label: the name
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget *>(c.columnChooser));
    QCOMPARE(FocusKeys::neighbourInTabOrder(c.columnChooser, true),
             static_cast<QWidget *>(c.searchEdit));
    QCOMPARE(FocusKeys::neighbourInTabOrder(c.searchEdit, true), static_cast<QWidget *>(c.exact));
    QCOMPARE(FocusKeys::neighbourInTabOrder(c.contains, true),
             static_cast<QWidget *>(c.resultGrid));

    // The navigation buttons move the caller's own set while no search replaced it.
    c.lastButton->click();
    QCOMPARE(caller.base.recNo(), 5);
    QCOMPARE(navigationEnabled(c), QList<bool>({true, true, false, false}));
    c.firstButton->click();
    QCOMPARE(caller.base.recNo(), 1);
    QCOMPARE(navigationEnabled(c), QList<bool>({false, false, true, true}));

    searchFor(dialog, 1, MatchMode::Prefix, QStringLiteral("台北"));
    QCOMPARE(navigationEnabled(c), QList<bool>({false, false, true, true}));
    const QAbstractItemModel *grid = c.resultGrid->model();
    QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("客戶編號"));
    QCOMPARE(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客戶名稱"));
    c.nextButton->click();
    QCOMPARE(dialog.resultSet()->fieldByName(QStringLiteral("CUST_ID")).asString(),
             QStringLiteral("C002"));

    // An empty result after a shown one: the grid shows the empty set, nothing to move.
    searchFor(dialog, 0, MatchMode::Exact, QStringLiteral("none"));
    QCOMPARE(messages.take(), QStringList{NoHit});
    QCOMPARE(caller.source.dataSet(), dialog.resultSet());
    QCOMPARE(navigationEnabled(c), QList<bool>({false, false, false, false}));

    c.resetButton->click();
    QCOMPARE(c.searchEdit->text(), QString());
    QCOMPARE(c.columnChooser->currentIndex(), 0);
    QCOMPARE(dialog.matchMode(), MatchMode::Exact);
    QCOMPARE(caller.source.dataSet(), &caller.base);
    QCOMPARE(grid->rowCount(), 5);

    // Enter in an empty search box searches nothing.
    QTest::keyClick(c.searchEdit, Qt::Key_Return);
    QCOMPARE(messages.take(), QStringList());
    QCOMPARE(caller.source.dataSet(), &caller.base);
}

// A result longer than the first packet shows that packet at once, says that more rows are
// coming, and reads the rest while the clerk looks or at once for a move that needs it.
void TestQueryPick::resultReadInPackets_data()
{
    QTest::addColumn<int>("moreCustomers"); // each with "商" in its name, as C001 and C003
    QTest::addColumn<QString>("then");      // what the clerk does once the first rows show
    QTest::addColumn<int>("current");       // the result's row current afterwards

    QTest::newRow("restComesWhileLooking") << 230 << QStringLiteral("wait") << 1;
    QTest::newRow("lastReadsTheRest") << 230 << QStringLiteral("last") << 232;
    QTest::newRow("downPastTheRowsRead") << 230 << QStringLiteral("down") << 201;
    QTest::newRow("withinOnePacket") << 100 << QStringLiteral("wait") << 1;
    // Whether more follow is known only on the next read, which finds none.
    QTest::newRow("exactlyOnePacket") << 198 << QStringLiteral("wait") << 1;
}

void TestQueryPick::resultReadInPackets()
{
    QFETCH(int, moreCustomers);
    QFETCH(QString, then);
    QFETCH(int, current);
    const int found = moreCustomers + 2;
    const int firstPacket = std::min(found, 200);

    Caller caller(moreCustomers);
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    dialog.activateWindow();
    QVERIFY(hasKeyboard(&dialog));
    const Controls c(dialog);
    const QLabel *note = named<QLabel>(dialog, "ReadingNote");
    c.columnChooser->setCurrentIndex(1);
    c.contains->setChecked(true);
    c.searchEdit->setFocus(Qt::OtherFocusReason);
    type(QStringLiteral("商"));
    QCOMPARE(c.searchEdit->text(), QStringLiteral("商"));
    // The keys themselves, without letting the window idle: what shows before any idle turn.
    QTest::keyClick(c.searchEdit, Qt::Key_Return);

    QCOMPARE(messages.take(), QStringList());
    QCOMPARE(caller.source.dataSet(), dialog.resultSet());
    const QAbstractItemModel *grid = c.resultGrid->model();
    QCOMPARE(grid->rowCount(), firstPacket);
    QCOMPARE(note->isVisible(), !dialog.resultSet()->fetchComplete());
    if (found > firstPacket) {
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QStringLiteral("已列出 200 筆，其餘資料讀取中（按「末筆」可立即讀完）"));
        QCOMPARE(navigationEnabled(c), QList<bool>({false, false, true, true}));
    }

    if (then == QLatin1String("last")) {
        QTest::keyClick(c.lastButton, Qt::Key_Space);
        // At once, not on a later idle turn.
        QCOMPARE(grid->rowCount(), found);
        QVERIFY(!note->isVisible());
    } else if (then == QLatin1String("down")) {
        c.resultGrid->setFocus(Qt::OtherFocusReason);
        for (int row = 1; row < firstPacket; ++row)
            QTest::keyClick(c.resultGrid, Qt::Key_Down);
        QCOMPARE(dialog.resultSet()->recNo(), firstPacket);
        QTest::keyClick(c.resultGrid, Qt::Key_Down);
        QCOMPARE(grid->rowCount(), found);
    }
    QTRY_VERIFY(!note->isVisible());
    QCOMPARE(grid->rowCount(), found);
    QCOMPARE(dialog.resultSet()->recNo(), current);
    QCOMPARE(navigationEnabled(c), current == found
                                       ? QList<bool>({true, true, false, false})
                                       : QList<bool>({current > 1, current > 1, true, true}));
    QCOMPARE(messages.take(), QStringList());

    // Back to the caller's list: no note, whatever the result was.
    c.resetButton->click();
    QVERIFY(!note->isVisible());
}

void TestQueryPick::focusKeys_data()
{
    QTest::addColumn<QString>("start"); // the control that has the focus; its mode is selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("found"); // empty: nothing searched, the caller's set shown

    const int tab = Qt::Key_Tab;
    const int none = Qt::NoModifier;
    const QString grid = QStringLiteral("DBGrid1");
    const QString taipei = QStringLiteral("台北");
    const QStringList both{QStringLiteral("C001"), QStringLiteral("C002")};
    QTest::newRow("chooserEnterToGridOnly")
        << "ComboBox1" << int(Qt::Key_Return) << none << 1 << taipei << grid << QStringList();
    QTest::newRow("modeTabIntoGridSearches")
        << "RadioContains" << tab << none << 1 << taipei << grid << both;
    QTest::newRow("modeBacktabSearches")
        << "RadioExact" << tab << int(Qt::ShiftModifier) << 1 << QStringLiteral("台北商行")
        << "Edit1" << QStringList{QStringLiteral("C001")};
    // Moving between the choices is no leaving of the group.
    QTest::newRow("modeArrowStaysInGroup") << "RadioExact" << int(Qt::Key_Right) << none << 1
                                           << taipei << "RadioPrefix" << QStringList();
    QTest::newRow("modeTabEmptyText")
        << "RadioContains" << tab << none << 1 << QString() << grid << QStringList();
    // No column chosen: no search, and no complaint either.
    QTest::newRow("modeTabNoColumn")
        << "RadioContains" << tab << none << -1 << taipei << grid << QStringList();
}

void TestQueryPick::focusKeys()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    QFETCH(QStringList, found);

    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    dialog.activateWindow();
    QVERIFY(hasKeyboard(&dialog));
    c.columnChooser->setCurrentIndex(column);
    c.searchEdit->setText(text);
    // The match modes carry no names of their own: the table calls them by these.
    const QList<std::pair<QString, QWidget *>> controls{
        {QStringLiteral("ComboBox1"), c.columnChooser}, {QStringLiteral("Edit1"), c.searchEdit},
        {QStringLiteral("RadioExact"), c.exact},        {QStringLiteral("RadioPrefix"), c.prefix},
        {QStringLiteral("RadioContains"), c.contains},  {QStringLiteral("DBGrid1"), c.resultGrid}};
    const auto nameOf = [&](const QWidget *w) {
        for (const auto &[name, control] : controls)
            if (w && (w == control || control->isAncestorOf(w)))
                return name;
        return w ? w->objectName() : QStringLiteral("(none)");
    };
    QWidget *from = nullptr;
    for (const auto &[name, control] : controls)
        if (name == start)
            from = control;
    QVERIFY(from);
    if (auto *radio = qobject_cast<QRadioButton *>(from))
        radio->setChecked(true);
    from->setFocus(Qt::OtherFocusReason);
    settle();
    QCOMPARE(focused(), from);

    QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    settle();

    QCOMPARE(nameOf(focused()), focus);
    QVERIFY(dialog.isVisible());
    QCOMPARE(messages.take(), QStringList());
    if (found.isEmpty()) {
        QCOMPARE(caller.source.dataSet(), &caller.base);
    } else {
        QCOMPARE(caller.source.dataSet(), dialog.resultSet());
        QCOMPARE(shownIds(caller.source), found);
    }
}

void TestQueryPick::sqlTail_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QStringList>("found"); // contains "商" in CUST_NAME; empty: no hit

    const auto ids = [](const char *list) {
        return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    QTest::newRow("none") << QString() << ids("C001,C003");
    QTest::newRow("orderByNoLeadingBlank")
        << QStringLiteral("order by CUST_ID desc") << ids("C003,C001");
    // As the invoice search passes it: blanks around.
    QTest::newRow("blanksAround") << QStringLiteral("  order by CUST_NAME desc ")
                                  << ids("C003,C001");
    QTest::newRow("restricts") << QStringLiteral("and CUST_SNAME is null") << ids("C003");
    QTest::newRow("restrictsAll") << QStringLiteral("and CUST_ID = 'C005'") << ids("");
}

void TestQueryPick::sqlTail()
{
    QFETCH(QString, tail);
    QFETCH(QStringList, found);

    // The tail stands on a line of its own after the condition.
    const QStringList lines =
        SearchQuery::statement(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_NAME"), tail)
            .split(QRegularExpression(QStringLiteral("\r?\n")));
    QCOMPARE(lines.size(), tail.isEmpty() ? 1 : 2);
    QCOMPARE(lines.last() == tail, !tail.isEmpty());

    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    pick->setSqlTail(tail);
    QueryPickDialog &dialog = pick->dialog();
    searchFor(dialog, 1, MatchMode::Contains, QStringLiteral("商"));

    QCOMPARE(messages.take(), found.isEmpty() ? QStringList{NoHit} : QStringList{});
    QCOMPARE(caller.source.dataSet(), found.isEmpty() ? &caller.base : dialog.resultSet());
    if (!found.isEmpty())
        QCOMPARE(shownIds(caller.source), found);
}

void TestQueryPick::databaseError_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("afterResult"); // an earlier search's result is shown
    QTest::addColumn<QString>("mentions"); // in the error shown

    QTest::newRow("unknownTable") << QStringLiteral("NO_SUCH_TABLE") << QString() << false
                                  << QStringLiteral("NO_SUCH_TABLE");
    QTest::newRow("badTail") << QStringLiteral("CUSTOMER") << QStringLiteral("order by by") << false
                             << QString();
    QTest::newRow("unknownColumnAfterResult")
        << QStringLiteral("CUSTOMER") << QStringLiteral("order by NO_SUCH_COLUMN") << true
        << QStringLiteral("NO_SUCH_COLUMN");
}

void TestQueryPick::databaseError()
{
    QFETCH(QString, table);
    QFETCH(QString, tail);
    QFETCH(bool, afterResult);
    QFETCH(QString, mentions);

    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    if (afterResult)
        searchFor(dialog, 0, MatchMode::Prefix, QStringLiteral("C00"));
    RecordSet *const shown = caller.source.dataSet();
    QCOMPARE(shown, afterResult ? dialog.resultSet() : &caller.base);

    pick->setTableName(table);
    pick->setSqlTail(tail);
    searchFor(dialog, 1, MatchMode::Contains, QStringLiteral("商"));

    const QStringList errors = messages.take();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("error: ")) &&
                 errors.first().contains(mentions),
             qPrintable(errors.first()));
    QVERIFY(dialog.isVisible());
    QCOMPARE(caller.source.dataSet(), shown);
    QCOMPARE(c.columnChooser->currentIndex(), 1);
    QCOMPARE(c.searchEdit->text(), QStringLiteral("商"));
    QCOMPARE(caller.customerCount(), 5);

    // The dialog goes on working once the search can run.
    pick->setTableName(QStringLiteral("CUSTOMER"));
    pick->setSqlTail(QString());
    c.searchButton->click();
    QCOMPARE(messages.take(), QStringList());
    QCOMPARE(shownIds(caller.source), QStringList({"C001", "C003"}));
}

// A search text with characters Big5 lacks is refused in the clerk's words, naming them, and
// the dialog goes on as it was.
void TestQueryPick::textTheBooksCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("emoji") << QStringLiteral("台北😀") << QStringLiteral("😀");
    QTest::newRow("rareCjk") << QStringLiteral("𠀀商行𠀀") << QStringLiteral("𠀀");
    QTest::newRow("both") << QStringLiteral("😀a𠀀") << QStringLiteral("😀𠀀");
}

void TestQueryPick::textTheBooksCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    searchFor(dialog, 1, MatchMode::Contains, text);
    QCOMPARE(messages.take(),
             QStringList{QStringLiteral("error: "
                                        "查詢文字中有帳冊無法儲存的字元：%"
                                        "1。帳冊裡不會有這些字元，請刪除或改用其他字元後再查詢.")
                             .arg(named)});
    QVERIFY(dialog.isVisible());
    QCOMPARE(caller.source.dataSet(), &caller.base);
}

// A search text longer than its column holds, in Big5 bytes, can find nothing: it is refused in
// the clerk's words, naming the column and both lengths, before the engine refuses it in its own;
// the dialog goes on as it was. "%" matches nothing and does not count.
void TestQueryPick::textLongerThanColumn_data()
{
    QTest::addColumn<int>("column"); // 0 CUST_ID 10 bytes, 1 CUST_NAME 50, 2 CUST_SNAME 20
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refused"); // the column and the lengths; empty: searched
    QTest::addColumn<QStringList>("found");

    const QString tenChinese = QStringLiteral("台北商行台北商行台北");
    QTest::newRow("asWideAsColumn")
        << 0 << MatchMode::Exact << QStringLiteral("C001C001C0") << QString() << QStringList();
    QTest::newRow("oneByteOver") << 0 << MatchMode::Exact << QStringLiteral("C001C001C01")
                                 << QStringLiteral("客戶編號|10|11") << QStringList();
    QTest::newRow("chineseAsWideAsColumn")
        << 2 << MatchMode::Contains << tenChinese << QString() << QStringList();
    QTest::newRow("chineseOver") << 2 << MatchMode::Contains << tenChinese + u'行'
                                 << QStringLiteral("CUST_SNAME|20|22") << QStringList();
    QTest::newRow("percentCountsNothing") << 0 << MatchMode::Exact << QStringLiteral("%C001%%%%%%%")
                                          << QString() << QStringList{QStringLiteral("C001")};
    QTest::newRow("nineThousandCharacters") << 1 << MatchMode::Contains << QString(9000, u'台')
                                            << QStringLiteral("客戶名稱|50|18000") << QStringList();
    // Beyond what the statement's parameter holds, however little it matches.
    QTest::newRow("nineThousandPercents")
        << 1 << MatchMode::Contains << QString(9000, u'%') + QStringLiteral("台北")
        << QStringLiteral("客戶名稱|50|9004") << QStringList();
}

void TestQueryPick::textLongerThanColumn()
{
    QFETCH(int, column);
    QFETCH(MatchMode, mode);
    QFETCH(QString, text);
    QFETCH(QString, refused);
    QFETCH(QStringList, found);
    Caller caller;
    MessageLog messages;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    searchFor(dialog, column, mode, text);

    if (refused.isEmpty()) {
        QCOMPARE(messages.take(), found.isEmpty() ? QStringList{NoHit} : QStringList{});
    } else {
        const QStringList parts = refused.split(u'|');
        QCOMPARE(
            messages.take(),
            QStringList{
                QStringLiteral(
                    "error: 查詢文字太長：「%1」最多只能查 %2 個位元組（一個中文字占 2 個位元組），"
                    "查詢文字卻有 %3 個位元組。請縮短後再查詢.")
                    .arg(parts[0], parts[1], parts[2])});
    }
    QCOMPARE(shownIds(caller.source),
             found.isEmpty() ? QStringList({"C001", "C002", "C003", "C004", "C005"}) : found);
    QVERIFY(dialog.isVisible());
    QCOMPARE(c.searchEdit->text(), text);
}

void TestQueryPick::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("okButton") << QStringLiteral("ok") << true;
    QTest::newRow("enterInGrid") << QStringLiteral("gridEnter") << true;
    QTest::newRow("altY") << QStringLiteral("altY") << true;
    QTest::newRow("cancelButton") << QStringLiteral("cancel") << false;
    QTest::newRow("escapeInChooser") << QStringLiteral("chooserEscape") << false;
    QTest::newRow("closeBox") << QStringLiteral("close") << false;
}

void TestQueryPick::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    Caller caller;
    MessageLog messages;
    QueryPick pick(*caller.connection);
    pick.setSearchSource(&caller.source);
    pick.setBaseDataSet(&caller.base);
    pick.setTableName(QStringLiteral("CUSTOMER"));
    pick.setIniSection(QStringLiteral("CUSTOMER"));
    QueryPickDialog &dialog = pick.dialog();
    const Controls c(dialog);

    QTimer::singleShot(0, &dialog, [&] {
        searchFor(dialog, 1, MatchMode::Contains, QStringLiteral("高雄"));
        if (how == QLatin1String("ok"))
            c.okButton->click();
        else if (how == QLatin1String("gridEnter"))
            QTest::keyClick(c.resultGrid, Qt::Key_Return);
        else if (how == QLatin1String("altY") && hasKeyboard(&dialog)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
            // A mnemonic presses its button for a moment before the click.
            QTRY_VERIFY(!dialog.isVisible());
        } else if (how == QLatin1String("cancel"))
            c.cancelButton->click();
        else if (how == QLatin1String("chooserEscape"))
            QTest::keyClick(c.columnChooser, Qt::Key_Escape);
        else
            dialog.close();
        // Whatever the key did, the test must not hang in the modal loop.
        if (dialog.isVisible())
            dialog.done(-1);
    });
    QCOMPARE(pick.exec(), confirmed);
    QCOMPARE(messages.take(), QStringList());

    QVariant name = QStringLiteral("untouched");
    name = pick.value(QStringLiteral("cust_name"), name);
    QCOMPARE(name.toString(), QStringLiteral("高雄商行"));
    name = pick.value(QStringLiteral("NO_SUCH_FIELD"), name);
    QCOMPARE(name.toString(), QStringLiteral("高雄商行"));
    QVERIFY(QFile::exists(caller.iniPath()));
}

void TestQueryPick::confirmWithoutSearchPicksCallersRow()
{
    Caller caller;
    caller.base.setRecNo(3);
    {
        auto pick = caller.open();
        Controls(pick->dialog()).nextButton->click();
        Controls(pick->dialog()).okButton->click();
        QCOMPARE(pick->dialog().result(), int(QDialog::Accepted));
        const QVariant id = pick->value(QStringLiteral("CUST_ID"));
        QCOMPARE(id.toString(), QStringLiteral("C004"));
        QCOMPARE(caller.source.dataSet(), &caller.base);
    }
    // The base set stays the caller's; only a result set would be let go.
    QCOMPARE(caller.source.dataSet(), &caller.base);
    QCOMPARE(caller.base.recNo(), 4);

    MessageLog messages;
    {
        auto pick = caller.open();
        searchFor(pick->dialog(), 0, MatchMode::Exact, QStringLiteral("C002"));
        Controls(pick->dialog()).okButton->click();
    }
    QCOMPARE(caller.source.dataSet(), static_cast<RecordSet *>(nullptr));
}

void TestQueryPick::searchIniPerSection()
{
    Caller caller;
    QVERIFY(!QFile::exists(caller.iniPath()));
    {
        auto pick = caller.open();
        QueryPickDialog &dialog = pick->dialog();
        const Controls c(dialog);
        // First use: first column, "contains", empty text.
        QCOMPARE(c.columnChooser->currentIndex(), 0);
        QCOMPARE(dialog.matchMode(), MatchMode::Contains);
        QCOMPARE(c.searchEdit->text(), QString());
        c.columnChooser->setCurrentIndex(1);
        dialog.setMatchMode(MatchMode::Prefix);
        c.searchEdit->setText(QStringLiteral("台北 '商行'"));
        c.cancelButton->click();
    }
    QCOMPARE(SearchSettings::read(caller.iniPath(), QStringLiteral("CUSTOMER")),
             std::optional(SearchChoices{1, 1, QStringLiteral("台北 '商行'")}));
    {
        auto pick = caller.open(QStringLiteral("OUTVOICE_MASTER"));
        QueryPickDialog &dialog = pick->dialog();
        const Controls c(dialog);
        QCOMPARE(c.columnChooser->currentIndex(), 0); // missing keys read 0
        QCOMPARE(dialog.matchMode(), MatchMode::Exact);
        QCOMPARE(c.searchEdit->text(), QString());
        c.searchEdit->setText(QStringLiteral("A001,B"));
        dialog.close();
    }
    {
        auto pick = caller.open();
        QueryPickDialog &dialog = pick->dialog();
        const Controls c(dialog);
        QCOMPARE(c.columnChooser->currentIndex(), 1);
        QCOMPARE(dialog.matchMode(), MatchMode::Prefix);
        QCOMPARE(c.searchEdit->text(), QStringLiteral("台北 '商行'"));
        dialog.close();
    }
    QCOMPARE(SearchSettings::read(caller.iniPath(), QStringLiteral("OUTVOICE_MASTER")),
             std::optional(SearchChoices{0, 0, QStringLiteral("A001,B")}));
}

void TestQueryPick::searchIniReading_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("combo");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages"); // on pressing search

    QTest::newRow("allKeys") << "[CUSTOMER]\r\nCombo=1\r\nRadio=1\r\nEdit=" +
                                    Big5::encode(QStringLiteral("台北")) + "\r\n"
                             << 1 << MatchMode::Prefix << QStringLiteral("台北") << QStringList();
    QTest::newRow("lowerCaseKeys")
        << "[customer]\ncombo=1\nradio=2\nedit=" + Big5::encode(QStringLiteral("商")) + "\n"
        << 1 << MatchMode::Contains << QStringLiteral("商") << QStringList();
    QTest::newRow("notNumbers") << QByteArray("[CUSTOMER]\nCombo=x\nRadio=\nEdit=C001\n") << 0
                                << MatchMode::Exact << QStringLiteral("C001") << QStringList();
    QTest::newRow("otherSectionOnly") << "; the suite's\n[PROVIDER]\nCombo=2\nRadio=2\nEdit=" +
                                             Big5::encode(QStringLiteral("台北商行")) + "\n"
                                      << 0 << MatchMode::Exact << QString() << QStringList{NoHit};
    QTest::newRow("comboOutsideList")
        << QByteArray("[CUSTOMER]\nCombo=7\nRadio=2\nEdit=C\n") << -1 << MatchMode::Contains
        << QStringLiteral("C") << QStringList{NoColumn};
    QTest::newRow("comboNone") << QByteArray("[CUSTOMER]\nCombo=-1\nRadio=2\nEdit=C\n") << -1
                               << MatchMode::Contains << QStringLiteral("C")
                               << QStringList{NoColumn};
}

void TestQueryPick::searchIniReading()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, combo);
    QFETCH(MatchMode, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);

    Caller caller;
    QFile file(caller.iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();

    MessageLog log;
    auto pick = caller.open();
    QueryPickDialog &dialog = pick->dialog();
    const Controls c(dialog);
    QCOMPARE(c.columnChooser->currentIndex(), combo);
    QCOMPARE(dialog.matchMode(), mode);
    QCOMPARE(c.searchEdit->text(), text);
    c.searchButton->click();
    QCOMPARE(log.take(), messages);
    c.cancelButton->click();

    // Writing keeps the sections of other callers, and their comments, byte for byte.
    QFile after(caller.iniPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray written = after.readAll();
    if (ini.contains("PROVIDER"))
        QVERIFY(written.startsWith(ini));
    QCOMPARE(SearchSettings::read(caller.iniPath(), QStringLiteral("CUSTOMER"))->combo, combo);
}

void TestQueryPick::searchIniWriteFailureKeepsPick()
{
    Caller caller;
    QVERIFY(QDir().mkpath(caller.iniPath())); // a folder where the file should go
    MessageLog messages;
    auto pick = caller.open();
    searchFor(pick->dialog(), 0, MatchMode::Exact, QStringLiteral("C003"));
    Controls(pick->dialog()).okButton->click();
    const QStringList shown = messages.take();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().startsWith(QLatin1String("error: ")));
    QCOMPARE(pick->dialog().result(), int(QDialog::Accepted));
    const QVariant id = pick->value(QStringLiteral("CUST_ID"));
    QCOMPARE(id.toString(), QStringLiteral("C003"));
}

QTEST_MAIN(TestQueryPick)
#include "tst_querypick.moc"
