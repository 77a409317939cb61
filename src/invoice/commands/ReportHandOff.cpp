#include "invoice/commands/ReportHandOff.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ReportHandOff {

namespace {

// A part of a file name: "/" cannot cut the path and "-" cannot run into the next part.
QString namePart(const QString &value)
{
    return QString::fromLatin1(
        QUrl::toPercentEncoding(value, QByteArray(), QByteArrayLiteral("-")));
}

// XDG_RUNTIME_DIR when it is what it should be: this user's folder, closed to everyone else.
QString ownRuntimeFolder(uint userId)
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QString();
    struct stat status = {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != userId || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QString();
    return QDir::cleanPath(folder);
}

} // namespace

Session Session::current()
{
    Session session;
    session.userId = ::getuid();
    session.loginSession = qEnvironmentVariable("XDG_SESSION_ID");
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    session.display = qEnvironmentVariable("DISPLAY");
    session.runtimeFolder = ownRuntimeFolder(session.userId);
    session.temporaryFolder = QDir::tempPath();
    return session;
}

QString socketName(const Session &session)
{
    QString name = WindowTitle + u'-' + QString::number(session.userId);
    const std::pair<QChar, QString> parts[] = {
        {u's', session.loginSession}, {u'w', session.waylandDisplay}, {u'd', session.display}};
    for (const auto &[tag, value] : parts) {
        if (!value.isEmpty())
            name += u'-' + tag + namePart(value);
    }
    return QDir(session.runtimeFolder.isEmpty() ? session.temporaryFolder : session.runtimeFolder)
        .filePath(name);
}

QString socketName()
{
    return socketName(Session::current());
}

SocketState socketState(const QString &name)
{
    // The entry itself, not what a link in its place leads to.
    struct stat status = {};
    if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
        return errno == ENOENT ? SocketState::Free : SocketState::Foreign;
    return S_ISSOCK(status.st_mode) && status.st_uid == ::getuid() ? SocketState::Own
                                                                   : SocketState::Foreign;
}

bool reportWindowOpen(const QString &name)
{
    // In a shared temporary folder another user may have made a socket of this name: it is no
    // window of ours, whoever answers on it.
    if (socketState(name) != SocketState::Own)
        return false;
    QLocalSocket probe;
    probe.connectToServer(name);
    // A local socket connects at once or not at all; the wait only covers a busy machine.
    const bool open = probe.waitForConnected(500);
    probe.abort();
    return open;
}

bool reportWindowOpen()
{
    return reportWindowOpen(socketName());
}

namespace {

// A number a request may carry: nothing that could end or bend the line.
bool sendable(const QString &invoiceId)
{
    for (const QChar c : invoiceId)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

namespace {

// After the number, which holds no control character.
constexpr char ReprintMark[] = "\treprint";

} // namespace

QByteArray requestLine(const Request &request)
{
    const QByteArray line =
        request.invoiceId.toUtf8() + (request.reprint ? ReprintMark : "") + '\n';
    return sendable(request.invoiceId) && line.size() <= MaxRequestBytes ? line : QByteArray();
}

std::optional<Request> readRequestLine(const QByteArray &line)
{
    if (line.size() >= MaxRequestBytes)
        return std::nullopt;
    const bool reprint = line.endsWith(ReprintMark);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString invoiceId =
        utf8(reprint ? line.chopped(qsizetype(sizeof ReprintMark) - 1) : line);
    if (utf8.hasError() || !sendable(invoiceId))
        return std::nullopt;
    return Request{invoiceId, reprint};
}

HandOver showInOpenWindow(const QString &name, const Request &request, int timeoutMs)
{
    if (socketState(name) != SocketState::Own)
        return HandOver::NoWindow;
    QLocalSocket socket;
    socket.connectToServer(name);
    // A local socket connects at once or not at all (a socket left behind refuses).
    if (!socket.waitForConnected(500))
        return HandOver::NoWindow;
    const QByteArray line = requestLine(request);
    if (line.isEmpty()) {
        socket.abort();
        return HandOver::Busy;
    }
    socket.write(line);
    QElapsedTimer clock;
    clock.start();
    socket.waitForBytesWritten(timeoutMs);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < qsizetype(sizeof BusyAnswer)) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            break;
        answer += socket.readAll();
    }
    socket.abort();
    return answer == ShownAnswer ? HandOver::Shown : HandOver::Busy;
}

HandOver showInOpenWindow(const Request &request)
{
    return showInOpenWindow(socketName(), request);
}

RequestListener::RequestListener(QLocalServer &server, Show show, QObject *parent)
    : QObject(parent), m_server(server), m_show(std::move(show))
{
    connect(&m_server, &QLocalServer::newConnection, this, &RequestListener::acceptPending);
    acceptPending();
}

void RequestListener::acceptPending()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // One that says nothing (a probe that never closes, a stuck asker) is not kept.
        auto *silence = new QTimer(socket);
        silence->setSingleShot(true);
        connect(silence, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        silence->start(AnswerTimeoutMs);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void RequestListener::readRequest(QLocalSocket *socket)
{
    const QByteArray pending = socket->peek(MaxRequestBytes);
    const qsizetype end = pending.indexOf('\n');
    if (end < 0) {
        if (pending.size() >= MaxRequestBytes) { // no line of a request
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // One request a connection: whatever follows it is not read. The answer may take longer
    // than silence is allowed.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    delete socket->findChild<QTimer *>();
    const std::optional<Request> request = readRequestLine(socket->read(end + 1).chopped(1));
    if (!request) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(m_show(*request) ? ShownAnswer : BusyAnswer);
    // Goes once the answer is out.
    socket->disconnectFromServer();
}

Result start(const QString &folder, const QString &formName, const Request &request)
{
    const QString program = QDir(folder).absoluteFilePath(ProgramName);
    switch (showInOpenWindow(request)) {
    case HandOver::Shown:
        return {Outcome::Shown, program};
    case HandOver::Busy:
        return {Outcome::Busy, program};
    case HandOver::NoWindow:
        break;
    }
    const QFileInfo file(program);
    if (!file.isFile())
        return {Outcome::Missing, program};
    // "--" before the number: a number that begins with "-" is never read as an option.
    QStringList arguments = {formName, QStringLiteral("--"), request.invoiceId};
    if (request.reprint)
        arguments << QStringLiteral("--reprint");
    if (!QProcess::startDetached(program, arguments, folder))
        return {Outcome::NotStarted, program};
    return {Outcome::Started, program};
}

} // namespace ReportHandOff
