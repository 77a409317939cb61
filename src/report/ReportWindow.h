#pragma once

#include <QPrinter>
#include <QString>

class QPrintPreviewDialog;
class QTextDocument;

namespace ReportPages {

// Reads every stored invoice of this number through the named connection "Brisca" and lays
// their pages out in `document`: one page an invoice, or one that says there is none. Whether
// any was found. Throws on a database error and leaves the document as it was.
bool read(QTextDocument &document, const QString &invoiceId);

} // namespace ReportPages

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

    // The invoice's pages read from the books; throws on a database error, showing what it
    // showed before.
    void load(const QString &invoiceId);

    // The invoice window's request: the invoice read again and shown, the window brought to
    // the front. False, showing what it showed, while a dialog of its own is open over the
    // preview (the print dialog: its pages are the shown invoice's), or when the books cannot
    // be read (said on standard error).
    bool showAsked(const QString &invoiceId);

private:
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewDialog *m_preview;
    QTextDocument *m_document; // the preview's, named ReportDocument
};
