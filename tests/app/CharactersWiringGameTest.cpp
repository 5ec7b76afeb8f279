#include "GameRun.h"
#include "ScriptedGame.h"
#include "app/Game.h"
#include "characters/CharacterServices.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the running game tells the characters: player 0's walk keys, and the slow-clock key,
// which only a developer has, with the overlay that Shift+Pause turns on. Without developer
// mode the level manager has no developer tools and Shift+Pause does nothing.
TEST(CharactersWiringGameTest, WalkKeysReachTheCharactersAndTheSlowKeyOnlyForDevelopers)
{
    for (const bool developer : {false, true}) {
        test::TempDir tmp;
        game.setCommandLine("game ");
        ASSERT_EQ(test::startWindowlessGame(tmp, std::string("<bool name=\"Debug_DeveloperTools\" value=\"")
                                                     + (developer ? "true" : "false") + "\" />\n"),
                  0);
        const CharacterServices& services = characterServices();
        const bool wired = services.playerActionValue && services.slowClockKeyHeld;
        float walkBefore = -1.0f, walkHeld = -1.0f, walkAfter = -1.0f;
        bool slowBefore = true, slowHeld = !developer;
        bool tools = !developer, overlay = !developer;
        if (wired) {
            // In a level, where no menu takes the keys.
            game.getGameTimer()->setInterval(0.0f);
            game.update();
            game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true,
                                                                        false);
            test::runUntil([] { return !game.getLevelManager()->getLoadingScreen()->isTransitionActive()
                                       && std::string(game.getLevelManager()->getLevelPath().c_str())
                                              == "Content/Levels/Demo.irr"; },
                           30.0);
            for (int i = 0; i < 5; ++i)
                game.update();
            walkBefore = services.playerActionValue(12);
            slowBefore = services.slowClockKeyHeld();
            tools = game.getLevelManager()->getDeveloperTools() != nullptr;
            game.getInputManager()->endFrame();
            test::postKey(irr::KEY_LSHIFT, true);
            test::postKey(irr::KEY_PAUSE, true);
            game.update();
            game.getInputManager()->endFrame();
            test::postKey(irr::KEY_PAUSE, false);
            test::postKey(irr::KEY_LSHIFT, false);
            game.update();
            overlay = runState().developerOverlay;
            // Key events arrive between frames, after the input frame ends.
            game.getInputManager()->endFrame();
            test::postKey(irr::KEY_KEY_W, true);
            test::postKey(irr::KEY_PERIOD, true);
            game.update();
            walkHeld = services.playerActionValue(12);
            slowHeld = services.slowClockKeyHeld();
            game.getInputManager()->endFrame();
            test::postKey(irr::KEY_KEY_W, false);
            test::postKey(irr::KEY_PERIOD, false);
            game.update();
            // A release shows for one tick.
            game.getInputManager()->endFrame();
            game.update();
            walkAfter = services.playerActionValue(12);
        }
        // The game's own output is held back until here, where the findings are printed.
        testing::internal::GetCapturedStdout();
        game.shutdown();
        setSettingsFolderOverride("");

        ASSERT_TRUE(wired);
        EXPECT_EQ(walkBefore, 0.0f);
        EXPECT_FALSE(slowBefore);
        EXPECT_EQ(tools, developer) << "developer tools";
        EXPECT_EQ(overlay, developer) << "Shift+Pause";
        EXPECT_FALSE(runState().developerOverlay) << "the overlay ends with the tools";
        EXPECT_EQ(walkHeld, 1.0f) << "Walk Forward";
        EXPECT_EQ(slowHeld, developer);
        EXPECT_EQ(walkAfter, 0.0f);
        // Shut down, the characters ask nobody.
        EXPECT_FALSE(characterServices().playerActionValue);
    }
}

} // namespace
