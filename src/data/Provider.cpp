#include "data/Provider.h"

#include "data/Errors.h"
#include "data/Statement.h"

#include <QRegularExpression>

namespace {

// Table and column names come from the module's own definitions; anything else is refused.
QString checkedName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        throw DataError(QStringLiteral("Invalid identifier: %1").arg(name));
    return name;
}

// The table of a plain "select ... from TABLE" command.
QString tableOf(const QString &sql)
{
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(sql);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

Provider::Provider(Connection &connection, QString commandText, bool allowCommandText)
    : m_connection(connection), m_commandText(std::move(commandText)),
      m_allowCommandText(allowCommandText)
{
}

void Provider::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
}

void Provider::applyChange(ChangeKind kind, const FieldDefs &fields, const QVariantList &original,
                           const QVariantList &current)
{
    const QString table =
        checkedName(m_updateTable.isEmpty() ? tableOf(m_commandText) : m_updateTable);
    QList<QPair<QString, QVariant>> params;
    QStringList where;
    for (int i = 0; i < int(fields.size()); ++i) {
        const FieldDef &f = fields.at(i);
        const bool key = m_keyFields.isEmpty() ? f.type != FieldType::Memo
                                               : m_keyFields.contains(f.name, Qt::CaseInsensitive);
        if (kind == ChangeKind::Insert || !key)
            continue;
        const QString name = checkedName(f.name);
        if (original.value(i).isNull()) {
            where << name + QStringLiteral(" IS NULL");
        } else {
            where << name + QStringLiteral(" = :OLD_") + name;
            params.append({QStringLiteral("OLD_") + name, original.value(i)});
        }
    }
    QStringList columns, values, sets;
    if (kind != ChangeKind::Delete) {
        for (int i = 0; i < int(fields.size()); ++i) {
            const QString name = checkedName(fields.at(i).name);
            columns << name;
            values << QLatin1Char(':') + name;
            sets << name + QStringLiteral(" = :") + name;
            params.append({name, current.value(i)});
        }
    }
    const QString comma = QStringLiteral(", ");
    const QString sql = kind == ChangeKind::Insert
                            ? QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, columns.join(comma), values.join(comma))
                        : kind == ChangeKind::Modify
                            ? QStringLiteral("update %1 set %2 where %3")
                                  .arg(table, sets.join(comma), where.join(QStringLiteral(" and ")))
                            : QStringLiteral("delete from %1 where %2")
                                  .arg(table, where.join(QStringLiteral(" and ")));

    Statement statement(m_connection);
    statement.setSql(sql);
    for (const auto &p : params)
        statement.setParam(p.first, p.second);
    const qint64 affected = statement.execute();
    if (kind != ChangeKind::Insert && affected == 0)
        throwDataError(DataErrors::RecordNotFound);
}
