#pragma once

#include <functional>

class QWidget;

// Keyboard conventions of the suite's windows.
namespace FocusKeys {

// Enter moves the focus to the next control of the tab order that can take it, Escape to the
// previous one, continuing at the other end; the key itself still reaches the control.
void installEnterEscapeNavigation(QWidget *control);

// Queues one key-down of Tab for the control, as if the user had pressed it next: Enter in a
// grid goes on to the next cell this way, after the grid has handled the Enter itself.
void sendTab(QWidget *control);

// Runs `leave` each time the focus leaves the control for another one, after the control's own
// handling. The window losing its activation, or a pop-up taking the focus, is no leaving.
void onFocusOut(QWidget *control, std::function<void()> leave);
// Runs `enter` each time the control gets the focus from another control, after the control's
// own handling; the window being activated again is no entering.
void onFocusIn(QWidget *control, std::function<void()> enter);

// The control that Tab (forward) or Shift+Tab would give the focus to after `from`.
QWidget *neighbourInTabOrder(QWidget *from, bool forward);

} // namespace FocusKeys
