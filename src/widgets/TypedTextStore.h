#pragma once

#include "data/DataSource.h"

#include <QPointer>

#include <functional>
#include <utility>

// A control's part in the post of its data source's set: what the control has typed goes into
// its field first (DataSource::UpdateRecord), and a field that refuses it stops the post. The
// store is listed for as long as the control is bound to the source and lives; a source that
// goes first (a window's sources go before its controls) takes its list with it.
class TypedTextStore
{
public:
    explicit TypedTextStore(std::function<void()> store) : m_store(std::move(store)) {}
    ~TypedTextStore() { bind(nullptr); }
    TypedTextStore(const TypedTextStore &) = delete;
    TypedTextStore &operator=(const TypedTextStore &) = delete;

    void bind(DataSource *source)
    {
        if (m_source)
            m_source->UpdateRecord.remove(m_id);
        m_source = m_store ? source : nullptr;
        m_id = m_source ? m_source->UpdateRecord.add([this](DataSource &) { m_store(); }) : 0;
    }

private:
    std::function<void()> m_store;
    QPointer<DataSource> m_source;
    Listeners<DataSource &>::Id m_id = 0;
};
