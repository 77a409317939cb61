#include "invoice/model/DateEntry.h"

#include "data/DataSource.h"
#include "data/Errors.h"
#include "data/RecordSet.h"

#include <QStringList>

namespace DateEntry {

QString entryText(const QString &displayText, QChar blank)
{
    QString text = displayText;
    text.replace(blank, QLatin1Char(' '));
    return text;
}

// The number in one part of the entry, blanks around it ignored; nullopt when the part
// holds no digit, anything but digits and blanks, or a blank between two digits.
static std::optional<int> partNumber(const QString &part, int minDigits, int maxDigits)
{
    QString digits;
    bool ended = false;
    for (const QChar c : part) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('_')) {
            ended = !digits.isEmpty();
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || ended)
            return std::nullopt;
        digits += c;
    }
    if (digits.size() < minDigits || digits.size() > maxDigits)
        return std::nullopt;
    return digits.toInt();
}

std::optional<QDate> parseEntryDate(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto year = partNumber(parts[0], 4, 4);
    const auto month = partNumber(parts[1], 1, 2);
    const auto day = partNumber(parts[2], 1, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString notValidDateMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

QDate requireEntryDate(const QString &text)
{
    const std::optional<QDate> date = parseEntryDate(text);
    if (!date)
        throw DataError(notValidDateMessage(text));
    return *date;
}

QDate storeDate(DataSource &source, const QString &entryText, const QString &fieldName)
{
    const QDate date = requireEntryDate(entryText);
    const QString stored = formatDate(date);
    RecordSet *set = source.dataSet();
    if (!set || !set->active())
        throwDataError(DataErrors::Closed);
    if (set->state() == DataSetState::Browse) {
        if (set->fieldByName(fieldName).asString() == stored)
            return date;
        source.edit();
    }
    // edit() may have inserted a row (an empty set) with fields of its own: look it up again.
    set->fieldByName(fieldName).setAsString(stored);
    return date;
}

} // namespace DateEntry
