#include "Schema.h"

#include "data/Connection.h"
#include "data/Errors.h"
#include "data/Firebird.h"
#include "data/Statement.h"

#include <QFile>
#include <QRegularExpression>

namespace Schema {

void createDatabase(const ConnectionSettings &settings)
{
    auto quoted = [](QString text) -> QString {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    };
    QString sql = QStringLiteral("CREATE DATABASE %1 USER %2")
                      .arg(quoted(settings.database), quoted(settings.userName));
    if (!settings.password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + quoted(settings.password);
    sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET BIG_5");
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle transaction = 0;
    isc_dsql_execute_immediate(status, &db, &transaction, 0, text.constData(), 3, nullptr);
    Firebird::check(status);
    isc_detach_database(status, &db);
    Firebird::check(status);
}

void load(Connection &connection, const QString &ddlPath)
{
    QFile file(ddlPath);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot open %1: %2").arg(ddlPath, file.errorString()));
    const QString ddl = QString::fromUtf8(file.readAll());
    static const QRegularExpression end(QStringLiteral(";\\s*(\\r?\\n|$)"));
    // Each statement commits on its own: Firebird uses a new table only once it is committed.
    for (const QString &part : ddl.split(end)) {
        QStringList lines;
        for (const QString &line : part.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        const QString statement = lines.join(QLatin1Char('\n')).trimmed();
        if (statement.isEmpty())
            continue;
        Statement s(connection);
        s.setSql(statement);
        s.execute();
    }
}

QString defaultDdlPath()
{
    const QString overridden = qEnvironmentVariable("CORVANE_SCHEMA");
    return overridden.isEmpty() ? QStringLiteral(CORVANE_SOURCE_DIR "/db/schema.sql") : overridden;
}

} // namespace Schema
