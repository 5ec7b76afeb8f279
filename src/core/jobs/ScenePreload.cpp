/*
 * Supports the list of background scene parses: releases attribute sets by dropping a reference,
 * and looks up entries by hash and path.
 */
#include "core/jobs/ScenePreload.h"

#include "core/attributes/AttributeSet.h"

void AttributeSetDropper::operator()(AttributeSet* set) const
{
    if (set)
        set->drop();
}

irr::s32 pathHash(const char* path, std::size_t length)
{
    if (!path)
        return 0;
    irr::s32 sum = 0;
    const std::size_t first = length > 15 ? length - 15 : 0;
    // Order does not count: "ab" and "ba" both give 195, so equal hashes still need the text
    // compared.
    for (std::size_t i = first; i < length; ++i)
        sum += static_cast<signed char>(path[i]);
    return sum;
}

irr::s32 findScenePreloadEntry(const std::vector<ScenePreloadEntry>& entries, const irr::core::stringc& path,
                               irr::s32 hash)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].hash == hash && entries[i].path == path)
            return static_cast<irr::s32>(i);
    return -1;
}
