#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

// Helpers shared by the fuzz targets.
namespace FuzzInput {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text two ways: its bytes read as UTF-8 (with replacement characters), and its
// bytes taken pairwise as UTF-16 code units (lone surrogates included).
inline QString utf8(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString utf16(const uint8_t *data, size_t size)
{
    return QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
}

// The readers under test take a file: the input is written to one of this process's own,
// owner-only as a settings file with a password must be.
inline QString asFile(const char *name, const uint8_t *data, size_t size)
{
    const QString path =
        QStringLiteral("/tmp/corvane-fuzz-%1-%2").arg(::getpid()).arg(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace FuzzInput
