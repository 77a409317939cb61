#include "FirebirdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString ServerProgram = QStringLiteral("/usr/sbin/firebird");
const QString EngineRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString SystemSecurityDb = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
// The Debian build writes its log to a fixed place whatever the root folder is; a build
// that honours the root writes firebird.log into it. Both are read when a start fails.
const QString SystemLog = QStringLiteral("/var/log/firebird/firebird3.0.log");
const QString RootLogName = QStringLiteral("firebird.log");
const QString OutputName = QStringLiteral("server.out");
const QString Sysdba = QStringLiteral("SYSDBA");

constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 10000;
constexpr int PollMs = 100;
constexpr int PortAttempts = 3;

// A port that nobody holds right now: the kernel picks it for a socket bound to port 0.
// The socket is closed before the server binds the port; the short race is caught later by
// checking who listens on it.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool acceptsConnection(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<quint16>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Whether the listening socket on 127.0.0.1:<port> belongs to process pid, so that a
// program that took the port first is not mistaken for our server.
bool listensOn(qint64 pid, int port)
{
    QSet<QByteArray> sockets;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds =
        QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[64];
        const QByteArray link = QFile::encodeName(fdDir + u'/' + fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray text(target, n);
        if (text.startsWith("socket:["))
            sockets.insert(text.mid(8, text.size() - 9));
    }

    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    constexpr char Listen[] = "0A";
    table.readLine(); // column titles
    while (!table.atEnd()) {
        const QList<QByteArray> cols = table.readLine().simplified().split(' ');
        if (cols.size() > 9 && cols.at(1) == local && cols.at(3) == Listen &&
            sockets.contains(cols.at(9)))
            return true;
    }
    return false;
}

QString randomPassword()
{
    static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password +=
            QLatin1Char(Alphabet[QRandomGenerator::global()->bounded(int(sizeof Alphabet - 1))]);
    return password;
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString lastLines(const QByteArray &text, int count)
{
    QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return QString::fromLocal8Bit(lines.join('\n'));
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer()
{
    stop();
}

bool FirebirdServer::available()
{
    return QFileInfo(ServerProgram).isExecutable();
}

bool FirebirdServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString FirebirdServer::user() const
{
    return Sysdba;
}

QString FirebirdServer::address(const QString &databasePath) const
{
    return QStringLiteral("127.0.0.1/") + QString::number(m_port) + u':' +
           QFileInfo(databasePath).absoluteFilePath();
}

bool FirebirdServer::start()
{
    stop();
    m_dir.reset();
    m_error.clear();
    m_password.clear();

    if (!available())
        return fail(QStringLiteral("%1 is not installed").arg(ServerProgram));
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("Cannot make a temporary folder: %1").arg(m_dir->errorString()));
    if (!prepareRoot())
        return false;

    for (int attempt = 1; attempt <= PortAttempts; ++attempt) {
        const int port = freePort();
        if (port == 0)
            return fail(QStringLiteral("No free port on 127.0.0.1"));
        if (!writeConfig(port) || (m_password.isEmpty() && !setPassword()))
            return false;
        switch (launch(port)) {
        case Launch::Listening:
            m_port = port;
            return true;
        case Launch::PortTaken:
            stop();
            continue;
        case Launch::Failed:
            return false;
        }
    }
    return fail(QStringLiteral("Other programs kept taking the chosen port"));
}

void FirebirdServer::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(StopTimeoutMs)) {
                m_process->kill();
                m_process->waitForFinished(StopTimeoutMs);
            }
        }
        m_process.reset();
    }
    m_port = 0;
}

// The root folder: the engine's own files by link, our configuration, and a private copy of
// the security database so that the password we set touches nothing outside the folder.
bool FirebirdServer::prepareRoot()
{
    const QDir root(m_dir->path());
    const QStringList shared = {QStringLiteral("plugins"),      QStringLiteral("UDF"),
                                QStringLiteral("firebird.msg"), QStringLiteral("lib"),
                                QStringLiteral("plugins.conf"), QStringLiteral("fbtrace.conf")};
    for (const QString &name : shared) {
        if (!QFile::link(EngineRoot + u'/' + name, root.filePath(name)))
            return fail(
                QStringLiteral("Cannot link %1/%2 into %3").arg(EngineRoot, name, root.path()));
    }
    // The character sets module must be a real file under the root: loaded through a link,
    // the server finds none of its character sets (BIG_5 among them).
    root.mkdir(QStringLiteral("intl"));
    for (const QString &name : {QStringLiteral("fbintl.conf"), QStringLiteral("libfbintl.so")}) {
        const QString from = EngineRoot + QStringLiteral("/intl/") + name;
        if (!QFile::copy(from, root.filePath(QStringLiteral("intl/") + name)))
            return fail(QStringLiteral("Cannot copy %1 into %2").arg(from, root.path()));
    }

    const QString securityDb = root.filePath(QStringLiteral("security3.fdb"));
    if (!QFile::copy(SystemSecurityDb, securityDb))
        return fail(QStringLiteral("Cannot copy %1 to %2").arg(SystemSecurityDb, securityDb));
    QFile::setPermissions(securityDb, QFile::ReadOwner | QFile::WriteOwner);

    if (!writeText(root.filePath(QStringLiteral("databases.conf")),
                   QStringLiteral("security.db = %1\n").arg(securityDb)))
        return fail(QStringLiteral("Cannot write databases.conf in %1").arg(root.path()));
    return true;
}

// Super mode keeps the whole server in the one process we start and stop.
bool FirebirdServer::writeConfig(int port)
{
    const QString conf = QStringLiteral("RemoteServicePort = %1\n"
                                        "RemoteBindAddress = 127.0.0.1\n"
                                        "ServerMode = Super\n"
                                        "SecurityDatabase = %2\n"
                                        "UdfAccess = None\n")
                             .arg(port)
                             .arg(m_dir->filePath(QStringLiteral("security3.fdb")));
    if (!writeText(m_dir->filePath(QStringLiteral("firebird.conf")), conf))
        return fail(QStringLiteral("Cannot write firebird.conf in %1").arg(m_dir->path()));
    return true;
}

// Through the embedded engine, before any server runs on the copy. firebird.conf must be in
// place: it points the engine at the copy rather than the machine's security database.
bool FirebirdServer::setPassword()
{
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return fail(QStringLiteral("isql-fb is not installed"));

    const QString password = randomPassword();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_dir->path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                         Sysdba, m_dir->filePath(QStringLiteral("security3.fdb"))});
    if (!process.waitForStarted())
        return fail(QStringLiteral("Cannot run isql-fb: %1").arg(process.errorString()));
    process.write(QStringLiteral("create or alter user SYSDBA password '%1';\ncommit;\n")
                      .arg(password)
                      .toLatin1());
    process.closeWriteChannel();
    if (!process.waitForFinished(StartTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return fail(QStringLiteral("isql-fb did not finish setting the password"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("isql-fb could not set the password: %1")
                        .arg(QString::fromLocal8Bit(process.readAll()).trimmed()));
    m_password = password;
    return true;
}

FirebirdServer::Launch FirebirdServer::launch(int port)
{
    m_systemLogOffset = fileSize(SystemLog);
    QFile::remove(m_dir->filePath(OutputName));

    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_dir->path());
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_dir->path());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir->filePath(OutputName));
    // A test that crashes or is killed on its timeout must not leave the server behind. The
    // orphaned server does not always honour SIGTERM, and nothing in it is worth keeping.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(ServerProgram, {});
    if (!m_process->waitForStarted()) {
        fail(QStringLiteral("Cannot run %1: %2").arg(ServerProgram, m_process->errorString()));
        return Launch::Failed;
    }

    const qint64 pid = m_process->processId();
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (acceptsConnection(port)) {
            if (listensOn(pid, port))
                return Launch::Listening;
            // Whoever answers holds the port; our server can never bind it.
            return Launch::PortTaken;
        }
        // Doubles as the pause between probes.
        if (m_process->waitForFinished(PollMs)) {
            fail(QStringLiteral(
                     "The Firebird server ended (exit code %1) before it listened on port %2")
                     .arg(m_process->exitCode())
                     .arg(port));
            return Launch::Failed;
        }
    }
    fail(QStringLiteral("The Firebird server did not listen on port %1 within %2 s")
             .arg(port)
             .arg(StartTimeoutMs / 1000));
    return Launch::Failed;
}

bool FirebirdServer::fail(const QString &text)
{
    m_error = text;
    const QString tails = logTails();
    if (!tails.isEmpty())
        m_error += u'\n' + tails;
    stop();
    return false;
}

// What the server wrote during this start: its own output, and what it logged since.
QString FirebirdServer::logTails() const
{
    constexpr int Lines = 20;
    QString tails;
    auto add = [&](const QString &path, qint64 from) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from)))
            return;
        const QString text = lastLines(file.readAll(), Lines);
        if (!text.isEmpty())
            tails += QStringLiteral("--- %1:\n%2\n").arg(path, text);
    };
    if (m_dir && m_dir->isValid()) {
        add(m_dir->filePath(OutputName), 0);
        add(m_dir->filePath(RootLogName), 0);
    }
    if (m_process)
        add(SystemLog, m_systemLogOffset);
    return tails.trimmed();
}
