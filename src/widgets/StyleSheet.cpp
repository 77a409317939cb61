/*
 * Builds the style sheet of the invoice window, filling in the one shared shading colour.
 */
#include "widgets/StyleSheet.h"

namespace StyleSheet {

QString invoiceWindow()
{
    // %1 becomes rgb(194, 217, 193). The shading applies to line edits whose property shaded is
    // true; Qt does not restyle a widget by itself when that property changes later.
    return QStringLiteral(R"(
QDialog { background: #eceff3; }
QFrame#ClientArea, QFrame#HeaderPanel, QFrame#NotePanel, QFrame#LinkedPanel { background: #f4f6f8; }
QFrame#ButtonGroup { border: 1px solid #9aa5b1; border-radius: 3px; background: #e3e8ee; }
QToolButton { border: none; padding: 1px; }
QToolButton:hover { background: #d2dbe6; }
QToolButton:disabled { color: #98a0a8; }
QLabel#StatusLine { background: #dde3ea; padding-left: 4px; }
QLineEdit[shaded="true"] { background: %1; }
QTableView { alternate-background-color: #f2f6fb; gridline-color: #c8d0d8; }
)")
        .arg(QLatin1String(AmountShading));
}

} // namespace StyleSheet
