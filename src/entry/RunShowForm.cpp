#include "entry/RunShowForm.h"

#include "entry/LostDisplay.h"
#include "entry/TerminationSignals.h"
#include "invoice/window/InvoiceWindow.h"
#include "widgets/UserEntry.h"

#include <memory>

int32_t runShowForm()
{
    // In place before the window connects, so that a signal while it connects is kept for the
    // window instead of killing the process halfway.
    TerminationSignals termination;
    bool terminated = false;
    QObject::connect(&termination, &TerminationSignals::received, &termination, [&] {
        terminated = true;
        closeModalWindowsInnermostFirst(&termination);
    });

    std::unique_ptr<InvoiceWindow> window;
    // Building connects to the database; when that fails the error box says why and the
    // host simply gets 0.
    if (!runUserEntry([&] { window = std::make_unique<InvoiceWindow>(); }))
        return 0;
    // The engine's first attach put its own handlers in place, which would only stop the
    // engine and leave the window on dead books.
    termination.catchSignals();
    // A display that goes away while the window is open ends the process at once, after the
    // window let go of the books, instead of through the exit handlers.
    const LostDisplay lostDisplay([&window] { window->letGoWithoutDisplay(); });
    window->create();
    if (terminated) {
        // Told to end while the window was being made ready, before it was shown.
        window->reject();
        return 0;
    }
    return window->exec() == QDialog::Accepted ? -1 : 0;
}
