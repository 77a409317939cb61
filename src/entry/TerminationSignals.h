#pragma once

#include <QObject>

#include <signal.h>

class QSocketNotifier;

// SIGTERM and SIGINT turned into a Qt signal in the thread that made the object, for as long as
// it lives: the handler only writes the signal's number to a pipe, and a notifier on the other
// end emits received() from the event loop, where the window can be closed as the clerk would.
// The handlers the object found when it was made are put back when it goes.
//
// The embedded database engine puts handlers of its own in place at the first attach of the
// process, over whatever was there; catchSignals() must be called again once it has attached.
// One object at a time: a second one made while the first lives takes the signals over until
// it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Puts this object's handler in place for both signals, over whatever handles them now.
    void catchSignals();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    int m_outerWriteEnd = -1; // the pipe of an object that lived before this one
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousInt = {};
};

// Closes what the clerk would close, innermost first: an open menu or calendar, each message
// box or dialog (through its close box, which answers as Escape would: no, cancel), and last
// the program's own modal window, whose close ends the program as its close box does. A window
// closed here returns from its own event loop into the handler that opened it, which may still
// open another box; so one goes per turn, scheduled on `context`, until no modal window is left.
void closeModalWindowsInnermostFirst(QObject *context);
