#pragma once

#include <QString>
#include <QStringList>

class InvoiceWindow;
class QWidget;
class TestDatabase;

// Entering invoices on the real window as the clerk does, and the books they land in: rows
// to put into a fresh database first, the stored invoices and the number range read back.
// What needs no window (the rows, the books read back, the driver's steps) is on Qt Core
// (InvoiceEntryCore.cpp, in corvane_testdata); the keys on the window are in corvane_testwindow.
namespace InvoiceEntry {

inline const QString ThreePart = QStringLiteral("3,三聯式");
inline const QString Electronic = QStringLiteral("6,電子式");

// A stored header of 10 + 1 tax = 11 for customer C1, and one item line of it.
QString header(const QString &number, const QString &billFlag = ThreePart,
               const QString &date = QStringLiteral("2024/03/05"),
               const QString &delFlag = QStringLiteral("N"));
QString line(const QString &number, const QString &billFlag = ThreePart,
             const QString &itemId = QStringLiteral("A1"));
// The one electronic number range AB of March and April 2024.
QString range(const QString &currNumer, const QString &state = QStringLiteral("B"));

// Every stored invoice as "number kind flag: amount/tax/total; lines; links".
QStringList books(const TestDatabase &db);
// "STATE|CURR_NUMER" of every range row.
QString rangeRow(const TestDatabase &db);

// For showform-driver, which plays the clerk's steps on the window in a process of its own
// (its steps are "key:F7", "focus:NAME", "type:TEXT", "click:NAME", "show:NAME", "hold" ...).
// The books its steps play on: the paper invoice AB00000050 of 2024/01/10 for C1, with a line
// of 100 unless told, and the free range AB of January and February 2024 at 00000100.
QStringList paperInvoiceWithFreeRange(bool withLine = true);
// That invoice edited, made electronic and given the number G proposes from the range, which
// is then held; the number box is shown.
QStringList stepsTakingNumberByG();
// Then a note typed, and the window held open with the invoice in edit and the range held.
QStringList stepsHoldingRange();

// On the window itself, as the clerk's keys and clicks.
void focusOn(QWidget *control);
// Replaces the whole text of the focused box by typing.
void retype(const QString &text);
void clickG(InvoiceWindow &form);
// A new header dated 2024/03/05 of the voucher kind whose code is `kindKey`.
void startInvoice(InvoiceWindow &form, const QString &kindKey);
// One line of 2 × 50 of item A1.
void enterLine(InvoiceWindow &form);
// The header numbered `number`, or by the G button when it is empty, and its line.
void enterInvoice(InvoiceWindow &form, const QString &kindKey, const QString &number);

} // namespace InvoiceEntry
