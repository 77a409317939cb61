// The maintenance window's status line: the main record set's state, and beside it whatever
// a derived window has to say (how much of a long list has come in).
#include "frame/MaintenanceWindow.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"

#include <QLabel>

void MaintenanceWindow::onStateChange()
{
    const RecordSet *set = m_mainSource->dataSet();
    if (!set)
        return;
    switch (set->state()) {
    case DataSetState::Browse:
        m_stateText = QStringLiteral("資料檢視狀態...");
        break;
    case DataSetState::Edit:
        m_stateText = QStringLiteral("資料編輯狀態...");
        break;
    case DataSetState::Insert:
        m_stateText = QStringLiteral("資料新增狀態...");
        break;
    case DataSetState::Inactive:
        return;
    }
    showStatus();
}

void MaintenanceWindow::setStatusExtra(const QString &text)
{
    m_statusExtra = text;
    showStatus();
}

void MaintenanceWindow::showStatus()
{
    m_statusLine->setText(m_statusExtra.isEmpty()
                              ? m_stateText
                              : m_stateText + QStringLiteral("    ") + m_statusExtra);
}
