/*
 * Finds a window's row in the rights and reads one column as a number.
 */
#include "frame/Rights.h"

#include "data/RecordSet.h"

int GetPower(RecordSet &power, const QString &formName, const QString &column)
{
    if (!power.locate(QStringLiteral("Form_name"), {formName}))
        return 0;
    return int(power.fieldByName(column).asInteger());
}
