// The clerk's everyday actions, each over small and large books, so that what grows with the
// books shows: the header list's opening, "末筆", a locate while the list loads, F1's search by
// number prefix, "更新" and the first locate after a post on a list read whole, G on the
// electronic and on a paper kind, "交易單據查詢", the save and the delete.
//
// Each action runs through the module's own functions (the record sets as the window sets them
// up, the store, the lookup's statement), never SQL of its own. The sizes take turns, round
// after round, so that both see the same machine; at the end each action's median per size and
// the ratio of the largest to the smallest are printed.
//
// Sizes: --sizes=N,M or CORVANE_BENCH_SIZES (default 10000,1000000), the invoice books of
// bench_headerlist. Rounds: CORVANE_BENCH_ROUNDS (default 5).

#include "BenchData.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Provider.h"
#include "data/RecordSet.h"
#include "data/Statement.h"
#include "invoice/WindowSetup.h"
#include "invoice/details/DocumentCandidates.h"
#include "invoice/model/Records.h"
#include "invoice/store/ENumberLock.h"
#include "invoice/store/InvoiceDeletion.h"
#include "invoice/store/InvoiceNumbers.h"
#include "lookup/QueryPick.h"
#include "lookup/QueryPickDialog.h"
#include "lookup/SearchQuery.h"
#include "support/InvoiceSets.h"

#include <benchmark/benchmark.h>

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace BenchTiming;

namespace {

// The day the bench books end on (BenchData builds them up to it): G and the save use it.
const QString BooksEnd = QStringLiteral("2025/06/30");
const QString HeaderKey = QStringLiteral("BILL_FLAG;INVOICE_ID");
const QString PaperKind = QStringLiteral("3,三聯式");
const QString SavedId = QStringLiteral("ZZ99999901"); // a number the demo books never hold
const int PrefixShares = 120;                         // invoices F1's prefix finds

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

QString text(const RecordSet &set, const QString &field)
{
    return set.fieldByName(field).asString();
}

// The books of one size as the window holds them: its connection, the header list's provider,
// the list read whole that "更新" and the locate after a post start from, and the sets the other
// actions use.
struct Books
{
    explicit Books(int invoices)
    {
        connection.setSettings(BenchData::embedded(BenchData::databaseFor(invoices)));
        connection.open();
        provider.setSeekableList(WindowSetup::HeaderListSeeking);
        wholeList = headerList();
        wholeList->open();
        wholeList->fetchAll();
        // An invoice from the middle of the list: the one the clerk looks up. It is the last of
        // its day in the bench books, the locate's hardest case.
        wholeList->setRecNo(wholeList->recordCount() / 2);
        sought = {text(*wholeList, Column::billFlag), text(*wholeList, Column::invoiceId)};
        // F1's prefix: eight characters that as many invoices share at every size, so that the
        // search shows as many rows; most such prefixes are shared by 110 to 122 invoices.
        Statement prefix(connection);
        prefix.setSql(
            QStringLiteral("select first 1 left(INVOICE_ID, 8) from OUTVOICE_MASTER group by 1 "
                           "order by abs(count(*) - %1), 1")
                .arg(PrefixShares));
        soughtPrefix = prefix.firstValue().toString();
        // The customer of the first sales document without an invoice: one with candidates.
        Statement party(connection);
        party.setSql(QStringLiteral(
            "select first 1 CUST_ID from SAL_MASTER where INVOICE_NUM is null order by MASTERBILLID"));
        party.open();
        require(party.next(), "no sales document to link");
        candidateParty = party.value(0).toString();
        party.close();
        candidateQuery.setProvider(&queryProvider);
        pickList.setFieldDefs(Records::billPick());
        pickList.createDataSet();
    }

    std::unique_ptr<RecordSet> headerList()
    {
        auto set = std::make_unique<RecordSet>(QStringLiteral("CDS_InvoiceMaster"));
        set->setFieldDefs(Records::invoiceMaster());
        set->setProvider(&provider);
        set->setPacketRecords(200);
        return set;
    }

    void readWhole()
    {
        if (!wholeList->fetchComplete())
            wholeList->fetchAll();
    }

    // The invoice the save writes: a new one of three linked documents and ten lines.
    void saveSample()
    {
        InvoiceSets invoice(SavedId, PaperKind);
        for (int i = 0; i < 3; ++i)
            invoice.addLink(QStringLiteral("ZZDOC%1").arg(i));
        for (int i = 0; i < 10; ++i)
            invoice.addLine(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), 100.0);
        require(invoice.save(connection) == InvoiceSave::Outcome::Saved,
                "the invoice was not saved");
    }

    Connection connection;
    Provider provider{connection, WindowSetup::HeaderListSql, true};
    Provider queryProvider{connection, QString(), true};
    std::unique_ptr<RecordSet> wholeList;
    std::unique_ptr<RecordSet> list; // a fresh header list or a search's results
    RecordSet candidateQuery{QStringLiteral("CDS_Query")};
    RecordSet pickList{QStringLiteral("ClientDataSet1")};
    ENumberLock numberLock;
    QVariantList sought;
    QString soughtPrefix;
    QString candidateParty;
};

std::map<int, std::unique_ptr<Books>> g_books;

Books &books(int invoices)
{
    auto &held = g_books[invoices];
    if (!held)
        held = std::make_unique<Books>(invoices);
    return *held;
}

// An action: untimed preparation, then the timed part, both on the books of one size.
struct Action
{
    const char *name;
    int iterations; // per round: one for "更新", which must read the whole list again first
    std::function<void(Books &)> prepare;
    std::function<void(Books &)> run;
};

std::map<std::string, std::map<int, std::vector<double>>> g_seconds; // action, size, per round

std::vector<Action> actions()
{
    auto freshList = [](Books &b) { b.list = b.headerList(); };
    auto openList = [](Books &b) {
        b.list = b.headerList();
        b.list->open();
    };
    return {
        {"OpenHeaderList", 5, freshList, [](Books &b) { b.list->open(); }},
        {"Last", 5, openList, [](Books &b) { b.list->last(); }},
        {"LocateWhileLoading", 5, openList,
         [](Books &b) {
             require(b.list->locate(HeaderKey, b.sought), "the invoice was not found");
         }},
        {"SearchNumberPrefix", 5,
         [](Books &b) {
             b.list = std::make_unique<RecordSet>(QStringLiteral("CDS_Search"));
             b.list->setProvider(&b.queryProvider);
         },
         [](Books &b) {
             // The search dialog's statement for a prefix of the number, until the rows show.
             const SearchQuery::Search search = SearchQuery::search(
                 QStringLiteral("OUTVOICE_MASTER"), Column::invoiceId, MatchMode::Prefix,
                 b.soughtPrefix, QStringLiteral("  order by INVOICE_DATE,INVOICE_ID "));
             b.list->setCommandText(search.sql);
             for (const auto &[name, value] : search.params)
                 b.list->setParam(name, value);
             b.list->open();
             require(!b.list->isEmpty(), "the prefix found nothing");
         }},
        {"ShowSearchDialog", 5, [](Books &b) { b.readWhole(); },
         [](Books &b) {
             // F1 on the list read whole: the dialog over the header list until it has shown.
             QueryPick pick(b.connection);
             DataSource source;
             pick.setSearchSource(&source);
             pick.setTableName(QStringLiteral("OUTVOICE_MASTER"));
             pick.setIniSection(QStringLiteral("OUTVOICE_MASTER"));
             pick.setBaseDataSet(b.wholeList.get());
             QTimer::singleShot(0, &pick.dialog(), &QDialog::reject);
             pick.exec();
         }},
        {"RefreshReadWhole", 1,
         [](Books &b) {
             b.readWhole();
             require(b.wholeList->locate(HeaderKey, b.sought), "the invoice was not found");
         },
         [](Books &b) {
             b.wholeList->refresh();
             require(text(*b.wholeList, Column::invoiceId) == b.sought.at(1).toString(),
                     "the refresh left the invoice");
         }},
        {"LocateAfterPostReadWhole", 5,
         [](Books &b) {
             b.readWhole();
             // A locate before, so that whatever it builds is there; a post then changes a row.
             require(b.wholeList->locate(HeaderKey, b.sought), "the invoice was not found");
             b.wholeList->last();
             b.wholeList->edit();
             b.wholeList->fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("更新"));
             b.wholeList->post();
             b.wholeList->mergeChangeLog();
             b.wholeList->first();
         },
         [](Books &b) {
             require(b.wholeList->locate(HeaderKey, b.sought), "the invoice was not found");
         }},
        {"TakeNumberElectronic", 5, nullptr,
         [](Books &b) {
             const ENumberLock::Draw draw = b.numberLock.draw(b.connection, BooksEnd);
             require(std::holds_alternative<ENumberLock::Proposal>(draw), "no number drawn");
             b.numberLock.giveBack(b.connection);
         }},
        {"TakeNumberPaper", 5, nullptr,
         [](Books &b) {
             require(!InvoiceNumbers::nextOfMonth(b.connection, BooksEnd).isEmpty(),
                     "no number proposed");
         }},
        {"DocumentCandidates", 5, nullptr,
         [](Books &b) {
             DocumentCandidates::list(b.candidateQuery, b.pickList, b.candidateParty);
             require(!b.pickList.isEmpty(), "no candidates");
         }},
        {"Save", 5,
         [](Books &b) {
             InvoiceDeletion::remove(b.connection, {SavedId, PaperKind});
         },
         [](Books &b) { b.saveSample(); }},
        {"Delete", 5,
         [](Books &b) {
             InvoiceDeletion::remove(b.connection, {SavedId, PaperKind});
             b.saveSample();
         },
         [](Books &b) {
             InvoiceDeletion::remove(b.connection, {SavedId, PaperKind});
         }},
    };
}

void runAction(benchmark::State &state, const Action &action, int invoices)
{
    Books &b = books(invoices);
    Timing total;
    for (auto _ : state) {
        if (action.prepare)
            action.prepare(b);
        const Stopwatch watch;
        action.run(b);
        endIteration(state, watch, total);
    }
    g_seconds[action.name][invoices].push_back(total.wall / double(state.iterations()));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRatios(const std::vector<int> &sizes)
{
    std::printf("\nMedians of the rounds, ms; ratio %d/%d\n%-26s", sizes.back(), sizes.front(),
                "action");
    for (int n : sizes)
        std::printf(" %12d", n);
    std::printf(" %8s\n", "ratio");
    for (const Action &action : actions()) {
        const auto &bySize = g_seconds[action.name];
        std::printf("%-26s", action.name);
        for (int n : sizes) {
            const auto it = bySize.find(n);
            std::printf(" %12.3f", it == bySize.end() ? 0.0 : median(it->second) * 1000);
        }
        const auto small = bySize.find(sizes.front());
        const auto large = bySize.find(sizes.back());
        if (small != bySize.end() && large != bySize.end())
            std::printf(" %8.2f", median(large->second) / median(small->second));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // F1's dialog keeps its choices in Search.ini of the host folder: a folder of its own.
    const QTemporaryDir home;
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    bool given = false;
    const int rounds = qEnvironmentVariableIntValue("CORVANE_BENCH_ROUNDS", &given);
    return BenchHost::runWindowBenchmarks(
        argc, argv, "bench_actions",
        [&](const std::vector<int> &sizes) {
            // Round after round, each action over the sizes in turn.
            for (int round = 0; round < (given ? std::max(1, rounds) : 5); ++round)
                for (const Action &action : actions())
                    for (int n : sizes)
                        benchmark::RegisterBenchmark(
                            (std::string(action.name) + "/" + std::to_string(n)).c_str(),
                            [action, n](benchmark::State &state) { runAction(state, action, n); })
                            ->UseManualTime()
                            ->Unit(benchmark::kMillisecond)
                            ->Iterations(action.iterations);
        },
        [](const std::vector<int> &sizes) {
            printRatios(sizes);
            g_books.clear();
        });
}
