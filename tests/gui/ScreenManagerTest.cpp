/*
 * Drives a screen manager through stacking, deferred deletion, pausing, loading frames and
 * overlays, and checks what each step leaves behind. Test screens report their destruction to a
 * counter in the fixture, so a test can tell a popped screen from a deleted one. A pop with the
 * delete flag puts the screen on a waiting list, and the object goes later, in a tick or an
 * explicit call; many checks sit between those two moments, so their order matters. Creators and
 * services are callbacks which a test sets before the call that reads them. The overlay tests
 * build the manager anew, because init asks for the overlays.
 */
#include "GUIFixture.h"
#include "gui/GUIDebugStats.h"
#include "gui/GUIImage.h"
#include "gui/GUIOptionCycle.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/PauseScreen.h"
#include "input/EventKeyCode.h"

#include <IGUIButton.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::GUITest;

// Counts its activations and its destruction.
struct CountingScreen : GUIScreen
{
    // The counter belongs to the caller and must outlive the screen, since the destructor writes
    // through the pointer. In the initializer the parameter hides the member of the same name.
    CountingScreen(irr::gui::IGUIEnvironment* env, int* destroyed)
        : GUIScreen(env, env->getRootGUIElement(), nullptr, -1, irr::core::recti(0, 0, 100, 100)), destroyed(destroyed)
    {}
    ~CountingScreen() override { ++*destroyed; }
    void activate() override
    {
        // Counts first and then forwards, so the base class still does its own activation work and
        // the screen behaves as a normal one.
        ++activations;
        GUIScreen::activate();
    }
    int* destroyed;
    int activations = 0;
};

// The handlers append to one list, so a test can check the order of events as well as their
// number. The closed entry copies the screen's name into a string and stays valid after the screen
// is deleted.
class ScreenManagerTest : public GUITest
{
public:
    void onPaused() { m_events.push_back("paused"); }
    void onResumed() { m_events.push_back("resumed"); }
    void onClosed(GUIScreen* screen) { m_events.push_back(std::string("closed ") + screen->getName()); }

protected:
    // Returns a borrowed pointer: the root element owns the screen from here on. All screens of a
    // test share m_destroyed, so a count of 1 tells that one of them went, not which.
    CountingScreen* counting(const char* name)
    {
        auto* screen = new CountingScreen(env(), &m_destroyed);
        screen->setName(name);
        // Creation gives one reference and the parent takes a second. Dropping the first leaves
        // the root as the single owner, so later reference counts in the tests start from 1.
        screen->drop();
        return screen;
    }
    int m_destroyed = 0;
    std::vector<std::string> m_events;
};

// The screen pushed last is the active one, and popping it activates the screen below again. No
// screen is deleted here, as both pops pass false.
TEST_F(ScreenManagerTest, PushAndPopActivateTheFrontScreen)
{
    CountingScreen* a = counting("A");
    CountingScreen* b = counting("B");
    m_screens->pushScreen(a, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), a);
    EXPECT_TRUE(m_screens->isAnyScreenOpen());
    EXPECT_TRUE(a->isVisible());
    m_screens->pushScreen(b, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), b);
    m_screens->popScreen(b, false);
    EXPECT_EQ(m_screens->getActiveScreen(), a);
    // A is activated by its own push and once more when B leaves, which makes 2. B is activated by
    // its push alone, which makes 1.
    EXPECT_EQ(a->activations, 2);
    EXPECT_EQ(b->activations, 1);

    // Popping the last screen of the window layer clears the open flag and the focus.
    env()->setFocus(a);
    m_screens->popScreen(a, false);
    EXPECT_FALSE(m_screens->isAnyScreenOpen());
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
    EXPECT_EQ(env()->getFocus(), nullptr);
    EXPECT_EQ(m_destroyed, 0); // popped without the delete flag: still alive
}

// The front end's screens come from the creators the menus fill: init opens the title unless
// the game went straight into a level, and a return to the menu opens the title then the menu.
TEST_F(ScreenManagerTest, TheFrontEndOpensThroughTheCreators)
{
    std::vector<std::string> opened;
    ScreenCreators& creators = m_screens->getCreators();
    // The creator pushes its screen itself, as the active screen is checked after init. The menu
    // creator below just records its mode and returns null, so it leaves the stack alone.
    creators.openTitleScreen = [&]() -> GUIScreen* {
        opened.push_back("title");
        CountingScreen* screen = counting("title");
        m_screens->pushScreen(screen, nullptr);
        return screen;
    };
    creators.openMainMenuScreen = [&](int mode) -> GUIScreen* {
        opened.push_back("menu " + std::to_string(mode));
        return nullptr;
    };
    bool inLevel = true;
    // The service captures inLevel by reference, so changing the variable is enough to make the
    // second init take the other branch.
    m_screens->getServices().startedInLevel = [&] { return inLevel; };
    m_screens->init();
    EXPECT_TRUE(opened.empty()) << "started in a level: no title";
    inLevel = false;
    m_screens->init();
    EXPECT_EQ(opened, (std::vector<std::string>{"title"}));
    ASSERT_NE(m_screens->getActiveScreen(), nullptr);
    EXPECT_STREQ(m_screens->getActiveScreen()->getName(), "title");

    // Stacks and record are both emptied, so the next comparison shows what openMainMenu opened by
    // itself: the title first, then the menu with the mode passed through.
    m_screens->clearAllStacks();
    opened.clear();
    m_screens->openMainMenu(1);
    EXPECT_EQ(opened, (std::vector<std::string>{"title", "menu 1"}));
    EXPECT_EQ(m_screens->openThanksScreen(), nullptr) << "no creator: nothing opens";
    EXPECT_EQ(m_screens->openCredits(true), nullptr);
}

// A new screen size during play: the next update closes the screens in front of the pause
// screen and opens the options and their display page over it, the page's option cycle of the
// asked id focused. An in-game request with a negative id asks for nothing.
TEST_F(ScreenManagerTest, AnInGameVideoModeRequestRemakesTheMenusOverThePauseScreen)
{
    GUIScreen* pause = m_screens->getPauseScreen();
    ASSERT_NE(pause, nullptr);
    GUIOptionCycle* row = nullptr;
    ScreenCreators& creators = m_screens->getCreators();
    // The two creators check the chain of parents: the options are made over the pause screen with
    // frontEnd false, and the display page is made over the options.
    creators.createOptionsScreen = [&](GUIScreen* parent, bool frontEnd) -> GUIScreen* {
        EXPECT_EQ(parent, pause);
        EXPECT_FALSE(frontEnd);
        CountingScreen* screen = counting("options");
        screen->grab(); // the creation reference the caller drops
        return screen;
    };
    creators.createDisplayOptionsScreen = [&](GUIScreen* parent, bool) -> GUIScreen* {
        CountingScreen* screen = counting("display");
        screen->grab();
        EXPECT_STREQ(parent->getName(), "options");
        // The id 7 is the one the later request asks for, which is how the rebuilt page finds the
        // row to focus. After the drop the page owns the row, so the pointer is good while the
        // page lives.
        row = new GUIOptionCycle(screen, env(), screen, 7, irr::core::recti(0, 20, 50, 30));
        row->drop();
        return screen;
    };
    // Pausing comes first so that the pause screen lies at the bottom of the stack. The old
    // display page then goes in front of it and is what the rebuild has to close.
    m_screens->setPaused(true);
    CountingScreen* old = counting("old display");
    m_screens->pushScreen(old, nullptr);

    // The update uses up the request even when it rebuilds nothing: the stored value returns to
    // NoVideoModeRequest and the old page stays in front.
    m_screens->setVideoModeRequest(-1, false);
    m_screens->update();
    EXPECT_EQ(m_screens->getVideoModeRequest(), ScreenManager::NoVideoModeRequest);
    EXPECT_EQ(m_screens->getActiveScreen(), old) << "a negative id asks for no rebuild";

    m_screens->setVideoModeRequest(7, false);
    EXPECT_EQ(m_screens->getActiveScreen(), old) << "the rebuild waits for the update";
    m_screens->update();
    // Index 0 is the front of the stack. The display page is therefore first, the options second
    // and the pause screen last, the reverse of the order in which they were opened.
    const std::vector<GUIScreen*>& stack = m_screens->getStack(0);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_STREQ(stack[0]->getName(), "display");
    EXPECT_STREQ(stack[1]->getName(), "options");
    EXPECT_EQ(stack[2], pause);
    EXPECT_EQ(stack[0]->getFocusedElement(), row);
    EXPECT_EQ(old->activations, 1) << "the old page closes without coming to the front again";
    // Another update gives the deferred deletion its turn. The count ends at exactly 1 although
    // the new options and display pages use the same counter, so neither of them was deleted with
    // the old page.
    m_screens->update();
    EXPECT_EQ(m_destroyed, 1) << "the old page is deleted";
}

// A screen's open sound plays at its next activation only.
TEST_F(ScreenManagerTest, TheOpenSoundPlaysOnce)
{
    std::vector<int> sounds;
    m_screens->getServices().playSound = [&](int id) { sounds.push_back(id); };
    CountingScreen* a = counting("A");
    CountingScreen* b = counting("B");
    EXPECT_EQ(a->getCloseSoundId(), 8);
    // Sound 12 plays when A is pushed, and the stored id falls back to 0. When B is popped A is
    // activated again, but with 0 stored nothing is added, and the pop itself records no close
    // sound either.
    a->setOpenSoundId(12);
    m_screens->pushScreen(a, nullptr);
    m_screens->pushScreen(b, nullptr);
    m_screens->popScreen(b, false);
    EXPECT_EQ(sounds, (std::vector<int>{12}));
    EXPECT_EQ(a->getOpenSoundId(), 0);
    m_screens->popScreen(a, false);
}

// A second push of a stacked screen adds no second entry, so one pop empties the stack and one
// closed event is announced for the two pushes.
TEST_F(ScreenManagerTest, AScreenPushedTwiceIsStackedOnceAndOnePopTakesItOff)
{
    CountingScreen* a = counting("A");
    // Inside a test body this points to the class the macro generates. The cast names the base
    // class, so that the object and the member function pointer have the same class.
    m_screens->screenClosedEvent.addHandler(static_cast<ScreenManagerTest*>(this), &ScreenManagerTest::onClosed);
    m_screens->pushScreen(a, nullptr);
    m_screens->pushScreen(a, nullptr);
    EXPECT_EQ(m_screens->getStack(0).size(), 1u);
    m_screens->popScreen(a, true);
    EXPECT_TRUE(m_screens->getStack(0).empty());
    // The pop listed the screen for deletion, and the tick carries it out. The event was recorded
    // under the name A, which the list still holds after the object is gone.
    screenTick();
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(m_events, std::vector<std::string>({"closed A"}));

    // A delete-pop of a screen that is not stacked closes, announces and lists nothing.
    GUIScreen* loose = makeScreen("Loose");
    // The event count stays at the 1 left by A, so the pop returned without announcing. Not being
    // listed also means that the screen keeps its normal owner.
    m_screens->popScreen(loose, true);
    EXPECT_FALSE(m_screens->isDeferredDelete(loose));
    EXPECT_EQ(m_events.size(), 1u);
}

// After the push two references exist, the parent's and the stack's. Taking the screen out of the
// GUI tree gives up the first, and the stack's keeps it alive and active.
TEST_F(ScreenManagerTest, AStackedScreenRemovedElsewhereStaysUntilPopped)
{
    CountingScreen* a = counting("A");
    m_screens->pushScreen(a, nullptr);
    a->remove(); // its parent's reference goes: the stack still holds one
    EXPECT_EQ(m_destroyed, 0);
    EXPECT_EQ(m_screens->getActiveScreen(), a);
    // The pop takes the screen off the stack, yet it must stay alive until the waiting list is
    // processed, so the counter is still 0 right after this line.
    m_screens->popScreen(a, true);
    EXPECT_EQ(m_destroyed, 0);
    m_screens->processDeferredDeletes();
    EXPECT_EQ(m_destroyed, 1);
}

TEST_F(ScreenManagerTest, OffscreenScreensMoveUnderTheirContainer)
{
    // The layer is chosen before the screen is made and pushed, and set back to 0 afterwards. The
    // checks then show that the journal keeps layer 1 whatever the current layer is.
    m_screens->setCurrentLayer(1);
    GUIScreen* journal = makeScreen("Journal");
    m_screens->pushScreen(journal, nullptr);
    m_screens->setCurrentLayer(0);
    EXPECT_EQ(journal->getUILayer(), 1);
    EXPECT_EQ(journal->getRelativePosition(), irr::core::recti(0, 0, 1920, 1080));
    EXPECT_EQ(journal->getParent(), m_screens->getOffscreenContainer());
    // A screen on layer 1 does not count as open in the window: the open flag stays off and layer
    // 0 has no active screen.
    EXPECT_FALSE(m_screens->isAnyScreenOpen());
    EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
    // A page made under it takes its layer.
    GUIScreen* page = makeScreen("Page", journal);
    // The current layer is 0 again by now, so the 1 can come from the parent and not from the
    // manager's setting.
    EXPECT_EQ(page->getUILayer(), 1);
    EXPECT_EQ(m_screens->getOffscreenRenderTarget(0), nullptr);
    EXPECT_EQ(m_screens->getOffscreenRenderTarget(4), nullptr);
}

// A screen may close itself from its own handler. Deleting it at once would destroy the object
// whose member function is still running, so the pop only lists it.
TEST_F(ScreenManagerTest, DeferredDeletionRunsAfterTheEventThatClosedTheScreen)
{
    CountingScreen* a = counting("A");
    a->setBackEnabled(true);
    a->setIntroDuration(0.0f);
    // The screen pops itself from inside its own back handler, while the event runs.
    a->onBackCallback = [this](GUIScreen* self) {
        // The message depends on the counter at this very moment, so the recorded text proves that
        // the screen outlived the pop while its handler was still on the call stack.
        m_screens->popScreen(self, true);
        m_events.push_back(m_destroyed == 0 ? "alive in handler" : "gone in handler");
    };
    irr::gui::IGUIElement* child = env()->addButton(irr::core::recti(0, 0, 10, 10), a);
    m_screens->pushScreen(a, nullptr);
    screenTick();
    screenTick();
    ASSERT_TRUE(a->isShown());
    a->setFocusedElement(child);
    env()->setFocus(child);

    irr::SEvent back{};
    back.EventType = irr::EET_KEY_INPUT_EVENT;
    setEventKeyCode(back.KeyInput, MENU_NAV_BACK);
    back.KeyInput.PressedDown = true;
    // The event goes straight to the focused button, which passes it up to its parent screen. No
    // tick runs between the handler and the checks below, so nothing else can process the waiting
    // list first.
    m_screens->getActiveFocusedElement()->OnEvent(back);
    EXPECT_EQ(m_events, std::vector<std::string>({"alive in handler"}));
    EXPECT_EQ(m_destroyed, 0);
    EXPECT_TRUE(m_screens->isDeferredDelete(a));

    m_screens->processDeferredDeletes();
    EXPECT_EQ(m_destroyed, 1);
    // The focus left the deleted screen (for the root, which the environment keeps as none).
    EXPECT_EQ(env()->getFocus(), nullptr);
}

// Deleting a screen under the pointer makes the GUI forget what it hovers. That reset must stay
// within the GUI and not appear as mouse input.
TEST_F(ScreenManagerTest, TheHoverResetGoesToTheGUIOnly)
{
    CountingScreen* a = counting("A");
    m_screens->pushScreen(a, nullptr);
    m_screens->popScreen(a, true);
    moveCursor(50, 50);
    tick();
    // The lambda is called on the spot to build the event. The point 50,50 lies inside the 100 by
    // 100 area of the screen, matching the cursor position set above.
    env()->postEventFromUser([] {
        irr::SEvent move{};
        move.EventType = irr::EET_MOUSE_INPUT_EVENT;
        move.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
        move.MouseInput.X = 50;
        move.MouseInput.Y = 50;
        return move;
    }());
    // The tick is opened and closed by hand so that the deletion happens inside it, and the mouse
    // events can be read before the tick ends.
    beginTick();
    m_screens->processDeferredDeletes();
    // The input devices never saw the pointer jump far outside the window.
    EXPECT_TRUE(m_input->getMouseEvents().empty());
    EXPECT_TRUE(env()->getHovered() == nullptr || env()->getHovered() == root());
    endTick();
}

// An extra reference taken by the test keeps the screen from being destroyed. Processing must then
// report it by name and still take it out of the GUI tree.
TEST_F(ScreenManagerTest, AScreenStillHeldElsewhereIsReportedAndRemoved)
{
    CountingScreen* a = counting("Held");
    a->grab();
    irr::gui::IGUIElement* other = env()->addButton(irr::core::recti(0, 0, 10, 10));
    env()->setFocus(other);
    m_screens->pushScreen(a, nullptr);
    m_screens->popScreen(a, true);
    env()->setFocus(other);
    // Output is captured around this one call, so the text searched comes from the deletion and
    // not from the push or the pop.
    testing::internal::CaptureStdout();
    m_screens->processDeferredDeletes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Deleting screen Held with dangling ref count: 2 [prevFocus] "), std::string::npos) << out;
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(m_destroyed, 0);
    // The report counted 2 references, and this one drop destroys the screen, so the manager gave
    // up the other while processing.
    a->drop();
    EXPECT_EQ(m_destroyed, 1);
}

// Covers the three ways a screen can be waiting at a reset: popped for deletion, still stacked but
// listed, and listed as the child of another listed screen.
TEST_F(ScreenManagerTest, WaitingDeletionsGoBeforeTheGUIIsCleared)
{
    CountingScreen* a = counting("A");
    CountingScreen* b = counting("B");
    m_screens->pushScreen(a, nullptr);
    m_screens->pushScreen(b, nullptr);
    m_screens->popScreen(b, true);
    // A parent screen deleted first must not take a listed child along unseen.
    auto* child = new CountingScreen(env(), &m_destroyed);
    child->setName("Child");
    a->addChild(child);
    child->drop();
    // The child is listed ahead of its parent on purpose. All three screens must be counted once
    // each, so a total of 3 rules out both a lost and a repeated deletion.
    m_screens->addToDeferredDeletes(child);
    m_screens->addToDeferredDeletes(a);
    m_screens->reset();
    EXPECT_EQ(m_destroyed, 3);
    EXPECT_FALSE(m_screens->isDeferredDelete(b));
    EXPECT_TRUE(m_screens->getStack(0).empty());
    EXPECT_EQ(root()->getChildren().size(), 0u);
}

// Follows one full pause: escape opens the pause screen, escape again resumes the game, and the
// screen itself is kept for the next pause.
TEST_F(ScreenManagerTest, ThePauseInputPausesAndBackResumes)
{
    m_screens->pausedEvent.addHandler(static_cast<ScreenManagerTest*>(this), &ScreenManagerTest::onPaused);
    m_screens->resumedEvent.addHandler(static_cast<ScreenManagerTest*>(this), &ScreenManagerTest::onResumed);
    GUIScreen* pause = m_screens->getPauseScreen();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(m_screens->isGameBlockedByScreen());

    key(irr::KEY_ESCAPE, true);
    screenTick();
    key(irr::KEY_ESCAPE, false);
    EXPECT_EQ(m_events, std::vector<std::string>({"paused"}));
    EXPECT_EQ(m_screens->getActiveScreen(), pause);
    EXPECT_TRUE(m_screens->isGameBlockedByScreen());
    EXPECT_TRUE(m_screens->isPauseScreenVisible());
    // The screen needs several ticks to finish opening. The test stops here unless it is shown, as
    // the second escape is meant for a fully opened screen.
    for (int i = 0; i < 20; ++i)
        screenTick();
    ASSERT_TRUE(pause->isShown());

    // Escape now reaches the pause screen as the menu's back code.
    key(irr::KEY_ESCAPE, true);
    screenTick();
    key(irr::KEY_ESCAPE, false);
    EXPECT_EQ(m_events, std::vector<std::string>({"paused", "resumed"}));
    EXPECT_FALSE(m_screens->isGameBlockedByScreen());
    // The game is released as soon as the resume starts, while the screen is still closing. The
    // second loop of ticks lets the closing finish, and then it is no longer visible.
    EXPECT_TRUE(pause->isClosing());
    for (int i = 0; i < 20; ++i)
        screenTick();
    EXPECT_FALSE(pause->isVisible());
    EXPECT_EQ(m_screens->getPauseScreen(), pause); // never deleted

    // A screen that forbids pausing keeps the pause screen away.
    GUIScreen* menu = makeScreen("Menu");
    m_screens->pushScreen(menu, nullptr);
    // Sets the paused flag directly. The event list keeps its 2 entries and the menu stays in
    // front, so the flag alone neither opens the pause screen nor announces a pause.
    m_screens->setUIState(ScreenManager::Paused, true);
    EXPECT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_screens->getActiveScreen(), menu);
}

TEST_F(ScreenManagerTest, TheLoadingClockIgnoresStalls)
{
    const float start = m_screens->getLoadingFrameClock();
    m_screens->advanceLoadingClock(1000); // the first reading only sets the mark
    m_screens->advanceLoadingClock(1010);
    EXPECT_NEAR(m_screens->getLoadingFrameClock(), start + 0.01f, 1e-5f);
    m_screens->advanceLoadingClock(6010); // a 5 s jump
    EXPECT_NEAR(m_screens->getLoadingFrameClock(), start + 0.01f, 1e-5f);
    // The jump from 1010 to 6010 adds nothing but still moves the mark. This reading is measured
    // from 6010 and adds 20 ms to the earlier 10, giving 0.03 s. Measured from 1010 it would look
    // like another stall.
    m_screens->advanceLoadingClock(6030);
    EXPECT_NEAR(m_screens->getLoadingFrameClock(), start + 0.03f, 1e-5f);
}

// A loading frame needs the fade to be complete, the flag to be on and enough time since the last
// one. It draws the registered loading elements and leaves the stacked screens out.
TEST_F(ScreenManagerTest, LoadingFramesAreThrottledAndDrawOnlyTheirElements)
{
    int pumps = 0;
    m_screens->getServices().pumpDevice = [&pumps] { ++pumps; };
    m_screens->renderLoadingFrame();
    EXPECT_EQ(pumps, 0); // the loading screen has not faded in
    m_screens->getServices().isLoadingFadeComplete = [] { return true; };

    int draws = 0;
    auto* sticker = new GUIImage(env(), root(), -1, irr::core::recti(0, 0, 10, 10));
    sticker->setPreDrawCallback([&draws](GUIImage*) { ++draws; });
    // The drop below gives up the creation reference, leaving the sticker to the root and whatever
    // the manager keeps. Its callback counts draws, as the callback of the stacked screen does for
    // comparison.
    m_screens->addLoadingElement(sticker);
    sticker->drop();
    int screenDraws = 0;
    CountingScreen* screen = counting("S");
    screen->onPreDrawCallback = [&screenDraws](GUIScreen*) { ++screenDraws; };
    m_screens->pushScreen(screen, nullptr);

    m_screens->renderLoadingFrame(); // the clock starts full: one frame
    m_screens->renderLoadingFrame(); // straight after: none
    // Both calls pump the device although just one of them draws, so window events keep being
    // handled while frames are held back.
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(m_screens->getLoadingFramesDrawn(), 1u);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(screenDraws, 0);

    // With the flag off the frame count stays at 1, even though the clock is handed a reading 500
    // ms ahead of the timer.
    m_screens->setUIState(ScreenManager::LoadingFramesEnabled, false);
    m_screens->advanceLoadingClock(device()->getTimer()->getRealTime() + 500);
    m_screens->renderLoadingFrame();
    EXPECT_EQ(m_screens->getLoadingFramesDrawn(), 1u);
}

TEST_F(ScreenManagerTest, FlagQueries)
{
    struct Case
    {
        bool inGame;
        bool blocked;
        bool menuInput;
    };
    // A screen outside the game blocks it and turns menu input off; an in-game screen does the
    // reverse. Input goes to the screens in both cases.
    const Case cases[] = {{false, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        GUIScreen* s = makeScreen("S");
        s->setInGame(c.inGame);
        m_screens->pushScreen(s, nullptr);
        EXPECT_EQ(m_screens->isGameBlockedByScreen(), c.blocked);
        EXPECT_EQ(m_screens->isMenuInputActive(), c.menuInput);
        EXPECT_TRUE(m_screens->isInputForScreens());
        // Each round removes its screen so that the next case starts from an empty stack. The two
        // checks after the loop rely on this too.
        m_screens->popScreen(s, true);
    }
    EXPECT_TRUE(m_screens->isMenuInputActive());
    EXPECT_FALSE(m_screens->isInputForScreens());
    // With no screen open a loading level is enough to block the game and switch menu input off.
    m_screens->getServices().isLevelLoading = [] { return true; };
    EXPECT_TRUE(m_screens->isGameBlockedByScreen());
    EXPECT_FALSE(m_screens->isMenuInputActive());
}

// A stand-in for the loading overlays the game makes: counts its draws and destruction.
struct FakeOverlay : irr::gui::IGUIElement, LoadingOverlayInterface
{
    // The object is a GUI element and a loading overlay at once, and getOverlayElement hands out
    // the element side. Its area is empty, so draws are counted without anything being painted.
    FakeOverlay(int kind, irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, int id, int* destroyed)
        : irr::gui::IGUIElement(irr::gui::EGUIET_ELEMENT, env, parent, id, irr::core::recti(0, 0, 0, 0)), kind(kind),
          destroyed(destroyed)
    {}
    ~FakeOverlay() override { ++*destroyed; }
    int getOverlayKind() const override { return kind; }
    irr::gui::IGUIElement* getOverlayElement() override { return this; }
    void draw() override { ++draws; }
    int kind;
    int* destroyed;
    int draws = 0;
};

// Replaces the manager made by the base fixture, since that one was set up before the overlay
// service existed.
class ScreenManagerOverlayTest : public ScreenManagerTest
{
protected:
    // A manager made again with the overlay service set, as the game starts it.
    void SetUp() override
    {
        ScreenManagerTest::SetUp();
        // The old manager is destroyed first. Assigning directly would construct the new one while
        // the old one still lived in the same GUI environment.
        m_screens.reset();
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->getServices().createLoadingOverlay = [this](int kind, irr::gui::IGUIEnvironment* e,
                                                               irr::gui::IGUIElement* parent,
                                                               int id) -> LoadingOverlayInterface* {
            m_made.push_back(kind);
            auto* overlay = new FakeOverlay(kind, e, parent, id, &m_overlaysDestroyed);
            // Leaves the parent as owner when the pointer is returned. A manager that wants the
            // overlay to survive a cleared GUI must take a reference of its own.
            overlay->drop();
            return overlay;
        };
        // Runs after the service is set, because the overlays are requested during init.
        m_screens->init();
    }
    // Every overlay here comes from the service above, so the downcast is valid. A null result
    // stays null through it.
    FakeOverlay* overlay(int kind) { return static_cast<FakeOverlay*>(m_screens->getLoadingOverlay(kind)); }
    // The root's last children, front last.
    std::vector<irr::gui::IGUIElement*> lastChildren(int count)
    {
        // Walks back from the last child and inserts each at the front, which restores the order
        // of the child list. The loop does not look for the start of the list, so count must not
        // exceed the number of children.
        std::vector<irr::gui::IGUIElement*> out;
        auto it = root()->getChildren().getLast();
        for (int i = 0; i < count; ++i, --it)
            out.insert(out.begin(), *it);
        return out;
    }
    std::vector<int> m_made;
    int m_overlaysDestroyed = 0;
};

// The service is asked once per kind for the whole life of the manager, even when the shared
// screens are made again.
TEST_F(ScreenManagerOverlayTest, ThreeOverlaysAreMadeOnceAndKeptUntilShutdown)
{
    EXPECT_EQ(m_made, (std::vector<int>{1, 2, 0})) << "kind 1 with the screens, then 2 and 0";
    for (int kind = 0; kind < 3; ++kind) {
        FakeOverlay* o = overlay(kind);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, kind);
        EXPECT_EQ(o->getID(), -400);
        EXPECT_TRUE(o->isSubElement());
        EXPECT_EQ(o->getParent(), root());
    }
    EXPECT_EQ(m_screens->getLoadingOverlay(3), nullptr);
    EXPECT_EQ(m_screens->getLoadingOverlay(-1), nullptr);

    // The shared screens made again keep the same three, back under the root.
    m_screens->reset();
    // The reset took the overlays out of the GUI, so a count of 0 means that the manager's own
    // references kept them alive.
    EXPECT_EQ(m_overlaysDestroyed, 0);
    m_screens->createScreens();
    EXPECT_EQ(m_made.size(), 3u);
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(overlay(kind)->getParent(), root());

    // Destroying the manager gives up the last references, and all three overlays go with it.
    m_screens.reset();
    EXPECT_EQ(m_overlaysDestroyed, 3);
}

TEST_F(ScreenManagerOverlayTest, WithoutTheServiceThereAreNoOverlays)
{
    m_screens.reset();
    m_screens = std::make_unique<ScreenManager>(env());
    m_screens->init();
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(m_screens->getLoadingOverlay(kind), nullptr);
    // There is nothing to compare here: the test passes if drawing gets by with no overlays at
    // all.
    m_screens->render();
}

// The menu is added to the root after the overlays and would otherwise cover them. Rendering has
// to bring kinds 2 and 0 back in front of it, in that order.
TEST_F(ScreenManagerOverlayTest, TheLevelOverlaysDrawOverScreensOpenedLater)
{
    GUIScreen* menu = makeScreen("Menu");
    m_screens->pushScreen(menu, nullptr);
    m_screens->render();
    // Over them only the load sticker and the statistics overlay.
    EXPECT_EQ(lastChildren(4), (std::vector<irr::gui::IGUIElement*>{
                                   overlay(2), overlay(0), m_screens->getLoadSticker(), m_screens->getDebugStats()}));
    EXPECT_EQ(overlay(0)->draws, 1);
    EXPECT_EQ(overlay(1)->draws, 1);
    EXPECT_EQ(overlay(2)->draws, 1);
}

TEST_F(ScreenManagerOverlayTest, ALoadingFrameDrawsTheLevelOverlays)
{
    // Without this answer no loading frame is drawn at all, and the zero expected for kind 1 would
    // prove nothing.
    m_screens->getServices().isLoadingFadeComplete = [] { return true; };
    m_screens->renderLoadingFrame();
    ASSERT_EQ(m_screens->getLoadingFramesDrawn(), 1u);
    EXPECT_EQ(overlay(0)->draws, 1);
    EXPECT_EQ(overlay(2)->draws, 1);
    EXPECT_EQ(overlay(1)->draws, 0) << "the game's own fades wait for the game";
}

} // namespace
