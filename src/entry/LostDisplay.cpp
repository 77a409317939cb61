#include "entry/LostDisplay.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// The object that answers a lost display. The handler is called on any thread.
std::atomic<LostDisplay *> current{nullptr};
// Set by the first report of a lost display: the process is ending.
std::atomic<bool> ending{false};

} // namespace

LostDisplay::LostDisplay(std::function<void()> letGo)
    : m_letGo(std::move(letGo)), m_thread(QThread::currentThread())
{
    m_outer = current.exchange(this);
    m_previousHandler = qInstallMessageHandler(&LostDisplay::handleMessage);
}

LostDisplay::~LostDisplay()
{
    qInstallMessageHandler(m_previousHandler);
    current.store(m_outer);
}

bool LostDisplay::isBrokenDisplayMessage(const QString &message)
{
    // Qt's xcb platform, just before its exit(1): "The X11 connection broke (error 1). Did the
    // X11 server die?", or with the reason's name: "The X11 connection broke: ... (code 1)".
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void LostDisplay::handleMessage(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    LostDisplay *self = current.load();
    // The message goes on to the handler that was there before the first of these objects.
    for (LostDisplay *link = self; link; link = link->m_outer) {
        if (link->m_previousHandler != &LostDisplay::handleMessage) {
            if (link->m_previousHandler)
                link->m_previousHandler(type, context, message);
            break;
        }
    }
    if (!self || type != QtWarningMsg || !isBrokenDisplayMessage(message) ||
        QThread::currentThread() != self->m_thread)
        return;
    if (ending.exchange(true))
        return;
    // What letGo itself reports while this handler runs goes straight to the standard error
    // (Qt does not call a handler from inside itself).
    if (self->m_letGo)
        self->m_letGo();
    std::fflush(nullptr);
    ::_exit(1);
}
