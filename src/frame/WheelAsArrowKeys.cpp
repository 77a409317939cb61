/*
 * Filters the events of the whole application and replaces each wheel event that is not purely
 * horizontal with one posted arrow key press.
 */
#include "frame/WheelAsArrowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

WheelAsArrowKeys::WheelAsArrowKeys(QObject *owner) : QObject(owner)
{
    qApp->installEventFilter(this);
}

WheelAsArrowKeys::~WheelAsArrowKeys()
{
    qApp->removeEventFilter(this);
}

bool WheelAsArrowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    if (wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0)
        return false;
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = qobject_cast<QWidget *>(watched);
    if (target) {
        const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
        // The event queue takes ownership of a posted event, so it must come from new.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    }
    // Swallows the wheel event, so the control does not scroll as well.
    return true;
}
