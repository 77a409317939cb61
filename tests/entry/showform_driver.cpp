// A host for the tests of ShowForm in a process of its own: loads the module as corvane-host
// does, without an application object of its own, and plays a list of steps on the window as
// a clerk would, from a timer that starts with the application the module makes.
//
//   showform-driver LIBRARY STEP...
//
// Steps: key:F7 (a key on whatever has the focus), type:TEXT, focus:NAME, click:NAME (a button
// of the window, by objectName), show:NAME (prints "NAME=<text>" of a line edit), close (the
// window's close box), unanswered (message boxes from now on are printed but left open), hold
// (nothing more; the window stays open).
// Every message box is answered with its default button and printed as "message: <text>",
// also while a step waits for it; each step done is printed as "step: <step>", and "holding"
// once the hold is reached.
// Exits with ShowForm's value.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

namespace {

QStringList steps;
bool stepUnderWay = false;
bool answerMessages = true;
QPointer<QMessageBox> lastMessage;

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QDialog *invoiceWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget);
            dialog && widget->objectName() == QLatin1String("FormCorvane"))
            return dialog;
    }
    return nullptr;
}

template <typename T> T *part(QDialog *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        say(QStringLiteral("no such part: ") + name);
    return found;
}

// One step; false when it cannot be played.
bool play(QDialog *window, const QString &step)
{
    const QString verb = step.section(u':', 0, 0);
    const QString argument = step.section(u':', 1);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    if (verb == QLatin1String("key")) {
        const QKeyCombination key = QKeySequence::fromString(argument)[0];
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    } else if (verb == QLatin1String("type")) {
        QTest::keyClicks(target, argument);
    } else if (verb == QLatin1String("focus")) {
        QWidget *widget = part<QWidget>(window, argument);
        if (!widget)
            return false;
        widget->setFocus(Qt::OtherFocusReason);
    } else if (verb == QLatin1String("click")) {
        auto *button = part<QAbstractButton>(window, argument);
        if (!button)
            return false;
        button->click();
    } else if (verb == QLatin1String("show")) {
        auto *edit = part<QLineEdit>(window, argument);
        if (!edit)
            return false;
        say(argument + u'=' + edit->text());
    } else if (verb == QLatin1String("close")) {
        window->close();
    } else if (verb == QLatin1String("unanswered")) {
        answerMessages = false;
    } else if (verb == QLatin1String("hold")) {
        say(QStringLiteral("holding"));
    } else {
        say(QStringLiteral("unknown step: ") + step);
        return false;
    }
    return true;
}

void tick()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        if (box != lastMessage) {
            say(QStringLiteral("message: ") + box->text());
            lastMessage = box;
        }
        if (!answerMessages)
            return;
        QAbstractButton *answer = box->defaultButton();
        if (!answer)
            answer = box->buttons().value(0);
        if (answer)
            answer->click();
        return;
    }
    QDialog *window = invoiceWindow();
    if (stepUnderWay || steps.isEmpty() || !window || !window->isVisible() ||
        QApplication::activeModalWidget() != window)
        return;
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        return;
    }
    // Played from the event loop, not from here: a step that opens a message box waits in the
    // box's own loop until it is answered, and the timer is not called again while this call
    // is still running, so the box would never be answered.
    stepUnderWay = true;
    QMetaObject::invokeMethod(
        window,
        [window, step = steps.takeFirst()] {
            const bool played = play(window, step);
            stepUnderWay = false;
            if (!played) {
                steps.clear();
                window->close();
                return;
            }
            say(QStringLiteral("step: ") + step);
        },
        Qt::QueuedConnection);
}

// Runs inside the constructor of the application the module makes; the timer goes with it.
void startWithApplication()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, &tick);
    QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: showform-driver LIBRARY STEP...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        steps << QString::fromLocal8Bit(argv[i]);
    qAddPreRoutine(&startWithApplication);
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "showform-driver: %s\n", dlerror());
        return 2;
    }
    using ShowFormFunction = int32_t (*)();
    auto showForm = reinterpret_cast<ShowFormFunction>(dlsym(module, "ShowForm"));
    if (!showForm)
        return 2;
    const int32_t result = showForm();
    dlclose(module);
    return int(result);
}
