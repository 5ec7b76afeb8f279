// The camera demo level read through the game's scene loader: the view blends between its
// FixedAngle, Spline and Blend Volume cameras while a stand-in player walks the path.
#include "CameraFixture.h"

#include "camera/CameraModes.h"
#include "content/scene/SceneLoading.h"
#include "scene/SceneObjectFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace irr;
using camtest::CameraTest;

class CameraDemoLevelTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        ASSERT_TRUE(loadScene("Content/Levels/CameraDemo.irr"));
        m_player = dynamic_cast<SceneObject*>(smgr()->getSceneNodeFromName("PlayerStart"));
        ASSERT_NE(m_player, nullptr);
        m_players.push_back(m_player);
    }
    CameraObject* camera(const char* name) { return dynamic_cast<CameraObject*>(smgr()->getSceneNodeFromName(name)); }
    void walkTo(const core::vector3df& at)
    {
        m_player->setPosition(at);
        m_player->updateAbsolutePosition();
    }
    // Blends until the view stands at the camera's node, at most ten seconds.
    bool settlesOn(CameraObject* target)
    {
        for (int i = 0; i < 600; ++i) {
            frame();
            if (!m_manager->isBlending()
                && mainNode()->getAbsolutePosition().equals(target->getCameraNode()->getAbsolutePosition(), 0.05f))
                return true;
        }
        return false;
    }
    SceneObject* m_player = nullptr;
};

TEST_F(CameraDemoLevelTest, TheViewBlendsBetweenTheLevelsCameras)
{
    CameraObject* fixed = camera("FixedCam");
    CameraObject* spline = camera("SplineCam");
    CameraObject* volume = camera("BlendCam");
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(spline, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(fixed->getCameraMode(), CM_FIXED_ANGLE);
    EXPECT_EQ(spline->getCameraMode(), CM_SPLINE);
    EXPECT_EQ(volume->getCameraMode(), CM_BLEND_VOLUME);
    frames(2);

    m_manager->pushCamera(fixed, nullptr, 1.0f, false);
    EXPECT_TRUE(m_manager->isBlending());
    ASSERT_TRUE(settlesOn(fixed));
    // FixedAngle looks down at the player from its distance.
    EXPECT_NEAR(fixed->getCameraNode()->getAbsolutePosition().getDistanceFrom(fixed->getTargetPosition()), 16.0f, 0.1f);

    walkTo({6, 1, 0});
    spline->setPriorityLevel(1);
    m_manager->pushCamera(spline, nullptr, 1.0f, false);
    EXPECT_EQ(current(), spline);
    ASSERT_TRUE(settlesOn(spline));
    auto* splineMode = static_cast<SplineCameraMode*>(spline->getModeHandler());
    EXPECT_TRUE(splineMode->isValid());
    EXPECT_GT(splineMode->getGoalParameter(), 0.6f); // three quarters along, by arc length on the curve
    EXPECT_LT(splineMode->getGoalParameter(), 0.8f);
    EXPECT_GT(spline->getCameraNode()->getAbsolutePosition().X, 4.0f);

    walkTo({-5, 1, 0});
    volume->setPriorityLevel(2);
    m_manager->pushCamera(volume, nullptr, 0.5f, false);
    ASSERT_TRUE(settlesOn(volume));
    auto* blendMode = static_cast<BlendVolumeCameraMode*>(volume->getModeHandler());
    ASSERT_EQ(blendMode->getWeights().size(), 2u);
    EXPECT_GT(blendMode->getWeights()[0], blendMode->getWeights()[1]); // nearer the first point
    EXPECT_NEAR(blendMode->getWeights()[0] + blendMode->getWeights()[1], 1.0f, 1e-5f);

    // Popping goes back down the stack, blending again.
    m_manager->popCamera(volume);
    EXPECT_EQ(current(), spline);
    EXPECT_TRUE(m_manager->isBlending());
    m_manager->popCamera(spline);
    m_manager->popCamera(fixed);
    frames(2);
    EXPECT_EQ(current(), manual());
}

} // namespace
