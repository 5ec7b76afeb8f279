/*
 * Drives scripted controllers through the input manager and checks what the gamepad device and the
 * action map report. A test sets a pad's whole state with setPad, runs a tick so that the device
 * reads it, and then queries by button code and slot. The state stays set until the next setPad or
 * pull, so further ticks show how a held input differs from a new press. One test leaves the
 * manager out and updates a device of its own, to see it find a pad without a notice.
 */
#include "InputFixture.h"

#include "input/devices/GamepadDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int16_t kFull = 32767;

// Turns a fraction of full travel into a raw stick value. Scaling by 32767.5 spreads -1 to 1 over
// the uneven 16-bit range; 1.0 gives 32767.5, which rounds to 32768 and would wrap to a negative
// number in the cast, so the result is clamped to 32767 first.
int16_t deflection(float fraction)
{
    const long raw = std::lround(fraction * 32767.5f);
    return static_cast<int16_t>(raw > 32767 ? 32767 : (raw < -32768 ? -32768 : raw));
}

class GamepadTest : public test::InputTest
{
protected:
    GamepadDevice& pad() { return *m_input->getGamepad(); }
    float value(int code, int slot = 0) { return pad().getValue(InputBinding(&pad(), slot, code)); }
    bool pressed(int code, int slot = 0) { return pad().wasPressed(InputBinding(&pad(), slot, code)); }
    // A pad plugged in and seen: the layer's device change reaches the manager at the next tick.
    void plug(int slot, const char* name)
    {
        m_controllers->plugPad(slot, name);
        tick();
    }
};

TEST_F(GamepadTest, SticksPassThroughTheDeadZoneOfTheirKind)
{
    struct Case
    {
        const char* name;
        float dz;
    };
    const Case kinds[] = {{"Controller (360 Wired)", 0.18f}, {"Wireless Controller Two", 0.24f}};
    for (const Case& kind : kinds) {
        plug(0, kind.name);
        ASSERT_FLOAT_EQ(pad().getStickDeadZone(), kind.dz) << kind.name;
        const float fractions[] = {0.15f, 0.5f, 1.0f};
        for (float f : fractions) {
            m_controllers->setPad(0, 0, 0, 0, deflection(f), 0);
            tick();
            // What lies past the dead zone is stretched back to the full range. Half travel gives
            // (0.5 - 0.18) / 0.82, about 0.39, on the first pad and 0.26 / 0.76, about 0.34, on
            // the second; 0.15 is inside both zones and reads 0.
            const float expected = f < kind.dz ? 0.0f : (f - kind.dz) / (1.0f - kind.dz);
            EXPECT_NEAR(value(24), expected, 1e-3f) << kind.name << " at " << f;
            EXPECT_NEAR(value(16), expected, 1e-3f) << "the positive half follows";
            EXPECT_EQ(value(17), 0.0f) << "the negative half stays at rest";
            // Without the dead zone the raw deflection comes through.
            EXPECT_NEAR(pad().getAxisValue(24, 0, false), f, 1e-3f);
        }
        // Slot 0 must be empty again before the next kind is plugged in, as the dead zone comes
        // from the name of the pad found there.
        m_controllers->pullPad(0);
        tick();
    }
}

TEST_F(GamepadTest, StickYPointsUpAndHalvesSplitBySign)
{
    plug(0, "Pad");
    // The left stick is pushed fully up and the right one fully left. Codes 25 and 26 are signed
    // axes, while the codes below them split an axis into a positive and a negative half.
    m_controllers->setPad(0, 0, 0, 0, 0, kFull, -kFull, 0);
    tick();
    EXPECT_NEAR(value(25), 1.0f, 1e-3f);
    EXPECT_NEAR(value(18), 1.0f, 1e-3f) << "GAMEPAD_STICK_LY_POS: pushed up";
    EXPECT_EQ(value(19), 0.0f);
    EXPECT_NEAR(value(26), -1.0f, 1e-3f);
    EXPECT_NEAR(value(21), 1.0f, 1e-3f) << "a negative half reads its magnitude";
    EXPECT_EQ(value(20), 0.0f);
    // A full diagonal is rescaled as a whole and may exceed 1 on the axis pair.
    m_controllers->setPad(0, 0, 0, 0, kFull, kFull);
    tick();
    EXPECT_GT(std::hypot(value(24), value(25)), 1.0f);
    EXPECT_LE(value(16), 1.0f) << "halves are clamped";
}

TEST_F(GamepadTest, ButtonsAndTriggersPressOnceAndHold)
{
    plug(1, "Pad");
    // Set once and never released, so the four ticks below see the same held state and only the
    // press edge changes.
    m_controllers->setPad(1, hid::PAD_A | hid::PAD_DPAD_LEFT, 0, 255);
    for (int t = 0; t < 4; ++t) {
        tick();
        EXPECT_EQ(value(10, 1), 1.0f) << "GAMEPAD_A held, tick " << t;
        EXPECT_EQ(pressed(10, 1), t == 0) << "pressed in the first tick only, tick " << t;
        EXPECT_EQ(value(2, 1), 1.0f);
        EXPECT_EQ(value(15, 1), 1.0f) << "a trigger reads as a button";
        EXPECT_EQ(pressed(15, 1), t == 0);
        EXPECT_EQ(value(14, 1), 0.0f);
        EXPECT_EQ(value(10, 0), 0.0f) << "slot 0 is empty";
    }
    EXPECT_NEAR(pad().getTriggerValue(1, 1), 0.99986f, 1e-4f) << "a full trigger reads just under 1";
    EXPECT_EQ(pad().getTriggerValue(2, 1), 0.0f);
    EXPECT_EQ(value(10, 7), 0.0f);
    EXPECT_FALSE(pressed(10, -1));
}

TEST_F(GamepadTest, StickPushesCountOnceBeyondTheDeadZone)
{
    plug(0, "Pad");
    // 1000 is about 0.03 of full travel, inside the dead zone. Going from 0.6 to 0.9 is the same
    // push and adds nothing; the stick has to return to rest before the next push counts, here
    // downward as -1.
    const int16_t ys[] = {1000, deflection(0.6f), deflection(0.9f), 0, deflection(-0.6f)};
    const int expected[] = {0, 1, 0, 0, -1};
    for (int i = 0; i < 5; ++i) {
        m_controllers->setPad(0, 0, 0, 0, 0, ys[i]);
        tick();
        EXPECT_EQ(pad().wasStickPushed(25, 0), expected[i]) << i;
    }
    EXPECT_EQ(pad().wasButtonPressed(19, 0), -1) << "the negative half reports its sign";
    // The stick is still held down, so its direction stays -1 while the push, an edge, is over.
    tick();
    EXPECT_EQ(pad().getStickDirection(25, 0), -1);
    EXPECT_EQ(pad().getStickDirection(18, 0), 0) << "the positive half ignores a downward push";
    EXPECT_EQ(pad().wasButtonPressed(19, 0), 0) << "held, not newly pushed";
}

TEST_F(GamepadTest, PullAndPlugAgainReportsAtOnceAndPostsTheDeviceChange)
{
    struct Listener
    {
        int changes = 0;
        void onEvent(const irr::SEvent& event)
        {
            if (event.EventType == irr::EET_USER_EVENT && event.UserEvent.UserData1 == InputManager::kDeviceChangeEvent)
                ++changes;
        }
    } listener;
    m_input->engineEvent.addHandler(&listener, &Listener::onEvent);
    const int& changes = listener.changes;
    plug(2, "Pad");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pad().isPadConnected(2));
    EXPECT_EQ(pad().getConnectedPadCount(), 1);

    m_controllers->setPad(2, hid::PAD_B);
    tick();
    EXPECT_EQ(value(11, 2), 1.0f);
    m_controllers->pullPad(2);
    tick();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(pad().isPadConnected(2));
    EXPECT_EQ(value(11, 2), 0.0f) << "a pad pulled out holds nothing down";

    m_controllers->plugPad(2, "Pad");
    // Button B is already down when the pad is first read again. It has a value at once, but no
    // press, as there is no earlier state of this pad to compare it with.
    m_controllers->setPad(2, hid::PAD_B);
    tick();
    EXPECT_TRUE(pad().isPadConnected(2));
    EXPECT_EQ(value(11, 2), 1.0f);
    EXPECT_FALSE(pressed(11, 2)) << "the first read after a reconnect is not a press";
}

TEST_F(GamepadTest, WithoutANoticeAPadIsFoundByTheFiveSecondScan)
{
    hid::ScriptedControllers controllers;
    // This device is not the manager's, so no device change reaches it and only its own update can
    // find the pad.
    GamepadDevice gamepad(&controllers);
    gamepad.initButtonNames();
    controllers.plugPad(3, "Pad");
    float waited = 0.0f;
    while (!gamepad.isPadConnected(3) && waited < 10.0f) {
        gamepad.update(0.1f);
        waited += 0.1f;
    }
    EXPECT_TRUE(gamepad.isPadConnected(3));
    // The tolerance covers one step of 0.1 seconds and the rounding of the summed floats.
    EXPECT_NEAR(waited, GamepadDevice::kScanInterval, 0.15f);
    // A failing read disconnects in the same tick.
    controllers.pullPad(3);
    gamepad.update(0.1f);
    EXPECT_FALSE(gamepad.isPadConnected(3));
}

TEST_F(GamepadTest, FirstPadNameChoosesPromptsAndDeadZone)
{
    EXPECT_FLOAT_EQ(pad().getStickDeadZone(), 0.24f) << "until a pad is seen";
    EXPECT_STREQ(pad().getButtonIcon(10), "Content/Screens/Input/Xbox One/XboxOne_A.dds");
    plug(0, "Old 360 Pad");
    EXPECT_FLOAT_EQ(pad().getStickDeadZone(), 0.18f);
    EXPECT_STREQ(pad().getButtonIcon(10), "Content/Screens/Input/Xbox 360/360_A.dds");
    EXPECT_STREQ(pad().getButtonIcon(4), "Content/Screens/Input/Xbox 360/360_Start.dds");
    plug(1, "Another 360") /* only slot 0 decides */;
    // Pulled and plugged within one tick, yet the new name is read. The pad in slot 1 still has
    // 360 in its name, which shows that it has no say.
    m_controllers->pullPad(0);
    m_controllers->plugPad(0, "New Pad");
    tick();
    EXPECT_FLOAT_EQ(pad().getStickDeadZone(), 0.24f);
    EXPECT_STREQ(pad().getButtonIcon(4), "Content/Screens/Input/Xbox One/XboxOne_Menu.dds");
}

TEST_F(GamepadTest, VibrationAndBatteryReachOnlyConnectedPads)
{
    plug(0, "Pad");
    m_controllers->pad(0)->battery = hid::Battery::Medium;
    EXPECT_EQ(pad().getBattery(0), hid::Battery::Medium);
    EXPECT_EQ(pad().getBattery(1), hid::Battery::Unknown);
    // Levels are scaled to 65535: 0.5 gives 32767.5, cut to 32767, and 2.0 is limited to 1 first.
    pad().setVibration(0.5f, 2.0f, 0);
    EXPECT_EQ(m_controllers->pad(0)->left, 32767);
    EXPECT_EQ(m_controllers->pad(0)->right, 65535) << "levels above 1 drive the motor fully";
    const int calls = m_controllers->pad(1)->vibrationCalls;
    pad().setVibration(1.0f, 1.0f, 1);
    // Slot 1 has no pad and slot 9 does not exist; both requests are dropped.
    pad().setVibration(1.0f, 1.0f, 9);
    EXPECT_EQ(m_controllers->pad(1)->vibrationCalls, calls);
    // Switching vibration off does not stop a running motor, and the zero levels sent after it are
    // dropped too, so the last level stays.
    pad().setVibrationEnabled(false);
    pad().setVibration(0.0f, 0.0f, 0);
    EXPECT_EQ(m_controllers->pad(0)->left, 32767) << "disabled vibration sends nothing";
}

TEST_F(GamepadTest, PadButtonsReachTheActionMapAndSwitchTheDevice)
{
    struct Counter
    {
        int count = 0;
        void onChange() { ++count; }
    } counter;
    m_input->deviceChanged.addHandler(&counter, &Counter::onChange);
    const int& changed = counter.count;
    key(irr::KEY_KEY_W, true); // the keyboard is seen first
    tick();
    key(irr::KEY_KEY_W, false);
    tick();
    plug(0, "Pad");
    m_controllers->setPad(0, hid::PAD_START);
    beginTick();
    // Asked inside the tick, since a press lasts for that tick only.
    EXPECT_TRUE(map().wasActionPressed(InputActionMap::PAUSE_GAME));
    EXPECT_TRUE(map().isUsingGamepad());
    endTick();
    tick();
    EXPECT_EQ(changed, 1);
    // The left stick walks.
    m_controllers->setPad(0, 0, 0, 0, 0, kFull);
    tick();
    EXPECT_NEAR(map().getActionValue(InputActionMap::WALK_FORWARD), 1.0f, 1e-3f);
    // A pulled pad's bindings no longer count.
    m_controllers->pullPad(0);
    tick();
    EXPECT_EQ(map().getActionValue(InputActionMap::WALK_FORWARD), 0.0f);
}

TEST_F(GamepadTest, StandardButtonOrder)
{
    // Codes 0 to 15 map one to one onto the indexes 0 to 15. Code 16, a stick half, gives 0 just
    // as code 8 does, so a result of 0 alone does not identify the button.
    const int expected[17] = {4, 5, 3, 6, 8, 7, 2, 9, 0, 10, 13, 15, 12, 14, 1, 11, 0};
    for (int code = 0; code < 17; ++code)
        EXPECT_EQ(pad().getStandardButtonIndex(code), expected[code]) << code;
}

} // namespace
