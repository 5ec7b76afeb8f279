#include "core/util/DrawnTargets.h"

#include <array>

namespace {

struct Entry
{
    const void* texture = nullptr;
    bool stale = false;
    unsigned long long drawn = 0; // when it was last drawn, in drawings of all targets
};

// The UI's layer targets and a spare. A target drawn when all are taken takes the place of the
// one drawn longest ago: a game started again in the same process makes new targets, and the
// old ones are never drawn again.
std::array<Entry, 4> g_entries;
unsigned long long g_drawings = 0;

Entry* find(const void* texture)
{
    if (!texture)
        return nullptr;
    for (Entry& entry : g_entries)
        if (entry.texture == texture)
            return &entry;
    return nullptr;
}

} // namespace

void DrawnTargets::markDrawn(const void* texture)
{
    if (!texture)
        return;
    Entry* entry = find(texture);
    for (Entry& other : g_entries)
        if (!entry || (entry->texture != texture && other.drawn < entry->drawn))
            entry = &other;
    entry->texture = texture;
    entry->stale = true;
    entry->drawn = ++g_drawings;
}

void DrawnTargets::forget(const void* texture)
{
    if (Entry* entry = find(texture))
        *entry = Entry{};
}

bool DrawnTargets::isDrawn(const void* texture) { return find(texture) != nullptr; }

bool DrawnTargets::takeStale(const void* texture)
{
    Entry* entry = find(texture);
    if (!entry || !entry->stale)
        return false;
    entry->stale = false;
    return true;
}
