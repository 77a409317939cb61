// The print command (F2): the suite's report program prints; the invoice window asks its open
// window to show the current invoice, or starts it with the invoice's number. An electronic
// invoice that this window has handed over before is asked for as a reprint: its proof slip was
// printed then, and only one original may be.
#include "invoice/window/InvoiceWindow.h"

#include "data/HostFolder.h"
#include "data/RecordSet.h"
#include "invoice/commands/ReportHandOff.h"
#include "widgets/MessageBoxes.h"

void InvoiceWindow::print()
{
    MaintenanceWindow::print();
    const bool current = m_headers->active() &&
                         (!m_headers->isEmpty() || m_headers->state() == DataSetState::Insert);
    const QString invoiceId =
        current ? m_headers->fieldByName(Column::invoiceId).asString() : QString();
    const QString billFlag =
        current ? m_headers->fieldByName(Column::billFlag).asString() : QString();
    const ReportHandOff::Result result = ReportHandOff::start(
        HostFolder(), formName(), {invoiceId, m_proofReprints.isReprint(invoiceId, billFlag)});
    switch (result.outcome) {
    case ReportHandOff::Outcome::Shown:
    case ReportHandOff::Outcome::Started:
        m_proofReprints.handedOver(invoiceId, billFlag);
        return;
    case ReportHandOff::Outcome::Busy:
        MessageBoxes::skinned(
            MessageBoxes::Kind::Warning,
            QStringLiteral("報表視窗正在忙，無法改顯示這張發票。請先完成報表視窗裡的工作"
                           "（例如關閉列印對話框），再按一次列印F2"),
            this);
        return;
    case ReportHandOff::Outcome::Missing:
        MessageBoxes::skinned(MessageBoxes::Kind::Warning,
                              QStringLiteral("找不到報表程式 %1..!").arg(result.program), this);
        return;
    case ReportHandOff::Outcome::NotStarted:
        MessageBoxes::skinned(MessageBoxes::Kind::Warning,
                              QStringLiteral("報表程式無法啟動 %1..!").arg(result.program), this);
        return;
    }
}
