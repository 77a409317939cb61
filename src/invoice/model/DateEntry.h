#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <optional>

class DataSource;

// The header's date entry: a masked text "YYYY/MM/DD" that mirrors INVOICE_DATE and is
// stored back into it when the entry is left or a date is picked.
//
// The entry's text is the mask "!0000/99/99;1;_": four required year digits, two optional
// month digits, two optional day digits, the "/" kept, and a blank (space) for every place
// left empty, so an empty entry reads "    /  /  ". The same rules in Qt's mask letters,
// where '9' is a required digit and '0' an optional one, are entryInputMask; a QLineEdit
// with that mask shows '_' in empty places and strips them from text(), so the entry's text
// is entryText(lineEdit.displayText()).
namespace DateEntry {

inline const QString entryMask = QStringLiteral("!0000/99/99;1;_");
inline const QString entryInputMask = QStringLiteral("9999/00/00;_");
inline const QString emptyEntryText = QStringLiteral("    /  /  ");
inline const QString dateField = QStringLiteral("INVOICE_DATE");

// The entry's text from what a QLineEdit with entryInputMask displays: every mask blank
// becomes the space that stands for an empty place.
QString entryText(const QString &displayText, QChar blank = QLatin1Char('_'));

// Year, month and day separated by "/". Blanks (spaces, or '_' as a masked line edit shows
// them) are empty places and are ignored, so "2024/3 /5 " and "2024/ 3/05" both read
// 2024-03-05. Each part must keep its digits together: the year has all four of them, month
// and day one or two. A month or day with no digit at all is not a date (the empty entry
// is the plainest case), nor is a day the month does not have.
std::optional<QDate> parseEntryDate(const QString &text);

// "YYYY/MM/DD", zero padded: the form INVOICE_DATE always holds.
QString formatDate(const QDate &date);

// The conversion error for a text that is no date: "'%s' is not a valid date".
QString notValidDateMessage(const QString &text);

// The date of the entry's text, or DataError(notValidDateMessage(text)).
QDate requireEntryDate(const QString &text);

// Leaving the entry or picking a date: stores the entry's date, zero padded, into the date
// field of the source's current row and returns it. A text that is no date throws
// DataError(notValidDateMessage(text)) before anything changes.
//
// While the row is only browsed, an unchanged date is not stored at all (looking at a header
// must not open it for editing); a changed one starts the source's automatic edit first, as
// typing into a bound control would, and a refusal there (EAbort or an error) leaves the row
// as it was. With the automatic edit switched off the store meets the record set's own
// not-editing error. In edit or insert the date is always stored, so that the field's change
// reaction (the account date follows the invoice date) runs as it does for any store.
QDate storeDate(DataSource &source, const QString &entryText, const QString &fieldName = dateField);

} // namespace DateEntry
