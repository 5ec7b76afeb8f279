// A sprite animation file as HUD layouts, a GUI image's TextureAnimPath and levels name one:
// any bytes either load or are refused, and whatever loads plays, seeks and answers frames,
// rectangles and texture coordinates without a fault, for any range a caller then sets.
#include "FuzzSupport.h"

#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAnimation.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerDdsImageLoader(fuzz::nullDevice()->getVideoDriver());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (64u << 10))
        return 0;
    const std::string path = fuzz::writeScratchFile("Animation.xml", data, size);
    TextureAnimation animation;
    animation.load(path);
    for (const float step : {0.0f, 0.04f, 1.5f, -0.3f, 1e9f}) {
        animation.update(step);
        animation.getCurrentTexture();
        animation.getCurrentFrameRect();
        const irr::core::rectf uv = animation.getCurrentUVRect();
        if (!std::isfinite(animation.getTime()) || std::isnan(uv.UpperLeftCorner.X))
            std::abort();
    }
    const irr::s32 extremes[] = {0, 1, -1, std::numeric_limits<irr::s32>::max(), std::numeric_limits<irr::s32>::min()};
    for (const irr::s32 cell : extremes)
        animation.getFrameRect(cell);
    animation.setReversed(true);
    animation.setFrame(extremes[size % 5]);
    animation.setFrameRange(extremes[size % 5], extremes[(size / 5) % 5]);
    animation.setFrameTime(0.25f);
    animation.update(0.1f);
    animation.getCurrentUVRect();
    fuzz::nullDevice()->getVideoDriver()->removeAllTextures();
    return 0;
}
