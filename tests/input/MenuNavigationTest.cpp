/*
 * Checks how held keys, pads and joysticks become menu navigation, seen from two sides. A focused
 * GUI element records the navigation codes that ticks send as key events, which shows the repeat
 * timing; isMenuNavigationPressed and isMenuNavigationHeld are asked directly between beginTick
 * and endTick. Input is set before a tick and takes effect in it, so a test that needs a fresh
 * press first lets a tick pass with the input released. Both sides must stay silent while the
 * platform claims the menu input.
 */
#include "InputFixture.h"

#include "core/Settings.h"
#include "core/platform/Platform.h"
#include "input/EventKeyCode.h"
#include "input/devices/JoystickDevice.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A focused GUI element that records the key codes it receives.
class KeyRecorder : public irr::gui::IGUIElement
{
public:
    explicit KeyRecorder(irr::gui::IGUIEnvironment* environment)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, environment, environment->getRootGUIElement(), -1,
                      irr::core::recti(0, 0, 10, 10))
    {}
    // Consumes key-up events too but records key-downs, so one sent code counts once even if a
    // release follows it.
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType != irr::EET_KEY_INPUT_EVENT)
            return false; // a consumed focus event would refuse the focus
        if (event.KeyInput.PressedDown)
            codes.push_back(eventKeyCode(event.KeyInput));
        return true;
    }
    int count(irr::u32 code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    // Grows through the whole test and is never cleared, so the codes of a single tick are found
    // by comparing the count before and after it.
    std::vector<irr::u32> codes;
};

// Creating one is enough for the input to ask it: the test hands it to nobody.
class OverlayPlatform : public Platform
{
public:
    bool wantsMenuInput() override { return true; }
};

class MenuNavigationTest : public test::InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        irr::gui::IGUIEnvironment* gui = device()->getGUIEnvironment();
        m_recorder = new KeyRecorder(gui);
        // The element starts with one reference from new and gets a second from its parent.
        // Dropping the first leaves the root as owner, so m_recorder is valid just as long as the
        // element stays in the GUI.
        m_recorder->drop(); // the GUI root holds it
        gui->setFocus(m_recorder);
    }
    KeyRecorder* m_recorder = nullptr;
};

// At 60 ticks a second, 0.25 s is 15 ticks and 0.05 s is 3. If the first repeat falls on tick 16,
// repeats follow at 19, 22 and so on up to 58, which makes 15. The bounds of 14 and 16 leave room
// for rounding to move the first repeat by a tick or more.
TEST_F(MenuNavigationTest, HeldDirectionRepeatsAfterAQuarterSecond)
{
    key(irr::KEY_DOWN, true);
    std::vector<int> sendingTicks;
    for (int t = 1; t <= 60; ++t) {
        const int before = m_recorder->count(MENU_NAV_DOWN);
        tick(1.0f / 60.0f);
        const int sent = m_recorder->count(MENU_NAV_DOWN) - before;
        ASSERT_LE(sent, 1) << "tick " << t; // never twice in one tick
        if (sent)
            sendingTicks.push_back(t);
    }
    ASSERT_FALSE(sendingTicks.empty());
    EXPECT_EQ(sendingTicks[0], 1);
    ASSERT_GE(sendingTicks.size(), 2u);
    EXPECT_GE(sendingTicks[1], 15); // nothing before 0.25 s of holding
    const int repeats = static_cast<int>(sendingTicks.size()) - 1;
    EXPECT_GE(repeats, 14);
    EXPECT_LE(repeats, 16);
    for (std::size_t i = 2; i < sendingTicks.size(); ++i)
        EXPECT_EQ(sendingTicks[i] - sendingTicks[i - 1], 3); // every 0.05 s

    key(irr::KEY_DOWN, false);
    tick();
    tick();
    const int total = m_recorder->count(MENU_NAV_DOWN);
    key(irr::KEY_DOWN, true);
    tick();
    EXPECT_EQ(m_recorder->count(MENU_NAV_DOWN), total + 1); // a new press starts over
}

// Unclamped, the ten ticks would be 5 s of holding. Clamped, the nine ticks after the press add up
// to 0.297 s: past the 0.25 s delay, but short of the 0.30 s at which a second repeat would be
// due. That leaves the press and one repeat.
TEST_F(MenuNavigationTest, LongFramesRepeatNoFasterThanShortOnes)
{
    key(irr::KEY_UP, true);
    for (int t = 0; t < 10; ++t)
        tick(0.5f); // clamped to 0.033 s a tick
    EXPECT_EQ(m_recorder->count(MENU_NAV_UP), 1 + 1);
}

TEST_F(MenuNavigationTest, ConfirmNeverRepeats)
{
    key(irr::KEY_RETURN, true);
    for (int t = 0; t < 60; ++t)
        tick();
    EXPECT_EQ(m_recorder->count(MENU_NAV_CONFIRM), 1);
}

TEST_F(MenuNavigationTest, TwoDirectionsHeldOnKeysSendNeitherAxis)
{
    // Keys give no axis strengths: a diagonal on keys is not resolved either way.
    key(irr::KEY_DOWN, true);
    // Both keys go down before the same tick; with a tick in between, the first would be sent
    // alone.
    key(irr::KEY_RIGHT, true);
    tick();
    EXPECT_EQ(m_recorder->count(MENU_NAV_DOWN), 0);
    EXPECT_EQ(m_recorder->count(MENU_NAV_RIGHT), 0);
}

TEST_F(MenuNavigationTest, FixedInputsAnswerDirectly)
{
    key(irr::KEY_KEY_W, true);
    key(irr::KEY_ESCAPE, true);
    beginTick();
    EXPECT_TRUE(m_input->isMenuNavigationPressed(MENU_NAV_UP));
    EXPECT_TRUE(m_input->isMenuNavigationHeld(MENU_NAV_UP));
    EXPECT_TRUE(m_input->isMenuNavigationPressed(MENU_NAV_BACK));
    // Back answers as pressed but not as held, even in the tick of its press, while Up answers
    // both.
    EXPECT_FALSE(m_input->isMenuNavigationHeld(MENU_NAV_BACK));
    EXPECT_FALSE(m_input->isMenuNavigationPressed(MENU_NAV_TOGGLE));
    endTick();

    beginTick();
    EXPECT_FALSE(m_input->isMenuNavigationPressed(MENU_NAV_UP));
    EXPECT_TRUE(m_input->isMenuNavigationHeld(MENU_NAV_UP));
    endTick();

    // Back is refused while the first map does not let Menu Back act.
    key(irr::KEY_ESCAPE, false);
    tick();
    // Passing false is what keeps the action from acting; true lets it act.
    map().setActionBlocked(InputActionMap::MENU_BACK, false);
    key(irr::KEY_BACK, true);
    beginTick();
    EXPECT_FALSE(m_input->isMenuNavigationPressed(MENU_NAV_BACK));
    endTick();
}

TEST_F(MenuNavigationTest, PadsAndJoysticksNavigateWithoutBindings)
{
    m_controllers->plugPad(0, "Pad");
    m_controllers->addJoystick("Stick", 12);
    tick();
    m_input->getJoystick()->scanJoysticks();
    tick();
    hid::ScriptedControllers::Joystick& joystick = *m_controllers->joystick(0);

    // Each row: what is pushed, and the direction it must give (pressed, then held).
    struct Row
    {
        const char* what;
        uint16_t padButtons;
        int16_t padX, padY;
        uint16_t hat;
        int16_t joyX, joyY;
        irr::u32 code;
    };
    // The signs differ by device: a positive y is up on the pad's stick but down on the joystick.
    // Where both axes are off centre the larger one decides, so -30000 and 5000 give left and
    // nothing else.
    const Row rows[] = {
        {"pad cross up", hid::PAD_DPAD_UP, 0, 0, hid::kHatCentred, 0, 0, MENU_NAV_UP},
        {"left stick up", 0, 0, 30000, hid::kHatCentred, 0, 0, MENU_NAV_UP},
        {"left stick left", 0, -30000, 5000, hid::kHatCentred, 0, 0, MENU_NAV_LEFT},
        {"hat down", 0, 0, 0, 18000, 0, 0, MENU_NAV_DOWN},
        {"joystick y down", 0, 0, 0, hid::kHatCentred, 4000, 30000, MENU_NAV_DOWN},
        {"joystick x right", 0, 0, 0, hid::kHatCentred, 30000, -9000, MENU_NAV_RIGHT},
    };
    for (const Row& row : rows) {
        m_controllers->setPad(0, row.padButtons, 0, 0, row.padX, row.padY);
        joystick.state.hat = row.hat;
        joystick.state.axes[0] = row.joyX;
        joystick.state.axes[1] = row.joyY;
        beginTick();
        for (irr::u32 code = MENU_NAV_UP; code <= MENU_NAV_RIGHT; ++code) {
            EXPECT_EQ(m_input->isMenuNavigationPressed(code), code == row.code) << row.what << " " << code;
            EXPECT_EQ(m_input->isMenuNavigationHeld(code), code == row.code) << row.what << " " << code;
        }
        endTick();
        beginTick();
        EXPECT_FALSE(m_input->isMenuNavigationPressed(row.code)) << row.what << ": held, not pressed again";
        EXPECT_TRUE(m_input->isMenuNavigationHeld(row.code)) << row.what;
        endTick();
        // Back to neutral for one tick, so that the next row is a new press. The first two rows
        // both give up; without this tick the second would read as held and not pressed.
        m_controllers->setPad(0, 0);
        joystick.state = hid::JoystickSnapshot();
        tick();
    }

    // With Joystick_IgnoreInput the joystick does not navigate.
    joystickInputIgnored = true;
    joystick.state.hat = 0;
    beginTick();
    EXPECT_FALSE(m_input->isMenuNavigationPressed(MENU_NAV_UP));
    EXPECT_FALSE(m_input->isMenuNavigationHeld(MENU_NAV_UP));
    endTick();
    // The flag lives outside this test, so it is put back for whatever runs next.
    joystickInputIgnored = false;
}

TEST_F(MenuNavigationTest, DiagonalStickGoesTheWayOfItsStrongerAxis)
{
    m_controllers->plugPad(0, "Pad");
    tick();
    m_controllers->setPad(0, 0, 0, 0, 20000, -30000); // down and a little right
    tick();
    EXPECT_EQ(m_recorder->count(MENU_NAV_DOWN), 1);
    EXPECT_EQ(m_recorder->count(MENU_NAV_RIGHT), 0);
}

TEST_F(MenuNavigationTest, PlatformOverlayTakesTheMenuInput)
{
    OverlayPlatform overlay;
    EXPECT_TRUE(m_input->platformWantsMenuInput());
    key(irr::KEY_DOWN, true);
    key(irr::KEY_RETURN, true);
    beginTick();
    for (irr::u32 code = MENU_NAV_UP; code <= MENU_NAV_SKIP; ++code) {
        EXPECT_FALSE(m_input->isMenuNavigationPressed(code)) << code;
        EXPECT_FALSE(m_input->isMenuNavigationHeld(code)) << code;
    }
    endTick();
    for (irr::u32 code = MENU_NAV_UP; code <= MENU_NAV_SKIP; ++code)
        EXPECT_EQ(m_recorder->count(code), 0) << code; // the maps are disabled meanwhile too
}

// The two spells of 14 ticks are each too short for a repeat, but 28 ticks in one go would bring
// some. A count of 2, one for each press, therefore shows that the reset ended the first hold and
// its timer.
TEST_F(MenuNavigationTest, FocusRegainedStartsTheTimersAgain)
{
    key(irr::KEY_LEFT, true);
    for (int t = 0; t < 14; ++t)
        tick();
    m_input->resetInputState(); // all keys up
    key(irr::KEY_LEFT, true);
    for (int t = 0; t < 14; ++t)
        tick();
    EXPECT_EQ(m_recorder->count(MENU_NAV_LEFT), 2);
}

} // namespace
