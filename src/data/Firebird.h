#pragma once

#include <exception>

// The client library's handles and helpers, shared by Connection and Statement only.
#include <QHash>
#include <QString>
#include <ibase.h>
#include <vector>

class Statement;

struct ConnectionSettings;

struct FbHandles
{
    isc_db_handle db = 0;
    isc_tr_handle explicitTransaction = 0;
    ConnectionSettings *settings = nullptr;
    short charsetId = 4;                    // of the connection's character set; UTF8 by default
    std::vector<Statement *> live;          // statements on this connection
    std::vector<isc_tr_handle *> snapshots; // of the ReadSnapshots on this connection
    QHash<QString, bool> tables;            // what the catalogue said of them (hasTable)
};

namespace Firebird {

// Throws DataError with the client library's text when the status vector holds an error.
void check(const ISC_STATUS *status);
QString statusText(const ISC_STATUS *status);
// The error a failed call's status stands for: ConnectionLost when the books cannot be reached.
std::exception_ptr errorOf(const ISC_STATUS *status);

// Settings: isolation and lock wait as the connection settings say; ReadCommitted: the same
// with read-committed isolation whatever the settings say.
enum class TransactionKind
{
    Settings,
    ReadCommitted,
    SnapshotReadOnly
};
isc_tr_handle startTransaction(FbHandles &handles, TransactionKind kind);
void commit(isc_tr_handle &transaction);
void rollback(isc_tr_handle &transaction) noexcept;

// The id of a connection character set the module reads: UTF8 or BIG_5.
short charsetId(const QString &name);

} // namespace Firebird
