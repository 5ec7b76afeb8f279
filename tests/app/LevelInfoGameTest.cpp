/*
 * Checks what a level's LevelInfo hands to the running game, and which level a command line
 * starts, with the game built without a window. The first test starts in the menu's level, changes
 * to the demo level, copies the values it needs into locals, shuts the game down and then compares
 * them. The second starts and stops the game once for each command line. Both work on the global
 * game, so the factory, noVrFlag and the settings folder are put back before the EXPECT lines run.
 */
#include "GameRun.h"
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "camera/CameraManager.h"
#include "common/NullDeviceTest.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LevelInfoGameTest, EachLevelsInfoRunsInTheGameAndDecidesTheCursor)
{
    test::TempDir tmp;
    // Standard output has to be under capture once this returns, since GetCapturedStdout is called
    // further down without a capture being started in this test.
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    auto& queries = game.getInputManager()->getContextQueries();
    ASSERT_TRUE(queries.levelKeepsCursor);
    // Taken now because the same query follows the current level: asked again after the change, it
    // answers for the demo level.
    const bool menuKeepsCursor = queries.levelKeepsCursor();
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false);
    // queueLevelChange only queues the change, so updates have to run before the demo's LevelInfo
    // is the current one. The count is fixed and nothing waits for the load, so a longer
    // transition needs more rounds here.
    for (int i = 0; i < 12; ++i)
        game.update();
    LevelInfo* info = LevelInfo::getCurrent();
    const bool demoKeepsCursor = queries.levelKeepsCursor();
    // A missing info turns this flag false instead of being followed, so the test still reaches
    // the shutdown and fails in the EXPECT lines. The reads below use the same pattern with
    // fallbacks such as 0 or -1.
    const bool demoInfo = info && info->getHideMouseCursor() && info->getDefaultFarValue() == 1200.f;
    irr::scene::ISceneNode* walker = game.getSceneManager()->getSceneNodeFromName("Walker");
    const bool walkerPlaced = walker && walker->getAnimators().size() == 1u;
    CameraManager* camera = CameraManager::forPlayer(0);
    const float cameraFarValue = camera ? camera->getDefaultFarValue() : 0.0f;
    // The pause screen's note of unsaved time compares the slot's play time with the level's.
    float savedTime = -1.0f, totalTime = -1.0f;
    const auto& playTime = game.getScreenManager()->getServices().playTime;
    // Both floats are filled by the call. They start at -1, so a call that writes nothing cannot
    // pass for the saved time of 0 expected next.
    const bool playTimeKnown = playTime && playTime(savedTime, totalTime);
    const bool playTimeFromLevel = info && totalTime == info->getTotalPlayTime() && savedTime == 0.0f;
    const bool floorFromLevel = info && PhysicsObject::respawnFloor() == info->getRespawnFloorHeight();
    const irr::core::vector3df sunDirection = renderEnvironment().shadowDirection;
    const irr::core::vector3df levelSun = info ? info->getShadowDirection() : irr::core::vector3df();
    // A copy, not a reference: the updates and the two applyRenderLook calls below change the
    // shared environment, while the fog checks need the demo's own values.
    const RenderEnvironment look = renderEnvironment();
    const float windBefore = look.windTime;
    for (int i = 0; i < 3; ++i)
        game.update();
    const float windAfter = renderEnvironment().windTime;
    // Read with no update after windAfter, so both belong to the same frame and can be compared
    // for equality.
    const float levelWind = info ? info->getWindPhase() : -1.0f;
    // A level whose fog ends at 0 (or before it starts) has none, rather than fogging all.
    LevelRenderLook noFog;
    noFog.fogStart = 60.0f;
    noFog.fogEnd = 0.0f;
    // The sun, the own-lighting look and the fog texture reach the shaders' environment.
    noFog.sunColor = irr::video::SColorf(0.9f, 0.7f, 0.5f, 0.6f);
    noFog.sunColor2 = irr::video::SColorf(0.1f, 0.2f, 0.3f, 1.0f);
    noFog.ambient2 = irr::video::SColorf(0.3f, 0.3f, 0.3f, 1.0f);
    noFog.furtherAmbient = irr::video::SColorf(0.05f, 0.0f, 0.0f, 1.0f);
    noFog.furtherAmbient2 = irr::video::SColorf(0.0f, 0.05f, 0.0f, 1.0f);
    levelInfoServices().applyRenderLook(noFog);
    const RenderEnvironment withoutFog = renderEnvironment();
    // Only the end changes. With the start still at 60, an end of 30 is above 0 yet before the
    // start, so this covers the second way of having no fog; the result must again be 0 for both.
    noFog.fogEnd = 30.0f;
    levelInfoServices().applyRenderLook(noFog);
    const RenderEnvironment backwardsFog = renderEnvironment();
    // A cutscene's strength darkens the frame's edges through the effect handler.
    const auto& cutsceneStrength = game.getScreenManager()->getServices().setCutsceneStrength;
    const bool hasCutsceneStrength = static_cast<bool>(cutsceneStrength); // the services go with the game
    if (cutsceneStrength)
        cutsceneStrength(0.3f);
    const float extraVignette = game.getEffectHandler() ? game.getEffectHandler()->getExtraVignette() : -1.0f;
    // Ends the capture before the shutdown, so the text searched below covers the start and the
    // level change but not what the shutdown prints.
    const std::string out = testing::internal::GetCapturedStdout();

    // The level's objects go with the game, so info, walker and camera must not be followed after
    // this; the checks below use copied values only.
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_TRUE(hasCutsceneStrength);
    EXPECT_FLOAT_EQ(extraVignette, 0.3f);
    EXPECT_FLOAT_EQ(withoutFog.sunColor.g, 0.7f);
    EXPECT_FLOAT_EQ(withoutFog.sunColor.a, 0.6f);
    EXPECT_FLOAT_EQ(withoutFog.sunColor2.b, 0.3f);
    EXPECT_FLOAT_EQ(withoutFog.ambient2.r, 0.3f);
    EXPECT_FLOAT_EQ(withoutFog.furtherAmbient.r, 0.05f);
    EXPECT_FLOAT_EQ(withoutFog.furtherAmbient2.g, 0.05f);
    EXPECT_EQ(withoutFog.fogTexture, nullptr);
    EXPECT_EQ(withoutFog.fogStart, 0.0f);
    EXPECT_EQ(withoutFog.fogEnd, 0.0f);
    EXPECT_EQ(backwardsFog.fogStart, 0.0f);
    EXPECT_EQ(backwardsFog.fogEnd, 0.0f);
    EXPECT_TRUE(menuKeepsCursor) << "the menu's level shows the mouse";
    EXPECT_FALSE(demoKeepsCursor) << "the demo level hides it";
    EXPECT_TRUE(demoInfo);
    EXPECT_TRUE(walkerPlaced);
    EXPECT_EQ(cameraFarValue, 1200.f) << "the level's far value reaches player 0's camera";
    EXPECT_TRUE(floorFromLevel) << "the level decides where objects respawn";
    EXPECT_TRUE(playTimeKnown);
    EXPECT_TRUE(playTimeFromLevel) << savedTime << " " << totalTime;
    EXPECT_TRUE(sunDirection.equals(levelSun)) << "and its sun reaches the render pipeline";
    // Without this, the equality above would also hold if neither side had ever left the default
    // direction.
    EXPECT_FALSE(levelSun.equals(RenderEnvironment().shadowDirection)) << "the demo's sun is its own";
    // The demo's fog (60 to 400, density 0.004) is the one the shaders draw with.
    EXPECT_TRUE(look.levelLoaded);
    EXPECT_FLOAT_EQ(look.fogStart, 60.0f);
    EXPECT_FLOAT_EQ(look.fogEnd, 400.0f);
    EXPECT_FLOAT_EQ(look.fogDensity, 0.004f);
    EXPECT_FLOAT_EQ(look.fogColor.g, 0.68f);
    EXPECT_EQ(look.colorGradePath1, LevelInfo::kNeutralColorGrade);
    EXPECT_GT(windAfter, windBefore) << "the wind moves with the level's clock";
    EXPECT_FLOAT_EQ(windAfter, levelWind);
    EXPECT_EQ(out.find("Could not find LevelInfo"), std::string::npos) << "both levels bring their own";
}

} // namespace

namespace {

// Developers start in any level of the content; players, and paths outside it, get the menu.
TEST(DeveloperStartLevelTest, TheCommandLineNamesTheFirstLevelForDevelopersOnly)
{
    struct Case
    {
        const char* commandLine;
        const char* expectedLevel;
    };
    // The first two rows give the developer switch in its two spellings. The third leaves it out
    // and the fourth names a path outside the content, so each falls back to the initial level for
    // a different reason.
    const Case cases[] = {
        {"game -developer 1 -level Content/Levels/PhysicsDemo.irr ", "Content/Levels/PhysicsDemo.irr"},
        {"game developer -level Content/Levels/CameraDemo.irr ", "Content/Levels/CameraDemo.irr"},
        {"game -level Content/Levels/PhysicsDemo.irr ", LevelManager::kInitialLevelPath},
        {"game -developer 1 -level ../outside.irr ", LevelManager::kInitialLevelPath},
    };
    for (const Case& c : cases) {
        test::TempDir tmp;
        setSettingsFolderOverride(tmp.path().string());
        test::writeStartedConfig(tmp, "");
        // The factory, command line and settings folder must all be in place before init, which
        // picks the first level.
        game.setManagerFactory(std::make_unique<test::WindowlessFactory>());
        game.setCommandLine(c.commandLine);
        noVrFlag = true;
        testing::internal::CaptureStdout();
        const int started = game.init();
        // Copied into a string while the level manager still exists. A failed start gives an empty
        // string and leaves the manager untouched.
        const std::string level = started == 0 ? game.getLevelManager()->getLevelPath().c_str() : "";
        testing::internal::GetCapturedStdout();
        game.shutdown();
        game.setManagerFactory(nullptr);
        game.setCommandLine("");
        noVrFlag = false;
        setSettingsFolderOverride("");
        // Checked after the clean-up, so a failing row leaves no setting behind for the next one.
        EXPECT_EQ(started, 0) << c.commandLine;
        EXPECT_EQ(level, c.expectedLevel) << c.commandLine;
    }
}

} // namespace
