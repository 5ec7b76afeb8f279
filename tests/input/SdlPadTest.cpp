/*
 * Runs the input manager against a virtual SDL joystick. SetUp() replaces the base fixture's
 * manager with one built on the SDL controller layer and then attaches the pad, whose rumble
 * callback stores the motor levels in the fixture. The test sets buttons and axes through SDL,
 * ticks, and reads the action map. The pad is found again by its instance id.
 */
#include "InputFixture.h"

#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"
#include "platform/input/SdlControllers.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace {

// The whole route of a real pad: SDL (a virtual game controller, so no hardware), the
// controller layer, the device-change event, the gamepad, the action map and the rumble.
class SdlPadTest : public test::InputTest
{
protected:
    // SDL takes a plain function, so the fixture comes back through the user pointer set in
    // desc.userdata. Returning 0 tells SDL that the rumble worked.
    static int SDLCALL rumble(void* user, Uint16 low, Uint16 high)
    {
        auto* self = static_cast<SdlPadTest*>(user);
        self->m_low = low;
        self->m_high = high;
        return 0;
    }

    void SetUp() override
    {
        InputTest::SetUp();
        stop();
        m_input = std::make_unique<InputManager>();
        // The engine keeps a bare pointer to its receiver, so it has to be pointed at the new
        // manager.
        device()->setEventReceiver(m_input.get());
        auto controllers = std::make_unique<hid::SdlControllers>();
        if (!controllers->isAvailable())
            GTEST_SKIP() << "SDL's game controller subsystem cannot start here";
        m_input->init(device(), std::move(controllers));
        m_input->reset();

        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Pad";
        desc.userdata = this;
        desc.Rumble = &SdlPadTest::rumble;
        // Attached only after the manager has started, so that the pad arrives as a plug-in during
        // the first tick.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        m_instance = SDL_JoystickGetDeviceInstanceID(index);
    }

    void TearDown() override
    {
        detach();
        InputTest::TearDown();
    }

    void detach()
    {
        // SDL detaches by device index, which can shift as devices come and go, so the index is
        // looked up from the instance id. After the test has detached the pad, the call from
        // TearDown() finds no match and does nothing.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == m_instance)
                SDL_JoystickDetachVirtual(i);
    }

    // SDL only finds joysticks that are open, so this gives a result once the controller layer has
    // opened the pad.
    SDL_Joystick* joystick() const { return SDL_JoystickFromInstanceID(m_instance); }

    SDL_JoystickID m_instance = -1;
    Uint16 m_low = 0, m_high = 0;
};

TEST_F(SdlPadTest, APadsActionsReachTheMapAndItsMotorsTurn)
{
    tick(); // the plug-in reaches the gamepad as a device change
    GamepadDevice& pad = *m_input->getGamepad();
    ASSERT_TRUE(pad.isPadConnected(0));
    EXPECT_EQ(pad.getPadName(0), "Virtual Pad");

    SDL_JoystickSetVirtualButton(joystick(), SDL_CONTROLLER_BUTTON_START, 1);
    beginTick();
    EXPECT_TRUE(map().wasActionPressed(InputActionMap::PAUSE_GAME));
    EXPECT_TRUE(map().isUsingGamepad());
    endTick();

    SDL_JoystickSetVirtualAxis(joystick(), SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed forward
    tick();
    EXPECT_NEAR(map().getActionValue(InputActionMap::WALK_FORWARD), 1.0f, 1e-3f);

    m_input->getRumble()->setStrength(1.0f);
    m_input->setRumble(1.0f, 0.5f, 1.0f, 0.0f);
    tick();
    // The cast cuts the fraction off: 0.7 of the range is stored as 45874 and 0.35 as 22937.
    EXPECT_EQ(m_low, static_cast<Uint16>(0.7f * 65535.0f));
    EXPECT_EQ(m_high, static_cast<Uint16>(0.35f * 65535.0f));
    m_input->stopAllRumble();
    EXPECT_EQ(m_low, 0);

    detach();
    tick();
    EXPECT_FALSE(pad.isPadConnected(0));
    // The virtual stick was never centred again, so the zero comes from the unplugging.
    EXPECT_EQ(map().getActionValue(InputActionMap::WALK_FORWARD), 0.0f);
}

} // namespace
