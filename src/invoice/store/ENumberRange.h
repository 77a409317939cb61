#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

class Connection;

// The electronic invoice number ranges of EINVOICE_WORD that every workstation shares: the
// range of a date is its "ZZZZ" row whose period encloses the date; its STATE is "E" while a
// workstation holds it and anything else while it is free. Other programs of the suite read
// and write the same two states.
namespace ENumberRange {

// The row of one range: the table's key within the "ZZZZ" machine.
struct Key
{
    QString eword;
    QString iniDate;
    bool operator==(const Key &) const = default;
};

struct Row
{
    Key key;
    QString currNumer; // the number to hand out next, as stored
    QString state;
    QString endDate;
    QString prefix() const { return key.eword.left(2); }
    // Whether the range's period encloses the date ("YYYY/MM/DD"), both ends included.
    bool encloses(const QString &date) const { return key.iniDate <= date && date <= endDate; }
};

// The first range row of the date ("YYYY/MM/DD"), or none.
std::optional<Row> readRow(Connection &connection, const QString &date);
// The range row of this key as it stands now, or none when it has gone.
std::optional<Row> readRow(Connection &connection, const Key &key);

// A stored number text as a whole number: 0 when it is not one.
int numberOf(const QString &text);
// Eight digits with leading zeros, as numbers and CURR_NUMER are written.
QString eightDigits(qint64 number);

// The range was taken for this workstation: `number` (the range's CURR_NUMER) is its to use.
// Without a range row for the date nothing was taken; the number is then 0 and the prefix
// empty, which the save later refuses.
struct Taken
{
    std::optional<Key> key;
    QString prefix;
    int number = 0;
};
// Another workstation (or this one) holds the range; the number as it reads now.
struct Held
{
    QString currNumer;
};

// Takes the range of the date. One conditional update takes it only where it is free and
// its number is still the one read, so two workstations pressing at once never both get it:
// the row count decides, and the loser reads again.
std::variant<Taken, Held> take(Connection &connection, const QString &date);

// Gives a taken range back with its number unchanged (the edit was abandoned). Only a range
// still held is touched; returns whether it was.
bool giveBack(Connection &connection, const Key &key);

// Frees a taken range and records the number to hand out next, in the caller's transaction.
// Returns false, changing nothing, when the range is no longer held.
bool release(Connection &connection, const Key &key, const QString &nextNumber);

// Every held range of the machine, for the supervisor's tool.
QList<Row> heldRows(Connection &connection);

} // namespace ENumberRange
