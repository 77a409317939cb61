#pragma once

#include <QString>

enum class Isolation
{
    ReadCommitted,
    Snapshot
};

// The parameters of a named connection, as the suite's connections.ini keeps them:
//   [Brisca]
//   Database=/srv/books/suite.fdb     (or host:path, host/port:path for a server)
//   User_Name=...
//   Password=...                      (or the variable BRISCA_PASSWORD)
//   SQLDialect=3
//   ServerCharSet=UTF8
//   WaitOnLocks=True
//   Isolation=ReadCommitted
struct ConnectionSettings
{
    QString database;
    QString userName;
    QString password;
    int dialect = 3;
    QString characterSet = QStringLiteral("UTF8");
    bool waitOnLocks = true;
    Isolation isolation = Isolation::ReadCommitted;

    // Reads section `name` of connections.ini beside the host. Throws DataError when the file
    // or the section is missing, a setting is not understood, or the file holds a password
    // while others can read it.
    static ConnectionSettings load(const QString &name);
    static ConnectionSettings loadFrom(const QString &iniPath, const QString &name);
};
