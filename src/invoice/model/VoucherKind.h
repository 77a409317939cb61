#pragma once

#include "invoice/model/Records.h"

// BILL_FLAG holds the whole item text of the voucher kind; its first character is the code, and
// "6" is the electronic invoice.
inline bool isElectronicKind(const QString &billFlag)
{
    return billFlag.startsWith(Records::electronicKindCode);
}
