#pragma once

#include "support/HostFolderFixture.h"
#include "support/WindowTesting.h"
#include "widgets/MessageBoxes.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class InvoiceWindow;

// The invoice window as the clerk opens it: a fresh host folder whose books start with the given
// rows, every message box logged and answered, and the window shown and holding the keyboard.
class InvoiceWindowFixture
{
public:
    struct Options
    {
        QStringList books = {};              // the rows the books start with
        QMap<QString, QVariant> rights = {}; // rights of FormCorvane other than 1
        MessageBoxes::Responder answer = {}; // answers the boxes in place of the log
        // Writes into the host folder what the window finds there when it opens (Seller.ini, a
        // tax rate), after the rights and the books.
        std::function<void(HostFolderFixture &)> prepare = {};
    };

    explicit InvoiceWindowFixture(const QStringList &books = {});
    explicit InvoiceWindowFixture(const Options &options);
    ~InvoiceWindowFixture();
    InvoiceWindowFixture(const InvoiceWindowFixture &) = delete;
    InvoiceWindowFixture &operator=(const InvoiceWindowFixture &) = delete;

    // False when the window never got the keyboard: the test cannot go on (QVERIFY it).
    bool isOpen() const { return m_open; }
    InvoiceWindow &form() { return *m_form; }
    // Closes the window and opens a fresh one over the same books, as the clerk does the next
    // time; form() is then the new one.
    bool reopen();

    HostFolderFixture host;
    MessageLog log;

private:
    // Last, so the window goes first: while it closes the log still answers and the host
    // folder is still there.
    std::unique_ptr<InvoiceWindow> m_form;
    bool m_open = false;
};
