#include "entry/RunShowForm.h"

#include "data/LogCategories.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>

namespace {

// Windows of the module that are still there once its window has gone (a dialog some handler
// left behind) go now, while the application they need is still alive.
void destroyWindowsMadeSince(const QWidgetList &before)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> left;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget))
            left << widget;
    }
    for (const QPointer<QWidget> &widget : left)
        delete widget.data(); // null when an earlier one took it along
}

int32_t showFormWithApplication()
{
    const QWidgetList before = QApplication::topLevelWidgets();
    const int32_t result = runShowForm();
    destroyWindowsMadeSince(before);
    return result;
}

} // namespace

// The module's one export: opens the invoice window modally and returns -1 only when it
// ended with the OK result, 0 otherwise. Nothing escapes to the host.
//
// A host without a QApplication of its own gets one for the call. It is destroyed before the
// call returns, after every window and connection of the module: left to static destruction it
// would go while the process exits, from whichever library's exit handler unloads this one,
// after Qt's thread data is gone and with windows still alive.
extern "C" __attribute__((visibility("default"))) int32_t ShowForm()
{
    try {
        if (QCoreApplication::instance()) {
            // A host's QCoreApplication that is no QApplication cannot carry a window.
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                return 0;
            return showFormWithApplication();
        }
        static int argc = 1;
        static char name[] = "corvane";
        static char *argv[] = {name, nullptr};
        const auto application = std::make_unique<QApplication>(argc, argv);
        return showFormWithApplication();
    } catch (const std::exception &error) {
        qCWarning(lcEntry) << "ShowForm ends without its window:" << error.what();
        return 0;
    } catch (...) {
        qCWarning(lcEntry) << "ShowForm ends without its window: an unknown exception";
        return 0;
    }
}
