#include "entry/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where the handler writes; -1 while no object lives. Read inside the handler, so it must be a
// lock-free atomic.
std::atomic<int> handlerWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs on whichever thread the signal lands on, at any point of it: write() is all it may do.
// A full pipe loses the byte, which is fine: one pending byte is enough to wake the notifier.
extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = handlerWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void install(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Calls the engine or Qt were in the middle of go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    sigaction(SIGTERM, nullptr, &m_previousTerm);
    sigaction(SIGINT, nullptr, &m_previousInt);
    int ends[2];
    // Without a pipe (no descriptors left) the signals stay as they are: the window still works.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    m_outerWriteEnd = handlerWriteEnd.exchange(m_writeEnd);
    catchSignals();
}

TerminationSignals::~TerminationSignals()
{
    if (m_writeEnd < 0)
        return;
    // The handlers first, so that no signal can reach the pipe once it is closed.
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    sigaction(SIGINT, &m_previousInt, nullptr);
    handlerWriteEnd.store(m_outerWriteEnd);
    delete m_notifier;
    ::close(m_readEnd);
    ::close(m_writeEnd);
}

void TerminationSignals::catchSignals()
{
    if (m_writeEnd < 0)
        return;
    install(SIGTERM);
    install(SIGINT);
}

void TerminationSignals::readPending()
{
    unsigned char bytes[64];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(m_readEnd, bytes, sizeof bytes);
        if (n > 0) {
            last = bytes[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // drained (EAGAIN), or the pipe is gone
    }
    if (last != 0)
        Q_EMIT received(last);
}

void closeModalWindowsInnermostFirst(QObject *context)
{
    QPointer<QWidget> top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (!top)
        return;
    top->close();
    // A message box without an escape button ignores its close box.
    if (auto *dialog = qobject_cast<QDialog *>(top.data()); dialog && dialog->isVisible())
        dialog->reject();
    QTimer::singleShot(0, context, [context] { closeModalWindowsInnermostFirst(context); });
}
