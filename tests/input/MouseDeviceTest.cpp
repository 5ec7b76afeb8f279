/*
 * Checks how mouse events and cursor positions become button states, wheel values and motion, and
 * when the cursor is hidden, recentred or left alone. Buttons and wheel come from events posted
 * before a tick; motion comes from comparing the cursor's position in the tick with the one known
 * before. Whether the cursor is taken depends on shared state that the tests set first: window
 * focus, the running state, the current device, the context queries and the open cursor requests.
 * A wrapper around the cursor control counts how often its position is asked for.
 */
#include "InputFixture.h"

#include "core/Settings.h"
#include "input/devices/GamepadDevice.h"

#include <ICursorControl.h>

#include <gtest/gtest.h>

namespace {

using test::InputTest;

class MouseTest : public InputTest
{
protected:
    InputBinding bind(irr::s32 code) { return InputBinding(&mouse(), 0, code); }
    irr::gui::ICursorControl* cursor() { return device()->getCursorControl(); }
};

TEST_F(MouseTest, ButtonEdgesFollowTheFrames)
{
    struct Step
    {
        std::vector<irr::EMOUSE_INPUT_EVENT> events;
        ButtonState state;
    } steps[] = {
        {{irr::EMIE_LMOUSE_PRESSED_DOWN}, ButtonState::Pressed},
        {{}, ButtonState::Held},
        {{irr::EMIE_LMOUSE_LEFT_UP}, ButtonState::Released},
        {{}, ButtonState::Up},
        // A click shorter than a frame is pressed for one tick and released in the next.
        {{irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP}, ButtonState::Pressed},
        {{}, ButtonState::Released},
        {{}, ButtonState::Up},
        // Down, up and down again before a tick: one press, still held.
        {{irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP, irr::EMIE_LMOUSE_PRESSED_DOWN}, ButtonState::Pressed},
        {{}, ButtonState::Held},
        {{irr::EMIE_LMOUSE_LEFT_UP}, ButtonState::Released},
        {{}, ButtonState::Up},
    };
    for (const Step& step : steps) {
        for (irr::EMOUSE_INPUT_EVENT kind : step.events)
            mouseEvent(kind);
        beginTick();
        EXPECT_EQ(mouse().getMouseState(0)->buttons[MouseDevice::LEFT], step.state);
        EXPECT_EQ(mouse().wasPressed(bind(MouseDevice::LEFT)), step.state == ButtonState::Pressed);
        EXPECT_EQ(mouse().getValue(bind(MouseDevice::LEFT)), step.state == ButtonState::Up ? 0.0f : 1.0f);
        // In the release tick both hold at once: getValue still gives 1 and isLeftButtonUp is
        // already true.
        EXPECT_EQ(mouse().isLeftButtonUp(), step.state == ButtonState::Up || step.state == ButtonState::Released);
        endTick();
    }
}

// The extra buttons are driven here by the state bits that a move event carries, without press or
// release events of their own. A set bit is a press and a cleared bit a release, so a later event
// with the bits at 0 lets the button go.
TEST_F(MouseTest, ExtraButtonsFollowTheStateBits)
{
    mouseEvent(irr::EMIE_MOUSE_MOVED, 0.0f, irr::EMBSM_EXTRA1);
    beginTick();
    EXPECT_TRUE(mouse().wasPressed(bind(MouseDevice::XBUTTON1)));
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::XBUTTON2)), 0.0f);
    endTick();
    mouseEvent(irr::EMIE_MOUSE_MOVED, 0.0f, 0);
    beginTick();
    EXPECT_EQ(mouse().getMouseState(0)->buttons[MouseDevice::XBUTTON1], ButtonState::Released);
    endTick();

    // Set and cleared within one frame: pressed in the tick, released in the next.
    mouseEvent(irr::EMIE_MOUSE_MOVED, 0.0f, irr::EMBSM_EXTRA2);
    mouseEvent(irr::EMIE_MOUSE_MOVED, 0.0f, 0);
    beginTick();
    EXPECT_TRUE(mouse().wasPressed(bind(MouseDevice::XBUTTON2)));
    endTick();
    beginTick();
    EXPECT_EQ(mouse().getMouseState(0)->buttons[MouseDevice::XBUTTON2], ButtonState::Released);
    endTick();
}

TEST_F(MouseTest, CtrlClickIsARightClickOnlyWhenTheSettingIsOn)
{
    // Without a Settings store the setting counts as off.
    key(irr::KEY_CONTROL, true);
    // Lets Control become held in a tick of its own, so that it is already down when the click
    // arrives.
    beginTick();
    endTick();
    mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN);
    beginTick();
    EXPECT_TRUE(mouse().wasLeftButtonPressed());
    EXPECT_FALSE(mouse().wasRightButtonPressed());
    endTick();
    mouseEvent(irr::EMIE_LMOUSE_LEFT_UP);
    tick();
    tick();
}

// One notch is paid out as a shrinking series: 40, then 24, each value 0.6 of the one before. Such
// a series adds up to 40 / (1 - 0.6) = 100. The last value must be exactly 0, so the tail is cut
// off at some point, and the tolerance of 0.3 covers what is lost there.
TEST_F(MouseTest, WheelNotchIsSmoothedOverTheFollowingTicks)
{
    mouseEvent(irr::EMIE_MOUSE_WHEEL, 1.0f);
    beginTick();
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::WHEEL)), 1.0f);
    EXPECT_TRUE(mouse().wasPressed(bind(MouseDevice::WHEEL_POS)));
    EXPECT_FALSE(mouse().wasPressed(bind(MouseDevice::WHEEL_NEG)));
    EXPECT_FLOAT_EQ(mouse().getValue(bind(MouseDevice::WHEEL_SMOOTHED)), 40.0f);
    endTick();

    beginTick();
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::WHEEL)), 0.0f);
    EXPECT_FLOAT_EQ(mouse().getValue(bind(MouseDevice::WHEEL_SMOOTHED)), 24.0f);
    endTick();
    float sum = 64.0f;
    for (int i = 0; i < 60; ++i) {
        beginTick();
        sum += mouse().getValue(bind(MouseDevice::WHEEL_SMOOTHED));
        endTick();
    }
    EXPECT_NEAR(sum, 100.0f, 0.3f);
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::WHEEL_SMOOTHED)), 0.0f);
}

// The hold fires in one tick and then stays quiet however long the button is kept down: none in
// the first 50 ticks, one in the next 100. Releasing the button arms it again.
TEST_F(MouseTest, MiddleHoldFiresOnceAfterASecond)
{
    auto countHoldTicks = [&](int ticks) {
        int fired = 0;
        for (int i = 0; i < ticks; ++i) {
            beginTick();
            if (mouse().wasPressed(bind(MouseDevice::MIDDLE_HOLD))) {
                ++fired;
                EXPECT_EQ(mouse().getValue(bind(MouseDevice::MIDDLE_HOLD)), 1.0f);
            }
            endTick();
        }
        return fired;
    };
    mouseEvent(irr::EMIE_MMOUSE_PRESSED_DOWN);
    EXPECT_EQ(countHoldTicks(50), 0);
    EXPECT_EQ(countHoldTicks(100), 1);
    mouseEvent(irr::EMIE_MMOUSE_LEFT_UP);
    tick();
    mouseEvent(irr::EMIE_MMOUSE_PRESSED_DOWN);
    EXPECT_EQ(countHoldTicks(150), 1);
}

TEST_F(MouseTest, PlayingRecentresTheHiddenCursorAndMeasuresTheMove)
{
    // 800 x 600: the middle is (400, 300).
    moveCursor(400, 300);
    tick();
    EXPECT_FALSE(cursor()->isVisible());

    moveCursor(560, 300); // relative x 0.7
    beginTick();
    EXPECT_EQ(mouse().getMotionX(), 160.0f);
    EXPECT_EQ(mouse().getMotionY(), 0.0f);
    EXPECT_EQ(cursor()->getPosition(), irr::core::position2di(400, 300));
    endTick();

    moveCursor(410, 290); // inside the middle band: measured from the middle
    beginTick();
    EXPECT_EQ(mouse().getMotionX(), 10.0f);
    EXPECT_EQ(mouse().getMotionY(), -10.0f);
    // The half axes give sizes without a sign: a motion of -10 reads as 10 on Y_NEG and 0 on
    // Y_POS.
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::Y_NEG)), 10.0f);
    EXPECT_EQ(mouse().getValue(bind(MouseDevice::Y_POS)), 0.0f);
    endTick();
}

TEST_F(MouseTest, WithoutFocusTheCursorIsNeitherHiddenNorHeld)
{
    m_focus->focused = false;
    moveCursor(560, 300);
    tick();
    EXPECT_TRUE(cursor()->isVisible());
    EXPECT_FALSE(mouse().isCursorClipped());
    EXPECT_EQ(cursor()->getPosition(), irr::core::position2di(560, 300));
}

TEST_F(MouseTest, LevelThatKeepsTheCursorNeverHidesOrHoldsIt)
{
    m_input->getContextQueries().levelKeepsCursor = [] { return true; };
    moveCursor(700, 500);
    tick();
    EXPECT_TRUE(cursor()->isVisible());
    EXPECT_FALSE(mouse().isCursorClipped());
    EXPECT_EQ(cursor()->getPosition(), irr::core::position2di(700, 500));

    // An open cursor request (a scope, a special camera) still takes it.
    mouse().requestCursor(true);
    tick();
    EXPECT_FALSE(cursor()->isVisible());
    mouse().requestCursor(false);
    // One release more than there were requests: the count must stop at 0, or the next request
    // would merely make up for the surplus.
    mouse().requestCursor(false);
    EXPECT_EQ(mouse().getCaptureRequests(), 0);
}

TEST_F(MouseTest, GamepadPlayerHidesTheCursorAndMouseUseRestoresIt)
{
    runState().runtimeActive = false; // in menus: the cursor shows while the mouse is in use
    moveCursor(123, 234);
    tick();
    EXPECT_TRUE(cursor()->isVisible());

    map().setCurrentDevice(m_input->getGamepad());
    tick();
    EXPECT_FALSE(cursor()->isVisible());
    // Moves the cursor behind the mouse device's back, so the final check can tell a restored
    // position from one that was simply never changed.
    cursor()->setPosition(400, 300); // the cursor drifts while hidden

    map().setCurrentDevice(&mouse());
    tick();
    EXPECT_TRUE(cursor()->isVisible());
    EXPECT_EQ(cursor()->getPosition(), irr::core::position2di(123, 234));
}

// Capture waits before it looks, so that input left over from opening it is not taken. The tick
// after the first move and the three in the loop find nothing, and the fifth does. Switching
// capture off and on starts the wait again and forgets the last binding, which is why the second
// half also needs four idle ticks.
TEST_F(MouseTest, CaptureTakesButtonsBeforeMotion)
{
    // The keyboard and mouse pair is captured through the keyboard, its remappable half.
    m_input->setCaptureMode(true);
    moveCursor(400, 300);
    tick();
    runState().runtimeActive = false; // a menu: the cursor moves freely
    InputBinding captured;
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_FALSE(m_input->getLastBinding(captured));
    moveCursor(400, 280); // moving up, on the fifth tick: the first on which capture looks
    tick();
    ASSERT_TRUE(m_input->getLastBinding(captured));
    EXPECT_EQ(captured.device, &mouse());
    // This is the opposite of reading motion, where an upward move gives its value on Y_NEG.
    EXPECT_EQ(captured.buttonIndex, MouseDevice::Y_POS); // up is captured as the positive half

    m_input->setCaptureMode(false);
    m_input->setCaptureMode(true);
    mouseEvent(irr::EMIE_RMOUSE_PRESSED_DOWN);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_FALSE(m_input->getLastBinding(captured));
    moveCursor(450, 280); // a button wins over motion
    tick();
    ASSERT_TRUE(m_input->getLastBinding(captured));
    EXPECT_EQ(captured.buttonIndex, MouseDevice::RIGHT);
}

} // namespace

namespace {

// The null device's cursor control, counting the questions that would each be a round trip to
// the X server.
class CountingCursor : public irr::gui::ICursorControl
{
public:
    // Does not own the real control, which must outlive this wrapper. Calls are passed on
    // unchanged; the two position getters also add to the same counter, so a total of 1 means one
    // question of either kind.
    explicit CountingCursor(irr::gui::ICursorControl* real) : m_real(real) {}
    void setVisible(bool visible) override { m_real->setVisible(visible); }
    bool isVisible() const override { return m_real->isVisible(); }
    void setPosition(const irr::core::position2df& pos) override { m_real->setPosition(pos); }
    void setPosition(irr::f32 x, irr::f32 y) override { m_real->setPosition(x, y); }
    void setPosition(const irr::core::position2di& pos) override { m_real->setPosition(pos); }
    void setPosition(irr::s32 x, irr::s32 y) override { m_real->setPosition(x, y); }
    const irr::core::position2di& getPosition() override
    {
        ++reads;
        return m_real->getPosition();
    }
    irr::core::position2df getRelativePosition() override
    {
        ++reads;
        return m_real->getRelativePosition();
    }
    void setReferenceRect(irr::core::recti* rect) override { m_real->setReferenceRect(rect); }

    int reads = 0;

private:
    irr::gui::ICursorControl* m_real;
};

// Each frame asks where the cursor is once, whether the cursor is free, recentred for mouse
// look, kept inside the window, hidden or shown again; the device's own moves are not asked
// back, and the motion comes out as before.
TEST_F(MouseTest, TheCursorIsAskedOncePerFrame)
{
    CountingCursor counting(cursor());
    mouse().setCursorControl(&counting);
    bool blocked = false;
    m_input->getContextQueries().isScreenBlockingGame = [&blocked] { return blocked; };
    // The test moves the real cursor directly and the device sees the wrapper, so the test's own
    // calls are not counted. The tick after it makes (400, 300) the known position that the first
    // row is measured from.
    cursor()->setPosition(400, 300);
    tick();
    // Motion is the new position minus the one the row above left. Playing gives 560 - 400 = 160,
    // then 410 - 400 = 10 without recentring. In touch mode 797 is first pulled in to 760, so the
    // motion is 760 - 410 = 350. Opening a screen gives 100 - 760 = -360 and puts the cursor back
    // at (400, 300), from which the menu row gets 200 - 400 = -200. Rows cannot change places
    // without new numbers.
    struct Step
    {
        const char* what;
        bool running, blocked, mouseActive;
        int x, y;
        irr::f32 motionX;
        irr::core::position2di after;
    } steps[] = {
        {"playing: hidden and recentred", true, false, true, 560, 300, 160.0f, {400, 300}},
        {"in the middle band", true, false, true, 410, 300, 10.0f, {410, 300}},
        {"touch mode: kept inside the window", true, false, false, 797, 300, 350.0f, {760, 300}},
        {"a screen opens: shown where it was hidden", true, true, true, 100, 100, -360.0f, {400, 300}},
        {"in menus: free", false, false, true, 200, 200, -200.0f, {200, 200}},
        {"playing again", true, false, true, 100, 100, -100.0f, {400, 300}},
    };
    for (const Step& step : steps) {
        runState().runtimeActive = step.running;
        blocked = step.blocked;
        mouse().setMouseInputActive(step.mouseActive);
        cursor()->setPosition(step.x, step.y);
        // Cleared just before beginTick and checked right after it, so the count covers that call
        // alone and not the position queries that follow.
        counting.reads = 0;
        beginTick();
        EXPECT_EQ(counting.reads, 1) << step.what;
        EXPECT_EQ(mouse().getMotionX(), step.motionX) << step.what;
        EXPECT_EQ(cursor()->getPosition(), step.after) << step.what;
        EXPECT_EQ(mouse().getCursorPosition(), step.after) << step.what;
        endTick();
    }
    runState().runtimeActive = true;
}

} // namespace
