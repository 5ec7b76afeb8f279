/*
 * Keeps two parallel tables, display colours and texture paths, read from numbered attributes of
 * the player definition and looked up by zero-based index. The query functions call
 * loadPlayerColors first, which returns at once when the colour table has entries. One loop pass
 * adds to both tables, so an index means the same choice in each.
 */
#include "gameplay/PlayerColors.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"

#include <irrArray.h>

using namespace irr;

namespace {

constexpr int kMaxColors = 10;

core::array<video::SColor>& colors()
{
    static core::array<video::SColor> table;
    return table;
}

core::array<core::stringc>& paths()
{
    static core::array<core::stringc> table;
    return table;
}

} // namespace

void loadPlayerColors(DefinitionCache* cache)
{
    // The colour table alone decides whether loading is done.
    if (!colors().empty())
        return;
    if (!cache)
        if (LevelManager* levels = levelInfoManager())
            cache = levels->getDefinitionCache();
    Definition* definition = cache ? cache->get(PlayerObject::kDefinitionPath) : nullptr;
    if (!definition || !definition->attributes)
        return;
    AttributeSet* attributes = definition->attributes;
    for (int n = 1; n <= kMaxColors; ++n) {
        const core::stringc colorKey = core::stringc("Color") + core::stringc(n);
        // The first missing number ends the list: with Color1, Color2 and Color4 present, two
        // entries are read and Color4 is not.
        if (!attributes->existsAttribute(colorKey.c_str()))
            break;
        colors().push_back(attributes->getAttributeAsColor(colorKey.c_str()));
        const core::stringc pathKey = core::stringc("ColorPath") + core::stringc(n);
        core::stringc path = attributes->getAttributeAsString(pathKey.c_str());
        // A path outside the content folder is refused (the check logs it) and left empty.
        if (!isAllowedContentPath(path.c_str(), definition->path.c_str(), pathKey.c_str()))
            path = "";
        // Added even when it is empty, so that both tables keep the same length and index 0 still
        // pairs Color1 with ColorPath1.
        paths().push_back(path);
    }
}

video::SColor getPlayerColor(int index)
{
    loadPlayerColors();
    if (index < 0 || index >= static_cast<int>(colors().size()))
        return video::SColor(255, 0, 0, 0);
    return colors()[static_cast<u32>(index)];
}

core::stringc getPlayerColorPath(int index)
{
    loadPlayerColors();
    if (index < 0 || index >= static_cast<int>(paths().size()))
        return core::stringc();
    return paths()[static_cast<u32>(index)];
}

int getPlayerColorCount()
{
    loadPlayerColors();
    return static_cast<int>(colors().size());
}

void clearPlayerColors()
{
    colors().clear();
    paths().clear();
}
