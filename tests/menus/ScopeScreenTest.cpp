// The scope screen on a real player, action map, save, HUD and screen manager (null driver):
// every way the scope can end gives back exactly what switching it on took, it closes once,
// the camera runs the opening under the scope's animator ids, the zoom range holds on any
// window, the screen manager makes one scope on layer 1, and a first scan is saved once the
// scope has gone.
#include "MenuTestRig.h"
#include "PlayerTestSupport.h"

#include "animators/AnimatorRoot.h"
#include "camera/CameraObject.h"
#include "common/FrameClock.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "menus/ScopeScreen.h"
#include "scene/NamedEvent.h"

#include <IGUIEnvironment.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes the player's camera reference public, so the fixture can attach its own camera by hand.
class ScopePlayer : public PlayerObject
{
public:
    ScopePlayer(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_cameraObject;
};

// The screen with the card's first-scan flag reachable.
class TestScope : public ScopeScreen
{
public:
    using ScopeScreen::m_scanSavePending;
    using ScopeScreen::ScopeScreen;
};

// Counts only the events whose name matches, since handlers receive every named event. It is
// registered by address, so it must be removed before it goes out of scope.
struct NamedEventCounter
{
    std::string name;
    int count = 0;
    void onEvent(const NamedEvent& event)
    {
        if (name == event.name.c_str())
            ++count;
    }
};

class ScopeScreenTest : public test::PlayerFixture
{
protected:
    // The base fixture comes first because the screens, HUD and player are built on its device,
    // scene and input. The scope type is registered before any test asks the screen manager to
    // open one.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        m_screens = test::makeMenuScreens(env());
        menuServices().levels = m_levels.get();
        registerScopeScreen(*m_screens);
        m_hud = new GUIHud(env(), env()->getRootGUIElement(), 0);
        m_hud->drop();
        m_player = new ScopePlayer(smgr()->getRootSceneNode(), smgr());
        m_player->drop();
        m_camera = new CameraObject(m_player, smgr(), PlayerObject::kCameraObjectId);
        m_camera->drop();
        // The scope takes its camera from the player, so this link has to exist before a scope is
        // opened.
        m_player->m_cameraObject.set(m_camera);
        m_actions = m_input->getActionMap(0, 0);
    }
    // The screens are deleted while the HUD, player, camera and services still exist, because a
    // scope that goes while active gives back what it took from them. The services are reset only
    // after the screen manager has gone.
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (m_hud)
            m_hud->remove();
        m_screens.reset();
        menuServices() = MenuServices();
        PlayerFixture::TearDown();
    }

    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }

    // A scope made as the screen manager makes one: on layer 1, pushed (which switches it on).
    TestScope* openScope()
    {
        m_screens->setCurrentLayer(1);
        auto* scope = new TestScope(env(), env()->getRootGUIElement());
        // Pushing gives the stack its own reference, so the local one is dropped only afterwards.
        // The returned pointer is borrowed: once the screen is popped and deleted it must not be
        // used, unless the caller has grabbed it.
        m_screens->pushScreen(scope, nullptr);
        scope->drop();
        m_screens->setCurrentLayer(0);
        return scope;
    }
    // Each tick is 1/30 second, so 12 ticks are 0.4 seconds and 40 ticks about 1.33. The running
    // tick fires before the end of the tick.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.setFrameDelta(1.0f / 30.0f);
            runState().runningTick.fire();
            runState().endOfTick.fire();
        }
    }

    // The action's block count, read by releasing until it acts and blocking back.
    int blockCount(irr::s32 action) const
    {
        // Here true takes one block off and false puts one on. An action blocked twice needs two
        // releases before it acts, giving n = 2, and two blocks then restore it. The limit of 64
        // ends the loop for an action that never becomes free.
        int n = 0;
        while (!m_actions->isActionUnblocked(action) && n < 64) {
            m_actions->setActionBlocked(action, true);
            ++n;
        }
        for (int i = 0; i < n; ++i)
            m_actions->setActionBlocked(action, false);
        return n;
    }
    // One count per action, in index order, so two snapshots can be compared whole and a change to
    // any action shows.
    std::vector<int> blockCounts() const
    {
        std::vector<int> counts;
        for (irr::s32 action = 0; action < m_actions->getActionCount(); ++action)
            counts.push_back(blockCount(action));
        return counts;
    }
    int count(const char* action) const { return blockCount(m_actions->findAction(action)); }
    int cursorRequests() const { return m_input->getMouse()->getCaptureRequests(); }

    test::FrameClock m_clock;
    std::unique_ptr<ScreenManager> m_screens;
    // SetUp drops its own references, so these pointers are borrowed from the GUI and the scene
    // and last only as long as the nodes stay there.
    GUIHud* m_hud = nullptr;
    ScopePlayer* m_player = nullptr;
    CameraObject* m_camera = nullptr;
    InputActionMap* m_actions = nullptr;
};

TEST_F(ScopeScreenTest, EveryEndingGivesBackExactlyWhatScopeOnTook)
{
    enum Ending
    {
        OnOffTwice,
        PutAway,
        LevelUnloaded,
        DeletedUnclosed,
    };
    // `savingBefore` differs between rows because an ending must restore the earlier setting. With
    // saving off beforehand, a scope that simply switched it on would fail.
    struct Case
    {
        const char* name;
        Ending ending;
        bool savingBefore;
    };
    const Case cases[] = {
        {"on and off twice", OnOffTwice, true},
        {"put away: back, outro, close", PutAway, true},
        {"level unloaded with the scope up", LevelUnloaded, false},
        {"deleted unclosed", DeletedUnclosed, true},
    };
    // Some endings pop or delete the scope, so the pointer must not be used after this call. The
    // checks below go through getInstance() instead.
    const auto end = [this](Ending ending, TestScope* scope) {
        switch (ending) {
        case OnOffTwice:
            // The repeated calls must change nothing. If a second off released again, or a second
            // on took again, the counts would no longer match those read before opening.
            scope->setScopeActive(false);
            scope->setScopeActive(false);
            scope->setScopeActive(true);
            scope->setScopeActive(true);
            scope->setScopeActive(false);
            break;
        case PutAway:
            scope->goBack();
            // About 1.33 seconds, long enough for the outro to finish and the close to follow it.
            ticks(40);
            break;
        case LevelUnloaded:
            m_levels->beforeUnload.fire();
            m_levels->afterUnload.fire();
            ticks(2);
            break;
        case DeletedUnclosed:
            m_screens->clearAllStacks();
            m_screens->processDeferredDeletes();
            break;
        }
    };
    // Counts off zero before, so a release that hit zero would show.
    m_actions->blockActionByName("Walk Forward", false);
    // Two blocks here against one on Walk Forward, so a mix-up between the two actions would show
    // as well.
    m_actions->blockActionByName("Scope UI", false);
    m_actions->blockActionByName("Scope UI", false);
    m_hud->addHideRequest(true);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the snapshots and before opening, since the scope switches saving off as soon
        // as it is pushed.
        m_saves->setSavingEnabled(c.savingBefore);
        const std::vector<int> before = blockCounts();
        const int cursor = cursorRequests();
        const int hides = m_hud->getHideRequests();

        TestScope* scope = openScope();
        ASSERT_TRUE(scope->isScopeActive());
        EXPECT_FALSE(m_saves->isSavingEnabled());
        EXPECT_EQ(cursorRequests(), cursor + 1);
        EXPECT_EQ(m_hud->getHideRequests(), hides + 1);
        // Interact is blocked twice, so one release would not free it. Walk Forward keeps the 1
        // and Scope UI the 2 they were given above, so the scope leaves both as they were.
        EXPECT_EQ(count("Interact"), 2);
        EXPECT_EQ(count("Crouch"), 1) << "other gameplay actions wait";
        EXPECT_EQ(count("Walk Forward"), 1) << "the player still walks as before";
        EXPECT_EQ(count("Scope UI"), 2);
        EXPECT_FLOAT_EQ(m_camera->getLookSensitivity(), 0.5f);

        end(c.ending, scope);
        if (ScopeScreen::getInstance()) // the unload leaves the screen hidden until the stacks go
            EXPECT_FALSE(ScopeScreen::getInstance()->isScopeActive());
        // Switching the scope off does not close the screen, so after that ending it may still be
        // visible.
        if (c.ending != OnOffTwice)
            EXPECT_FALSE(m_screens->isScopeScreenVisible());
        EXPECT_EQ(blockCounts(), before);
        EXPECT_EQ(m_saves->isSavingEnabled(), c.savingBefore);
        EXPECT_EQ(cursorRequests(), cursor);
        EXPECT_EQ(m_hud->getHideRequests(), hides);
        EXPECT_FLOAT_EQ(m_camera->getLookSensitivity(), 1.0f);
        // Two of the endings leave the screen on its stack. Deleting it now must not give anything
        // back a second time, and no instance may remain when the next row opens its own.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        EXPECT_EQ(ScopeScreen::getInstance(), nullptr);
        EXPECT_EQ(blockCounts(), before) << "deleting after the ending changes nothing more";
    }
}

TEST_F(ScopeScreenTest, CloseRunsOnceAndAHiddenScopeOnlyHidesBeforeIt)
{
    NamedEventCounter closes{"ScopeScreen_Close"};
    namedEvent().addHandler(&closes, &NamedEventCounter::onEvent);

    TestScope* scope = openScope();
    scope->grab(); // held past its pop to check a second close
    ticks(12);     // past the intro
    // Hiding an open scope starts its closing instead of hiding it at once: the close action is
    // set and the screen stays visible until the outro is over.
    scope->setVisible(false);
    EXPECT_EQ(scope->getCloseAction(), "Resume");
    EXPECT_TRUE(scope->isVisible()) << "the outro still shows";
    scope->setVisible(false); // closing already: nothing more
    ticks(40);
    EXPECT_FALSE(scope->isVisible());
    EXPECT_TRUE(scope->isClosed());
    EXPECT_TRUE(m_screens->getStack(1).empty());
    EXPECT_EQ(closes.count, 1);
    EXPECT_EQ(ScopeScreen::getInstance(), nullptr) << "popped: a new scope may open";

    // After the close, neither another close nor a request to show may have any effect: the event
    // count stays at 1 and the scope stays hidden and inactive.
    scope->close();
    scope->setVisible(true);
    EXPECT_EQ(closes.count, 1);
    EXPECT_FALSE(scope->isVisible());
    EXPECT_FALSE(scope->isScopeActive());
    // Balances the grab above, which kept the object alive after its pop.
    scope->drop();
    namedEvent().removeHandler(&closes, &NamedEventCounter::onEvent);
}

TEST_F(ScopeScreenTest, TheCameraOpensAndClosesUnderTheScopeAnimatorIds)
{
    TestScope* scope = openScope();
    EXPECT_EQ(scope->getCamera(), m_camera);
    EXPECT_FLOAT_EQ(scope->getSequenceDuration(), 1.0f) << "a player without the scope's trigger";
    EXPECT_TRUE(ScopeScreen::hasAnimatorId(m_camera, ScopeScreen::kFovAnimatorId));
    EXPECT_TRUE(ScopeScreen::hasAnimatorId(m_camera, ScopeScreen::kOpenTimerAnimatorId));
    // An id that was never added and a null node both give false, so callers need no check of
    // their own.
    EXPECT_FALSE(ScopeScreen::hasAnimatorId(m_camera, 0x7EADBEEFu));
    EXPECT_FALSE(ScopeScreen::hasAnimatorId(nullptr, ScopeScreen::kFovAnimatorId));

    scope->goBack();
    EXPECT_TRUE(ScopeScreen::hasAnimatorId(m_camera, ScopeScreen::kFovAnimatorId)) << "the closing FOV";
    // No tick has run since goBack(), so the opening timer is removed by the call itself and
    // cannot finish during the outro.
    EXPECT_FALSE(ScopeScreen::hasAnimatorId(m_camera, ScopeScreen::kOpenTimerAnimatorId));
    // hasAnimatorId() only tells that at least one exists, so the animators are counted here. The
    // cast gives null for those of another kind, and the id is made unsigned to match the
    // constant.
    int fovAnimators = 0;
    for (irr::scene::ISceneNodeAnimator* animator : m_camera->getAnimators())
        if (AnimatorRoot* root = animatorRootCast(animator);
            root && static_cast<irr::u32>(root->getID()) == ScopeScreen::kFovAnimatorId)
            ++fovAnimators;
    EXPECT_EQ(fovAnimators, 1) << "the opening one gave way";
}

TEST_F(ScopeScreenTest, ZoomRangeStaysOrderedOnEveryWindowShape)
{
    struct Case
    {
        const char* name;
        float aspect, defaultFov;
        float k, openFov, narrowest;
    };
    // At 16:9 and wider k is 1; below that it is 16:9 divided by the aspect. For 4:3 it is 4/3,
    // giving 45 * 4/3 = 60 and 16.5 * 4/3 = 22. At 9:16 the narrowest would be about 52, above the
    // default 40, so it becomes 0.66 * 40 = 26.4. At 0.4 the opening would be 200 and is held at
    // 179. An aspect of 0 gives k = 10 instead of a division by zero.
    const Case cases[] = {
        {"16:9", 16.0f / 9.0f, 40.0f, 1.0f, 45.0f, 16.5f},
        {"4:3", 4.0f / 3.0f, 40.0f, 4.0f / 3.0f, 60.0f, 22.0f},
        {"21:9", 21.0f / 9.0f, 40.0f, 1.0f, 45.0f, 16.5f},
        {"square", 1.0f, 40.0f, 16.0f / 9.0f, 80.0f, 0.66f * 25.0f * 16.0f / 9.0f},
        {"9:16", 9.0f / 16.0f, 40.0f, 256.0f / 81.0f, 45.0f * 256.0f / 81.0f, 26.4f},
        {"0.4", 0.4f, 40.0f, 40.0f / 9.0f, 179.0f, 26.4f},
        {"no height", 0.0f, 40.0f, 10.0f, 179.0f, 26.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopeZoomRange range = ScopeScreen::zoomRangeFor(c.aspect, c.defaultFov);
        EXPECT_NEAR(range.k, c.k, 1e-4f);
        EXPECT_NEAR(range.openFov, c.openFov, 1e-3f);
        EXPECT_NEAR(range.narrowest, c.narrowest, 1e-3f);
        EXPECT_FLOAT_EQ(range.widest, c.defaultFov);
        // The zoom needs room between its two ends, and a perspective view needs an angle below
        // 180 degrees. Both must hold for every shape, whatever the exact values are.
        EXPECT_LT(range.narrowest, range.widest);
        EXPECT_LT(range.openFov, 180.0f);
    }
}

TEST_F(ScopeScreenTest, TheScreenManagerMakesOneScopeOnLayerOne)
{
    // The second request finds a scope already open. It is still counted, so scopeOpens is 2 while
    // the stack holds one screen.
    m_screens->openScope();
    m_screens->openScope();
    ASSERT_EQ(m_screens->getStack(1).size(), 1u);
    ScopeScreen* scope = ScopeScreen::getInstance();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(m_screens->getStack(1).front(), scope);
    EXPECT_EQ(scope->getUILayer(), 1);
    EXPECT_EQ(scope->getReferenceHeight(), 1080);
    EXPECT_EQ(m_screens->getScreenRequests().scopeOpens, 2);
    EXPECT_TRUE(m_screens->hasScopeScreen());
    EXPECT_TRUE(m_screens->isScopeScreenVisible());
    EXPECT_TRUE(scope->isScopeActive());

    // The camera gets a target first, so that releaseScopeTarget() has something to clear.
    SceneObject* other = new SceneObject(smgr()->getRootSceneNode(), smgr());
    other->drop();
    m_camera->setOverrideTargetObject(other);
    m_screens->releaseScopeTarget();
    EXPECT_FALSE(m_camera->hasOverrideTarget());

    ticks(12);
    // Switching the state off goes through the same closing as hiding the scope: the action is set
    // at once, and the screen leaves the stack only after the outro.
    m_screens->setUIState(ScreenManager::ScopeVisible, false);
    EXPECT_EQ(scope->getCloseAction(), "Resume");
    ticks(40);
    EXPECT_FALSE(m_screens->isScopeScreenVisible());
    EXPECT_FALSE(m_screens->hasScopeScreen());
    EXPECT_TRUE(m_screens->getStack(1).empty());
    // The popped scope is really deleted before the next request, so the screen that opens must be
    // a new one.
    m_screens->processDeferredDeletes();

    m_screens->openScope();
    EXPECT_TRUE(m_screens->isScopeScreenVisible()) << "the next raise opens a new scope";
}

TEST_F(ScopeScreenTest, AFirstScanIsSavedOnceTheScopeGoesButNeverInAUserLevel)
{
    // The user-made level comes first because it must leave nothing queued; the game level, which
    // does queue a save, then ends the test.
    for (const bool userLevel : {true, false}) {
        SCOPED_TRACE(userLevel ? "user-made level" : "game level");
        m_levels->setInitialLevelPath(userLevel ? "Content/Workshop/Mine/Meadow.irr" : "Content/Levels/Meadow.irr");
        // The level kind follows from the path alone, so it is confirmed before anything relies on
        // it.
        ASSERT_EQ(m_levels->isUserLevel(), userLevel);
        m_clock.setFrameDelta(1.0f / 30.0f);
        m_levels->updateQueuedSave(0.0f); // a save the set-up queued is written first
        ASSERT_FALSE(m_levels->isSaveQueued());
        TestScope* scope = openScope();
        scope->m_scanSavePending = true; // what the card records at a first scan
        // The scan is already pending during these ticks, so they show that it waits for the scope
        // to go off.
        ticks(3);
        EXPECT_FALSE(m_levels->isSaveQueued()) << "saving is off under the scope";
        // No tick follows before the checks: this one call turns saving back on and queues the
        // save, in that order, since nothing is queued while saving is off.
        scope->setScopeActive(false);
        EXPECT_TRUE(m_saves->isSavingEnabled());
        EXPECT_EQ(m_levels->isSaveQueued(), !userLevel);
        // The flag is cleared in a user-made level too, so a scan that is not saved there does not
        // stay pending.
        EXPECT_FALSE(scope->isScanSavePending());
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

} // namespace
