// The window's size against the screen it opens on (the tests' X server is 1280 x 720): a size
// saved on a larger screen opens at the screen's, and the display options offer only sizes the
// screen holds, the screen's own among them.
#include "GlGame.h"
#include "MenuDrive.h"
#include "app/DesktopSize.h"
#include "core/Settings.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionsScreen.h"

#include <IVideoDriver.h>
#include <SExposedVideoData.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using test::activeAs;
using test::choose;
using test::promptShown;
using test::settledIn;
using test::updateUntil;

template <class T>
bool becomesActive(double seconds = 30.0)
{
    return updateUntil([] { return activeAs<T>() != nullptr && activeAs<T>()->isShown(); }, seconds);
}

class WindowSizeGlTest : public test::MenuGlTest
{
protected:
    // Starts on settings that ask for the size and presses through to the main menu.
    void startAtMainMenu(int width, int height)
    {
        ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(width, height)), 0);
        ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
        ASSERT_TRUE(updateUntil(promptShown, 10.0));
        test::press(irr::KEY_RETURN);
        ASSERT_TRUE(becomesActive<MainMenuScreen>());
    }
};

TEST_F(WindowSizeGlTest, ASavedSizeLargerThanTheScreenOpensAtTheScreens)
{
    const irr::core::dimension2du screen = readDesktopSize();
    ASSERT_GT(screen.Width, 0u) << "the test runs on an X server";
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(3840, 2160));
    EXPECT_EQ(game.getVideoDriver()->getScreenSize(), screen);
    EXPECT_EQ(game.getSettings()->getInt("Graphics_ScreenWidth"), static_cast<int>(screen.Width));
    EXPECT_EQ(game.getSettings()->getInt("Graphics_ScreenHeight"), static_cast<int>(screen.Height));
    // The menu's entries lie inside the window, where the player sees them.
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NE(menu->getNewGameEntry(), nullptr);
    const irr::core::recti entry = menu->getNewGameEntry()->getAbsolutePosition();
    EXPECT_TRUE(
        irr::core::recti(0, 0, static_cast<int>(screen.Width), static_cast<int>(screen.Height)).isRectCollided(entry))
        << entry.UpperLeftCorner.X << "," << entry.UpperLeftCorner.Y;
    EXPECT_LT(entry.LowerRightCorner.Y, static_cast<int>(screen.Height));
}

TEST_F(WindowSizeGlTest, TheDisplayOptionsOfferOnlySizesTheScreenHolds)
{
    const irr::core::dimension2du screen = readDesktopSize();
    ASSERT_GT(screen.Width, 0u);
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(640, 360));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    choose(menu, menu->getOptionsEntry());
    ASSERT_TRUE(becomesActive<OptionsScreen>());
    OptionsScreen* options = activeAs<OptionsScreen>();
    choose(options, options->findEntry(OptionsScreen::kDisplayId));
    ASSERT_TRUE(becomesActive<DisplayOptionsScreen>());
    DisplayOptionsScreen* display = activeAs<DisplayOptionsScreen>();
    bool screenOffered = false;
    ASSERT_FALSE(display->getResolutionList().empty());
    for (const DisplayOptionsScreen::ResolutionEntry entry : display->getResolutionList()) {
        const irr::u32 width = DisplayOptionsScreen::entryWidth(entry);
        const irr::u32 height = DisplayOptionsScreen::entryHeight(entry);
        EXPECT_LE(width, screen.Width) << width << "x" << height;
        EXPECT_LE(height, screen.Height) << width << "x" << height;
        screenOffered = screenOffered || (width == screen.Width && height == screen.Height);
    }
    EXPECT_TRUE(screenOffered) << "the screen's own size is offered";
}

} // namespace

namespace {

struct WindowView
{
    Display* display = nullptr;
    Window window = 0;
};

WindowView gameWindow()
{
    const irr::video::SExposedVideoData data = game.getVideoDriver()->getExposedVideoData();
    return {static_cast<Display*>(data.OpenGLLinux.X11Display), static_cast<Window>(data.OpenGLLinux.X11Window)};
}

// Resizes the game's window as a window manager does and runs the program's own loop (the
// device's events, an update, a render) until the device has taken the new size.
bool resizeWindow(irr::u32 width, irr::u32 height)
{
    const WindowView view = gameWindow();
    if (!view.display || !view.window)
        return false;
    XResizeWindow(view.display, view.window, width, height);
    XSync(view.display, False);
    const irr::core::dimension2du wanted(width, height);
    return updateUntil(
        [&] {
            game.run();
            return game.getVideoDriver()->getScreenSize() == wanted;
        },
        10.0);
}

// What the X server shows in the game's window: the picture the player sees. The caller drops it.
irr::video::IImage* windowPicture()
{
    const WindowView view = gameWindow();
    XWindowAttributes attributes{};
    if (!view.display || !view.window || !XGetWindowAttributes(view.display, view.window, &attributes))
        return nullptr;
    XImage* x = XGetImage(view.display, view.window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!x)
        return nullptr;
    const irr::core::dimension2du size(static_cast<irr::u32>(x->width), static_cast<irr::u32>(x->height));
    irr::video::IImage* image = game.getVideoDriver()->createImage(irr::video::ECF_A8R8G8B8, size);
    for (int y = 0; y < x->height; ++y)
        for (int px = 0; px < x->width; ++px)
            image->setPixel(static_cast<irr::u32>(px), static_cast<irr::u32>(y),
                            irr::video::SColor(0xFF000000u | static_cast<irr::u32>(XGetPixel(x, px, y))));
    XDestroyImage(x);
    return image;
}

// The share of the rectangle's pixels (clipped to the picture) that are light: the menu's
// white letters over the dark night of the title level.
double lightShare(irr::video::IImage* picture, irr::core::recti area)
{
    const irr::core::dimension2du size = picture->getDimension();
    area.clipAgainst(irr::core::recti(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)));
    if (area.getArea() <= 0)
        return 0.0;
    int light = 0;
    for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
        for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x)
            light += picture->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).getLuminance() > 170.0f;
    return static_cast<double>(light) / area.getArea();
}

TEST_F(WindowSizeGlTest, AResizedWindowLaysTheMenuOutAgain)
{
    ASSERT_NO_FATAL_FAILURE(startAtMainMenu(1280, 720));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    const irr::s32 entryHeightAt720 = menu->getNewGameEntry()->getAbsolutePosition().getHeight();
    const struct Case
    {
        irr::u32 width, height;
        const char* frameVariable;
    } cases[] = {{800, 450, "RESIZED_SMALL_FRAME"}, {1280, 720, "RESIZED_BACK_FRAME"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(resizeWindow(c.width, c.height));
        test::wait(0.5);
        const irr::core::recti window(0, 0, static_cast<irr::s32>(c.width), static_cast<irr::s32>(c.height));
        // Every entry lies inside the window, centred on it, in letters scaled to its height.
        for (GUIMenuButton* entry :
             {menu->getNewGameEntry(), menu->getOptionsEntry(), menu->findEntry(MainMenuScreen::kQuitId)}) {
            ASSERT_NE(entry, nullptr);
            const irr::core::recti at = entry->getAbsolutePosition();
            EXPECT_TRUE(window.isPointInside(at.UpperLeftCorner) && at.LowerRightCorner.X <= window.LowerRightCorner.X
                        && at.LowerRightCorner.Y <= window.LowerRightCorner.Y)
                << at.UpperLeftCorner.X << "," << at.UpperLeftCorner.Y << " " << at.LowerRightCorner.X << ","
                << at.LowerRightCorner.Y;
            EXPECT_NEAR(at.getCenter().X, window.getCenter().X, static_cast<int>(c.width) / 50);
            EXPECT_NEAR(at.getHeight(), entryHeightAt720 * static_cast<int>(c.height) / 720, 3);
        }
        // The title screen's version line under the menu keeps to the window's bottom left.
        GUIMainScreen* title = nullptr;
        for (GUIScreen* screen : GUIScreen::getAllScreens())
            title = title ? title : dynamic_cast<GUIMainScreen*>(screen);
        ASSERT_NE(title, nullptr);
        const irr::core::recti version = title->getVersionText()->getAbsolutePosition();
        EXPECT_LE(version.LowerRightCorner.Y, window.LowerRightCorner.Y);
        EXPECT_GT(version.UpperLeftCorner.Y, window.getCenter().Y);
        // And the player sees them there: the last entry's letters in the window's picture.
        test::frame();
        irr::video::IImage* picture = windowPicture();
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->getDimension(), irr::core::dimension2du(c.width, c.height));
        if (const char* path = std::getenv(c.frameVariable))
            game.getVideoDriver()->writeImageToFile(picture, path);
        const irr::core::recti quit = menu->findEntry(MainMenuScreen::kQuitId)->getAbsolutePosition();
        EXPECT_GT(lightShare(picture, quit), 0.01) << "the Quit entry's letters show";
        picture->drop();
    }
}

} // namespace
