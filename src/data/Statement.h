#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>
#include <string_view>

class Connection;
class ReadSnapshot;
struct StatementState;
namespace Firebird {
class Column;
}

enum class ColumnType
{
    Text,
    Double,
    Integer,
    Memo,
    Date,
    Time,
    DateTime,
    Binary,
    Boolean
};

// SQL lines with named parameters (":NAME") on a connection. A statement that returns rows
// is opened and read with next(); any other is executed. Every value reaches the server as a
// bound parameter, never as SQL text.
class Statement
{
public:
    // The transaction a statement runs in while its connection has no explicit one: its own,
    // committed when it ends, or a read-only snapshot kept until the last row is read.
    enum class OwnTransaction
    {
        Settings,
        Snapshot
    };

    explicit Statement(Connection &connection);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Connection &connection() const { return m_connection; }

    void clear();
    void add(const QString &line);
    void setSql(const QString &sql);
    QString sql() const { return m_lines.join(QStringLiteral("\r\n")); }
    QStringList parameterNames() const; // in order of first appearance
    // Names are compared without regard to letter case; an unknown name is an error at open.
    // A QDateTime goes to the engine to the millisecond.
    void setParam(const QString &name, const QVariant &value);

    void open(OwnTransaction own = OwnTransaction::Settings);
    void open(ReadSnapshot &snapshot); // reads in the snapshot, which must outlive the reading
    bool next(); // false after the last row; the statement's own transaction then ends
    void close();
    bool isOpen() const;
    qint64 execute(); // rows affected, where the server counts them
    // A query of one value: opens it, reads the first column of its first row (null when it
    // returns none) and closes it again.
    QVariant firstValue();

    int columnCount() const;
    QString columnName(int column) const;
    ColumnType columnType(int column) const;
    int columnIndex(const QString &name) const; // -1 when absent; case-insensitive
    int textCapacity(int column) const;         // characters a Text column holds; 0 when not told
    bool isNull(int column) const;
    QVariant value(int column) const;
    QVariant value(const QString &name) const; // DataError when the column is absent

    // Fast reads for filling record sets; valid until the next fetch.
    std::string_view rawText(int column) const; // Text columns, in the connection's charset
    bool textIsUtf8() const;
    double doubleValue(int column) const;
    qint64 integerValue(int column) const;

    // The connection is closing: drop the server-side statement and its own transaction.
    void release();

private:
    void prepare();
    void bindParameters();
    void startCursor(); // executes the prepared text in the transaction chosen by open()
    void endOwnTransaction(bool commit);
    Firebird::Column fetched(int column) const; // of the current row

    Connection &m_connection;
    QStringList m_lines;
    QList<QPair<QString, QVariant>> m_params;
    std::unique_ptr<StatementState> m_state;
};
