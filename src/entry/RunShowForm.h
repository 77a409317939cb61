#pragma once

#include <cstdint>

// Builds the invoice window, shows it modally and destroys it once it is closed. Returns -1
// when the window ended with the OK result, 0 otherwise (also when it could not be built:
// the error has then been shown). Needs a QApplication.
//
// SIGTERM or SIGINT while it runs closes the window as the clerk's close box would (pending
// edits cancelled, a held number range given back, connections closed) and it returns 0, as
// for any close; the handlers the process had before are back when it returns.
//
// When the display goes away while the window is open, the window drops its pending edit,
// gives a held number range back and detaches, and the process ends at once with 1 (as Qt's
// platform would end it), without running its exit handlers.
int32_t runShowForm();
