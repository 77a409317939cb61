#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// Controls placed at fixed positions, as the suite's windows lay them out.
namespace Placement {

// A label whose top-left corner is at (left, top), sized to its caption.
QLabel *label(QWidget *parent, const QString &caption, int left, int top);
// A flat button that never takes the focus, with an optional hint.
QToolButton *speedButton(QWidget *parent, const QString &name, const QString &caption,
                         const QRect &geometry, const QString &hint = QString());

// Moves a window to the middle of its screen's free area.
void centreOnScreen(QWidget *window);

} // namespace Placement
