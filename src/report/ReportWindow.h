#pragma once

#include "report/ReportPages.h"

#include <QPrinter>
#include <QString>

class QPrintPreviewDialog;

// The report window: the print preview of one invoice number, titled TFormRptDlg, whose print
// button opens the platform's print dialog. The invoice window may ask it for another invoice.
class ReportWindow
{
public:
    ReportWindow();
    ~ReportWindow();
    ReportWindow(const ReportWindow &) = delete;
    ReportWindow &operator=(const ReportWindow &) = delete;

    QPrintPreviewDialog &preview() const { return *m_preview; }

    // What it shows and prints: the pieces of the last invoice read.
    const Report &report() const { return m_report; }

    // The invoice's pages read from the books, its slips saying 補印 when `reprint`; throws on a
    // database error, showing what it showed before.
    void load(const QString &invoiceId, bool reprint = false);

    // The invoice window's request: the invoice read again and shown, the window brought to
    // the front. False, showing what it showed, while a dialog of its own is open over the
    // preview (the print dialog: its pages are the shown invoice's), or when the books cannot
    // be read (said on standard error).
    bool showAsked(const QString &invoiceId, bool reprint = false);

private:
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewDialog *m_preview;
    Report m_report;
};
