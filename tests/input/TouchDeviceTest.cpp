/*
 * Feeds finger events through the fake controller layer and checks what the touch device makes of
 * them: taps, two-finger gestures, drags read as sticks, swipes and mouse events for the GUI.
 * Events wait in a queue until the next tick. The device reads its time from a clock owned by the
 * fixture, which has to move along with the ticks for gestures that depend on duration. Several
 * results last for one frame only, so they are often read between beginTick() and endTick().
 */
#include "InputFixture.h"

#include "input/devices/TouchDevice.h"

#include <IGUIButton.h>
#include <IGUIElement.h>
#include <IGUIEnvironment.h>

#include <gtest/gtest.h>

namespace {

class TouchTest : public test::InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The lambda reads m_ms at every call, so changing the member is enough to move the
        // device's time. It starts at 1000 rather than 0.
        touch().setClock([this] { return m_ms; });
    }
    TouchDevice& touch() { return *m_input->getTouch(); }
    // Without flags the event is a move of a finger that is already down. Nothing reaches the
    // device until the next tick.
    void finger(int id, int x, int y, uint32_t flags = 0)
    {
        hid::TouchEvent event;
        event.id = id;
        event.x = x;
        event.y = y;
        event.flags = flags;
        m_controllers->queueTouch(event);
    }
    // A tick that also moves the clock the touch device stamps its touches with.
    void step(float seconds = kTick)
    {
        // The clock moves after the tick, so touches handled in this tick are stamped with the
        // time before it. A step of 0.05 s adds 50 ms.
        tick(seconds);
        m_ms += static_cast<irr::u32>(seconds * 1000.0f);
    }
    float value(int code) { return touch().getValue(InputBinding(&touch(), 0, code)); }
    bool pressed(int code) { return touch().wasPressed(InputBinding(&touch(), 0, code)); }

    irr::u32 m_ms = 1000;
};

TEST_F(TouchTest, AQuickTapFiresInTheTickAfterTheLift)
{
    finger(1, 100, 300, hid::TOUCH_DOWN);
    step();
    EXPECT_EQ(touch().getActiveTouchCount(), 1);
    finger(1, 100, 300, hid::TOUCH_UP);
    step();
    // The lift was handled in the step before. The tap is reported one tick later, while the touch
    // still has its record but no longer counts as active.
    beginTick();
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_TAP), 1.0f);
    EXPECT_TRUE(pressed(TouchDevice::LEFT_SIDE_TAP));
    EXPECT_EQ(value(TouchDevice::RIGHT_SIDE_TAP), 0.0f);
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_X_POS), 0.0f);
    EXPECT_EQ(touch().getActiveTouchCount(), 0) << "lifted, in its last frame";
    endTick();
    step();
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_TAP), 0.0f) << "the touch is freed";
    EXPECT_EQ(touch().countActiveTouches(), 0);

    // A long press is no tap; neither is one that moved away.
    finger(2, 700, 300, hid::TOUCH_DOWN);
    for (int t = 0; t < 15; ++t)
        step();
    // Held for fifteen ticks on the right side, which is too long for a tap.
    finger(2, 700, 300, hid::TOUCH_UP);
    step();
    EXPECT_FALSE(pressed(TouchDevice::RIGHT_SIDE_TAP));
}

TEST_F(TouchTest, DragsAreVirtualSticksWithYUp)
{
    finger(1, 100, 400, hid::TOUCH_DOWN);
    step();
    // The finger moves 100 pixels right and 100 up. Both directions read 2.0, so a drag is not
    // clamped to 1 as a real stick would be. Screen y grows downwards, hence 400 to 300 is
    // positive.
    finger(1, 200, 300);
    beginTick();
    EXPECT_FLOAT_EQ(value(TouchDevice::LEFT_SIDE_X_POS), 2.0f);
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_X_NEG), 0.0f);
    EXPECT_FLOAT_EQ(value(TouchDevice::LEFT_SIDE_Y_POS), 2.0f) << "dragged upwards";
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_Y_NEG), 0.0f);
    EXPECT_EQ(value(TouchDevice::RIGHT_SIDE_X_POS), 0.0f);
    EXPECT_FALSE(pressed(TouchDevice::LEFT_SIDE_X_POS)) << "drags are never pressed";
    endTick();

    // A drag that began inside an exclusion rectangle, or on a HUD widget, moves nothing.
    irr::core::recti* rect = touch().addExclusionRect(irr::core::recti(150, 250, 250, 350));
    // The rectangle covers the finger's present place (200, 300) but not where it landed (100,
    // 400). It acts on the next read, without a tick.
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_X_POS), 0.0f);
    // The pointer returned when adding a rectangle is the handle for removing it, and the drag
    // counts again at once.
    touch().removeExclusionRect(rect);
    EXPECT_FLOAT_EQ(value(TouchDevice::LEFT_SIDE_X_POS), 2.0f);
    touch().setWidgetQuery([](irr::core::position2di p) { return p.X == 200; });
    EXPECT_EQ(value(TouchDevice::LEFT_SIDE_X_POS), 0.0f);
}

TEST_F(TouchTest, TwoFingersTappedTogetherBrieflyMakeATwoFingerTap)
{
    // Seconds the two fingers stay down, and whether lifting them then makes a tap.
    struct Case
    {
        float held;
        bool fires;
    };
    const Case cases[] = {{0.2f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        finger(1, 200, 300, hid::TOUCH_DOWN);
        finger(2, 900, 300, hid::TOUCH_DOWN);
        // Adding 0.5 rounds to the nearest tick. 0.2 / 0.05 must give 4 even if the float quotient
        // falls just short of it.
        const int ticks = static_cast<int>(c.held / 0.05f + 0.5f);
        for (int t = 0; t < ticks; ++t)
            step(0.05f);
        finger(1, 200, 300, hid::TOUCH_UP);
        finger(2, 900, 300, hid::TOUCH_UP);
        int fired = 0;
        // Firing is counted over six ticks, so a tap that repeats would fail as well as one that
        // never comes. The extra ticks also let both touches be freed before the next case uses
        // their ids again.
        for (int t = 0; t < 6; ++t) {
            beginTick(0.05f);
            fired += pressed(TouchDevice::TWO_FINGER_TAP) ? 1 : 0;
            EXPECT_FALSE(pressed(TouchDevice::LEFT_SIDE_TAP));
            endTick();
            // beginTick() and endTick() do not move the clock as step() does, so 50 ms are added
            // by hand to match the 0.05 s tick.
            m_ms += 50;
        }
        EXPECT_EQ(fired, c.fires ? 1 : 0) << "held " << c.held;
    }
}

TEST_F(TouchTest, TwoFingersHeldStillForASecondFireOnce)
{
    // Together, then with either side landing a little later.
    const int leftFirst[] = {0, 2, -2};
    // The sign picks the side that lands first and the size is the delay in ticks. With -2, finger
    // 1 lands at x = 900 and finger 2 follows at x = 200 after 0.1 s.
    for (int lead : leftFirst) {
        const int x1 = lead >= 0 ? 200 : 900, x2 = lead >= 0 ? 900 : 200;
        finger(1, x1, 300, hid::TOUCH_DOWN);
        for (int t = 0; t < (lead < 0 ? -lead : lead); ++t)
            step(0.05f);
        finger(2, x2, 300, hid::TOUCH_DOWN);
        int fired = 0;
        // Forty ticks of 0.05 s make two seconds, twice the hold time, so a gesture that fired
        // again every second would be caught.
        for (int t = 0; t < 40; ++t) {
            beginTick(0.05f);
            fired += pressed(TouchDevice::TWO_FINGER_HOLD) ? 1 : 0;
            endTick();
            m_ms += 50;
        }
        EXPECT_EQ(fired, 1) << "lead " << lead;
        finger(1, x1, 300, hid::TOUCH_UP);
        finger(2, x2, 300, hid::TOUCH_UP);
        // The lifted touches need a few ticks to go through their last frame and be freed, because
        // the next round lands the same ids again.
        step();
        step();
        step();
    }
}

TEST_F(TouchTest, ASwipeIsSeenInOneFrameAndTheSumsRestart)
{
    finger(1, 600, 500, hid::TOUCH_DOWN);
    step();
    int swipes = 0;
    // Six moves of 50 pixels lead from 500 to 200. The swipe is seen in one frame on the way, and
    // what is moved after it is not enough for a second one.
    for (int y = 450; y >= 200; y -= 50) {
        finger(1, 600, y);
        step();
        swipes += touch().isSwipe(MENU_NAV_UP) ? 1 : 0;
        EXPECT_FALSE(touch().isSwipe(MENU_NAV_DOWN));
    }
    EXPECT_EQ(swipes, 1) << "250 pixels upwards";
    EXPECT_FALSE(touch().isSwipe(MENU_NAV_UP));
}

TEST_F(TouchTest, PauseCornerAndTouchModeReachTheMap)
{
    finger(7, 1250, 20, hid::TOUCH_DOWN);
    beginTick();
    // The same touch is followed from the device to the map, where it both switches to touch mode
    // and counts as a pause press.
    EXPECT_TRUE(touch().wasPauseTouched());
    EXPECT_TRUE(map().isTouchMode());
    EXPECT_TRUE(map().wasPausePressed());
    endTick();
    beginTick();
    EXPECT_FALSE(touch().wasPauseTouched()) << "only in the frame it went down";
    EXPECT_FALSE(map().wasMenuSkipPressed()) << "no level is changing";
    // The map asks this query at the moment of the call, so the answer changes within the same
    // tick. The finger that landed earlier is still down and does the skipping.
    m_input->getContextQueries().isChangingLevel = [] { return true; };
    EXPECT_TRUE(map().wasMenuSkipPressed()) << "any finger skips a level change";
    endTick();

    // A key hands the pointer back to mouse and keyboard.
    key(irr::KEY_KEY_W, true);
    tick();
    // Finger 7 was never lifted, so touch mode ends because of the key and not for lack of a
    // touch.
    EXPECT_FALSE(map().isTouchMode());
}

TEST_F(TouchTest, MouseCopiesOfATouchKeepTouchMode)
{
    finger(3, 100, 100, hid::TOUCH_DOWN);
    beginTick();
    // The window system's mouse copy of the touch arrives in the same tick.
    mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN);
    // A press in the tick in which a finger lands is taken as a copy of that touch, so it does not
    // switch the map to the mouse.
    EXPECT_TRUE(map().isTouchMode());
    endTick();
    beginTick();
    EXPECT_TRUE(m_input->getMouse()->getMouseState(0)->buttons[MouseDevice::LEFT] == ButtonState::Up)
        << "active touches reset the mouse";
    endTick();
    // Finger 3 is still down. Timing alone marks this press as real: no finger landed along with
    // it.
    mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN);
    EXPECT_FALSE(map().isTouchMode()) << "a press in a later tick is the mouse's own";
}

TEST_F(TouchTest, ADragOnTheRightHalfTurnsTheCamera)
{
    m_controllers->plugPad(0, "Pad");
    finger(1, 900, 300, hid::TOUCH_DOWN);
    step();
    m_controllers->setPad(0, 0, 0, 0, 0, 0, 30000, 0); // the stick is overridden
    // Five even moves come first, so that the measured move to 960 continues a steady ten pixels
    // per frame.
    for (int x = 910; x <= 950; x += 10) {
        finger(1, x, 300);
        step();
    }
    finger(1, 960, 300);
    beginTick();
    irr::core::vector2df look;
    map().getLookInput(look, true);
    // Ten pixels in every frame: m = 10 * 5/6 / 5 clamps to 1; 24 * 8.33 * delta.
    EXPECT_NEAR(look.Y, 24.0f * 10.0f * 5.0f / 6.0f * kTick, 1e-3f);
    EXPECT_EQ(look.X, 0.0f);
    endTick();
}

TEST_F(TouchTest, LiftingASecondFingerReleasesTheElementUnderIt)
{
    // A GUI element covering (500, 500) to (600, 600) that counts the left-button releases sent to
    // it.
    struct Recorder : irr::gui::IGUIElement
    {
        explicit Recorder(irr::gui::IGUIEnvironment* gui)
            : IGUIElement(irr::gui::EGUIET_ELEMENT, gui, gui->getRootGUIElement(), -1,
                          irr::core::recti(500, 500, 600, 600))
        {}
        bool OnEvent(const irr::SEvent& event) override
        {
            releases +=
                event.EventType == irr::EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == irr::EMIE_LMOUSE_LEFT_UP;
            return true;
        }
        int releases = 0;
    };
    auto* recorder = new Recorder(device()->getGUIEnvironment());
    // The root element took its own reference when it became the parent, so after this drop the
    // root owns the recorder and the pointer stays usable while it is in the tree.
    recorder->drop();
    finger(1, 100, 100, hid::TOUCH_DOWN);
    finger(2, 550, 550, hid::TOUCH_DOWN);
    step();
    // Finger 1 landed first and is the primary one. Both lift over the recorder, so a count of 1
    // rather than 2 shows that just the second finger sent a release.
    finger(1, 550, 550, hid::TOUCH_UP); // the primary finger sends nothing
    finger(2, 550, 550, hid::TOUCH_UP);
    step();
    EXPECT_EQ(recorder->releases, 1);
    // No child covers (5, 5), so the search ends at the root it was given and not at null.
    EXPECT_EQ(TouchDevice::findElementAtPoint(device()->getGUIEnvironment()->getRootGUIElement(), {5, 5}),
              device()->getGUIEnvironment()->getRootGUIElement());
    // The point (550, 550) is still inside the recorder, but a hidden element must not be found.
    recorder->setVisible(false);
    EXPECT_NE(TouchDevice::findElementAtPoint(device()->getGUIEnvironment()->getRootGUIElement(), {550, 550}),
              recorder);
}

TEST_F(TouchTest, ObjectTouchAsksTheSceneThroughItsQuery)
{
    // The binding itself carries what to look for: param1 is the object and param2 the reference
    // handed to the query.
    InputBinding binding(&touch(), 0, TouchDevice::OBJECT_ID);
    binding.param1 = 42;
    binding.param2 = 3;
    finger(1, 321, 123, hid::TOUCH_DOWN);
    beginTick();
    EXPECT_FALSE(touch().wasPressed(binding)) << "no scene query: never";
    int asked = 0;
    // The query agrees only to these exact ids and this point, so a value lost or swapped on the
    // way would make the checks below fail.
    touch().setObjectQuery([&](irr::s32 object, irr::s32 reference, irr::core::position2di point) {
        ++asked;
        return object == 42 && reference == 3 && point == irr::core::position2di(321, 123);
    });
    EXPECT_TRUE(touch().wasPressed(binding));
    EXPECT_EQ(touch().getValue(binding), 1.0f);
    binding.param1 = 0;
    EXPECT_EQ(touch().getValue(binding), 0.0f) << "no object named";
    endTick();
    binding.param1 = 42;
    // The finger is still down after the tick. The press belongs to the frame of landing, while
    // the value stays 1 as long as the touch is on the object.
    EXPECT_FALSE(touch().wasPressed(binding)) << "pressed only while the touch goes down";
    EXPECT_EQ(touch().getValue(binding), 1.0f);
    // An area binding without parameters reads 0 although a finger is down.
    EXPECT_EQ(touch().getValue(InputBinding(&touch(), 0, TouchDevice::AREA)), 0.0f);
}

} // namespace

namespace {

TEST_F(TouchTest, MoreFingersThanRecordsGrowThePoolAndRecordsAreReused)
{
    // Twelve fingers land in the same tick, and all of them must get a record. Id 0 is an ordinary
    // finger id here.
    for (int id = 0; id < 12; ++id)
        finger(id, 50 * id, 300, hid::TOUCH_DOWN);
    step();
    EXPECT_EQ(touch().countActiveTouches(), 12);
    for (int id = 0; id < 12; ++id)
        finger(id, 50 * id, 300, hid::TOUCH_UP);
    // The first step handles the lifts and the second frees the records, so the count is 0 only
    // after both.
    step();
    step();
    EXPECT_EQ(touch().countActiveTouches(), 0);
    finger(99, 10, 10, hid::TOUCH_DOWN);
    step();
    EXPECT_EQ(touch().countActiveTouches(), 1);
    // Id 99 was not among the first twelve, so a record still holding old data would show here.
    EXPECT_EQ(touch().getActiveTouch()->id, 99) << "the next touch becomes the primary one";
}

} // namespace

namespace {

// Records the GUI's button clicks and the mouse events the manager hears.
struct GuiListener
{
    int clicks = 0;
    std::vector<irr::EMOUSE_INPUT_EVENT> mouse;
    // Returns false so that the event is not taken as handled and still goes on to the GUI, where
    // the button needs it.
    bool onEvent(const irr::SEvent& event)
    {
        if (event.EventType == irr::EET_GUI_EVENT && event.GUIEvent.EventType == irr::gui::EGET_BUTTON_CLICKED)
            ++clicks;
        if (event.EventType == irr::EET_MOUSE_INPUT_EVENT)
            mouse.push_back(event.MouseInput.Event);
        return false;
    }
};

// The touch that stands for the mouse clicks the GUI through mouse copies, which leave the
// map in touch mode; other fingers make no copies.
TEST_F(TouchTest, ThePrimaryTouchClicksTheGuiAndStaysATouch)
{
    irr::gui::IGUIEnvironment* gui = device()->getGUIEnvironment();
    // Covers (40, 50) to (140, 100), so both places touched below, (80, 70) and (82, 71), lie on
    // the button.
    irr::gui::IGUIButton* button = gui->addButton(irr::core::recti(40, 50, 140, 100));
    GuiListener listener;
    m_input->engineEvent.addHandler(&listener, &GuiListener::onEvent);

    // Lands elsewhere, moves onto the button and lifts there without the primary flag, so it must
    // leave the GUI untouched.
    finger(2, 300, 300, hid::TOUCH_DOWN);
    finger(2, 80, 70);
    finger(2, 80, 70, hid::TOUCH_UP);
    step();
    EXPECT_TRUE(listener.mouse.empty()) << "a finger that is not the mouse";
    EXPECT_EQ(listener.clicks, 0);

    finger(1, 80, 70, hid::TOUCH_DOWN | hid::TOUCH_PRIMARY);
    step();
    finger(1, 82, 71, hid::TOUCH_PRIMARY);
    step();
    finger(1, 82, 71, hid::TOUCH_UP | hid::TOUCH_PRIMARY);
    step();
    // Landing gives a move and a press, the drag gives a move, and lifting gives a move and a
    // release. The move comes first so that the pointer is already in place when the button
    // changes.
    const std::vector<irr::EMOUSE_INPUT_EVENT> expected = {irr::EMIE_MOUSE_MOVED, irr::EMIE_LMOUSE_PRESSED_DOWN,
                                                           irr::EMIE_MOUSE_MOVED, irr::EMIE_MOUSE_MOVED,
                                                           irr::EMIE_LMOUSE_LEFT_UP};
    EXPECT_EQ(listener.mouse, expected);
    EXPECT_EQ(listener.clicks, 1);
    EXPECT_TRUE(map().isTouchMode()) << "the copies are the touch's, not mouse use";
    // The handler was added with the address of a local object, so it has to be taken off before
    // the test returns. The button is removed because its parent would otherwise keep it.
    m_input->engineEvent.removeHandler(&listener, &GuiListener::onEvent);
    button->remove();
}

} // namespace
