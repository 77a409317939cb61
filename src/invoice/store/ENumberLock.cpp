#include "invoice/store/ENumberLock.h"

#include "data/LogCategories.h"
#include "invoice/model/Records.h"
#include "invoice/store/InvoiceNumbers.h"

std::optional<Refusal> ENumberLock::rangeRefusal(Connection &connection, const QString &date)
{
    // No range row matched the date at G: nothing is held, whatever the module's state says.
    if (!m_takenRange) {
        qCDebug(lcNumbers, "no range row was held for %s", qUtf8Printable(m_drawnNumber));
        return Refusal{QStringLiteral("鎖定已被解除,請確認網路無他人登錄....!")};
    }
    const std::optional<ENumberRange::Row> row = ENumberRange::readRow(connection, *m_takenRange);
    if (!row || row->state != Records::rangeHeld) {
        qCDebug(lcNumbers, "range %s %s was freed by someone else",
                qUtf8Printable(m_takenRange->eword), qUtf8Printable(m_takenRange->iniDate));
        // Not ours any more: neither the next G nor F9 may free it again, for it may be
        // another workstation's by now.
        released();
        return Refusal{rangeLostText};
    }
    if (!row->encloses(date))
        return Refusal{
            QStringLiteral("發票日期不在取號字軌的期間(%1~%2)內,請改回日期或再按G重新取號..!")
                .arg(row->key.iniDate, row->endDate)};
    return std::nullopt;
}

ENumberLock::Draw ENumberLock::draw(Connection &connection, const QString &date)
{
    const QString latest = InvoiceNumbers::latestElectronicDate(connection);
    if (date < latest) {
        qCDebug(lcNumbers, "no number for %s: the latest electronic invoice is of %s",
                qUtf8Printable(date), qUtf8Printable(latest));
        return DateTooEarly{};
    }
    // The range this module holds goes back before another is taken, so that no range is
    // left held by nobody; a second press on the same range is refused as any held range is.
    if (holding()) {
        const std::optional<ENumberRange::Row> wanted = ENumberRange::readRow(connection, date);
        if (wanted && m_takenRange == wanted->key) {
            qCDebug(lcNumbers, "range %s is held by this module already",
                    qUtf8Printable(wanted->key.eword));
            return RangeHeld{wanted->currNumer};
        }
        giveBack(connection);
    }
    const std::variant<ENumberRange::Taken, ENumberRange::Held> taken =
        ENumberRange::take(connection, date);
    if (const auto *held = std::get_if<ENumberRange::Held>(&taken)) {
        qCDebug(lcNumbers, "the range of %s is held elsewhere, at %s", qUtf8Printable(date),
                qUtf8Printable(held->currNumer));
        return RangeHeld{held->currNumer};
    }
    const auto &range = std::get<ENumberRange::Taken>(taken);
    const QString invoiceId = range.prefix + ENumberRange::eightDigits(range.number);
    // A number stored already (typed by hand, or the range's number set back) would be handed
    // out twice: the range goes back and the clerk learns which number blocks it.
    if (range.key && InvoiceNumbers::isStored(connection, invoiceId)) {
        ENumberRange::giveBack(connection, *range.key);
        qCDebug(lcNumbers, "%s is stored already: range %s given back", qUtf8Printable(invoiceId),
                qUtf8Printable(range.key->eword));
        return NumberStored{invoiceId};
    }
    m_nextNumberText = ENumberRange::eightDigits(range.number + 1);
    m_takenRange = range.key;
    m_drawnNumber = invoiceId;
    m_lockState = Records::rangeHeld;
    qCDebug(lcNumbers, "drew %s for %s, holding range %s", qUtf8Printable(invoiceId),
            qUtf8Printable(date), range.key ? qUtf8Printable(range.key->eword) : "(no row)");
    return Proposal{invoiceId};
}

bool ENumberLock::isIssued(const std::optional<InvoiceKey> &storedKey)
{
    return storedKey && Records::isElectronicKind(storedKey->billFlag);
}

std::optional<Refusal> ENumberLock::refusalBeforePost(Connection &connection,
                                                      const PostedHeader &header)
{
    if (isIssued(header.storedKey)) {
        if (header.key != *header.storedKey)
            return Refusal{QStringLiteral("已開立的電子發票不可變更發票號碼或類別..!")};
        return std::nullopt; // its number was issued long ago: no range is needed to post it
    }
    const bool drawnNumber = holding() && header.key.invoiceId == m_drawnNumber;
    if (!Records::isElectronicKind(header.key.billFlag)) {
        if (drawnNumber)
            return Refusal{QStringLiteral("G取得的電子發票號碼只能用於電子發票..!")};
        return std::nullopt;
    }
    if (!holding())
        return Refusal{QStringLiteral("電子發票號碼須按G取號..!")};
    if (!drawnNumber)
        return Refusal{QStringLiteral("電子發票號碼須按G取號(本次取得 %1)..!").arg(m_drawnNumber)};
    return rangeRefusal(connection, header.date);
}

bool ENumberLock::holding() const
{
    return m_lockState == Records::rangeHeld;
}

std::optional<InvoiceSave::RangeRelease> ENumberLock::pendingRelease(const InvoiceKey &posted) const
{
    if (!holding())
        return std::nullopt;
    const bool used =
        Records::isElectronicKind(posted.billFlag) && posted.invoiceId == m_drawnNumber;
    return InvoiceSave::RangeRelease{m_takenRange, m_nextNumberText, used};
}

void ENumberLock::released()
{
    if (holding())
        qCDebug(lcNumbers, "this module holds no range now (drawn: %s)",
                qUtf8Printable(m_drawnNumber));
    m_lockState = Records::rangeFree;
    m_takenRange.reset();
    m_drawnNumber.clear();
}

std::optional<ENumberRange::Key> ENumberLock::abandon()
{
    const std::optional<ENumberRange::Key> range = holding() ? m_takenRange : std::nullopt;
    if (range)
        qCDebug(lcNumbers, "range %s %s abandoned: the books cannot be reached",
                qUtf8Printable(range->eword), qUtf8Printable(range->iniDate));
    released();
    return range;
}

void ENumberLock::giveBack(Connection &connection)
{
    if (!holding())
        return;
    if (m_takenRange)
        ENumberRange::giveBack(connection, *m_takenRange);
    released();
}
