#pragma once

#include <QtGlobal>

#include <functional>

class QThread;

// While it lives, the end of the process on a lost display is taken over. When the X server
// goes away, Qt's xcb platform says "The X11 connection broke ..." and ends the process with
// exit(1) from whatever event loop runs at that moment (the window's, or a message box's). The
// exit handlers would then run with the window still open: the Firebird client's own handler
// shuts the embedded engine down from there, which has been seen to spin for minutes while
// holding the engine's machine-wide init lock, so that every other program opening books
// through the embedded engine waits at its start.
//
// Here the message is caught as Qt reports it, before its exit: `letGo` runs (it must show
// nothing, run no event loop and touch no widget: there is no display any more), then the
// process ends at once with _exit(1), the status Qt gives it, so that no exit handler runs.
// The message is still passed on to the handler that was in place.
//
// Made on the thread that runs the window; the message from another thread is only passed on.
// The handler found when it was made is put back when it goes. One object at a time: a second
// one made while the first lives takes over until it goes.
class LostDisplay
{
public:
    explicit LostDisplay(std::function<void()> letGo);
    ~LostDisplay();
    LostDisplay(const LostDisplay &) = delete;
    LostDisplay &operator=(const LostDisplay &) = delete;

    // Whether this text is Qt's report of a display connection that broke.
    static bool isBrokenDisplayMessage(const QString &message);

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context,
                              const QString &message);

    std::function<void()> m_letGo;
    QThread *m_thread = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    LostDisplay *m_outer = nullptr; // the one that lived before this one
};
