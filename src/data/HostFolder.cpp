#include "data/HostFolder.h"

#include <QDir>
#include <QFileInfo>

QString HostFolder()
{
    const QString overridden = qEnvironmentVariable("CORVANE_HOME");
    if (!overridden.isEmpty())
        return QDir(overridden).absolutePath();
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

QString hostFilePath(const QString &fileName)
{
    return QDir(HostFolder()).filePath(fileName);
}
