// F8 on a stored invoice of N item lines in the real window (after F7), and reading that
// invoice in (前筆 from the invoice after it), each with accessibility off and on. "On" is a
// screen reader listening: the platform's accessibility is switched on and every notice the
// widgets send is counted where the platform's bridge would pass it on, so the figure holds
// what the widgets do for the reader, not the bridge's own round trips.
//
// Line counts: --sizes=N,M or CORVANE_BENCH_LINES (default 100,1000).

#include "BenchData.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "data/Connection.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "demodata/Schema.h"
#include "invoice/window/InvoiceWindow.h"
#include "support/InvoiceEntry.h"
#include "support/WindowTesting.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const QString Kind = QStringLiteral("3,三聯式");

// Books holding invoice AB00000001 of `lines` item lines and, a day later, AB00000002 of none,
// in a folder of their own with the host files beside them.
class Books
{
public:
    explicit Books(int lines) : m_host(m_path)
    {
        Schema::createDatabase(BenchData::embedded(m_path));
        Connection connection;
        connection.setSettings(BenchData::embedded(m_path));
        Schema::load(connection, Schema::defaultDdlPath());
        for (const QString &sql : {InvoiceEntry::header(QStringLiteral("AB00000001"), Kind),
                                   InvoiceEntry::header(QStringLiteral("AB00000002"), Kind,
                                                        QStringLiteral("2024/03/06"))}) {
            Statement header(connection);
            header.setSql(sql);
            header.execute();
        }
        Transaction transaction(connection);
        Statement line(connection);
        line.setSql(QStringLiteral(
            "insert into OUTVOICE_ITEMSUB (INVOICE_ID, BILL_FLAG, ITEM_ID, ITEM_QTY, ITEM_PRICE, "
            "ITEM_AMT, ITEM_TAX, ITEM_MONEY) values ('AB00000001', :KIND, :ITEM, 2, 50, 100, 5, "
            "105)"));
        line.setParam(QStringLiteral("KIND"), Kind);
        for (int i = 0; i < lines; ++i) {
            line.setParam(QStringLiteral("ITEM"),
                          QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')));
            line.execute();
        }
        transaction.commit();
        qputenv("CORVANE_HOME", QFile::encodeName(m_host.path()));
    }

private:
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("windowsave.fdb"));
    BenchHost::HostFolder m_host;
};

void click(InvoiceWindow &form, const char *button)
{
    child<QToolButton>(form, button)->click();
    QApplication::processEvents();
}

std::map<std::pair<std::string, int>, double> g_offSeconds; // action and lines: mean wall time

// One action timed on the open window, after its untimed preparation, each iteration; with
// accessibility on, the notices of the timed part are counted.
void windowAction(benchmark::State &state, const std::string &action, int lines, bool accessible)
{
    const Books books(lines);
    std::optional<AccessibilityEvents> events;
    if (accessible)
        events.emplace();
    else
        setAccessibilityActive(false); // even where a screen reader has the bridge on
    InvoiceWindow form;
    if (!showActive(form) || form.itemLines().recordCount() != lines) {
        state.SkipWithError("the window did not show the invoice");
        return;
    }
    const bool save = action == "F8";
    BenchTiming::Timing total;
    int eventsPerAction = 0;
    for (auto _ : state) {
        if (save)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        else
            click(form, "dbSBtnNext");
        QApplication::processEvents();
        if (events)
            events->clear();
        const BenchTiming::Stopwatch watch;
        if (save)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        else
            click(form, "dbSBtnPrior");
        QApplication::processEvents(); // the turn of the loop that shows the outcome
        BenchTiming::endIteration(state, watch, total);
        if (form.headers().state() != DataSetState::Browse ||
            form.itemLines().recordCount() != lines) {
            state.SkipWithError("the invoice was not saved or read whole");
            return;
        }
        if (events)
            eventsPerAction = events->count();
    }
    const double mean = total.wall / double(state.iterations());
    state.counters["lines"] = lines;
    if (!accessible) {
        g_offSeconds[{action, lines}] = mean;
        return;
    }
    state.counters["events"] = eventsPerAction;
    if (const auto off = g_offSeconds.find({action, lines}); off != g_offSeconds.end())
        state.counters["vs_off"] = mean / off->second;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBoxes::setResponder([](const MessageBoxes::Request &request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return MessageBoxes::Answer::Ok;
    });
    try {
        const std::optional<BenchData::CommandLine> line = BenchData::readCommandLine(
            argc, argv, {"line counts", "CORVANE_BENCH_LINES", "100,1000"});
        if (!line)
            return 1;
        if (line->prepareOnly)
            return 0; // every run builds its own small books
        for (const std::string action : {"F8", "Load"})
            for (int lines : line->sizes)
                for (const bool accessible : {false, true}) {
                    const std::string name = "Window" + action +
                                             (accessible ? "_AccessibleOn/" : "_AccessibleOff/") +
                                             std::to_string(lines);
                    benchmark::RegisterBenchmark(name.c_str(), windowAction, action, lines,
                                                 accessible)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(5);
                }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_windowsave: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
