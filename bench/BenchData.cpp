#include "BenchData.h"

#include "data/Connection.h"
#include "data/Statement.h"
#include "demodata/DemoData.h"
#include "demodata/Schema.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace BenchData {

namespace {
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

QString databaseFor(int invoices)
{
    return QDir(dataFolder()).filePath(QStringLiteral("headerlist-%1.fdb").arg(invoices));
}

qint64 headerCount(Connection &connection)
{
    Statement count(connection);
    count.setSql(QStringLiteral("select count(*) from OUTVOICE_MASTER"));
    count.open();
    const qint64 n = count.next() ? count.value(0).toLongLong() : 0;
    count.close();
    return n;
}

// Builds under a temporary name and renames at the end, so an interrupted build is never
// taken for a finished one.
void ensureDatabase(int invoices)
{
    const QString path = databaseFor(invoices);
    if (QFile::exists(path))
        return;
    if (!QDir().mkpath(dataFolder()))
        throw std::runtime_error("cannot create " + dataFolder().toStdString());
    const QString building = QDir(dataFolder()).filePath(QStringLiteral("headerlist-%1.building.fdb").arg(invoices));
    QFile::remove(building);
    std::fprintf(stderr, "building %s (%d invoices) ...\n", qPrintable(path), invoices);
    const auto start = std::chrono::steady_clock::now();
    Schema::createDatabase(embedded(building));
    qint64 written = 0;
    {
        Connection connection;
        connection.setSettings(embedded(building));
        Schema::load(connection, Schema::defaultDdlPath());
        DemoData::Options options;
        options.invoices = invoices;
        options.today = QDate(2025, 6, 30); // the same books on every machine and day
        DemoData::fill(connection, options);
        written = headerCount(connection);
    }
    if (written == 0) {
        QFile::remove(building);
        throw std::runtime_error("DemoData::fill wrote no invoice headers");
    }
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot rename " + building.toStdString());
    std::fprintf(stderr, "built %s: %lld headers in %.1f s\n", qPrintable(path), written, secondsSince(start));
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

} // namespace BenchData
