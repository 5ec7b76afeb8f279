/*
 * Converts interface coordinates between layout units, the screen and the render target, and
 * aligns, scales and blends integer rectangles. A single factor, screen height over reference
 * height, scales both axes of layout values, so shapes keep their proportions when the window's
 * aspect changes. Sizes are read from the run state on each call, so a new resolution takes effect
 * at once. Rounding differs between the helpers: some round to the nearest pixel, others cut the
 * fraction off.
 */
#include "core/util/ScreenUtils.h"

#include "core/RunState.h"

#include <ITexture.h>

#include <cmath>

namespace {

// A reference height of 0 means no scaling. With a screen height of 1080 and a reference of 720
// the factor is 1.5, so scaleToScreen turns 5 into 8 and -5 into -8.
float screenFactor()
{
    const RunState& state = runState();
    const float reference = state.uiReferenceHeight;
    return reference != 0.0f ? static_cast<float>(state.screenHeight) / reference : 1.0f;
}

int half(int v) { return v / 2; } // rounds toward zero

// Picks the low edge (0), the high edge (1) or the middle (2). Any other mode gives coordinate 0,
// not the low edge. The middle of 10 and 15 is 12.
int anchor(int low, int high, int mode)
{
    switch (mode) {
    case 0: return low;
    case 1: return high;
    case 2: return half(low + high);
    default: return 0;
    }
}

} // namespace

// Rounded half away from zero, so a negative offset scales as the mirror of its positive.
int scaleToScreen(int value) { return static_cast<int>(std::lround(screenFactor() * static_cast<float>(value))); }

// The fraction is dropped before scaling: at a factor of 1.5, 2.9 becomes 2 and then 3, not 4.
int scaleValueToScreen(float value) { return scaleToScreen(static_cast<int>(value)); }

irr::core::dimension2di scaleSizeToScreen(int width, int height)
{
    return irr::core::dimension2di(scaleToScreen(width), scaleToScreen(height));
}

// Each edge is rounded by itself, so rectangles that share an edge still share it afterwards. The
// width can therefore differ from a separately scaled width: at a factor of 1.5, edges 1 and 2
// become 2 and 3, one pixel apart, while scaleToScreen(1) is 2.
irr::core::recti scaleRectToScreen(int left, int top, int right, int bottom)
{
    return irr::core::recti(scaleToScreen(left), scaleToScreen(top), scaleToScreen(right), scaleToScreen(bottom));
}

// Screen and render sizes must not be zero. With a screen 1920 wide and a target 960 wide, sx is 2
// and x 101 becomes 50; renderTargetToScreen turns that into 100, so a round trip may not return
// the same pixel.
irr::core::position2di screenToRenderTarget(const irr::core::position2di& point)
{
    const RunState& state = runState();
    const float sx = static_cast<float>(state.screenWidth) / static_cast<float>(state.getRenderWidth());
    const float sy = static_cast<float>(state.screenHeight) / static_cast<float>(state.getRenderHeight());
    return irr::core::position2di(static_cast<int>(static_cast<float>(point.X) / sx),
                                  static_cast<int>(static_cast<float>(point.Y) / sy));
}

irr::core::position2di renderTargetToScreen(const irr::core::position2di& point)
{
    const RunState& state = runState();
    const float sx = static_cast<float>(state.screenWidth) / static_cast<float>(state.getRenderWidth());
    const float sy = static_cast<float>(state.screenHeight) / static_cast<float>(state.getRenderHeight());
    return irr::core::position2di(static_cast<int>(sx * static_cast<float>(point.X)),
                                  static_cast<int>(sy * static_cast<float>(point.Y)));
}

irr::core::recti rectSize(const irr::core::recti& rect)
{
    return irr::core::recti(0, 0, rect.getWidth(), rect.getHeight());
}

irr::core::recti textureRect(irr::video::ITexture* texture)
{
    const irr::core::dimension2du size = getTextureOriginalSize(texture);
    return irr::core::recti(0, 0, static_cast<int>(size.Width), static_cast<int>(size.Height));
}

// Gives the size of the image as loaded, which can differ from the size the driver stores. A null
// texture counts as 0 by 0, which makes textureRect empty.
irr::core::dimension2du getTextureOriginalSize(irr::video::ITexture* texture)
{
    return texture ? texture->getOriginalSize() : irr::core::dimension2du(0, 0);
}

irr::core::position2di rectAnchorPoint(const irr::core::recti& rect, int horizontalMode, int verticalMode)
{
    return irr::core::position2di(anchor(rect.UpperLeftCorner.X, rect.LowerRightCorner.X, horizontalMode),
                                  anchor(rect.UpperLeftCorner.Y, rect.LowerRightCorner.Y, verticalMode));
}

irr::core::recti alignRect(const irr::core::recti& rect, const irr::core::position2di& centre, bool horizontal,
                           bool vertical)
{
    irr::core::recti out = rect;
    if (horizontal) {
        const int h = half(rect.LowerRightCorner.X - rect.UpperLeftCorner.X);
        out.UpperLeftCorner.X = centre.X - h;
        out.LowerRightCorner.X = centre.X + h;
    }
    if (vertical) {
        const int h = half(rect.LowerRightCorner.Y - rect.UpperLeftCorner.Y);
        out.UpperLeftCorner.Y = centre.Y - h;
        out.LowerRightCorner.Y = centre.Y + h;
    }
    return out;
}

irr::core::recti alignRectToRect(const irr::core::recti& rect, const irr::core::recti& target, bool horizontal,
                                 bool vertical)
{
    return alignRect(rect, rectAnchorPoint(target, 2, 2), horizontal, vertical);
}

// Scales rect by the ratio of the two sizes about an anchor on source, which stays where it is;
// the position of destination plays no part. With source 0..100, a destination 200 wide and
// horizontal mode 1, the anchor is 100 and 80..100 becomes 60..100. Unknown modes use the low
// edge, and source must have a width and a height.
irr::core::recti scaleRectBetweenRects(const irr::core::recti& rect, const irr::core::recti& destination,
                                       const irr::core::recti& source, int horizontalMode, int verticalMode)
{
    const int ax = horizontalMode == 1   ? source.LowerRightCorner.X
                   : horizontalMode == 2 ? half(source.UpperLeftCorner.X + source.LowerRightCorner.X)
                                         : source.UpperLeftCorner.X;
    const int ay = verticalMode == 1   ? source.LowerRightCorner.Y
                   : verticalMode == 2 ? half(source.UpperLeftCorner.Y + source.LowerRightCorner.Y)
                                       : source.UpperLeftCorner.Y;
    const float sx = static_cast<float>(destination.getWidth()) / static_cast<float>(source.getWidth());
    const float sy = static_cast<float>(destination.getHeight()) / static_cast<float>(source.getHeight());
    // Adding 0.5 before floor rounds halves upward on both sides of the anchor: an offset of 2.5
    // becomes 3 and -2.5 becomes -2, unlike in scaleToScreen.
    auto scaleX = [&](int e) { return ax + static_cast<int>(std::floor(static_cast<float>(e - ax) * sx + 0.5f)); };
    auto scaleY = [&](int e) { return ay + static_cast<int>(std::floor(static_cast<float>(e - ay) * sy + 0.5f)); };
    return irr::core::recti(scaleX(rect.UpperLeftCorner.X), scaleY(rect.UpperLeftCorner.Y),
                            scaleX(rect.LowerRightCorner.X), scaleY(rect.LowerRightCorner.Y));
}

void rectUnion(irr::core::recti& rect, const irr::core::recti& other)
{
    // A rectangle without width and height counts as nothing yet, so a union can start from a
    // default one. The other rectangle gets no such test: an empty one still stretches rect to its
    // corner point.
    if (rect.getWidth() == 0 && rect.getHeight() == 0) {
        rect = other;
        return;
    }
    rect.addInternalPoint(other.UpperLeftCorner);
    rect.addInternalPoint(other.LowerRightCorner);
}

irr::core::recti lerpRect(const irr::core::recti& a, const irr::core::recti& b, float t)
{
    // Values of t outside 0 to 1 are clamped, and both ends return their rectangle exactly, with
    // no trip through float.
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    auto mix = [t](int from, int to) {
        return static_cast<int>(static_cast<float>(to - from) * t + static_cast<float>(from));
    };
    return irr::core::recti(
        mix(a.UpperLeftCorner.X, b.UpperLeftCorner.X), mix(a.UpperLeftCorner.Y, b.UpperLeftCorner.Y),
        mix(a.LowerRightCorner.X, b.LowerRightCorner.X), mix(a.LowerRightCorner.Y, b.LowerRightCorner.Y));
}

// Builds the scaled rectangle around the middle, then blends towards it by t. For 0..10 with scale
// 1.5 the middle is 5 and the half size 7, giving -2..12 at t 1 and -1..11 at t 0.5.
irr::core::recti scaleRectAboutCenter2D(const irr::core::recti& rect, const irr::core::vector2df& scale, float t)
{
    const int cx = half(rect.UpperLeftCorner.X + rect.LowerRightCorner.X);
    const int cy = half(rect.UpperLeftCorner.Y + rect.LowerRightCorner.Y);
    const int hx =
        half(static_cast<int>(static_cast<float>(rect.LowerRightCorner.X - rect.UpperLeftCorner.X) * scale.X));
    const int hy =
        half(static_cast<int>(static_cast<float>(rect.LowerRightCorner.Y - rect.UpperLeftCorner.Y) * scale.Y));
    return lerpRect(rect, irr::core::recti(cx - hx, cy - hy, cx + hx, cy + hy), t);
}

irr::core::recti scaleRectAboutCenter(const irr::core::recti& rect, float scale, float t)
{
    return scaleRectAboutCenter2D(rect, irr::core::vector2df(scale, scale), t);
}
