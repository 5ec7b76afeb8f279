#pragma once

#include <cstddef>
#include <deque>

// Working state for a piece of work that may run again inside itself (a trigger's action whose
// firing fires another): each level of nesting leases its own entry of type T from a pool by
// depth. Entries keep what they hold between leases, so a steady run allocates nothing once the
// depths it reaches have been used; a lease takes the entry as the last one left it and clears
// what it fills. Main thread only.
template <typename T>
class ScratchLease
{
public:
    ScratchLease()
    {
        std::deque<T>& entries = pool();
        if (entries.size() <= depth())
            entries.emplace_back();
        m_entry = &entries[depth()++];
    }
    ~ScratchLease() { --depth(); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    T& get() { return *m_entry; }

private:
    // A deque: growing it leaves the entries that outer leases hold where they are.
    static std::deque<T>& pool()
    {
        static std::deque<T> entries;
        return entries;
    }
    static std::size_t& depth()
    {
        static std::size_t value = 0;
        return value;
    }

    T* m_entry;
};
