#pragma once

#include "data/Connection.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A fresh embedded database file with the suite's tables, for one test. The first use in a
// process builds a template; every later one copies it, which is much faster.
class FirebirdServer;

class TestDatabase
{
public:
    TestDatabase();
    const QString &path() const { return m_path; }
    // From now on every connection goes through the server, which then holds the file.
    void reachThrough(const FirebirdServer &server);
    ConnectionSettings settings() const;
    std::unique_ptr<Connection> connect() const;
    // Runs one statement on a connection of its own, committed.
    void exec(const QString &sql) const;
    // Runs the statements in order on one connection, each committed: a test's starting rows.
    void exec(const QStringList &statements) const;
    // Drops the named indexes, as on books made elsewhere that lack them: a statement must give
    // the same rows there, only slower.
    void dropIndexes(const QStringList &indexes) const;
    // Every row a query returns, in its order, each as its columns joined by '|' (null as
    // empty): what a test reads back from the database to compare.
    QStringList rows(const QString &sql) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    const FirebirdServer *m_server = nullptr;
};
