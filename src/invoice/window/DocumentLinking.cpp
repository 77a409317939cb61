// The invoice window's linked sales documents: "交易單據查詢" lists the party's documents that
// no invoice covers yet, the clerk ticks them in the pick window, and a second after it closed
// the ticked ones become rows of the header's linked documents. The rows reach the books with
// the header's save.
#include "invoice/window/InvoiceWindow.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "invoice/details/DocumentCandidates.h"
#include "invoice/details/DocumentPickWindow.h"
#include "invoice/model/Records.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QPushButton>
#include <QTimer>

void InvoiceWindow::wireDocumentLinking()
{
    m_attachTimer = new QTimer(this);
    m_attachTimer->setObjectName(QStringLiteral("Timer2"));
    m_attachTimer->setSingleShot(true);
    m_attachTimer->setInterval(1000);
    connectGuarded(m_attachTimer, &QTimer::timeout, this, [this] { attachPickedDocuments(); });
    connectGuarded(m_linkDocumentsButton, &QPushButton::clicked, this, [this] { pickDocuments(); });

    m_linkedDocuments->OnNewRecord.add([this](RecordSet &set) {
        set.fieldByName(QStringLiteral("BILLID")).setAsString(m_headers->fieldByName(QStringLiteral("BILLID")).asString());
    });
    // The linked documents are stored only with the header, and a browsed header reloads them at
    // the next move: a change to them puts the header into edit first, as a change to a line does.
    m_linkedDocumentSource->BeforeAutoEdit.add([this](DataSource &) { ensureHeaderEditing(); });
    m_linkedDocuments->BeforeInsert.add([this](RecordSet &) { ensureHeaderEditing(); });
    m_linkedDocuments->BeforeDelete.add([this](RecordSet &) { ensureHeaderEditing(); });
}

void InvoiceWindow::pickDocuments()
{
    // A pick confirmed less than a second ago is attached before the list is filled anew.
    if (m_attachTimer->isActive())
        attachPickedDocuments();
    const QString partyCode = m_headers->fieldByName(QStringLiteral("CUST_ID")).asString();
    DocumentCandidates::list(*m_candidateDocuments, *m_documentPickList, partyCode);
    DocumentPickWindow window(m_documentPickSource, this);
    if (!window.execute())
        return;
    m_attachTarget = headerIdentity();
    m_attachTimer->start();
}

void InvoiceWindow::attachPickedDocuments()
{
    m_attachTimer->stop();
    if (DocumentCandidates::pickedCount(*m_documentPickList) == 0)
        return;
    // The documents were picked for the header of that moment; the clerk may have moved on.
    if (headerIdentity() != m_attachTarget) {
        MessageBoxes::skinned(MessageBoxes::Kind::Warning, QStringLiteral("發票已變更, 勾選的單據未加入..!"), this);
        return;
    }
    DocumentCandidates::attach(*m_documentPickList, *m_linkedDocuments, *m_headers);
}

QString InvoiceWindow::headerIdentity() const
{
    if (!m_headers->active() || (m_headers->isEmpty() && m_headers->state() != DataSetState::Insert))
        return QString();
    const QString stamp = m_headers->fieldByName(QStringLiteral("BILLID")).asString();
    if (!stamp.isEmpty())
        return stamp;
    return m_headers->fieldByName(QStringLiteral("INVOICE_ID")).asString() + u'\n' +
           m_headers->fieldByName(QStringLiteral("BILL_FLAG")).asString();
}
