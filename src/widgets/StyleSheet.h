#pragma once

#include <QString>

// The one style sheet of the invoice window and its dialogs.
namespace StyleSheet {
QString invoiceWindow();
// The light-green shading of the amount boxes: red 194, green 217, blue 193.
inline const char *const AmountShading = "rgb(194, 217, 193)";
} // namespace StyleSheet
