#include "support/InvoiceWindowFixture.h"

#include "invoice/window/InvoiceWindow.h"

InvoiceWindowFixture::InvoiceWindowFixture(const QStringList &books)
    : InvoiceWindowFixture(Options{books, {}, {}, {}})
{
}

InvoiceWindowFixture::InvoiceWindowFixture(const Options &options)
{
    if (!options.rights.isEmpty())
        host.writeRights(options.rights);
    if (!options.books.isEmpty())
        host.database().exec(options.books);
    if (options.prepare)
        options.prepare(host);
    if (options.answer)
        MessageBoxes::setResponder(options.answer);
    reopen();
}

InvoiceWindowFixture::~InvoiceWindowFixture() = default;

bool InvoiceWindowFixture::reopen()
{
    m_form.reset();
    m_form = std::make_unique<InvoiceWindow>();
    m_open = showActive(*m_form);
    return m_open;
}
