/*
 * Starts a windowless game, builds a character with two behaviours by hand and applies an override
 * through the scene services' hook. It then runs a few frames to see the stagger counter move, and
 * shuts the game down to see both the handler and the hook gone. Findings are kept in locals and
 * checked only after the shutdown, so a failed check cannot leave the game running.
 */
#include "GameRun.h"
#include "ScriptedGame.h"
#include "app/Game.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

namespace {

// What the running game gives the behaviours: a class instance's behaviour override reaches
// the character, and the start stagger counts the game's running ticks until it shuts down.
TEST(CharacterBehaviorWiringGameTest, OverridesReachTheCharacterAndTheStaggerLeavesWithTheGame)
{
    test::TempDir tmp;
    game.setCommandLine("game ");
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    // Counted before a behaviour exists: the two made below must add one handler between them, not
    // one each.
    const auto handlersBefore = runState().runningTick.getHandlerCount();
    const bool hooked = static_cast<bool>(sceneServices().applyBehaviorOverride);
    bool patrolCurrent = false, restDefault = false, joined = false;
    int counted = -1;
    if (hooked) {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        auto* character = new CharacterObject(smgr->getRootSceneNode(), smgr, -1);
        character->setName("Bug");
        auto* patrol = new CharacterBehaviorObject(character, smgr, -1);
        patrol->setName("Patrol");
        auto* rest = new CharacterBehaviorObject(character, smgr, -1);
        rest->setName("Rest");
        joined = runState().runningTick.getHandlerCount() == handlersBefore + 1;
        // The first name becomes the default behaviour, the second the one running now.
        sceneServices().applyBehaviorOverride(character, "Rest", "Patrol");
        patrolCurrent = character->getRunningBehavior() == patrol;
        restDefault = CharacterBehaviorObject::ofState(character->getBehaviorMachine().getDefaultState()) == rest;
        game.getGameTimer()->setInterval(0.0f);
        const int before = CharacterBehaviorObject::getStaggerCounter();
        for (int i = 0; i < 5; ++i)
            game.update();
        // The difference is taken modulo 12, so a counter going round from 10 to 3 still gives (3
        // - 10 + 12) % 12 = 5.
        counted = (CharacterBehaviorObject::getStaggerCounter() - before + 12) % 12;
        rest->drop();
        patrol->drop();
        character->drop();
    }
    testing::internal::GetCapturedStdout();
    game.shutdown();
    setSettingsFolderOverride("");

    ASSERT_TRUE(hooked);
    EXPECT_TRUE(joined);
    EXPECT_TRUE(patrolCurrent);
    EXPECT_TRUE(restDefault);
    EXPECT_GT(counted, 0) << "running ticks move the stagger on";
    EXPECT_FALSE(CharacterBehaviorObject::isStaggerJoined()) << "the handler leaves with the game";
    EXPECT_FALSE(sceneServices().applyBehaviorOverride);
}

} // namespace
