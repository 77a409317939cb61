#pragma once

#include "data/RecordSet.h"

#include <QString>

// A record set's state and values as text, so that a failed comparison names what it saw.
QString stateName(DataSetState state); // "inactive", "browse", "edit" or "insert"
QString stateName(const RecordSet &set);
// The current row's value of `field`, as the field gives it as a string.
QString value(const RecordSet &set, const char *field);
