// The hooks the game's start-up fills, reached in a running level: what the animators, the
// cameras, the level events, the screens, the physics and the loading screen ask of the
// managers above them.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "app/Game.h"
#include "camera/CameraServices.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "render/ShaderManager.h"

#include <IAnimatedMeshSceneNode.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class WiringGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const int started = test::startWindowlessGame(m_settings, "");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        game.getGameTimer()->setInterval(0.0f);
        game.update();
    }
    void TearDown() override
    {
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        setSettingsFolderOverride("");
    }
    void enter(const char* level)
    {
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false), 0);
        ASSERT_TRUE(test::runUntil(
            [&] {
                LevelManager* levels = game.getLevelManager();
                return levels->getLevelPath() == level && !levels->isLoading() && !levels->isLevelChangePending();
            },
            20.0))
            << level << " " << game.getLevelManager()->getLevelPath().c_str();
    }
    test::TempDir m_settings;
};

TEST_F(WiringGameTest, AnimatorsReachThePhysicsObjectsOfTheLevel)
{
    enter("Content/Levels/PhysicsDemo.irr");
    ASSERT_FALSE(PhysicsObject::runModeObjects().empty());
    PhysicsObject* object = PhysicsObject::runModeObjects().front();
    SceneObject* notPhysics = LevelInfo::getCurrent();
    ASSERT_NE(notPhysics, nullptr);
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.getAlphaOverride && animators.setAlphaOverride && animators.getAnimatedMeshNode
                && animators.setPendingAnimator);

    irr::f32 alpha = -1.0f;
    EXPECT_TRUE(animators.getAlphaOverride(object, alpha));
    EXPECT_FLOAT_EQ(alpha, object->getAlphaOverride());
    animators.setAlphaOverride(object, 0.99f);
    EXPECT_FLOAT_EQ(object->getAlphaOverride(), 0.99f);
    EXPECT_TRUE(object->getHasTransparency()) << "an alpha below 1 draws the object transparent";
    alpha = -1.0f;
    EXPECT_FALSE(animators.getAlphaOverride(notPhysics, alpha)) << "only physics objects carry one";
    EXPECT_FLOAT_EQ(alpha, -1.0f);

    animators.setPendingAnimator(object, 7);
    EXPECT_EQ(object->getPendingAnimator(), 7);
    animators.setPendingAnimator(object, -1);
    EXPECT_EQ(object->getPendingAnimator(), -1);

    irr::scene::ISceneNode* mesh = object->getMeshNode();
    const bool animated = mesh && mesh->getType() == irr::scene::ESNT_ANIMATED_MESH;
    EXPECT_EQ(animators.getAnimatedMeshNode(object), animated ? mesh : nullptr);
    EXPECT_EQ(animators.getAnimatedMeshNode(notPhysics), nullptr);
    EXPECT_EQ(animators.getAnimatedMeshNode(nullptr), nullptr);
}

TEST_F(WiringGameTest, CamerasScreensAndPhysicsSeeTheRunningLevel)
{
    enter("Content/Levels/Demo.irr");
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    const CameraServices& cameras = cameraServices();
    ASSERT_TRUE(cameras.getLevelInfoPosition);
    irr::core::vector3df at(-1.0f, -1.0f, -1.0f);
    EXPECT_TRUE(cameras.getLevelInfoPosition(at));
    EXPECT_TRUE(at.equals(info->getAbsolutePosition()));

    const ScreenServices& screens = game.getScreenManager()->getServices();
    ASSERT_TRUE(screens.currentLevelPath);
    EXPECT_EQ(screens.currentLevelPath(), "Content/Levels/Demo.irr");

    const PhysicsServices& physics = physicsServices();
    ASSERT_TRUE(physics.shaderMaterial);
    for (int index : {0, 1, -1, 100000})
        EXPECT_EQ(physics.shaderMaterial(index), game.getShaderManager()->getShaderMaterial(index)) << index;
}

TEST_F(WiringGameTest, ClearingMenusEmptiesTheScreenStacks)
{
    enter("Content/Levels/Demo.irr");
    ScreenManager* screens = game.getScreenManager();
    screens->setPaused(true);
    ASSERT_FALSE(screens->getStack(0).empty()) << "the pause screen is up";
    game.getLevelManager()->queueClearMenus();
    ASSERT_TRUE(test::runUntil([&] { return !game.getLevelManager()->isLevelChangePending(); }, 5.0));
    game.update();
    for (int layer = 0; layer < ScreenManager::kLayerCount; ++layer)
        EXPECT_TRUE(screens->getStack(layer).empty()) << layer;
    EXPECT_FALSE(screens->isAnyScreenOpen());
}

// A windowless device whose window the test can deactivate.
class SwitchableWindowFactory : public test::WindowlessFactory
{
public:
    explicit SwitchableWindowFactory(bool& active) : m_active(active) {}
    bool isWindowActive(irr::IrrlichtDevice*) override { return m_active; }

private:
    bool& m_active;
};

TEST(WiringSplashTest, TheSplashDrawsOnlyToAWindowThatShowsIt)
{
    test::TempDir settings;
    setSettingsFolderOverride(settings.path().string());
    test::writeStartedConfig(settings, "");
    bool active = false;
    game.setManagerFactory(std::make_unique<SwitchableWindowFactory>(active));
    noVrFlag = true;
    testing::internal::CaptureStdout();
    const int started = game.init();
    LoadingScreen* loading = started == 0 ? game.getLevelManager()->getLoadingScreen() : nullptr;
    const auto canDraw = loading ? loading->services().canDrawSplash : nullptr;
    const bool inactive = canDraw && canDraw();
    active = true;
    const bool shown = canDraw && canDraw();
    testing::internal::GetCapturedStdout();
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_EQ(started, 0) << "an inactive window still starts: the splash draws while the game starts";
    ASSERT_TRUE(canDraw);
    EXPECT_FALSE(inactive) << "once started, an inactive window gets no splash frame";
    EXPECT_TRUE(shown);
}

} // namespace
