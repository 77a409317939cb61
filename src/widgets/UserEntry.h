#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>

class QWidget;

// What the error box says of an exception that is none of the known errors.
inline const QString UnexpectedErrorText = QStringLiteral("發生未預期的錯誤..!");

// Every entry from the user (a slot, a key, a timer) runs through this guard: the silent
// abort ends it quietly, any other error is shown in the standard error box, and an exception
// that is no std::exception as UnexpectedErrorText (and logged).
// Returns whether the action ran to its end.
bool runUserEntry(const std::function<void()> &action, QWidget *parent = nullptr);

// Connects `signal` to a slot that runs inside the guard, with `context` as the error box's
// parent (and the connection's context). No exception crosses Qt's signal machinery: a slot
// that may throw is connected this way, and an emit is never wrapped in the guard. The slot
// takes either every argument of the signal or none.
template <typename Sender, typename Signal, typename Context, typename Slot>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Context *context,
                                       Slot slot)
{
    return QObject::connect(
        sender, signal, context, [context, slot = std::move(slot)](const auto &...args) {
            runUserEntry(
                [&] {
                    if constexpr (std::is_invocable_v<const Slot &, decltype(args)...>)
                        slot(args...);
                    else
                        slot();
                },
                context);
        });
}
