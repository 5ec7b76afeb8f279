/*
 * Feeds raw key events to the developer tools and checks what they ask of the rest of the game. A
 * key travels from the input fixture into the real input manager, the tools react to it in the
 * level manager's paused tick, and their requests reach the developer services, where lambdas
 * store them in a call list and a factor list. The cases then read those lists, the queued level
 * events or the tools' own state. The tools exist only after developer mode is enabled, and
 * Shift+Pause must raise the overlay before the other hotkeys act. Services, run state and the
 * input manager instance are shared by the process, so teardown resets them.
 */
#include "LevelTestSupport.h"
#include "input/InputFixture.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"

#include <IGUIEnvironment.h>
#include <IGUISkin.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using irr::EKEY_CODE;

namespace {

// A real input manager fed with key events, a real level manager running its developer tools in
// its paused tick, and the services above the levels answered and recorded here.
class DeveloperToolsTest : public test::InputTest
{
protected:
    // The base set-up has to run first, since the lines after it use the device, the scene manager
    // and m_input.
    void SetUp() override
    {
        InputTest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        InputManager::setInstance(m_input.get());
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // A restart is announced by the level manager itself and not through a service, so it
        // needs its own handler to end up in the same call list.
        m_levels->restarted.addHandler(this, &DeveloperToolsTest::onRestarted);
        DeveloperServices& s = developerServices();
        s.togglePhysicsDebug = [this] { m_calls.push_back("physics"); };
        // The state lambdas read the fixture's flags at the moment they are called, so a test can
        // flip a flag between two ticks and the tools see it in the next one.
        s.isTransitioning = [this] { return m_transitioning; };
        s.isGamePaused = [this] { return m_paused; };
        s.isMenuCoveringGame = [this] { return m_menu; };
        // Every factor is appended and not just the last one kept, so a test can check the exact
        // sequence sent over several ticks.
        s.setTimeScale = [this](float factor) { m_factors.push_back(factor); };
        s.isFreeCameraActive = [this] { return m_freeCamera; };
        // A fixed pose lets the teleport lambda below recognise that the position it is given is
        // the one the camera reported.
        s.activeCameraPose = [](irr::core::vector3df& position, irr::core::vector3df& rotation) {
            position.set(1.0f, 2.0f, 3.0f);
            rotation.set(0.0f, 90.0f, 0.0f);
            return true;
        };
        // The call is recorded before the result is returned, so a teleport that fails for want of
        // a player still shows in the list.
        s.teleportPlayer = [this](const irr::core::vector3df& position, const irr::core::vector3df&) {
            m_calls.push_back("teleport");
            EXPECT_EQ(position, irr::core::vector3df(1.0f, 2.0f, 3.0f));
            return m_hasPlayer;
        };
        s.requestCameraInputLock = [this] { m_calls.push_back("lock"); };
        s.completePinnedQuest = [this] { m_calls.push_back("quest"); };
    }
    // The level manager goes first, while the services, the scene and the input manager it worked
    // with are still in place. The lambdas hold a pointer to this fixture, so they must be
    // replaced before it is gone.
    void TearDown() override
    {
        m_levels.reset();
        developerServices() = DeveloperServices();
        runState().developerOverlay = false;
        smgr()->clear();
        InputManager::setInstance(nullptr);
        setGameDevice(nullptr);
        InputTest::TearDown();
    }
    void onRestarted() { m_calls.push_back("restart"); }

    // The reference belongs to the level manager's tools and must not be used after
    // enableDeveloperTools(false).
    DeveloperTools& tools()
    {
        m_levels->enableDeveloperTools(true);
        return *m_levels->getDeveloperTools();
    }
    // One game tick: the input, then the level manager's tick (the developer tools in it).
    void step()
    {
        beginTick();
        m_levels->updatePaused();
        endTick();
    }
    // hold and lift only feed the event. Nothing reacts until step runs, which lets a test choose
    // how many ticks a key stays down.
    void hold(EKEY_CODE code) { key(code, true); }
    void lift(EKEY_CODE code) { key(code, false); }
    // Runs one tick with the key down and one with it up, so the next tap of the same key counts
    // as a new press.
    void tap(EKEY_CODE code)
    {
        hold(code);
        step();
        lift(code);
        step();
    }
    // Shift stays down through both ticks of the Pause tap and is lifted only afterwards. The
    // overlay is toggled, so a second call turns it off again.
    void shiftPause(EKEY_CODE shift = irr::KEY_LSHIFT)
    {
        hold(shift);
        tap(irr::KEY_PAUSE);
        lift(shift);
        step();
    }
    // With no factor sent yet the clock counts as running at normal speed, hence 1.
    float factor() const { return m_factors.empty() ? 1.0f : m_factors.back(); }

    std::unique_ptr<LevelManager> m_levels;
    std::vector<std::string> m_calls;
    std::vector<float> m_factors;
    bool m_transitioning = false;
    bool m_paused = false;
    bool m_menu = false;
    // The free camera and the player are there by default, so End does its full work unless a test
    // takes one of them away.
    bool m_freeCamera = true;
    bool m_hasPlayer = true;
};

TEST_F(DeveloperToolsTest, WithoutDeveloperModeThereAreNoToolsAndShiftPauseDoesNothing)
{
    ASSERT_EQ(m_levels->getDeveloperTools(), nullptr);
    // The count is taken after the fixture's own set-up, so the comparison at the end shows only
    // what the key press might have added.
    const irr::u64 handlers = m_input->engineEvent.getHandlerCount();
    shiftPause();
    EXPECT_FALSE(runState().developerOverlay);
    EXPECT_EQ(m_input->engineEvent.getHandlerCount(), handlers);
}

// Every key but Shift+Pause waits for the overlay; with it on, each does its work.
TEST_F(DeveloperToolsTest, HotkeysActOnlyWithTheOverlayOn)
{
    const std::string level = tmp().write("Room.irr", test::smallLevel("Room", 10));
    m_levels->loadLevel(level.c_str(), false, false, true);
    tools();
    // Home, End, comma, period and F4 are pressed only in this silent half. The half with the
    // overlay on checks J, O, F1, F2 and plus.
    const EKEY_CODE keys[] = {irr::KEY_F1,    irr::KEY_F2,   irr::KEY_HOME,  irr::KEY_KEY_J,  irr::KEY_END,
                              irr::KEY_KEY_O, irr::KEY_PLUS, irr::KEY_COMMA, irr::KEY_PERIOD, irr::KEY_F4};
    // What the keys print is captured and thrown away. Each capture must be ended before the next
    // one starts, because gtest allows one at a time.
    testing::internal::CaptureStdout();
    for (EKEY_CODE code : keys)
        tap(code);
    testing::internal::GetCapturedStdout();
    // The four checks cover the separate ways a key can act: a service call, a time factor, a
    // queued save and a queued level event.
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_factors.empty());
    EXPECT_FALSE(m_levels->isSaveQueued());
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);

    // Either Shift turns it on; the same keys then act.
    shiftPause(irr::KEY_RSHIFT);
    ASSERT_TRUE(runState().developerOverlay);
    struct Case
    {
        EKEY_CODE code;
        const char* call;
    } cases[] = {{irr::KEY_KEY_J, "physics"}, {irr::KEY_KEY_O, "quest"}, {irr::KEY_F1, "restart"}};
    for (const Case& c : cases) {
        // Cleared for each key, so the comparison demands exactly one call although the tap spans
        // two ticks.
        m_calls.clear();
        testing::internal::CaptureStdout();
        tap(c.code);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(m_calls, std::vector<std::string>{c.call}) << c.call;
    }
    // F2 leaves a flag on the level manager and no recorded call, so it cannot be a row of the
    // table above.
    tap(irr::KEY_F2);
    EXPECT_TRUE(m_levels->isSaveQueued());
    // "+" goes back to the main menu: a transition, the menus cleared, the return.
    tap(irr::KEY_PLUS);
    // The queue still holds all three events after the two ticks of the tap, so step does not
    // drain it. Index 2 is the last of them.
    ASSERT_EQ(m_levels->getQueuedLevelEventCount(), 3u);
    EXPECT_EQ(m_levels->getQueuedLevelEvent(2)->getType(), LevelEventType::ReturnToMainMenu);

    shiftPause();
    EXPECT_FALSE(runState().developerOverlay);
}

// The game's state holds some keys back: J in a transition or a pause, F1 in a pause, "+" under
// a menu.
TEST_F(DeveloperToolsTest, PausedOrCoveredGamesIgnoreTheirKeys)
{
    const std::string level = tmp().write("Room.irr", test::smallLevel("Room", 10));
    m_levels->loadLevel(level.c_str(), false, false, true);
    tools();
    shiftPause();
    // The flags are raised one at a time, so each of them has to hold its key back alone. Had they
    // been left on together, a missing check for one would be hidden by another.
    m_transitioning = true;
    tap(irr::KEY_KEY_J);
    m_transitioning = false;
    m_paused = true;
    tap(irr::KEY_KEY_J);
    tap(irr::KEY_F1);
    m_paused = false;
    m_menu = true;
    tap(irr::KEY_PLUS);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
}

// End moves the player to the free camera, and only then asks for the camera's cut back.
TEST_F(DeveloperToolsTest, EndTeleportsThePlayerBeforeTheCameraLock)
{
    tools();
    shiftPause();
    // The expected calls are compared in order, so a lock asked for before the teleport fails as
    // well as one that is missing.
    struct Case
    {
        bool freeCamera;
        bool player;
        std::vector<std::string> calls;
    } cases[] = {
        {false, true, {}},
        {true, true, {"teleport", "lock"}},
        {true, false, {"teleport"}}, // no player object: nothing to lock for
    };
    for (const Case& c : cases) {
        m_freeCamera = c.freeCamera;
        m_hasPlayer = c.player;
        m_calls.clear();
        tap(irr::KEY_END);
        // The two flags are printed side by side on failure, so "10" means a free camera without a
        // player.
        EXPECT_EQ(m_calls, c.calls) << c.freeCamera << c.player;
    }
}

TEST_F(DeveloperToolsTest, PeriodFastForwardsAndTheArrowsDoubleAndHalveUpTo1024)
{
    DeveloperTools& t = tools();
    shiftPause();
    // The key is held down, not tapped, because the speed lasts only as long as the hold. The
    // arrows are tapped while it stays down.
    hold(irr::KEY_PERIOD);
    step();
    EXPECT_FLOAT_EQ(factor(), 16.0f);
    EXPECT_TRUE(m_levels->isDebugTimeScaleActive());
    // Three doublings take 16 to 32, 64 and 128.
    for (int i = 0; i < 3; ++i)
        tap(irr::KEY_UP);
    EXPECT_FLOAT_EQ(factor(), 128.0f);
    // 128 goes to 256, 512 and 1024, and the fourth press meets the limit.
    for (int i = 0; i < 4; ++i)
        tap(irr::KEY_UP);
    EXPECT_FLOAT_EQ(factor(), 1024.0f);
    // One halving gives 512, so the press beyond the limit was not remembered. A stored 2048 would
    // give 1024 here.
    tap(irr::KEY_DOWN);
    EXPECT_FLOAT_EQ(factor(), 512.0f);
    // Lifting the key does two things: the clock returns to 1 and the stored factor drops from 512
    // back to 16 for the next hold.
    lift(irr::KEY_PERIOD);
    step();
    EXPECT_FLOAT_EQ(factor(), 1.0f);
    EXPECT_FALSE(m_levels->isDebugTimeScaleActive());
    EXPECT_FLOAT_EQ(t.getFastForwardFactor(), 16.0f);
    hold(irr::KEY_PERIOD);
    step();
    EXPECT_FLOAT_EQ(factor(), 16.0f) << "each hold starts again at 16";
    lift(irr::KEY_PERIOD);
    step();
    EXPECT_FLOAT_EQ(factor(), 1.0f);
}

TEST_F(DeveloperToolsTest, CommaFreezesStepsOneTickPerPressAndPeriodResumes)
{
    DeveloperTools& t = tools();
    shiftPause();
    // Freezing sends a tiny factor of 1.0e-10, not zero.
    hold(irr::KEY_COMMA);
    step();
    EXPECT_TRUE(t.isFrozen());
    // The key is still down in this second tick. A hold is one press, so it must not let a tick
    // through.
    step();
    EXPECT_FLOAT_EQ(factor(), 1.0e-10f);
    lift(irr::KEY_COMMA);
    step();
    // Each press runs exactly one tick at normal speed.
    for (int i = 0; i < 2; ++i) {
        // The list is emptied so that it holds only this press: normal speed once, then the freeze
        // again. A second 1 would mean that more than one tick ran.
        m_factors.clear();
        hold(irr::KEY_COMMA);
        step();
        lift(irr::KEY_COMMA);
        step();
        EXPECT_EQ(m_factors, (std::vector<float>{1.0f, 1.0e-10f}));
    }
    // The period key resumes; the hold that resumed does not fast-forward until it is lifted.
    hold(irr::KEY_PERIOD);
    step();
    EXPECT_FALSE(t.isFrozen());
    EXPECT_FLOAT_EQ(factor(), 1.0f);
    // The key has now been down for two ticks, which would normally mean a factor of 16.
    step();
    EXPECT_FLOAT_EQ(factor(), 1.0f) << "disarmed until the period key is seen up";
    lift(irr::KEY_PERIOD);
    step();
    hold(irr::KEY_PERIOD);
    step();
    EXPECT_FLOAT_EQ(factor(), 16.0f);
    lift(irr::KEY_PERIOD);
    step();
}

TEST_F(DeveloperToolsTest, AMenuOrALoadWhileFrozenResumesNormalSpeed)
{
    const std::string level = tmp().write("Room.irr", test::smallLevel("Room", 10));
    DeveloperTools& t = tools();
    shiftPause();
    tap(irr::KEY_COMMA);
    step();
    ASSERT_FLOAT_EQ(factor(), 1.0e-10f);
    // Opening a menu ends the freeze in the next tick and no key is needed.
    m_menu = true; // the pause menu
    step();
    EXPECT_FALSE(t.isFrozen());
    EXPECT_FLOAT_EQ(factor(), 1.0f);
    m_menu = false;

    // Frozen and then the overlay off: only a load lets the clock go.
    tap(irr::KEY_COMMA);
    step();
    // With the overlay off the hotkeys no longer act, and the freeze stays as it was.
    shiftPause();
    ASSERT_FALSE(runState().developerOverlay);
    step();
    EXPECT_FLOAT_EQ(factor(), 1.0e-10f);
    testing::internal::CaptureStdout();
    // No tick runs between the load and the checks, so the load itself must release the clock.
    m_levels->loadLevel(level.c_str(), false, false, true);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(t.isFrozen());
    EXPECT_FLOAT_EQ(factor(), 1.0f);
}

// Letting the tools go (developer mode turned off) puts back what they changed.
TEST_F(DeveloperToolsTest, TheToolsGiveBackTheSkinTheHandlersTheOverlayAndTheClock)
{
    // The values are taken before the tools exist, because creating them already recolours the
    // skin and adds handlers.
    irr::gui::IGUISkin* skin = device()->getGUIEnvironment()->getSkin();
    const irr::video::SColor face = skin->getColor(irr::gui::EGDC_3D_FACE);
    const irr::u64 engine = m_input->engineEvent.getHandlerCount();
    const irr::u64 resets = runState().screensReset.getHandlerCount();
    const irr::u64 loads = m_levels->beforeLoad.getHandlerCount();

    tools();
    EXPECT_EQ(skin->getColor(irr::gui::EGDC_3D_FACE), irr::video::SColor(255, 255, 255, 255));
    EXPECT_EQ(skin->getColor(irr::gui::EGDC_3D_SHADOW), irr::video::SColor(255, 255, 255, 255));
    EXPECT_EQ(m_input->engineEvent.getHandlerCount(), engine + 1);
    EXPECT_EQ(runState().screensReset.getHandlerCount(), resets + 1);
    EXPECT_EQ(m_levels->beforeLoad.getHandlerCount(), loads + 1);
    // The overlay is on and the period key still down when developer mode ends, so there is both
    // an overlay flag and a changed clock to give back.
    shiftPause();
    hold(irr::KEY_PERIOD);
    step();
    ASSERT_FLOAT_EQ(factor(), 16.0f);

    m_levels->enableDeveloperTools(false);
    EXPECT_EQ(skin->getColor(irr::gui::EGDC_3D_FACE), face);
    EXPECT_EQ(m_input->engineEvent.getHandlerCount(), engine);
    EXPECT_EQ(runState().screensReset.getHandlerCount(), resets);
    EXPECT_EQ(m_levels->beforeLoad.getHandlerCount(), loads);
    EXPECT_FALSE(runState().developerOverlay);
    EXPECT_FLOAT_EQ(factor(), 1.0f);
    EXPECT_FALSE(m_levels->isDebugTimeScaleActive());
    // No handler is left to run on the tools that went.
    runState().screensReset.fire();
    // A key event and a tick after the tools are gone would run a handler that had been left
    // behind on the input manager.
    lift(irr::KEY_PERIOD);
    step();
}

// The tools' block of the gameplay actions is one count; a reset of the maps wipes it, and the
// next lift must not take away somebody else's.
TEST_F(DeveloperToolsTest, TheGameplayBlockIsLiftedOnceAndCountsLiftedAfterAMapReset)
{
    DeveloperTools& t = tools();
    InputActionMap& m = map();
    // Two calls in a row must add one block, not two, or the single lift below would leave the
    // actions blocked.
    t.setGameplayInputEnabled(false);
    t.setGameplayInputEnabled(false);
    EXPECT_FALSE(m.isActionUnblocked(InputActionMap::WALK_FORWARD));
    t.setGameplayInputEnabled(true);
    EXPECT_TRUE(m.isActionUnblocked(InputActionMap::WALK_FORWARD));
    EXPECT_TRUE(m.isActionUnblocked(InputActionMap::PAUSE_GAME));

    t.setGameplayInputEnabled(false);
    m_input->reset();
    step();
    EXPECT_TRUE(t.isGameplayInputEnabled());
    // The count goes from 1 to 0 with the reset and to 1 with this block. The tools' lift after it
    // must leave that 1 alone, so walking stays blocked.
    m.setGameplayActionsBlocked(false); // another's block, after the reset
    t.setGameplayInputEnabled(true);
    EXPECT_FALSE(m.isActionUnblocked(InputActionMap::WALK_FORWARD));
}

// One scene for the duplicate check. The lines are the expected output in the order printed, each
// cut off before its first underscore.
struct IdScene
{
    const char* what;
    std::vector<int> rootIds;  // objects A, B, C ... under the level root
    std::vector<int> classIds; // objects a, b, c ... inside one class object
    std::vector<std::string> lines;
};

// The level root and a class object are separate scopes, the ids -1 and 0 are ignored, and the
// number in brackets counts the objects of one group. In the last scene the class is reported
// before the root.
TEST_F(DeveloperToolsTest, DuplicateIdsAreReportedOncePerObjectWithinTheirScope)
{
    const IdScene scenes[] = {
        {"no duplicates", {1000, 1001, 1002}, {1000}, {}},
        {"no-id values", {-1, -1, 0, 0, 0}, {-1, -1}, {}},
        {"the same id in two scopes", {1000}, {1000}, {}},
        {"three in the level",
         {1000, 7, 1000, 1000},
         {},
         {"ERROR: Multiple IDs (1) detected: 1000  -->A", "ERROR: Multiple IDs (2) detected: 1000  -->C",
          "ERROR: Multiple IDs (3) detected: 1000  -->D"}},
        {"two groups and a class",
         {5, 6, 5, 6},
         {5, 5},
         {"ERROR: Multiple IDs (1) detected: 5  -->a", "ERROR: Multiple IDs (2) detected: 5  -->b",
          "ERROR: Multiple IDs (1) detected: 5  -->A", "ERROR: Multiple IDs (2) detected: 5  -->C",
          "ERROR: Multiple IDs (1) detected: 6  -->B", "ERROR: Multiple IDs (2) detected: 6  -->D"}},
    };
    DeveloperTools& t = tools();
    for (const IdScene& scene : scenes) {
        // Empties the scene, since objects left from the previous row would count as duplicates.
        smgr()->clear();
        auto add = [this](irr::scene::ISceneNode* parent, int id, char name) {
            // The parent holds its own reference, so the object lives on after the drop.
            auto* object = new SceneObject(parent, smgr(), id);
            object->setName(std::string(1, name).c_str());
            object->drop();
        };
        for (size_t i = 0; i < scene.rootIds.size(); ++i)
            add(smgr()->getRootSceneNode(), scene.rootIds[i], static_cast<char>('A' + i));
        // The class object's id of 40 appears in none of the rows, so the class itself never joins
        // a group.
        auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr(), 40);
        cls->setName("Class");
        for (size_t i = 0; i < scene.classIds.size(); ++i)
            add(cls, scene.classIds[i], static_cast<char>('a' + i));
        cls->drop();

        testing::internal::CaptureStdout();
        t.checkDuplicateIds();
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        // Other output of the check is skipped. A line without an underscore is kept whole,
        // because substr with npos takes everything.
        for (std::string line; std::getline(out, line);)
            if (line.find("Multiple IDs") != std::string::npos)
                lines.push_back(line.substr(0, line.find('_')));
        EXPECT_EQ(lines, scene.lines) << scene.what;
    }
}

} // namespace
