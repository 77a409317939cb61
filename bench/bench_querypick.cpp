// The query-and-pick dialog's "contains" search over the customer list: from the click on its
// search button until the grid shows every row found, beside the same statement with the same
// bound pattern read to its last row through the module's own Statement.
//
// Sizes: --sizes=N,M or CORVANE_BENCH_CUSTOMERS (default 200000). The database of each size is
// built once into CORVANE_BENCH_DATA (default <build>/bench-data) and reused.

#include "BenchData.h"
#include "BenchTiming.h"
#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "demodata/DemoData.h"
#include "invoice/model/Records.h"
#include "lookup/QueryPick.h"
#include "lookup/QueryPickDialog.h"
#include "lookup/SearchQuery.h"
#include "widgets/DBGrid.h"
#include "widgets/MessageBoxes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using BenchTiming::endIteration;
using BenchTiming::Stopwatch;
using BenchTiming::Timing;

const QString table = QStringLiteral("CUSTOMER");
const QString column = QStringLiteral("CUST_NAME");
// A trade and a name ending of the generated company names: about one customer in 140.
const QString searchText = QStringLiteral("電子商行");
const QString baseSql = QStringLiteral("select * from CUSTOMER\r\nORDER BY CUST_ID");

// Every search scans the whole table, so the repeats shrink as it grows.
int searchIterations(int customers)
{
    return std::clamp(2000000 / std::max(customers, 1), 5, 20);
}

// ---------------------------------------------------------------- the books

QString databaseFor(int customers)
{
    return BenchData::databaseFile(QStringLiteral("querypick"), customers);
}

// The demo books with this many customers and no invoices, which a customer search never reads.
void ensureDatabase(int customers)
{
    DemoData::Options options;
    options.customers = customers;
    options.invoices = 0;
    BenchData::ensureBooks({.path = databaseFor(customers),
                            .options = options,
                            .countedTable = table,
                            .size = customers,
                            .sizeNoun = "customers",
                            .rowsNoun = "customers"});
}

// ---------------------------------------------------------------- the baselines

QString searchSql()
{
    return SearchQuery::statement(table, column);
}

QString searchPattern()
{
    return SearchQuery::likePattern(MatchMode::Contains, searchText);
}

// The dialog's statement and pattern on the same kind of connection and transaction, every
// value of every row in hand, as the record set reads them but kept nowhere.
qint64 rawSearch(Connection &connection)
{
    Statement s(connection);
    s.setSql(searchSql());
    s.setParam(QString::fromLatin1(SearchQuery::PatternParam), searchPattern());
    s.open(Statement::OwnTransaction::Snapshot);
    const bool utf8 = s.textIsUtf8();
    std::vector<ColumnType> types;
    for (int c = 0; c < s.columnCount(); ++c)
        types.push_back(s.columnType(c));
    qint64 rows = 0;
    while (s.next()) {
        for (int c = 0; c < int(types.size()); ++c) {
            if (s.isNull(c))
                continue;
            switch (types[size_t(c)]) {
            case ColumnType::Text:
                if (utf8) {
                    const std::string_view text = s.rawText(c);
                    benchmark::DoNotOptimize(text.data());
                    break;
                }
                [[fallthrough]];
            default: {
                QVariant v = s.value(c);
                benchmark::DoNotOptimize(v);
                break;
            }
            case ColumnType::Double:
                benchmark::DoNotOptimize(s.doubleValue(c));
                break;
            case ColumnType::Integer:
                benchmark::DoNotOptimize(s.integerValue(c));
                break;
            }
        }
        ++rows;
    }
    return rows;
}

// The same through Qt SQL, for comparison with the other benchmarks' baselines.
qint64 qtSqlSearch(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(searchSql()))
        throw std::runtime_error("QIBASE: " + query.lastError().text().toStdString());
    query.bindValue(QStringLiteral(":PATTERN"), searchPattern());
    if (!query.exec())
        throw std::runtime_error("QIBASE: " + query.lastError().text().toStdString());
    return BenchData::readAllRows(query);
}

// Statement baseline per size, kept for the Qt SQL figure.
std::map<int, Timing> g_rawMean;

// ---------------------------------------------------------------- the dialog

// The customer pick as the invoice window sets it up: its customer list, open with every row
// read, shown through its data source in the dialog, the name column and "其中有" chosen.
struct CustomerPick
{
    explicit CustomerPick(const QString &path)
    {
        connection.setSettings(BenchData::embedded(path));
        connection.open();
        base.setFieldDefs(Records::customer());
        base.setProvider(&provider);
        base.open();
        base.fetchAll(); // kept open for the window's life, so long read in by the time of a search
        pick = std::make_unique<QueryPick>(connection);
        pick->setSearchSource(&source);
        pick->setBaseDataSet(&base);
        pick->setTableName(table);
        pick->setIniSection(table);
        QueryPickDialog &d = dialog();
        d.show();
        QApplication::processEvents();
        control<QComboBox>("ComboBox1")->setCurrentIndex(base.fieldByName(column).index());
        d.setMatchMode(MatchMode::Contains);
    }

    QueryPickDialog &dialog() const { return pick->dialog(); }
    // A control of the dialog, found by its name as a user's script would.
    template <typename T> T *control(const char *name) const
    {
        T *found = dialog().findChild<T *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }

    Connection connection;
    Provider provider{connection, baseSql, false};
    RecordSet base{QStringLiteral("CDS_SearchCust")};
    DataSource source;
    std::unique_ptr<QueryPick> pick; // goes first: it unbinds the source from its result set
};

QStringList g_messages; // what the dialog would have shown in a message box

// Counts the paintings of a widget; each costs the grid a few milliseconds.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

void rawSearchFigure(benchmark::State &state, int customers)
{
    Connection connection;
    connection.setSettings(BenchData::embedded(databaseFor(customers)));
    connection.open();
    // The engine's caches as warm as for the dialog, whose customer list was read first.
    rawSearch(connection);
    qint64 rows = 0;
    Timing total;
    for (auto _ : state) {
        const Stopwatch watch;
        rows = rawSearch(connection);
        endIteration(state, watch, total);
    }
    const double n = double(state.iterations());
    g_rawMean[customers] = total / n;
    state.counters["rows"] = double(rows);
    state.counters["customers_per_s"] = customers / (total.wall / n);
}

void qtSqlFigure(benchmark::State &state, int customers)
{
    const BenchData::QtConnection qt(databaseFor(customers));
    qtSqlSearch(qt.db());
    qint64 rows = 0;
    Timing total;
    for (auto _ : state) {
        const Stopwatch watch;
        rows = qtSqlSearch(qt.db());
        endIteration(state, watch, total);
    }
    state.counters["rows"] = double(rows);
    const auto raw = g_rawMean.find(customers);
    if (raw != g_rawMean.end()) {
        const double n = double(state.iterations());
        state.counters["vs_statement"] = total.wall / n / raw->second.wall;
        state.counters["vs_statement_cpu"] = total.cpu / n / raw->second.cpu;
    }
}

// Each search follows a raw run of its own, so the ratio compares runs under the same load of
// the machine. Between searches the grid goes back to the customer list, as after "條件重設".
void dialogSearch(benchmark::State &state, int customers)
{
    CustomerPick pick(databaseFor(customers));
    const QueryPickDialog &dialog = pick.dialog();
    QToolButton *searchButton = pick.control<QToolButton>("SpeedButton1");
    QToolButton *resetButton = pick.control<QToolButton>("SpeedButton2");
    QLineEdit *searchEdit = pick.control<QLineEdit>("Edit1");
    const DBGrid *grid = pick.control<DBGrid>("DBGrid1");
    g_messages.clear();
    Timing total, raw, click;
    qint64 rawRows = 0;
    int rows = 0;
    // The packets appended after the first and the paintings of the grid's rows, per search.
    int packets = 0;
    QObject::connect(&pick.source, &DataSource::rowsAppended, &pick.source,
                     [&packets] { ++packets; });
    for (auto _ : state) {
        resetButton->click();
        searchEdit->setText(searchText);
        QApplication::processEvents();
        const Stopwatch rawWatch;
        rawRows = rawSearch(pick.connection);
        raw += rawWatch.elapsed();

        packets = 0;
        const PaintCounter paints(grid->viewport());
        const Stopwatch watch;
        searchButton->click();
        click += watch.elapsed();
        const RecordSet *result = dialog.resultSet();
        // The rest comes in while the thread is idle; then the turn of the loop that paints.
        while (!result->fetchComplete())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        endIteration(state, watch, total);

        rows = result->fetchedCount();
        state.counters["packets"] = packets;
        state.counters["grid_paints"] = paints.count();
        if (!g_messages.isEmpty() || pick.source.dataSet() != result ||
            grid->model()->rowCount() != rows || rows != rawRows) {
            const QString why = g_messages.join(QStringLiteral("; "));
            state.SkipWithError(
                ("the grid does not show the rows found " + why.toStdString()).c_str());
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["vs_raw"] = total.wall / raw.wall; // aim <= 1.2
    state.counters["vs_raw_cpu"] = total.cpu / raw.cpu;
    state.counters["click_s"] = click.wall / n; // until the handler returns: first packet bound
    state.counters["raw_s"] = raw.wall / n;
    state.counters["rss_bytes"] = double(BenchTiming::residentBytes());
}

// ---------------------------------------------------------------- sizes and registration

void registerFigures(int n)
{
    const int iterations = searchIterations(n);
    const std::string suffix = "/" + std::to_string(n);
    auto add = [&](const char *name, void (*figure)(benchmark::State &, int)) {
        return benchmark::RegisterBenchmark((name + suffix).c_str(), figure, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    };
    add("Raw_Search", rawSearchFigure);
    add("Raw_QtSqlSearch", qtSqlFigure);
    add("QueryPick_Search", dialogSearch);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Search.ini goes to a folder of its own, never beside the program.
    QTemporaryDir home;
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    // No message box may wait for a person during a measurement.
    MessageBoxes::setResponder([](const MessageBoxes::Request &request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        g_messages << request.text;
        return MessageBoxes::Answer::Ok;
    });

    try {
        const std::optional<BenchData::CommandLine> line = BenchData::readCommandLine(
            argc, argv, {"customer counts", "CORVANE_BENCH_CUSTOMERS", "200000"});
        if (!line)
            return 1;
        const std::vector<int> &sizes = line->sizes;
        for (int n : sizes)
            ensureDatabase(n);
        if (line->prepareOnly)
            return 0;
        for (int n : sizes) {
            BenchData::warmFile(databaseFor(n));
            registerFigures(n);
        }
        benchmark::AddCustomContext("bench_data", BenchData::dataFolder().toStdString());
        benchmark::AddCustomContext(
            "search", QString(column + QStringLiteral(" like ") + searchPattern()).toStdString());
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_querypick: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
