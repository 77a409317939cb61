#pragma once

#include <functional>

class QWidget;

// Every entry from the user (a slot, a key, a timer) runs through this guard: the silent
// abort ends it quietly, any other error is shown in the standard error box.
// Returns whether the action ran to its end.
bool runUserEntry(const std::function<void()> &action, QWidget *parent = nullptr);
