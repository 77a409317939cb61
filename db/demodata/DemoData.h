#pragma once

#include <QDate>
#include <QString>

class Connection;

// Deterministic demo data for the suite's tables: the same options give the same rows.
namespace DemoData {

struct Options
{
    int invoices = 2000;
    int customers = 300;
    int suppliers = 100;
    int items = 60;
    int salesDocuments = 600;
    quint32 seed = 20061;
    QDate today = QDate::currentDate();
};

// Fills an empty database that already has the suite's tables.
void fill(Connection &connection, const Options &options);

// corvane-demodata --database PATH [--user U] [--invoices N] [--customers N] ...
// Creates the database file, loads the tables and fills them.
int runCommandLine(int argc, char **argv);

} // namespace DemoData
