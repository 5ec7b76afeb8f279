// A texture atlas as sprite animations name one: any bytes either load or leave the atlas empty,
// every item it lists is found by its name, and an animation drawn from an item of the atlas
// loads, plays and answers rectangles without a fault, however the item's numbers lie.
#include "FuzzSupport.h"

#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAnimation.h"
#include "content/texture/TextureAtlas.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Animations accept atlases only below "Content/": the atlas is written there, inside the
// scratch folder the process works in.
constexpr const char* kAtlas = "Content/Fuzz/Atlas.xml";
constexpr const char* kAnimation = "<SpriteAnimation atlas=\"Content/Fuzz/Atlas.xml\" name=\"A\"/>\n"
                                   "<Sprite x=\"0\" y=\"0\" width=\"8\" height=\"8\" frameCount=\"4\" fps=\"10\"/>\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerDdsImageLoader(fuzz::nullDevice()->getVideoDriver());
    std::filesystem::create_directories(fuzz::scratchFolder() + "/Content/Fuzz");
    if (chdir(fuzz::scratchFolder().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (64u << 10))
        return 0;
    fuzz::writeScratchFile("Content/Fuzz/Atlas.xml", data, size);
    {
        TextureAtlas atlas;
        atlas.load(kAtlas);
        // Every item is found by its name; the first of a name answers for it.
        const std::vector<TextureAtlas::SpriteItem>& items = atlas.items();
        for (const TextureAtlas::SpriteItem& item : items) {
            const auto first = std::find_if(items.begin(), items.end(), [&](const TextureAtlas::SpriteItem& other) {
                return other.name == item.name;
            });
            if (atlas.findItem(item.name) != irr::core::recti(first->x, first->y, first->width, first->height))
                std::abort();
        }
    }
    const std::string animationPath =
        fuzz::writeScratchFile("Animation.xml", kAnimation, std::char_traits<char>::length(kAnimation));
    TextureAnimation animation;
    animation.load(animationPath);
    for (const float step : {0.0f, 0.05f, 0.3f, 2.0f}) {
        animation.update(step);
        animation.getCurrentFrameRect();
        const irr::core::rectf uv = animation.getCurrentUVRect();
        if (std::isnan(uv.UpperLeftCorner.X) || std::isnan(uv.LowerRightCorner.Y))
            std::abort();
    }
    fuzz::nullDevice()->getVideoDriver()->removeAllTextures();
    return 0;
}
