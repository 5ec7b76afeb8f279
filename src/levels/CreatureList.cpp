/*
 * Reads one definition through the cache and filters its attribute values into a flat list of
 * paths, keeping their order.
 */
#include "levels/CreatureList.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"

#include <cstring>

using namespace irr;

void listCreatureDefinitions(DefinitionCache& cache, core::array<core::stringc>& out)
{
    out.clear();
    Definition* list = cache.get(kCreatureListPath);
    if (!list)
        return;
    AttributeSet& attributes = *list->attributes;
    for (u32 i = 0; i < attributes.getAttributeCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        const c8* name = attributes.getAttributeName(index);
        if (std::strcmp(name, "Path") == 0)
            continue;
        core::stringc path = attributes.getAttributeAsString(index);
        // The empty test comes first, so the path check is given only non-empty values; a path
        // listed twice is appended twice.
        if (path.empty() || !isAllowedContentPath(path.c_str(), kCreatureListPath, name))
            continue;
        out.push_back(path);
    }
}
