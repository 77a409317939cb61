#pragma once

#include <QString>

// Printing is the suite's report program's: the invoice window hands it the window's name
// and the invoice number and goes on without waiting.
namespace ReportHandOff {

// The report program, beside the host executable.
inline const QString ProgramName = QStringLiteral("RptDlg");
// The title of the report program's window. A running report program listens on a local
// socket named after it (socketName()); that is how the module recognises its window.
inline const QString WindowTitle = QStringLiteral("TFormRptDlg");

// Whose report window it is: one user's, on one desktop. Another user's open preview, or the
// same user's on another desktop, neither stops this one's F2 nor is touched by it.
struct Session
{
    uint userId = 0;
    QString loginSession;    // XDG_SESSION_ID
    QString waylandDisplay;  // WAYLAND_DISPLAY
    QString display;         // DISPLAY
    QString runtimeFolder;   // XDG_RUNTIME_DIR when it is this user's alone; empty: none
    QString temporaryFolder; // where the socket goes without a runtime folder

    // This process's, from its user and environment.
    static Session current();
};

// The full path of the local socket that the report window of `session` listens on: in the
// user's runtime folder, else in the temporary folder, named after the window title, the user
// and whichever of the login session and displays are set.
QString socketName(const Session &session);
// This process's: the one name that the invoice window probes and the report program claims.
QString socketName();

// What has the path `name` now: nothing; a socket of this user's, which may be asked and, left
// behind, removed; or anything else (another user's socket, a file, a link), which is neither.
enum class SocketState { Free, Own, Foreign };
SocketState socketState(const QString &name);

// Whether a report window answers on `name`. A socket of another user never counts.
bool reportWindowOpen(const QString &name);
// Whether this session's report window is open now.
bool reportWindowOpen();

enum class Outcome { AlreadyOpen, Started, Missing, NotStarted };

// Starts `folder`/RptDlg with the form name, "--" and the invoice number, as a list, never
// through a shell, unless a report window is open already. `program` names the file whatever
// the outcome.
struct Result
{
    Outcome outcome;
    QString program;
};
Result start(const QString &folder, const QString &formName, const QString &invoiceId);

} // namespace ReportHandOff
