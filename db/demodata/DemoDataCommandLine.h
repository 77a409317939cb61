#pragma once

// The command line of corvane-demodata, apart from the generator (DemoData.h).
namespace DemoData {

// corvane-demodata --database PATH [--user NAME] [--invoices N] [--customers N] [--suppliers N]
//                  [--seed N] [--today YYYY-MM-DD] [--force]
// Creates the database file, loads the tables and fills them; the password comes only from
// BRISCA_PASSWORD. Returns the process exit code: 0, or 1 with the reason on stderr.
int runCommandLine(int argc, char **argv);

} // namespace DemoData
