#pragma once

#include "data/FieldDef.h"

#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;

// Feeds a record set from a query on a connection and applies its logged changes to a table.
class Provider
{
public:
    enum class ChangeKind
    {
        Insert,
        Modify,
        Delete
    };

    Provider(Connection &connection, QString commandText, bool allowCommandText);

    Connection &connection() const { return m_connection; }
    const QString &commandText() const { return m_commandText; }
    bool allowCommandText() const { return m_allowCommandText; }

    // Where changes go: the table and the fields that find a row. Without key fields a row
    // is found by all its original values.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    const QString &updateTable() const { return m_updateTable; }

    // A list that an index keeps in order can be read from its end or from any row on, so a
    // record set need not read it all before a move to its end or a locate. Its command text
    // is then `select` followed by "ORDER BY" over `orderFields`, ascending; `select` reads one
    // table without a WHERE; `keyFields` name one row. The plans, when given, name the indexes
    // that keep the order forwards and backwards: left to itself the server may take another
    // index and sort. Books without those indexes are read without the plans.
    struct SeekableList
    {
        QString select;
        QStringList orderFields;
        QStringList keyFields;
        QString ascendingPlan;
        QString descendingPlan;
    };
    void setSeekableList(SeekableList list) { m_seekableList = std::move(list); }
    const std::optional<SeekableList> &seekableList() const { return m_seekableList; }

    // One logged change, written as an insert, update or delete that must touch one row.
    void applyChange(ChangeKind kind, const FieldDefs &fields, const QVariantList &original,
                     const QVariantList &current);

private:
    Connection &m_connection;
    QString m_commandText;
    bool m_allowCommandText;
    QString m_updateTable;
    QStringList m_keyFields;
    std::optional<SeekableList> m_seekableList;
};
