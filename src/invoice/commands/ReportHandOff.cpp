#include "invoice/commands/ReportHandOff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ReportHandOff {

namespace {

// A part of a file name: "/" cannot cut the path and "-" cannot run into the next part.
QString namePart(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(), QByteArrayLiteral("-")));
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
    return QDir(session.runtimeFolder.isEmpty() ? session.temporaryFolder : session.runtimeFolder).filePath(name);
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
    return S_ISSOCK(status.st_mode) && status.st_uid == ::getuid() ? SocketState::Own : SocketState::Foreign;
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

Result start(const QString &folder, const QString &formName, const QString &invoiceId)
{
    const QString program = QDir(folder).absoluteFilePath(ProgramName);
    if (reportWindowOpen())
        return {Outcome::AlreadyOpen, program};
    const QFileInfo file(program);
    if (!file.isFile())
        return {Outcome::Missing, program};
    // "--" before the number: a number that begins with "-" is never read as an option.
    if (!QProcess::startDetached(program, {formName, QStringLiteral("--"), invoiceId}, folder))
        return {Outcome::NotStarted, program};
    return {Outcome::Started, program};
}

} // namespace ReportHandOff
