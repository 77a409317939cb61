#pragma once

#include "data/FieldDef.h"

#include <QList>
#include <QString>

#include <utility>

// How the search text matches a column. The order is the order of the choices on screen and
// the position remembered in Search.ini.
enum class MatchMode
{
    Exact = 0,
    Prefix = 1,
    Contains = 2
};

namespace SearchQuery {

// The parameter the pattern is bound to.
inline constexpr char PatternParam[] = "PATTERN";
// A prefix search's second parameter: the text before its first wildcard, which an index finds.
inline constexpr char LeadParam[] = "LEAD";

// The LIKE pattern for the text exactly as typed: no trimming, no change of case, and "%" or
// "_" in the text stay wildcards.
QString likePattern(MatchMode mode, const QString &text);
// The text before its first "%" or "_": what every value a prefix search finds starts with.
QString prefixLead(const QString &text);

// The most characters the statement's pattern parameter holds; a longer one the engine refuses.
inline constexpr int PatternCapacity = 8000;

// The longest search text, in Big5 bytes, that can find anything in a column of this type and
// width: a text column's width, the longest text the engine writes for a number (a double
// "-1.797693134862316e+308", a big integer "-9223372036854775808"), and for a memo what the
// pattern holds besides the two "%" of a contains search.
int textLimit(FieldType type, int width);
// The Big5 bytes that any value the search for `text` finds takes at least: in a LIKE pattern
// "%" may match nothing, any other character ("_" included) at least one byte.
int leastMatchBytes(const QString &text);
// Whether the search for `text` in a column of this type and width can run and find anything:
// the least it matches is within textLimit(), and the pattern within PatternCapacity.
bool withinLimit(const QString &text, FieldType type, int width);

// A name that may stand in SQL text unquoted: letters, digits, "_" and "$", not starting with
// a digit or "$".
bool isPlainIdentifier(const QString &name);

// All columns of the table whose column is LIKE the bound pattern, then the tail on a line of
// its own when there is one. Table and column come from the program, never from typed text;
// a name that is not a plain identifier is refused with a DataError all the same.
QString statement(const QString &table, const QString &column, const QString &tail = QString());
// The statement of a search in this mode, its pattern bound to likePattern(): the LIKE
// statement above for an exact or contains search. A prefix search also binds prefixLead() to
// LeadParam and takes the rows whose column starts with it, which an index that leads with the
// column finds, then keeps those LIKE the pattern; the tail orders and restricts those rows
// alone: its ORDER BY never makes the server walk another index over the whole table.
QString statement(const QString &table, const QString &column, MatchMode mode,
                  const QString &tail = QString());

// A search ready to run: the mode's statement and the values of its parameters.
struct Search
{
    QString sql;
    QList<std::pair<QString, QString>> params; // name, value
};
Search search(const QString &table, const QString &column, MatchMode mode, const QString &text,
              const QString &tail = QString());

} // namespace SearchQuery
