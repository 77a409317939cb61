#include "entry/RunShowForm.h"

#include "invoice/FrmCorvane.h"
#include "widgets/UserEntry.h"

#include <memory>

int32_t runShowForm()
{
    std::unique_ptr<TFormCorvane> form;
    // Building connects to the database; when that fails the error box says why and the
    // host simply gets 0.
    if (!runUserEntry([&] { form = std::make_unique<TFormCorvane>(); }))
        return 0;
    form->create();
    return form->exec() == QDialog::Accepted ? -1 : 0;
}
