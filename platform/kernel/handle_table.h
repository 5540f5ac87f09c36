// A table of 16-bit handles, each naming one stored object.
//
// The platform hands out handles because the programs keep them in 16-bit
// fields; the objects themselves are ordinary C++ values owned by the table, so
// removing a handle destroys (or hands back) what it named. Global and local
// memory use it now; windows and GDI objects are meant to use it too.
//
// A table spells its handles after a layout: the first value and the distance
// between values, so that handles of different tables can be kept apart by
// their low bits (a local handle given to a global call then names nothing).
// Handle 0 is never used: it is every classic call's failure result.
//
// Freed handles are reused, so a program that allocates and frees forever does
// not run out of 16-bit values, but not at once: a freed handle waits in a FIFO
// until `reuse_delay` more handles have been freed after it. A stale handle
// kept by mistake therefore names nothing for a while instead of silently
// naming the very next object. Only when the table is full does a waiting
// handle come back early.
#pragma once

#include "types.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace kv {

struct HandleLayout {
    WORD first_handle = 1;
    WORD step = 1;
    // The most handles that may live at once.
    std::size_t capacity = 0xFFFF;
    // How many other handles must be freed after a handle before it is handed
    // out again (unless the table is full).
    std::size_t reuse_delay = 0;
};

template <typename T> class HandleTable {
public:
    explicit HandleTable(HandleLayout layout)
        : m_layout(layout)
    {
        assert(layout.first_handle != 0 && "handle 0 is the failure result");
        assert(layout.step != 0 && layout.capacity != 0);
        assert(layout.first_handle + static_cast<std::uint64_t>(layout.step) * (layout.capacity - 1) <= 0xFFFFu
            && "every handle of the layout fits 16 bits");
    }

    [[nodiscard]] const HandleLayout& layout() const { return m_layout; }
    [[nodiscard]] std::size_t size() const { return m_live_count; }
    [[nodiscard]] std::size_t capacity() const { return m_layout.capacity; }
    [[nodiscard]] bool full() const { return m_live_count == m_layout.capacity; }

    // Stores value under a handle; returns 0 (and drops value) when the table is full.
    [[nodiscard]] WORD insert(T value)
    {
        std::size_t index = 0;
        bool waited_long_enough = m_freed.size() > m_layout.reuse_delay;
        if (waited_long_enough || (m_slots.size() == m_layout.capacity && !m_freed.empty())) {
            index = m_freed.front();
            m_freed.pop_front();
        } else if (m_slots.size() < m_layout.capacity) {
            index = m_slots.size();
            m_slots.emplace_back();
        } else {
            return 0;
        }
        m_slots[index].emplace(std::move(value));
        ++m_live_count;
        return handle_of(index);
    }

    // The object a handle names, or null for 0, a freed handle or a value the
    // layout never hands out.
    [[nodiscard]] T* find(WORD handle)
    {
        std::optional<std::size_t> index = index_of(handle);
        if (!index || !m_slots[*index])
            return nullptr;
        return &*m_slots[*index];
    }
    [[nodiscard]] const T* find(WORD handle) const { return const_cast<HandleTable*>(this)->find(handle); }

    // Removes the object and hands it back; nullopt when the handle names nothing.
    std::optional<T> remove(WORD handle)
    {
        std::optional<std::size_t> index = index_of(handle);
        if (!index || !m_slots[*index])
            return std::nullopt;
        std::optional<T> removed = std::move(m_slots[*index]);
        m_slots[*index].reset();
        m_freed.push_back(*index);
        --m_live_count;
        return removed;
    }

    // The live handles in table order; a snapshot, so the caller may remove
    // entries while walking it.
    [[nodiscard]] std::vector<WORD> handles() const
    {
        std::vector<WORD> result;
        result.reserve(m_live_count);
        for (std::size_t index = 0; index < m_slots.size(); ++index) {
            if (m_slots[index])
                result.push_back(handle_of(index));
        }
        return result;
    }

    // Calls f(handle, object) for every live entry in table order; f must not
    // insert or remove.
    template <typename F> void for_each(F&& f)
    {
        for (std::size_t index = 0; index < m_slots.size(); ++index) {
            if (m_slots[index])
                f(handle_of(index), *m_slots[index]);
        }
    }
    template <typename F> void for_each(F&& f) const
    {
        for (std::size_t index = 0; index < m_slots.size(); ++index) {
            if (m_slots[index])
                f(handle_of(index), *m_slots[index]);
        }
    }

private:
    [[nodiscard]] WORD handle_of(std::size_t index) const { return static_cast<WORD>(m_layout.first_handle + index * m_layout.step); }

    [[nodiscard]] std::optional<std::size_t> index_of(WORD handle) const
    {
        if (handle < m_layout.first_handle)
            return std::nullopt;
        std::size_t distance = handle - m_layout.first_handle;
        if (distance % m_layout.step != 0)
            return std::nullopt;
        std::size_t index = distance / m_layout.step;
        if (index >= m_slots.size())
            return std::nullopt;
        return index;
    }

    HandleLayout m_layout;
    // Grows only as far as live handles plus those waiting for reuse need.
    std::vector<std::optional<T>> m_slots;
    std::deque<std::size_t> m_freed;
    std::size_t m_live_count = 0;
};

} // namespace kv
