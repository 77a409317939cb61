#include "report/ReportWindow.h"

#include "data/LogCategories.h"
#include "invoice/commands/ReportHandOff.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <exception>

ReportWindow::ReportWindow() : m_preview(new QPrintPreviewDialog(&m_printer))
{
    m_preview->setWindowTitle(ReportHandOff::WindowTitle);
    QObject::connect(m_preview, &QPrintPreviewDialog::paintRequested, m_preview,
                     [this](QPrinter *target) {
                         if (!ReportPages::print(m_report.pieces, *target))
                             qCWarning(lcReport) << "RptDlg: the pages could not be painted";
                     });
    m_preview->resize(900, 1000);
}

ReportWindow::~ReportWindow()
{
    // Before the printer it paints on.
    delete m_preview;
}

void ReportWindow::load(const QString &invoiceId, bool reprint)
{
    m_report = ReportPages::read(invoiceId, reprint);
    m_printer.setDocName(invoiceId);
    // The print dialog offers the paper of the first page: a slip's 57 mm roll, or A4.
    if (!m_report.pieces.isEmpty())
        m_printer.setPageLayout(m_report.pieces.first().pageLayout());
    if (auto *pages = m_preview->findChild<QPrintPreviewWidget *>())
        pages->updatePreview();
}

bool ReportWindow::showAsked(const QString &invoiceId, bool reprint)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_preview)
        return false;
    try {
        load(invoiceId, reprint);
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
