#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <vector>

class Connection;

// The demo books each benchmark reads: one embedded database per size, built once into
// CORVANE_BENCH_DATA (default <build>/bench-data) and reused by every later run.
namespace BenchData {

ConnectionSettings embedded(const QString &path);
QString dataFolder();
QString databaseFor(int invoices);
qint64 headerCount(Connection &connection);
// Builds the books of this size unless they exist; under a temporary name, so an interrupted
// build is never taken for a finished one.
void ensureDatabase(int invoices);
// Reads the file once, so no figure pays for the disk when the system's cache has dropped it.
void warmFile(const QString &path);
// "100000,1000000" -> sizes; throws on anything else.
std::vector<int> parseSizes(const QString &text);

} // namespace BenchData
