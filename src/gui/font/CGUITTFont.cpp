/*
 * Turns a font file into drawable glyphs with FreeType, doing each piece of work as late as it
 * can. Creating a font opens its face or shares a cached one; looking up a character then
 * rasterises it with its neighbours, gives each a cell on the newest page and queues its pixels
 * there. Uploading a page moves the queued pixels into its texture, which the first upload
 * creates. Glyph records and pages point at each other, so both are reset together whenever a
 * setting changes the look. The FreeType library and the face cache are shared by all fonts, and a
 * font's destructor shuts the library down once no face is left.
 */
#include "gui/font/CGUITTFont.h"

#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IReadFile.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <cstring>
#include <map>

namespace {

// Both are set by createFont and reset by the font destructor that finds the face cache empty, so
// a later createFont starts FreeType again.
FT_Library library = nullptr;
bool libraryInitialised = false;

// Faces by the exact file name of the fonts using them; the fonts hold the references.
std::map<std::string, TrueTypeFace*>& faceCache()
{
    static std::map<std::string, TrueTypeFace*> faces;
    return faces;
}

// Font files are a few megabytes; anything far beyond is not a font we ship.
constexpr std::size_t kMaxFontFileBytes = 64u << 20;
// TrueType faces index glyphs with 16 bits; other formats get the same room.
constexpr FT_Long kMaxGlyphs = 0x10000;

// Views locked texture memory as an image; the memory stays the texture's.
irr::video::IImage* viewTexture(irr::video::IVideoDriver* driver, irr::video::ITexture* texture, void* memory,
                                const irr::core::dimension2du& requested)
{
    const irr::core::dimension2du actual = texture->getSize();
    // The texture may have another size than was asked for, and rows must be laid out by the real
    // one; a driver that reports zero falls back to the requested size.
    const irr::core::dimension2du size = actual.Width && actual.Height ? actual : requested;
    return driver->createImageFromData(texture->getColorFormat(), size, memory, true, false);
}

} // namespace

void toUnicodeText(const wchar_t* text, UnicodeText& out)
{
    out.clear();
    if (!text)
        return;
    if (*text == 0xFEFF)
        ++text;
    for (; *text; ++text) {
        const char32_t c = static_cast<char32_t>(*text);
        // Reading text[1] stays in bounds because *text is not the terminator. For example D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Where wchar_t has 32 bits, a whole
        // code point takes the last branch unchanged.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            out += 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c < 0xE000) {
            out += U'\xFFFD';
        } else {
            out += c;
        }
    }
}

UnicodeText toUnicodeText(const wchar_t* text)
{
    UnicodeText out;
    toUnicodeText(text, out);
    return out;
}

TTGlyphBatch& TTLineLayout::addBatch()
{
    // A new batch is made only when the recording needs more than any before it. The vector holds
    // pointers, so references returned earlier stay valid when it grows.
    if (m_count == m_batches.size())
        m_batches.push_back(std::make_unique<TTGlyphBatch>());
    TTGlyphBatch& batch = *m_batches[m_count++];
    batch.pageIndex = 0;
    batch.textSize = irr::core::dimension2du();
    batch.positions.set_used(0);
    batch.sourceRects.set_used(0);
    batch.charIndices.set_used(0);
    return batch;
}

TrueTypeFace::~TrueTypeFace()
{
    // This runs before fileBuffer is destroyed, as it must, since FreeType may still read the
    // face's data. A face that failed to open is null here.
    if (face)
        FT_Done_Face(face);
}

TTGlyphPage::~TTGlyphPage()
{
    for (TTGlyphRecord* glyph : pendingGlyphs)
        if (glyph->pendingImage) {
            glyph->pendingImage->drop();
            glyph->pendingImage = nullptr;
        }
    if (!texture)
        return;
    if (driver)
        driver->removeTexture(texture);
    else
        texture->drop();
}

bool TTGlyphPage::createTexture(FT_Pixel_Mode mode, const irr::core::dimension2du& requested)
{
    // A page gets one texture in its life; later glyphs go in through the lock in
    // uploadPendingGlyphs.
    if (texture || !driver)
        return false;
    pixelMode = mode;
    size = requested;
    const irr::video::ECOLOR_FORMAT format =
        pixelMode == FT_PIXEL_MODE_MONO ? irr::video::ECF_A1R5G5B5 : irr::video::ECF_A8R8G8B8;
    irr::video::IImage* image = driver->createImage(format, size);
    if (!image)
        return false;
    // Clear white, so that filtering at a glyph's edge blends towards its own colour.
    image->fill(irr::video::SColor(0x00FFFFFF));
    copyPendingGlyphs(image);
    // The creation flag belongs to the driver, not to this texture, so its old value is put back
    // for whatever is created next.
    const bool mipMaps = driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
    texture = driver->addTexture(name, image);
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
    image->drop();
    return texture != nullptr;
}

void TTGlyphPage::copyPendingGlyphs(irr::video::IImage* target)
{
    for (TTGlyphRecord* glyph : pendingGlyphs) {
        // A blank glyph, such as a space, is queued without an image and needs no copy.
        if (!glyph->loaded || !glyph->pendingImage)
            continue;
        // Only the glyph's own pixels: the image's margin would blank the neighbouring cells.
        if (target)
            glyph->pendingImage->copyTo(target, glyph->sourceRect.UpperLeftCorner,
                                        irr::core::recti(irr::core::position2di(0, 0), glyph->sourceRect.getSize()));
        glyph->pendingImage->drop();
        glyph->pendingImage = nullptr;
    }
    // The queue and the dirty flag are reset together: uploadPendingGlyphs looks only at dirty, so
    // a glyph left queued with dirty unset would wait until another one joins the page.
    pendingGlyphs.clear();
    dirty = false;
}

void TTGlyphPage::uploadPendingGlyphs()
{
    if (!dirty)
        return;
    if (!texture) {
        // On success createTexture has already emptied the queue into the new texture and the next
        // call finds nothing to do; on failure that call releases the waiting images.
        createTexture(pixelMode, size);
        // Without a texture (no driver, or the driver refused) the glyphs cannot be kept.
        copyPendingGlyphs(nullptr);
        return;
    }
    // Only the new cells are written, so the lock must also read, to keep the glyphs already on
    // the page. The view points into the locked memory and is dropped before the unlock.
    void* memory = texture->lock(irr::video::ETLM_READ_WRITE);
    irr::video::IImage* view = memory ? viewTexture(driver, texture, memory, size) : nullptr;
    copyPendingGlyphs(view);
    if (view)
        view->drop();
    if (memory)
        texture->unlock();
}

bool CGUITTFont::isLibraryInitialised() { return libraryInitialised; }
irr::u32 CGUITTFont::getFaceCount() { return static_cast<irr::u32>(faceCache().size()); }

CGUITTFont* CGUITTFont::createFont(irr::gui::IGUIEnvironment* environment, const irr::io::path& fileName,
                                   irr::u32 pixelSize, bool antialias, bool transparency, irr::u32 outlineThickness)
{
    if (!libraryInitialised) {
        if (FT_Init_FreeType(&library) != 0) {
            logMessage("ERROR: Could not initialise FreeType.");
            return nullptr;
        }
        libraryInitialised = true;
    }
    CGUITTFont* font = new CGUITTFont(environment);
    // A failed load may leave the font partly set up, for instance already holding a face.
    // Dropping the sole reference runs the destructor, which releases whatever was taken.
    if (!font->loadFontFile(fileName, pixelSize, antialias, transparency, outlineThickness)) {
        font->drop();
        return nullptr;
    }
    font->uploadAllPages();
    return font;
}

CGUITTFont::CGUITTFont(irr::gui::IGUIEnvironment* environment) : m_environment(environment)
{
    if (m_environment)
        m_driver = m_environment->getVideoDriver();
    if (m_driver)
        m_driver->grab();
    m_iconMaterial.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    for (irr::u32 i = 0; i < 4; ++i) {
        m_iconMaterial.TextureLayer[i].TrilinearFilter = true;
        m_iconMaterial.TextureLayer[i].AnisotropicFilter = 8;
    }
}

CGUITTFont::~CGUITTFont()
{
    // The order matters: pages go first, while the driver they use without a reference of their
    // own is still held, then the glyph records, then the face, then FreeType, and the driver
    // last.
    resetGlyphCache();
    m_glyphs.clear();
    if (m_trueTypeFace) {
        auto& faces = faceCache();
        auto entry = faces.find(m_fileName.c_str());
        // drop() returns true when this was the last reference and the face is gone; only then may
        // its entry leave the map, as other fonts of the file still look it up.
        if (m_trueTypeFace->drop() && entry != faces.end())
            faces.erase(entry);
        m_trueTypeFace = nullptr;
    }
    if (faceCache().empty() && libraryInitialised) {
        FT_Done_FreeType(library);
        library = nullptr;
        libraryInitialised = false;
    }
    if (m_driver)
        m_driver->drop();
}

void CGUITTFont::computeLoadFlags()
{
    // An outlined glyph is loaded unrendered, because the stroke has to be made from its outline;
    // a plain one is rendered to a bitmap as part of loading.
    m_loadFlags = m_outlineThickness != 0 ? FT_LOAD_NO_BITMAP : FT_LOAD_RENDER;
    if (!m_hinting)
        m_loadFlags |= FT_LOAD_NO_HINTING;
    if (!m_autoHinting)
        m_loadFlags |= FT_LOAD_NO_AUTOHINT;
    // FT_RENDER_MODE_MONO is a render mode, not a load flag: added here its value would be
    // FT_LOAD_NO_HINTING and switch hinting off for every monochrome font.
    if (m_monochrome)
        m_loadFlags |= FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
}

bool CGUITTFont::loadFontFile(const irr::io::path& fileName, irr::u32 pixelSize, bool antialias, bool transparency,
                              irr::u32 outlineThickness)
{
    if (!m_environment || !m_driver || pixelSize == 0 || fileName.empty())
        return false;
    // Sizes beyond this make cells larger than any texture; FreeType takes 16-bit sizes.
    if (pixelSize > 2048) {
        logFormat("ERROR: Font size %u of %s is too large", pixelSize, fileName.c_str());
        return false;
    }
    irr::io::IFileSystem* fileSystem = m_environment->getFileSystem();
    m_pixelSize = pixelSize;
    m_fileName = fileName;
    m_outlineThickness = outlineThickness;
    m_monochrome = !antialias;
    m_transparency = transparency;
    computeLoadFlags();

    // These fonts sit lower on their line than the others.
    m_baselineShift = 0;
    // find gives -1 when the name does not occur, so any position from 0 up counts. The division
    // drops the remainder: a 24 pixel font is shifted by 2, one below 10 pixels by nothing.
    for (const char* lowFont : {"CorporateLogoRound", "OtsutomeFont", "Korean"})
        if (m_fileName.find(lowFont) >= 0)
            m_baselineShift = m_pixelSize / 10;

    auto& faces = faceCache();
    const std::string key = m_fileName.c_str();
    auto found = faces.find(key);
    if (found != faces.end()) {
        m_trueTypeFace = found->second;
        m_trueTypeFace->grab();
    } else {
        auto* face = new TrueTypeFace();
        // The face starts with one reference, which becomes this font's; the map holds none. Each
        // failure below must therefore erase the entry and drop the face, or the next font of this
        // file would find a dangling pointer.
        faces[key] = face;
        FT_Error error = 0;
        if (fileSystem) {
            irr::io::IReadFile* file = fileSystem->createAndOpenFile(m_fileName);
            std::string bytes;
            const bool read = file && readWholeFile(file, bytes, kMaxFontFileBytes, "font");
            if (file)
                file->drop();
            if (!read) {
                logConcat("ERROR: Could not open font file ", m_fileName.c_str());
                faces.erase(key);
                face->drop();
                return false;
            }
            face->fileBuffer.assign(bytes.begin(), bytes.end());
            error = FT_New_Memory_Face(library, face->fileBuffer.data(), static_cast<FT_Long>(face->fileBuffer.size()),
                                       0, &face->face);
        } else {
            error = FT_New_Face(library, m_fileName.c_str(), 0, &face->face);
        }
        // The error is tested first because face->face is usable only without one. With an error
        // the pointer is cleared, so that the destructor does not close a face that never opened;
        // a face with a bad glyph count is still closed by it.
        if (error != 0 || face->face->num_glyphs <= 0 || face->face->num_glyphs > kMaxGlyphs) {
            logFormat("ERROR: %s is not a font FreeType can use (error %d)", m_fileName.c_str(), error);
            if (error != 0)
                face->face = nullptr;
            faces.erase(key);
            face->drop();
            return false;
        }
        m_trueTypeFace = face;
    }

    m_face = m_trueTypeFace->face;
    if (FT_Set_Pixel_Sizes(m_face, m_pixelSize, 0) != 0) {
        logFormat("ERROR: %s has no size %u", m_fileName.c_str(), m_pixelSize);
        return false;
    }
    // A copy is kept because the face is shared: a font of the same file at another size changes
    // the metrics stored in the face.
    m_metrics = m_face->size->metrics;

    m_glyphs.assign(static_cast<std::size_t>(m_face->num_glyphs), TTGlyphRecord());
    for (TTGlyphRecord& glyph : m_glyphs)
        glyph.font = this;

    // The first 127 code points wait for the font's first use (findGlyph): many fonts are
    // made at start-up and only some are drawn soon, or at all.
    m_basicGlyphsLoaded = false;
    return true;
}

const TTGlyphRecord* CGUITTFont::getGlyph(irr::u32 glyphIndex) const
{
    // Index 0 is FreeType's missing glyph and has no record; glyph 36 is at m_glyphs[35].
    return glyphIndex != 0 && glyphIndex <= m_glyphs.size() ? &m_glyphs[glyphIndex - 1] : nullptr;
}

irr::u32 CGUITTFont::findGlyph(irr::u32 c) const
{
    if (!m_face)
        return 0;
    irr::u32 index = FT_Get_Char_Index(m_face, c);
    if (index == 0)
        index = FT_Get_Char_Index(m_face, 0xFFFD);
    if (index != 0 && index <= m_glyphs.size() && m_glyphs[index - 1].loaded)
        return index;

    // Measuring is const to the engine, but it may load glyphs.
    auto* self = const_cast<CGUITTFont*>(this);
    if (!m_basicGlyphsLoaded) {
        // The first 127 code points at once, so that ordinary text needs no FreeType work
        // while drawing.
        self->m_basicGlyphsLoaded = true;
        const irr::u32 batch = m_glyphBatchSize;
        // With c = 0 and a batch of 127 the nested call covers code points 0 to 126. The flag has
        // to be set before it, or the call would enter this branch again without end.
        self->m_glyphBatchSize = 127;
        findGlyph(0);
        self->m_glyphBatchSize = batch;
        if (index != 0 && index <= m_glyphs.size() && m_glyphs[index - 1].loaded)
            return index;
    }
    const irr::u32 half = m_glyphBatchSize / 2;
    // The batch is centred on c but does not start below 0: a batch of 32 around 100 covers 84 to
    // 115, around 10 it covers 0 to 31. The loop tests at its end, so c itself is tried even with
    // a batch size of 0.
    const irr::u32 start = c > half ? c - half : 0;
    const irr::u32 end = start + m_glyphBatchSize;
    irr::u32 code = start;
    do {
        const irr::u32 glyphIndex = FT_Get_Char_Index(m_face, code);
        if (glyphIndex != 0 && glyphIndex <= m_glyphs.size() && !m_glyphs[glyphIndex - 1].loaded) {
            TTGlyphRecord& glyph = m_glyphs[glyphIndex - 1];
            glyph.loadGlyph(glyphIndex, m_face, m_driver, m_pixelSize, m_loadFlags, m_outlineThickness);
            if (glyph.loaded)
                self->m_pages[glyph.pageIndex]->pendingGlyphs.push_back(&glyph);
        }
        ++code;
    } while (code < end);
    // The glyph behind this index may have failed to load, so callers check its loaded flag before
    // using its rectangle, as createCharacterImage does.
    return index <= m_glyphs.size() ? index : 0;
}

void TTGlyphRecord::loadGlyph(irr::u32 glyphIndex, FT_Face face, irr::video::IVideoDriver* driver, irr::u32 pixelSize,
                              FT_Int32 loadFlags, irr::u32 outlineThickness)
{
    if (loaded)
        return;
    // Fonts of several sizes can share this face, so the size set last may be another font's and
    // is set again before each load.
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return;
    const FT_GlyphSlot slot = face->glyph;
    advance = irr::core::vector2di(static_cast<irr::s32>(slot->advance.x), static_cast<irr::s32>(slot->advance.y));
    offset = irr::core::vector2di(slot->bitmap_left, slot->bitmap_top);

    TTGlyphPage* page = font->m_pages.empty() ? nullptr : font->m_pages.back();
    if (!page || page->availableSlots == 0) {
        // The first glyph on a page decides the pixel mode of the whole page, and with it the
        // texture format that createTexture picks.
        const auto mode = static_cast<FT_Pixel_Mode>(slot->bitmap.pixel_mode);
        page = font->addGlyphPage(mode != FT_PIXEL_MODE_NONE ? mode : FT_PIXEL_MODE_GRAY);
        if (!page)
            return;
    }
    pageIndex = static_cast<irr::u32>(font->m_pages.size() - 1);
    const irr::u32 side = pixelSize + GlyphCellPadding;
    // Cells fill row by row. At 24 pixels a cell is 24 + 14 = 38 wide, a 512 pixel page holds 13
    // in a row, and slot 15 lands at x = 2 * 38 = 76, y = 38.
    const irr::u32 perRow = page->size.Width / side;
    const irr::s32 x = static_cast<irr::s32>((page->usedSlots % perRow) * side);
    const irr::s32 y = static_cast<irr::s32>((page->usedSlots / perRow) * side);

    irr::core::dimension2di imageSize(0, 0);
    pendingImage = rasteriseGlyph(face, driver, outlineThickness, imageSize);
    // A glyph larger than its cell (a damaged or odd font) is cut to the cell.
    const irr::s32 w = irr::core::clamp<irr::s32>(imageSize.Width, 0, static_cast<irr::s32>(side));
    const irr::s32 h = irr::core::clamp<irr::s32>(imageSize.Height, 0, static_cast<irr::s32>(side));
    sourceRect = irr::core::recti(x, y, x + w, y + h);

    // The cell is used up even when the glyph is blank. loaded is set last, so a glyph that
    // returned early above is tried again by a later lookup.
    ++page->usedSlots;
    --page->availableSlots;
    page->dirty = true;
    loaded = true;
}

TTGlyphPage* CGUITTFont::addGlyphPage(FT_Pixel_Mode pixelMode)
{
    irr::core::stringc name = "TTFont_";
    name += m_face && m_face->family_name ? m_face->family_name : "";
    name += ".";
    name += m_face && m_face->style_name ? m_face->style_name : "";
    name += ".";
    name += m_pixelSize;
    name += "_";
    if (m_outlineThickness != 0) {
        name += "line";
        name += m_outlineThickness;
        name += "_";
    }
    name += "pg";
    // Pages are only appended, so the count before this one is also its pageIndex; the first page
    // ends in pg0.
    name += static_cast<irr::u32>(m_pages.size());

    irr::core::dimension2du limit = m_pageSizeLimit;
    if ((limit.Width == 0 || limit.Height == 0) && m_driver)
        limit = m_driver->getMaxTextureSize();
    if (limit.Width == 0 || limit.Height == 0)
        limit = irr::core::dimension2du(1024, 1024);

    const irr::u32 side = m_pixelSize + GlyphCellPadding;
    // Up to a side of 168 the steps leave room for at least 12 cells in a row, as 21 * 12 = 252
    // fits into 256 and 168 * 12 = 2016 into 2048. A page over the limit takes the limit's size,
    // which need not be square.
    const irr::u32 pageSide = side <= 21 ? 256 : side <= 42 ? 512 : side <= 84 ? 1024 : side <= 168 ? 2048 : 4096;
    irr::core::dimension2du size(pageSide, pageSide);
    if (pageSide > limit.Width || pageSide > limit.Height)
        size = limit;
    if (size.Width < side || size.Height < side) {
        logFormat("ERROR: A glyph page of %s cannot hold one %u pixel cell", m_fileName.c_str(), side);
        return nullptr;
    }

    if (!m_driver)
        return nullptr;
    auto* page = new TTGlyphPage(m_driver, irr::io::path(name.c_str()));
    page->size = size;
    page->pixelMode = pixelMode;
    page->availableSlots = (size.Height / side) * (size.Width / side);
    m_pages.push_back(page);
    return page;
}

void CGUITTFont::uploadAllPages()
{
    for (TTGlyphPage* page : m_pages)
        page->uploadPendingGlyphs();
}

// Afterwards old page indices and source rectangles mean nothing, so a TTLineLayout recorded
// earlier has to be recorded again. The records themselves stay in place and are filled anew by
// findGlyph.
void CGUITTFont::resetGlyphCache()
{
    for (TTGlyphRecord& glyph : m_glyphs) {
        if (glyph.pendingImage)
            glyph.pendingImage->drop();
        glyph.pendingImage = nullptr;
        glyph.loaded = false;
    }
    for (TTGlyphPage* page : m_pages) {
        // The loop above has released the waiting images, so the queue holds nothing the page's
        // destructor needs to free.
        page->pendingGlyphs.clear();
        delete page;
    }
    m_pages.clear();
    // Glyphs come back one batch at a time, as drawing asks for them.
    m_basicGlyphsLoaded = true;
    // The setters store their new value before they call this, so the flags follow the new
    // settings.
    computeLoadFlags();
}

void CGUITTFont::setTransparency(bool enable)
{
    m_transparency = enable;
    resetGlyphCache();
}

void CGUITTFont::setMonochromeGlyphs(bool enable)
{
    m_monochrome = enable;
    resetGlyphCache();
}

void CGUITTFont::setHinting(bool enable, bool autoHinting)
{
    m_hinting = enable;
    m_autoHinting = autoHinting;
    resetGlyphCache();
}

void CGUITTFont::setOutlineThickness(irr::u32 thickness)
{
    m_outlineThickness = thickness;
    resetGlyphCache();
}

void CGUITTFont::setInvisibleCharacters(const wchar_t* s) { m_invisible = toUnicodeText(s); }

irr::video::ITexture* CGUITTFont::getPageTexture(irr::u32 index) const
{
    // Null also for a page that exists but has not been uploaded yet; asking does not create the
    // texture.
    return index < m_pages.size() ? m_pages[index]->texture : nullptr;
}

irr::video::IImage* CGUITTFont::createCharacterImage(irr::u32 codePoint)
{
    const TTGlyphRecord* glyph = getGlyph(findGlyph(codePoint));
    if (!glyph || !glyph->loaded || glyph->pageIndex >= m_pages.size())
        return nullptr;
    TTGlyphPage* page = m_pages[glyph->pageIndex];
    // The glyph may have been rasterised a moment ago by findGlyph and still wait in the queue, so
    // it is uploaded before the texture is read back.
    page->uploadPendingGlyphs();
    if (!page->texture)
        return nullptr;
    void* memory = page->texture->lock(irr::video::ETLM_READ_ONLY);
    if (!memory)
        return nullptr;
    irr::video::IImage* view = viewTexture(m_driver, page->texture, memory, page->size);
    const irr::core::dimension2du size(static_cast<irr::u32>(glyph->sourceRect.getWidth()),
                                       static_cast<irr::u32>(glyph->sourceRect.getHeight()));
    irr::video::IImage* image = m_driver->createImage(view->getColorFormat(), size);
    // The pixels are copied out while the texture is locked, so the returned image does not depend
    // on the page and outlives a cache reset.
    view->copyTo(image, irr::core::position2di(0, 0), glyph->sourceRect);
    view->drop();
    page->texture->unlock();
    return image;
}
