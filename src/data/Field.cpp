#include "data/Field.h"

#include "data/Big5.h"
#include "data/Errors.h"
#include "data/FloatText.h"
#include "data/RecordSet.h"

#include <cmath>

Field::Field(RecordSet &owner, int index, FieldDef def, int dataSlot)
    : m_owner(owner), m_index(index), m_def(std::move(def)), m_dataSlot(dataSlot)
{
}

QVariant Field::value() const
{
    return m_owner.fieldValue(*this);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::textOf(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return QString();
    switch (type) {
    case FieldType::Double:
        return floatToText(value.toDouble());
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

QString Field::asString() const
{
    return textOf(value(), m_def.type);
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (m_def.type == FieldType::Text || m_def.type == FieldType::Memo) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw DataError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (m_def.type == FieldType::Text || m_def.type == FieldType::Memo) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    if (m_def.type == FieldType::Double)
        return qint64(std::nearbyint(v.toDouble()));
    return v.toLongLong();
}

void Field::requireStorable(const QString &text) const
{
    // The books keep Big5: a character outside it would fail at the post with the engine's
    // words, far from where it was typed. It is refused here, by name.
    const QString lacking = Big5::unstorable(text);
    if (!lacking.isEmpty())
        throw DataError(
            QStringLiteral(
                "「%1」的文字中有帳冊無法儲存的字元：%2。帳冊只能存放 Big5 字元，請刪除或改用其他字元後再試")
                .arg(messageName(), lacking));
}

double Field::requireFinite(double value, const QString &shown) const
{
    // NaN and the infinities read as numbers, but the books would keep them as no amount at
    // all, and every figure computed from them follows suit. Refused here, for every double.
    if (!std::isfinite(value))
        throw DataError(
            QStringLiteral("「%1」的值「%2」不是有限的數值，帳冊無法存放，請輸入一般的數字")
                .arg(displayName(), shown.isEmpty() ? floatToText(value) : shown));
    return value;
}

QVariant Field::convert(const QVariant &value) const
{
    if (value.isNull())
        return {};
    const bool textual =
        value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    switch (m_def.type) {
    case FieldType::Text: {
        const bool real = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        if (!real)
            requireStorable(value.toString());
        return Big5::truncate(real ? floatToText(value.toDouble()) : value.toString(), m_def.size);
    }
    case FieldType::Memo:
        requireStorable(value.toString());
        return value.toString();
    case FieldType::Double: {
        if (textual) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok)
                throw DataError(
                    QStringLiteral("'%1' is not a valid floating point value").arg(text));
            return requireFinite(d, text);
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw DataError(
                QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return requireFinite(d);
    }
    case FieldType::Integer: {
        if (textual) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (!ok)
                throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return n;
        }
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            // The platform rounds a double stored in an integer field half to even.
            return qint64(std::nearbyint(requireFinite(value.toDouble())));
        }
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok)
            throw DataError(
                QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return n;
    }
    }
    return value;
}

void Field::setValue(const QVariant &value)
{
    m_owner.setFieldValue(*this, value);
}

void Field::setAsString(const QString &text)
{
    setValue(text);
}
