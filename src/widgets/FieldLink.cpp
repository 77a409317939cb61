/*
 * Connects a control to a field that is looked up by name on each use, so no field pointer
 * outlives a closed or replaced set. Notices from the source become showRequested, and startEdit
 * carries the control's wish to edit the other way.
 */
#include "widgets/FieldLink.h"

#include "data/RecordSet.h"
#include "widgets/UserEntry.h"

#include <QWidget>

FieldLink::FieldLink(QWidget *control, std::function<void()> storeTyped)
    : QObject(control), m_control(control), m_typedTextStore(std::move(storeTyped))
{
}

void FieldLink::bind(DataSource *source, const QString &fieldName)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_fieldName = fieldName;
    if (m_source) {
        // A null field means the notice is not about one field, so the control shows its value
        // again; a change to another field is ignored.
        connect(m_source, &DataSource::dataChanged, this, [this](Field *changed) {
            if (!changed || changed == field())
                Q_EMIT showRequested();
        });
        connect(m_source, &DataSource::layoutChanged, this, &FieldLink::showRequested);
        connect(m_source, &DataSource::stateChanged, this, &FieldLink::showRequested);
    }
    m_typedTextStore.bind(source);
    Q_EMIT showRequested();
}

Field *FieldLink::field() const
{
    if (!m_source || !m_source->dataSet() || !m_source->dataSet()->active())
        return nullptr;
    return m_source->dataSet()->findField(m_fieldName);
}

bool FieldLink::editing() const
{
    const RecordSet *set = m_source ? m_source->dataSet() : nullptr;
    return set && (set->state() == DataSetState::Edit || set->state() == DataSetState::Insert);
}

bool FieldLink::startEdit()
{
    // Stays false when the guarded call ends before the assignment, so a failed edit counts as
    // refused.
    bool editing = false;
    if (m_source && field())
        runUserEntry([&] { editing = m_source->edit(); }, m_control);
    // A refused edit leaves the control showing the field's value again.
    if (!editing)
        Q_EMIT showRequested();
    return editing;
}
