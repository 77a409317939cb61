#pragma once

#include "invoice/model/Records.h"

#include <QSet>
#include <QString>

#include <utility>

// The electronic invoices (number, voucher kind) a window has handed to the report program:
// each one's proof slip was printed then, and only one original may be, so a later print of it
// is a reprint. A paper invoice has no proof and is never one.
class ProofReprints
{
public:
    bool isReprint(const QString &invoiceId, const QString &billFlag) const
    {
        return m_handed.contains({invoiceId, billFlag});
    }
    void handedOver(const QString &invoiceId, const QString &billFlag)
    {
        if (Records::isElectronicKind(billFlag))
            m_handed.insert({invoiceId, billFlag});
    }

private:
    QSet<std::pair<QString, QString>> m_handed;
};
