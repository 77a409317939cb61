#include "invoice/store/ENumberLock.h"

#include "invoice/ModuleState.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceNumbers.h"

namespace ENumberLock {

Draw draw(Connection &connection, const QString &invoiceDate, const QString &dateBoxText)
{
    const QString latest = InvoiceNumbers::latestElectronicDate(connection);
    if (invoiceDate < latest)
        return DateTooEarly{};
    const std::variant<ENumberRange::Taken, ENumberRange::Held> taken = ENumberRange::take(connection, dateBoxText);
    if (const auto *held = std::get_if<ENumberRange::Held>(&taken))
        return RangeHeld{held->currNumer};
    const auto &range = std::get<ENumberRange::Taken>(taken);
    // A range this module took before, for a date the clerk has since changed, is not held for
    // good: the new one replaces it.
    if (holding() && ModuleState::ETakenRange && ModuleState::ETakenRange != range.key)
        ENumberRange::giveBack(connection, *ModuleState::ETakenRange);
    ModuleState::NextENumber = range.number + 1;
    ModuleState::ENumberText = ENumberRange::eightDigits(ModuleState::NextENumber);
    ModuleState::ETakenRange = range.key;
    ModuleState::ELockState = Records::rangeHeld;
    return Proposal{range.prefix + ENumberRange::eightDigits(range.number)};
}

bool holding()
{
    return ModuleState::ELockState == Records::rangeHeld;
}

std::optional<InvoiceSave::RangeRelease> pendingRelease()
{
    if (!holding())
        return std::nullopt;
    return InvoiceSave::RangeRelease{ModuleState::ETakenRange, ModuleState::ENumberText};
}

void released()
{
    ModuleState::ELockState = Records::rangeFree;
    ModuleState::ETakenRange.reset();
}

void giveBack(Connection &connection)
{
    if (!holding())
        return;
    if (ModuleState::ETakenRange)
        ENumberRange::giveBack(connection, *ModuleState::ETakenRange);
    released();
}

} // namespace ENumberLock
