#include "data/Catalogue.h"

#include "data/Connection.h"
#include "data/Firebird.h"
#include "data/Statement.h"

bool hasTable(Connection &connection, const QString &name,
              const std::function<void(bool present)> &firstAnswer)
{
    QHash<QString, bool> &known = connection.handles().tables;
    if (const auto it = known.constFind(name); it != known.constEnd())
        return *it;
    Statement query(connection);
    query.add(QStringLiteral("select count(*) from RDB$RELATIONS"));
    query.add(
        QStringLiteral("where RDB$RELATION_NAME = :NAME and coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    query.setParam(QStringLiteral("NAME"), name);
    const bool present = query.firstValue().toInt() > 0;
    known.insert(name, present);
    if (firstAnswer)
        firstAnswer(present);
    return present;
}
