#pragma once

#include <functional>

class QWidget;

// Keyboard conventions of the suite's windows.
namespace FocusKeys {

// Enter moves the focus to the next control of the tab order that can take it, Escape to the
// previous one, continuing at the other end; the key itself still reaches the control.
void installEnterEscapeNavigation(QWidget *control);

// Enter in a grid is followed by a Tab, so the grid goes on to its next cell; the Enter
// itself still reaches the grid.
void installEnterAsTab(QWidget *grid);

// Runs `leave` each time the control loses the focus, after the control's own handling.
void onFocusOut(QWidget *control, std::function<void()> leave);

// The control that Tab (forward) or Shift+Tab would give the focus to after `from`.
QWidget *neighbourInTabOrder(QWidget *from, bool forward);

} // namespace FocusKeys
