// Text drawn by a TrueType font on a real OpenGL window, read back pixel by pixel.

#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gui/font/CGUITTFont.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* const kFontPath = "Content/Fonts/DejaVuSans.ttf";
const irr::video::SColor kWhite(255, 255, 255, 255);

// The lit pixels of a frame: their bounding box and count.
struct Ink
{
    irr::core::recti box{0, 0, 0, 0};
    int count = 0;
    bool any() const { return count > 0; }
};

// Opens a 400 x 200 OpenGL window and measures what a draw leaves behind. render() runs a draw
// call into a texture and returns the lit pixels as an Ink; the tests compare its box and count
// with the font's own metrics or with another draw. Where no OpenGL device can be made, the test
// is skipped.
class TrueTypeFontGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_OPENGL;
        params.WindowSize = irr::core::dimension2du(400, 200);
        params.LoggingLevel = irr::ELL_NONE;
        m_device = irr::createDeviceEx(params);
        // GTEST_SKIP returns from SetUp, so the lines below do not meet a null device. TearDown
        // still runs after a skip, which is why it checks m_device.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        setGameDevice(m_device);
        m_driver = m_device->getVideoDriver();
    }
    void TearDown() override
    {
        // The fonts go first, while the driver that made their page textures still exists.
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
        if (m_device) {
            m_device->closeDevice();
            // One more run() lets the device act on the close request before it is dropped.
            m_device->run();
            m_device->drop();
        }
    }

    // Draws on black and returns what the frame shows, within the area when given.
    template <typename DrawFunction>
    Ink render(
        DrawFunction draw, const irr::core::recti& area = irr::core::recti(0, 0, 400, 200),
        bool (*lit)(irr::video::SColor) = [](irr::video::SColor c) { return c.getRed() >= 128; })
    {
        // Into a texture: a window that no one shows may never get its pixels.
        if (!m_target)
            m_target = m_driver->addRenderTargetTexture(irr::core::dimension2du(400, 200), "FontTestTarget",
                                                        irr::video::ECF_A8R8G8B8);
        m_device->run();
        m_driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
        m_driver->setRenderTarget(m_target, true, true, irr::video::SColor(255, 0, 0, 0));
        draw();
        // Back to the window before the texture's pixels are read.
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        irr::video::IImage* shot =
            m_driver->createImage(m_target, irr::core::position2di(0, 0), irr::core::dimension2du(400, 200));
        Ink ink;
        // Without an image the Ink stays empty and any() is false.
        if (!shot)
            return ink;
        for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
            for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x) {
                if (!lit(shot->getPixel(x, y)))
                    continue;
                // The first lit pixel sets the box outright; growing the default box would pull
                // the corner 0, 0 into it. Right and bottom lie one past the last lit pixel: a
                // lone pixel at 7, 3 gives 7, 3, 8, 4.
                if (ink.count++ == 0)
                    ink.box = irr::core::recti(x, y, x + 1, y + 1);
                // Later rows may reach further left or right than the first pixel, so both corners
                // of a lit pixel are added.
                ink.box.addInternalPoint(x + 1, y + 1);
                ink.box.addInternalPoint(x, y);
            }
        shot->drop();
        return ink;
    }

    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr; // held by the driver
};

TEST_F(TrueTypeFontGlTest, GlyphsLandWhereTheLayoutPutsThem)
{
    CGUITTFont* font = CGUITTFont::getFont(kFontPath, 20, 0);
    ASSERT_NE(font, nullptr);
    // findGlyph turns a character into a glyph index and has its batch loaded; getGlyph gives the
    // record for that index.
    const TTGlyphRecord* h = font->getGlyph(font->findGlyph(U'H'));
    const Ink ink = render([&] { font->draw(L"HI", irr::core::recti(100, 50, 300, 80), kWhite); });
    ASSERT_TRUE(ink.any());
    // offset.X is the gap between the pen and the glyph's image. One pixel of slack covers grey
    // edge pixels below the threshold of 128.
    EXPECT_NEAR(ink.box.UpperLeftCorner.X, 100 + h->offset.X, 1);
    // 19 is the ascender at this size, and offset.Y is how far the glyph's top lies above the
    // baseline. With an offset.Y of 15 the top row would be 50 + 19 - 15 = 54.
    EXPECT_NEAR(ink.box.UpperLeftCorner.Y, 50 + 19 - h->offset.Y, 1);
    EXPECT_LE(ink.box.LowerRightCorner.X, 100 + static_cast<irr::s32>(font->getDimension(L"HI").Width));

    // Centred: the text starts half the free room in.
    const irr::s32 width = static_cast<irr::s32>(font->getDimension(L"HI").Width);
    const Ink centred = render([&] { font->draw(L"HI", irr::core::recti(100, 50, 300, 80), kWhite, true); });
    // The rectangle is 200 wide. A text of 30 pixels would leave 170 free and start at 100 + 85 =
    // 185.
    EXPECT_NEAR(centred.box.UpperLeftCorner.X, 100 + ((300 - width - 100) >> 1) + h->offset.X, 1);

    // The glyph's own image, read back from its page.
    irr::video::IImage* image = font->createCharacterImage(U'H');
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(static_cast<irr::s32>(image->getDimension().Width), h->sourceRect.getWidth());
    irr::u32 fullest = 0;
    for (irr::u32 y = 0; y < image->getDimension().Height; ++y)
        for (irr::u32 x = 0; x < image->getDimension().Width; ++x)
            fullest = std::max(fullest, image->getPixel(x, y).getAlpha());
    EXPECT_EQ(fullest, 254u); // full coverage of FreeType's 256 grey levels
    image->drop();

    // A glyph loaded after the page's texture exists goes into that texture too.
    ASSERT_NE(font->getPageTexture(0), nullptr);
    const Ink late = render([&] { font->draw(L"\u00C9", irr::core::recti(100, 50, 300, 80), kWhite); });
    EXPECT_TRUE(late.any());
}

// A list box draws its last row partly: the clip rectangle it hands over cuts the letters at
// its edge, plain or in colour runs.
TEST_F(TrueTypeFontGlTest, TheClipRectangleCutsTheLetters)
{
    CGUITTFont* font = CGUITTFont::getFont(kFontPath, 20, 0);
    ASSERT_NE(font, nullptr);
    const irr::core::recti line(100, 50, 300, 80);
    const irr::core::recti clip(0, 0, 400, 60);
    const Ink whole = render([&] { font->draw(L"HI", line, kWhite); });
    // If the letters ended above 60 anyway, the cut would prove nothing.
    ASSERT_GT(whole.box.LowerRightCorner.Y, 62) << "the letters reach below the clip's edge";
    const Ink cut = render([&] { font->draw(L"HI", line, kWhite, false, false, &clip); });
    ASSERT_TRUE(cut.any());
    // Clipping trims the bottom and leaves the letters where they were.
    EXPECT_EQ(cut.box.UpperLeftCorner.Y, whole.box.UpperLeftCorner.Y);
    EXPECT_LE(cut.box.LowerRightCorner.Y, 60);
}

TEST_F(TrueTypeFontGlTest, CharacterLimitRecordAndReplay)
{
    CGUITTFont* font = CGUITTFont::getFont(kFontPath, 20, 0);
    ASSERT_NE(font, nullptr);
    const irr::core::recti at(20, 20, 380, 60);
    const Ink whole = render([&] { font->draw(L"HHHHH", at, kWhite); });
    font->visibleCharLimit = 3;
    const Ink three = render([&] { font->draw(L"HHHHH", at, kWhite); });
    // Three of five equal letters have three fifths of the ink: with 500 lit pixels in the whole,
    // 300 * 5 = 500 * 3. The slack is a tenth of the whole.
    EXPECT_NEAR(three.count * 5, whole.count * 3, whole.count / 10);
    EXPECT_EQ(render([&] { font->draw(L"HHHHH", at, kWhite); }).count, whole.count); // the limit went

    TTLineLayout layout;
    // While it records, the draw puts its glyphs into the layout and nothing on the target.
    font->setRecordTarget(&layout);
    EXPECT_FALSE(render([&] { font->draw(L"HHHHH", at, kWhite); }).any());
    // The replay takes its glyphs from the layout and ignores the text passed in. Positions are
    // kept relative to the rectangle's corner, so moving it from 20, 20 to 60, 100 shifts the ink
    // by 40, 80.
    font->setReplaySource(&layout);
    const Ink moved = render([&] { font->draw(L"ignored", irr::core::recti(60, 100, 380, 140), kWhite); });
    EXPECT_EQ(moved.count, whole.count);
    EXPECT_EQ(moved.box.UpperLeftCorner - whole.box.UpperLeftCorner, irr::core::position2di(40, 80));
}

TEST_F(TrueTypeFontGlTest, ColourRunsIconsAndScaling)
{
    CGUITTFont* font = CGUITTFont::getFont(kFontPath, 20, 0);
    ASSERT_NE(font, nullptr);
    const irr::core::recti at(20, 20, 380, 60);
    // White has full green as well, so this picks the red run out from the white letters.
    auto red = [](irr::video::SColor c) { return c.getRed() >= 128 && c.getGreen() < 100; };
    const irr::s32 advance = static_cast<irr::s32>(font->getCharacterAdvance(U'H'));

    // Characters 11 and 12 of the caller's text are the line's second and third.
    TTColourRuns runs;
    // Runs are half open and count in the caller's text: with the line starting at 10, 11 to 13
    // covers the line's indices 1 and 2. The red ink must therefore lie between one and three
    // advances from the left edge.
    runs.colours = {irr::video::SColor(255, 255, 0, 0)};
    runs.firstChars = {11};
    runs.endChars = {13};
    font->lineCharStart = font->lineCharStartStored = 10;
    font->colourRuns = &runs;
    const Ink reds = render([&] { font->draw(L"HHHHH", at, kWhite); }, irr::core::recti(0, 0, 400, 200), red);
    // The draw clears the pointer itself, so the font does not hold on to the local runs.
    EXPECT_EQ(font->colourRuns, nullptr);
    ASSERT_TRUE(reds.any());
    EXPECT_GE(reds.box.UpperLeftCorner.X, 20 + advance - 1);
    EXPECT_LE(reds.box.LowerRightCorner.X, 20 + 3 * advance + 1);
    // Back to 0, since the icon's character numbers below count from the start of the line.
    font->lineCharStart = font->lineCharStartStored = 0;

    // An icon over the two blanks, placed by the glyphs of its characters.
    irr::video::ITexture* icon =
        m_driver->addTexture(irr::core::dimension2du(16, 16), "FontTestIcon", irr::video::ECF_A8R8G8B8);
    ASSERT_NE(icon, nullptr);
    // The format has 32 bits a pixel, so one u32 of all ones is an opaque white pixel.
    auto* pixels = static_cast<irr::u32*>(icon->lock());
    for (int i = 0; i < 16 * 16; ++i)
        pixels[i] = 0xFFFFFFFF;
    icon->unlock();
    TTInlineIcons icons;
    icons.textures = {icon};
    icons.firstChars = {1};
    icons.endChars = {3};
    icons.scales = {1.0f};
    font->inlineIcons = &icons;
    font->getDimension(L"H  H"); // icons take the height of the text measured last
    // A strip two pixels wide just after the first H, clear of both letters, so that the icon
    // alone can light it.
    const irr::s32 gapLeft = 20 + advance + 2;
    const irr::core::recti gap(gapLeft, 20, gapLeft + 2, 60);
    EXPECT_TRUE(render([&] { font->draw(L"H  H", at, kWhite); }, gap).any());
    // The draw writes back where it placed the icon.
    EXPECT_GE(icons.xStarts[0], 20 + advance - 1);
    // The same strip stays dark without the icon, which shows that the light came from it.
    font->inlineIcons = nullptr;
    EXPECT_FALSE(render([&] { font->draw(L"H  H", at, kWhite); }, gap).any());

    // Half size towards the left edge.
    const Ink whole = render([&] { font->draw(L"HHHHH", at, kWhite); });
    // Scaling holds the rectangle's left edge at x = 20 in place: the text's width and its
    // distance from that edge both halve.
    font->textScale = 0.5f;
    const Ink half = render([&] { font->draw(L"HHHHH", at, kWhite); });
    // getFont shares its fonts, so a scale left set would reach later draws.
    font->textScale = 1.0f;
    EXPECT_NEAR(half.box.getWidth(), whole.box.getWidth() / 2, 2);
    EXPECT_NEAR(half.box.UpperLeftCorner.X - 20, (whole.box.UpperLeftCorner.X - 20) / 2, 1);
}

TEST_F(TrueTypeFontGlTest, OutlinedTextIsTheWidenedSilhouette)
{
    CGUITTFont* plain = CGUITTFont::getFont(kFontPath, 30, 0);
    CGUITTFont* outline = CGUITTFont::getFont(kFontPath, 30, 2);
    ASSERT_TRUE(plain && outline);
    const irr::core::recti at(50, 50, 350, 150);
    const Ink thin = render([&] { plain->draw(L"l", at, kWhite); });
    const Ink thick = render([&] { outline->draw(L"l", at, kWhite); });
    ASSERT_TRUE(thin.any() && thick.any());
    // An outline of 2 adds up to 2 pixels on either side, 4 together; asking for 3 leaves room for
    // faint edge pixels.
    EXPECT_GE(thick.box.getWidth(), thin.box.getWidth() + 3);
    EXPECT_GE(thick.box.getHeight(), thin.box.getHeight() + 3);
    // The silhouette covers the plain stroke: the middle of the plain letter is lit too.
    const irr::core::position2di middle = thin.box.getCenter();
    EXPECT_TRUE(
        render([&] { outline->draw(L"l", at, kWhite); }, irr::core::recti(middle, irr::core::dimension2di(1, 1)))
            .any());
}

TEST_F(TrueTypeFontGlTest, NonLatinTextGoesFromTheLanguageFilesToTheScreen)
{
    // LanguageManager gets its TrueType fonts through this hook, so the test supplies one backed
    // by the real font cache.
    languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
        return CGUITTFont::getFont(file, size, 0);
    };
    LanguageManager languages;
    ASSERT_GE(languages.getLanguageCount(), 2u);
    const Language& russian = languages.getLanguage(1);
    const irr::core::stringw& text = russian.stringLiterals.at(8);
    // The cast holds because the hook above returns CGUITTFont objects.
    auto* font = static_cast<CGUITTFont*>(languages.getFont("MenuSmall"));
    ASSERT_NE(font, nullptr);
    const irr::u32 replacement = font->findGlyph(0xFFFD);
    // A character the face lacks would come back with the replacement's index, and the ink check
    // below could not tell the difference.
    for (irr::u32 i = 0; i < text.size(); ++i)
        EXPECT_NE(font->findGlyph(static_cast<irr::u32>(text[i])), replacement) << i;
    const irr::core::dimension2du size = font->getDimension(text.c_str());
    const Ink ink = render([&] { font->draw(text, irr::core::recti(0, 0, 4000, 200), kWhite); });
    ASSERT_TRUE(ink.any());
    EXPECT_LE(ink.box.LowerRightCorner.X, static_cast<irr::s32>(size.Width) + 1);
    // The hooks are global; a default set puts them back for the tests that follow.
    languageServices() = LanguageServices();
}

} // namespace
