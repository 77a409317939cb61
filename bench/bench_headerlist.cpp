// The header list of the invoice window: CDS_InvoiceMaster over every invoice of the books,
// measured beside a plain forward-only Qt SQL fetch of the same rows in the same order.
//
// Sizes: --sizes=N,M or CORVANE_BENCH_SIZES (default 100000,1000000). The database of each
// size is built once into CORVANE_BENCH_DATA (default <build>/bench-data) and reused.

#include "BenchData.h"
#include "BenchTiming.h"
#include "data/Big5.h"
#include "data/Connection.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

using namespace BenchData;
using namespace BenchTiming;

namespace {

const QString headerSql =
    QStringLiteral("select * from OUTVOICE_MASTER\r\nORDER BY INVOICE_DATE, INVOICE_ID");
const QString headerKey = QStringLiteral("INVOICE_ID;BILL_FLAG");

// Heavy figures repeat less the more rows they read, so a full run stays within minutes.
int fullReadIterations(int invoices)
{
    return std::clamp(1000000 / std::max(invoices, 1), 3, 20);
}

// ---------------------------------------------------------------- the baseline

void execOrThrow(QSqlQuery &query)
{
    query.setForwardOnly(true);
    if (!query.exec(headerSql))
        throw std::runtime_error("QIBASE: " + query.lastError().text().toStdString());
}

qint64 rawFetchAll(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    execOrThrow(query);
    return readAllRows(query);
}

// One raw full fetch per size, the mean of the raw benchmark, or measured once here when a
// filter left that out.
std::map<int, Timing> g_rawFull;

Timing rawFull(int invoices)
{
    auto it = g_rawFull.find(invoices);
    if (it != g_rawFull.end())
        return it->second;
    QtConnection qt(databaseFor(invoices));
    const Stopwatch watch;
    rawFetchAll(qt.db());
    return g_rawFull[invoices] = watch.elapsed();
}

// A figure beside the raw full fetch, in wall and in CPU time.
void compareWithRaw(benchmark::State &state, const char *name, const Timing &mean, int invoices)
{
    const Timing raw = rawFull(invoices);
    state.counters[name] = mean.wall / raw.wall;
    state.counters[std::string(name) + "_cpu"] = mean.cpu / raw.cpu;
}

// ---------------------------------------------------------------- the header list

struct HeaderList
{
    explicit HeaderList(const QString &path)
    {
        connection.setSettings(embedded(path));
        connection.open();
        provider = std::make_unique<Provider>(connection, headerSql, false);
        set.setFieldDefs(Records::invoiceMaster());
        set.setProvider(provider.get());
    }

    Connection connection;
    std::unique_ptr<Provider> provider;
    RecordSet set{QStringLiteral("CDS_InvoiceMaster")};
};

void readCurrentRow(RecordSet &set)
{
    for (int f = 0; f < set.fieldCount(); ++f) {
        QVariant v = set.field(f).value();
        benchmark::DoNotOptimize(v);
    }
}

// Texts as Big5 bytes, numbers as 8 bytes: what the rows hold, without any layout.
qint64 payloadBytes(RecordSet &set)
{
    const int rows = set.fetchedCount();
    std::vector<bool> textual;
    for (int f = 0; f < set.fieldCount(); ++f)
        textual.push_back(set.field(f).dataType() == FieldType::Text ||
                          set.field(f).dataType() == FieldType::Memo);
    qint64 bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < set.fieldCount(); ++f) {
            const QVariant v = set.valueAt(r, f);
            if (v.isNull())
                continue;
            bytes += textual[size_t(f)] ? Big5::byteLength(v.toString()) : 8;
        }
    return bytes;
}

// One loaded list at a time, shared by the figures that need every row in memory. The
// benchmark library calls a figure more than once, so what happens once is kept here.
struct LoadedList
{
    std::unique_ptr<HeaderList> list;
    int invoices = 0;
    double firstLocateSeconds = 0; // the locate that builds the index on the key fields
};

LoadedList g_loaded; // released before the application object goes

LoadedList &loadedList(int invoices)
{
    LoadedList &loaded = g_loaded;
    if (!loaded.list || loaded.invoices != invoices) {
        loaded.list.reset();
        loaded.list = std::make_unique<HeaderList>(databaseFor(invoices));
        RecordSet &set = loaded.list->set;
        set.open();
        set.fetchAll();
        loaded.invoices = invoices;
        const QVariantList key{set.valueAt(set.fetchedCount() / 2,
                                           set.fieldByName(QStringLiteral("INVOICE_ID")).index()),
                               set.valueAt(set.fetchedCount() / 2,
                                           set.fieldByName(QStringLiteral("BILL_FLAG")).index())};
        const auto start = Clock::now();
        set.locate(headerKey, key);
        loaded.firstLocateSeconds = secondsSince(start);
    }
    return loaded;
}

// ---------------------------------------------------------------- figures

void rawFullFetch(benchmark::State &state, int invoices)
{
    QtConnection qt(databaseFor(invoices));
    qint64 rows = 0;
    Timing total;
    for (auto _ : state) {
        const Stopwatch watch;
        rows = rawFetchAll(qt.db());
        endIteration(state, watch, total);
    }
    const Timing mean = total / double(state.iterations());
    g_rawFull[invoices] = mean;
    state.counters["rows"] = double(rows);
    state.counters["rows_per_s"] = double(rows) / mean.wall;
}

void rawFirstRow(benchmark::State &state, int invoices)
{
    QtConnection qt(databaseFor(invoices));
    Timing total;
    for (auto _ : state) {
        QSqlQuery query(qt.db());
        const Stopwatch watch;
        execOrThrow(query);
        const int columns = query.record().count();
        if (query.next())
            readRow(query, columns);
        endIteration(state, watch, total);
        query.finish();
    }
    compareWithRaw(state, "vs_raw_full", total / double(state.iterations()), invoices);
}

// What the window waits for before it shows the list: open, then the first row's fields.
void openFirstRow(benchmark::State &state, int invoices)
{
    HeaderList list(databaseFor(invoices));
    Timing total;
    double closing = 0;
    int atOpen = 0;
    for (auto _ : state) {
        const Stopwatch watch;
        list.set.open();
        readCurrentRow(list.set);
        endIteration(state, watch, total);
        atOpen = list.set.fetchedCount();
        const auto closeStart = Clock::now();
        list.set.close();
        closing += secondsSince(closeStart);
    }
    const double n = double(state.iterations());
    state.counters["rows_at_open"] = atOpen;
    state.counters["close_s"] = closing / n;
    compareWithRaw(state, "vs_raw_full", total / n, invoices); // aim <= 0.02
}

// Each load follows a raw fetch of its own, so the ratio compares runs under the same load
// of the machine.
void loadAll(benchmark::State &state, int invoices)
{
    HeaderList list(databaseFor(invoices));
    QtConnection qt(databaseFor(invoices));
    Timing total, raw;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Stopwatch rawWatch;
        rawFetchAll(qt.db());
        raw += rawWatch.elapsed();
        state.ResumeTiming();
        const Stopwatch watch;
        list.set.open();
        list.set.fetchAll();
        endIteration(state, watch, total);
        rows = list.set.fetchedCount();
        list.set.close();
    }
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = rows / (total.wall / double(state.iterations()));
    state.counters["vs_raw"] = total.wall / raw.wall; // aim <= 1.3
    state.counters["vs_raw_cpu"] = total.cpu / raw.cpu;
}

void memory(benchmark::State &state, int invoices)
{
    HeaderList list(databaseFor(invoices));
    // Attach, prepare and warm the engine's caches before the figure starts.
    list.set.open();
    list.set.close();
    // The growth also holds the pages the engine caches while reading (its page buffers are
    // touched as they fill: 2048 pages of 8 KB by default).
    qint64 growth = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = residentBytes();
        list.set.open();
        list.set.fetchAll();
        growth = residentBytes() - before;
    }
    const double used = double(list.set.memoryUsed());
    const double payload = double(payloadBytes(list.set));
    state.counters["rows"] = list.set.fetchedCount();
    state.counters["memory_bytes"] = used;
    state.counters["payload_bytes"] = payload;
    state.counters["memory_ratio"] = used / payload; // aim <= 2
    state.counters["rss_growth_bytes"] = double(growth);
    state.counters["rss_ratio"] = double(growth) / payload;
    list.set.close();
}

void locate(benchmark::State &state, int invoices)
{
    const LoadedList &loaded = loadedList(invoices);
    RecordSet &set = loaded.list->set;
    const int rows = set.fetchedCount();
    const int id = set.fieldByName(QStringLiteral("INVOICE_ID")).index();
    const int flag = set.fieldByName(QStringLiteral("BILL_FLAG")).index();
    std::mt19937 random(20061);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    std::vector<QVariantList> keys;
    for (int i = 0; i < 1024; ++i) {
        const int r = pick(random);
        keys.push_back({set.valueAt(r, id), set.valueAt(r, flag)});
    }
    state.counters["first_locate_s"] = loaded.firstLocateSeconds;

    size_t next = 0;
    for (auto _ : state) {
        const QVariantList &key = keys[next++ % keys.size()];
        if (!set.locate(headerKey, key)) {
            state.SkipWithError("an existing key was not found");
            break;
        }
    }
    if (set.field(id).value() != keys[(next - 1) % keys.size()].at(0))
        state.SkipWithError("locate stopped on another row");
}

void move(benchmark::State &state, int invoices)
{
    RecordSet &set = loadedList(invoices).list->set;
    std::mt19937 random(20061);
    std::uniform_int_distribution<int> pick(1, set.fetchedCount());
    std::vector<int> targets;
    for (int i = 0; i < 4096; ++i)
        targets.push_back(pick(random));
    size_t next = 0;
    for (auto _ : state) {
        set.setRecNo(targets[next++ % targets.size()]);
        set.next();
    }
}

// ---------------------------------------------------------------- sizes and registration

void registerFigures(int n)
{
    const int heavy = fullReadIterations(n);
    const std::string suffix = "/" + std::to_string(n);
    auto add = [&](const char *name, void (*figure)(benchmark::State &, int)) {
        return benchmark::RegisterBenchmark((name + suffix).c_str(), figure, n)
            ->Unit(benchmark::kMillisecond);
    };
    add("Raw_FullFetch", rawFullFetch)->UseManualTime()->Iterations(heavy);
    add("Raw_FirstRow", rawFirstRow)->UseManualTime()->MinTime(0.2);
    add("HeaderList_OpenFirstRow", openFirstRow)->UseManualTime()->MinTime(0.2);
    add("HeaderList_LoadAll", loadAll)->UseManualTime()->Iterations(heavy);
    add("HeaderList_Memory", memory)->Iterations(1);
    add("HeaderList_Locate", locate)->Unit(benchmark::kMicrosecond);
    add("HeaderList_Move", move)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    try {
        const std::optional<CommandLine> line =
            readCommandLine(argc, argv, {"sizes", "CORVANE_BENCH_SIZES", "100000,1000000"});
        if (!line)
            return 1;
        const std::vector<int> &sizes = line->sizes;
        for (int n : sizes)
            ensureDatabase(n);
        if (line->prepareOnly)
            return 0;
        for (int n : sizes) {
            warmFile(databaseFor(n));
            registerFigures(n);
        }
        benchmark::AddCustomContext("bench_data", dataFolder().toStdString());
        benchmark::RunSpecifiedBenchmarks();
        g_loaded.list.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_headerlist: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
