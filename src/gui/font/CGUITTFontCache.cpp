// The shared fonts: one CGUITTFont per file, pixel size and outline thickness.

#include "gui/font/CGUITTFont.h"

#include "core/DeviceAccess.h"
#include "core/log/Log.h"

#include <IrrlichtDevice.h>

#include <map>
#include <string>

namespace {

using FontCache = std::map<std::string, CGUITTFont*>; // one reference each

FontCache& plainFonts()
{
    static FontCache fonts;
    return fonts;
}

FontCache& outlineFonts()
{
    static FontCache fonts;
    return fonts;
}

} // namespace

CGUITTFont* CGUITTFont::getFont(const irr::io::path& path, irr::u32 pixelSize, irr::u32 outlineThickness)
{
    irr::IrrlichtDevice* device = getGameDevice();
    // Tool modes run on a console device, without fonts.
    if (!device || device->getType() == irr::EIDT_CONSOLE)
        return nullptr;

    // Kept for its room: texts ask for their font on every change.
    static thread_local std::string key;
    key.assign(path.c_str());
    key += std::to_string(pixelSize);
    if (outlineThickness != 0)
        key += std::to_string(outlineThickness);
    FontCache& cache = outlineThickness != 0 ? outlineFonts() : plainFonts();
    if (auto found = cache.find(key); found != cache.end())
        return found->second;

    CGUITTFont* font = createFont(device->getGUIEnvironment(), path, pixelSize, true, true, outlineThickness);
    if (font)
        cache[key] = font;

    std::string name = path.c_str();
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    name += "_" + std::to_string(pixelSize) + ".ttf";
    if (outlineThickness != 0)
        name += "  outline: " + std::to_string(outlineThickness);
    logConcat("Loaded TrueType font: ", name.c_str());
    return font;
}

void CGUITTFont::releaseUnusedFonts()
{
    for (FontCache* cache : {&plainFonts(), &outlineFonts()}) {
        // A font only the cache holds goes now; dropping it removes its page textures from the
        // driver. Fonts held elsewhere stay with their holders.
        for (auto& [key, font] : *cache)
            font->drop();
        cache->clear();
    }
}

void CGUITTFont::destroyFontCaches()
{
    // At shutdown every text element is gone, so this is the same walk: each font goes with its
    // last reference.
    releaseUnusedFonts();
}
