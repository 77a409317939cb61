#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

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
enum class SocketState
{
    Free,
    Own,
    Foreign
};
SocketState socketState(const QString &name);

// Whether a report window answers on `name`. A socket of another user never counts.
bool reportWindowOpen(const QString &name);
// Whether this session's report window is open now.
bool reportWindowOpen();

// An open report window is asked to show an invoice over its socket: the invoice number as one
// line of UTF-8 text ending in "\n", at most MaxRequestBytes with the line end and without
// control characters; a reprint adds a tab and "reprint" after the number. The window answers with
// one line, "OK" once it shows that invoice read again and has come to the front, "BUSY" when it
// cannot now. Anything else sent to it is no request: the connection is closed unanswered and the
// window goes on as it was.
inline constexpr qsizetype MaxRequestBytes = 256;
// How long the asker waits for the answer: the window reads the invoice before it answers.
inline constexpr int AnswerTimeoutMs = 5000;
inline constexpr char ShownAnswer[] = "OK\n";
inline constexpr char BusyAnswer[] = "BUSY\n";

// What the report window is asked: the invoice, and whether its proof slip says 補印.
struct Request
{
    QString invoiceId;
    bool reprint = false;
};

// The line of `request`; empty when the number cannot be sent (too long, or holding control
// characters).
QByteArray requestLine(const Request &request);
// The request of a `line` given without its "\n"; none for junk.
std::optional<Request> readRequestLine(const QByteArray &line);

enum class HandOver
{
    NoWindow,
    Shown,
    Busy
};
// Asks the report window on `name` to show `invoiceId`: NoWindow when none answers the
// connection (none open, or another user's socket); Busy when it took the connection but did
// not say that it shows the invoice within `timeoutMs`.
HandOver showInOpenWindow(const QString &name, const Request &request,
                          int timeoutMs = AnswerTimeoutMs);
// This session's report window.
HandOver showInOpenWindow(const Request &request);

// The report window's end of the socket: each connection to `server` may bring one request,
// which `show` carries out; its result is the answer. Junk, a line too long or a connection
// that says nothing for AnswerTimeoutMs is closed unanswered.
class RequestListener : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<bool(const Request &request)>;
    RequestListener(QLocalServer &server, Show show, QObject *parent = nullptr);

private:
    void acceptPending();
    void readRequest(QLocalSocket *socket);

    QLocalServer &m_server;
    Show m_show;
};

enum class Outcome
{
    Shown,
    Busy,
    Started,
    Missing,
    NotStarted
};

// Shows the invoice in the open report window, or else starts `folder`/RptDlg with the form
// name, "--" and the invoice number (and "--reprint" for a reprint), as a list, never through a
// shell. `program` names the file whatever the outcome.
struct Result
{
    Outcome outcome;
    QString program;
};
Result start(const QString &folder, const QString &formName, const Request &request);

} // namespace ReportHandOff
