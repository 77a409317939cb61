/*
 * Lets plain widgets react to left clicks and double clicks through an event filter that waits for
 * one event type.
 */
#include "widgets/MouseActions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class MouseFilter : public QObject
{
public:
    // The control is the filter's parent: the filter is deleted with it, so m_control stays valid
    // as long as the filter lives. A second call for the same control adds another filter, and
    // both actions run.
    MouseFilter(QWidget *control, QEvent::Type type, std::function<void()> action)
        : QObject(control), m_control(control), m_type(type), m_action(std::move(action))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != m_type)
            return false;
        // The cast holds because both types used here, release and double click, arrive as
        // QMouseEvent.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click counts where it ends: a press dragged off the control is no click.
        if (mouse->button() == Qt::LeftButton &&
            (m_type != QEvent::MouseButtonRelease ||
             m_control->rect().contains(mouse->position().toPoint())))
            m_action();
        // False lets the event go on to the control.
        return false;
    }

private:
    QWidget *m_control;
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace

namespace MouseActions {

void onClick(QWidget *control, std::function<void()> action)
{
    control->installEventFilter(
        new MouseFilter(control, QEvent::MouseButtonRelease, std::move(action)));
}

void onDoubleClick(QWidget *control, std::function<void()> action)
{
    control->installEventFilter(
        new MouseFilter(control, QEvent::MouseButtonDblClick, std::move(action)));
}

} // namespace MouseActions
