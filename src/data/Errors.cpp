#include "data/Errors.h"

void throwDataError(const char *wording, const QString &arg)
{
    QString text = QString::fromUtf8(wording);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(arg);
    throw DataError(text);
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}
