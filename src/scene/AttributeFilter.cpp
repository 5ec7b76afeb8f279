/*
 * Keeps names in the order they were added, the first 32 inside the object and later ones in a
 * vector, and tests membership by a linear scan over both.
 */
#include "scene/AttributeFilter.h"

#include <cstring>

using namespace irr;

void AttributeFilter::add(const c8* name, bool itself)
{
    if (!name)
        return;
    const Entry entry{name, itself};
    if (m_count < kInline)
        m_entries[m_count] = entry;
    else
        m_more.push_back(entry);
    ++m_count;
}

bool AttributeFilter::contains(const c8* name, bool itself) const
{
    if (!name || m_count == 0)
        return false;
    auto matches = [&](const Entry& e) {
        // Equal pointers settle it without reading any characters; equal texts at different
        // addresses match too.
        return e.itself == itself && (e.name == name || std::strcmp(e.name, name) == 0);
    };
    const u32 inlineCount = m_count < kInline ? m_count : kInline;
    for (u32 i = 0; i < inlineCount; ++i)
        if (matches(m_entries[i]))
            return true;
    for (const Entry& e : m_more)
        if (matches(e))
            return true;
    return false;
}
