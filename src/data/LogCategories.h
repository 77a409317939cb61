#pragma once

#include <QLoggingCategory>

// One category per component. A cause that is caught and not shown to the clerk is logged under
// its component's category, each decision at debug, the text shown to the clerk at info, so that
// QT_LOGGING_RULES="corvane.*=true" tells what happened in a session.
Q_DECLARE_LOGGING_CATEGORY(lcData) // connections, statements, record sets
Q_DECLARE_LOGGING_CATEGORY(
    lcWidgets) // bound controls, grids, the user-entry guard, the boxes shown
Q_DECLARE_LOGGING_CATEGORY(lcInvoice) // the invoice rules, the store and the window
Q_DECLARE_LOGGING_CATEGORY(lcNumbers) // the electronic number ranges and their lock
Q_DECLARE_LOGGING_CATEGORY(lcOutbox)  // the messages the save records for the tax platform
Q_DECLARE_LOGGING_CATEGORY(lcExport)  // the export into the upload folder, and its status
Q_DECLARE_LOGGING_CATEGORY(lcEntry)   // ShowForm, signals, the display going away
Q_DECLARE_LOGGING_CATEGORY(lcReport)  // the report program and its hand-over
