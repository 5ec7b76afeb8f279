#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pointers in the order they were added, each at most once, with constant-time membership,
// appending and removal, so that filling or emptying a list of N members costs N steps and
// not N squared. A member knows its position through a small open-addressing table beside
// the list (no allocation per member).
//
// Two ways out: `remove` keeps the order of the rest (the member leaves a hole that the next
// read or append closes in one pass over the list), `removeBySwap` moves the last member into
// its place. Main-thread containers: the list must not change while it is walked (walk a copy
// when the walk may add or remove members).
template <class T>
class IndexedList
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    bool contains(const T* item) const { return item && slotOf(item) != npos; }
    std::size_t size() const { return m_items.size() - m_holes; }
    bool empty() const { return size() == 0; }

    // The members in order.
    const std::vector<T*>& items() const
    {
        compact();
        return m_items;
    }

    // Appends the item unless it is a member; false when it already was (or is null).
    bool add(T* item)
    {
        if (!item || contains(item))
            return false;
        compact();
        insertSlot(item, static_cast<std::uint32_t>(m_items.size()));
        m_items.push_back(item);
        return true;
    }

    // The member's position in items(), or npos.
    std::size_t indexOf(const T* item) const
    {
        if (!item)
            return npos;
        compact();
        const std::size_t slot = slotOf(item);
        return slot == npos ? npos : m_slots[slot].index;
    }

    // Takes the member out, keeping the order of the rest. False when it was no member.
    bool remove(const T* item)
    {
        const std::size_t slot = item ? slotOf(item) : npos;
        if (slot == npos)
            return false;
        m_items[m_slots[slot].index] = nullptr;
        ++m_holes;
        eraseSlot(slot);
        // Closed once half the list is holes, so that a list only ever emptied stays small.
        if (m_holes * 2 > m_items.size())
            compact();
        return true;
    }

    // Takes the member out by moving the last member into its place. False when it was no member.
    bool removeBySwap(const T* item)
    {
        const std::size_t slot = item ? slotOf(item) : npos;
        if (slot == npos)
            return false;
        compact();
        const std::uint32_t at = m_slots[slot].index;
        eraseSlot(slot);
        T* last = m_items.back();
        m_items.pop_back();
        if (at < m_items.size()) {
            m_items[at] = last;
            m_slots[slotOf(last)].index = at;
        }
        return true;
    }

    void clear()
    {
        m_items.clear();
        m_slots.clear();
        m_used = 0;
        m_holes = 0;
    }

private:
    struct Slot
    {
        const T* key = nullptr;
        std::uint32_t index = 0;
    };

    std::size_t home(const T* item) const
    {
        std::uint64_t v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        v ^= v >> 29;
        v *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(v >> 32) & (m_slots.size() - 1);
    }

    std::size_t slotOf(const T* item) const
    {
        if (m_slots.empty())
            return npos;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = home(item);; i = (i + 1) & mask) {
            if (m_slots[i].key == item)
                return i;
            if (!m_slots[i].key)
                return npos;
        }
    }

    void insertSlot(const T* item, std::uint32_t index)
    {
        // At most half full, so that probes stay short.
        if ((m_used + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = home(item);
        while (m_slots[i].key)
            i = (i + 1) & mask;
        m_slots[i] = Slot{item, index};
        ++m_used;
    }

    // Linear probing without tombstones: later entries of the same run move back into the gap.
    void eraseSlot(std::size_t gap)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t j = (gap + 1) & mask; m_slots[j].key; j = (j + 1) & mask) {
            const std::size_t want = home(m_slots[j].key);
            if (((j - want) & mask) >= ((j - gap) & mask)) {
                m_slots[gap] = m_slots[j];
                gap = j;
            }
        }
        m_slots[gap] = Slot();
        --m_used;
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(capacity);
        m_used = 0;
        for (const Slot& slot : old)
            if (slot.key)
                insertSlot(slot.key, slot.index);
    }

    void compact() const
    {
        if (m_holes == 0)
            return;
        std::size_t to = 0;
        for (std::size_t from = 0; from < m_items.size(); ++from) {
            T* item = m_items[from];
            if (!item)
                continue;
            if (to != from) {
                m_items[to] = item;
                m_slots[slotOf(item)].index = static_cast<std::uint32_t>(to);
            }
            ++to;
        }
        m_items.resize(to);
        m_holes = 0;
    }

    mutable std::vector<T*> m_items; // null marks a hole left by remove
    mutable std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    mutable std::size_t m_holes = 0;
};
