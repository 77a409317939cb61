// The invoice window's look-ups: the invoice search (F1) and the party pick from the customer
// or supplier list.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/RecordSet.h"
#include "invoice/model/HeaderChecks.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceKey.h"
#include "lookup/QueryPick.h"
#include "widgets/UserEntry.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

namespace {

const QString HeaderKeyFields = QStringLiteral("BILL_FLAG;INVOICE_ID");

// The query-and-pick dialog over one of the window's lists, shown through DS_Search; the
// table's name is also its section in Search.ini.
void setUp(QueryPick &pick, DataSource *searchSource, RecordSet &list, const QString &table)
{
    pick.setSearchSource(searchSource);
    pick.setTableName(table);
    pick.setIniSection(table);
    pick.setBaseDataSet(&list);
}

} // namespace

void InvoiceWindow::wireCommands()
{
    connectGuarded(m_partyButton, &QToolButton::clicked, this, [this] { showPartyMenu(); });
    connectGuarded(m_partyMenu->findChild<QAction *>(QStringLiteral("PickCustomer")),
                   &QAction::triggered, this, [this] { pickCustomer(); });
    connectGuarded(m_partyMenu->findChild<QAction *>(QStringLiteral("PickSupplier")),
                   &QAction::triggered, this, [this] { pickSupplier(); });
}

void InvoiceWindow::search()
{
    MaintenanceWindow::search();
    // Moving in the dialog moves the header list itself; a cancelled search goes back.
    const bool browsing =
        m_headers->active() && !m_headers->isEmpty() && m_headers->state() == DataSetState::Browse;
    const std::optional<InvoiceKey> before =
        browsing ? std::optional(headerKey(*m_headers)) : std::nullopt;

    QueryPick pick(*m_connection, this);
    setUp(pick, m_searchSource, *m_headers, QStringLiteral("OUTVOICE_MASTER"));
    pick.setSqlTail(QStringLiteral("  order by INVOICE_DATE,INVOICE_ID "));
    if (!pick.exec()) {
        if (before && m_headers->state() == DataSetState::Browse &&
            headerKey(*m_headers) != *before)
            m_headers->locate(HeaderKeyFields, {before->billFlag, before->invoiceId});
        return;
    }
    const QVariant billFlag = pick.value(QStringLiteral("BILL_FLAG"));
    const QVariant invoiceId = pick.value(QStringLiteral("INVOICE_ID"));
    m_headers->locate(HeaderKeyFields, {billFlag.toString(), invoiceId.toString()});
}

void InvoiceWindow::showPartyMenu()
{
    m_partyMenu->popup(QCursor::pos());
}

void InvoiceWindow::pickCustomer()
{
    m_searchSource->setDataSet(m_customers.get());
    if (!m_customers->active())
        m_customers->open();
    QueryPick pick(*m_connection, this);
    setUp(pick, m_searchSource, *m_customers, QStringLiteral("CUSTOMER"));
    if (!pick.exec())
        return;
    const QString code = pick.value(QStringLiteral("CUST_ID")).toString();
    // The code is the header's: a browsed header is put into edit for it, under the edit right.
    ensureHeaderEditing();
    m_headers->fieldByName(Column::custId).setAsString(code);
}

void InvoiceWindow::pickSupplier()
{
    if (!m_suppliers->active())
        m_suppliers->open();
    m_searchSource->setDataSet(m_suppliers.get());
    QueryPick pick(*m_connection, this);
    setUp(pick, m_searchSource, *m_suppliers, QStringLiteral("PROVIDER"));
    if (!pick.exec())
        return;
    const QString code = pick.value(QStringLiteral("provider_id")).toString();
    const QString title = pick.value(QStringLiteral("INVO_HEAD")).toString();
    const QString businessNum = pick.value(QStringLiteral("BUSINESS_NUM")).toString();
    ensureHeaderEditing();
    m_pickedSupplier = HeaderChecks::Party{title, businessNum};
    const auto typedAgain = qScopeGuard([this] { m_pickedSupplier.reset(); });
    Field &partyCode = m_headers->fieldByName(Column::custId);
    partyCode.setAsString(code);
}
