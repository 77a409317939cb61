#include "TestDatabase.h"

#include "FirebirdServer.h"
#include "data/Statement.h"
#include "demodata/Schema.h"

#include <QFile>

namespace {

ConnectionSettings embedded(const QString &path)
{
    ConnectionSettings s;
    s.database = path;
    s.userName = QStringLiteral("SYSDBA");
    return s;
}

QString templatePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.fdb"));
        const ConnectionSettings s = embedded(file);
        Schema::createDatabase(s);
        Connection connection;
        connection.setSettings(s);
        Schema::load(connection, Schema::defaultDdlPath());
        return file;
    }();
    return path;
}

} // namespace

TestDatabase::TestDatabase()
{
    m_path = m_dir.filePath(QStringLiteral("suite.fdb"));
    QFile::copy(templatePath(), m_path);
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestDatabase::reachThrough(const FirebirdServer &server)
{
    m_server = &server;
}

ConnectionSettings TestDatabase::settings() const
{
    if (!m_server)
        return embedded(m_path);
    ConnectionSettings remote;
    remote.database = m_server->address(m_path);
    remote.userName = m_server->user();
    remote.password = m_server->password();
    return remote;
}

std::unique_ptr<Connection> TestDatabase::connect() const
{
    auto connection = std::make_unique<Connection>();
    connection->setSettings(settings());
    connection->open();
    return connection;
}

void TestDatabase::exec(const QString &sql) const
{
    exec(QStringList{sql});
}

void TestDatabase::exec(const QStringList &statements) const
{
    auto connection = connect();
    for (const QString &sql : statements) {
        Statement s(*connection);
        s.setSql(sql);
        s.execute();
    }
}

void TestDatabase::dropIndexes(const QStringList &indexes) const
{
    QStringList drops;
    for (const QString &index : indexes)
        drops << QStringLiteral("drop index ") + index;
    exec(drops);
}

QStringList TestDatabase::rows(const QString &sql) const
{
    auto connection = connect();
    Statement select(*connection);
    select.setSql(sql);
    select.open();
    QStringList rows;
    while (select.next()) {
        QStringList values;
        for (int c = 0; c < select.columnCount(); ++c)
            values << select.value(c).toString();
        rows << values.join(u'|');
    }
    return rows;
}
