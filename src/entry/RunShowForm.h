#pragma once

#include <cstdint>

// Builds the invoice window, shows it modally and destroys it once it is closed. Returns -1
// when the window ended with the OK result, 0 otherwise (also when it could not be built:
// the error has then been shown). Needs a QApplication.
int32_t runShowForm();
