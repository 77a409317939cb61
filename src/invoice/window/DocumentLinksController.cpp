// The invoice window's linked sales documents: the pick, the attach a second later, and the
// stamp of the header a new link carries.
#include "invoice/window/DocumentLinksController.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "invoice/details/DocumentCandidates.h"
#include "invoice/details/DocumentPickWindow.h"
#include "invoice/model/Records.h"
#include "widgets/MessageBoxes.h"
#include "widgets/UserEntry.h"

#include <QPushButton>
#include <QTimer>

DocumentLinksController::DocumentLinksController(QWidget *window, Sets sets, Sources sources,
                                                 QPushButton *linkDocumentsButton)
    : m_window(window), m_sets(sets), m_sources(sources)
{
    m_attachTimer = new QTimer(window);
    m_attachTimer->setObjectName(QStringLiteral("Timer2"));
    m_attachTimer->setSingleShot(true);
    m_attachTimer->setInterval(1000);
    connectGuarded(m_attachTimer, &QTimer::timeout, window, [this] { attachPickedDocuments(); });
    connectGuarded(linkDocumentsButton, &QPushButton::clicked, window, [this] { pickDocuments(); });
}

void DocumentLinksController::setNewLinkDefaults()
{
    m_sets.linkedDocuments.fieldByName(Column::billId)
        .setAsString(m_sets.headers.fieldByName(Column::billId).asString());
}

void DocumentLinksController::pickDocuments()
{
    // A pick confirmed less than a second ago is attached before the list is filled anew.
    if (m_attachTimer->isActive())
        attachPickedDocuments();
    const QString partyCode = m_sets.headers.fieldByName(Column::custId).asString();
    DocumentCandidates::list(m_sets.candidateDocuments, m_sets.documentPickList, partyCode);
    DocumentPickWindow window(m_sources.documentPick, m_window);
    if (!window.execute())
        return;
    m_attachTarget = headerIdentity();
    m_attachTimer->start();
}

void DocumentLinksController::attachPickedDocuments()
{
    m_attachTimer->stop();
    if (DocumentCandidates::pickedCount(m_sets.documentPickList) == 0)
        return;
    // The documents were picked for the header of that moment; the clerk may have moved on.
    if (headerIdentity() != m_attachTarget) {
        MessageBoxes::skinned(MessageBoxes::Kind::Warning,
                              QStringLiteral("發票已變更, 勾選的單據未加入..!"), m_window);
        return;
    }
    DocumentCandidates::attach(m_sets.documentPickList, m_sets.linkedDocuments, m_sets.headers);
}

QString DocumentLinksController::headerIdentity() const
{
    if (!m_sets.headers.active() ||
        (m_sets.headers.isEmpty() && m_sets.headers.state() != DataSetState::Insert))
        return QString();
    const QString stamp = m_sets.headers.fieldByName(Column::billId).asString();
    if (!stamp.isEmpty())
        return stamp;
    return m_sets.headers.fieldByName(Column::invoiceId).asString() + u'\n' +
           m_sets.headers.fieldByName(Column::billFlag).asString();
}
