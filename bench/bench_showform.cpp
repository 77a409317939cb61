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
#include "invoice/window/InvoiceWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <map>
#include <memory>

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
    return BenchHost::runWindowBenchmarks(
        argc, argv, "bench_showform", [](const std::vector<int> &sizes) {
            for (int n : sizes)
                benchmark::RegisterBenchmark(("ShowForm_UntilShown/" + std::to_string(n)).c_str(),
                                             showForm, n)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(10);
        });
}
