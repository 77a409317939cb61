// The clerk's first moves in the invoice window, right after it is shown while the header list
// still comes in: "末筆" with the moves back from there, and a locate of a recent invoice (what
// the search of F1 does once the clerk picked one). Each is timed over every size and shown as
// a ratio to the smallest; the aim is that a million headers cost no more than ten thousand.
// Beside them, the longest the event loop waits between two turns while the rest of the list
// comes in: the window must keep painting and taking keys.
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
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The window as ShowForm shows it, its first turn of the event loop taken.
std::unique_ptr<InvoiceWindow> openWindow()
{
    auto form = std::make_unique<InvoiceWindow>();
    form->create();
    form->show();
    QApplication::processEvents();
    return form;
}

void press(InvoiceWindow &form, const char *button)
{
    auto *b = form.findChild<QToolButton *>(QString::fromLatin1(button));
    if (!b)
        throw std::runtime_error(std::string("no button ") + button);
    b->click();
}

// The key of an invoice a few before the last: one a clerk looks up after entering it.
QVariantList recentInvoice(int invoices)
{
    BenchData::QtConnection qt(BenchData::databaseFor(invoices));
    QSqlQuery query(qt.db());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("select first 1 skip 5 BILL_FLAG, INVOICE_ID from OUTVOICE_MASTER "
                           "order by INVOICE_DATE desc, INVOICE_ID desc")) ||
        !query.next())
        throw std::runtime_error("no recent invoice");
    return {query.value(0), query.value(1)};
}

struct Figures
{
    double last = 0;
    double locate = 0;
};
std::map<int, Figures> g_means;

void setRatio(benchmark::State &state, int invoices, double Figures::*figure, const char *name)
{
    if (g_means.empty() || g_means.begin()->first == invoices)
        return;
    state.counters[name] = g_means[invoices].*figure / g_means.begin()->second.*figure;
}

// "末筆" and three "前筆" from there, right after the window is shown.
void lastAndBack(benchmark::State &state, int invoices)
{
    BenchHost::HostFolder host(BenchData::databaseFor(invoices));
    qputenv("CORVANE_HOME", QFile::encodeName(host.path()));
    BenchTiming::Timing total;
    qint64 rowsRead = 0;
    for (auto _ : state) {
        auto form = openWindow();
        const BenchTiming::Stopwatch watch;
        press(*form, "dbSBtnLast");
        for (int i = 0; i < 3; ++i)
            press(*form, "dbSBtnPrior");
        BenchTiming::endIteration(state, watch, total);
        rowsRead = form->headers().fetchedCount();
        if (form->headers().eof() || form->headers().bof())
            throw std::runtime_error("the moves did not end three before the last invoice");
        form.reset();
    }
    g_means[invoices].last = total.wall / double(state.iterations());
    state.counters["rows_read"] = double(rowsRead);
    setRatio(state, invoices, &Figures::last, "vs_smallest");
}

// A locate of a recent invoice and a "次筆" after it, right after the window is shown.
void locateRecent(benchmark::State &state, int invoices)
{
    BenchHost::HostFolder host(BenchData::databaseFor(invoices));
    qputenv("CORVANE_HOME", QFile::encodeName(host.path()));
    const QVariantList key = recentInvoice(invoices);
    BenchTiming::Timing total;
    for (auto _ : state) {
        auto form = openWindow();
        const BenchTiming::Stopwatch watch;
        const bool found = form->headers().locate(QStringLiteral("BILL_FLAG;INVOICE_ID"), key);
        press(*form, "dbSBtnNext");
        BenchTiming::endIteration(state, watch, total);
        if (!found)
            throw std::runtime_error("the recent invoice was not found");
        form.reset();
    }
    g_means[invoices].locate = total.wall / double(state.iterations());
    setRatio(state, invoices, &Figures::locate, "vs_smallest");
}

// The event loop's turns while the list comes in after "末筆": the longest wait between two.
void loadingGap(benchmark::State &state, int invoices)
{
    BenchHost::HostFolder host(BenchData::databaseFor(invoices));
    qputenv("CORVANE_HOME", QFile::encodeName(host.path()));
    double longest = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        auto form = openWindow();
        press(*form, "dbSBtnLast");
        const BenchTiming::Stopwatch watch;
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e9);
            sinceTurn.restart();
        });
        tick.start();
        while (!form->headers().fetchComplete())
            QApplication::processEvents(QEventLoop::AllEvents);
        const BenchTiming::Timing took = watch.elapsed();
        loadSeconds = took.wall;
        state.SetIterationTime(took.wall);
        form.reset();
    }
    state.counters["longest_gap_ms"] = longest * 1000;
    state.counters["load_s"] = loadSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHost::runWindowBenchmarks(
        argc, argv, "bench_headermoves", [](const std::vector<int> &sizes) {
            for (int n : sizes) {
                const std::string size = "/" + std::to_string(n);
                benchmark::RegisterBenchmark(("HeaderMoves_LastAndBack" + size).c_str(),
                                             lastAndBack, n)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(10);
                benchmark::RegisterBenchmark(("HeaderMoves_LocateRecent" + size).c_str(),
                                             locateRecent, n)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(10);
            }
            for (int n : sizes)
                benchmark::RegisterBenchmark(
                    ("HeaderMoves_LoadingGap/" + std::to_string(n)).c_str(), loadingGap, n)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
        });
}
