#pragma once

#include <QString>

// How the search text matches a column. The order is the order of the choices on screen and
// the position remembered in Search.ini.
enum class MatchMode { Exact = 0, Prefix = 1, Contains = 2 };

namespace SearchQuery {

// The parameter the pattern is bound to.
inline constexpr char PatternParam[] = "PATTERN";

// The LIKE pattern for the text exactly as typed: no trimming, no change of case, and "%" or
// "_" in the text stay wildcards, since every mode compares with LIKE.
QString likePattern(MatchMode mode, const QString &text);

// A name that may stand in SQL text unquoted: letters, digits, "_" and "$", not starting with
// a digit or "$".
bool isPlainIdentifier(const QString &name);

// All columns of the table whose column is LIKE the bound pattern, then the tail on a line of
// its own when there is one. Table and column come from the program, never from typed text;
// a name that is not a plain identifier is refused with a DataError all the same.
QString statement(const QString &table, const QString &column, const QString &tail = QString());

} // namespace SearchQuery
