#include "data/SecretFile.h"

#include <QFile>

QString exposedSecretRefusal(const QString &path, const QString &fileWords,
                             const QString &secretWords)
{
    const auto othersRead = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!(QFile::permissions(path) & othersRead))
        return {};
    return QStringLiteral(
               "%1 %2 含有%3，且其他使用者可讀取；請將權限設為僅擁有者可讀寫 (chmod 600)")
        .arg(fileWords, path, secretWords);
}
