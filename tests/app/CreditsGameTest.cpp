// The in-game credits in the running game: the screens' credits hook opens the shipped column
// over the level, and the world keeps running under it.
#include "StepClock.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "menus/CreditsScreen.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Opens the credits through the screen manager over a loaded level and watches the column move
// while time is stepped. The level is entered in set-up, and each wait polls the active screen,
// which counts as the credits only if its type matches.
class CreditsGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override { enterLevel("Content/Levels/Demo.irr", "", 5); }
    void TearDown() override
    {
        // Printed before the base tear-down, and only for a failed test, so passing runs stay
        // quiet.
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    static CreditsScreen* shown()
    {
        ScreenManager* screens = ScreenManager::getInstance();
        return screens ? dynamic_cast<CreditsScreen*>(screens->getActiveScreen()) : nullptr;
    }
};

TEST_F(CreditsGameTest, TheShippedCreditsRollOverTheLevel)
{
    ScreenManager* screens = ScreenManager::getInstance();
    ASSERT_TRUE(screens && screens->getCreators().openCredits) << "the menus library fills the creators";
    screens->openCredits(true);
    ASSERT_TRUE(playUntil([] { return shown() != nullptr; }, 2.0));
    CreditsScreen* credits = shown();
    ASSERT_NE(credits->getContent(), nullptr);
    EXPECT_GT(credits->getTotalHeight(), 0) << "the shipped file fills the column";
    // Screen Y grows downwards, so rolling up means a smaller value later.
    const irr::s32 top = credits->getContent()->getAbsolutePosition().UpperLeftCorner.Y;
    // This wait is meant to run out: its full three seconds also give the column time to move
    // before the next check.
    EXPECT_FALSE(playUntil([] { return shown() == nullptr; }, 3.0)) << "in play the credits stay";
    EXPECT_LT(credits->getContent()->getAbsolutePosition().UpperLeftCorner.Y, top) << "the column rolls up";
    EXPECT_TRUE(game.isWorldRunning());
}

} // namespace
