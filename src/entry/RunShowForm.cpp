#include "entry/RunShowForm.h"

#include "invoice/InvoiceWindow.h"
#include "widgets/UserEntry.h"

#include <memory>

int32_t runShowForm()
{
    std::unique_ptr<InvoiceWindow> window;
    // Building connects to the database; when that fails the error box says why and the
    // host simply gets 0.
    if (!runUserEntry([&] { window = std::make_unique<InvoiceWindow>(); }))
        return 0;
    window->create();
    return window->exec() == QDialog::Accepted ? -1 : 0;
}
