#pragma once

#include <QString>
#include <optional>

class Connection;

// The electronic invoice number ranges of EINVOICE_WORD that every workstation shares: the
// range of a date is its "ZZZZ" row whose period encloses the date; its STATE is "E" while a
// workstation holds it and anything else while it is free.
namespace ENumberRange {

struct Row
{
    QString eword;     // the first two characters are the number prefix
    QString currNumer; // the number to hand out next, as stored
    QString state;
};

// The first range row of the date ("YYYY/MM/DD"), or none.
std::optional<Row> readRow(Connection &connection, const QString &date);

} // namespace ENumberRange
