// RptDlg, the suite's report program for the invoice window: started as
//   RptDlg FormCorvane [--] INVOICE_ID            a print preview, printing through the print
//   dialog RptDlg FormCorvane [--] INVOICE_ID --pdf FILE the same pages written to a PDF file, no
//   window
// and --reprint with either: the proof slip of an electronic invoice says 補印, for one was
// printed before.
// It reads the invoice through the named connection "Brisca" of connections.ini beside it. An
// electronic invoice prints as its proof slip on paper 57 mm wide, every other kind as an A4 page.
// While its window is open, F2 in the invoice window (or another RptDlg) asks it for an invoice.
#include "entry/TerminationSignals.h"
#include "invoice/commands/ReportHandOff.h"
#include "report/ReportWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocalServer>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

const QString InvoiceFormName = QStringLiteral("FormCorvane");

void fail(const QString &text)
{
    std::fprintf(stderr, "RptDlg: %s\n", qPrintable(text));
}

struct CommandLine
{
    QString invoiceId;
    std::optional<QString> pdfFile; // none: the preview
    bool reprint = false;
};

// RptDlg [options] FormCorvane [--] INVOICE_ID [options]
// The argument after the form name is the invoice number whatever it begins with ("-X1" is a
// number, not an option), or the one after a "--" there; options stand before the form name or
// after the number, where nothing else may stand.
// Any fault is written to standard error and leaves the line unread; --help ends the program.
std::optional<CommandLine> readCommandLine(const QStringList &arguments)
{
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Write the pages to FILE instead of showing them."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption reprint(
        QStringLiteral("reprint"),
        QStringLiteral("The proof slip of an electronic invoice says it is printed again."));
    QCommandLineParser leading;
    leading.setApplicationDescription(
        QStringLiteral("Shows, prints or writes as PDF an invoice of the invoice window."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which this program does not read.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    leading.addOption(help);
    leading.addOption(pdf);
    leading.addOption(reprint);
    leading.addPositionalArgument(QStringLiteral("form"),
                                  QStringLiteral("the window that asks: %1").arg(InvoiceFormName));
    leading.addPositionalArgument(
        QStringLiteral("invoice"),
        QStringLiteral("the invoice number, whatever it begins with; \"--\" may stand before it"),
        QStringLiteral("[--] invoice [options]"));
    // Everything from the form name on comes back as it stands, for the number to be taken first.
    leading.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!leading.parse(arguments)) {
        fail(leading.errorText());
        return std::nullopt;
    }
    if (leading.isSet(help))
        leading.showHelp(0);
    QStringList rest = leading.positionalArguments();
    if (!rest.isEmpty() && rest.first() == InvoiceFormName) {
        rest.removeFirst();
        if (!rest.isEmpty() && rest.first() == QLatin1String("--"))
            rest.removeFirst();
    } else {
        rest.clear();
    }
    if (rest.isEmpty()) {
        fail(
            QStringLiteral("expected the arguments %1 and an invoice number").arg(InvoiceFormName));
        return std::nullopt;
    }
    CommandLine line{rest.takeFirst(), std::nullopt, false};

    QCommandLineParser trailing;
    trailing.addOption(help);
    trailing.addOption(pdf);
    trailing.addOption(reprint);
    if (!trailing.parse(QStringList{arguments.value(0)} + rest)) {
        fail(trailing.errorText());
        return std::nullopt;
    }
    if (trailing.isSet(help))
        leading.showHelp(0);
    if (!trailing.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument after the invoice number: %1")
                 .arg(trailing.positionalArguments().first()));
        return std::nullopt;
    }
    const QStringList pdfFiles = leading.values(pdf) + trailing.values(pdf);
    if (!pdfFiles.isEmpty())
        line.pdfFile = pdfFiles.last();
    line.reprint = leading.isSet(reprint) || trailing.isSet(reprint);
    return line;
}

// The report window is open while this program holds the socket of its title for this user's
// session (ReportHandOff::socketName()).
enum class Claim
{
    Claimed,
    AlreadyOpen,
    Unclaimed
};

Claim claimWindowTitle(QLocalServer &server)
{
    const QString name = ReportHandOff::socketName();
    switch (ReportHandOff::socketState(name)) {
    case ReportHandOff::SocketState::Free:
        break;
    case ReportHandOff::SocketState::Own:
        if (ReportHandOff::reportWindowOpen(name))
            return Claim::AlreadyOpen;
        // Left behind by a report program that did not end cleanly.
        QLocalServer::removeServer(name);
        break;
    case ReportHandOff::SocketState::Foreign:
        fail(QStringLiteral("%1 is not this user's socket; the window goes without it").arg(name));
        return Claim::Unclaimed;
    }
    // Only this user may connect, wherever the socket lies. With this option Qt's listen puts
    // its socket in place of whatever has the name, which is why the name is looked at first.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (server.listen(name))
        return Claim::Claimed;
    fail(QStringLiteral("cannot listen on %1: %2").arg(name, server.errorString()));
    return Claim::Unclaimed;
}

} // namespace

int main(int argc, char *argv[])
{
    // The whole line is ours: Qt would take an invoice number such as "-reverse" or "-style" for
    // one of its own options and remove it. Qt's settings come from its environment variables.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    int programOnly = 1;
    QApplication app(programOnly, argv);
    QApplication::setApplicationName(ReportHandOff::ProgramName);

    const std::optional<CommandLine> line = readCommandLine(arguments);
    if (!line)
        return 2;
    const QString invoiceId = line->invoiceId;
    const bool toPdf = line->pdfFile.has_value();

    if (toPdf) {
        Report report;
        try {
            report = ReportPages::read(invoiceId, line->reprint);
        } catch (const std::exception &error) {
            fail(QString::fromUtf8(error.what()));
            return 1;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*line->pdfFile);
        printer.setDocName(invoiceId);
        if (!ReportPages::print(report.pieces, printer) ||
            printer.printerState() == QPrinter::Error) {
            fail(QStringLiteral("cannot write %1").arg(*line->pdfFile));
            return 1;
        }
        return report.found ? 0 : 1;
    }

    // SIGTERM and SIGINT close the window as its close box does. In place before the books are
    // opened, so that a signal meanwhile waits for the window instead of being lost.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &termination,
                     [&termination] { closeModalWindowsInnermostFirst(&termination); });

    // One report window at a time: an open one is asked for this invoice instead.
    switch (ReportHandOff::showInOpenWindow({invoiceId, line->reprint})) {
    case ReportHandOff::HandOver::Shown:
        return 0;
    case ReportHandOff::HandOver::Busy:
        fail(QStringLiteral("the report window is busy and cannot show %1 now").arg(invoiceId));
        return 1;
    case ReportHandOff::HandOver::NoWindow:
        break;
    }
    // A window that cannot claim the name still shows: the clerk asked for it; only F2 will not
    // find it.
    QLocalServer windowTitle;
    if (claimWindowTitle(windowTitle) == Claim::AlreadyOpen) {
        fail(QStringLiteral("another report window has just opened; %1 is not shown")
                 .arg(invoiceId));
        return 1;
    }

    ReportWindow window;
    try {
        window.load(invoiceId, line->reprint);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        fail(text);
        QMessageBox::critical(nullptr, ReportHandOff::WindowTitle, text);
        return 1;
    }
    // The embedded engine put handlers of its own in place at its first attach, which would
    // only stop the engine and leave the window open.
    termination.catchSignals();
    const ReportHandOff::RequestListener requests(
        windowTitle, [&](const ReportHandOff::Request &asked) {
            const bool shown = window.showAsked(asked.invoiceId, asked.reprint);
            termination.catchSignals();
            return shown;
        });
    window.preview().exec();
    return 0;
}
