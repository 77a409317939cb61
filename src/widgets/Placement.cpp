/*
 * Creates labels and tool buttons at fixed positions and centres windows on their screen.
 */
#include "widgets/Placement.h"

#include <QLabel>
#include <QScreen>
#include <QToolButton>

namespace Placement {

void centreOnScreen(QWidget *window)
{
    // With a free area of 1920 by 1040 at (0, 0) the centres are (959, 519) and, for an 800 by 600
    // window, (399, 299): it moves to (560, 220).
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QLabel *label(QWidget *parent, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->move(left, top);
    // Sized once, for this caption; without a layout, a longer text set later needs another
    // adjustSize.
    label->adjustSize();
    return label;
}

QToolButton *speedButton(QWidget *parent, const QString &name, const QString &caption,
                         const QRect &geometry, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace Placement
