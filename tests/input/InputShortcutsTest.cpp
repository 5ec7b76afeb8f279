/*
 * Checks the free functions that reach the input devices through the global InputManager instance,
 * with one set and with none. Without an instance they must answer with an empty name or false.
 */
#include "InputFixture.h"

#include "input/InputShortcuts.h"
#include "input/devices/JoystickDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InputShortcutsTest : public test::InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        InputManager::setInstance(m_input.get());
    }
    void TearDown() override
    {
        // Cleared before the base TearDown destroys the manager, or the global pointer would be
        // left dangling.
        InputManager::setInstance(nullptr);
        InputTest::TearDown();
    }
};

TEST_F(InputShortcutsTest, JoystickNamesCountOnlyThePadsTheSlotsServe)
{
    EXPECT_EQ(std::string(getConnectedJoystickName(0)), "") << "no joystick at all";
    m_controllers->addJoystick("Flight Stick", 12, 6, 0, false);
    m_controllers->addJoystick("Some Pad", 15, 6, 0, true);
    m_input->getJoystick()->scanJoysticks();
    // The flight stick comes first in the device list but isn't marked as a game controller, so
    // index 0 is the pad after it.
    EXPECT_EQ(std::string(getConnectedJoystickName(0)), "Some Pad");
    EXPECT_EQ(std::string(getConnectedJoystickName(1)), "");

    InputManager::setInstance(nullptr);
    EXPECT_EQ(std::string(getConnectedJoystickName(0)), "") << "without an InputManager";
}

TEST_F(InputShortcutsTest, AHeldKeyCountsAsPressedInItsFirstFrameOnly)
{
    key(irr::KEY_KEY_J, true);
    beginTick();
    EXPECT_TRUE(keyPressedThisFrame(irr::KEY_KEY_J));
    endTick();
    beginTick();
    EXPECT_FALSE(keyPressedThisFrame(irr::KEY_KEY_J)) << "still held";
    endTick();
    InputManager::setInstance(nullptr);
    EXPECT_FALSE(keyPressedThisFrame(irr::KEY_KEY_J));
}

} // namespace
