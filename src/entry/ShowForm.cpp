#include "entry/RunShowForm.h"

#include <QApplication>
#include <cstdint>

namespace {

// A host without a QApplication of its own gets one for as long as the library is loaded.
void ensureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corvane";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

} // namespace

// The module's one export: opens the invoice window modally and returns -1 only when it
// ended with the OK result, 0 otherwise. Nothing escapes to the host.
extern "C" __attribute__((visibility("default"))) int32_t ShowForm()
{
    try {
        ensureApplication();
        return runShowForm();
    } catch (...) {
        return 0;
    }
}
