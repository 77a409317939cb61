// RptDlg, the suite's report program for the invoice window: started as
//   RptDlg FormCorvane INVOICE_ID            a print preview, printing through the print dialog
//   RptDlg FormCorvane INVOICE_ID --pdf FILE the same pages written to a PDF file, no window
// It reads the invoice through the named connection "Brisca" of connections.ini beside it.
#include "data/Connection.h"
#include "invoice/commands/ReportHandOff.h"
#include "report/InvoiceReport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <cstdio>
#include <exception>

namespace {

const QString InvoiceFormName = QStringLiteral("FormCorvane");

void fail(const QString &text)
{
    std::fprintf(stderr, "RptDlg: %s\n", qPrintable(text));
}

void layOut(QTextDocument &document, const QString &html)
{
    // The monospaced face of the CJK fonts: its figures line up in the columns, and every glyph
    // of a PDF written with it maps back to its character, digits after letters included.
    QFont font(QStringLiteral("Noto Sans Mono CJK TC"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setHtml(html);
}

// The report window is open while this program holds the socket of its title.
bool claimWindowTitle(QLocalServer &server)
{
    if (server.listen(ReportHandOff::WindowTitle))
        return true;
    QLocalSocket probe;
    probe.connectToServer(ReportHandOff::WindowTitle);
    if (probe.waitForConnected(500))
        return false; // another report window is open
    // A socket left behind by a report program that did not end cleanly.
    QLocalServer::removeServer(ReportHandOff::WindowTitle);
    return server.listen(ReportHandOff::WindowTitle);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ReportHandOff::ProgramName);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows, prints or writes as PDF an invoice of the invoice window."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("form"), QStringLiteral("the window that asks: FormCorvane"));
    parser.addPositionalArgument(QStringLiteral("invoice"), QStringLiteral("the invoice number"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Write the pages to FILE instead of showing them."),
                                 QStringLiteral("FILE"));
    parser.addOption(pdf);
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2 || arguments.at(0) != InvoiceFormName) {
        fail(QStringLiteral("expected the arguments %1 and an invoice number").arg(InvoiceFormName));
        return 2;
    }
    const QString invoiceId = arguments.at(1);
    const bool toPdf = parser.isSet(pdf);

    QLocalServer windowTitle;
    if (!toPdf && !claimWindowTitle(windowTitle))
        return 0; // one report window at a time; the open one stays

    QList<InvoicePrint> invoices;
    try {
        Connection connection(QStringLiteral("Brisca"));
        connection.open();
        invoices = InvoiceReport::load(connection, invoiceId);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        fail(text);
        if (!toPdf)
            QMessageBox::critical(nullptr, ReportHandOff::WindowTitle, text);
        return 1;
    }
    QTextDocument document;
    layOut(document, InvoiceReport::html(invoices, invoiceId));

    if (toPdf) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(parser.value(pdf));
        printer.setDocName(invoiceId);
        document.print(&printer);
        if (printer.printerState() == QPrinter::Error) {
            fail(QStringLiteral("cannot write %1").arg(parser.value(pdf)));
            return 1;
        }
        return invoices.isEmpty() ? 1 : 0;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(invoiceId);
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(ReportHandOff::WindowTitle);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *target) { document.print(target); });
    preview.resize(900, 1000);
    preview.exec();
    return 0;
}
