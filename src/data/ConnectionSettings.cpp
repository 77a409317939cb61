#include "data/ConnectionSettings.h"

#include "data/Errors.h"
#include "data/HostFolder.h"
#include "data/SecretFile.h"

#include <QFileInfo>
#include <QSettings>

namespace {

bool readBool(const QSettings &ini, const QString &key, bool fallback)
{
    const QString text = ini.value(key).toString().trimmed().toLower();
    if (text.isEmpty())
        return fallback;
    return text == QLatin1String("true") || text == QLatin1String("1") ||
           text == QLatin1String("yes");
}

} // namespace

ConnectionSettings ConnectionSettings::load(const QString &name)
{
    return loadFrom(hostFilePath(QStringLiteral("connections.ini")), name);
}

ConnectionSettings ConnectionSettings::loadFrom(const QString &iniPath, const QString &name)
{
    if (!QFileInfo::exists(iniPath))
        throw DataError(QStringLiteral("找不到連線設定檔 %1").arg(iniPath));
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw DataError(QStringLiteral("連線設定檔 %1 無法讀取").arg(iniPath));
    if (!ini.childGroups().contains(name))
        throw DataError(QStringLiteral("連線設定檔 %1 沒有連線 [%2]").arg(iniPath, name));
    ini.beginGroup(name);

    ConnectionSettings s;
    s.database = ini.value(QStringLiteral("Database")).toString().trimmed();
    s.userName = ini.value(QStringLiteral("User_Name")).toString().trimmed();
    const QString filePassword = ini.value(QStringLiteral("Password")).toString();
    if (!filePassword.isEmpty()) {
        const QString exposed =
            exposedSecretRefusal(iniPath, QStringLiteral("連線設定檔"), QStringLiteral("密碼"));
        if (!exposed.isEmpty())
            throw DataError(exposed);
    }
    const QByteArray envPassword = qgetenv("BRISCA_PASSWORD");
    s.password = envPassword.isEmpty() ? filePassword : QString::fromUtf8(envPassword);

    bool ok = true;
    const QString dialect = ini.value(QStringLiteral("SQLDialect"), 3).toString();
    s.dialect = dialect.toInt(&ok);
    if (!ok || (s.dialect != 1 && s.dialect != 3))
        throw DataError(QStringLiteral("連線 [%1] 的 SQLDialect 設定錯誤: %2").arg(name, dialect));
    const QString charset = ini.value(QStringLiteral("ServerCharSet")).toString().trimmed();
    if (!charset.isEmpty())
        s.characterSet = charset.toUpper();
    s.waitOnLocks = readBool(ini, QStringLiteral("WaitOnLocks"), true);
    const QString isolation = ini.value(QStringLiteral("Isolation")).toString().trimmed().toLower();
    if (isolation.isEmpty() || isolation == QLatin1String("readcommitted"))
        s.isolation = Isolation::ReadCommitted;
    else if (isolation == QLatin1String("snapshot") || isolation == QLatin1String("repeatableread"))
        s.isolation = Isolation::Snapshot;
    else
        throw DataError(QStringLiteral("連線 [%1] 的 Isolation 設定錯誤: %2").arg(name, isolation));

    if (s.database.isEmpty())
        throw DataError(QStringLiteral("連線 [%1] 沒有設定資料庫位置 (Database)").arg(name));
    if (s.userName.isEmpty())
        throw DataError(QStringLiteral("連線 [%1] 沒有設定使用者 (User_Name)").arg(name));
    return s;
}
