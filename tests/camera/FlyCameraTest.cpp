/*
 * Checks the developer's free camera: the F9 cycle, the ways out of it, the distance flown in a
 * frame and the animator behind it. Keys go through the fixture's input and take effect when a
 * frame runs. The cycle goes from off to free flight, then to a parked camera with its input
 * locked, then back to off. Gameplay actions are blocked in free flight alone, so most checks pair
 * the camera's state with that block.
 */
#include "CameraFixture.h"

#include "camera/FlyCameraAnimator.h"
#include "input/InputActionMap.h"

#include <gtest/gtest.h>

namespace {

using namespace irr;
using camtest::CameraTest;

class FlyCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The lambda reads the member at call time, so a test can turn the switch off after setup.
        cameraServices().isDeveloperOverlayOn = [this] { return m_developer; };
    }
    void press(EKEY_CODE code)
    {
        // A frame runs with the key down and another with it up, so two calls in a row count as
        // two presses and not as one long hold.
        key(code, true);
        frame();
        key(code, false);
        frame();
    }
    // Walking forward stands in for the gameplay actions as a group.
    bool gameplayBlocked() { return !map().isActionUnblocked(InputActionMap::WALK_FORWARD); }
    scene::ICameraSceneNode* debugNode() const { return m_manager->getDebugCameraNode(); }
    bool m_developer = true;
};

TEST_F(FlyCameraTest, F9CyclesThroughTheFreeCameraStates)
{
    frames(2);
    press(KEY_F9);
    ASSERT_NE(debugNode(), nullptr);
    EXPECT_STREQ(debugNode()->getName(), "DebugCamera");
    EXPECT_TRUE(m_manager->isFreeCameraOn());
    EXPECT_EQ(smgr()->getActiveCamera(), debugNode());
    EXPECT_EQ(m_manager->getActiveCameraNode(), debugNode());
    EXPECT_TRUE(debugNode()->isInputReceiverEnabled());
    EXPECT_TRUE(gameplayBlocked());

    press(KEY_F9); // input locked: the player plays on under the parked camera
    EXPECT_TRUE(m_manager->isFreeCameraOn());
    EXPECT_FALSE(debugNode()->isInputReceiverEnabled());
    EXPECT_FALSE(gameplayBlocked());

    press(KEY_F9);
    EXPECT_FALSE(m_manager->isFreeCameraOn());
    EXPECT_EQ(smgr()->getActiveCamera(), mainNode());
    EXPECT_FALSE(gameplayBlocked());
}

TEST_F(FlyCameraTest, LeavingFreeInputReleasesTheGameplayBlock)
{
    frames(2);
    // Pausing.
    press(KEY_F9);
    ASSERT_TRUE(gameplayBlocked());
    m_manager->onGamePaused(true);
    EXPECT_FALSE(m_manager->isFreeCameraOn());
    EXPECT_EQ(smgr()->getActiveCamera(), mainNode());
    EXPECT_FALSE(gameplayBlocked());

    // End, then F9 back into free flight and out through input lock.
    press(KEY_F9);
    ASSERT_TRUE(gameplayBlocked());
    press(KEY_END);
    EXPECT_FALSE(m_manager->isFreeCameraOn());
    EXPECT_FALSE(gameplayBlocked());
    // Leaving by End starts the cycle over: the next F9 gives free flight, not the locked state.
    press(KEY_F9);
    EXPECT_TRUE(m_manager->isFreeCameraOn());
    EXPECT_TRUE(gameplayBlocked());
    press(KEY_F9);
    EXPECT_FALSE(gameplayBlocked());

    // A level unload while flying.
    press(KEY_F9);
    press(KEY_F9);
    ASSERT_TRUE(gameplayBlocked());
    m_manager->onLevelUnloading();
    EXPECT_FALSE(gameplayBlocked());
}

TEST_F(FlyCameraTest, KeysDoNothingWithoutTheDeveloperSwitch)
{
    m_developer = false;
    frames(2);
    press(KEY_F9);
    EXPECT_FALSE(m_manager->isFreeCameraOn());
    // The node is not even created, rather than created and left unused.
    EXPECT_EQ(debugNode(), nullptr);
}

TEST_F(FlyCameraTest, FlightStepsAreClampedBoostedAndFrozen)
{
    frames(2);
    press(KEY_F9);
    ASSERT_EQ(smgr()->getActiveCamera(), debugNode());
    // Returns how far the debug camera gets in one frame of dt seconds with W and the given keys
    // held.
    auto moved = [this](float dt, std::initializer_list<EKEY_CODE> held) {
        for (EKEY_CODE code : held)
            key(code, true);
        key(KEY_KEY_W, true);
        const core::vector3df before = debugNode()->getPosition();
        frame(dt);
        key(KEY_KEY_W, false);
        for (EKEY_CODE code : held)
            key(code, false);
        // A frame of zero length takes in the released keys without moving the camera, so the next
        // call starts clean.
        frame(0.0f);
        return static_cast<float>(debugNode()->getPosition().getDistanceFrom(before));
    };
    // The first result gives the speed, 0.5 / 0.05 = 10 units a second. A step of 0.2 seconds
    // would then be 2 units, but 0.67 shows the time cut to 0.067. Shift multiplies that by five,
    // to 3.35, and the period key holds the camera still.
    EXPECT_NEAR(moved(0.05f, {}), 0.5f, 1e-3f);
    EXPECT_NEAR(moved(0.2f, {}), 0.67f, 1e-3f);
    EXPECT_NEAR(moved(0.2f, {KEY_LSHIFT}), 3.35f, 1e-3f);
    EXPECT_NEAR(moved(0.2f, {KEY_PERIOD}), 0.0f, 1e-6f);
}

TEST(FlyCameraAnimatorTest, KeepsTheEngineInterface)
{
    FlyCameraAnimator animator(nullptr, 180.0f, 10.0f, 0.0f, FlyCameraAnimator::debugKeyMap(), true, false);
    EXPECT_EQ(animator.getType(), scene::ESNAT_CAMERA_FPS);
    EXPECT_EQ(animator.getKeyMap().size(), 10u);
    // An empty key map is replaced by a built-in one of 6 entries, while the debug map above has
    // 10.
    FlyCameraAnimator defaults(nullptr, 180.0f, 10.0f, 0.0f, core::array<SKeyMap>(), true, false);
    EXPECT_EQ(defaults.getKeyMap().size(), 6u);
    SEvent event{};
    event.EventType = EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = KEY_KEY_D;
    event.KeyInput.PressedDown = true;
    // The event is reported as handled, and the D key is remembered under its action, not its key
    // code.
    EXPECT_TRUE(animator.OnEvent(event));
    EXPECT_TRUE(animator.isKeyDown(EKA_STRAFE_RIGHT));
    // The clone carries its own reference and is dropped below; the two animators above live on
    // the stack and must not be.
    scene::ISceneNodeAnimator* clone = animator.createClone(nullptr);
    auto* copy = static_cast<FlyCameraAnimator*>(clone);
    EXPECT_EQ(copy->getKeyMap().size(), 10u);
    EXPECT_EQ(copy->getMoveSpeed(), 10.0f);
    clone->drop();
}

} // namespace
