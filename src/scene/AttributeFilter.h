#pragma once

#include <irrTypes.h>

#include <vector>

// What one read or write of an object's attribute table leaves out, and which attributes the
// object writes itself in their place. Each class adds the names it wants this time (its
// defaults, the kinds it does not use now) before the table is walked; the filter lives on
// the caller's stack for that one walk. Names are static texts, compared by content.
class AttributeFilter
{
public:
    AttributeFilter() = default;
    AttributeFilter(const AttributeFilter&) = delete;
    AttributeFilter& operator=(const AttributeFilter&) = delete;

    // Leaves the attribute out of this walk.
    void skip(const irr::c8* name) { add(name, false); }
    // The object writes the attribute itself (writeSpecialAttribute), also when it is skipped.
    void writeItself(const irr::c8* name) { add(name, true); }

    bool empty() const { return m_count == 0; }
    bool isSkipped(const irr::c8* name) const { return contains(name, false); }
    bool isWrittenItself(const irr::c8* name) const { return contains(name, true); }

private:
    // Enough for every class's defaults; a longer list goes on in m_more.
    static constexpr irr::u32 kInline = 32;
    struct Entry
    {
        const irr::c8* name;
        bool itself;
    };

    void add(const irr::c8* name, bool itself);
    bool contains(const irr::c8* name, bool itself) const;

    Entry m_entries[kInline];
    irr::u32 m_count = 0;
    std::vector<Entry> m_more;
};
