#pragma once

#include "data/Connection.h"

#include <QTemporaryDir>
#include <memory>

// A fresh embedded database file with the suite's tables, for one test. The first use in a
// process builds a template; every later one copies it, which is much faster.
class TestDatabase
{
public:
    TestDatabase();
    const QString &path() const { return m_path; }
    ConnectionSettings settings() const;
    std::unique_ptr<Connection> connect() const;
    // Runs one statement on a connection of its own, committed.
    void exec(const QString &sql) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};
