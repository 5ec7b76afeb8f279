#include "CountingNew.h"
#include "core/DeviceAccess.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/font/CGUITTFont.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cwchar>

namespace {

using irr::core::recti;
using irr::video::SColor;

// The lit pixels of a frame: their bounding box and count.
struct Ink
{
    recti box{0, 0, 0, 0};
    int count = 0;
};

// Rich texts drawn by a real OpenGL driver and read back.
class GUIFreeTypeTextGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_OPENGL;
        params.WindowSize = irr::core::dimension2du(400, 200);
        params.LoggingLevel = irr::ELL_NONE;
        m_device = irr::createDeviceEx(params);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        setGameDevice(m_device);
        m_driver = m_device->getVideoDriver();
    }
    void TearDown() override
    {
        if (m_device)
            m_device->getGUIEnvironment()->clear();
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
        if (m_device) {
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
    }

    GUIFreeTypeText* text(const wchar_t* content, const recti& rect)
    {
        auto* t = new GUIFreeTypeText(L"", false, m_device->getGUIEnvironment(),
                                      m_device->getGUIEnvironment()->getRootGUIElement(), -1, rect);
        t->drop();
        t->setFont("Content/Fonts/DejaVuSans.ttf", 20);
        t->setColor(SColor(255, 255, 255, 255));
        t->setShadowOffset(0, 0);
        t->setText(content);
        return t;
    }

    // Draws the element on black; pixels pass `lit` when they show ink.
    Ink render(
        GUIFreeTypeText* element, bool (*lit)(SColor) = [](SColor c) { return c.getRed() >= 128; })
    {
        if (!m_target)
            m_target = m_driver->addRenderTargetTexture({400, 200}, "RichTextTarget", irr::video::ECF_A8R8G8B8);
        m_device->run();
        m_driver->beginScene(true, true, SColor(255, 0, 0, 0));
        m_driver->setRenderTarget(m_target, true, true, SColor(255, 0, 0, 0));
        element->draw();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        irr::video::IImage* shot = m_driver->createImage(m_target, {0, 0}, {400, 200});
        Ink ink;
        if (!shot)
            return ink;
        for (irr::s32 y = 0; y < 200; ++y)
            for (irr::s32 x = 0; x < 400; ++x) {
                if (!lit(shot->getPixel(x, y)))
                    continue;
                if (ink.count++ == 0)
                    ink.box = recti(x, y, x + 1, y + 1);
                ink.box.addInternalPoint(x + 1, y + 1);
            }
        shot->drop();
        return ink;
    }

    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
};

TEST_F(GUIFreeTypeTextGlTest, WrapRevealAndOutline)
{
    GUIFreeTypeText* one = text(L"HHHH HHHH", recti(10, 10, 390, 190));
    const Ink line = render(one);
    ASSERT_GT(line.count, 0);

    // Wrapped in a narrow element: two lines, one below the other.
    GUIFreeTypeText* wrapped = text(L"", recti(10, 10, 90, 190));
    wrapped->setWordWrap(true);
    wrapped->setText(L"HHHH HHHH");
    ASSERT_EQ(wrapped->getLineCount(), 2);
    one->setVisible(false);
    const Ink two = render(wrapped);
    EXPECT_NEAR(two.count, line.count, line.count / 10);
    EXPECT_GT(two.box.getHeight(), line.box.getHeight() * 3 / 2);
    EXPECT_LT(two.box.getWidth(), line.box.getWidth() * 2 / 3);

    // A reveal of 4 characters draws the first line only.
    wrapped->setRevealCount(4);
    const Ink revealed = render(wrapped);
    EXPECT_NEAR(revealed.count * 2, line.count, line.count / 10);
    EXPECT_LT(revealed.box.getHeight(), two.box.getHeight() / 2 + 2);
    wrapped->setVisible(false);

    // An outline in green widens the letters beyond the white ones.
    GUIFreeTypeText* outlined = text(L"HHHH", recti(10, 10, 390, 190));
    outlined->setOutlineThickness(2);
    outlined->setOutlineColour(SColor(255, 0, 255, 0));
    const Ink white = render(outlined);
    const Ink green = render(outlined, [](SColor c) { return c.getGreen() >= 128 && c.getRed() < 100; });
    ASSERT_GT(green.count, 0);
    EXPECT_LT(green.box.UpperLeftCorner.X, white.box.UpperLeftCorner.X);
    EXPECT_GT(green.box.LowerRightCorner.X, white.box.LowerRightCorner.X);
}

// A language's font is handed over as an override font, without a path of the text's own:
// its outline is made from the font's own face, whichever comes first.
TEST_F(GUIFreeTypeTextGlTest, AnOverrideFontIsOutlined)
{
    for (const bool outlineFirst : {true, false}) {
        SCOPED_TRACE(outlineFirst ? "outline, then font" : "font, then outline");
        auto* t = new GUIFreeTypeText(L"", false, m_device->getGUIEnvironment(),
                                      m_device->getGUIEnvironment()->getRootGUIElement(), -1, recti(10, 10, 390, 190));
        t->drop();
        t->setColor(SColor(255, 255, 255, 255));
        t->setShadowOffset(0, 0);
        t->setOutlineColour(SColor(255, 0, 255, 0));
        CGUITTFont* language = CGUITTFont::getFont("Content/Fonts/DejaVuSans.ttf", 20, 0);
        ASSERT_NE(language, nullptr);
        if (outlineFirst)
            t->setOutlineThickness(2);
        t->setOverrideFont(language);
        if (!outlineFirst)
            t->setOutlineThickness(2);
        t->setText(L"HHHH");
        const Ink white = render(t);
        const Ink green = render(t, [](SColor c) { return c.getGreen() >= 128 && c.getRed() < 100; });
        ASSERT_GT(white.count, 0);
        ASSERT_GT(green.count, 0);
        EXPECT_LT(green.box.UpperLeftCorner.X, white.box.UpperLeftCorner.X);
        EXPECT_GT(green.box.LowerRightCorner.X, white.box.LowerRightCorner.X);
        t->remove();
    }
}

TEST_F(GUIFreeTypeTextGlTest, StrikethroughAndBackgroundBox)
{
    GUIFreeTypeText* plain = text(L"H     H", recti(10, 10, 390, 190));
    const Ink letters = render(plain);
    plain->setStrikethrough(true);
    const Ink struck = render(plain);
    // The bar crosses the blank between the letters.
    EXPECT_GT(struck.count, letters.count + 20);
    EXPECT_GE(struck.box.UpperLeftCorner.Y, letters.box.UpperLeftCorner.Y);
    plain->setStrikethrough(false);

    // The box fills the element behind the text in the background colour.
    plain->setDrawBackground(true);
    plain->setBackgroundColor(SColor(255, 0, 0, 200));
    const Ink blue = render(plain, [](SColor c) { return c.getBlue() >= 150 && c.getRed() < 50; });
    EXPECT_GT(blue.count, 380 * 180 / 2);
}

TEST_F(GUIFreeTypeTextGlTest, ALineSpacingHeightSetsTheGapBetweenDrawnLines)
{
    // Two unwrapped lines on the element's bottom edge, as a menu title draws them.
    GUIFreeTypeText* title = text(L"HH\nHH", recti(10, 10, 390, 190));
    title->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_LOWERRIGHT);
    title->setLineSpacingFromHeight(30);
    const Ink close = render(title);
    title->setLineSpacingFromHeight(70);
    const Ink apart = render(title);
    ASSERT_GT(close.count, 0);
    EXPECT_EQ(apart.count, close.count);
    // The last line stays put; the first moves up by the difference.
    EXPECT_EQ(apart.box.LowerRightCorner.Y, close.box.LowerRightCorner.Y);
    EXPECT_EQ(apart.box.getHeight(), close.box.getHeight() + 40);
    EXPECT_LE(apart.box.LowerRightCorner.Y, 190);

    // One line sits where the last of the two does.
    title->setText(L"HH");
    const Ink single = render(title);
    EXPECT_EQ(single.box.LowerRightCorner.Y, apart.box.LowerRightCorner.Y);
}

TEST_F(GUIFreeTypeTextGlTest, WrappedTextCentredVerticallySitsInTheMiddle)
{
    // One to three wrapped lines: the ink stays inside the element with equal gaps above and
    // below, as a dialog's body under its title bar needs.
    for (const wchar_t* content : {L"HHHH", L"HHHH HHHH", L"HHHH HHHH HHHH"}) {
        GUIFreeTypeText* wrapped = text(L"", recti(10, 20, 90, 180));
        wrapped->setWordWrap(true);
        wrapped->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        wrapped->setText(content);
        const Ink ink = render(wrapped);
        wrapped->setVisible(false);
        ASSERT_GT(ink.count, 0);
        const irr::s32 above = ink.box.UpperLeftCorner.Y - 20;
        const irr::s32 below = 180 - ink.box.LowerRightCorner.Y;
        EXPECT_GT(above, 0) << wrapped->getLineCount() << " lines";
        EXPECT_NEAR(above, below, 8) << wrapped->getLineCount() << " lines";
    }
}

TEST_F(GUIFreeTypeTextGlTest, FitShrinksTheDrawnText)
{
    GUIFreeTypeText* full = text(L"HHHHHHHHHH", recti(10, 10, 390, 190));
    const Ink wide = render(full);
    full->setVisible(false);
    const irr::s32 half = full->getTextWidth() / 2;
    GUIFreeTypeText* fitted = text(L"", recti(10, 10, 10 + half, 190));
    fitted->setFitWidth(1.0f, 0);
    fitted->setWordWrap(true);
    fitted->setText(L"HHHHHHHHHH");
    EXPECT_NEAR(fitted->getTextScale(), 0.5f, 0.03f);
    const Ink narrow = render(fitted);
    EXPECT_NEAR(narrow.box.getWidth(), wide.box.getWidth() / 2, 4);
}

} // namespace

// Texts are drawn (and often set to what they already say) every frame: once laid out,
// drawing one allocates nothing, whatever its wrapping, alignment, outline or colour runs.
TEST_F(GUIFreeTypeTextGlTest, DrawingALaidOutTextAllocatesNothing)
{
    GUIFreeTypeText* wrapped = text(L"", recti(10, 10, 150, 190));
    wrapped->setWordWrap(true);
    wrapped->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    wrapped->setOutlineThickness(2);
    wrapped->setText(L"Two lines of text\nand a third one");
    GUIFreeTypeText* single = text(L"One line, right aligned", recti(10, 10, 390, 60));
    single->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT);
    std::size_t counted = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int frame = 0; frame < 5; ++frame) {
        m_driver->beginScene(true, true, SColor(255, 0, 0, 0));
        const std::size_t before = countedAllocations();
        wrapped->setText(L"Two lines of text\nand a third one");
        wrapped->draw();
        single->draw();
        if (frame > 0) // the first lays them out
            counted += countedAllocations() - before;
        m_driver->endScene();
    }
    EXPECT_EQ(counted, 0u);
}

// A text that changes while it is shown (a clock turning a minute, a counter, a count of
// seconds) is laid out again on each change: after the first text of a length, that reuses
// what the element and its fonts hold and allocates nothing, wrapped or not, outlined, with
// colour runs or cut at its line breaks.
TEST_F(GUIFreeTypeTextGlTest, ChangingAShownTextAllocatesNothingAfterTheFirst)
{
    struct Case
    {
        const char* name;
        const wchar_t* format; // takes the changing number twice
        bool wrap;
        irr::s32 outline;
        irr::s32 lineSpacing;
    };
    const Case cases[] = {
        {"clock", L"%d:%02dpm", false, 2, 0},
        {"wrapped counter with a colour run", L"Fish caught: /c[Warning]%d/c of %d in the bay", true, 0, 0},
        {"lines cut at their breaks", L"Seconds %d\nleft %d", false, 1, 24},
    };
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUIFreeTypeText* shown = text(L"", recti(10, 10, 150, 190));
        shown->setWordWrap(c.wrap);
        shown->setOutlineThickness(c.outline);
        shown->setLineSpacingFromHeight(c.lineSpacing);
        shown->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        std::size_t counted = 0;
        irr::u32 builds = 0;
        for (int step = 0; step < 12; ++step) {
            wchar_t content[96];
            std::swprintf(content, 96, c.format, 1 + step % 9, 10 + step % 50);
            m_driver->beginScene(true, true, SColor(255, 0, 0, 0));
            const std::size_t before = countedAllocations();
            const irr::u32 buildsBefore = shown->getLineCacheBuilds();
            shown->setText(content);
            shown->draw();
            if (step > 0) { // the first text sizes what the element keeps
                counted += countedAllocations() - before;
                builds += shown->getLineCacheBuilds() - buildsBefore;
            }
            m_driver->endScene();
        }
        EXPECT_EQ(counted, 0u);
        EXPECT_GE(builds, 11u) << "each new text is laid out";
        shown->remove();
    }
}
