// The invoice window from the call to its showing, usable: the steps ShowForm takes before
// its modal loop (build the window, run its creation event, show it), over books of
// different sizes. The header list comes in while the thread is idle, so the time must not
// grow with the number of stored headers.
//
// Sizes: --sizes=N,M or CORVANE_BENCH_SIZES (default 10000,1000000), the invoice books of
// bench_headerlist.

#include "BenchData.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "data/RecordSet.h"
#include "invoice/InvoiceWindow.h"
#include "widgets/MessageBoxes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

std::map<int, double> g_meanSeconds;

void showForm(benchmark::State &state, int invoices)
{
    BenchHost::HostFolder host(BenchData::databaseFor(invoices));
    qputenv("CORVANE_HOME", QFile::encodeName(host.path()));
    BenchTiming::Timing total;
    qint64 rowsAtShow = 0;
    for (auto _ : state) {
        const BenchTiming::Stopwatch watch;
        auto form = std::make_unique<InvoiceWindow>();
        form->create();
        form->show();
        QApplication::processEvents(); // the first turn of the loop: painted, answering keys
        BenchTiming::endIteration(state, watch, total);
        rowsAtShow = form->headers().fetchedCount();
        form.reset();
    }
    g_meanSeconds[invoices] = total.wall / double(state.iterations());
    state.counters["rows_at_show"] = double(rowsAtShow);
    if (g_meanSeconds.size() > 1 && g_meanSeconds.begin()->first != invoices)
        state.counters["vs_smallest"] = g_meanSeconds[invoices] / g_meanSeconds.begin()->second;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No message box may wait for a person during a measurement.
    MessageBoxes::setResponder([](const MessageBoxes::Request &request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageBoxes::Answer::Ok;
    });

    try {
        const std::optional<BenchData::CommandLine> line =
            BenchData::readCommandLine(argc, argv, {"sizes", "CORVANE_BENCH_SIZES", "10000,1000000"});
        if (!line)
            return 1;
        std::vector<int> sizes = line->sizes;
        std::sort(sizes.begin(), sizes.end()); // the smallest first: vs_smallest divides by it
        for (int n : sizes)
            BenchData::ensureDatabase(n);
        if (line->prepareOnly)
            return 0;
        for (int n : sizes) {
            BenchData::warmFile(BenchData::databaseFor(n));
            benchmark::RegisterBenchmark(("ShowForm_UntilShown/" + std::to_string(n)).c_str(), showForm, n)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_showform: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
