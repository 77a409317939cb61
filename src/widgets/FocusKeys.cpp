/*
 * Moves the focus on Enter and Escape and reports focus changes, through event filters that let
 * the watched events pass. The filters queue their reactions, so the control finishes its own
 * handling first. Each filter is a child of the control it watches and goes away with it.
 */
#include "widgets/FocusKeys.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace FocusKeys {

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The bit test accepts any policy that includes Tab focus, such as StrongFocus. A widget with a
// focus proxy is passed over, since setFocus on it would land on the proxy.
bool takesTabFocus(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}

class EnterEscapeFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = isEnter(key);
        if (!enter && key->key() != Qt::Key_Escape)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        // The control sees the key first, then the focus moves on.
        QMetaObject::invokeMethod(
            control,
            [control, enter] {
                // The neighbour is looked up only when the queued call runs, so a control that the
                // key has just enabled or hidden is judged by its new state.
                if (QWidget *next = neighbourInTabOrder(control, enter))
                    next->setFocus(enter ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Runs its reaction, queued, when the control gets or loses the focus to or from another
// control of the window: another window or a menu taking over, or the window closing, leaves
// the focus where it is.
class FocusMoveFilter : public QObject
{
public:
    FocusMoveFilter(QObject *parent, QEvent::Type type, std::function<void()> reaction)
        : QObject(parent), m_type(type), m_reaction(std::move(reaction))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Queued on the filter itself, so a reaction still waiting when the control is deleted
            // is dropped with it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(this, m_reaction, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_reaction;
};

} // namespace

void onFocusOut(QWidget *control, std::function<void()> leave)
{
    control->installEventFilter(new FocusMoveFilter(control, QEvent::FocusOut, std::move(leave)));
}

void onFocusIn(QWidget *control, std::function<void()> enter)
{
    control->installEventFilter(new FocusMoveFilter(control, QEvent::FocusIn, std::move(enter)));
}

QWidget *neighbourInTabOrder(QWidget *from, bool forward)
{
    QWidget *w = from;
    // The focus chain is a ring, so the walk ends on coming back to `from`. With A, a disabled B
    // and C, forward from A gives C and forward from C gives A; null means no other control
    // qualifies.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != from && w->window() == from->window() && takesTabFocus(w))
            return w;
    } while (w != from);
    return nullptr;
}

void installEnterEscapeNavigation(QWidget *control)
{
    control->installEventFilter(new EnterEscapeFilter(control));
}

void sendTab(QWidget *control)
{
    // The event queue takes ownership of the event, which therefore has to be allocated with new.
    QCoreApplication::postEvent(control,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

} // namespace FocusKeys
