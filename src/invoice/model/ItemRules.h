#pragma once

#include <QString>

class RecordSet;
class Statement;

// The rules of an invoice's item lines and of the item master list they take codes from.
namespace ItemRules {

// A new line takes the header's voucher kind, number and document number, quantity 1, price
// and amount 0, in that order (quantity and price each recompute the line as they are set).
void setNewLineDefaults(const RecordSet &header, RecordSet &lines);

// The master list's name of an item code; empty for a code the list does not know.
QString itemName(Statement &query, const QString &code);

// Adds every tax item of the suite whose number is not yet an item code to the master list;
// codes already there keep their names.
void copyTaxItems(Statement &statement);

} // namespace ItemRules
