/*
 * Drives the input manager's mouse device with scripted raw-mouse events, so no hardware is
 * needed. Tests push events into a static queue, and the next tick drains it through the driver's
 * poll function. SetUp() installs that driver before restart(), because the manager picks its mice
 * up when it starts. Results are read back as state records, where record 0 is the cursor and raw
 * mouse n has record n + 1, or as binding values, where pad n is raw mouse n.
 */
#include "InputFixture.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Separate mice whose events the test writes.
struct ScriptedMice
{
    // The return value is the number of mice the driver offers, which the tests see again as
    // getRawMouseCount().
    static int init() { return mice; }
    static void quit() {}
    static const char* name(unsigned index) { return index < static_cast<unsigned>(mice) ? "Test Mouse" : nullptr; }
    // Hands out one event per call and returns 1. On an empty queue it returns 0 and leaves the
    // event alone, so several pushes can be drained in one tick.
    static int poll(hid::RawMouseEvent* event)
    {
        if (queue.empty())
            return 0;
        *event = queue.front();
        queue.pop_front();
        return 1;
    }
    // Kept apart from init() so that the number attached can change while the driver is running.
    static int count() { return attached; }
    static void push(int32_t type, int32_t device, int32_t item, int32_t value)
    {
        hid::RawMouseEvent event;
        event.type = type;
        event.device = device;
        event.item = item;
        event.value = value;
        queue.push_back(event);
    }

    static inline int mice = 2;
    static inline int attached = 2;
    static inline std::deque<hid::RawMouseEvent> queue;
};

const hid::RawMouseDriver kScripted = {"scripted",          &ScriptedMice::init, &ScriptedMice::quit,
                                       &ScriptedMice::name, &ScriptedMice::poll, &ScriptedMice::count};
const hid::RawMouseDriver* const kScriptedList[] = {&kScripted};

class RawMouseTest : public test::InputTest
{
protected:
    // The counts and the queue are static and outlive a test, so they are put back here. Otherwise
    // the single mouse left by the last test could leak into another one.
    void SetUp() override
    {
        InputTest::SetUp();
        ScriptedMice::mice = ScriptedMice::attached = 2;
        ScriptedMice::queue.clear();
        hid::setRawMouseDrivers(kScriptedList, 1);
        restart();
    }
    float value(int code, int pad) { return mouse().getValue(InputBinding(&mouse(), pad, code)); }
};

TEST_F(RawMouseTest, WithoutRawInputTheCursorIsTheOneMouse)
{
    hid::setRawMouseDrivers(kNoRawMice, 0);
    restart();
    EXPECT_FALSE(mouse().isRawMouseEnabled());
    EXPECT_EQ(mouse().getPadCount(), 1);
    EXPECT_TRUE(mouse().isPadConnected(0));
    EXPECT_FALSE(mouse().hasMultiplePads());
    // Capture still finds the mouse through the keyboard it is paired with.
    m_input->setCaptureMode(true);
    for (int t = 0; t < 5; ++t)
        tick();
    mouseEvent(irr::EMIE_MMOUSE_PRESSED_DOWN);
    tick();
    InputBinding captured;
    ASSERT_TRUE(m_input->getLastBinding(captured));
    EXPECT_EQ(captured.device, &mouse());
    EXPECT_EQ(captured.buttonIndex, MouseDevice::MIDDLE);
}

TEST_F(RawMouseTest, EachMouseKeepsItsOwnRecordAndPlayersTheirOwnMouse)
{
    ASSERT_TRUE(mouse().isRawMouseEnabled());
    EXPECT_EQ(mouse().getRawMouseCount(), 2);
    EXPECT_EQ(mouse().getPadCount(), 1) << "the cursor until a raw mouse reports";
    // For relative events the item is the axis, 0 for X and 1 for Y. The cursor's record adds up
    // both mice: 5 + 0 across and 0 - 3 down.
    ScriptedMice::push(hid::RAW_MOUSE_RELATIVE, 0, 0, 5);
    ScriptedMice::push(hid::RAW_MOUSE_RELATIVE, 1, 1, -3);
    ScriptedMice::push(hid::RAW_MOUSE_BUTTON, 1, 1, 1);
    ScriptedMice::push(hid::RAW_MOUSE_SCROLL, 1, 0, -1);
    ScriptedMice::push(hid::RAW_MOUSE_RELATIVE, 9, 0, 50); // past the count: ignored
    beginTick();
    EXPECT_EQ(mouse().getPadCount(), 2);
    EXPECT_TRUE(mouse().isPadConnected(0));
    EXPECT_TRUE(mouse().isPadConnected(1));
    EXPECT_FALSE(mouse().isPadConnected(2));
    EXPECT_EQ(mouse().getMouseState(0)->motionX, 5.0f) << "the cursor's motion is the sum of the mice";
    EXPECT_EQ(mouse().getMouseState(0)->motionY, -3.0f);
    EXPECT_EQ(mouse().getMouseState(2)->buttons[MouseDevice::RIGHT], ButtonState::Pressed);
    EXPECT_EQ(mouse().getMouseState(2)->wheel, -1.0f);
    endTick();
    EXPECT_TRUE(mouse().hasMultiplePads()) << "two connected mice";
    EXPECT_TRUE(mouse().isRemappable());

    // A second player's map: bindings pick their mouse by pad.
    m_input->addActionMap(std::make_unique<InputActionMap>(m_input.get(), 1, 0, 1), 1);
    tick();
    ScriptedMice::push(hid::RAW_MOUSE_RELATIVE, 1, 0, 7);
    beginTick();
    EXPECT_EQ(value(MouseDevice::X, 1), 7.0f);
    EXPECT_EQ(value(MouseDevice::X, 0), 0.0f);
    // The right button went down two ticks ago and no release was pushed, so it still reads 1.
    EXPECT_EQ(value(MouseDevice::RIGHT, 1), 1.0f);
    endTick();

    ScriptedMice::push(hid::RAW_MOUSE_DISCONNECT, 1, 0, 0);
    tick();
    EXPECT_FALSE(mouse().isPadConnected(1));
    EXPECT_FALSE(mouse().hasMultiplePads());
}

TEST_F(RawMouseTest, AClickWithinOnePollIsPressedForOneTick)
{
    // Press and release arrive in the same poll. If both were applied at once the click would be
    // lost, so the release shows one tick later: Pressed, Released, then Up.
    ScriptedMice::push(hid::RAW_MOUSE_BUTTON, 0, 0, 1);
    ScriptedMice::push(hid::RAW_MOUSE_BUTTON, 0, 0, 0);
    beginTick();
    EXPECT_EQ(mouse().getMouseState(1)->buttons[MouseDevice::LEFT], ButtonState::Pressed);
    endTick();
    beginTick();
    EXPECT_EQ(mouse().getMouseState(1)->buttons[MouseDevice::LEFT], ButtonState::Released);
    endTick();
    tick();
    EXPECT_EQ(mouse().getMouseState(1)->buttons[MouseDevice::LEFT], ButtonState::Up);
}

TEST_F(RawMouseTest, AChangedCountRestartsAndResetsTheMice)
{
    ScriptedMice::push(hid::RAW_MOUSE_BUTTON, 0, 0, 1);
    tick();
    EXPECT_EQ(mouse().getMouseState(1)->buttons[MouseDevice::LEFT], ButtonState::Held);
    ScriptedMice::mice = ScriptedMice::attached = 3;
    // No event is posted here, the tick itself notices the new count. The restart also clears the
    // held button, although no release was pushed.
    tick();
    EXPECT_EQ(mouse().getRawMouseCount(), 3);
    EXPECT_EQ(mouse().getMouseState(1)->buttons[MouseDevice::LEFT], ButtonState::Up);

    // The platform's device change does the same.
    ScriptedMice::mice = 1;
    irr::SEvent change{};
    change.EventType = irr::EET_USER_EVENT;
    // attached is still 3, so the count of 1 read below does not come from count(). There is no
    // tick in between either: post() itself brings the restart about.
    change.UserEvent.UserData1 = InputManager::kDeviceChangeEvent;
    post(change);
    EXPECT_EQ(mouse().getRawMouseCount(), 1);
}

} // namespace
