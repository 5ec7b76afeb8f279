/*
 * Checks how rumble requests become motor levels on two outputs: the platform's vibration call,
 * which gets the level as it is, and the fake controller's motors, which get seven tenths of it.
 * Requests enter through the action map, the input manager or the rumble controller, and reach the
 * outputs in the update of a tick. The tests choose the tick lengths, so elapsed time is known
 * exactly where levels are compared.
 */
#include "InputFixture.h"

#include "core/platform/Platform.h"
#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the last level the platform was asked for per pad.
class VibrationPlatform : public Platform
{
public:
    // Each call overwrites the pad's last level, zeros included, so a test can tell that a motor
    // was switched off. Pads outside 0 to 3 have no slot and are dropped.
    void setVibration(float low, float high, int pad) override
    {
        if (pad >= 0 && pad < 4) {
            left[pad] = low;
            right[pad] = high;
        }
    }
    float left[4] = {}, right[4] = {};
};

class RumbleTest : public test::InputTest
{
protected:
    // The pad needs a tick to be noticed as connected, and the map must be on the gamepad, because
    // a plain request is not felt by a player on another device.
    void SetUp() override
    {
        InputTest::SetUp();
        m_controllers->plugPad(0, "Pad");
        tick();
        rumble().setStrength(1.0f); // a vibration level of 10
        map().setCurrentDevice(m_input->getGamepad());
    }
    RumbleController& rumble() { return *m_input->getRumble(); }
    // The motors take 16-bit levels, so dividing by 65535 brings them back to the range 0 to 1.
    float padLeft() { return m_controllers->pad(0)->left / 65535.0f; }
    float padRight() { return m_controllers->pad(0)->right / 65535.0f; }

    VibrationPlatform m_platform;
};

TEST_F(RumbleTest, ARequestDrivesPlatformWholeAndPadAtSevenTenthsForItsDuration)
{
    map().setRumble(1.0f, 0.5f, 0.2f, 0.0f);
    std::vector<float> platformLeft, padLevels;
    for (int t = 0; t < 20; ++t) {
        beginTick(0.05f);
        platformLeft.push_back(m_platform.left[0]);
        padLevels.push_back(padLeft());
        if (m_platform.left[0] > 0.0f) {
            EXPECT_FLOAT_EQ(m_platform.right[0], 0.5f);
            EXPECT_NEAR(padLeft(), 0.7f, 1e-4f);
            EXPECT_NEAR(padRight(), 0.35f, 1e-4f);
        }
        endTick();
    }
    // Ticks of 0.05 s: the request is output at elapsed 0, 0.05, 0.1, 0.15 and 0.2.
    int driven = 0;
    for (float level : platformLeft)
        driven += level > 0.0f ? 1 : 0;
    EXPECT_EQ(driven, 5);
    // Twenty ticks cover a full second, far beyond the request, so these zeros show that both
    // outputs are written back to rest when it ends.
    EXPECT_EQ(platformLeft.back(), 0.0f);
    EXPECT_EQ(padLevels.back(), 0.0f);
    EXPECT_EQ(rumble().getRequestCount(), 0u);
}

TEST_F(RumbleTest, OverlappingRequestsAddUpAndStrengthScales)
{
    // Both requests run together: 0.75 + 0.5 = 1.25 for the platform. The pad gets 1.25 * 0.7 =
    // 0.875, and 0.875 * 65535 = 57343.125 is cut to 57343.
    rumble().addRequest(0.75f, 0.0f, 1.0f, 0.0f, 0);
    rumble().addRequest(0.5f, 0.25f, 1.0f, 0.0f, 0);
    tick();
    EXPECT_FLOAT_EQ(m_platform.left[0], 1.25f) << "levels above 1 are passed on";
    EXPECT_FLOAT_EQ(m_platform.right[0], 0.25f);
    EXPECT_EQ(m_controllers->pad(0)->left, 57343) << "0.875 of the motor's range";
    // Both requests still have most of their second left, so the silence below comes from the
    // strength and not from their end.
    rumble().setStrength(0.0f);
    tick();
    EXPECT_EQ(m_platform.left[0], 0.0f);
    EXPECT_EQ(m_controllers->pad(0)->left, 0);
}

TEST_F(RumbleTest, DelayedRequestStartsLateAndEndsLate)
{
    // The last three arguments are duration, delay and pad. Tick 7 is output at 0.7, inside the
    // window, and tick 8 at 0.8, past its end at 0.75.
    rumble().addRequest(1.0f, 1.0f, 0.25f, 0.5f, 0);
    std::vector<int> drivenTicks;
    for (int t = 0; t < 20; ++t) {
        tick(0.1f);
        if (m_platform.left[0] > 0.0f)
            drivenTicks.push_back(t);
    }
    // Elapsed at the output of tick t is 0.1 t: it counts from 0.5 to 0.75.
    EXPECT_EQ(drivenTicks, (std::vector<int>{5, 6, 7}));
}

TEST_F(RumbleTest, LevelsActOnceInTheNextUpdate)
{
    // Levels carry no duration. They wait for the next update, as the zero read before the tick
    // shows, and are used up by it.
    m_input->setRumbleLevels(0.4f, 0.6f);
    EXPECT_EQ(m_platform.left[0], 0.0f);
    tick();
    EXPECT_FLOAT_EQ(m_platform.left[0], 0.4f);
    EXPECT_FLOAT_EQ(m_platform.right[0], 0.6f);
    tick();
    EXPECT_EQ(m_platform.left[0], 0.0f);
}

TEST_F(RumbleTest, OnlyAPlayerOnADeviceWithMotorsFeelsIt)
{
    map().setCurrentDevice(&keyboard());
    rumble().addRequest(1.0f, 1.0f, 1.0f, 0.0f, 0);
    tick();
    EXPECT_EQ(m_platform.left[0], 0.0f);
    EXPECT_EQ(m_controllers->pad(0)->left, 0);
    // A held request drives pad 0 anyway.
    RumbleRequest held;
    held.startLeft = held.endLeft = 0.5f;
    held.duration = 1.0f;
    held.hold = true;
    rumble().queueRequest(held);
    tick();
    // The first request is still running, though it was not felt. Once the held one opens the
    // output both count: 1.0 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(m_platform.left[0], 1.5f);
}

TEST_F(RumbleTest, MapsForwardOnlyToConnectedPads)
{
    m_controllers->pullPad(0);
    tick();
    map().setRumble(1.0f, 1.0f, 1.0f, 0.0f);
    map().setRumbleLevels(1.0f, 1.0f);
    RumbleRequest request;
    request.duration = 1.0f;
    map().queueRumble(request);
    EXPECT_EQ(rumble().getRequestCount(), 0u);
    tick();
    // Levels are not counted as requests, so only the output can show that the map dropped them
    // too.
    EXPECT_EQ(rumble().getOutputLeft(0), 0.0f);
    // Pads outside 0 to 3 are ignored by the controller itself.
    rumble().addRequest(1.0f, 1.0f, 1.0f, 0.0f, 4);
    rumble().addLevels(1.0f, 1.0f, -1);
    EXPECT_EQ(rumble().getRequestCount(), 0u);
    EXPECT_EQ(rumble().getOutputLeft(4), 0.0f);
}

TEST_F(RumbleTest, EasedRequestFollowsItsCurveAndZeroDurationYieldsNothing)
{
    RumbleRequest ramp;
    ramp.startLeft = 0.0f;
    ramp.endLeft = 1.0f;
    ramp.duration = 1.0f;
    ramp.easing = [](float t, float) { return t * t; };
    m_input->getActionMap(0, 0)->queueRumble(ramp);
    rumble().addRequest(1.0f, 1.0f, 0.0f, 0.0f, 1);
    tick(0.5f);
    tick(0.5f);
    // The first tick outputs at elapsed 0 and the second at 0.5, so the curve gives 0.5 * 0.5 =
    // 0.25 of the way from 0 to 1.
    EXPECT_FLOAT_EQ(m_platform.left[0], 0.25f);
    EXPECT_EQ(rumble().getOutputLeft(1), 0.0f);
    EXPECT_EQ(rumble().getRequestCount(), 1u) << "the zero-length request went at its first update";
}

TEST_F(RumbleTest, StopAllSilencesEveryPad)
{
    rumble().addRequest(1.0f, 1.0f, 10.0f, 0.0f, 0);
    tick();
    ASSERT_GT(m_controllers->pad(0)->left, 0);
    // Set by hand, as no request ever drove pad 2. It only returns to 0 if the stop writes to pads
    // that were not rumbling, and it must do so without waiting for a tick.
    m_platform.left[2] = 1.0f;
    m_input->stopAllRumble();
    EXPECT_EQ(m_controllers->pad(0)->left, 0);
    EXPECT_EQ(m_controllers->pad(0)->right, 0);
    EXPECT_EQ(m_platform.left[0], 0.0f);
    EXPECT_EQ(m_platform.left[2], 0.0f);
}

} // namespace
