/*
 * Checks how CGUITTFont measures, loads, lays out and shares glyphs on a null-driver device, where
 * textures and nodes exist but nothing is shown. Expected figures come from FreeType itself,
 * opened on the same font file, from the font's own glyph records, or from fixed tables. Asking
 * for a glyph is what fills the glyph pages, so tests call findGlyph or measure a text before they
 * look at records and pages. Fonts from createFont belong to the test, which drops them; fonts
 * from getFont stay with a cache that the fixture empties before the device goes.
 */
#include "core/DeviceAccess.h"
#include "gui/font/CGUITTFont.h"

#include "common/NullDeviceTest.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const kFontPath = "Content/Fonts/DejaVuSans.ttf";

// The figures FreeType itself gives for the test font, to compare the font's rules against.
class FreeTypeReference
{
public:
    explicit FreeTypeReference(irr::u32 pixelSize)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, kFontPath, 0, &m_face);
        // A height of 0 takes the width's value, so the face is pixelSize in both directions.
        FT_Set_Pixel_Sizes(m_face, pixelSize, 0);
    }
    ~FreeTypeReference()
    {
        // The face belongs to the library and has to go before it.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FT_Face face() const { return m_face; }
    irr::u32 index(irr::u32 c) const { return FT_Get_Char_Index(m_face, c); }
    long advance(irr::u32 c) const
    {
        // FT_LOAD_RENDER is also what an antialiased font with hinting uses, and hinting can
        // change the advance. The result is in 64ths of a pixel.
        FT_Load_Glyph(m_face, index(c), FT_LOAD_RENDER);
        return m_face->glyph->advance.x;
    }
    long kerning(irr::u32 previous, irr::u32 c) const
    {
        // FreeType writes the kerning here in 64ths of a pixel. FT_KERNING_DEFAULT fits it to
        // whole pixels, so a kerned pair gives a multiple of 64.
        FT_Vector k{};
        FT_Get_Kerning(m_face, index(previous), index(c), FT_KERNING_DEFAULT, &k);
        return k.x;
    }
    long ascender() const { return m_face->size->metrics.ascender; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Publishes the null device for the font code and empties the font caches after a test, so that
// face counts and shared fonts start from nothing in the next one.
class TrueTypeFontTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setGameDevice(device());
    }
    void TearDown() override
    {
        // Before the device goes, since the cached fonts hold textures of its driver.
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }
    CGUITTFont* make(irr::u32 size, irr::u32 outline = 0, bool antialias = true, const char* path = kFontPath)
    {
        return CGUITTFont::createFont(device()->getGUIEnvironment(), path, size, antialias, true, outline);
    }
};

TEST_F(TrueTypeFontTest, MetricsFollowTheFaceWithOnePixelOfSpacing)
{
    FreeTypeReference reference(20);
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getAscender(), 19);
    // An advance of 896 in FreeType's units would be 14 pixels, and the font would give 14 + 1 =
    // 15.
    for (irr::u32 c : {U'A', U'g', U'W', U'Ж', U'ω'})
        EXPECT_FLOAT_EQ(font->getCharacterAdvance(c), static_cast<float>(reference.advance(c) / 64 + 1)) << c;

    // U+3400 is not in the face: the replacement glyph stands in once a batch has loaded it,
    // until then it draws nothing and advances one pixel.
    EXPECT_EQ(font->findGlyph(0x3400), reference.index(0xFFFD));
    EXPECT_FLOAT_EQ(font->getCharacterAdvance(0x3400), 1.0f);
    // Asking for U+FFFD itself loads its batch. The lookup of U+3400 above gave the right index
    // but left that glyph unloaded, so the order of these checks matters.
    font->findGlyph(0xFFFD);
    EXPECT_FLOAT_EQ(font->getCharacterAdvance(0x3400), static_cast<float>(reference.advance(0xFFFD) / 64 + 1));

    // Height of a glyph: its bottom row measured from the top of the line.
    const TTGlyphRecord* g = font->getGlyph(font->findGlyph(U'g'));
    ASSERT_NE(g, nullptr);
    // With an offset.Y of 11 and 15 rows this would be 19 - 11 + 15 = 23.
    EXPECT_EQ(font->getCharacterHeight(U'g'), 19 - g->offset.Y + g->sourceRect.getHeight());
    font->drop();
}

TEST_F(TrueTypeFontTest, KerningAddsHalfAPixelThatMeasuringTruncates)
{
    FreeTypeReference reference(20);
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    struct Case
    {
        wchar_t previous;
        wchar_t current;
    };
    for (const Case c : {Case{L'A', L'V'}, Case{L'T', L'o'}, Case{L'a', L'b'}}) {
        // The division drops the 64ths first, then the half is added: -128 gives -2 + 0.5 = -1.5,
        // which the cast to whole pixels below turns into -1.
        const float expected = static_cast<float>(reference.kerning(c.previous, c.current) / 64) + 0.5f;
        EXPECT_FLOAT_EQ(font->getKerningOffset(c.current, c.previous).X, expected);
        // The current character is the first argument, the previous one the second.
        EXPECT_EQ(font->getKerningWidth(&c.current, &c.previous), static_cast<irr::s32>(expected));
        const wchar_t pair[] = {c.previous, c.current, 0};
        // The kerning is added to the width so far and the sum truncated.
        const float first = static_cast<float>(static_cast<irr::s32>(font->getCharacterAdvance(c.previous)));
        // With a first advance of 14, a kerning of -1.5 and a second advance of 15, 12.5 is cut to
        // 12 and the pair is 27 wide.
        const irr::s32 width =
            static_cast<irr::s32>(first + expected) + static_cast<irr::s32>(font->getCharacterAdvance(c.current));
        EXPECT_EQ(font->getDimension(pair).Width, static_cast<irr::u32>(width));
    }
    EXPECT_LT(font->getKerningOffset(U'o', U'T').X, 0.0f); // the pair is really kerned
    EXPECT_EQ(font->getKerningWidth(nullptr, L"A"), 0);
    font->setKerningWidth(3);
    // This pair has no kerning of its own: 0 + 3 + 0.5.
    EXPECT_FLOAT_EQ(font->getKerningOffset(U'b', U'a').X, 3.5f);
    // A previous character of 0 means that there is none, and then neither the half pixel nor the
    // extra width applies.
    EXPECT_FLOAT_EQ(font->getKerningOffset(U'b', 0).X, 0.0f);
    font->drop();
}

TEST_F(TrueTypeFontTest, DimensionsAndHitTesting)
{
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    const irr::core::dimension2du empty = font->getDimension(L"");
    EXPECT_EQ(empty.Width, 0u);
    // An empty text still has the height of a line, which is more than the ascender alone.
    EXPECT_GT(empty.Height, 19u);
    EXPECT_EQ(font->lastLineHeight, static_cast<irr::s32>(empty.Height));

    // CR LF counts as one character of the one line it measures.
    const irr::u32 lf = font->getDimension(L"ab\nc").Width;
    EXPECT_EQ(font->getDimension(L"ab\r\nc").Width, lf);
    // The break itself takes room in this measure, so the text with one is wider than the same
    // letters without.
    EXPECT_GT(lf, font->getDimension(L"abc").Width);
    // getLineDimension stops at the break and sees the first line alone.
    EXPECT_EQ(font->getLineDimension(L"ab\r\nccc").Width, font->getDimension(L"ab").Width);

    EXPECT_EQ(font->getCharacterFromPos(L"Hello", 0), 0);
    // Past the end of the text there is no character, hence -1.
    EXPECT_EQ(font->getCharacterFromPos(L"Hello", 10000), -1);
    EXPECT_EQ(font->getCharacterFromPos(L"", 0), -1);
    const irr::s32 h = static_cast<irr::s32>(font->getCharacterAdvance(U'H'));
    // One pixel past the H's advance already belongs to the second character.
    EXPECT_EQ(font->getCharacterFromPos(L"Hello", h + 1), 1);

    // Unpaired surrogates and a byte-order mark.
    EXPECT_EQ(toUnicodeText(L"\xFEFF"
                            L"a\xD800"
                            L"b"),
              UnicodeText(U"a\xFFFD"
                          U"b"));
    // The two halves join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(toUnicodeText(L"\xD83D\xDE00"), UnicodeText(U"\x1F600"));
    font->drop();
}

TEST_F(TrueTypeFontTest, PagesAreSizedByTheCellAndFillInOrder)
{
    struct Case
    {
        irr::u32 pixelSize;
        irr::u32 limit;
        irr::u32 side;
        irr::u32 cells;
    };
    // A page is a square grid of cells: 12 * 12 = 144, 23 * 23 = 529, 15 * 15 = 225, 4 * 4 = 16.
    // From 7 to 8 pixels the page's side doubles, so the number of cells rises although each cell
    // is larger.
    const Case cases[] = {{7, 0, 256, 144}, {8, 0, 512, 529}, {20, 0, 512, 225}, {100, 512, 512, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelSize);
        CGUITTFont* font = make(c.pixelSize);
        ASSERT_NE(font, nullptr);
        font->setPageSizeLimit(irr::core::dimension2du(c.limit, c.limit));
        // Starts the cache over, so that the next findGlyph makes its page under the limit just
        // set.
        font->resetGlyphCache();
        font->findGlyph(U'A');
        ASSERT_GE(font->getPageCount(), 1u);
        const TTGlyphPage* page = font->getPage(0);
        EXPECT_EQ(page->size, irr::core::dimension2du(c.side, c.side));
        // Taken and free cells add up to the whole grid, however many glyphs the batch brought in.
        EXPECT_EQ(page->usedSlots + page->availableSlots, c.cells);
        // One index past the last page gives null.
        EXPECT_EQ(font->getPageTexture(font->getPageCount()), nullptr);
        font->drop();
    }

    // A batch that overflows a page opens the next one; every glyph has its own cell.
    CGUITTFont* font = make(100);
    ASSERT_NE(font, nullptr);
    font->setPageSizeLimit(irr::core::dimension2du(512, 512));
    font->resetGlyphCache();
    // Pages hold 16 cells here, so 40 glyphs take 16 + 16 + 8: three pages, the first one full.
    font->setGlyphBatchSize(40);
    font->findGlyph(U'a');
    EXPECT_EQ(font->getPageCount(), 3u);
    EXPECT_EQ(font->getPage(0)->availableSlots, 0u);
    const TTGlyphRecord* a = font->getGlyph(font->findGlyph(U'a'));
    const TTGlyphRecord* b = font->getGlyph(font->findGlyph(U'b'));
    // Two glyphs may share a page as long as their rectangles do not overlap.
    EXPECT_TRUE(a->pageIndex != b->pageIndex || !a->sourceRect.isRectCollided(b->sourceRect));
    font->drop();
}

TEST_F(TrueTypeFontTest, FacesAreSharedAndFreeTypeEndsWithTheLastFont)
{
    CGUITTFont* small = make(20);
    CGUITTFont* large = make(36);
    ASSERT_TRUE(small && large);
    // Two sizes of one file count as one face.
    EXPECT_EQ(CGUITTFont::getFaceCount(), 1u);
    small->drop();
    EXPECT_TRUE(CGUITTFont::isLibraryInitialised());
    EXPECT_GT(large->getCharacterAdvance(U'A'), 0.0f); // the shared face outlives the other font
    large->drop();
    // With both fonts dropped and the caches emptied, no face is left and FreeType itself is shut
    // down; the next font starts it again.
    CGUITTFont::destroyFontCaches();
    EXPECT_EQ(CGUITTFont::getFaceCount(), 0u);
    EXPECT_FALSE(CGUITTFont::isLibraryInitialised());
    CGUITTFont* again = make(20);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(CGUITTFont::isLibraryInitialised());
    again->drop();
}

TEST_F(TrueTypeFontTest, BadRequestsGiveNoFontAndLeaveNoFace)
{
    tmp().write("Broken.ttf", "not a font at all");
    // A directory can pass a plain check for existence, so it has a case of its own.
    std::filesystem::create_directories(tmp().path() / "Folder.ttf");
    for (const std::string& path : {std::string("Content/Fonts/Missing.ttf"), tmp().file("Broken.ttf"),
                                    tmp().file("Folder.ttf"), std::string()}) {
        // Keeps whatever the failing load prints out of the test output; the text is not looked
        // at.
        testing::internal::CaptureStdout();
        EXPECT_EQ(make(20, 0, true, path.c_str()), nullptr) << path;
        testing::internal::GetCapturedStdout();
        // A failed load must leave no entry among the shared faces.
        EXPECT_EQ(CGUITTFont::getFaceCount(), 0u);
    }
    EXPECT_EQ(make(0), nullptr);
    EXPECT_EQ(CGUITTFont::createFont(nullptr, kFontPath, 20), nullptr);
}

TEST_F(TrueTypeFontTest, LoadFlagsKeepHintingForMonochromeGlyphs)
{
    struct Case
    {
        bool antialias;
        irr::u32 outline;
        bool hinting;
        bool autoHinting;
        FT_Int32 flags;
    };
    // An outlined font needs the glyph's vector shape, so its row has FT_LOAD_NO_BITMAP in place
    // of FT_LOAD_RENDER. The monochrome row carries neither of the flags that turn hinting off.
    const Case cases[] = {
        {true, 0, true, true, FT_LOAD_RENDER},
        {true, 2, true, true, FT_LOAD_NO_BITMAP},
        {true, 0, false, true, FT_LOAD_RENDER | FT_LOAD_NO_HINTING},
        {true, 0, true, false, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT},
        {false, 0, true, true, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO},
    };
    for (const Case& c : cases) {
        CGUITTFont* font = make(16, c.outline, c.antialias);
        ASSERT_NE(font, nullptr);
        font->setHinting(c.hinting, c.autoHinting);
        // The flags are compared as a whole, so one too many fails as well.
        EXPECT_EQ(font->getLoadFlags(), c.flags);
        EXPECT_EQ(font->hasHinting(), c.hinting);
        font->drop();
    }
}

TEST_F(TrueTypeFontTest, OutlineChangeReloadsGlyphsOnNewPages)
{
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    // A font made holds no page until its first glyph is asked for.
    EXPECT_EQ(font->getPageCount(), 0u);
    // The first request for a glyph; it loads a whole batch and with it opens page 0. The width is
    // kept to compare with the outlined glyph below.
    const irr::s32 plainWidth = font->getGlyph(font->findGlyph(U'O'))->sourceRect.getWidth();
    ASSERT_EQ(font->getPageCount(), 1u) << "the first 127 code points fill one page";
    EXPECT_EQ(std::string(font->getPage(0)->name.c_str()), "TTFont_DejaVu Sans.Book.20_pg0");
    // Measured only, the page has no texture; the first draw makes it, with the glyphs in it.
    const irr::u32 before = driver()->getTextureCount();
    EXPECT_EQ(font->getPageTexture(0), nullptr);
    font->draw(L"O", irr::core::recti(0, 0, 100, 40), irr::video::SColor(255, 255, 255, 255));
    ASSERT_NE(font->getPageTexture(0), nullptr);
    EXPECT_EQ(driver()->getTextureCount(), before + 1);
    // Glyphs wait in this list until the page has a texture, and the draw that made the texture
    // has taken them in.
    EXPECT_TRUE(font->getPage(0)->pendingGlyphs.empty());
    const irr::u32 textures = driver()->getTextureCount();
    // The images loaded so far have no outline, so the change throws away the page and its
    // texture. The next findGlyph loads the glyphs again on new pages.
    font->setOutlineThickness(2);
    EXPECT_EQ(font->getPageCount(), 0u);
    EXPECT_EQ(driver()->getTextureCount(), textures - 1);
    const TTGlyphRecord* o = font->getGlyph(font->findGlyph(U'O'));
    ASSERT_TRUE(o->loaded);
    EXPECT_EQ(font->getLoadFlags() & FT_LOAD_NO_BITMAP, FT_LOAD_NO_BITMAP);
    // The outline is part of the page's name, which tells its texture from that of a plain font of
    // the same size.
    EXPECT_EQ(std::string(font->getPage(0)->name.c_str()), "TTFont_DejaVu Sans.Book.20_line2_pg0");
    // 2 pixels more on either side make the glyph 4 wider.
    EXPECT_NEAR(o->sourceRect.getWidth(), plainWidth + 4, 1);
    // A blank glyph has no image and an empty rectangle, but its cell and its advance.
    const TTGlyphRecord* space = font->getGlyph(font->findGlyph(U' '));
    EXPECT_TRUE(space->loaded);
    EXPECT_EQ(space->sourceRect.getArea(), 0);
    font->drop();
}

TEST_F(TrueTypeFontTest, SomeFontFilesSitLowerOnTheLine)
{
    // The same face under another file name, so a difference between the two fonts can come from
    // the name alone.
    std::filesystem::copy_file(kFontPath, tmp().path() / "KoreanSans.ttf");
    CGUITTFont* korean = make(24, 0, true, tmp().file("KoreanSans.ttf").c_str());
    CGUITTFont* plain = make(24);
    ASSERT_TRUE(korean && plain);
    EXPECT_EQ(korean->getBaselineShift(), 2u);
    EXPECT_EQ(plain->getBaselineShift(), 0u);
    korean->drop();
    plain->drop();
}

TEST_F(TrueTypeFontTest, GlyphImagesAreWhiteWithCoverageInAlpha)
{
    FreeTypeReference reference(20);
    FT_Face face = reference.face();
    // The null driver has neither non-power-of-two nor non-square textures.
    for (FT_Int32 flags : {FT_LOAD_RENDER, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO}) {
        ASSERT_EQ(FT_Load_Glyph(face, reference.index(U'M'), flags), 0);
        TTGlyphRecord record;
        irr::core::dimension2di size;
        // rasteriseGlyph reads the slot that FT_Load_Glyph has just filled, so the load has to
        // come first. size returns the bitmap's own measure, while the image is padded to a square
        // with a power of two as its side, 32 here.
        irr::video::IImage* image = record.rasteriseGlyph(face, driver(), 0, size);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(size.Width, static_cast<irr::s32>(face->glyph->bitmap.width));
        EXPECT_EQ(image->getDimension(), irr::core::dimension2du(32, 32));
        irr::u32 fullest = 0;
        for (irr::s32 y = 0; y < size.Height; ++y)
            for (irr::s32 x = 0; x < size.Width; ++x) {
                const irr::video::SColor pixel = image->getPixel(x, y);
                fullest = std::max(fullest, pixel.getAlpha());
                // The colour is white whether a pixel is covered or not; the shape is in alpha
                // alone.
                EXPECT_EQ(pixel.getRed(), 255u);
            }
        // Grey coverage tops out at 254, while a monochrome pixel that is set has the full 255.
        EXPECT_EQ(fullest, flags == FT_LOAD_RENDER ? 254u : 255u);
        // This corner lies in the padding, outside the glyph, and has to be transparent.
        EXPECT_EQ(image->getPixel(31, 31).getAlpha(), 0u);
        image->drop();
    }
}

TEST_F(TrueTypeFontTest, LayoutPlacesGlyphsBelowThePenLineAndRecordsThem)
{
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    TTLineLayout layout;
    // A recorded layout holds the glyph positions, so they can be checked to the pixel although
    // the null driver shows nothing.
    font->setRecordTarget(&layout);
    font->draw(L"AB\r\nC", irr::core::recti(100, 50, 300, 80), irr::video::SColor(255, 255, 255, 255));
    ASSERT_EQ(layout.batchCount(), 1u);
    const TTGlyphBatch& batch = layout.batch(0);
    // The text has five characters but three glyphs, as the CR LF puts none into the batch.
    ASSERT_EQ(batch.positions.size(), 3u);
    const TTGlyphRecord* a = font->getGlyph(font->findGlyph(U'A'));
    const TTGlyphRecord* c = font->getGlyph(font->findGlyph(U'C'));
    // Positions are relative to the rectangle's corner, so the 100, 50 passed to the draw does not
    // appear. The top of the glyph is the ascender, 19, less its height above the baseline.
    EXPECT_EQ(batch.positions[0], irr::core::position2di(a->offset.X, 19 - a->offset.Y));
    EXPECT_EQ(batch.positions[2], irr::core::position2di(c->offset.X, 19 + 19 - c->offset.Y)); // next line
    EXPECT_EQ(batch.charIndices[2], 2); // the line break counts no character
    EXPECT_EQ(batch.textSize, font->getDimension(L"AB\r\nC"));
    EXPECT_EQ(font->recordTarget, nullptr); // the draw forgets its per-draw fields

    // Invisible characters take their room and draw nothing. Recording into the same layout
    // replaces what it held.
    font->setInvisibleCharacters(L"B");
    font->setRecordTarget(&layout);
    font->draw(L"ABC", irr::core::recti(0, 0, 100, 100), irr::video::SColor(255, 255, 255, 255));
    ASSERT_EQ(layout.batchCount(), 1u);
    EXPECT_EQ(layout.batch(0).charIndices.size(), 2u);
    // The B is left out but still counted, so the C keeps index 2.
    EXPECT_EQ(layout.batch(0).charIndices[1], 2);
    font->drop();
}

TEST_F(TrueTypeFontTest, CacheSharesFontsByPathSizeAndOutline)
{
    CGUITTFont* a = CGUITTFont::getFont(kFontPath, 20, 0);
    ASSERT_NE(a, nullptr);
    // Path, size and outline together pick the font: the same three give the same object, and a
    // change of size or outline gives another.
    EXPECT_EQ(CGUITTFont::getFont(kFontPath, 20, 0), a);
    CGUITTFont* outlined = CGUITTFont::getFont(kFontPath, 20, 2);
    EXPECT_NE(outlined, a);
    EXPECT_EQ(outlined->getOutlineThickness(), 2u);
    EXPECT_NE(CGUITTFont::getFont(kFontPath, 21, 0), a);
    // Each has drawn text, so each holds its glyph pages.
    for (const irr::u32 size : {20u, 21u})
        for (const irr::u32 outline : {0u, 2u}) {
            CGUITTFont* font = CGUITTFont::getFont(kFontPath, size, outline);
            EXPECT_GT(font->getDimension(L"text").Width, 0u);
            font->draw(L"text", irr::core::recti(0, 0, 100, 40), irr::video::SColor(255, 255, 255, 255));
        }

    // Turned up so that the informational load message reaches the output.
    device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(CGUITTFont::getFont("Content/Fonts/Missing.ttf", 20, 2), nullptr);
        const std::string output = testing::internal::GetCapturedStdout();
        // The message reports the request and not its success, with the size worked into the file
        // name. It appears for a missing file, and again on the second try.
        EXPECT_NE(output.find("Loaded TrueType font: Content/Fonts/Missing_20.ttf  outline: 2"), std::string::npos);
    }

    // A font held by a text element outlives the release and keeps working.
    a->grab();
    const irr::u32 textures = driver()->getTextureCount();
    CGUITTFont::releaseUnusedFonts();
    // The fonts nobody else holds take their page textures with them.
    EXPECT_LT(driver()->getTextureCount(), textures);
    EXPECT_GT(a->getDimension(L"still here").Width, 0u);
    CGUITTFont* fresh = CGUITTFont::getFont(kFontPath, 20, 0);
    EXPECT_NE(fresh, nullptr);
    // The first font is still alive, so the two cannot share an address: the cache has forgotten
    // it and made a new one.
    EXPECT_NE(fresh, a);
    a->drop();
}

TEST_F(TrueTypeFontTest, ConsoleDeviceHasNoFonts)
{
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.DeviceType = irr::EIDT_CONSOLE;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* console = irr::createDeviceEx(params);
    if (!console)
        GTEST_SKIP() << "no console device in this engine build";
    // The published device decides whether fonts can be made. With the console device in place
    // getFont gives nothing and does not even start FreeType.
    setGameDevice(console);
    EXPECT_EQ(CGUITTFont::getFont(kFontPath, 20, 0), nullptr);
    EXPECT_FALSE(CGUITTFont::isLibraryInitialised());
    // The fixture's device goes back in before the console one is dropped, so that the global
    // pointer does not refer to a device that is gone.
    setGameDevice(device());
    console->drop();
}

TEST_F(TrueTypeFontTest, TextNodesMakeOneQuadPerVisibleGlyph)
{
    CGUITTFont* font = make(20);
    ASSERT_NE(font, nullptr);
    const irr::video::SColor red(255, 255, 0, 0);
    // The blank gets no node, so three characters give two.
    std::vector<irr::scene::ISceneNode*> nodes = font->addTextNodes(L"A C", smgr(), nullptr, red, false);
    ASSERT_EQ(nodes.size(), 2u);
    // With no parent passed in, the glyph nodes hang under one new node below the scene's root.
    irr::scene::ISceneNode* parent = nodes[0]->getParent();
    EXPECT_EQ(parent->getParent(), smgr()->getRootSceneNode());
    EXPECT_TRUE(parent->isDebugObject());
    EXPECT_EQ(parent->getChildren().size(), 2u);
    // The pen position after the A and the blank: both advances and the kerning between them. The
    // kerning towards the C and its own offset come on top below.
    const float advanceA =
        font->getCharacterAdvance(U'A') + font->getKerningOffset(U' ', U'A').X + font->getCharacterAdvance(U' ');
    const TTGlyphRecord* c = font->getGlyph(font->findGlyph(U'C'));
    EXPECT_NEAR(nodes[1]->getPosition().X, advanceA + font->getKerningOffset(U'C', U' ').X + c->offset.X, 0.001f);
    EXPECT_EQ(nodes[1]->getMaterial(0).getTexture(0), font->getPageTexture(c->pageIndex));
    auto* mesh = static_cast<irr::scene::IMeshSceneNode*>(nodes[1])->getMesh();
    EXPECT_NEAR(mesh->getBoundingBox().getExtent().X, static_cast<float>(c->sourceRect.getWidth()), 0.001f);
    auto* vertices = static_cast<irr::video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
    EXPECT_EQ(vertices[0].Color, red);
    // Texture coordinates are pixels divided by the page's side, 512 at this font size: pixel 128
    // would give 0.25.
    EXPECT_NEAR(vertices[2].TCoords.X, c->sourceRect.UpperLeftCorner.X / 512.0f, 1e-6f);

    // Centred: the line's middle on the origin; a second line one ascender lower.
    nodes = font->addTextNodes(L"H\nH", smgr(), parent, red, true);
    ASSERT_EQ(nodes.size(), 2u);
    // Y grows upwards in the scene, so the first line has the larger value.
    EXPECT_NEAR(nodes[0]->getPosition().Y - nodes[1]->getPosition().Y, 19.0f, 0.001f);
    const float width = static_cast<float>(font->getDimension(L"H\nH").Width);
    const float lineWidth = static_cast<float>(font->getDimension(L"H").Width);
    const TTGlyphRecord* h = font->getGlyph(font->findGlyph(U'H'));
    // The block is centred on the origin and the line within the block, which comes to minus half
    // the line. For a block of 40 and a line of 16 that is -20 + 12 = -8.
    EXPECT_NEAR(nodes[0]->getPosition().X, -width * 0.5f + (width - lineWidth) / 2 + h->offset.X, 0.001f);
    // Without a scene manager the list is empty.
    EXPECT_TRUE(font->addTextNodes(L"x", nullptr, nullptr, red, false).empty());
    font->drop();
}

} // namespace
