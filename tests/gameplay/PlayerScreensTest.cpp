// When the player opens and closes the scope and the journal, from its own input and from the
// requests scripts leave for it: a real player with the game's bindings, a scope rig of real
// variables and triggers, and a screen manager whose journal, scope and feeding screens are
// stand-ins the test shows and hides.
#include "PlayerTestSupport.h"

#include "animators/TimedAnimator.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "gui/ScreenManager.h"
#include "levels/LoadingScreen.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <string>

#include "CountingNew.h"

using namespace irr;

namespace {

// The inventory counts items by definition path, so this is the key that decides whether the
// player owns the journal.
constexpr const char* kJournal = "Content/Definitions/Tools/Journal.xml";

// The using-declarations make these members public, so a case can put the player straight into a
// state without playing through what leads to it.
class ScreensPlayer : public PlayerObject
{
public:
    ScreensPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_armsAutomationPaused;
    using PlayerObject::m_cameraObject;
    using PlayerObject::m_pushedThisTick;
    using PlayerObject::m_scopeClass;
    using PlayerObject::m_testLevel;
    using PlayerObject::m_toolInFlight;
};

// The journal, scope and feeding screens as the test says they are.
class StandInScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // One flag answers both whether a screen exists and whether it shows, so a screen that exists
    // but is hidden is not covered. Requests to open or close don't change the flags; the base
    // class counts them, and the test moves the flags itself.
    bool journal = false, scope = false, feeding = false;
    bool hasJournalScreen() const override { return journal; }
    bool isJournalScreenVisible() const override { return journal; }
    bool hasScopeScreen() const override { return scope; }
    bool isScopeScreenVisible() const override { return scope; }
    bool isFeedingScreenVisible() const override { return feeding; }
};

struct Counter
{
    int runs = 0;
    void hit() { ++runs; }
};

class PlayerScreensTest : public test::PlayerFixture
{
protected:
    // The base set-up runs first because the device, the scene and the level set used here come
    // from it. makeScope runs last, since it writes into the player.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        m_screens = std::make_unique<StandInScreens>(device()->getGUIEnvironment());
        m_player = new ScreensPlayer(smgr()->getRootSceneNode(), smgr());
        m_player->drop();
        // In a test level the journal needs no owning, so this is switched off to let the
        // inventory decide.
        m_player->m_testLevel = false;
        // The level has faded in.
        m_levels->getLoadingScreen()->setTransitionProgress(0.0f);
        makeScope();
    }
    // Undone in reverse: the scene nodes go while the screen manager and the fixture's services
    // still exist, then the screens, then the base. The raw node pointers are invalid after the
    // first step.
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        m_screens.reset();
        PlayerFixture::TearDown();
    }

    // The scope rig: its three variables and its open/close trigger 1006, whose runs are counted.
    void makeScope()
    {
        m_scope = new ClassObject(smgr()->getRootSceneNode(), smgr(), 800);
        m_scope->drop();
        s32 id = 1;
        for (const char* name : {"ScopeOkay", "ScopeToggle", "ScopeUp"}) {
            auto* variable = static_cast<VariableObject*>(createVariableObject(m_scope, smgr()));
            variable->drop();
            variable->setName(name);
            // The variables get the ids 1, 2 and 3 in the order of the list.
            variable->setID(id++);
        }
        m_scopeTrigger = static_cast<TriggerObject*>(createTriggerObject(m_scope, smgr()));
        m_scopeTrigger->drop();
        m_scopeTrigger->setID(1006);
        m_scopeTrigger->fired.addHandler(&m_scopeRuns, &Counter::hit);
        // The registry is rebuilt after all names and ids are set; setScope, called at the end,
        // already looks the variables up by name.
        m_scope->rebuildRegistry();
        m_scope->getRegistry().collectObjects(m_scope);
        m_player->m_scopeClass.set(m_scope);
        // The rig starts ready but closed: okay is 1 and toggled is 0.
        setScope(1.0f, 0.0f);
    }

public:
    // The variables are used without a null check, so makeScope must have run before this is
    // called.
    void setScope(float okay, float toggled)
    {
        m_scope->findVariable("ScopeOkay")->setValue(okay);
        m_scope->findVariable("ScopeToggle")->setValue(toggled);
    }

protected:
    InputActionMap* map() { return m_input->getActionMap(0, 0); }
    // The action goes down for one frame of input.
    void press(s32 action)
    {
        // The mark is picked up by the next input update, which makes the action pressed for that
        // frame. The steps under test must run before release, whose update carries no mark and
        // ends the press.
        map()->markActionTriggered(action);
        m_input->update(0.016f);
    }
    void release() { m_input->update(0.016f); }

    // The player's screen steps of one tick, in the tick's order.
    void tick()
    {
        // The order matters: a pending request is applied before the input steps, and the journal
        // step runs before the scope step, so updateScope already sees a journal that was opened
        // in the same tick.
        m_player->applyPendingUiRequest();
        m_player->updateJournalInput();
        m_player->updateScope();
    }
    // The counts add up over the life of one screen manager. A case table either carries a running
    // total or makes a new manager for each row.
    const ScreenManager::ScreenRequests& requests() const { return m_screens->getScreenRequests(); }

public: // the cases' set-up functions reach these
    using PlayerFixture::m_levels;
    using PlayerFixture::m_saves;
    std::unique_ptr<StandInScreens> m_screens;
    // These node pointers own nothing: the scene tree keeps the nodes alive after the drops in the
    // set-up.
    ScreensPlayer* m_player = nullptr;
    ClassObject* m_scope = nullptr;
    TriggerObject* m_scopeTrigger = nullptr;
    // The trigger keeps this counter's address as its handler; TearDown empties the scene before
    // the fixture's members are destroyed.
    Counter m_scopeRuns;
};

TEST_F(PlayerScreensTest, TheJournalOpensOnlyWhenOwnedAndNothingHoldsIt)
{
    // A negative index would mean the action has no binding, and every press below would then be
    // pointless, so the test stops here.
    const s32 journal = m_player->getActionIndex(PlayerObject::AS_JOURNAL);
    ASSERT_GE(journal, 0);
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the set-up lambdas capture nothing; they
        // reach the fixture through their argument.
        void (*set)(PlayerScreensTest&);
        bool opens;
    };
    const Case cases[] = {
        {"not in the pack", [](PlayerScreensTest&) {}, false},
        {"in the pack", [](PlayerScreensTest& t) { t.m_saves->setInventoryCount(kJournal, 1); }, true},
        {"a test level needs none", [](PlayerScreensTest& t) { t.m_player->m_testLevel = true; }, true},
        {"the scope screen is up",
         [](PlayerScreensTest& t) {
             t.m_player->m_testLevel = true;
             t.m_screens->scope = true;
         },
         false},
        {"the feeding screen is up",
         [](PlayerScreensTest& t) {
             t.m_player->m_testLevel = true;
             t.m_screens->feeding = true;
         },
         false},
        {"a tool is in flight",
         [](PlayerScreensTest& t) {
             t.m_player->m_testLevel = true;
             // What is in flight doesn't matter, just that the handle is filled, so the scope
             // object at hand serves.
             t.m_player->m_toolInFlight.set(t.m_scope);
         },
         false},
        {"the level fade shows",
         [](PlayerScreensTest& t) {
             t.m_player->m_testLevel = true;
             // Zero means fully faded in, so half way is enough to block the journal.
             t.m_levels->getLoadingScreen()->setTransitionProgress(0.5f);
         },
         false},
        {"the arms are paused",
         [](PlayerScreensTest& t) {
             t.m_player->m_testLevel = true;
             t.m_player->m_armsAutomationPaused = true;
         },
         false},
    };
    // The same screen manager serves all rows, so the expected count is a running total: 0 after
    // the first row, 1 after the second, 2 after the third, and 2 from there on.
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same state, so exactly what its set function changes can hold
        // the journal back. The reset leaves the journal unowned in a normal level.
        m_player->m_testLevel = false;
        m_player->m_toolInFlight.reset();
        m_player->m_armsAutomationPaused = false;
        m_player->setJournalOpen(false);
        m_screens->scope = m_screens->feeding = false;
        m_levels->getLoadingScreen()->setTransitionProgress(0.0f);
        m_saves->setInventoryCount(kJournal, 0);
        c.set(*this);

        press(journal);
        tick();
        release();
        opened += c.opens ? 1 : 0;
        EXPECT_EQ(m_player->isJournalOpen(), c.opens);
        EXPECT_EQ(requests().journalOpens, opened);
    }
    // Opened by input with no page asked for, the journal shows page 0.
    EXPECT_EQ(requests().lastJournalPage, 0);
}

TEST_F(PlayerScreensTest, APageRequestAloneOpensTheJournalOnTheFirstTickThatAllowsIt)
{
    // Each path gets tab 2, so the request is accepted and stays pending.
    playerServices().journalTabForDefinitionPath = [](const char*) { return 2; };
    m_saves->setInventoryCount(kJournal, 1);
    m_screens->scope = true;
    m_player->requestJournalPage("Content/Definitions/Munchkits/Blue.xml");
    // Two ticks, to show that a blocked page request waits instead of being dropped after the
    // first try.
    tick();
    tick();
    EXPECT_EQ(requests().journalOpens, 0) << "behind the scope";
    EXPECT_EQ(m_player->getJournalPageRequest(), "Content/Definitions/Munchkits/Blue.xml");

    m_screens->scope = false;
    tick();
    EXPECT_EQ(requests().journalOpens, 1);
    EXPECT_TRUE(m_player->isJournalOpen());
    EXPECT_EQ(m_screens->getJournalPageText(), "Content/Definitions/Munchkits/Blue.xml");
    EXPECT_EQ(m_player->getJournalPageRequest(), "") << "handed over once";
    // The request was emptied when it was handed over, so a further tick has nothing left to open.
    tick();
    EXPECT_EQ(requests().journalOpens, 1);
}

TEST_F(PlayerScreensTest, AnOpenJournalIsAskedToCloseWhenThePlayerIsPushed)
{
    m_screens->journal = true;
    // An open journal by itself brings no close request; the ticks that follow each add one
    // reason.
    tick();
    EXPECT_EQ(requests().journalCloseRequests, 0);
    m_player->m_pushedThisTick = true;
    tick();
    EXPECT_EQ(requests().journalCloseRequests, 1);
    m_player->m_pushedThisTick = false;
    m_player->m_armsAutomationPaused = true;
    tick();
    EXPECT_EQ(requests().journalCloseRequests, 2);
}

TEST_F(PlayerScreensTest, AJournalRequestBehindTheScopeClosesTheScopeFirst)
{
    // Both halves of an open scope are set: the rig's toggle variable and the visible screen.
    setScope(1.0f, 1.0f);
    m_screens->scope = true;
    // 9 asks for the journal. It is kept while the scope shows: the first tick runs the rig's
    // trigger, and the later tick with the scope gone opens the journal and sets the request back
    // to 0.
    m_player->setPendingUiRequest(9);
    tick();
    EXPECT_EQ(m_scopeRuns.runs, 1) << "the scope is asked to close";
    EXPECT_EQ(m_player->getPendingUiRequest(), 9) << "the journal waits";
    EXPECT_EQ(requests().journalOpens, 0);

    // The scope screen goes once its rig has closed.
    m_screens->scope = false;
    setScope(1.0f, 0.0f);
    tick();
    EXPECT_EQ(m_player->getPendingUiRequest(), 0);
    EXPECT_EQ(requests().journalOpens, 1);
    EXPECT_EQ(requests().lastJournalPage, 0);
    EXPECT_TRUE(m_player->isJournalOpen());
}

TEST_F(PlayerScreensTest, EachRequestOpensItsScreenOnceOrIsDropped)
{
    struct Case
    {
        const char* what;
        s32 request;
        bool journal, feeding;
        // The four counts are what the screen manager must have been asked for; left is the
        // request still pending afterwards. The scope behind the journal opens nothing, asks the
        // journal to close once and leaves 10 pending, so a later tick can try again.
        int journalOpens, feedingOpens, scopeOpens, journalCloses;
        s32 left;
    };
    const Case cases[] = {
        {"journal", 9, false, false, 1, 0, 0, 0, 0},
        {"feeding", 8, false, false, 0, 1, 0, 0, 0},
        {"scope", 10, false, false, 0, 0, 1, 0, 0},
        {"journal already up", 9, true, false, 0, 0, 0, 0, 0},
        {"feeding already up", 8, false, true, 0, 0, 0, 0, 0},
        {"scope behind the journal", 10, true, false, 0, 0, 0, 1, 10},
        {"a request that names no screen", 42, true, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager brings all counts back to zero. It is built before the old one is
        // destroyed, so the two exist together for a moment.
        m_screens = std::make_unique<StandInScreens>(device()->getGUIEnvironment());
        m_screens->journal = c.journal;
        m_screens->feeding = c.feeding;
        // Output is captured just around the request, so messages from failed checks still reach
        // the console.
        testing::internal::CaptureStdout();
        m_player->setPendingUiRequest(c.request);
        // Runs this step alone and not a whole tick, so the journal and scope input steps can't
        // add to the counts.
        m_player->applyPendingUiRequest();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(requests().journalOpens, c.journalOpens);
        EXPECT_EQ(requests().feedingOpens, c.feedingOpens);
        EXPECT_EQ(requests().scopeOpens, c.scopeOpens);
        EXPECT_EQ(requests().journalCloseRequests, c.journalCloses);
        EXPECT_EQ(m_player->getPendingUiRequest(), c.left);
        // Both sides are booleans: the warning has to appear for 42 and be absent for the other
        // requests.
        EXPECT_EQ(log.find("Warning: UI request 42 names no screen; dropped.") != std::string::npos, c.request == 42)
            << log;
        m_player->setPendingUiRequest(0);
    }
}

TEST_F(PlayerScreensTest, TheScopeOpensOnItsActionAndSlowsThePlayerWhileToggled)
{
    const s32 scope = m_player->getActionIndex(PlayerObject::AS_SCOPE);
    ASSERT_GE(scope, 0);
    tick();
    EXPECT_EQ(m_player->getScopeFactor(), 1.0f);
    // A toggled scope changes the factor from 1 to 0.3 on the next tick and does not run the
    // trigger, since nothing asks it to close.
    setScope(1.0f, 1.0f);
    tick();
    EXPECT_FLOAT_EQ(m_player->getScopeFactor(), 0.3f);
    EXPECT_EQ(m_scopeRuns.runs, 0) << "toggled, with nothing that makes it leave";

    setScope(1.0f, 0.0f);
    struct Case
    {
        const char* what;
        void (*set)(PlayerScreensTest&);
        // Serves for two checks, because opening the scope asks for the screen and runs the rig's
        // trigger once.
        int opens;
    };
    const Case cases[] = {
        {"pressed", [](PlayerScreensTest&) {}, 1},
        {"not okay", [](PlayerScreensTest& t) { t.setScope(0.0f, 0.0f); }, 0},
        {"the journal is open", [](PlayerScreensTest& t) { t.m_player->setJournalOpen(true); }, 0},
        {"the level fade shows",
         [](PlayerScreensTest& t) { t.m_levels->getLoadingScreen()->setTransitionProgress(1.0f); }, 0},
        {"the rig's trigger is still met", [](PlayerScreensTest& t) { t.m_scopeTrigger->setConditionMet(true); }, 0},
        {"the arms are paused", [](PlayerScreensTest& t) { t.m_player->m_armsAutomationPaused = true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_screens = std::make_unique<StandInScreens>(device()->getGUIEnvironment());
        m_scopeRuns.runs = 0;
        setScope(1.0f, 0.0f);
        // The row that leaves the condition met would otherwise also block the row after it and
        // hide that row's own reason.
        m_scopeTrigger->setConditionMet(false);
        m_player->setJournalOpen(false);
        m_player->m_armsAutomationPaused = false;
        m_levels->getLoadingScreen()->setTransitionProgress(0.0f);
        c.set(*this);
        press(scope);
        m_player->updateScope();
        release();
        EXPECT_EQ(requests().scopeOpens, c.opens);
        EXPECT_EQ(m_scopeRuns.runs, c.opens) << "the rig's trigger runs as the scope opens";
    }
}

TEST_F(PlayerScreensTest, JumpSprintOrAShakeClosesAToggledScope)
{
    // A camera manager for camera 0 has to exist for the shake rows, since the shake is set on it.
    CameraManager camera(0);
    struct Case
    {
        const char* what;
        // -1 stands for no key press; such rows change just the shake.
        s32 action;
        float shake;
        bool toggled;
        int closes;
    };
    const Case cases[] = {
        {"jump", InputActionMap::JUMP, 0.0f, true, 1},
        {"sprint", InputActionMap::SPRINT, 0.0f, true, 1},
        {"a camera shake", -1, 0.5f, true, 1},
        {"nothing", -1, 0.0f, true, 0},
        {"jump with the scope down", InputActionMap::JUMP, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_scopeRuns.runs = 0;
        setScope(1.0f, c.toggled ? 1.0f : 0.0f);
        camera.setShake(c.shake, c.shake);
        if (c.action >= 0)
            press(c.action);
        m_player->updateScope();
        release();
        // Closing runs the same trigger as opening, so the trigger count alone can't tell them
        // apart; the zero count of screen opens shows that this was a close. With the scope down,
        // a jump must run nothing.
        EXPECT_EQ(m_scopeRuns.runs, c.closes);
        EXPECT_EQ(requests().scopeOpens, 0);
    }
}

TEST_F(PlayerScreensTest, PausedArmsReleaseTheScopesTarget)
{
    m_screens->scope = true;
    // A visible scope alone keeps its target; the release is asked for when the arms are paused.
    m_player->updateScope();
    EXPECT_EQ(requests().scopeTargetReleases, 0);
    m_player->m_armsAutomationPaused = true;
    m_player->updateScope();
    EXPECT_EQ(requests().scopeTargetReleases, 1);
}

TEST_F(PlayerScreensTest, OpeningTheScopeCompletesARunningGrabAtOnce)
{
    // Counts how often the animator reports that it stopped, so a grab that is completed twice
    // would show as 2.
    struct Finished
    {
        int runs = 0;
        void onStopped(TimedAnimator*) { ++runs; }
    } finished;
    auto* grab = new TimedAnimator(m_player, 0.25f, 1554323);
    grab->stopped.addHandler(&finished, &Finished::onStopped);
    grab->setRemoveWhenFinished(true);
    grab->setEnabled(true);
    m_player->addAnimator(grab);
    // From here the player's animator list holds the grab. The id check after openScope reads the
    // animator, so it relies on the list not having let go of it yet, even though it is set to be
    // removed when finished.
    grab->drop();

    // No time passes in this test, so the 0.25 seconds never run out by themselves: openScope has
    // to finish the grab. It also clears the id to -1, so the grab can no longer be found under
    // its old one.
    m_player->openScope();
    EXPECT_EQ(finished.runs, 1) << "the catch is counted before the scope shows";
    EXPECT_EQ(grab->getID(), -1);
    EXPECT_EQ(requests().scopeOpens, 1);
    EXPECT_EQ(m_scopeRuns.runs, 1);
}

TEST_F(PlayerScreensTest, TheLookTargetIsTheCameraObjectsOverrideReference)
{
    m_player->setLookTarget("@7"); // without a camera object nothing happens
    auto* camera = new CameraObject(m_player, smgr(), PlayerObject::kCameraObjectId);
    camera->drop();
    // Sets the handle directly, which spares the id registration and the character updates.
    m_player->m_cameraObject.set(camera);

    m_player->setLookTarget("@7");
    EXPECT_STREQ(camera->getOverrideTargetText(), "@7");
    EXPECT_TRUE(camera->hasOverrideTarget());
    // Null clears the override; the text then reads as an empty string and not as null.
    m_player->setLookTarget(nullptr);
    EXPECT_STREQ(camera->getOverrideTargetText(), "");
    EXPECT_FALSE(camera->hasOverrideTarget());
}

// The screen steps run on every tick of play: with a scope rig up and toggled they allocate
// nothing.
TEST_F(PlayerScreensTest, ASteadyTickOfTheScreenStepsAllocatesNothing)
{
    setScope(1.0f, 1.0f);
    // One tick before the count starts, so that anything set up on first use is not charged to the
    // steady state.
    tick();
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    // Thirty ticks, so that an allocation made just now and then has a chance to show up as well.
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(countedAllocations() - before, 0u);
    // The factor is still 0.3, so the counted ticks ran with the scope toggled and not on an idle
    // path.
    EXPECT_FLOAT_EQ(m_player->getScopeFactor(), 0.3f);
}

} // namespace
