#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

// The listeners of one event, called in the order they were added. A listener vetoes by
// throwing (EAbort or any error): the exception leaves the call at once and the listeners after
// it do not run.
// A listener removed during a call (by itself or by another) is not called from then on; it is
// kept, marked removed, until the outermost call ends, so that neither the walk nor a listener
// still running loses its ground. One added during a call runs from the next call on.
template <typename... Args> class Listeners
{
public:
    using Listener = std::function<void(Args...)>;
    using Id = std::uint64_t; // never 0, never reused

    Listeners() = default;
    Listeners(const Listeners &) = delete;
    Listeners &operator=(const Listeners &) = delete;

    Id add(Listener listener)
    {
        m_entries.push_back({++m_lastId, std::move(listener)});
        return m_lastId;
    }

    // An id not (or no longer) in the list is ignored.
    void remove(Id id)
    {
        for (Entry &e : m_entries) {
            if (e.id == id) {
                e.id = 0;
                break;
            }
        }
        dropRemoved();
    }

    bool empty() const
    {
        for (const Entry &e : m_entries)
            if (e.id)
                return false;
        return true;
    }
    explicit operator bool() const { return !empty(); }

    void operator()(Args... args) const
    {
        const Depth depth(*this);
        // Entries are only appended during a call, which moves none of them.
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_entries[i].id)
                m_entries[i].listener(args...);
        }
    }

private:
    struct Entry
    {
        Id id = 0; // 0: removed
        Listener listener;
    };

    // Counts the calls under way, and drops the removed places once the last of them ends,
    // however it ends.
    class Depth
    {
    public:
        explicit Depth(const Listeners &list) : m_list(list) { ++m_list.m_calling; }
        ~Depth()
        {
            --m_list.m_calling;
            m_list.dropRemoved();
        }
        Depth(const Depth &) = delete;
        Depth &operator=(const Depth &) = delete;

    private:
        const Listeners &m_list;
    };

    void dropRemoved() const
    {
        if (m_calling == 0)
            std::erase_if(m_entries, [](const Entry &e) { return e.id == 0; });
    }

    // Calling the list changes nothing a caller sees: the bookkeeping of a call is mutable.
    mutable std::deque<Entry> m_entries;
    mutable int m_calling = 0;
    Id m_lastId = 0;
};

// A listener for as long as this object lives, however the scope ends.
template <typename... Args> class ScopedListener
{
public:
    ScopedListener(Listeners<Args...> &list, typename Listeners<Args...>::Listener listener)
        : m_list(list), m_id(list.add(std::move(listener)))
    {
    }
    ~ScopedListener() { m_list.remove(m_id); }
    ScopedListener(const ScopedListener &) = delete;
    ScopedListener &operator=(const ScopedListener &) = delete;

private:
    Listeners<Args...> &m_list;
    typename Listeners<Args...>::Id m_id;
};
