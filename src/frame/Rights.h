#pragma once

#include <QString>

class RecordSet;

// The rights columns of Power.dat, one per guarded command.
namespace Rights {
inline const char *const Insert = "S_INSERT";
inline const char *const Delete = "S_DELETE";
inline const char *const Edit = "S_EDIT";
inline const char *const Post = "S_POST";
inline const char *const Browse = "S_BROWSE";
inline const char *const Print = "S_PRINT";
inline const char *const Agree = "S_AGREE";
} // namespace Rights

// The value in `column` of the first row of the rights whose Form_name is exactly `formName`
// (letter case counts); an empty value reads as 0, and so does a missing row. A closed set or
// a missing column throws the record set's own error.
int GetPower(RecordSet &power, const QString &formName, const QString &column);

// Only exactly 1 grants a right.
inline bool grants(int power)
{
    return power == 1;
}
