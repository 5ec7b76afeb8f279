/*
 * Feeds a JoystickDevice scripted controller snapshots and checks what its binding codes read. A
 * test adds joysticks, changes their state, runs a tick and then queries values, which stay
 * readable after the tick. Presses compare a frame with the one before, so they are asked for
 * between beginTick() and endTick(), after an earlier tick has taken in the first event. The last
 * tests go through the action map and the gamepad as well.
 */
#include "InputFixture.h"

#include "core/Settings.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"

#include <gtest/gtest.h>

namespace {

class JoystickTest : public test::InputTest
{
protected:
    JoystickDevice& stick() { return *m_input->getJoystick(); }
    // Adds a joystick and has the device list it at once (the device change would take a second).
    int add(const char* name, uint32_t buttons, bool gameController = false)
    {
        const int position = m_controllers->addJoystick(name, buttons, 6, 0, gameController);
        stick().scanJoysticks();
        return position;
    }
    // The position is the one add() returned, counting all joysticks; it can differ from the pad
    // index of a binding, which skips some of them.
    hid::JoystickSnapshot& state(int position) { return m_controllers->joystick(position)->state; }
    float value(int code, int pad = 0, bool deadZone = true)
    {
        InputBinding binding(&stick(), pad, code);
        binding.useDeadZone = deadZone;
        return stick().getValue(binding);
    }
    bool pressed(int code, int pad = 0) { return stick().wasPressed(InputBinding(&stick(), pad, code)); }
};

TEST_F(JoystickTest, StickAxesPassARadialDeadZone)
{
    add("Generic Stick", 12);
    // 16384 is half of the full travel, and the dead zone of 0.15 is cut off and the rest
    // stretched back to 1: 0.35 / 0.85 is about 0.41.
    state(0).axes[0] = 16384;
    tick();
    EXPECT_NEAR(value(44), (0.5f - 0.15f) / 0.85f, 1e-3f) << "JOYSTICK_AXIS_X half way";
    EXPECT_NEAR(value(32), (0.5f - 0.15f) / 0.85f, 1e-3f);
    EXPECT_EQ(value(33), 0.0f);
    EXPECT_EQ(value(44, 0, false), 16384.0f) << "without the dead zone: engine units";
    // The dead zone is measured on both axes together: 3000 is about 0.09 of the travel, and 0.09
    // on each axis makes a length of about 0.13, still below 0.15.
    state(0).axes[0] = 3000; // inside 0.15
    state(0).axes[1] = -3000;
    tick();
    EXPECT_EQ(value(44), 0.0f);
    EXPECT_EQ(value(35), 0.0f);
    EXPECT_EQ(value(54), 0.0f) << "S and T are named but read 0";
}

TEST_F(JoystickTest, TriggersRestingAtTheirMinimumReadFromZero)
{
    add("Wireless Controller", 14);
    state(0).axes[3] = state(0).axes[4] = -32767; // L2 and R2 at rest
    tick();
    EXPECT_EQ(value(38), 0.0f) << "released reads 0, not -1";
    EXPECT_EQ(value(39), 0.0f);
    state(0).axes[3] = 32767;
    beginTick();
    EXPECT_NEAR(value(38), 1.0f, 0.01f) << "JOYSTICK_AXIS_R_POS fully pressed";
    EXPECT_TRUE(pressed(38));
    endTick();

    // Any other pad learns its resting axes from its first event after a scan.
    add("Arcade Stick", 10);
    // The first event sets the rest position at -32768. A later reading of 0 is then 32768 above
    // rest, and half of that gives 16384, so the full travel still ends at the normal maximum.
    state(1).axes[2] = -32768;
    state(1).axes[0] = 100;
    tick();
    state(1).axes[2] = 0; // half way down the travel
    tick();
    EXPECT_NEAR(value(36, 1, false), 16384.0f, 1.0f);
}

TEST_F(JoystickTest, PadsTheSlotsServeAreLeftToTheGamepadAndNamedForIt)
{
    add("Some Pad", 15, true);
    add("XINPUT compatible", 11);
    add("Flight Stick", 12);
    EXPECT_EQ(stick().getJoystickName(0), "Some Pad");
    EXPECT_EQ(stick().getJoystickName(1), "XINPUT compatible");
    EXPECT_EQ(stick().getJoystickName(2), "");
    EXPECT_EQ(stick().getPadCount(), 1);
    // A different button is held on each joystick, so the code that reads 1 tells which of them
    // pad 0 stands for.
    state(0).buttons = 1;
    state(2).buttons = 2;
    tick();
    EXPECT_EQ(value(0), 0.0f) << "pad 0 skips the served pads";
    EXPECT_EQ(value(1), 1.0f) << "and reads the flight stick";
    EXPECT_TRUE(stick().isPadConnected(0));
    EXPECT_TRUE(stick().isPadConnected(1)) << "pad 1 resolves to the flight stick too";
    EXPECT_FALSE(stick().isPadConnected(3));
}

TEST_F(JoystickTest, AJoystickWithFewButtonsIsSkipped)
{
    add("Pedals", 3);
    add("Pad", 12);
    state(0).buttons = 1;
    state(1).buttons = 4;
    tick();
    EXPECT_EQ(value(0), 0.0f);
    EXPECT_EQ(value(2), 1.0f) << "pad index 0 reads the next usable joystick";
    EXPECT_FALSE(stick().isPadConnected(-1));
}

TEST_F(JoystickTest, PressesNeedAFrameBeforeAndNeverComeFromTheFirstEvent)
{
    add("Pad", 12);
    state(0).buttons = 1u << 5;
    // The hat is an angle in hundredths of a degree, clockwise from up: 4500 is up and right, 9000
    // right, 31500 up and left.
    state(0).hat = 4500;
    tick();
    EXPECT_EQ(value(5), 1.0f);
    EXPECT_FALSE(pressed(5)) << "the first event after a scan";
    EXPECT_FALSE(pressed(50));
    state(0).buttons |= 1u << 6;
    state(0).hat = 9000;
    beginTick();
    EXPECT_TRUE(pressed(6));
    EXPECT_FALSE(pressed(5));
    EXPECT_FALSE(pressed(53)) << "right was held in the diagonal";
    EXPECT_EQ(value(50), 0.0f);
    endTick();
    state(0).hat = 31500;
    tick();
    EXPECT_EQ(value(50), 1.0f) << "a diagonal counts for both of its directions";
    EXPECT_EQ(value(52), 1.0f);
    // A binding with a modifier reads its code unmapped and never as a button.
    InputBinding withModifier(&stick(), 0, 5);
    withModifier.modifierButtonIndex = 1;
    // Button 5 is still down, so the same binding without a modifier would read 1 here.
    EXPECT_EQ(stick().getValue(withModifier), 0.0f);
}

TEST_F(JoystickTest, ProControllerCodesAreRemappedAndTuned)
{
    add("Pro Controller", 16);
    EXPECT_EQ(stick().getControllerType(0), JoystickDevice::PRO_CONTROLLER);
    state(0).buttons = 1u << 2;
    state(0).axes[0] = 16384; // X at 0.5: with the gain 1.6, 0.8
    tick();
    EXPECT_EQ(value(0), 1.0f) << "binding code 0 reads button 2";
    EXPECT_EQ(value(2), 0.0f);
    // This controller has a dead zone of its own, 0.21, applied after the gain: 0.59 / 0.79 is
    // about 0.75.
    EXPECT_NEAR(value(44), (0.8f - 0.21f) / 0.79f, 2e-3f);
}

TEST_F(JoystickTest, ADeviceChangeRescansAfterOneSecond)
{
    // Added without the add() helper, whose immediate scan would hide the delay.
    m_controllers->addJoystick("Late Pad", 12);
    tick();
    EXPECT_EQ(stick().getJoystickCount(), 0u);
    float waited = 0.0f;
    // The limit of 3 seconds makes a rescan that never comes a failed check instead of an endless
    // loop.
    while (stick().getJoystickCount() == 0 && waited < 3.0f) {
        tick(0.1f);
        waited += 0.1f;
    }
    EXPECT_EQ(stick().getJoystickCount(), 1u);
    EXPECT_NEAR(waited, 1.1f, 0.15f);
}

TEST_F(JoystickTest, TheMapFollowsTheJoystickLastUsed)
{
    add("First", 12);
    add("Second", 12);
    tick();
    EXPECT_EQ(map().getJoystickIndex(), -1);
    state(1).buttons = 1u << 9; // the pause button of the defaults
    beginTick();
    EXPECT_EQ(map().getJoystickIndex(), 1);
    EXPECT_TRUE(map().wasActionPressed(InputActionMap::PAUSE_GAME));
    EXPECT_TRUE(map().isUsingJoystick());
    endTick();
    joystickInputIgnored = true;
    // Releases the button for one tick, so the next push is a new press and only the flag can hold
    // it back.
    state(1).buttons = 0;
    tick();
    state(1).buttons = 1u << 9;
    beginTick();
    EXPECT_FALSE(map().wasActionPressed(InputActionMap::PAUSE_GAME)) << "Joystick_IgnoreInput";
    endTick();
    // The flag is global and would carry over into later tests.
    joystickInputIgnored = false;
}

TEST_F(JoystickTest, DominantAxisWinsOverItsPartner)
{
    add("Pad", 12);
    state(0).axes[0] = 20000;
    state(0).axes[1] = 10000;
    tick();
    EXPECT_TRUE(stick().isDominantAxisHeld(44, 0));
    EXPECT_FALSE(stick().isDominantAxisHeld(45, 0));
    EXPECT_FALSE(stick().isDominantAxisHeld(44, 3)) << "no joystick there";
    EXPECT_FALSE(stick().wasDominantAxisPressed(44, 0)) << "the first event";
    // Centres the stick for a frame so that the next push counts as new. That push is negative,
    // and code 44 accepts it like a positive one.
    state(0).axes[0] = 0;
    tick();
    state(0).axes[0] = -30000;
    beginTick();
    EXPECT_TRUE(stick().wasDominantAxisPressed(44, 0));
    endTick();
}

TEST_F(JoystickTest, StandardButtonOrderAndActiveJoystick)
{
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 50, 51, 52, 53, 12};
    // Read in step with the codes above: code 0 gives 12, the hat's up, code 50, gives 4.
    const int expected[] = {12, 13, 15, 14, 0, 10, 1, 11, 7, 8, 2, 9, 4, 5, 3, 6, 16};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(stick().getStandardButtonIndex(codes[i]), expected[i]) << codes[i];
    add("Ignored Pad", 15, true);
    add("Pad", 12);
    tick();
    EXPECT_EQ(stick().findActiveJoystick(), -1);
    state(0).buttons = 1;
    // A hat at 0 points up and is input, unlike a centred one.
    state(1).hat = 0;
    beginTick();
    EXPECT_EQ(stick().findActiveJoystick(), 1) << "the served pad is never the active joystick";
    endTick();
}

} // namespace

namespace {

TEST_F(JoystickTest, EveryKindListedAndCapturedAtOnce)
{
    const char* const order[] = {"Mouse", "Keyboard", "Touch", "Gamepad", "Joystick", "Move"};
    ASSERT_EQ(getInputDeviceCount(), 6u);
    for (irr::u32 i = 0; i < 6; ++i)
        EXPECT_EQ(findInputDeviceByName(order[i]), getInputDevice(i)) << order[i];

    m_controllers->plugPad(0, "Pad");
    add("Stick", 12);
    tick();
    m_input->setCaptureMode(true);
    for (int t = 0; t < 5; ++t)
        tick();
    m_controllers->setPad(0, hid::PAD_X);
    state(0).buttons = 1u << 3;
    tick();
    InputBinding captured;
    ASSERT_TRUE(m_input->getLastBinding(captured));
    EXPECT_EQ(captured.device, &stick()) << "the last device in list order that captured wins";
    EXPECT_EQ(captured.buttonIndex, 3);

    // Both kinds drive the same action side by side.
    m_controllers->setPad(0, 0, 0, 0, 0, 32767);
    state(0).buttons = 0;
    // Forward is negative on the joystick's axis and positive on the gamepad's. With both pushed
    // fully the action still reads 1, not 2.
    state(0).axes[1] = -32767;
    tick();
    EXPECT_NEAR(map().getActionValue(InputActionMap::WALK_FORWARD), 1.0f, 1e-3f);
    m_controllers->setPad(0, 0);
    tick();
    EXPECT_NEAR(map().getActionValue(InputActionMap::WALK_FORWARD), 1.0f, 1e-3f) << "the joystick alone";
}

} // namespace
