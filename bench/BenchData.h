#pragma once

#include "data/ConnectionSettings.h"
#include "demodata/DemoData.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

class QSqlQuery;

// The demo books each benchmark reads: one embedded database per size, built once into
// CORVANE_BENCH_DATA (default <build>/bench-data) and reused by every later run.
namespace BenchData {

ConnectionSettings embedded(const QString &path);
QString dataFolder();
// <dataFolder()>/<stem>-<size>.fdb
QString databaseFile(const QString &stem, int size);
// The invoice books: databaseFile("headerlist", invoices).
QString databaseFor(int invoices);

// A cached database of demo books. It counts as finished when the fill wrote exactly `size`
// rows into countedTable.
struct Books
{
    QString path;
    DemoData::Options options;
    QString countedTable;
    int size = 0;
    const char *sizeNoun = ""; // "building … (2000 invoices) ..."
    const char *rowsNoun = ""; // "built …: 2000 headers in 1.2 s"
};
// Builds the books unless the file exists; under a temporary name, so an interrupted build is
// never taken for a finished one.
void ensureBooks(const Books &books);
// The invoice books of this size.
void ensureDatabase(int invoices);

// Reads the file once, so no figure pays for the disk when the system's cache has dropped it.
void warmFile(const QString &path);
// "100000,1000000" -> sizes; throws on anything else.
std::vector<int> parseSizes(const QString &text);

// Where a benchmark's sizes come from without --sizes=, and what they count (for --help).
struct SizesSource
{
    const char *noun;     // "sizes", "customer counts"
    const char *variable; // "CORVANE_BENCH_SIZES"
    const char *defaults; // "100000,1000000"
};
struct CommandLine
{
    std::vector<int> sizes;
    bool prepareOnly = false; // --prepare: build the missing databases and stop
};
// Takes --sizes=N,M and --prepare for itself and hands the rest to benchmark::Initialize,
// after a usage of its own on --help. Empty when an argument is known to neither (the library
// has said so); throws on sizes that are not sizes.
std::optional<CommandLine> readCommandLine(int argc, char **argv, const SizesSource &source);

// A Qt SQL (QIBASE) connection of its own name, removed again when it goes: the baseline the
// module's reads are measured against.
class QtConnection
{
public:
    explicit QtConnection(const QString &path);
    ~QtConnection();
    QtConnection(const QtConnection &) = delete;
    QtConnection &operator=(const QtConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline int s_serial = 0;
    QString m_name;
};

// Every value of the current row in hand, kept nowhere.
void readRow(const QSqlQuery &query, int columns);
// Every value of every row left in an executed query; returns the rows read.
qint64 readAllRows(QSqlQuery &query);

} // namespace BenchData
