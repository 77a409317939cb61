#include "invoice/store/PreparedInsert.h"

#include "data/Errors.h"

#include <utility>

PreparedInsert::PreparedInsert(Connection &connection, const QString &table,
                               const QStringList &columns)
    : m_statement(connection), m_table(table), m_columns(columns), m_values(size_t(columns.size()))
{
    QStringList markers;
    for (const QString &c : columns)
        markers << QString(QLatin1Char(':') + c);
    m_statement.setSql(
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
}

PreparedInsert &PreparedInsert::set(QLatin1StringView column, QVariant value)
{
    const qsizetype i = m_columns.indexOf(column);
    if (i < 0)
        throw DataError(QStringLiteral("%1 has no column %2").arg(m_table, column));
    m_values[size_t(i)] = std::move(value);
    return *this;
}

void PreparedInsert::execute()
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        m_statement.setParam(m_columns.at(i), m_values[size_t(i)]);
        m_values[size_t(i)] = QVariant();
    }
    m_statement.execute();
}
