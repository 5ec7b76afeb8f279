/*
 * Checks how key events turn into per-tick key states, and how keys and devices are found by name
 * or number. Events are posted first, beginTick turns them into states that can be read until
 * endTick, and the same key is then read through a binding, the keyboard and the input object.
 * States carry over from tick to tick, so the order of steps within a test matters. The fixture
 * owns the usual devices; a test that needs an empty device list stops it and starts it again.
 */
#include "InputFixture.h"

#include "input/EventKeyCode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::InputTest;

// One step of a key's life: events before the tick, then what the tick reads.
struct KeyStep
{
    std::vector<bool> events; // true: key down, false: key up
    ButtonState state;
    bool pressed; // wasPressed of a binding
    float value;  // getValue of a binding
};

// Each row starts from the state the row above left behind, so rows cannot be moved or removed on
// their own. An empty row, for example, gives Held after a lasting press, Released after a tap and
// Up after a release.
TEST_F(InputTest, KeyEdgesFollowTheFrames)
{
    const KeyStep steps[] = {
        {{true}, ButtonState::Pressed, true, 1.0f},
        {{true, true}, ButtonState::Held, false, 1.0f}, // the keyboard's auto-repeat keeps it held
        {{}, ButtonState::Held, false, 1.0f},
        {{false}, ButtonState::Released, false, 1.0f}, // still counts as down in that tick
        {{}, ButtonState::Up, false, 0.0f},
        {{true, false}, ButtonState::Pressed, true, 1.0f}, // a tap between ticks counts once
        {{}, ButtonState::Released, false, 1.0f},          // and is let go in the tick after
        {{}, ButtonState::Up, false, 0.0f},
        {{true, false, true, false}, ButtonState::Pressed, true, 1.0f}, // two taps: one press
        {{}, ButtonState::Released, false, 1.0f},
        {{true}, ButtonState::Pressed, true, 1.0f},
        {{}, ButtonState::Held, false, 1.0f},
        {{false, true, false}, ButtonState::Pressed, true, 1.0f}, // let go and tapped again
        {{}, ButtonState::Released, false, 1.0f},
        {{}, ButtonState::Up, false, 0.0f},
        {{true, false, true}, ButtonState::Pressed, true, 1.0f}, // let go and pressed again
    };
    InputBinding binding(&keyboard(), 0, irr::KEY_KEY_G);
    int index = 0;
    for (const KeyStep& step : steps) {
        for (bool down : step.events)
            key(irr::KEY_KEY_G, down);
        beginTick();
        SCOPED_TRACE(index++);
        EXPECT_EQ(keyboard().getKeyState(irr::KEY_KEY_G), step.state);
        EXPECT_EQ(keyboard().wasPressed(binding), step.pressed);
        EXPECT_EQ(keyboard().getValue(binding), step.value);
        EXPECT_EQ(m_input->wasKeyPressed(irr::KEY_KEY_G), step.pressed);
        // In the release tick the direct queries and the binding differ: isKeyDown is already
        // false and isKeyUp true, while getValue still gives 1.0.
        EXPECT_EQ(m_input->isKeyDown(irr::KEY_KEY_G),
                  step.state == ButtonState::Pressed || step.state == ButtonState::Held);
        EXPECT_EQ(m_input->wasKeyReleased(irr::KEY_KEY_G), step.state == ButtonState::Released);
        EXPECT_EQ(m_input->isKeyUp(irr::KEY_KEY_G),
                  step.state == ButtonState::Up || step.state == ButtonState::Released);
        endTick();
    }
}

// Events have to arrive before beginTick. One that comes while a tick is open is dropped, so the
// next tick reads Up although no key-up was sent.
TEST_F(InputTest, KeyEventsBetweenTheTickAndTheEndOfFrameAreLost)
{
    beginTick();
    key(irr::KEY_KEY_G, true);
    endTick();
    beginTick();
    EXPECT_EQ(keyboard().getKeyState(irr::KEY_KEY_G), ButtonState::Up);
    endTick();
}

TEST_F(InputTest, ModifierKeyMustBeDownToo)
{
    InputBinding shiftA(&keyboard(), 0, irr::KEY_KEY_A);
    shiftA.modifierButtonIndex = keyboard().getButtonIndex(L"KEY_SHIFT");
    InputBinding plainA(&keyboard(), 0, irr::KEY_KEY_A);

    key(irr::KEY_KEY_A, true);
    beginTick();
    EXPECT_EQ(keyboard().getValue(shiftA), 0.0f);
    EXPECT_FALSE(keyboard().wasPressed(shiftA));
    EXPECT_EQ(keyboard().getValue(plainA), 1.0f);
    endTick();

    // A is still held from the tick before, so Shift may come second: the value depends on both
    // keys being down, not on the order in which they were pressed.
    key(irr::KEY_SHIFT, true);
    beginTick();
    EXPECT_EQ(keyboard().getValue(shiftA), 1.0f);
    endTick();
}

TEST_F(InputTest, KeyCodesOutsideTheTableReadNothing)
{
    for (irr::s32 code : {0, 255, 300, -1}) {
        InputBinding binding(&keyboard(), 0, code);
        EXPECT_EQ(keyboard().getValue(binding), 0.0f) << code;
        EXPECT_FALSE(keyboard().wasPressed(binding)) << code;
    }
    EXPECT_FALSE(m_input->isKeyDown(255));
    // A key event carrying a code past the key table (as the menu navigation codes are)
    // changes no key.
    irr::SEvent navigation{};
    navigation.EventType = irr::EET_KEY_INPUT_EVENT;
    setEventKeyCode(navigation.KeyInput, MENU_NAV_CONFIRM);
    navigation.KeyInput.PressedDown = true;
    post(navigation);
    beginTick();
    // Scanning the whole table also catches a code that was wrapped or cut down to a valid index
    // instead of being ignored.
    for (irr::u32 code = 0; code < static_cast<irr::u32>(KeyboardDevice::kKeyCount); ++code)
        EXPECT_FALSE(m_input->isKeyDown(code)) << code;
    endTick();
    // The scaled value carries the binding's multiplier.
    key(irr::KEY_KEY_B, true);
    beginTick();
    InputBinding inverted(&keyboard(), 0, irr::KEY_KEY_B);
    inverted.multiplier = -1.0f;
    // The key's value 1.0 times -1.0 gives -1.0; isHeld stays true although the scaled value is
    // negative.
    EXPECT_EQ(keyboard().getScaledValue(inverted), -1.0f);
    EXPECT_TRUE(keyboard().isHeld(inverted));
    endTick();
}

TEST_F(InputTest, KeyNamesResolveBothWays)
{
    // Three names share code 21, so going from name to code and back need not return the first
    // name: KEY_KANA gives 21, and 21 gives KEY_HANGUEL. The lookup is case-sensitive and does not
    // know mouse names; both failures give -1.
    struct Case
    {
        const wchar_t* name;
        irr::s32 code;
    } cases[] = {
        {L"KEY_KANA", 21},     {L"KEY_HANGUEL", 21}, {L"KEY_HANGUL", 21},     {L"KEY_KEY_0", 48},  {L"KEY_KEY_Z", 90},
        {L"KEY_NUMPAD9", 105}, {L"KEY_F24", 135},    {L"KEY_OEM_CLEAR", 254}, {L"key_escape", -1}, {L"MOUSE_LEFT", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboard().getButtonIndex(c.name), c.code) << irr::core::stringc(c.name).c_str();
    EXPECT_STREQ(keyboard().getButtonName(21), L"KEY_HANGUEL");
    EXPECT_STREQ(keyboard().getButtonName(25), L"KEY_HANJA");
    EXPECT_EQ(keyboard().getButtonName(7), nullptr);

    const std::vector<const char*>& list = keyboard().getButtonNameList();
    // Stops the test on a wrong size, since front and back of an empty vector are undefined. Code
    // that walks the names must stop at the null entry.
    ASSERT_EQ(list.size(), 154u); // 153 names and the end mark
    EXPECT_STREQ(list.front(), "KEY_LBUTTON");
    EXPECT_EQ(list.back(), nullptr);

    EXPECT_STREQ(keyboard().getButtonIcon(9), "Content/Screens/Input/KeyboardMouse/Light/Keyboard_White_Tab.dds");
    EXPECT_STREQ(keyboard().getButtonIcon(123), "Content/Screens/Input/KeyboardMouse/Light/Keyboard_White_F12.dds");
    EXPECT_STREQ(keyboard().getButtonIcon(75), "Content/Screens/Input/KeyboardMouse/Light/Keyboard_White_K.dds");
    EXPECT_EQ(keyboard().getButtonIcon(124), nullptr);
}

TEST_F(InputTest, DeviceListHoldsEveryKindInCreationOrder)
{
    const char* expected[] = {"Mouse", "Keyboard", "Touch", "Gamepad", "Joystick", "Move"};
    // Must hold before the loop, which calls getName on the result: an index past the end gives
    // null.
    ASSERT_EQ(getInputDeviceCount(), 6u);
    for (irr::u32 i = 0; i < 6; ++i)
        EXPECT_EQ(irr::core::stringc(getInputDevice(i)->getName()), expected[i]);
    EXPECT_EQ(getInputDevice(6), nullptr);
    // Device names match in any case, unlike the key names.
    EXPECT_EQ(findInputDeviceByName("keyboard"), &keyboard());
    EXPECT_EQ(findInputDeviceByName("GAMEPAD"), getInputDevice(3));
    EXPECT_EQ(findInputDeviceByName("Trackball"), nullptr);
    EXPECT_EQ(getInputDeviceName(nullptr), L"");
    EXPECT_EQ(keyboard().getConnectedPadCount(), 1);
    EXPECT_EQ(keyboard().getPairedDevice(), &mouse());
    EXPECT_EQ(mouse().getPairedDevice(), &keyboard());

    // A device that goes leaves the list; those behind it move up.
    stop();
    EXPECT_EQ(getInputDeviceCount(), 0u);
    {
        // Devices enter the list when made and leave it when destroyed. With the first gone, the
        // second moves from index 1 to 0, so an index must not be kept across a removal.
        auto first = std::make_unique<KeyboardDevice>();
        auto second = std::make_unique<KeyboardDevice>();
        EXPECT_EQ(getInputDevice(1), second.get());
        first.reset();
        EXPECT_EQ(getInputDeviceCount(), 1u);
        EXPECT_EQ(getInputDevice(0), second.get());
    }
    start();
}

} // namespace
