#include "lookup/SearchQuery.h"

#include "data/Big5.h"
#include "data/Errors.h"

#include <limits>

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

QString prefixLead(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('%') &&
           text.at(end) != QLatin1Char('_'))
        ++end;
    return text.left(end);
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

namespace {

void checkNames(const QString &table, const QString &column)
{
    for (const QString &name : {table, column})
        if (!isPlainIdentifier(name))
            throw DataError(QStringLiteral("Invalid name for a search: '%1'").arg(name));
}

// The parameter would take the column's own width, refusing a pattern longer than the column
// (a contains pattern adds two characters): it is given the widest text instead.
QString parameter(const char *name = PatternParam)
{
    return QStringLiteral("cast(:%1 as varchar(%2) character set UTF8)")
        .arg(QLatin1String(name), QString::number(PatternCapacity));
}

QString withTail(QString sql, const QString &tail)
{
    if (!tail.isEmpty())
        sql += QStringLiteral("\r\n") + tail;
    return sql;
}

} // namespace

QString statement(const QString &table, const QString &column, const QString &tail)
{
    checkNames(table, column);
    return withTail(
        QStringLiteral("select * from %1 where %2 like %3").arg(table, column, parameter()), tail);
}

QString statement(const QString &table, const QString &column, MatchMode mode, const QString &tail)
{
    if (mode != MatchMode::Prefix)
        return statement(table, column, tail);
    checkNames(table, column);
    // LIKE cannot use an index on a bound pattern, and with the tail's ORDER BY the server
    // walks that order's index over every row: a search by invoice number read the whole table.
    // STARTING WITH takes its range from the column's index, and LIKE keeps the wildcards the
    // clerk may type in every mode. A derived table with a row limit
    // is read on its own, so the tail sorts only the rows found; without the limit the server
    // merges it into the outer query and walks the order's index all the same. The outer
    // condition is there for a tail that goes on with "and ...", as it may after LIKE; the
    // derived table keeps the table's name, so the tail's names read as before.
    return withTail(
        QStringLiteral("select * from (select * from %1 where %2 starting with %3 and %2 like %4 "
                       "rows %5) %1 where 1 = 1")
            .arg(table, column, parameter(LeadParam), parameter(),
                 QString::number(std::numeric_limits<int>::max())),
        tail);
}

Search search(const QString &table, const QString &column, MatchMode mode, const QString &text,
              const QString &tail)
{
    Search s{statement(table, column, mode, tail),
             {{QString::fromLatin1(PatternParam), likePattern(mode, text)}}};
    if (mode == MatchMode::Prefix)
        s.params.append({QString::fromLatin1(LeadParam), prefixLead(text)});
    return s;
}

} // namespace SearchQuery
