/*
 * Reads go by the field's kind: data fields come from the row store or the edit buffer, calculated
 * ones run OnCalcFields afresh on each outside read, and aggregates are worked out together and
 * kept while m_aggregatesValid holds. While OnCalcFields runs, m_calcRow, m_calcFromBuffer and
 * m_calcValues steer fieldValue and calculatedValue to the row being calculated, so the handler
 * reads its fields in the ordinary way. These reads are const yet change that shared state, and a
 * first aggregate read also fetches the rest of the list.
 */
#include "data/RecordSetPrivate.h"

#include "data/Errors.h"

#include <QRegularExpression>

using RecordSetDetail::isTextual;

// The value of a field in the current row or any loaded one: stored, calculated by
// OnCalcFields, or aggregated over every row.

QVariant RecordSet::fieldValue(const Field &field) const
{
    switch (field.kind()) {
    case FieldKind::Aggregate:
        return aggregateValue(field);
    case FieldKind::Calculated:
        return calculatedValue(field);
    case FieldKind::Data:
        break;
    }
    // A calculation reads its own row, not the current one; one made from the buffer goes on to
    // the edit check below.
    if (m_calcRow >= 0 && !m_calcFromBuffer)
        return m_d->store.value(m_d->rows[size_t(m_calcRow)], field.m_dataSlot);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[size_t(field.m_dataSlot)];
    if (m_current < 0 || m_current >= int(m_d->rows.size()))
        return {};
    return m_d->store.value(m_d->rows[size_t(m_current)], field.m_dataSlot);
}

QVariant RecordSet::calculatedValue(const Field &field) const
{
    // Inside OnCalcFields this gives the value gathered so far, null at first; running the handler
    // again here would recurse.
    if (m_calcRow >= 0)
        return m_calcValues[size_t(field.index())];
    if (!active() || !OnCalcFields)
        return {};
    // The row being edited or inserted is calculated from the values it has so far.
    const bool editing = m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    // A row being edited needs no valid index, as its values come from the buffer.
    if (!editing && (m_current < 0 || m_current >= int(m_d->rows.size())))
        return {};
    return computeCalcFields(m_current, editing)[size_t(field.index())];
}

std::vector<QVariant> RecordSet::computeCalcFields(int row, bool fromBuffer) const
{
    // OnCalcFields may read another row through valueAt; the outer calculation resumes after.
    struct Restore
    {
        const RecordSet &set;
        int row;
        bool fromBuffer;
        std::vector<QVariant> values;
        ~Restore()
        {
            set.m_calcRow = row;
            set.m_calcFromBuffer = fromBuffer;
            set.m_calcValues = std::move(values);
        }
    };
    // The outer calculation comes back even when the handler throws. If the handler for row 5 asks
    // for row 4, m_calcRow goes from 5 to 4 and back to 5.
    Restore restore{*this, m_calcRow, m_calcFromBuffer, std::move(m_calcValues)};
    m_calcValues.assign(m_fields.size(), QVariant());
    m_calcRow = row;
    m_calcFromBuffer = fromBuffer;
    OnCalcFields(const_cast<RecordSet &>(*this));
    // The result is taken out before restore's destructor puts the outer values back.
    return std::exchange(m_calcValues, {});
}

QVariant RecordSet::aggregateValue(const Field &field) const
{
    if (!active())
        return {};
    if (!m_aggregatesValid) {
        // An aggregate covers the whole list, so the rows not yet read are needed first.
        const_cast<RecordSet *>(this)->fetchAll();
        // One function over one field name: "sum( AMOUNT )" matches, "SUM(A + B)" throws.
        static const QRegularExpression pattern(
            QStringLiteral("^\\s*(SUM|MIN|MAX|AVG|COUNT)\\s*\\(\\s*(\\w+)\\s*\\)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        for (const auto &f : m_fields) {
            if (f->kind() != FieldKind::Aggregate)
                continue;
            const auto match = pattern.match(f->def().expression);
            if (!match.hasMatch())
                throw DataError(
                    QStringLiteral("Invalid aggregate expression: %1").arg(f->def().expression));
            const QString function = match.captured(1).toUpper();
            const Field &source = fieldByName(match.captured(2));
            // The loop below reads straight from the store, so the source must have a stored slot.
            if (source.m_dataSlot < 0)
                throw DataError(
                    QStringLiteral("Invalid aggregate expression: %1").arg(f->def().expression));
            double sum = 0, min = 0, max = 0;
            qint64 count = 0;
            // Nulls count for nothing: 4, null and 8 give COUNT 2, SUM 12 and AVG 6.
            for (RowStore::Row row : m_d->rows) {
                if (m_d->store.isNull(row, source.m_dataSlot))
                    continue;
                const double v =
                    isTextual(source.dataType()) ? 0 : m_d->store.number(row, source.m_dataSlot);
                // The first value replaces the starting 0, which would otherwise be the minimum of
                // 4 and 8.
                min = count ? std::min(min, v) : v;
                max = count ? std::max(max, v) : v;
                sum += v;
                ++count;
            }
            QVariant result;
            // Without any values COUNT is 0 and the others are null.
            if (function == QLatin1String("COUNT"))
                result = count;
            else if (count == 0)
                result = QVariant();
            else if (function == QLatin1String("SUM"))
                result = sum;
            else if (function == QLatin1String("MIN"))
                result = min;
            else if (function == QLatin1String("MAX"))
                result = max;
            else
                result = sum / double(count);
            m_aggregates[size_t(f->index())] = result;
        }
        // Set only after every aggregate succeeded, so a bad expression throws again on the next
        // read.
        m_aggregatesValid = true;
    }
    return m_aggregates[size_t(field.index())];
}

QVariant RecordSet::valueAt(int row, int fieldIndex)
{
    // Comes before the range check, which must see the rows as they stand after it.
    ensureRow(row);
    if (row < 0 || row >= int(m_d->rows.size()))
        return {};
    const Field &f = field(fieldIndex);
    switch (f.kind()) {
    case FieldKind::Data:
        // The stored value, even for a row being edited: the buffer is not consulted.
        return m_d->store.value(m_d->rows[size_t(row)], f.m_dataSlot);
    case FieldKind::Aggregate:
        return aggregateValue(f);
    case FieldKind::Calculated:
        if (!OnCalcFields)
            return {};
        return computeCalcFields(row)[size_t(fieldIndex)];
    }
    return {};
}
