#include "GameRun.h"
#include "ScriptedGame.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

namespace {

// What the running game gives the computed variables: whether a character can reach an
// object, judged as a target selector of that range would (no mesh: reachable), and nothing
// once the game has shut down.
TEST(CharacterTargetsWiringGameTest, ReachabilityAnswersForCharactersWhileTheGameRuns)
{
    test::TempDir tmp;
    game.setCommandLine("game ");
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    const bool hooked = static_cast<bool>(sceneServices().isTargetReachable);
    bool near = false, farWithinUnlimited = false, farBeyondRange = true, notACharacter = true;
    if (hooked) {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        auto* character = new CharacterObject(smgr->getRootSceneNode(), smgr, -1);
        auto* food = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
        food->setPosition({30, 0, 0});
        food->updateAbsolutePosition();
        auto& reachable = sceneServices().isTargetReachable;
        near = reachable(character, food, 40.0f, false);
        farWithinUnlimited = reachable(character, food, -1.0f, false);
        farBeyondRange = reachable(character, food, 10.0f, false);
        notACharacter = reachable(food, character, -1.0f, false);
        food->remove();
        food->drop();
        character->remove();
        character->drop();
    }
    testing::internal::GetCapturedStdout();
    game.shutdown();
    setSettingsFolderOverride("");

    ASSERT_TRUE(hooked);
    EXPECT_TRUE(near);
    EXPECT_TRUE(farWithinUnlimited);
    EXPECT_FALSE(farBeyondRange);
    EXPECT_FALSE(notACharacter);
    EXPECT_FALSE(sceneServices().isTargetReachable) << "the hook leaves with the game";
}

} // namespace
