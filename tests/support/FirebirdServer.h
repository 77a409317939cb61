#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QProcess;
class QTemporaryDir;

// A Firebird server of the test's own, for the cases that need several workstations on
// one database. It listens on a free port of the loopback address only, keeps its
// configuration and its copy of the security database in a temporary folder, and gets a
// fresh SYSDBA password on every start. It shares the machine's lock folder with the
// embedded engine on purpose: an embedded open of a file the server holds is then refused
// instead of corrupting it.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // Whether the server program is installed; a test may skip only when it is not.
    static bool available();

    // Prepares the folder, sets the password and waits (at most 10 s) until the server
    // accepts connections. On failure errorString() says why, with the tail of the
    // server's log, and nothing is left running.
    bool start();
    // Stops the server, forcibly if it does not end in time. Safe to call at any time.
    void stop();
    bool isRunning() const;

    // The connection string of a database file on this server: "127.0.0.1/<port>:<path>".
    // A relative path is made absolute first, as the server has a working folder of its own.
    QString address(const QString &databasePath) const;
    QString user() const;
    QString password() const { return m_password; }
    int port() const { return m_port; }
    QString errorString() const { return m_error; }

private:
    enum class Launch
    {
        Listening,
        PortTaken,
        Failed
    };

    bool prepareRoot();
    bool writeConfig(int port);
    bool setPassword();
    Launch launch(int port);
    bool fail(const QString &text);
    QString logTails() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_password;
    QString m_error;
    int m_port = 0;
    qint64 m_systemLogOffset = 0;
};
