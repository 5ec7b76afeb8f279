// The end of the demo in the running game: the thanks event shows the picture over the level,
// and ten seconds of game time later the game is back in the main menu's level, nothing pending.
#include "StepClock.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "menus/ThanksScreen.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

class ThanksScreenGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override { enterLevel("Content/Levels/Demo.irr", "", 3); }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    static ThanksScreen* shown()
    {
        ScreenManager* screens = ScreenManager::getInstance();
        return screens ? dynamic_cast<ThanksScreen*>(screens->getActiveScreen()) : nullptr;
    }
};

TEST_F(ThanksScreenGameTest, ThePictureShowsThenTheMainMenuComesBack)
{
    LevelManager* levels = game.getLevelManager();
    levels->queueShowThanksScreen();
    ASSERT_TRUE(playUntil([] { return shown() != nullptr; }, 2.0)) << printed();
    ThanksScreen* screen = shown();
    EXPECT_NE(screen->getPicture(), nullptr) << "the shipped picture loads";
    EXPECT_FALSE(playUntil([&] { return levels->isLevelChangePending(); }, 9.0)) << "shown for ten seconds";
    ASSERT_TRUE(playUntil(
        [&] {
            return levels->getLevelPath() == LevelManager::kInitialLevelPath && !levels->isLoading()
                   && !levels->isLevelChangePending() && levels->getQueuedLevelEventCount() == 0;
        },
        30.0))
        << levels->getLevelPath().c_str();
    EXPECT_EQ(shown(), nullptr) << "the clear-menus event took the picture away";
}

} // namespace
