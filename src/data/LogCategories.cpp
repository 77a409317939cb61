#include "data/LogCategories.h"

// Warnings and above are on by default, as Qt sets every category.
Q_LOGGING_CATEGORY(lcData, "corvane.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWidgets, "corvane.widgets", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInvoice, "corvane.invoice", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNumbers, "corvane.invoice.numbers", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOutbox, "corvane.einvoice.outbox", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExport, "corvane.einvoice.export", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEntry, "corvane.entry", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReport, "corvane.report", QtWarningMsg)
