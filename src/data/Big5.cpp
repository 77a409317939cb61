#include "data/Big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Big5 {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("Big5");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("Big5");
    return decoder.decode(bytes);
}

static bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

int byteLength(const QString &text)
{
    if (isAscii(text))
        return int(text.size());
    return int(encode(text).size());
}

QString truncate(const QString &text, int maxBytes)
{
    if (text.size() <= maxBytes && isAscii(text))
        return text;
    if (byteLength(text) <= maxBytes)
        return text;
    QStringEncoder encoder("Big5");
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = encoder.encode(QStringView(text).mid(end, step));
        if (used + bytes.size() > maxBytes)
            break;
        used += int(bytes.size());
        end += step;
    }
    return text.left(end);
}

} // namespace Big5
