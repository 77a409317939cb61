// The window's last act when its display has gone: the process ends right after, without
// another event and without its exit handlers (entry/LostDisplay).
#include "invoice/window/InvoiceWindow.h"

#include "data/Connection.h"
#include "data/LogCategories.h"
#include "invoice/store/ENumberLock.h"

#include <exception>

void InvoiceWindow::letGoWithoutDisplay() noexcept
{
    // The pending edit is dropped by leaving it alone: nothing posts it before the process ends.
    // Cancelling it through the record set would tell the bound widgets, on a display that is no
    // longer there. The held range is given back directly, as the cancel would.
    try {
        // An operation left halfway would never end; what it did goes, and the give-back
        // commits on its own instead of inside it.
        if (m_connection->inTransaction())
            m_connection->rollback();
        m_state.eNumberLock.giveBack(*m_connection);
    } catch (const std::exception &error) {
        qCWarning(lcInvoice, "the held number range could not be given back: %s", error.what());
    }
    // Open statements, snapshots and transactions end with the detach; nothing is committed.
    for (Connection *connection : {m_saveConnection.get(), m_connection.get()}) {
        try {
            connection->close();
        } catch (const std::exception &error) {
            qCWarning(lcInvoice, "a connection could not be closed: %s", error.what());
        }
    }
}
