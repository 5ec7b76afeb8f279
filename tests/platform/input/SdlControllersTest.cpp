/*
 * Runs the controller layer against virtual SDL joysticks: a test attaches a pad, pumps the layer
 * so that it notices the change, then reads slots, names and joystick snapshots. State set on a
 * pad shows only after another pump, and rumble travels the other way, from the layer through SDL
 * into the pad's own fields. The layer is a fixture member and the pads are locals of the test
 * body, so pads are detached while SDL is still running.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>

#include "platform/input/SdlControllers.h"

namespace {

// A pad that SDL sees as a game controller but that exists only in this process: the real
// SDL paths (hot-plug events, mapping, axes, rumble) run without hardware.
struct VirtualPad
{
    // SDL calls this with the pointer given as userdata; returning 0 tells it that the rumble
    // succeeded.
    static int SDLCALL rumble(void* user, Uint16 low, Uint16 high)
    {
        auto* pad = static_cast<VirtualPad*>(user);
        pad->low = low;
        pad->high = high;
        ++pad->rumbleCalls;
        return 0;
    }

    // SDL keeps the address of this object for the rumble callback, so a pad must not be copied or
    // moved while attached. If attaching fails, the device stays negative and detaching does
    // nothing.
    explicit VirtualPad(const char* name)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.userdata = this;
        desc.Rumble = &VirtualPad::rumble;
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device >= 0)
            instance = SDL_JoystickGetDeviceInstanceID(device);
    }
    ~VirtualPad() { detach(); }
    // May be called more than once: the device is set to -1 at the end, so the destructor does
    // nothing after a test has pulled the pad itself.
    void detach()
    {
        if (device < 0)
            return;
        // Device indices shift as pads go: find ours by its instance.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == instance)
                SDL_JoystickDetachVirtual(i);
        device = -1;
    }
    // SDL finds only joysticks that are open, so this gives null until the layer has opened the
    // pad in a pump.
    SDL_Joystick* handle() const { return SDL_JoystickFromInstanceID(instance); }

    int device = -1;
    SDL_JoystickID instance = -1;
    Uint16 low = 0, high = 0;
    int rumbleCalls = 0;
};

class SdlControllersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_controllers.isAvailable())
            GTEST_SKIP() << "SDL's game controller subsystem cannot start here";
    }
    hid::SdlControllers m_controllers;
};

TEST_F(SdlControllersTest, PlugReadRumbleAndPullAVirtualPad)
{
    VirtualPad pad("Test Pad 360");
    ASSERT_GE(pad.device, 0) << SDL_GetError();
    EXPECT_TRUE(m_controllers.pump()) << "the plug-in is a device change";

    hid::PadState state;
    ASSERT_TRUE(m_controllers.readPad(0, state));
    EXPECT_FALSE(m_controllers.readPad(1, state));
    EXPECT_EQ(m_controllers.getPadName(0), "Test Pad 360");

    // The virtual joystick behind the controller takes the new values at the next pump.
    SDL_Joystick* joystick = pad.handle();
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    // SDL's y axis grows downwards and the layer's upwards, so the sign flips. Negating -32768
    // gives 32768, one more than 16 bits can hold, and the result is held at 32767.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    // A trigger's range of 0 to 32767 is brought down to 0 to 255, so a full pull reads 255.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    const uint32_t before = state.packet;
    m_controllers.pump();
    ASSERT_TRUE(m_controllers.readPad(0, state));
    EXPECT_EQ(state.buttons, hid::PAD_A | hid::PAD_DPAD_LEFT);
    EXPECT_EQ(state.leftY, 32767) << "y points up";
    EXPECT_EQ(state.rightX, 16384);
    EXPECT_EQ(state.rightTrigger, 255);
    EXPECT_EQ(state.leftTrigger, 0);
    EXPECT_NE(state.packet, before);

    EXPECT_TRUE(m_controllers.setPadVibration(0, 40000, 1000));
    EXPECT_EQ(pad.low, 40000);
    EXPECT_EQ(pad.high, 1000);
    EXPECT_FALSE(m_controllers.setPadVibration(2, 1, 1)) << "an empty slot takes nothing";

    // The joystick list shows the pad too, marked as served by the pad slots.
    const std::vector<hid::JoystickInfo> list = m_controllers.listJoysticks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].gameController);
    hid::JoystickSnapshot snapshot;
    ASSERT_TRUE(m_controllers.readJoystick(0, snapshot));
    // Joystick buttons are numbered as the device has them; the virtual pad uses the controller
    // constants as its numbers, so button A is bit 0.
    EXPECT_NE(snapshot.buttons & (1u << SDL_CONTROLLER_BUTTON_A), 0u);

    pad.detach();
    EXPECT_TRUE(m_controllers.pump());
    EXPECT_FALSE(m_controllers.readPad(0, state));
    EXPECT_FALSE(m_controllers.readJoystick(0, snapshot));
    EXPECT_FALSE(m_controllers.setPadVibration(0, 1, 1));
}

TEST_F(SdlControllersTest, PadsFillFreeSlotsAndKeepThemAcrossUnplugs)
{
    VirtualPad first("First");
    // A pump after each attachment fixes the order in which the pads get their slots.
    m_controllers.pump();
    VirtualPad second("Second");
    m_controllers.pump();
    EXPECT_EQ(m_controllers.getPadName(0), "First");
    EXPECT_EQ(m_controllers.getPadName(1), "Second");

    first.detach();
    m_controllers.pump();
    EXPECT_EQ(m_controllers.getPadName(0), "");
    EXPECT_EQ(m_controllers.getPadName(1), "Second") << "a pad keeps its slot while another goes";

    VirtualPad third("Third");
    m_controllers.pump();
    EXPECT_EQ(m_controllers.getPadName(0), "Third") << "a newcomer takes the first free slot";
}

TEST_F(SdlControllersTest, NothingPluggedReportsNothing)
{
    hid::PadState state;
    // Runs from one below the first slot to one past the last, so both ends of the range check are
    // covered.
    for (int slot = -1; slot <= hid::kPadSlots; ++slot)
        EXPECT_FALSE(m_controllers.readPad(slot, state)) << slot;
    EXPECT_EQ(m_controllers.getPadBattery(0), hid::Battery::Unknown);
    hid::JoystickSnapshot snapshot;
    EXPECT_FALSE(m_controllers.readJoystick(0, snapshot));
    EXPECT_FALSE(m_controllers.readJoystick(-1, snapshot));
    hid::TouchEvent touch;
    EXPECT_FALSE(m_controllers.pollTouch(touch));
}

} // namespace

namespace {

TEST_F(SdlControllersTest, APlugWhoseEventsWereLostIsStillSeen)
{
    VirtualPad pad("Quiet Pad");
    ASSERT_GE(pad.device, 0) << SDL_GetError();
    SDL_PumpEvents();
    // The pump before this has queued the plug-in event and the flush throws it away, so the layer
    // has to notice the pad without it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // as if the queue had overflowed
    EXPECT_TRUE(m_controllers.pump());
    EXPECT_EQ(m_controllers.getPadName(0), "Quiet Pad");
    EXPECT_FALSE(m_controllers.pump()) << "reported once";
}

TEST_F(SdlControllersTest, InterruptSignalsStayTheProcessOwn)
{
    struct sigaction current
    {};
    // With a null new action, sigaction only reports the handler in place. SDL can install its own
    // for SIGINT when it starts, which would turn Ctrl+C into a quit event.
    ASSERT_EQ(sigaction(SIGINT, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "SDL must not take Ctrl+C";
}

} // namespace
