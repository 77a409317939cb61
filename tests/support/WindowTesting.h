#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <Qt>
#include <functional>

class QDialog;
class QTimer;
class QWidget;

class InvoiceWindow;

// The part of a window (control, menu, timer) that goes by this objectName, as the clerk's
// window names it. Stops the test run, naming it, when the window has no such part of type T.
template <typename T> T *child(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()),
               T::staticMetaObject.className(), name);
    return found;
}

// Every message the module shows during a test, as "display: text" (skinned, dialog, plain,
// error); confirmations are answered Yes, the rest OK. Answers for as long as it lives.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;
    QStringList take();

private:
    QStringList m_shown;
};

// Accessibility switched on or off as the platform's bridge switches it when a screen reader
// comes or goes.
void setAccessibilityActive(bool on);

// Accessibility switched on, with every event the widgets announce counted here on its way to
// the platform's bridge; off again when it goes.
class AccessibilityEvents
{
public:
    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents &) = delete;
    AccessibilityEvents &operator=(const AccessibilityEvents &) = delete;
    int count() const;
    // "Focus: 3, TableModelChanged: 1", for a failure message.
    QString summary() const;
    void clear();

private:
    QMap<int, int> m_counts; // by QAccessible::Event
};

// The message boxes as the clerk meets them, for faults that come from a box taking the
// keyboard from the window: while it lives no responder answers, every box really shows and is
// answered with Enter once it has the keyboard. Their texts, in the order they were answered.
class ShownBoxes
{
public:
    ShownBoxes();
    ~ShownBoxes();
    ShownBoxes(const ShownBoxes &) = delete;
    ShownBoxes &operator=(const ShownBoxes &) = delete;
    QStringList take();

private:
    QTimer *m_poll;
    QStringList m_shown;
};

// Focus moves and the leaving reactions are queued; lets every one of them run.
void settle();
QWidget *focused();
// A key, or the characters of a text, on whichever control has the focus, as the keyboard
// delivers them; then settles.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void type(const QString &text);
// Selects the whole text of the focused box, as Home then Shift+End.
void selectAll();

// Waits until the keyboard belongs to the window; false when it never comes.
bool hasKeyboard(QWidget *window);

// Runs `act` on the next modal window of this objectName once it is shown and active; the window
// is closed afterwards whatever `act` did, so a test never hangs in its modal loop. The watch
// ends with the window, or when the returned timer is deleted.
QPointer<QTimer> whenShown(const char *name, std::function<void(QDialog &)> act);

// Sets the window up as ShowForm does, then shows it without the modal loop and makes it
// active, so that its shortcut keys reach it.
bool showActive(InvoiceWindow &form);

// The invoice's figures as one text each, so that one comparison covers them all:
// "amount/tax/total" of the header and "quantity/price/amount/tax/total" of the current line.
QString headerTotals(InvoiceWindow &form);
QString lineFigures(InvoiceWindow &form);
