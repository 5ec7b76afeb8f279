/*
 * Turns the glyph already loaded in a FreeType face's slot into an Irrlicht image that the caller
 * owns. A slot that holds a bitmap is copied pixel by pixel. An outline is rendered twice into
 * lists of spans, once as it is and once through a stroker: both lists give the measurements, and
 * only the stroked one is drawn. Both paths start from transparent white, so a pixel's alpha
 * carries the shape, and both round the image size to what the driver supports. A null result
 * means there is nothing to draw or the glyph can't be used.
 */
#include "gui/font/CGUITTFont.h"

#include <IImage.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <limits>

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace {

// One run of equally covered pixels of a row; y grows upwards as in FreeType.
struct Span
{
    irr::s32 x;
    irr::s32 y;
    irr::s32 width;
    irr::s32 coverage;
};

// No glyph image is larger than this on either side: it could never fit a page.
constexpr irr::u32 kMaxGlyphImageSide = 4096;

// FreeType calls this for each batch of spans on row y. The user pointer must be the
// std::vector<Span> that was put in params.user.
void collectSpans(int y, int count, const FT_Span* spans, void* user)
{
    auto* out = static_cast<std::vector<Span>*>(user);
    for (int i = 0; i < count; ++i)
        out->push_back({spans[i].x, y, spans[i].len, spans[i].coverage});
}

// Pixel bounds with both ends inclusive. It starts inverted, so the first span sets all four sides
// and an empty list leaves them unchanged.
struct Box
{
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();

    void add(const std::vector<Span>& spans)
    {
        for (const Span& s : spans) {
            minX = std::min(minX, static_cast<float>(s.x));
            maxX = std::max(maxX, static_cast<float>(s.x + s.width - 1));
            minY = std::min(minY, static_cast<float>(s.y));
            maxY = std::max(maxY, static_cast<float>(s.y));
        }
    }
    // One less than the pixel count: a span at x 2 of width 3 covers 2 to 4 and gives 2, so the
    // caller adds 1.
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

// 33 gives 64, 32 stays 32 and 0 gives 1. The value must not exceed 2^31, or the shift would reach
// 0 and the loop would not end.
irr::u32 powerOfTwoAtLeast(irr::u32 value)
{
    irr::u32 result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// The glyph's pixels with the margin that pages expect, rounded as the driver needs.
irr::core::dimension2du imageSize(irr::video::IVideoDriver* driver, irr::s32 w, irr::s32 h, bool alwaysSquare)
{
    irr::u32 width = static_cast<irr::u32>(w) + GlyphCellPadding + 1;
    irr::u32 height = static_cast<irr::u32>(h) + GlyphCellPadding + 1;
    if (alwaysSquare || !driver->queryFeature(irr::video::EVDF_TEXTURE_NPOT)) {
        width = powerOfTwoAtLeast(width);
        height = powerOfTwoAtLeast(height);
    }
    // Runs after the rounding, so the larger side is still a power of two where one is needed: 32
    // x 128 becomes 128 x 128.
    if (alwaysSquare || !driver->queryFeature(irr::video::EVDF_TEXTURE_NSQUARE))
        width = height = std::max(width, height);
    return {width, height};
}

} // namespace

irr::video::IImage* TTGlyphRecord::rasteriseGlyph(FT_Face face, irr::video::IVideoDriver* driver,
                                                  irr::u32 outlineThickness, irr::core::dimension2di& outSize)
{
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Bitmap& bitmap = slot->bitmap;
        // Set before the checks, so the caller gets the bitmap's size even when null is returned.
        outSize = irr::core::dimension2di(static_cast<irr::s32>(bitmap.width), static_cast<irr::s32>(bitmap.rows));
        if (bitmap.width > kMaxGlyphImageSide || bitmap.rows > kMaxGlyphImageSide || !bitmap.buffer)
            return nullptr;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return nullptr;
        const irr::core::dimension2du size = imageSize(driver, outSize.Width, outSize.Height, mono);
        irr::video::IImage* image =
            driver->createImage(mono ? irr::video::ECF_A1R5G5B5 : irr::video::ECF_A8R8G8B8, size);
        image->fill(irr::video::SColor(0x00FFFFFF));
        auto* pixels = static_cast<unsigned char*>(image->lock());
        const irr::u32 pitch = image->getPitch();
        const irr::u32 bytes = image->getBytesPerPixel();
        const float grays = bitmap.num_grays > 0 ? static_cast<float>(bitmap.num_grays) : 256.0f;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // The pitch is signed, and the cast keeps the product signed too; an unsigned row
            // would turn a negative pitch into a huge offset.
            const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            unsigned char* target = pixels + row * pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                if (mono) {
                    // Eight pixels to a byte, leftmost in the highest bit: x 10 is byte 1, mask
                    // 0x20.
                    const bool set = (source[x / 8] & (0x80 >> (x % 8))) != 0;
                    if (set)
                        reinterpret_cast<irr::u16*>(target)[x] = 0xFFFF;
                    continue;
                }
                // Scales the grey level to 0..255, cut to a whole number: 128 of 256 levels gives
                // 127. In a 32-bit image the OR works because the fill left alpha at 0.
                const auto alpha = static_cast<irr::u32>(static_cast<float>(source[x]) / grays * 255.0f);
                if (bytes == 2)
                    reinterpret_cast<irr::u16*>(target)[x] = static_cast<irr::u16>(((alpha & 0xFF) << 8) | 0xFF);
                else
                    reinterpret_cast<irr::u32*>(target)[x] |= alpha << 24;
            }
        }
        image->unlock();
        return image;
    }

    // Outline fonts stroke the outline themselves: the image is the border around the glyph.
    std::vector<Span> fill;
    std::vector<Span> border;
    FT_Library library = slot->library;
    {
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.gray_spans = collectSpans;
        params.user = &fill;
        FT_Outline_Render(library, &slot->outline, &params);
    }
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library, &stroker) != 0)
        return nullptr;
    // The radius is in 26.6 fixed point, so a thickness of 2 pixels is passed as 128.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outlineThickness) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph glyph = nullptr;
    // Takes a copy of the slot's glyph, so stroking leaves the slot itself as it was.
    if (FT_Get_Glyph(slot, &glyph) != 0) {
        FT_Stroker_Done(stroker);
        return nullptr;
    }
    // Asks for the outer border, and lets the call free the glyph it replaces, so one
    // FT_Done_Glyph is enough.
    FT_Glyph_StrokeBorder(&glyph, stroker, false, true);
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.gray_spans = collectSpans;
        params.user = &border;
        FT_Outline_Render(library, &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &params);
    }
    FT_Stroker_Done(stroker);
    FT_Done_Glyph(glyph);

    // A glyph without ink, such as a blank, ends here; the stroker and the glyph are already
    // released.
    if (fill.empty())
        return nullptr;
    Box filled;
    filled.add(fill);
    Box all = filled;
    all.add(border);
    Box borderBox;
    borderBox.add(border);
    offset = irr::core::vector2di(static_cast<irr::s32>(slot->metrics.horiBearingX >> 6),
                                  static_cast<irr::s32>(slot->metrics.horiBearingY >> 6));
    // With an outline the position comes from the rendered pixels instead of the metrics: the left
    // edge of the border, and one above the fill's top row.
    if (outlineThickness != 0) {
        const float left = border.empty() ? filled.minX : borderBox.minX;
        offset = irr::core::vector2di(static_cast<irr::s32>(left), static_cast<irr::s32>(filled.maxY + 1));
    }
    outSize = irr::core::dimension2di(static_cast<irr::s32>(all.width() + 1), static_cast<irr::s32>(all.height() + 1));
    if (outSize.Width <= 0 || outSize.Height <= 0 || static_cast<irr::u32>(outSize.Width) > kMaxGlyphImageSide
        || static_cast<irr::u32>(outSize.Height) > kMaxGlyphImageSide)
        return nullptr;

    const irr::core::dimension2du size = imageSize(driver, outSize.Width, outSize.Height, false);
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, size);
    image->fill(irr::video::SColor(0x00FFFFFF));
    auto* pixels = static_cast<irr::u32*>(image->lock());
    const irr::u32 stride = image->getPitch() / 4;
    for (const Span& span : border) {
        // Flips y, as image rows grow downwards: with height 10 and minY -2, y 7 lands in row 0
        // and y -2 in row 9.
        const auto row = static_cast<irr::s32>((outSize.Height - 1) - (span.y - all.minY));
        for (irr::s32 k = 0; k < span.width; ++k) {
            const auto column = static_cast<irr::s32>(span.x - all.minX + k);
            if (row >= 0 && row < outSize.Height && column >= 0 && column < outSize.Width)
                pixels[static_cast<irr::u32>(row) * stride + static_cast<irr::u32>(column)] =
                    (static_cast<irr::u32>(span.coverage) << 24) | 0xFFFFFF;
        }
    }
    image->unlock();
    return image;
}
