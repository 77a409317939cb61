#pragma once

#include <QString>
#include <QStringList>

// SQL with named parameters (":NAME") as the client library takes it: positional "?" markers.
struct PositionalSql
{
    QString text;      // each name outside quotes and comments made a "?"; all else as it was
    QStringList names; // in marker order, repeats included
};

// A name starts with a letter or "_" and goes on with letters, digits, "_" and "$". Strings,
// quoted identifiers and comments are copied untouched, unterminated ones to the end.
PositionalSql toPositionalSql(const QString &sql);
