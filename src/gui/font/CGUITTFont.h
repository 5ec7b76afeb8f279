#pragma once

// The GUI's TrueType font over FreeType: one face file at one pixel size and one outline
// thickness. Glyphs are rasterised on first use, in batches around the code point asked for,
// and packed in a fixed grid into page textures that are uploaded lazily, so drawing a text
// costs one driver call per page it uses. Main thread only.

#include <IGUIFont.h>
#include <SColor.h>
#include <SMaterial.h>
#include <dimension2d.h>
#include <irrArray.h>
#include <irrString.h>
#include <path.h>
#include <position2d.h>
#include <rect.h>
#include <vector2d.h>
#include <vector3d.h>

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace irr {
namespace gui {
class IGUIEnvironment;
}
namespace scene {
class ISceneManager;
class ISceneNode;
} // namespace scene
namespace video {
class IImage;
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

class CGUITTFont;

// A text as code points. Wide texts convert to it with a leading byte-order mark dropped and
// every unpaired UTF-16 surrogate read as U+FFFD.
using UnicodeText = std::u32string;
UnicodeText toUnicodeText(const wchar_t* text);
// The same into a buffer whose capacity is kept, for text measured every frame.
void toUnicodeText(const wchar_t* text, UnicodeText& out);

// Cells are this much larger than the pixel size: the room outlined glyphs need.
constexpr irr::u32 GlyphCellPadding = 14;

// A loaded face, shared by every font of the same file name (reference counted).
class TrueTypeFace : public irr::IReferenceCounted
{
public:
    ~TrueTypeFace() override;

    FT_Face face = nullptr;
    std::vector<unsigned char> fileBuffer; // FreeType reads the face from here for its whole life
};

struct TTGlyphRecord
{
    bool loaded = false;
    irr::u32 pageIndex = 0;
    irr::core::recti sourceRect;                // pixels in the page texture, lower right exclusive
    irr::core::vector2di offset;                // pen to left column; baseline up to top row
    irr::core::vector2di advance;               // 26.6 fixed point
    irr::video::IImage* pendingImage = nullptr; // owned until copied into the page
    CGUITTFont* font = nullptr;

    void loadGlyph(irr::u32 glyphIndex, FT_Face face, irr::video::IVideoDriver* driver, irr::u32 pixelSize,
                   FT_Int32 loadFlags, irr::u32 outlineThickness);
    // Turns the glyph in the face's slot into a white image with coverage in alpha; the
    // glyph's pixel size goes to outSize. Null for a blank glyph or an unknown pixel mode.
    irr::video::IImage* rasteriseGlyph(FT_Face face, irr::video::IVideoDriver* driver, irr::u32 outlineThickness,
                                       irr::core::dimension2di& outSize);
};

class TTGlyphPage
{
public:
    TTGlyphPage(irr::video::IVideoDriver* driver, const irr::io::path& name) : driver(driver), name(name) {}
    ~TTGlyphPage();
    TTGlyphPage(const TTGlyphPage&) = delete;
    TTGlyphPage& operator=(const TTGlyphPage&) = delete;

    // The page's texture is made by its first upload, with the glyphs waiting then already in
    // it: a font that is only measured (a screen made but not yet shown) holds no texture, and
    // a page costs one upload instead of a cleared texture and a second full copy.
    bool createTexture(FT_Pixel_Mode pixelMode, const irr::core::dimension2du& size);
    void uploadPendingGlyphs();
    // Copies the waiting glyph images into target (none when null) and lets them go.
    void copyPendingGlyphs(irr::video::IImage* target);

    irr::video::ITexture* texture = nullptr; // held by the driver's texture cache; null until drawn
    irr::core::dimension2du size;            // as requested; the null driver reports none
    FT_Pixel_Mode pixelMode = FT_PIXEL_MODE_GRAY;
    irr::u32 availableSlots = 0;
    irr::u32 usedSlots = 0;
    bool dirty = false;
    // The glyphs of this page that the last layout placed.
    irr::core::array<irr::core::position2di> positions;
    irr::core::array<irr::core::recti> sourceRects;
    irr::core::array<irr::s32> charIndices;
    std::vector<TTGlyphRecord*> pendingGlyphs;
    irr::video::IVideoDriver* driver; // not grabbed: the font holds it
    irr::io::path name;
};

// One page's glyphs of a recorded line (owned by the layout's owner).
struct TTGlyphBatch
{
    // The font's page whose texture the glyphs come from; the texture is made when first drawn.
    irr::u32 pageIndex = 0;
    irr::core::dimension2du textSize;
    irr::core::array<irr::core::position2di> positions;
    irr::core::array<irr::core::recti> sourceRects;
    irr::core::array<irr::s32> charIndices;
};

// A recorded line: one batch per page its glyphs come from. Recording into a layout replaces
// what it held and reuses its batches, with their arrays' room, so that a text laid out again
// at a length it had before allocates nothing.
class TTLineLayout
{
public:
    TTLineLayout() = default;
    TTLineLayout(TTLineLayout&&) = default;
    TTLineLayout& operator=(TTLineLayout&&) = default;
    TTLineLayout(const TTLineLayout&) = delete;
    TTLineLayout& operator=(const TTLineLayout&) = delete;

    std::size_t batchCount() const { return m_count; }
    TTGlyphBatch& batch(std::size_t index) { return *m_batches[index]; }
    const TTGlyphBatch& batch(std::size_t index) const { return *m_batches[index]; }
    // Forgets the recorded batches; they stay for the next recording.
    void clear() { m_count = 0; }
    // The next batch of the recording, emptied.
    TTGlyphBatch& addBatch();

    irr::core::recti bounds;

private:
    std::vector<std::unique_ptr<TTGlyphBatch>> m_batches; // the first m_count are recorded
    std::size_t m_count = 0;
};

// Characters [firstChars[i], endChars[i]) drawn again in colours[i].
struct TTColourRuns
{
    std::vector<irr::video::SColor> colours;
    std::vector<irr::s32> firstChars;
    std::vector<irr::s32> endChars;
};

// Icons drawn over the placeholder characters [firstChars[i], endChars[i]); the draw reports
// where it placed them in xStarts and xEnds (-1 when not on the drawn line).
struct TTInlineIcons
{
    std::vector<irr::video::ITexture*> textures;
    std::vector<irr::s32> firstChars;
    std::vector<irr::s32> endChars;
    std::vector<irr::f32> scales;
    std::vector<irr::s32> xStarts;
    std::vector<irr::s32> xEnds;
    irr::video::SColor tint{0xFFFFFFFF};
};

class CGUITTFont : public irr::gui::IGUIFont
{
public:
    // ---- making fonts ----
    // A font of the file at the size, its pages uploaded; null (with the reason logged) when
    // the file cannot be loaded. The caller owns the one reference.
    static CGUITTFont* createFont(irr::gui::IGUIEnvironment* environment, const irr::io::path& fileName,
                                  irr::u32 pixelSize, bool antialias = true, bool transparency = true,
                                  irr::u32 outlineThickness = 0);
    // The shared font of a file, size and outline thickness, made on first request; not
    // grabbed for the caller. Null on a console device and for a file that cannot be loaded.
    static CGUITTFont* getFont(const irr::io::path& path, irr::u32 pixelSize, irr::u32 outlineThickness);
    // Destroys the cached fonts that only the cache holds and forgets the others (their holders
    // keep them alive; the next request makes new ones).
    static void releaseUnusedFonts();
    static void destroyFontCaches();
    // Whether FreeType is initialised, and how many faces are loaded (for tests and tools).
    static bool isLibraryInitialised();
    static irr::u32 getFaceCount();

    ~CGUITTFont() override;

    // ---- engine font interface ----
    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position, irr::video::SColor color,
              bool hcenter = false, bool vcenter = false, const irr::core::rect<irr::s32>* clip = nullptr) override;
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t* text) const override;
    irr::s32 getCharacterFromPos(const wchar_t* text, irr::s32 pixelX) const override;
    irr::gui::EGUI_FONT_TYPE getType() const override { return irr::gui::EGFT_CUSTOM; }
    void setKerningWidth(irr::s32 kerning) override { m_kerningWidth = kerning; }
    void setKerningHeight(irr::s32 kerning) override { m_kerningHeight = kerning; }
    irr::s32 getKerningWidth(const wchar_t* thisLetter = nullptr,
                             const wchar_t* previousLetter = nullptr) const override;
    irr::s32 getKerningHeight() const override { return m_kerningHeight; }
    void setInvisibleCharacters(const wchar_t* s) override;

    // ---- settings ----
    void setGlyphBatchSize(irr::u32 count) { m_glyphBatchSize = count; }
    void setPageSizeLimit(const irr::core::dimension2du& limit) { m_pageSizeLimit = limit; }
    irr::u32 getPixelSize() const { return m_pixelSize; }
    // The face file the font was made from (as it was asked for).
    const irr::io::path& getFileName() const { return m_fileName; }
    bool usesTransparency() const { return m_transparency; }
    bool hasAutoHinting() const { return m_autoHinting; }
    bool hasHinting() const { return m_hinting; }
    irr::u32 getOutlineThickness() const { return m_outlineThickness; }
    bool isMonochrome() const { return m_monochrome; }
    irr::u32 getBaselineShift() const { return m_baselineShift; }
    FT_Int32 getLoadFlags() const { return m_loadFlags; }
    // These change how glyphs look, so every glyph and page is made again on demand.
    void setTransparency(bool enable);
    void setMonochromeGlyphs(bool enable);
    void setHinting(bool enable, bool autoHinting = true);
    void setOutlineThickness(irr::u32 thickness);

    // ---- measuring ----
    irr::core::dimension2du getCharacterDimension(wchar_t c) const;
    irr::core::dimension2du getDimension(const UnicodeText& text) const;
    irr::s32 getCharacterFromPos(const UnicodeText& text, irr::s32 pixelX) const;
    irr::s32 getKerningWidth(irr::u32 current, irr::u32 previous) const;
    void setInvisibleCharacters(const UnicodeText& s) { m_invisible = s; }
    // One pixel of spacing is added to every glyph's advance.
    irr::f32 getCharacterAdvance(irr::u32 c) const;
    irr::s32 getCharacterHeight(irr::u32 c) const;
    // The half pixel added to every kerned pair is part of the result.
    irr::core::vector2df getKerningOffset(irr::u32 c, irr::u32 previous) const;
    // The dimension of the text up to its first line break or NUL.
    irr::core::dimension2du getLineDimension(const wchar_t* text) const;
    irr::s32 getAscender() const { return static_cast<irr::s32>(m_metrics.ascender / 64); }

    // ---- glyphs and pages ----
    // A new image of the character's pixels, owned by the caller; null without a glyph.
    irr::video::IImage* createCharacterImage(irr::u32 codePoint);
    irr::video::ITexture* getPageTexture(irr::u32 index) const;
    irr::u32 getPageCount() const { return static_cast<irr::u32>(m_pages.size()); }
    const TTGlyphPage* getPage(irr::u32 index) const { return index < m_pages.size() ? m_pages[index] : nullptr; }
    // FreeType's glyph index of the character (of U+FFFD when it has none; 0 when neither),
    // loading a batch of glyphs around it when it is not loaded yet.
    irr::u32 findGlyph(irr::u32 codePoint) const;
    const TTGlyphRecord* getGlyph(irr::u32 glyphIndex) const;
    TTGlyphPage* addGlyphPage(FT_Pixel_Mode pixelMode);
    void uploadAllPages();
    void resetGlyphCache();

    // ---- 3D text ----
    // One textured quad node per visible glyph in the plane z = 0 of the parent, one unit per
    // pixel; without a parent a debug node under the root holds them.
    std::vector<irr::scene::ISceneNode*> addTextNodes(const wchar_t* text, irr::scene::ISceneManager* sceneManager,
                                                      irr::scene::ISceneNode* parent, const irr::video::SColor& color,
                                                      bool centre);
    // The nodes addTextNodes made, moved and given the glyphs of another text in place when it
    // draws as many glyphs (a clock's new digits); false, with nothing changed that the caller
    // keeps, when it draws another number of them: the caller makes the nodes again.
    bool updateTextNodes(const wchar_t* text, const std::vector<irr::scene::ISceneNode*>& nodes,
                         const irr::video::SColor& color, bool centre);

    void setRecordTarget(TTLineLayout* layout) { recordTarget = layout; }
    void setReplaySource(TTLineLayout* layout) { replaySource = layout; }

    // Per-draw fields: the rich-text element sets them before a draw. The draw puts
    // visibleCharLimit, recordTarget, replaySource and colourRuns back when it ends.
    irr::f32 textScale = 1.0f;
    irr::f32 iconScale = 1.0f;
    mutable irr::s32 lastLineHeight = 0; // written by every measurement
    TTLineLayout* recordTarget = nullptr;
    TTLineLayout* replaySource = nullptr;
    TTColourRuns* colourRuns = nullptr;
    TTInlineIcons* inlineIcons = nullptr;
    irr::s32 scaleAlignH = 0; // 0 left, 1 right, 2 centre
    irr::s32 scaleAlignV = 0;
    irr::s32 visibleCharLimit = -1;
    irr::s32 lineCharStart = 0;
    irr::s32 lineCharStartStored = 0;

private:
    friend struct TTGlyphRecord;

    explicit CGUITTFont(irr::gui::IGUIEnvironment* environment);
    bool loadFontFile(const irr::io::path& fileName, irr::u32 pixelSize, bool antialias, bool transparency,
                      irr::u32 outlineThickness);
    void computeLoadFlags();
    // Places the text's glyphs into the pages' position arrays.
    void layOut(const irr::core::stringw& text);
    void drawBatch(irr::u32 pageIndex, irr::core::array<irr::core::position2di>& positions,
                   irr::core::array<irr::core::recti>& sourceRects, const irr::core::array<irr::s32>& charIndices,
                   const irr::core::vector2df& origin, const irr::core::recti& position, const irr::core::recti* clip,
                   irr::video::SColor color, const irr::core::dimension2du& textSize, const irr::core::stringw& text);
    struct NodeGlyph
    {
        irr::u32 glyphIndex;
        irr::core::vector3df at;
    };
    void placeTextGlyphs(const wchar_t* text, bool centre);
    void textureGlyphNode(irr::scene::ISceneNode* node, irr::u32 glyphIndex, const irr::video::SColor& color);
    void drawInlineIcons(const irr::core::recti& position, irr::video::SColor color, bool centred, irr::s32 textHeight);

    bool m_monochrome = false;
    bool m_transparency = true;
    bool m_hinting = true;
    bool m_autoHinting = true;
    irr::u32 m_outlineThickness = 1;
    irr::u32 m_pixelSize = 0;
    irr::u32 m_glyphBatchSize = 1;
    // The first 127 code points come in one batch with the font's first glyph.
    bool m_basicGlyphsLoaded = false;
    irr::core::dimension2du m_pageSizeLimit;
    irr::gui::IGUIEnvironment* m_environment;     // not grabbed
    irr::video::IVideoDriver* m_driver = nullptr; // grabbed
    irr::io::path m_fileName;
    TrueTypeFace* m_trueTypeFace = nullptr; // one reference
    FT_Face m_face = nullptr;               // borrowed from m_trueTypeFace
    FT_Size_Metrics m_metrics{};
    FT_Int32 m_loadFlags = 0;
    std::vector<TTGlyphPage*> m_pages; // owned
    // One per glyph of the face, by glyph index - 1; never resized after loading, so pages
    // may point into it.
    mutable std::vector<TTGlyphRecord> m_glyphs;
    // The code points of the text laid out last: kept for its room.
    UnicodeText m_layoutCodes;
    // The glyphs of the text last placed as nodes: kept for its room.
    std::vector<NodeGlyph> m_nodeGlyphs;
    irr::s32 m_kerningWidth = 0;
    irr::s32 m_kerningHeight = 0;
    UnicodeText m_invisible;
    irr::u32 m_baselineShift = 0;
    irr::video::SMaterial m_iconMaterial;
};
