#pragma once

// The user interface is laid out for the run state's UI reference height (1080 by default) and
// scaled to the real screen height; horizontal values scale by the same factor, so layouts
// keep their proportions. Rectangles are engine rectangles (right and bottom exclusive).

#include <dimension2d.h>
#include <position2d.h>
#include <rect.h>
#include <vector2d.h>

namespace irr {
namespace video {
class ITexture;
}
} // namespace irr

int scaleToScreen(int value);
int scaleValueToScreen(float value);
irr::core::dimension2di scaleSizeToScreen(int width, int height);
irr::core::recti scaleRectToScreen(int left, int top, int right, int bottom);
irr::core::position2di screenToRenderTarget(const irr::core::position2di& point);
irr::core::position2di renderTargetToScreen(const irr::core::position2di& point);

irr::core::recti rectSize(const irr::core::recti& rect);
irr::core::recti textureRect(irr::video::ITexture* texture);
irr::core::dimension2du getTextureOriginalSize(irr::video::ITexture* texture);
// Per axis: mode 0 the left (top) edge, 1 the right (bottom) edge, 2 the midpoint; other
// modes give 0.
irr::core::position2di rectAnchorPoint(const irr::core::recti& rect, int horizontalMode, int verticalMode);
irr::core::recti alignRectToRect(const irr::core::recti& rect, const irr::core::recti& target, bool horizontal,
                                 bool vertical);
irr::core::recti alignRect(const irr::core::recti& rect, const irr::core::position2di& centre, bool horizontal,
                           bool vertical);
// Scales rect about an anchor of source by the ratio of destination's size to source's.
irr::core::recti scaleRectBetweenRects(const irr::core::recti& rect, const irr::core::recti& destination,
                                       const irr::core::recti& source, int horizontalMode, int verticalMode);
void rectUnion(irr::core::recti& rect, const irr::core::recti& other);
irr::core::recti lerpRect(const irr::core::recti& a, const irr::core::recti& b, float t);
irr::core::recti scaleRectAboutCenter(const irr::core::recti& rect, float scale, float t);
irr::core::recti scaleRectAboutCenter2D(const irr::core::recti& rect, const irr::core::vector2df& scale, float t);
