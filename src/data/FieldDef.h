#pragma once

#include <QList>
#include <QString>

enum class FieldType
{
    Text,
    Double,
    Integer,
    Memo
};

// Data fields hold stored values; calculated fields are filled by OnCalcFields;
// aggregates are kept over all rows by their expression, for example "SUM(ITEM_AMT)".
enum class FieldKind
{
    Data,
    Calculated,
    Aggregate
};

// How one field of a record set is declared.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 20; // Big5 bytes, for text fields
    QString displayLabel;
    // How the clerk's messages about the field's text name it, where the display label (a
    // search column's caption) is not what the window shows there; empty: the display label.
    QString messageLabel;
    QString editMask;
    bool required = false;
    bool readOnly = false;
    int displayWidth = 0; // characters; 0 means the field's own width
    FieldKind kind = FieldKind::Data;
    QString expression; // aggregates only

    static FieldDef text(const QString &name, int size, const QString &label = QString())
    {
        FieldDef d;
        d.name = name;
        d.size = size;
        d.displayLabel = label;
        return d;
    }
    static FieldDef number(const QString &name, FieldType type, const QString &label = QString())
    {
        FieldDef d;
        d.name = name;
        d.type = type;
        d.size = 0;
        d.displayLabel = label;
        return d;
    }
    FieldDef &withRequired(bool on = true)
    {
        required = on;
        return *this;
    }
    FieldDef &withReadOnly(bool on = true)
    {
        readOnly = on;
        return *this;
    }
    FieldDef &withMask(const QString &mask)
    {
        editMask = mask;
        return *this;
    }
    FieldDef &withMessageLabel(const QString &label)
    {
        messageLabel = label;
        return *this;
    }
    FieldDef &withDisplayWidth(int width)
    {
        displayWidth = width;
        return *this;
    }
    FieldDef &withKind(FieldKind k)
    {
        kind = k;
        return *this;
    }
    FieldDef &withExpression(const QString &e)
    {
        expression = e;
        return *this;
    }
};

using FieldDefs = QList<FieldDef>;
