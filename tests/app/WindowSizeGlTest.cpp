// The window's size against the screen it opens on (the tests' X server is 1280 x 720): a size
// saved on a larger screen opens at the screen's, and the display options offer only sizes the
// screen holds, the screen's own among them.
#include "GlGame.h"
#include "MenuDrive.h"
#include "app/DesktopSize.h"
#include "core/Settings.h"
#include "menus/DisplayOptionsScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionsScreen.h"

#include <IVideoDriver.h>
#include <gtest/gtest.h>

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
