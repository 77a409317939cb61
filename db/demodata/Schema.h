#pragma once

#include <QString>

class Connection;
struct ConnectionSettings;

// The suite's own set-up steps, used by the demo, the tests and the benchmarks; the module
// itself never creates a database or a table.
namespace Schema {

// Creates an empty database (dialect 3, default character set BIG_5) at settings.database.
void createDatabase(const ConnectionSettings &settings);
// Runs the statements of a DDL file, each ending with ";" at a line end.
void load(Connection &connection, const QString &ddlPath);
// The DDL shipped with the sources: CORVANE_SCHEMA, else db/schema.sql of the source tree.
QString defaultDdlPath();

} // namespace Schema
