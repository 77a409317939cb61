#pragma once

#include <QLoggingCategory>

// One category per layer. A cause that is caught and not shown to the clerk is logged under
// its layer's category, so that QT_LOGGING_RULES="corvane.*=true" tells what happened.
Q_DECLARE_LOGGING_CATEGORY(lcData)    // connections, statements, record sets
Q_DECLARE_LOGGING_CATEGORY(lcWidgets) // bound controls, grids, the user-entry guard
Q_DECLARE_LOGGING_CATEGORY(lcFrame)   // the maintenance frame
Q_DECLARE_LOGGING_CATEGORY(lcLookup)  // the query-and-pick dialog
Q_DECLARE_LOGGING_CATEGORY(lcInvoice) // the invoice rules, the store and the window
Q_DECLARE_LOGGING_CATEGORY(lcEntry)   // ShowForm, signals, the display going away
Q_DECLARE_LOGGING_CATEGORY(lcReport)  // the report program and its hand-over
Q_DECLARE_LOGGING_CATEGORY(lcTools)   // demo books, the supervisor's tools
