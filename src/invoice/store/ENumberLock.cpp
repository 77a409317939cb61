#include "invoice/store/ENumberLock.h"

#include "invoice/ModuleState.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceNumbers.h"

namespace ENumberLock {

namespace {

bool isElectronic(const QString &billFlag)
{
    return billFlag.startsWith(Records::electronicKindCode);
}

// What the range taken says before a drawn number is posted under `date`.
std::optional<QString> rangeRefusal(Connection &connection, const QString &date)
{
    // No range row matched the date at G: nothing is held, whatever the module's state says.
    if (!ModuleState::ETakenRange)
        return QStringLiteral("鎖定已被解除,請確認網路無他人登錄....!");
    const std::optional<ENumberRange::Row> row = ENumberRange::readRow(connection, *ModuleState::ETakenRange);
    if (!row || row->state != Records::rangeHeld) {
        // Not ours any more: neither the next G nor F9 may free it again, for it may be
        // another workstation's by now.
        released();
        return rangeLostText;
    }
    if (!row->encloses(date))
        return QStringLiteral("發票日期不在取號字軌的期間(%1~%2)內,請改回日期或再按G重新取號..!")
            .arg(row->key.iniDate, row->endDate);
    return std::nullopt;
}

} // namespace

Draw draw(Connection &connection, const QString &date)
{
    const QString latest = InvoiceNumbers::latestElectronicDate(connection);
    if (date < latest)
        return DateTooEarly{};
    // The range this module holds goes back before another is taken, so that no range is
    // left held by nobody; a second press on the same range is refused as any held range is.
    if (holding()) {
        const std::optional<ENumberRange::Row> wanted = ENumberRange::readRow(connection, date);
        if (wanted && ModuleState::ETakenRange == wanted->key)
            return RangeHeld{wanted->currNumer};
        giveBack(connection);
    }
    const std::variant<ENumberRange::Taken, ENumberRange::Held> taken = ENumberRange::take(connection, date);
    if (const auto *held = std::get_if<ENumberRange::Held>(&taken))
        return RangeHeld{held->currNumer};
    const auto &range = std::get<ENumberRange::Taken>(taken);
    const QString invoiceId = range.prefix + ENumberRange::eightDigits(range.number);
    // A number stored already (typed by hand, or the range's number set back) would be handed
    // out twice: the range goes back and the clerk learns which number blocks it.
    if (range.key && InvoiceNumbers::isStored(connection, invoiceId)) {
        ENumberRange::giveBack(connection, *range.key);
        return NumberStored{invoiceId};
    }
    ModuleState::NextENumber = range.number + 1;
    ModuleState::ENumberText = ENumberRange::eightDigits(ModuleState::NextENumber);
    ModuleState::ETakenRange = range.key;
    ModuleState::EDrawnNumber = invoiceId;
    ModuleState::ELockState = Records::rangeHeld;
    return Proposal{invoiceId};
}

bool isIssued(const std::optional<InvoiceKey> &storedKey)
{
    return storedKey && isElectronic(storedKey->billFlag);
}

std::optional<QString> refusalBeforePost(Connection &connection, const PostedHeader &header)
{
    if (isIssued(header.storedKey)) {
        if (header.key != *header.storedKey)
            return QStringLiteral("已開立的電子發票不可變更發票號碼或類別..!");
        return std::nullopt; // its number was issued long ago: no range is needed to post it
    }
    const bool drawnNumber = holding() && header.key.invoiceId == ModuleState::EDrawnNumber;
    if (!isElectronic(header.key.billFlag)) {
        if (drawnNumber)
            return QStringLiteral("G取得的電子發票號碼只能用於電子發票..!");
        return std::nullopt;
    }
    if (!holding())
        return QStringLiteral("電子發票號碼須按G取號..!");
    if (!drawnNumber)
        return QStringLiteral("電子發票號碼須按G取號(本次取得 %1)..!").arg(ModuleState::EDrawnNumber);
    return rangeRefusal(connection, header.date);
}

bool holding()
{
    return ModuleState::ELockState == Records::rangeHeld;
}

std::optional<InvoiceSave::RangeRelease> pendingRelease(const InvoiceKey &posted)
{
    if (!holding())
        return std::nullopt;
    const bool used = isElectronic(posted.billFlag) && posted.invoiceId == ModuleState::EDrawnNumber;
    return InvoiceSave::RangeRelease{ModuleState::ETakenRange, ModuleState::ENumberText, used};
}

void released()
{
    ModuleState::ELockState = Records::rangeFree;
    ModuleState::ETakenRange.reset();
    ModuleState::EDrawnNumber.clear();
}

std::optional<ENumberRange::Key> abandon()
{
    const std::optional<ENumberRange::Key> range = holding() ? ModuleState::ETakenRange : std::nullopt;
    released();
    return range;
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
