#pragma once

#include <QString>

// Printing is the suite's report program's: the invoice window hands it the window's name
// and the invoice number and goes on without waiting.
namespace ReportHandOff {

// The report program, beside the host executable.
inline const QString ProgramName = QStringLiteral("RptDlg");
// The title of the report program's window. A running report program listens on a local
// socket of this name; that is how the module recognises its window.
inline const QString WindowTitle = QStringLiteral("TFormRptDlg");

// Whether a report window is open now.
bool reportWindowOpen();

enum class Outcome { AlreadyOpen, Started, Missing, NotStarted };

// Starts `folder`/RptDlg with the form name, "--" and the invoice number, as a list, never
// through a shell, unless a report window is open already. `program` names the file whatever the outcome.
struct Result
{
    Outcome outcome;
    QString program;
};
Result start(const QString &folder, const QString &formName, const QString &invoiceId);

} // namespace ReportHandOff
