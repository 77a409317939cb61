#include "report/ReportWindow.h"

#include "data/Connection.h"
#include "data/LogCategories.h"
#include "invoice/commands/ReportHandOff.h"
#include "report/InvoiceReport.h"

#include <QApplication>
#include <QFont>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTextDocument>

#include <exception>

namespace ReportPages {

bool read(QTextDocument &document, const QString &invoiceId)
{
    QList<InvoicePrint> invoices;
    {
        // Open only while reading: the books are not held while the window shows.
        Connection connection(QStringLiteral("Brisca"));
        connection.open();
        invoices = InvoiceReport::load(connection, invoiceId);
    }
    // The monospaced face of the CJK fonts: its figures line up in the columns, and every glyph
    // of a PDF written with it maps back to its character, digits after letters included.
    QFont font(QStringLiteral("Noto Sans Mono CJK TC"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setHtml(InvoiceReport::html(invoices, invoiceId));
    return !invoices.isEmpty();
}

} // namespace ReportPages

ReportWindow::ReportWindow()
    : m_preview(new QPrintPreviewDialog(&m_printer)), m_document(new QTextDocument(m_preview))
{
    m_preview->setWindowTitle(ReportHandOff::WindowTitle);
    m_document->setObjectName(QStringLiteral("ReportDocument"));
    QObject::connect(m_preview, &QPrintPreviewDialog::paintRequested, m_preview,
                     [this](QPrinter *target) { m_document->print(target); });
    m_preview->resize(900, 1000);
}

ReportWindow::~ReportWindow()
{
    // Before the printer it paints on.
    delete m_preview;
}

void ReportWindow::load(const QString &invoiceId)
{
    ReportPages::read(*m_document, invoiceId);
    m_printer.setDocName(invoiceId);
    if (auto *pages = m_preview->findChild<QPrintPreviewWidget *>())
        pages->updatePreview();
}

bool ReportWindow::showAsked(const QString &invoiceId)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_preview)
        return false;
    try {
        load(invoiceId);
    } catch (const std::exception &error) {
        qCWarning(lcReport) << "RptDlg: invoice" << invoiceId
                            << "is not shown as asked:" << error.what();
        return false;
    }
    m_preview->setWindowState((m_preview->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
    return true;
}
