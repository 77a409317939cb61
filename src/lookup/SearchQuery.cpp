#include "lookup/SearchQuery.h"

#include "data/Big5.h"
#include "data/Errors.h"

namespace SearchQuery {

QString likePattern(MatchMode mode, const QString &text)
{
    switch (mode) {
    case MatchMode::Exact:
        return text;
    case MatchMode::Prefix:
        return text + QLatin1Char('%');
    case MatchMode::Contains:
        break;
    }
    return QLatin1Char('%') + text + QLatin1Char('%');
}

int textLimit(FieldType type, int width)
{
    switch (type) {
    case FieldType::Text:
        return width;
    case FieldType::Double:
        return 23;
    case FieldType::Integer:
        return 20;
    case FieldType::Memo:
        break;
    }
    return PatternCapacity - 2;
}

int leastMatchBytes(const QString &text)
{
    QString matched = text;
    matched.remove(QLatin1Char('%'));
    return Big5::byteLength(matched);
}

bool withinLimit(const QString &text, FieldType type, int width)
{
    // A Big5 byte count is never below the count of characters the parameter holds.
    return leastMatchBytes(text) <= textLimit(type, width) &&
           Big5::byteLength(text) <= PatternCapacity - 2;
}

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            c == QLatin1Char('_');
        const bool later =
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
        if (!letter && !(i > 0 && later))
            return false;
    }
    return true;
}

QString statement(const QString &table, const QString &column, const QString &tail)
{
    for (const QString &name : {table, column})
        if (!isPlainIdentifier(name))
            throw DataError(QStringLiteral("Invalid name for a search: '%1'").arg(name));
    // The parameter would take the column's own width, refusing a pattern longer than the
    // column (a contains pattern adds two characters): give it the widest text instead.
    QString sql =
        QStringLiteral("select * from %1 where %2 like cast(:%3 as varchar(%4) character set UTF8)")
            .arg(table, column, QLatin1String(PatternParam), QString::number(PatternCapacity));
    if (!tail.isEmpty())
        sql += QStringLiteral("\r\n") + tail;
    return sql;
}

} // namespace SearchQuery
