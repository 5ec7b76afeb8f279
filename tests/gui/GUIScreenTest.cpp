/*
 * Tests the screen itself: its size and scale, opening and closing, back and click events, focus,
 * background fit, cursor, list repeat and clean-up. Where transitions or being active matter, the
 * screen is pushed to the manager and then advanced by ticks, since a state asked for by a push or
 * an outro is completed only at the end of a tick. Two helper types stand in as parent and as
 * focused widget, and record what the screen passes to them. The last test runs on a bare device
 * without a manager, to fix the answers a lone screen gives.
 */
#include "GUIFixture.h"
#include "common/NullDeviceTest.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "input/EventKeyCode.h"

#include <IGUIButton.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using irr::core::recti;
using test::GUITest;

// Puts a menu code into an ordinary key press. The event is zeroed first, so Shift, Control and
// the character carry no stray values.
irr::SEvent menuCode(irr::u32 code)
{
    irr::SEvent e{};
    e.EventType = irr::EET_KEY_INPUT_EVENT;
    setEventKeyCode(e.KeyInput, code);
    e.KeyInput.PressedDown = true;
    return e;
}

// Passes everything on and counts what reached it.
struct Catcher : GUIScreen
{
    using GUIScreen::GUIScreen;
    bool OnEvent(const irr::SEvent&) override
    {
        ++reached;
        // Always true, so the result of a child's OnEvent tells whether the event was passed up to
        // here.
        return true;
    }
    int reached = 0;
};

// Remembers what the screen told it about the focus.
struct FocusProbe : GUIImage, GUIFocusable
{
    using GUIImage::GUIImage;
    void onFocusLost(irr::gui::IGUIElement*) override { log.push_back("lost"); }
    void setPreviousElement(irr::gui::IGUIElement* previous) override
    {
        log.push_back(previous ? "previous" : "no previous");
    }
    void onFocusGained() override { log.push_back("gained"); }
    // One list for all three notices, so their order can be checked as well as their number.
    std::vector<std::string> log;
};

using GUIScreenTest = GUITest;

TEST_F(GUIScreenTest, AnOffscreenScreenHasTheSurfaceSizeAndUnscaledPixels)
{
    // Set before either screen is made: the offscreen one must ignore it, the window one must
    // follow it.
    runState().screenHeight = 720;
    // The layer current at creation decides what kind of screen it is. It goes back to 0 before
    // the window screen is made.
    m_screens->setCurrentLayer(1);
    GUIScreen* offscreen = makeScreen("Offscreen");
    m_screens->setCurrentLayer(0);
    EXPECT_EQ(offscreen->getRelativePosition(), recti(0, 0, 1920, 1080));
    EXPECT_EQ(offscreen->scaled(51), 51);
    EXPECT_EQ(offscreen->getReferenceWidth(), 1920);
    GUIScreen* window = makeScreen("Window");
    EXPECT_EQ(window->getRelativePosition(), recti(0, 0, 1280, 720));
}

TEST_F(GUIScreenTest, TransitionsRunOnTheEndOfTick)
{
    GUIScreen* s = makeScreen("S");
    // With no intro time a single tick takes the screen from opening to shown.
    s->setIntroDuration(0.0f);
    // The screen must survive closing, because it is reopened below.
    s->setDeleteOnClose(false);
    m_screens->pushScreen(s, nullptr);
    EXPECT_TRUE(s->isOpening());
    screenTick();
    EXPECT_TRUE(s->isShown());
    EXPECT_FLOAT_EQ(s->getTransitionAlpha(), 1.0f);

    s->setOutroDuration(0.1f);
    s->startOutro(0.1f);
    screenTick();
    screenTick();
    const float progress = s->getOutroProgress();
    EXPECT_GT(progress, 0.0f);
    s->startOutro(5.0f); // a closing screen keeps its running outro
    EXPECT_FLOAT_EQ(s->getOutroProgress(), progress);

    // Activation during the outro: a named close action keeps it closing, none reopens it.
    s->setCloseAction("Resume");
    // The outro is still running, and the close action named above makes activate leave it alone.
    s->activate();
    EXPECT_TRUE(s->isClosing());
    s->setCloseAction("");
    s->activate();
    EXPECT_TRUE(s->isOpening());
    // Reopening starts the intro from zero and does not carry on from where the outro stood.
    EXPECT_FLOAT_EQ(s->getIntroProgress(), 0.0f);
}

TEST_F(GUIScreenTest, ClosingWithDeleteOnClosePopsForDeletion)
{
    GUIScreen* s = makeScreen("S");
    s->setIntroDuration(0.0f);
    s->setOutroDuration(0.0f);
    m_screens->pushScreen(s, nullptr);
    screenTick();
    s->startOutro(0.0f);
    screenTick();
    EXPECT_EQ(s->getTransitionState(), GUIScreen::Closed);
    // Deletion is only scheduled here, so s can still be read after the tick that closed it and
    // took it off the stack.
    EXPECT_TRUE(m_screens->isDeferredDelete(s));
    EXPECT_TRUE(m_screens->getStack(0).empty());
}

TEST_F(GUIScreenTest, BackAndActionCodesOnlyActOnTheActiveShownScreen)
{
    // Sits between the root and the screen, so an event the screen passes on is counted here.
    auto* parent = new Catcher(env(), root(), nullptr, -1, recti(0, 0, 1, 1));
    parent->drop();
    auto* s = new GUIScreen(env(), parent, nullptr, -1, recti(0, 0, 1, 1));
    s->drop();
    int backs = 0;
    s->onBackCallback = [&backs](GUIScreen*) { ++backs; };
    // Long enough for the first back event to arrive while the screen is still opening. The twenty
    // ticks below outlast it.
    s->setIntroDuration(0.2f);
    m_screens->pushScreen(s, nullptr);

    // Still opening: nothing at screen level, the parent hears it.
    EXPECT_TRUE(s->OnEvent(menuCode(MENU_NAV_BACK)));
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(parent->reached, 1);
    for (int i = 0; i < 20; ++i)
        screenTick();
    ASSERT_TRUE(s->isShown());
    EXPECT_TRUE(s->OnEvent(menuCode(MENU_NAV_BACK)));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(parent->reached, 2); // handling back does not stop the event

    s->setBackEnabled(false);
    // With back disabled the event is neither acted on nor passed up: the result is false and the
    // parent's count stays at 2.
    EXPECT_FALSE(s->OnEvent(menuCode(MENU_NAV_BACK)));
    EXPECT_EQ(parent->reached, 2);

    s->createBackButton();
    s->createActionButton(L"$InputMenuToggle Open $InputMenuBack");
    ASSERT_NE(s->getActionButton(), nullptr);
    EXPECT_EQ(s->getActionButton()->getLabelText()->getSourceText(), L"$InputMenuToggle Open $InputMenuBack")
        << "the prompt's words keep their input glyphs";
    EXPECT_EQ(s->getBackButton()->getLabelText()->getSourceText(), L"$InputMenuBack Back");
    irr::SEvent click{};
    click.EventType = irr::EET_GUI_EVENT;
    // A click arrives as a GUI event that names its sender, and the screen goes by that. It ends
    // in the same callback as the menu code, so backs goes from 1 to 2.
    click.GUIEvent.Caller = s->getBackButton();
    click.GUIEvent.EventType = irr::gui::EGET_BUTTON_CLICKED;
    EXPECT_TRUE(s->OnEvent(click));
    EXPECT_EQ(backs, 2);
}

TEST_F(GUIScreenTest, FocusMovesWithNotices)
{
    GUIScreen* s = makeScreen("S");
    auto* a = new FocusProbe(env(), s, -1, recti(0, 0, 1, 1));
    auto* b = new FocusProbe(env(), s, -1, recti(0, 0, 1, 1));
    a->drop();
    b->drop();
    s->setFocusedElement(a);
    s->setFocusedElement(b);
    // Nothing had the focus before a, hence "no previous". The previous element is announced
    // before the gain, and the loss comes when b takes over.
    EXPECT_EQ(a->log, std::vector<std::string>({"no previous", "gained", "lost"}));
    EXPECT_EQ(b->log, std::vector<std::string>({"previous", "gained"}));
    // Focusing the focused element again: no loss, no previous.
    s->setFocusedElement(b);
    EXPECT_EQ(b->log, std::vector<std::string>({"previous", "gained", "no previous", "gained"}));
    EXPECT_EQ(s->getFocusedElement(), b);

    // A focused widget taken away meanwhile is still there when the screen re-applies its focus.
    b->remove();
    s->activate();
    EXPECT_EQ(s->getFocusedElement(), b);
    EXPECT_EQ(b->log.back(), "gained");
    // Makes the screen let go of b, which may be freed by this. Nothing may use b afterwards.
    s->setFocusedElement(nullptr);
}

TEST_F(GUIScreenTest, BackgroundKeepsThePictureAspect)
{
    runState().screenWidth = 1920;
    runState().screenHeight = 1080;
    GUIScreen* s = makeScreen("S");
    // A square picture is fitted to the height: 1080 x 1080, with (1920 - 1080) / 2 = 420 left
    // free on each side.
    EXPECT_EQ(s->backgroundRect({1000, 1000}), recti(420, 0, 1500, 1080));
    runState().screenWidth = 2560;
    GUIScreen* wide = makeScreen("Wide");
    // Here the picture fills the width: 2560 / 1920 x 1080 = 1440 high, which is 360 too much, so
    // 180 hangs over at the top and at the bottom.
    EXPECT_EQ(wide->backgroundRect({1920, 1080}), recti(0, -180, 2560, 1260));
}

TEST_F(GUIScreenTest, TheCursorComesFromTheLastMouseEventOrTheMouse)
{
    GUIScreen* s = makeScreen("S");
    moveCursor(30, 40);
    tick();
    EXPECT_EQ(s->getCursorPosition(false), irr::core::position2di(30, 40));
    // A screen no mouse event reached asks the mouse.
    GUIScreen* fresh = makeScreen("Fresh");
    EXPECT_EQ(fresh->getCursorPosition(false), mouse().getPosition());
    irr::SEvent move{};
    move.EventType = irr::EET_MOUSE_INPUT_EVENT;
    move.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    move.MouseInput.X = 7;
    move.MouseInput.Y = 9;
    // Given to the screen directly while the mouse device is still elsewhere, so 7, 9 can come
    // only from the event.
    s->OnEvent(move);
    EXPECT_EQ(s->getCursorPosition(false), irr::core::position2di(7, 9));
}

TEST_F(GUIScreenTest, AHeldListActionRepeatsAfterAQuarterSecond)
{
    GUIScreen* s = makeScreen("List");
    std::vector<int> steps; // the ticks at which the list moved
    key(irr::KEY_DOWN, true);
    for (int t = 0; t < 40; ++t) {
        m_clock.setFrameDelta(0.02f);
        beginTick(0.02f);
        // Asked once per tick, between its begin and end. The interval of 0.1 s is five ticks of
        // 0.02 s, hence the steps from 17 to 22 and on. The delay of 0.25 s ends between ticks 12
        // and 13, and the first repeat comes one interval after that, not at once.
        if (s->scrollInput(0, InputActionMap::MENU_DOWN, 0.1f))
            steps.push_back(t);
        endTick();
    }
    // The press, then from 0.25 s held one step every 0.1 s.
    EXPECT_EQ(steps, std::vector<int>({0, 17, 22, 27, 32, 37}));
    key(irr::KEY_DOWN, false);
    tick();
    m_clock.setFrameDelta(0.02f);
    beginTick(0.02f);
    EXPECT_FALSE(s->scrollInput(0, InputActionMap::MENU_DOWN, 0.1f));
    endTick();
    EXPECT_FALSE(s->scrollInput(2, InputActionMap::MENU_DOWN, 0.1f));
}

TEST_F(GUIScreenTest, AGoneScreenLeavesNoHandlerBehindEvenAfterTheInputManagerChanged)
{
    // Counted before the screen exists, so handlers that the fixture added do not disturb the
    // comparison.
    const std::uint64_t inputBefore = m_input->deviceChanged.getHandlerCount();
    const std::uint64_t tickBefore = runState().endOfTick.getHandlerCount();
    GUIScreen* s = makeScreen("S");
    EXPECT_EQ(m_input->deviceChanged.getHandlerCount(), inputBefore + 1);
    // The screen goes away while no instance is set, so it must unregister from the manager it
    // signed up with and not from whichever is current.
    InputManager::setInstance(nullptr); // as after a restart made another one
    s->remove();
    InputManager::setInstance(m_input.get());
    EXPECT_EQ(m_input->deviceChanged.getHandlerCount(), inputBefore);
    EXPECT_EQ(runState().endOfTick.getHandlerCount(), tickBefore);
    // A handler left behind would be called on the destroyed screen here.
    m_input->deviceChanged.fire();
}

using GUIScreenAloneTest = test::NullDeviceTest;

TEST_F(GUIScreenAloneTest, WithoutManagerOrMouseTheCursorIsNowhere)
{
    irr::gui::IGUIEnvironment* env = device()->getGUIEnvironment();
    auto* s = new GUIScreen(env, env->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    // With neither a mouse event nor a mouse to ask, this fixed position is the answer.
    EXPECT_EQ(s->getCursorPosition(false), irr::core::position2di(-6789, 9876));
    EXPECT_FALSE(s->isActiveScreen());
    // Without a manager no layer can be blocked, so input counts as active although the screen
    // itself does not.
    EXPECT_TRUE(s->isLayerInputActive());
    // Gives up only the creator's reference. The root element holds its own and frees the screen
    // later.
    s->drop();
}

} // namespace
