#pragma once

#include <QDate>
#include <QString>

class Connection;

// Deterministic demo data for the suite's tables: the same options give the same rows.
namespace DemoData {

struct Options
{
    int invoices = 2000;      // OUTVOICE_MASTER rows
    int customers = 300;      // CUSTOMER rows
    int suppliers = 100;      // PROVIDER rows; about one in ten shares its code with a customer
    int items = 60;           // INVOICE_ITEM rows; NTAX_ITEM gets about half as many again
    int salesDocuments = 600; // sales and returns without an invoice number, ready to be linked
    // Only the most recent invoices get item lines and linked documents (the ones linked come on
    // top of salesDocuments), so that a register of a million headers stays quick to build.
    int detailedInvoices = 20000;
    int commitEvery = 20000; // rows per transaction
    quint32 seed = 20061;
    QDate today = QDate::currentDate(); // invoices cover the three years up to this day
};

// Rows written per table.
struct Summary
{
    int customers = 0;
    int suppliers = 0;
    int items = 0;
    int taxItems = 0;
    int invoices = 0;
    int itemLines = 0;
    int linkedDocuments = 0;
    int sales = 0;
    int salesReturns = 0;
    int numberRanges = 0;
};

// Fills an empty database that already has the suite's tables. Throws DataError when a table
// is not empty or a statement fails; nothing is kept of a failed fill but committed batches.
Summary fill(Connection &connection, const Options &options);

} // namespace DemoData
