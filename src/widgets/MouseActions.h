#pragma once

#include <functional>

class QWidget;

// Clicks on controls that have no signal for them (labels, read-only boxes).
namespace MouseActions {

// Runs `action` when the left button is released over the control after a press on it.
void onClick(QWidget *control, std::function<void()> action);
// Runs `action` on a double click of the left button; the control's own handling goes on.
void onDoubleClick(QWidget *control, std::function<void()> action);

} // namespace MouseActions
