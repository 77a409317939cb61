#include "data/RecordSetPrivate.h"

#include "data/DataPacket.h"
#include "data/Errors.h"

// The record set's saved-data file: loading it in place of the set's rows, saving the rows.

void RecordSet::loadFromFile(const QString &path)
{
    // Everything that can fail (reading, matching the fields, converting the values) is done
    // before the set lets go of what it holds, so a bad file leaves it as it was.
    const DataPacket packet = readDataPacket(path);
    const bool takeFields = m_defs.isEmpty();
    if (takeFields)
        setFieldDefs(packet.fields);
    std::vector<std::vector<QVariant>> rows;
    try {
        rows = packetRows(packet);
    } catch (...) {
        if (takeFields)
            setFieldDefs({});
        throw;
    }
    close();
    m_d->store.clear();
    m_d->rows.clear();
    for (const auto &values : rows)
        m_d->rows.push_back(m_d->store.build(values));
    m_state = DataSetState::Browse;
    m_current = m_d->rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_d->rows.empty();
    notifyLayout();
    notifyState();
    doEvent(AfterOpen);
    if (!m_d->rows.empty())
        doEvent(AfterScroll);
}

std::vector<std::vector<QVariant>> RecordSet::packetRows(const DataPacket &packet) const
{
    std::vector<int> columns;
    for (int fieldIndex : m_dataFields) {
        int column = -1;
        for (int c = 0; c < int(packet.fields.size()); ++c)
            if (packet.fields.at(c).name.compare(m_defs.at(fieldIndex).name, Qt::CaseInsensitive) ==
                0)
                column = c;
        if (column < 0)
            throwDataError(DataErrors::FieldNotFound, m_defs.at(fieldIndex).name);
        columns.push_back(column);
    }
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(packet.rows.size()));
    for (const QVariantList &row : packet.rows) {
        std::vector<QVariant> &values = rows.emplace_back(m_dataFields.size());
        for (size_t s = 0; s < columns.size(); ++s)
            values[s] = m_fields[size_t(m_dataFields[s])]->convert(row.value(columns[s]));
    }
    return rows;
}

void RecordSet::saveToFile(const QString &path)
{
    checkActive();
    fetchAll();
    DataPacket packet;
    for (int fieldIndex : m_dataFields)
        packet.fields << m_defs.at(fieldIndex);
    for (RowStore::Row row : m_d->rows) {
        QVariantList values;
        for (int s = 0; s < int(m_dataFields.size()); ++s)
            values << m_d->store.value(row, s);
        packet.rows << values;
    }
    writeDataPacket(path, packet);
}
