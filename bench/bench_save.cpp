// Storing an invoice and drawing electronic numbers.
//
// Save_Invoice: the module's save of one invoice of 50 lines and 10 linked documents (the
// stored rows deleted and inserted again, in one transaction) against the same statements
// run through Qt SQL (QIBASE) in one transaction, on an embedded database.
//
// Save_Outbox: the save of one electronic invoice of 50 lines, again under its key, with the
// messages for the tax platform kept (an upload folder in Seller.ini) and without, interleaved
// on two books. with_vs_without is what keeping them costs a save.
//
// TakeRelease/W: W workstations (threads, each with its own connection) on a Firebird server
// on the loopback address, each taking the range, releasing it with the next number and
// starting again, as the G button and the save do. Counts rounds per second, and any number
// handed out twice.
//
// Workstation counts: --sizes=N,M or CORVANE_BENCH_WORKSTATIONS (default 1,8).

#include "BenchData.h"
#include "BenchTiming.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "demodata/Schema.h"
#include "invoice/store/ENumberRange.h"
#include "invoice/store/InvoiceSave.h"
#include "support/FirebirdServer.h"
#include "support/InvoiceSets.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int Lines = 50;
constexpr int Links = 10;
const QString Key = QStringLiteral("AB00000001");
const QString Kind = QStringLiteral("3,三聯式");

struct Books
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("save.fdb"));
    Books()
    {
        Schema::createDatabase(BenchData::embedded(path));
        Connection connection;
        connection.setSettings(BenchData::embedded(path));
        Schema::load(connection, Schema::defaultDdlPath());
    }
};

// The record sets as the window holds them at the post of an invoice.
struct Invoice : InvoiceSets
{
    Invoice() : InvoiceSets(Key, Kind)
    {
        for (int i = 0; i < Links; ++i)
            addLink(QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')));
        for (int i = 0; i < Lines; ++i)
            addLine(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), 100.0);
    }
};

// An electronic invoice whose lines are named, as the platform's message needs them.
struct ElectronicInvoice : InvoiceSets
{
    ElectronicInvoice() : InvoiceSets(Key, QStringLiteral("6,電子式"))
    {
        for (int i = 0; i < Lines; ++i) {
            addLine(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), 100.0);
            lines.edit();
            set(lines, "ITEM_NAME", QStringLiteral("商品 %1").arg(i));
            lines.post();
        }
    }
};

// The same rows written by prepared Qt SQL statements in one transaction.
void rawSave(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    for (const char *table : {"OUTVOICE_SUB", "OUTVOICE_MASTER", "OUTVOICE_ITEMSUB"}) {
        q.prepare(QStringLiteral("delete from %1 where INVOICE_ID = ? and BILL_FLAG = ?")
                      .arg(QLatin1String(table)));
        q.addBindValue(Key);
        q.addBindValue(Kind);
        q.exec();
    }
    q.prepare(QStringLiteral(
        "insert into OUTVOICE_MASTER (INVOICE_DATE, BILL_FLAG, INVOICE_ID, INVOICE_AMT, INVOICE_TAX, "
        "INVOICE_MONEY, CUST_ID, CUST_NAME, NOTE, CHG_DATE, CHG_USER, BUSINESS_NUM, CMONEY, ACC_DATE, "
        "DEL_FLAG, DEL_DATE, BILLID, TAX_KIND) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v : QVariantList{
             QStringLiteral("2024/03/05"), Kind, Key, 300.0, QVariant(), QVariant(),
             QStringLiteral("C1"), QString(), QString(), QVariant(), QString(), QString(),
             QString(), QString(), QStringLiteral("N"), QString(), QString(), QStringLiteral("0")})
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    q.prepare(QStringLiteral(
        "insert into OUTVOICE_SUB (INVOICE_ID, FLAG, MASTERBILLID, BILL_DATE, TOTAL_MONEY, INVOICE_DATE, "
        "BILL_FLAG, INVOICE_AMT, CUST_ID, REMARK, CHG_DATE, CHG_USER, FLAG_MARK, BILLID) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Links; ++i) {
        for (const QVariant &v : QVariantList{
                 Key, QStringLiteral("銷貨"), QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')),
                 QString(), 100.0, QStringLiteral("2024/03/05"), Kind, 300.0, QStringLiteral("C1"),
                 QString(), QString(), QString(), QString(), QString()})
            q.addBindValue(v);
        q.exec();
    }
    q.prepare(QStringLiteral(
        "insert into OUTVOICE_ITEMSUB (INVOICE_ID, ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_PRICE, ITEM_AMT, "
        "BILL_FLAG, ITEM_TAX, ITEM_MONEY, TAX_KIND, BILLID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Lines; ++i) {
        for (const QVariant &v :
             QVariantList{Key, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QString(),
                          1.0, 100.0, 100.0, Kind, 5.0, 105.0, QStringLiteral("0"), QString()})
            q.addBindValue(v);
        q.exec();
    }
    db.commit();
}

void saveInvoice(benchmark::State &state)
{
    Books books;
    Connection connection;
    connection.setSettings(BenchData::embedded(books.path));
    Invoice invoice;
    const InvoiceSave::Request request{
        QStringLiteral("2024/03/05"), InvoiceKey{Key, Kind}, std::nullopt, {}};
    BenchData::QtConnection raw(books.path);
    // Both sides write once untimed: the first statement of each pays its prepare.
    InvoiceSave::save(connection, invoice.header, invoice.links, invoice.lines, request);
    rawSave(raw.db());

    BenchTiming::Timing total, rawTotal;
    for (auto _ : state) {
        const BenchTiming::Stopwatch rawWatch;
        rawSave(raw.db());
        rawTotal += rawWatch.elapsed();
        const BenchTiming::Stopwatch watch;
        if (InvoiceSave::save(connection, invoice.header, invoice.links, invoice.lines, request)
                .outcome != InvoiceSave::Outcome::Saved)
            state.SkipWithError("the save wrote nothing");
        BenchTiming::endIteration(state, watch, total);
    }
    state.counters["raw_ms"] = 1000 * rawTotal.wall / double(state.iterations());
    state.counters["vs_raw"] = total.wall / rawTotal.wall;
    state.counters["vs_raw_cpu"] = total.cpu / rawTotal.cpu;
}

void saveOutbox(benchmark::State &state)
{
    Books withoutBooks, withBooks;
    Connection without, with;
    without.setSettings(BenchData::embedded(withoutBooks.path));
    with.setSettings(BenchData::embedded(withBooks.path));
    ElectronicInvoice plain, kept;
    kept.outbox = EInvoiceOutbox::Terms{0.05};
    // Both are stored once untimed: the issue is recorded, and every later save finds it.
    const InvoiceKey key{Key, QStringLiteral("6,電子式")};
    if (plain.save(without) != InvoiceSave::Outcome::Saved ||
        kept.save(with) != InvoiceSave::Outcome::Saved) {
        state.SkipWithError("the first save wrote nothing");
        return;
    }
    BenchTiming::Timing total, withoutTotal;
    for (auto _ : state) {
        const BenchTiming::Stopwatch withoutWatch;
        if (plain.save(without, key) != InvoiceSave::Outcome::Saved)
            state.SkipWithError("the save without the outbox wrote nothing");
        withoutTotal += withoutWatch.elapsed();
        const BenchTiming::Stopwatch watch;
        if (kept.save(with, key) != InvoiceSave::Outcome::Saved)
            state.SkipWithError(qPrintable(kept.platformRefusal));
        BenchTiming::endIteration(state, watch, total);
    }
    state.counters["without_ms"] = 1000 * withoutTotal.wall / double(state.iterations());
    state.counters["with_vs_without"] = total.wall / withoutTotal.wall;
    state.counters["with_vs_without_cpu"] = total.cpu / withoutTotal.cpu;
}

void takeRelease(benchmark::State &state, const FirebirdServer *server, const QString &path,
                 int workstations)
{
    ConnectionSettings remote;
    remote.database = server->address(path);
    remote.userName = server->user();
    remote.password = server->password();
    const QString date = QStringLiteral("2024/03/05");
    for (auto _ : state) {
        {
            Connection reset;
            reset.setSettings(remote);
            Statement s(reset);
            s.setSql(
                QStringLiteral("update EINVOICE_WORD set STATE = 'B', CURR_NUMER = '00000001'"));
            s.execute();
        }
        std::atomic<bool> stop = false;
        std::atomic<qint64> rounds = 0;
        std::mutex mutex;
        std::multiset<int> handedOut;
        std::vector<std::thread> threads;
        const BenchTiming::Stopwatch watch;
        for (int w = 0; w < workstations; ++w)
            threads.emplace_back([&] {
                Connection main, save;
                main.setSettings(remote);
                save.setSettings(remote);
                while (!stop) {
                    const auto taken = ENumberRange::take(main, date);
                    const auto *range = std::get_if<ENumberRange::Taken>(&taken);
                    if (!range) {
                        std::this_thread::yield();
                        continue;
                    }
                    Transaction transaction(save, Transaction::Kind::ReadCommitted);
                    ENumberRange::release(save, *range->key,
                                          ENumberRange::eightDigits(range->number + 1));
                    transaction.commit();
                    ++rounds;
                    const std::lock_guard lock(mutex);
                    handedOut.insert(range->number);
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        for (auto &t : threads)
            t.join();
        const double seconds = watch.elapsed().wall;
        state.SetIterationTime(seconds);
        std::set<int> distinct(handedOut.begin(), handedOut.end());
        state.counters["rounds_per_s"] = double(rounds) / seconds;
        state.counters["duplicates"] = double(handedOut.size() - distinct.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<FirebirdServer> server;
    std::unique_ptr<Books> rangeBooks;
    try {
        const std::optional<BenchData::CommandLine> line = BenchData::readCommandLine(
            argc, argv, {"workstation counts", "CORVANE_BENCH_WORKSTATIONS", "1,8"});
        if (!line)
            return 1;
        if (line->prepareOnly)
            return 0;
        benchmark::RegisterBenchmark("Save_Invoice50x10", saveInvoice)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark("Save_Outbox", saveOutbox)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        if (FirebirdServer::available()) {
            server = std::make_unique<FirebirdServer>();
            if (!server->start())
                throw std::runtime_error(server->errorString().toStdString());
            rangeBooks = std::make_unique<Books>();
            Connection seed;
            seed.setSettings(BenchData::embedded(rangeBooks->path));
            Statement insert(seed);
            insert.setSql(QStringLiteral(
                "insert into EINVOICE_WORD (MCH_NO, EWORD, CURR_NUMER, STATE, INI_DATE, END_DATE) "
                "values ('ZZZZ', 'AB', '00000001', 'B', '2024/01/01', '2024/12/31')"));
            insert.execute();
            seed.close();
            for (int w : line->sizes)
                benchmark::RegisterBenchmark(("TakeRelease/" + std::to_string(w)).c_str(),
                                             takeRelease, server.get(), rangeBooks->path, w)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
        } else {
            std::fprintf(stderr,
                         "bench_save: no Firebird server installed; TakeRelease left out\n");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_save: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
