#pragma once

#include <QObject>

// Turns each step of the mouse wheel, anywhere in the application and also inside the loops
// of message boxes and dialogs, into an Up or Down key press on the control that has the
// focus, for as long as it lives. A horizontal wheel is left alone.
class WheelAsArrowKeys : public QObject
{
    Q_OBJECT
public:
    explicit WheelAsArrowKeys(QObject *owner);
    ~WheelAsArrowKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
