#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <memory>

struct FbHandles;
namespace Firebird {
enum class TransactionKind;
}

// A named connection to the suite's Firebird database, through the client library:
// a plain path opens the file with the embedded engine, host:path reaches a server.
// Statements outside an explicit transaction commit on their own.
class Connection
{
public:
    explicit Connection(QString name = QStringLiteral("Brisca"));
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &connectionName() const { return m_name; }
    // Given settings win over the named configuration read at connect time.
    void setSettings(const ConnectionSettings &settings);
    const ConnectionSettings &settings() const { return m_settings; }

    void open();
    void close();
    bool connected() const;

    bool inTransaction() const;
    void startTransaction();   // isolation and lock wait as the settings say
    void startReadCommitted(); // lock wait as the settings say
    void commit();
    void rollback();

    FbHandles &handles() const { return *m_handles; }

private:
    void begin(Firebird::TransactionKind kind);

    QString m_name;
    ConnectionSettings m_settings;
    bool m_haveSettings = false;
    std::unique_ptr<FbHandles> m_handles;
};

// Rolls back unless committed, so no path leaves a transaction open.
class Transaction
{
public:
    enum class Kind
    {
        Settings,
        ReadCommitted
    };
    explicit Transaction(Connection &connection, Kind kind = Kind::Settings);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

// A read-only snapshot of the books that several statements read in (Statement::open), so that
// what they read fits together as one moment. It ends when it goes or its connection closes.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Connection &connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    Connection &connection() const { return m_connection; }

private:
    friend class Statement;
    friend class Connection;
    Connection &m_connection;
    unsigned int m_handle = 0; // the client library's transaction handle
};
