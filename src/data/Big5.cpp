#include "data/Big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Big5 {

// Making a converter costs far more than converting a short text: keep one per thread.
static QStringEncoder &encoder()
{
    thread_local QStringEncoder instance("Big5");
    instance.resetState();
    return instance;
}

static QStringDecoder &decoder()
{
    thread_local QStringDecoder instance("Big5");
    instance.resetState();
    return instance;
}

QByteArray encode(const QString &text)
{
    return encoder().encode(text);
}

QString decode(const QByteArray &bytes)
{
    return decoder().decode(bytes);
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
    QStringEncoder &big5 = encoder();
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = big5.encode(QStringView(text).mid(end, step));
        if (used + bytes.size() > maxBytes)
            break;
        used += int(bytes.size());
        end += step;
    }
    return text.left(end);
}

QString unstorable(const QString &text)
{
    if (isAscii(text) || decode(encode(text)) == text)
        return QString();
    // A character the code page lacks comes back as a substitute: find them one by one.
    QString found;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype step = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(at, step);
        if (character.at(0).unicode() >= 0x80 && decode(encode(character)) != character &&
            !found.contains(character))
            found += character;
        at += step;
    }
    return found;
}

} // namespace Big5
