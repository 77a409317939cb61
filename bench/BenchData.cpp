#include "BenchData.h"

#include "BenchTiming.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "demodata/Schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace BenchData {

namespace {
qint64 rowCount(Connection &connection, const QString &table)
{
    Statement count(connection);
    count.setSql(QStringLiteral("select count(*) from ") + table);
    return count.firstValue().toLongLong();
}
} // namespace

ConnectionSettings embedded(const QString &path)
{
    ConnectionSettings s;
    s.database = path;
    s.userName = QStringLiteral("SYSDBA");
    return s;
}

QString dataFolder()
{
    const QString overridden = qEnvironmentVariable("CORVANE_BENCH_DATA");
    return overridden.isEmpty() ? QStringLiteral(CORVANE_BENCH_DATA_DEFAULT) : overridden;
}

QString databaseFile(const QString &stem, int size)
{
    return QDir(dataFolder()).filePath(QStringLiteral("%1-%2.fdb").arg(stem).arg(size));
}

QString databaseFor(int invoices)
{
    return databaseFile(QStringLiteral("headerlist"), invoices);
}

void ensureBooks(const Books &books)
{
    if (QFile::exists(books.path))
        return;
    const QFileInfo file(books.path);
    if (!QDir().mkpath(file.path()))
        throw std::runtime_error("cannot create " + file.path().toStdString());
    const QString building =
        file.dir().filePath(file.completeBaseName() + QStringLiteral(".building.fdb"));
    QFile::remove(building);
    std::fprintf(stderr, "building %s (%d %s) ...\n", qPrintable(books.path), books.size,
                 books.sizeNoun);
    const auto start = BenchTiming::Clock::now();
    Schema::createDatabase(embedded(building));
    qint64 written = 0;
    {
        Connection connection;
        connection.setSettings(embedded(building));
        Schema::load(connection, Schema::defaultDdlPath());
        DemoData::Options options = books.options;
        options.today = QDate(2025, 6, 30); // the same books on every machine and day
        DemoData::fill(connection, options);
        written = rowCount(connection, books.countedTable);
    }
    if (written != books.size) {
        QFile::remove(building);
        throw std::runtime_error("DemoData::fill wrote " + std::to_string(written) + " " +
                                 books.rowsNoun);
    }
    if (!QFile::rename(building, books.path))
        throw std::runtime_error("cannot rename " + building.toStdString());
    std::fprintf(stderr, "built %s: %lld %s in %.1f s\n", qPrintable(books.path), written,
                 books.rowsNoun, BenchTiming::secondsSince(start));
}

void ensureDatabase(int invoices)
{
    DemoData::Options options;
    options.invoices = invoices;
    ensureBooks({.path = databaseFor(invoices),
                 .options = options,
                 .countedTable = QStringLiteral("OUTVOICE_MASTER"),
                 .size = invoices,
                 .sizeNoun = "invoices",
                 .rowsNoun = "headers"});
}

void warmFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<char> buffer(1 << 20);
    while (file.read(buffer.data(), qint64(buffer.size())) > 0) {
    }
}

std::vector<int> parseSizes(const QString &text)
{
    std::vector<int> sizes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n <= 0)
            throw std::runtime_error("not a size: " + part.toStdString());
        sizes.push_back(n);
    }
    return sizes;
}

std::optional<CommandLine> readCommandLine(int argc, char **argv, const SizesSource &source)
{
    QString sizesText = qEnvironmentVariable(source.variable, QString::fromLatin1(source.defaults));
    CommandLine line;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizesText = QString::fromLocal8Bit(argv[i] + 8);
            continue;
        }
        if (std::strcmp(argv[i], "--prepare") == 0) {
            line.prepareOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0)
            std::printf("%s [--sizes=N,M] [--prepare] [benchmark options]\n"
                        "  %s also from %s (default %s);\n"
                        "  databases cached in CORVANE_BENCH_DATA (default %s);\n"
                        "  --prepare builds the missing databases and stops\n\n",
                        qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()),
                        source.noun, source.variable, source.defaults, qPrintable(dataFolder()));
        args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data()))
        return std::nullopt;
    line.sizes = parseSizes(sizesText);
    return line;
}

QtConnection::QtConnection(const QString &path) : m_name(QStringLiteral("bench-%1").arg(++s_serial))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw std::runtime_error("QIBASE: " + db.lastError().text().toStdString());
}

QtConnection::~QtConnection()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

void readRow(const QSqlQuery &query, int columns)
{
    for (int c = 0; c < columns; ++c) {
        QVariant v = query.value(c);
        benchmark::DoNotOptimize(v);
    }
}

qint64 readAllRows(QSqlQuery &query)
{
    const int columns = query.record().count();
    qint64 rows = 0;
    while (query.next()) {
        readRow(query, columns);
        ++rows;
    }
    return rows;
}

} // namespace BenchData
