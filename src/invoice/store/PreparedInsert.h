#pragma once

#include "data/Statement.h"

#include <QLatin1StringView>
#include <QStringList>
#include <QVariant>
#include <vector>

class Connection;

// One INSERT into a table, prepared once and run for every row: the values are set by column,
// then the row is inserted. A column left unset goes in as NULL.
class PreparedInsert
{
public:
    PreparedInsert(Connection &connection, const QString &table, const QStringList &columns);

    // A column not named at construction throws DataError.
    PreparedInsert &set(QLatin1StringView column, QVariant value);
    // The values set go; the next row starts with every column unset.
    void execute();

private:
    Statement m_statement;
    QString m_table;
    QStringList m_columns;
    std::vector<QVariant> m_values;
};
