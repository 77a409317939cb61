#pragma once

#include "data/FieldDef.h"
#include "data/Listeners.h"

#include <QVariant>

class RecordSet;

// One field of a record set, reading and writing the set's current row.
class Field
{
public:
    Field(RecordSet &owner, int index, FieldDef def, int dataSlot);

    const FieldDef &def() const { return m_def; }
    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    FieldKind kind() const { return m_def.kind; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }
    // The caption of the field: its display label, or its name where it has none.
    QString displayName() const
    {
        return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel;
    }
    // The field as the clerk's messages about its text name it.
    QString messageName() const
    {
        return m_def.messageLabel.isEmpty() ? displayName() : m_def.messageLabel;
    }
    bool readOnly() const { return m_def.readOnly; }
    RecordSet &dataSet() const { return m_owner; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;

    // Outside edit or insert these fail; inside, OnValidate sees the new value first.
    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    void setAsFloat(double value) { setValue(value); }
    void setAsInteger(qint64 value) { setValue(value); }
    void clear() { setValue(QVariant()); }

    // Runs before a new value is stored; value() already reads the new value there.
    // Throwing (EAbort or any error) rejects the value.
    Listeners<Field &> OnValidate;
    Listeners<Field &> OnChange;

    // The value as this field stores it: text cut to the Big5 width, a double rounded half to
    // even into an integer field. Throws DataError when it does not convert, when a number is
    // NaN or infinite, or when a text holds characters Big5 cannot (the text names them).
    QVariant convert(const QVariant &value) const;
    static QString textOf(const QVariant &value, FieldType type);

private:
    friend class RecordSet;
    void requireStorable(const QString &text) const;
    // The value when it is finite; otherwise a DataError naming it as `shown` (or its text).
    double requireFinite(double value, const QString &shown = QString()) const;
    RecordSet &m_owner;
    int m_index;
    FieldDef m_def;
    int m_dataSlot; // position among stored fields, -1 for calculated and aggregate fields
};
