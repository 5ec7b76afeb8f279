// Measuring, laying out and drawing text with a CGUITTFont. Measuring truncates at every
// step, the drawing adds the same figures as floats: texts are measured by the same rules their
// callers wrap and align them with.

#include "gui/font/CGUITTFont.h"

#include "core/util/ScreenUtils.h"

#include <ITexture.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t kCR = U'\r';
constexpr char32_t kLF = U'\n';

// The array made a copy of another, keeping its own room: the engine's assignment always
// allocates anew.
template <class T>
void copyInto(irr::core::array<T>& to, const irr::core::array<T>& from)
{
    // Setting the used count to zero keeps the allocation, and growing once up front spares the
    // loop repeated reallocations.
    to.set_used(0);
    if (to.allocated_size() < from.size())
        to.reallocate(from.size());
    for (irr::u32 i = 0; i < from.size(); ++i)
        to.push_back(from[i]);
}

// The tolerance lets a scale that is 1 but for rounding take the plain, unmapped path.
bool isScaled(float scale) { return std::fabs(scale - 1.0f) > 0.000001f; }

// The position rectangle scaled about its centre: where scaled text is mapped into.
irr::core::recti scaledRect(const irr::core::recti& position, float scale)
{
    // A position of 100..300 by 50..90 at scale 0.5 has its centre at 200, 70 and half sizes 50
    // and 10, giving 150..250 by 60..80. Half sizes are truncated, so an odd width can lose a
    // pixel.
    const irr::s32 cx = (position.UpperLeftCorner.X + position.LowerRightCorner.X) / 2;
    const irr::s32 cy = (position.UpperLeftCorner.Y + position.LowerRightCorner.Y) / 2;
    const auto hw = static_cast<irr::s32>(static_cast<float>(position.getWidth()) * scale * 0.5f);
    const auto hh = static_cast<irr::s32>(static_cast<float>(position.getHeight()) * scale * 0.5f);
    return irr::core::recti(cx - hw, cy - hh, cx + hw, cy + hh);
}

irr::core::recti mapScaled(const irr::core::recti& rect, const irr::core::recti& position, float scale, int alignH,
                           int alignV)
{
    // An empty position offers nothing to scale against, so the rectangle comes back unchanged.
    if (position.getWidth() <= 0 || position.getHeight() <= 0)
        return rect;
    return scaleRectBetweenRects(rect, scaledRect(position, scale), position, alignH, alignV);
}

} // namespace

// The font's advance is cut to whole pixels and one pixel is added: 650 / 64 + 1 gives 11.
// Characters without a glyph take half the ascender below code 0x2000 and the full ascender from
// there on.
irr::f32 CGUITTFont::getCharacterAdvance(irr::u32 c) const
{
    if (const TTGlyphRecord* glyph = getGlyph(findGlyph(c)))
        return static_cast<irr::f32>(glyph->advance.X / 64 + 1);
    const float ascender = static_cast<float>(m_metrics.ascender) / 64.0f;
    return c < 0x2000 ? ascender * 0.5f : ascender;
}

// Measures from the top of the line to the bottom of the glyph. With an ascender of 18, an offset
// of 10 and a picture 14 high the result is 18 - 10 + 14 = 22, so the glyph reaches 4 pixels below
// the baseline.
irr::s32 CGUITTFont::getCharacterHeight(irr::u32 c) const
{
    const auto ascender = static_cast<irr::s32>(m_metrics.ascender);
    if (const TTGlyphRecord* glyph = getGlyph(findGlyph(c)))
        return ascender / 64 - glyph->offset.Y - glyph->sourceRect.UpperLeftCorner.Y
               + glyph->sourceRect.LowerRightCorner.Y;
    return c >= 0x2000 ? ascender / 64 : ascender / 128;
}

// What to add to the pen before drawing c after previous. A code of zero on either side, as at the
// start of a line, gives no offset at all, not even m_kerningWidth. This call changes the size set
// on the shared face.
irr::core::vector2df CGUITTFont::getKerningOffset(irr::u32 c, irr::u32 previous) const
{
    if (!m_face || c == 0 || previous == 0)
        return {0.0f, 0.0f};
    // The face is shared by fonts of other sizes.
    FT_Set_Pixel_Sizes(m_face, 0, m_pixelSize);
    float x = static_cast<float>(m_kerningWidth);
    if (!FT_HAS_KERNING(m_face))
        return {x, 0.0f};
    // FreeType wants the left glyph first, hence previous before c.
    FT_Vector kerning{};
    FT_Get_Kerning(m_face, findGlyph(previous), findGlyph(c), FT_KERNING_DEFAULT, &kerning);
    float y = 0.0f;
    // Scalable faces report kerning in 64ths of a pixel, bitmap faces in whole pixels. The
    // division truncates towards zero, so -96 becomes -1.
    if (FT_IS_SCALABLE(m_face)) {
        x += static_cast<float>(kerning.x / 64);
        y = static_cast<float>(kerning.y / 64);
    } else {
        x += static_cast<float>(kerning.x);
        y = static_cast<float>(kerning.y);
    }
    // The half pixel is added only for faces with kerning data. It adds up in layOut, which keeps
    // floats, but is mostly cut away in getDimension.
    return {x + 0.5f, y};
}

// Truncates towards zero, so an offset of -0.5 comes out as 0.
irr::s32 CGUITTFont::getKerningWidth(irr::u32 current, irr::u32 previous) const
{
    return static_cast<irr::s32>(getKerningOffset(current, previous).X);
}

// Without a face the answer is m_kerningWidth whatever the letters are, even null ones; with a
// face, a null letter gives 0.
irr::s32 CGUITTFont::getKerningWidth(const wchar_t* thisLetter, const wchar_t* previousLetter) const
{
    if (!m_face)
        return m_kerningWidth;
    if (!thisLetter || !previousLetter)
        return 0;
    return getKerningWidth(static_cast<irr::u32>(*thisLetter), static_cast<irr::u32>(*previousLetter));
}

irr::core::dimension2du CGUITTFont::getCharacterDimension(wchar_t c) const
{
    const auto code = static_cast<irr::u32>(c);
    return {static_cast<irr::u32>(static_cast<irr::s32>(getCharacterAdvance(code))),
            static_cast<irr::u32>(getCharacterHeight(code))};
}

// Measures the text as one run: a line break does not restart the width, so callers that want a
// single line use getLineDimension. The height depends on the font alone and is given for empty
// text too.
irr::core::dimension2du CGUITTFont::getDimension(const UnicodeText& text) const
{
    irr::s32 lineHeight = 0;
    // These characters reach below the baseline, so the tallest of them stands for the line
    // height, with one pixel to spare.
    for (irr::u32 c : {U'g', U'j', U'_'})
        lineHeight = std::max(lineHeight, getCharacterHeight(c) + 1);
    // Written even though the method is const: drawBatch and drawInlineIcons take the icon size
    // from the last measuring.
    lastLineHeight = lineHeight;

    irr::s32 width = 0;
    irr::u32 previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        irr::u32 c = text[i];
        // CR LF is measured as one character, the LF.
        if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF)
            c = text[++i];
        // The sum is cut to whole pixels at each character: 20 plus a kerning of 0.5 stays 20,
        // while 20 minus 0.5 becomes 19. Summing floats and cutting once would give other widths.
        width = static_cast<irr::s32>(static_cast<float>(width) + getKerningOffset(c, previous).X);
        width += static_cast<irr::s32>(getCharacterAdvance(c));
        previous = c;
    }
    // Negative kerning could pull the sum below zero, which would turn into a huge unsigned size.
    return {static_cast<irr::u32>(std::max(width, 0)), static_cast<irr::u32>(std::max(lineHeight, 0))};
}

irr::core::dimension2d<irr::u32> CGUITTFont::getDimension(const wchar_t* text) const
{
    // One shared buffer: measuring runs for every text element every frame.
    static thread_local UnicodeText shared;
    // The overload called next does no conversion of its own, so the buffer is not overwritten
    // while it is being measured.
    toUnicodeText(text, shared);
    return getDimension(shared);
}

// Measures up to the first line break or the end. Null or an empty line gives width 0 but still
// the font's line height.
irr::core::dimension2du CGUITTFont::getLineDimension(const wchar_t* text) const
{
    std::wstring line;
    for (; text && *text && *text != L'\n' && *text != L'\r'; ++text)
        line += *text;
    return getDimension(line.c_str());
}

// Finds the first character whose right edge reaches pixelX. With advances of 11 and a kerning of
// 0.5 the edges are 11 and 22.5: 15 gives index 1, and 30 gives -1, as does any position in empty
// text.
irr::s32 CGUITTFont::getCharacterFromPos(const UnicodeText& text, irr::s32 pixelX) const
{
    float sum = 0.0f;
    irr::u32 previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const irr::u32 c = text[i];
        sum += getCharacterAdvance(c) + getKerningOffset(c, previous).X;
        if (sum >= static_cast<float>(pixelX))
            return static_cast<irr::s32>(i);
        previous = c;
    }
    return -1;
}

irr::s32 CGUITTFont::getCharacterFromPos(const wchar_t* text, irr::s32 pixelX) const
{
    return getCharacterFromPos(toUnicodeText(text), pixelX);
}

// Sorts the text's glyphs by page into three parallel arrays: position, source rectangle and
// character index. Positions are relative to the text's own origin, which drawBatch adds later.
// Indices rise within each page, and the character limit in drawBatch relies on that.
void CGUITTFont::layOut(const irr::core::stringw& text)
{
    for (TTGlyphPage* page : m_pages) {
        // The arrays keep their room, so laying out a text of similar length again allocates
        // nothing here.
        page->positions.set_used(0);
        page->sourceRects.set_used(0);
        page->charIndices.set_used(0);
    }

    toUnicodeText(text.c_str(), m_layoutCodes);
    const UnicodeText& codes = m_layoutCodes;
    const irr::s32 ascender = static_cast<irr::s32>(m_metrics.ascender) / 64;
    float x = 0.0f;
    float y = 0.0f;
    irr::u32 previous = 0;
    irr::s32 charIndex = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const irr::u32 c = codes[i];
        const irr::u32 index = findGlyph(c);
        if (index != 0 && m_invisible.find(static_cast<char32_t>(c)) == UnicodeText::npos) {
            if (c == kCR || c == kLF) {
                if (c == kCR && i + 1 < codes.size() && codes[i + 1] == kLF)
                    ++i;
                previous = 0;
                y += static_cast<float>(ascender);
                x = 0.0f;
                // Skips the count below, so a break handled here takes no character index: in
                // "ab", break, "cd" the c has index 2.
                continue;
            }
            const irr::core::vector2df kerning = getKerningOffset(c, previous);
            x += kerning.X;
            y += kerning.Y;
            // Records start at glyph index 1, and the test for a nonzero index above keeps the
            // subtraction from wrapping.
            const TTGlyphRecord& glyph = m_glyphs[index - 1];
            if (glyph.loaded && glyph.pageIndex < m_pages.size()) {
                TTGlyphPage* page = m_pages[glyph.pageIndex];
                // The pen stays a float and only the placed position is cut to whole pixels, so
                // fractions carry on to the next glyph.
                const irr::core::position2di at(
                    static_cast<irr::s32>(static_cast<float>(glyph.offset.X) + x),
                    static_cast<irr::s32>(
                        static_cast<float>(ascender - glyph.offset.Y + static_cast<irr::s32>(m_baselineShift)) + y));
                page->positions.push_back(at);
                page->sourceRects.push_back(glyph.sourceRect);
                page->charIndices.push_back(charIndex);
            }
        }
        // Invisible characters and those without a glyph still move the pen and take an index,
        // which keeps indices in step with the text.
        x += getCharacterAdvance(c);
        previous = c;
        ++charIndex;
    }
}

// Draws the text fresh or replays a recording, one drawBatch call per page or recorded batch. The
// character limit, record target, replay source and colour runs hold for one draw and are reset at
// the end, so a caller sets them before each call.
void CGUITTFont::draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position,
                      irr::video::SColor color, bool hcenter, bool vcenter, const irr::core::rect<irr::s32>* clip)
{
    if (!m_driver)
        return;
    if (!m_transparency)
        color.setAlpha(255);
    // A replay takes one pass per recorded batch and skips the layout; a fresh draw lays out once
    // and covers its pages in a single pass.
    const std::size_t passes = replaySource ? replaySource->batchCount() : 1;
    if (recordTarget)
        recordTarget->clear();
    if (inlineIcons) {
        const std::size_t wanted =
            std::max(inlineIcons->firstChars.size(), text.size() > 0 ? std::size_t(text.size() - 1) : std::size_t(0));
        // The lists only grow, and -1 marks an icon whose place has not been found;
        // drawInlineIcons passes over those.
        inlineIcons->xStarts.assign(std::max(inlineIcons->xStarts.size(), wanted), -1);
        inlineIcons->xEnds.assign(std::max(inlineIcons->xEnds.size(), wanted), -1);
    }

    irr::s32 measuredHeight = 0;
    for (std::size_t e = 0; e < passes; ++e) {
        irr::core::vector2df origin(static_cast<float>(position.UpperLeftCorner.X),
                                    static_cast<float>(position.UpperLeftCorner.Y));
        irr::core::dimension2du textSize;
        if (hcenter || vcenter) {
            // A recording carries its measured size, which spares measuring the text again on
            // replay.
            textSize = replaySource ? replaySource->batch(e).textSize : getDimension(text.c_str());
            measuredHeight = static_cast<irr::s32>(textSize.Height);
            // For a position of 100..300 and a width of 60 the shift is (300 - 60 - 100) >> 1 =
            // 70. A width of 250 gives -25, so text that is too wide sticks out equally on both
            // sides.
            if (hcenter)
                origin.X += static_cast<float>(
                    ((position.LowerRightCorner.X - static_cast<irr::s32>(textSize.Width)) - position.UpperLeftCorner.X)
                    >> 1);
            if (vcenter)
                origin.Y += static_cast<float>((position.getHeight() - static_cast<irr::s32>(textSize.Height)) >> 1);
        }
        if (replaySource) {
            TTGlyphBatch& batch = replaySource->batch(e);
            drawBatch(batch.pageIndex, batch.positions, batch.sourceRects, batch.charIndices, origin, position, clip,
                      color, textSize, text);
            continue;
        }
        layOut(text);
        // Page by page in page order; a page the recording's measuring adds holds nothing yet.
        for (irr::u32 index = 0; index < m_pages.size(); ++index) {
            // A pointer to the page rather than a reference into m_pages, so it stays valid if the
            // list grows during drawBatch.
            TTGlyphPage* page = m_pages[index];
            if (page->positions.size() > 0)
                drawBatch(index, page->positions, page->sourceRects, page->charIndices, origin, position, clip, color,
                          textSize, text);
        }
    }
    // Comes after all batches, because any of them may be the one that finds an icon's place.
    if (inlineIcons)
        drawInlineIcons(position, color, vcenter, (hcenter || vcenter) ? measuredHeight : 0);

    visibleCharLimit = -1;
    recordTarget = nullptr;
    replaySource = nullptr;
    colourRuns = nullptr;
}

// Moves the batch to its place on the screen, draws it, notes where inline icons go, moves it back
// and then records it if asked. The caller's positions are changed meanwhile but are the same
// again on return.
void CGUITTFont::drawBatch(irr::u32 pageIndex, irr::core::array<irr::core::position2di>& positions,
                           irr::core::array<irr::core::recti>& sourceRects,
                           const irr::core::array<irr::s32>& charIndices, const irr::core::vector2df& origin,
                           const irr::core::recti& position, const irr::core::recti* clip, irr::video::SColor color,
                           const irr::core::dimension2du& textSize, const irr::core::stringw& text)
{
    // Cut to integers once, so that the subtraction at the end undoes the addition exactly.
    const irr::core::position2di shift(static_cast<irr::s32>(origin.X), static_cast<irr::s32>(origin.Y));
    for (irr::u32 i = 0; i < positions.size(); ++i)
        positions[i] += shift;
    // A recording only measures: the page's texture is made by the first real draw.
    irr::video::ITexture* texture = nullptr;
    if (!recordTarget && pageIndex < m_pages.size()) {
        m_pages[pageIndex]->uploadPendingGlyphs();
        texture = m_pages[pageIndex]->texture;
    }

    // Working copies cut at the character limit; the batch itself stays whole.
    static irr::core::array<irr::core::position2di> drawnPositions;
    static irr::core::array<irr::core::recti> drawnSources;
    irr::u32 count = std::min({positions.size(), sourceRects.size(), charIndices.size()});
    // A negative limit means no limit. Indices 0, 1, 3, 4 with a limit of 3 give k = 2, since a
    // character without a picture leaves a gap.
    if (visibleCharLimit >= 0) {
        irr::u32 k = 0;
        while (k < charIndices.size() && charIndices[k] < visibleCharLimit)
            ++k;
        count = std::min(count, k);
    }
    drawnPositions.set_used(0);
    drawnSources.set_used(0);
    for (irr::u32 i = 0; i < count; ++i) {
        drawnPositions.push_back(positions[i]);
        drawnSources.push_back(sourceRects[i]);
    }
    // One past the index of the last drawn character, so 8 if that was 7; -1 when nothing is
    // drawn.
    const irr::s32 last = count > 0 ? charIndices[count - 1] + 1 : -1;

    static irr::core::array<irr::core::recti> destinations;
    destinations.set_used(0);
    if (!recordTarget && texture) {
        for (irr::u32 i = 0; i < count; ++i) {
            irr::core::recti destination(drawnPositions[i], drawnSources[i].getSize());
            if (isScaled(textScale))
                destination = mapScaled(destination, position, textScale, scaleAlignH, scaleAlignV);
            destinations.push_back(destination);
        }
        // With one colour each glyph is drawn on its own into its destination. With colour runs
        // the whole batch is drawn in the base colour first, then each run again on top in its
        // own.
        if (!colourRuns) {
            const irr::video::SColor colours[4] = {color, color, color, color};
            for (irr::u32 i = 0; i < destinations.size(); ++i)
                m_driver->draw2DImage(texture, destinations[i], drawnSources[i], clip, colours, true);
        } else {
            m_driver->draw2DImageBatch(texture, drawnPositions, drawnSources, clip, color, true);
            static irr::core::array<irr::core::position2di> runPositions;
            // Glyphs outside a run are parked off screen instead of removed, so positions and
            // source rectangles stay parallel.
            const irr::s32 offScreen = scaleToScreen(-1000);
            for (std::size_t j = 0;
                 j < colourRuns->firstChars.size() && j < colourRuns->endChars.size() && j < colourRuns->colours.size();
                 ++j) {
                irr::s32 first = colourRuns->firstChars[j];
                irr::s32 end = colourRuns->endChars[j];
                // Runs count characters of the whole text, this batch those of its line. With both
                // line starts at 20 and 12 characters drawn, a run of 25..30 becomes 5..10. A run
                // that does not fit becomes -1..-1, which matches no glyph.
                if (first < lineCharStart || end > lineCharStartStored + last || last < 0) {
                    first = end = -1;
                } else {
                    first -= lineCharStart;
                    end -= lineCharStart;
                }
                // A fresh copy for each run, as the loop below overwrites positions.
                copyInto(runPositions, drawnPositions);
                for (irr::u32 i = 0; i < runPositions.size(); ++i)
                    if (charIndices[i] < first || charIndices[i] >= end)
                        runPositions[i] = irr::core::position2di(offScreen, offScreen);
                m_driver->draw2DImageBatch(texture, runPositions, drawnSources, clip, colourRuns->colours[j], true);
            }
        }
    }

    if (inlineIcons && count > 0) {
        for (std::size_t j = 0; j < inlineIcons->firstChars.size() && j < inlineIcons->endChars.size(); ++j) {
            irr::s32 first = inlineIcons->firstChars[j];
            irr::s32 end = inlineIcons->endChars[j];
            // An empty range stands for no icon.
            if (first == end)
                continue;
            const irr::s32 off = lineCharStartStored;
            if (first < off || end > last + off || last < 0) {
                // No glyph has this index, so xStart stays -1 and the icon is passed over below.
                first = -1;
            } else if (off != 0) {
                first -= off;
                end -= off;
            }
            irr::s32 xStart = -1;
            irr::s32 xEnd = -1;
            for (irr::u32 i = 0; i < count; ++i) {
                if (charIndices[i] == first)
                    xStart = drawnPositions[i].X;
                // The last character of the range may have no glyph here, so the one before it
                // stands in. For a range of 4..7 that is 6, or else 5; a later match on 6 replaces
                // the 5.
                if (charIndices[i] == end - 1)
                    xEnd = drawnPositions[i].X;
                else if (charIndices[i] == end - 2 && xEnd == -1)
                    xEnd = drawnPositions[i].X;
            }
            // These are screen positions, so a glyph left of the screen's edge counts as not
            // found.
            if (xStart < 0 || xEnd < 0 || j >= inlineIcons->xStarts.size())
                continue;
            inlineIcons->xStarts[j] = xStart;
            inlineIcons->xEnds[j] = xEnd;
            // An icon opening a long continuation line sits left of the line.
            if (first == 0 && last > 10 && lineCharStartStored > 0) {
                // With the line starting at 100, a line height of 20 and an icon scale of 1, the
                // icon spans 80 to 100.
                inlineIcons->xEnds[j] = xStart;
                inlineIcons->xStarts[j] =
                    static_cast<irr::s32>(static_cast<float>(xStart) - static_cast<float>(lastLineHeight) * iconScale);
            }
        }
    }

    // The positions belong to the page or the replayed batch; left shifted, a replayed text would
    // wander with each draw. It must also happen before the recording below copies them, so that a
    // batch can be replayed at any origin.
    for (irr::u32 i = 0; i < positions.size(); ++i)
        positions[i] -= shift;

    if (recordTarget) {
        TTGlyphBatch& batch = recordTarget->addBatch();
        batch.pageIndex = pageIndex;
        // Measured here because textSize is empty when the recording draw was not centred.
        batch.textSize = getDimension(text.c_str());
        copyInto(batch.positions, positions);
        copyInto(batch.sourceRects, sourceRects);
        copyInto(batch.charIndices, charIndices);
    }
    if (replaySource) {
        replaySource->bounds = irr::core::recti(0, 0, 0, 0);
        for (irr::u32 i = 0; i < destinations.size(); ++i)
            rectUnion(replaySource->bounds, destinations[i]);
    }
}

void CGUITTFont::drawInlineIcons(const irr::core::recti& position, irr::video::SColor color, bool centred,
                                 irr::s32 textHeight)
{
    const auto spaceWidth = static_cast<irr::s32>(getCharacterAdvance(U' '));
    // Icons are squares with the line height as their side. Only getDimension sets that height, so
    // this font must have measured some text beforehand.
    const irr::s32 h = lastLineHeight;
    for (std::size_t j = 0; j < inlineIcons->firstChars.size() && j < inlineIcons->xStarts.size()
                            && j < inlineIcons->xEnds.size() && j < inlineIcons->textures.size();
         ++j) {
        if (inlineIcons->xStarts[j] < 0 || inlineIcons->xEnds[j] < 0 || !inlineIcons->textures[j])
            continue;
        const float scale = j < inlineIcons->scales.size() ? inlineIcons->scales[j] : 1.0f;
        // How far each side moves outwards: a height of 20 at an icon scale of 1.5 gives (30 - 20)
        // / 2 = 5.
        const irr::s32 grow =
            iconScale * scale != 1.0f ? (static_cast<irr::s32>(static_cast<float>(h) * iconScale) - h) / 2 : 0;
        irr::s32 top = centred ? (position.getHeight() - textHeight) / 2 : 0;
        irr::s32 bottom = top + h;
        // Moves the icon down by a twelfth of the line height, 2 pixels for a height of 24.
        top += position.UpperLeftCorner.Y + h / 12;
        bottom += position.UpperLeftCorner.Y + h / 12;
        // Midway between the left edge of the first placeholder character and the right edge of
        // the last, taken to be as wide as a space: 100 and 110 with a space of 6 give 108.
        const irr::s32 centre = (spaceWidth + inlineIcons->xEnds[j] + inlineIcons->xStarts[j]) / 2;
        irr::core::recti rect(centre - h / 2, top, centre + h / 2, bottom);
        if (isScaled(textScale))
            rect = mapScaled(rect, position, textScale, scaleAlignH, scaleAlignV);
        // Applied after the mapping, so the growth itself is not scaled by textScale.
        rect.UpperLeftCorner -= irr::core::position2di(grow, grow);
        rect.LowerRightCorner += irr::core::position2di(grow, grow);

        irr::video::SColor tint = inlineIcons->tint;
        // The text's alpha replaces the tint's own, so icons fade together with their text.
        tint.setAlpha(color.getAlpha());
        const irr::video::SColor colours[4] = {tint, tint, tint, tint};
        irr::video::SMaterial& material2D = m_driver->getMaterial2D();
        // The 2D material is the driver's own and shared with other drawing, so the setting is put
        // back after each icon.
        const bool mipMaps = material2D.UseMipMaps;
        material2D.UseMipMaps = true;
        // Tinted icons multiply the texture by the vertex colours; a shader that recolours
        // them belongs to the render pipeline.
        m_driver->draw2DImage(inlineIcons->textures[j], rect, textureRect(inlineIcons->textures[j]), nullptr, colours,
                              true);
        material2D.UseMipMaps = mipMaps;
    }
}
