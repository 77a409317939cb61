#include "widgets/Placement.h"

#include <QLabel>
#include <QToolButton>

namespace Placement {

QLabel *label(QWidget *parent, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QToolButton *speedButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                         const QString &hint)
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
