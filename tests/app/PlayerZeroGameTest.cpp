// The game's hooks that ask about the player answer from the player the level loaded, and
// answer "none" again once the level is gone.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "app/Game.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsSoundHooks.h"
#include "scene/SceneServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace irr;

const char* const kLevel = R"(<?xml version="1.0"?>
<irr_scene>
<node type="PlayerObject"><attributes>
  <string name="Name" value="Hero" /><int name="Id" value="77" />
  <vector3d name="Position" value="4.0, 1.0, -2.0" /><vector3d name="Rotation" value="0.0, 90.0, 0.0" />
</attributes>
  <node type="CameraObject"><attributes>
    <string name="Name" value="HeroEye" /><int name="Id" value="1000" />
    <vector3d name="Position" value="0.0, 3.0, 0.0" />
  </attributes></node>
</node>
</irr_scene>
)";

class PlayerZeroGameTest : public test::WindowlessGameTest
{};

TEST_F(PlayerZeroGameTest, TheHooksAnswerFromTheLoadedPlayerAndForgetItWithTheLevel)
{
    test::TempDir levels;
    const std::string level = levels.write("PlayerZero.irr", kLevel);
    enter(level.c_str());
    ASSERT_TRUE(test::runUntil([] { return runState().getPlayer(0) != nullptr; }, 5.0));
    PlayerObject* player = runState().getPlayer(0);
    ASSERT_STREQ(player->getName(), "Hero");

    // The level's save and checkpoint ask where player 0 stands and whether it may be saved.
    LevelHooks& hooks = game.getLevelManager()->hooks();
    core::vector3df position, rotation;
    s32 id = 0;
    ASSERT_TRUE(hooks.getPlayerPose(position, rotation, id));
    EXPECT_TRUE(position.equals(player->getAbsolutePosition()));
    EXPECT_NEAR(rotation.Y, 90.0f, 0.01f);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(hooks.isPlayerSavable(), isPlayerIdleForSave());
    // The scene's closest-object variables score by player 0's place.
    core::vector3df seen;
    ASSERT_TRUE(sceneServices().getPlayerPosition(seen));
    EXPECT_TRUE(seen.equals(player->getAbsolutePosition()));

    // The cameras see player 0; the look slows with its scope; no conversation focuses it.
    CameraServices& cameras = cameraServices();
    EXPECT_EQ(cameras.getPlayer(0), player);
    EXPECT_EQ(cameras.getPlayer(1), nullptr);
    EXPECT_EQ(cameraPlayerCount(), 1);
    EXPECT_EQ(cameras.getPlayerFocusValue(0), 0.0f);
    player->setScopeFactor(0.3f);
    EXPECT_FLOAT_EQ(cameras.getPlayerLookMultiplier(0), 0.3f);
    player->setScopeFactor(1.0f);
    EXPECT_FLOAT_EQ(cameras.getPlayerLookMultiplier(0), 1.0f);

    // Physics objects measure their distance from it; an enabled animator that moves it
    // holds back its height reset.
    PhysicsGameplayHooks& physics = physicsGameplayHooks();
    EXPECT_EQ(physics.firstPlayer(), player);
    EXPECT_FALSE(physics.playerMovedByAnimator(player));
    scene::ISceneNodeAnimator* spin = game.getSceneManager()->createRotationAnimator(core::vector3df(0.0f, 1.0f, 0.0f));
    player->addAnimator(spin);
    EXPECT_TRUE(physics.playerMovedByAnimator(player));
    player->removeAnimator(spin);
    spin->drop();

    // The input asks player 0 before an action acts.
    InputContextQueries& input = game.getInputManager()->getContextQueries();
    for (s32 action : {0, 12, 16, 21})
        EXPECT_EQ(input.isPlayerActionAllowed(action), player->isActionAllowed(action)) << action;

    // The raycast placement sees player 0, its camera, its controller and its radius beside
    // the picker.
    ASSERT_TRUE(test::runUntil([player] { return player->hasController() && player->getCameraObject(); }, 5.0));
    PlacementView view;
    ASSERT_TRUE(animatorServices().getPlacementView(view));
    EXPECT_EQ(view.player, player);
    auto* eye = dynamic_cast<CameraObject*>(player->getCameraObject());
    ASSERT_TRUE(eye && eye->getCameraNode());
    EXPECT_TRUE(view.hasCamera);
    EXPECT_TRUE(view.cameraPosition.equals(eye->getCameraNode()->getAbsolutePosition()));
    EXPECT_TRUE(view.cameraTarget.equals(eye->getCameraNode()->getTarget()));
    EXPECT_TRUE(view.hasController);
    EXPECT_TRUE(view.controllerPosition.equals(player->getControllerPosition()));
    EXPECT_EQ(view.playerRadius, player->getRadius());

    // Gone with its level: every hook answers "none" and nothing reaches the freed player.
    game.getLevelManager()->unloadLevel(false);
    EXPECT_EQ(runState().getPlayer(0), nullptr);
    EXPECT_FALSE(hooks.getPlayerPose(position, rotation, id));
    EXPECT_FALSE(hooks.isPlayerSavable());
    EXPECT_FALSE(sceneServices().getPlayerPosition(seen));
    EXPECT_EQ(cameras.getPlayer(0), nullptr);
    EXPECT_FLOAT_EQ(cameras.getPlayerLookMultiplier(0), 1.0f);
    EXPECT_EQ(physics.firstPlayer(), nullptr);
    EXPECT_TRUE(input.isPlayerActionAllowed(16));
    game.getScreenManager()->getServices().setPlayerUiSound(true);
}

} // namespace
