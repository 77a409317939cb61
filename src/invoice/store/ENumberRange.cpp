/*
 * Reads, takes and frees rows of EINVOICE_WORD, with the STATE column of the row itself as the
 * lock between workstations. A caller first takes a range by date and gets the row's key back;
 * that key is then what frees it, either unchanged or with a new next number. Nothing is
 * remembered here between calls, so the caller has to keep the key and give it back.
 */
#include "invoice/store/ENumberRange.h"

#include "data/Errors.h"
#include "data/LogCategories.h"
#include "data/Statement.h"
#include "invoice/model/Records.h"

namespace ENumberRange {

namespace {

Row rowOf(const Statement &query)
{
    // Values are read by position, so this order must follow the select list in rowColumns.
    return Row{{query.value(0).toString(), query.value(1).toString()},
               query.value(2).toString(),
               query.value(3).toString(),
               query.value(4).toString()};
}

const QString rowColumns =
    QStringLiteral("select EWORD, INI_DATE, CURR_NUMER, STATE, END_DATE from EINVOICE_WORD");

// The key of one range row as the parameters :EWORD and :INI_DATE.
void bindKey(Statement &statement, const Key &key)
{
    // The machine is the same for every range, which is why Key does not carry it; whereKey needs
    // all three parameters.
    statement.setParam(QStringLiteral("MCH_NO"), Records::rangeMachine);
    statement.setParam(QStringLiteral("EWORD"), key.eword);
    statement.setParam(QStringLiteral("INI_DATE"), key.iniDate);
}
const QString whereKey =
    QStringLiteral("where MCH_NO = :MCH_NO and EWORD = :EWORD and INI_DATE = :INI_DATE");

// Another transaction changed the row between our read and our update: the engine refuses
// the update rather than evaluating it again.
bool isUpdateConflict(const DataError &error)
{
    // Recognised by the engine's message text alone; an error with other wording is rethrown by
    // take instead of starting another round.
    return error.text().contains(QLatin1String("update conflicts with concurrent update")) ||
           error.text().contains(QLatin1String("deadlock"));
}

// The first row the query reads, or none.
std::optional<Row> firstRow(Statement &query)
{
    query.open();
    if (!query.next())
        return std::nullopt;
    Row row = rowOf(query);
    query.close();
    return row;
}

} // namespace

std::optional<Row> readRow(Connection &connection, const QString &date)
{
    Statement query(connection);
    query.add(rowColumns);
    // Both ends count: a row from 2024/03/01 to 2024/04/30 is found for 2024/04/30 but not for
    // 2024/05/01.
    query.add(QStringLiteral(
        "where MCH_NO = :MCH_NO and INI_DATE <= :THE_DATE and END_DATE >= :THE_DATE"));
    query.setParam(QStringLiteral("MCH_NO"), Records::rangeMachine);
    query.setParam(QStringLiteral("THE_DATE"), date);
    return firstRow(query);
}

std::optional<Row> readRow(Connection &connection, const Key &key)
{
    Statement query(connection);
    query.add(rowColumns);
    query.add(whereKey);
    bindKey(query, key);
    return firstRow(query);
}

int numberOf(const QString &text)
{
    // "00000120" gives 120; empty text, letters or a value too large for an int give 0.
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString eightDigits(qint64 number)
{
    // 42 becomes "00000042". Eight is a minimum width, so 100000000 keeps its nine digits.
    return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

std::variant<Taken, Held> take(Connection &connection, const QString &date)
{
    // Each lost race means another workstation took or renumbered the range in between; a
    // few rounds settle it, and a range that keeps moving is reported as held.
    QString lastSeen;
    for (int round = 0; round < 5; ++round) {
        const std::optional<Row> row = readRow(connection, date);
        // With no key and number 0, ENumberLock::draw proposes "00000000" and keeps "00000001" as
        // the next number, which InvoiceSave::save answers with NumberAnomaly.
        if (!row)
            return Taken{};
        if (row->state == Records::rangeHeld)
            return Held{row->currNumer};
        lastSeen = row->currNumer;

        Statement update(connection);
        update.add(QStringLiteral("update EINVOICE_WORD set STATE = :HELD"));
        update.add(whereKey);
        // The null-aware comparisons let a row with a null STATE count as free and a null
        // CURR_NUMER match itself; with plain <> and = such a row could never be taken.
        update.add(QStringLiteral(
            "and STATE is distinct from :HELD and CURR_NUMER is not distinct from :CURR_NUMER"));
        update.setParam(QStringLiteral("HELD"), Records::rangeHeld);
        bindKey(update, row->key);
        update.setParam(QStringLiteral("CURR_NUMER"),
                        row->currNumer.isNull() ? QVariant() : QVariant(row->currNumer));
        // Stays 0 when the update hits a conflict, so a conflict and an update that matched no row
        // both lead to another round. If two workstations read 00000120 as free, one update counts
        // 1 row and the other 0.
        qint64 taken = 0;
        try {
            taken = update.execute();
        } catch (const DataError &error) {
            if (!isUpdateConflict(error))
                throw;
            qCWarning(lcNumbers, "another workstation took range %s first: %s",
                      qUtf8Printable(row->key.eword), error.what());
        }
        if (taken > 0) {
            qCDebug(lcNumbers, "range %s %s taken (STATE E) at %s", qUtf8Printable(row->key.eword),
                    qUtf8Printable(row->key.iniDate), qUtf8Printable(row->currNumer));
            return Taken{row->key, row->prefix(), numberOf(row->currNumer)};
        }
    }
    // Five rounds were lost although each read found the range free, so the number last read is
    // reported.
    return Held{lastSeen};
}

namespace {

// Frees a held range, recording the next number when one is given.
bool freeRange(Connection &connection, const Key &key, const std::optional<QString> &nextNumber)
{
    Statement update(connection);
    update.add(QStringLiteral("update EINVOICE_WORD set STATE = :FREE") +
               (nextNumber ? QStringLiteral(", CURR_NUMER = :CURR_NUMER") : QString()));
    update.add(whereKey);
    // This tests that the range is held, not by whom, so a caller that learns its hold was lost
    // must forget the key, as ENumberLock does in released.
    update.add(QStringLiteral("and STATE = :HELD"));
    update.setParam(QStringLiteral("FREE"), Records::rangeFree);
    update.setParam(QStringLiteral("HELD"), Records::rangeHeld);
    if (nextNumber)
        update.setParam(QStringLiteral("CURR_NUMER"), *nextNumber);
    bindKey(update, key);
    const bool freed = update.execute() > 0;
    // Kept in a variable because the log calls below use its raw pointer.
    const QByteArray range = QString(key.eword + u' ' + key.iniDate).toUtf8();
    if (!freed)
        qCDebug(lcNumbers, "range %s was not held: nothing freed", range.constData());
    else if (nextNumber)
        qCDebug(lcNumbers, "range %s released (STATE B), next number %s", range.constData(),
                qUtf8Printable(*nextNumber));
    else
        qCDebug(lcNumbers, "range %s given back unused (STATE B)", range.constData());
    return freed;
}

} // namespace

bool giveBack(Connection &connection, const Key &key)
{
    return freeRange(connection, key, std::nullopt);
}

bool release(Connection &connection, const Key &key, const QString &nextNumber)
{
    // InvoiceSave::save calls this before its inserts and stops with RangeNotHeld on false, so the
    // number advances only together with the invoice that used it.
    return freeRange(connection, key, nextNumber);
}

QList<Row> heldRows(Connection &connection)
{
    Statement query(connection);
    query.add(rowColumns);
    query.add(QStringLiteral("where MCH_NO = :MCH_NO and STATE = :HELD order by INI_DATE, EWORD"));
    query.setParam(QStringLiteral("MCH_NO"), Records::rangeMachine);
    query.setParam(QStringLiteral("HELD"), Records::rangeHeld);
    query.open();
    QList<Row> rows;
    while (query.next())
        rows << rowOf(query);
    return rows;
}

} // namespace ENumberRange
