// Leaving a level for the main menu through the pause screen's choice, in the running game:
// the root screen and the main menu open, the menu level comes back and no change is left
// pending.
#include "GameRun.h"
#include "gui/ScreenManager.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"

#include <gtest/gtest.h>

namespace {

class MainMenuReturnGameTest : public test::WindowlessGameTest
{
};

TEST_F(MainMenuReturnGameTest, PauseMainMenuOpensTheMenuOverItsLevelWithNothingPending)
{
    enter("Content/Levels/Demo.irr");
    ScreenManager* screens = game.getScreenManager();
    ASSERT_TRUE(screens->getServices().leaveLevel);
    screens->getServices().leaveLevel(ScreenServices::LeaveChoice::MainMenu);
    ASSERT_TRUE(reachesLevel(LevelManager::kInitialLevelPath)) << game.getLevelManager()->getLevelPath().c_str();
    ASSERT_NE(MainMenuScreen::getInstance(), nullptr);
    EXPECT_FALSE(game.isChangingLevel());
    const std::vector<GUIScreen*>& stack = screens->getStack(0);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.front(), MainMenuScreen::getInstance());
    EXPECT_NE(dynamic_cast<GUIMainScreen*>(stack.back()), nullptr) << "the root screen lies beneath";
}

} // namespace
