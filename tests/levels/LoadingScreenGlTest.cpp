/*
 * Draws a LoadingScreen on an OpenGL device and judges the result by its pixels. A drawing test
 * sets a transition that is already at the wanted progress, renders one frame into a grey target
 * and counts or samples colours in the copy read back. Two more tests read the credits picture and
 * the window's caption. The game device and the run state's screen size are global, so the fixture
 * sets them for its 320 by 240 window and sets them again when a test ends.
 */
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "levels/LoadingScreen.h"

#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <X11/Xlib.h>

using namespace irr;

namespace {

// The loading screen's drawing on a real OpenGL device (Mesa under Xvfb), in a 4:3 window.
class LoadingScreenGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        runState().setScreenSize(320, 240, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        runState().setScreenSize(1280, 720, 0.0f, 0.0f);
        setGameDevice(nullptr);
        // GoogleTest calls TearDown() even when SetUp() has skipped the test, and then there is no
        // device to close.
        if (m_device) {
            m_device->closeDevice();
            m_device->drop();
        }
    }
    // One frame over a grey background, read back.
    video::IImage* drawFrame(LoadingScreen& screen)
    {
        // The caller owns the returned image and must drop it. Null means that the target could
        // not be made or locked.
        video::IVideoDriver* driver = m_device->getVideoDriver();
        video::ITexture* target = driver->addRenderTargetTexture({320, 240}, "loadingFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        driver->beginScene(false, false);
        // The clear happens here and not in beginScene(). Mid grey differs from black and from the
        // pictures' colours, so a pixel that was left uncovered stands out.
        driver->setRenderTarget(target, true, true, video::SColor(255, 128, 128, 128));
        screen.draw();
        driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
        driver->endScene();
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // With both flags false the image gets its own copy of the pixels, so it stays valid
            // after the unlock and after the target is removed.
            image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        driver->removeTexture(target);
        return image;
    }
    // A solid or striped picture: a 16:9 image whose outer eighths are red and blue.
    video::ITexture* picture(const char* name, bool striped, video::SColor colour)
    {
        video::IVideoDriver* driver = m_device->getVideoDriver();
        // A 4:3 window shows three quarters of a 16:9 image, which cuts an eighth from each side,
        // here 160 / 8 = 20 columns. The stripes are 18 columns wide, leaving two green columns as
        // a margin for texture filtering.
        const core::dimension2du size = striped ? core::dimension2du(160, 90) : core::dimension2du(8, 8);
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, size);
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                video::SColor c = colour;
                if (striped)
                    c = x < 18 ? video::SColor(255, 255, 0, 0)
                               : (x >= 142 ? video::SColor(255, 0, 0, 255) : video::SColor(255, 0, 255, 0));
                image->setPixel(x, y, c);
            }
        video::ITexture* texture = driver->addTexture(name, image);
        image->drop();
        return texture;
    }
    static u32 count(video::IImage* image, const std::function<bool(video::SColor)>& test)
    {
        u32 n = 0;
        const core::dimension2du size = image->getDimension();
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x)
                n += test(image->getPixel(x, y)) ? 1u : 0u;
        return n;
    }

    IrrlichtDevice* m_device = nullptr;
};

TEST_F(LoadingScreenGlTest, TheSplashCreditsAreLinesOfLetters)
{
    video::IImage* credits = m_device->getVideoDriver()->createImageFromFile(LoadingScreen::kAttributionsPath);
    ASSERT_NE(credits, nullptr);
    const core::dimension2du size = credits->getDimension();
    // Ink is a mostly opaque pixel with a dark red channel, so a transparent background does not
    // count even where its colour is black.
    auto dark = [&](u32 x, u32 y) {
        const video::SColor c = credits->getPixel(x, y);
        return c.getAlpha() > 128 && c.getRed() < 100;
    };
    // Rows with ink form the text lines; along the busiest row of each line the ink breaks
    // into many strokes, where a bar would be one.
    int lines = 0;
    int strokesInLine = 0;
    bool inLine = false;
    // The loop runs one row past the picture, where no strokes are counted, so a text line that
    // touches the bottom edge is still closed and checked.
    for (u32 y = 0; y <= size.Height; ++y) {
        int strokes = 0;
        // A stroke is counted at its left end: a dark pixel in the first column or after one that
        // is not dark. A row with ink in columns 3 to 5 and 9 to 10 counts two.
        for (u32 x = 0; y < size.Height && x < size.Width; ++x)
            strokes += dark(x, y) && (x == 0 || !dark(x - 1, y)) ? 1 : 0;
        if (strokes > 0) {
            inLine = true;
            strokesInLine = std::max(strokesInLine, strokes);
        } else if (inLine) {
            EXPECT_GE(strokesInLine, 12) << "line " << lines;
            ++lines;
            inLine = false;
            strokesInLine = 0;
        }
    }
    credits->drop();
    EXPECT_GE(lines, 4);
}

TEST_F(LoadingScreenGlTest, ABlackSwitchCoversEverythingAtOnce)
{
    LoadingScreen screen;
    LoadingTransition black;
    black.type = 0;
    // Type 0 takes no fade: the 3 s given here must have become 0 once the transition is set.
    black.fadeInTime = black.fadeOutTime = 3.0f;
    black.progress = 1.0f;
    screen.setTransition(black);
    video::IImage* frame = drawFrame(screen);
    ASSERT_NE(frame, nullptr);
    const u32 all = frame->getDimension().Width * frame->getDimension().Height;
    EXPECT_EQ(count(frame, [](video::SColor c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }), all);
    EXPECT_EQ(screen.getTransition().fadeInTime, 0.0f) << "no fade for a switch";
    EXPECT_EQ(screen.getTransition().fadeOutTime, 0.0f);
    frame->drop();
}

TEST_F(LoadingScreenGlTest, AFourByThreeWindowCropsTheSidesOfTheImage)
{
    picture("LoadingScreenGlTest/striped.png", true, {});
    LoadingScreen screen;
    LoadingTransition image;
    image.type = 1;
    image.setTextureName(0, "LoadingScreenGlTest/striped.png");
    image.progress = 1.0f;
    screen.setTransition(image);
    video::IImage* frame = drawFrame(screen);
    ASSERT_NE(frame, nullptr);
    const u32 all = frame->getDimension().Width * frame->getDimension().Height;
    // Only the middle three quarters of the image fit: its red and blue edges stay outside.
    EXPECT_GT(count(frame, [](video::SColor c) { return c.getGreen() > 200 && c.getRed() < 60; }), all * 95 / 100);
    EXPECT_LT(count(frame, [](video::SColor c) { return c.getRed() > 200 && c.getGreen() < 60; }), all / 100);
    EXPECT_LT(count(frame, [](video::SColor c) { return c.getBlue() > 200 && c.getGreen() < 60; }), all / 100);
    frame->drop();

    // Half faded in, the image lies half over the frame.
    screen.setTransitionProgress(0.5f);
    frame = drawFrame(screen);
    ASSERT_NE(frame, nullptr);
    const video::SColor middle = frame->getPixel(160, 120);
    // Half of the image's 255 green over half of the background's 128 gives 191.5. The image has
    // no red in its middle, so half of 128 remains, 64.
    EXPECT_NEAR(static_cast<int>(middle.getGreen()), 191, 8);
    EXPECT_NEAR(static_cast<int>(middle.getRed()), 64, 8);
    frame->drop();
}

TEST_F(LoadingScreenGlTest, AFullyLoadedWallIsCoveredWithStickers)
{
    picture("LoadingScreenGlTest/red_256x256.dds", false, video::SColor(255, 255, 0, 0));
    picture("LoadingScreenGlTest/blue_256x256.dds", false, video::SColor(255, 0, 0, 255));
    LoadingScreen screen;
    screen.services().caughtStickerPaths = [] {
        return std::vector<std::string>{"LoadingScreenGlTest/red_256x256.dds", "LoadingScreenGlTest/blue_256x256.dds"};
    };
    LoadingTransition wall;
    wall.type = 2;
    wall.progress = 1.0f;
    // Holding with a hold time: the wall empties as the hold runs out, full at its start.
    wall.holding = true;
    wall.holdTime = 1.0f;
    // With holdLeft equal to holdTime the whole hold is still ahead, so the wall is full without a
    // level manager or load progress.
    wall.holdLeft = 1.0f;
    screen.setTransition(wall);
    video::IImage* frame = drawFrame(screen);
    ASSERT_NE(frame, nullptr);
    const u32 all = frame->getDimension().Width * frame->getDimension().Height;
    const u32 stickers = count(frame, [](video::SColor c) {
        return (c.getRed() > 200 && c.getBlue() < 60) || (c.getBlue() > 200 && c.getRed() < 60);
    });
    EXPECT_GT(stickers, all * 9 / 10);
    EXPECT_GT(screen.getShownStickerCount(), 0);
    frame->drop();

    // No creature caught: the gradient alone.
    LoadingScreen empty;
    // This screen has no caughtStickerPaths service set, which must count as nothing caught.
    empty.setTransition(wall);
    frame = drawFrame(empty);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(count(frame, [](video::SColor c) { return c.getRed() > 200 && c.getBlue() < 60; }), 0u);
    EXPECT_GT(frame->getPixel(160, 120).getBlue(), 120u) << "the gradient is drawn";
    frame->drop();
}

// The Game sets the window's caption through the loading screen while it starts.
TEST_F(LoadingScreenGlTest, RefreshingTheCaptionNamesTheWindow)
{
    m_device->setWindowCaption(L"untitled");
    Settings settings("Jan  1 2026");
    Settings::setInstance(&settings);
    LoadingScreen screen(nullptr);
    screen.refreshWindowCaption();
    // The settings object is local to this test, so the global pointer is cleared before the
    // assertions, which may return early.
    Settings::setInstance(nullptr);

    const video::SExposedVideoData& exposed = m_device->getVideoDriver()->getExposedVideoData();
    auto* display = static_cast<Display*>(exposed.OpenGLLinux.X11Display);
    ASSERT_NE(display, nullptr);
    char* name = nullptr;
    // XFetchName() returns 0 when the window has no name. Otherwise Xlib allocates the string,
    // which is copied before XFree() gives it back.
    ASSERT_NE(XFetchName(display, static_cast<Window>(exposed.OpenGLLinux.X11Window), &name), 0);
    const std::string caption = name ? name : "";
    XFree(name);
    EXPECT_EQ(caption, "Munchkits");
}

} // namespace
