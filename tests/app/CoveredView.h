#pragma once

// How much of a drawn view a level covers. The game clears the view to a dark blue-grey:
// whatever is no brighter than just above that colour is background, and so is a view never
// drawn (black).

#include <IImage.h>
#include <SColor.h>
#include <rect.h>

#include <cstddef>
#include <vector>

namespace test {

inline const irr::video::SColor kClearColour(255, 24, 28, 36);

inline bool isCovered(const irr::video::SColor& c)
{
    return c.getRed() > kClearColour.getRed() + 12u || c.getGreen() > kClearColour.getGreen() + 12u
           || c.getBlue() > kClearColour.getBlue() + 12u;
}

// Over every pixel given.
inline double coveredPart(const std::vector<irr::video::SColor>& pixels)
{
    if (pixels.empty())
        return 0.0;
    std::size_t covered = 0;
    for (const irr::video::SColor& c : pixels)
        if (isCovered(c))
            ++covered;
    return static_cast<double>(covered) / static_cast<double>(pixels.size());
}

// Over every fourth pixel of every fourth row of a screenshot.
inline double coveredPart(irr::video::IImage* shot)
{
    const irr::core::dimension2du size = shot->getDimension();
    std::size_t covered = 0;
    for (irr::u32 y = 0; y < size.Height; y += 4)
        for (irr::u32 x = 0; x < size.Width; x += 4)
            if (isCovered(shot->getPixel(x, y)))
                ++covered;
    return static_cast<double>(covered) / ((size.Width / 4) * (size.Height / 4));
}

// The part of a screenshot, every fourth pixel of every fourth row, that is plainly lit: whose
// red, green and blue add up to more than 150 (a dark scene counts as empty).
inline double brightPart(irr::video::IImage* shot)
{
    const irr::core::dimension2du size = shot->getDimension();
    std::size_t bright = 0;
    for (irr::u32 y = 0; y < size.Height; y += 4)
        for (irr::u32 x = 0; x < size.Width; x += 4) {
            const irr::video::SColor c = shot->getPixel(x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > 150)
                ++bright;
        }
    return bright / static_cast<double>(((size.Height + 3) / 4) * ((size.Width + 3) / 4));
}

// The part of the rectangle's pixels (every second one, inside the picture) that pass the test.
template <class Test>
double partIn(irr::video::IImage* picture, irr::core::recti area, Test test)
{
    const irr::core::dimension2du size = picture->getDimension();
    area.clipAgainst(irr::core::recti(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)));
    int passed = 0, all = 0;
    for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y += 2)
        for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x += 2) {
            ++all;
            passed += test(picture->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y))) ? 1 : 0;
        }
    return all ? static_cast<double>(passed) / all : 0.0;
}

// The part of the rectangle's pixels (every second one, inside the pictures) that differ
// clearly between two frames of the same size.
inline double changedPart(irr::video::IImage* a, irr::video::IImage* b, irr::core::recti area)
{
    const auto off = [](irr::u32 p, irr::u32 q) { return p > q ? p - q : q - p; };
    const irr::core::dimension2du size = a->getDimension();
    area.clipAgainst(irr::core::recti(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)));
    int changed = 0, all = 0;
    for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y += 2)
        for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x += 2) {
            const irr::video::SColor p = a->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
            const irr::video::SColor q = b->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
            ++all;
            changed +=
                off(p.getRed(), q.getRed()) + off(p.getGreen(), q.getGreen()) + off(p.getBlue(), q.getBlue()) > 40 ? 1
                                                                                                                   : 0;
        }
    return all ? static_cast<double>(changed) / all : 0.0;
}

} // namespace test
