#include "data/DataSource.h"

#include "data/RecordSet.h"

#include <algorithm>

DataSource::DataSource(RecordSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    // Quietly: the handlers may belong to a window that is half destroyed by now.
    detach();
}

void DataSource::detach()
{
    if (!m_dataSet)
        return;
    auto &sources = m_dataSet->m_sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    m_dataSet = nullptr;
}

void DataSource::setDataSet(RecordSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    detach();
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    layoutChangedNotice();
    stateChangedNotice();
}

bool DataSource::edit()
{
    if (!m_dataSet || !m_dataSet->active())
        return false;
    const DataSetState state = m_dataSet->state();
    if (state == DataSetState::Edit || state == DataSetState::Insert)
        return true;
    if (!m_autoEdit)
        return false;
    BeforeAutoEdit(*this);
    m_dataSet->edit();
    return true;
}

void DataSource::stateChangedNotice()
{
    Q_EMIT stateChanged();
}

void DataSource::dataChangedNotice(Field *field)
{
    Q_EMIT dataChanged(field);
}

void DataSource::layoutChangedNotice()
{
    Q_EMIT layoutChanged();
    dataChangedNotice(nullptr);
}

void DataSource::rowsAppendedNotice(int first, int count)
{
    Q_EMIT rowsAppended(first, count);
}

void DataSource::rowsInsertedNotice(int first, int count)
{
    Q_EMIT rowsInserted(first, count);
}

void DataSource::updateRecordNotice()
{
    UpdateRecord(*this);
}
