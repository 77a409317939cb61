#include "RecordSetText.h"

#include "data/Field.h"

QString stateName(DataSetState state)
{
    switch (state) {
    case DataSetState::Inactive:
        return QStringLiteral("inactive");
    case DataSetState::Browse:
        return QStringLiteral("browse");
    case DataSetState::Edit:
        return QStringLiteral("edit");
    case DataSetState::Insert:
        return QStringLiteral("insert");
    }
    return {};
}

QString stateName(const RecordSet &set)
{
    return stateName(set.state());
}

QString value(const RecordSet &set, const char *field)
{
    return set.fieldByName(QString::fromLatin1(field)).asString();
}
