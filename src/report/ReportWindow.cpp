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
                         // Back to the paper the preview frames its pages in, which the
                         // pages on other paper changed.
                         target->setPageLayout(ReportPages::largestLayout(m_report.pieces));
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
    // The preview records every page on one paper, the largest: a slip's 57 mm roll when the
    // report is slips alone, else A4, on which a slip shows at its own size. The print dialog
    // offers it; printing puts each page on its own paper.
    m_printer.setPageLayout(ReportPages::largestLayout(m_report.pieces));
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
