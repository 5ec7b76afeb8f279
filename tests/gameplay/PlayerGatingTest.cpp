// What the player lets player 0's action map do, whether it may interact, and whether a queued
// save may be written: a real player with the game's bindings, its flags set as play sets them.
#include "PlayerTestSupport.h"

#include "common/FrameClock.h"
#include "core/RunState.h"
#include "input/RumbleController.h"
#include "input/devices/GamepadDevice.h"
#include "scene/ClassObject.h"
#include "triggers/TriggerObject.h"

#include <initializer_list>
#include <string>

using namespace irr;

namespace {

// Each test builds a player in the test scene, writes its flags or the input and run state
// directly, then asks one of its gates: action permission, several lures, free hands, idle for a
// save, or rumble. The subclass adds no behaviour. It only opens protected members, so a test can
// set a state without playing up to it. The run state, the input queries and the action map
// outlive single calls, so a test that changes them puts them back before it ends.
class GatingPlayer : public PlayerObject
{
public:
    GatingPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_actions;
    using PlayerObject::m_burning;
    using PlayerObject::m_cameraActionBlock;
    using PlayerObject::m_frozen;
    using PlayerObject::m_grappling;
    using PlayerObject::m_lureCounts;
    using PlayerObject::m_lureFireAction;
    using PlayerObject::m_lureUnlocked;
    using PlayerObject::m_netTargetInRange;
    using PlayerObject::m_pickupInProgress;
    using PlayerObject::m_rumbleBlocked;
    using PlayerObject::m_slingPullLatch;
    using PlayerObject::m_tempObjectHeld;
    using PlayerObject::m_testLevel;
    using PlayerObject::m_toolManagerClass;
    using PlayerObject::m_trapControlLatch;
};

// Action indices of the map's later actions, fixed for the test (the map may lack some names).
constexpr s32 kThrowLure = 40, kToolSelect = 41, kToolInteract = 42, kLureSelect = 43, kLureInteract = 44,
              kHookshot = 45, kScope = 46, kJournal = 47;

class PlayerGatingTest : public test::PlayerFixture
{
protected:
    // The player is parented to the root scene node, which keeps the reference that remains after
    // drop(). The returned pointer is therefore borrowed: it stays good until the node is removed
    // or the scene is cleared.
    GatingPlayer* gatingPlayer()
    {
        auto* p = new GatingPlayer(smgr()->getRootSceneNode(), smgr());
        p->drop();
        // These slots are overwritten so that the later actions have distinct, known indices. A
        // name absent from the map could otherwise leave two actions indistinguishable in the
        // expected texts.
        p->m_actions[PlayerObject::AS_THROW_LURE] = kThrowLure;
        p->m_actions[PlayerObject::AS_TOOL_SELECT] = kToolSelect;
        p->m_actions[PlayerObject::AS_TOOL_INTERACT] = kToolInteract;
        p->m_actions[PlayerObject::AS_LURE_SELECT] = kLureSelect;
        p->m_actions[PlayerObject::AS_LURE_INTERACT] = kLureInteract;
        p->m_actions[PlayerObject::AS_HOOKSHOT] = kHookshot;
        p->m_actions[PlayerObject::AS_SCOPE] = kScope;
        p->m_actions[PlayerObject::AS_JOURNAL] = kJournal;
        return p;
    }
    // Which of the actions the player refuses, as a text ("" when it allows all of them).
    static std::string refused(GatingPlayer* p, std::initializer_list<s32> actions)
    {
        // Refused indices are joined by single spaces in the order they were passed in, so an
        // expected text has to follow that order: {21, 22} with both refused gives "21 22", with
        // only the second "22".
        std::string out;
        for (s32 a : actions)
            if (!p->isActionAllowed(a))
                out += (out.empty() ? "" : " ") + std::to_string(a);
        return out;
    }
};

TEST_F(PlayerGatingTest, TheFlagsOfPlayRefuseTheirActionsAndNothingElse)
{
    // The order here fixes the order of numbers in every expected text below. A new action must be
    // inserted at the same place in both.
    const std::initializer_list<s32> all = {0,  1,  11, 12, 13, 16, 17, 18, 19, 20, 21, 22,
                                            kThrowLure, kToolSelect, kToolInteract, kLureSelect, kLureInteract,
                                            kHookshot, kScope, kJournal};
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each gets
        // its player as the argument.
        void (*set)(GatingPlayer*);
        const char* refused;
    };
    const std::string hands = "19 20 21 22";
    // 41 and 43 are refused with no flag set, so they appear in a row unless that row meets their
    // needs. Frozen leaves 0, 1, 11, 40 and 45 allowed, which is why those five are absent from
    // its text.
    const Case cases[] = {
        // Tool select needs a tool outside a test level; lure select needs two lures.
        {"nothing set", [](GatingPlayer*) {}, "41 43"},
        {"frozen: no walking, hands, scope or journal; pause and the camera stay",
         [](GatingPlayer* p) { p->m_frozen = true; }, "12 13 16 17 18 19 20 21 22 41 42 43 44 46 47"},
        {"burning: the hands only", [](GatingPlayer* p) { p->m_burning = true; }, "19 20 21 22 41 42 43 44"},
        {"grappling: fire, tools, scope, journal and throwing",
         [](GatingPlayer* p) { p->m_grappling = true; }, "21 22 40 41 43 46 47"},
        {"a pickup holds the fire", [](GatingPlayer* p) { p->m_pickupInProgress = true; }, "21 22 41 43"},
        {"the sling pull holds the hookshot and lure choice", [](GatingPlayer* p) { p->m_slingPullLatch = true; },
         "41 43 45"},
        {"trap control holds the lure choice", [](GatingPlayer* p) { p->m_trapControlLatch = true; }, "41 43"},
        {"the camera action block holds all but the pause", [](GatingPlayer* p) { p->m_cameraActionBlock = true; },
         "1 11 12 13 16 17 18 19 20 21 22 40 41 42 43 44 45 46 47"},
        {"a test level lets tool select go without a tool", [](GatingPlayer* p) { p->m_testLevel = true; }, "43"},
        {"a net target in range still holds it",
         [](GatingPlayer* p) {
             // The test level alone would allow 41, as the row before shows. Setting it first
             // means that the refusal of 41 can only come from the net target.
             p->m_testLevel = true;
             p->m_netTargetInRange = true;
         },
         "41 43"},
        {"two unlocked lures free the lure choice",
         [](GatingPlayer* p) {
             // Two non-zero entries are enough with no lure carried. 41 stays refused because this
             // player has no tool and is not in a test level.
             p->m_lureUnlocked.push_back(1);
             p->m_lureUnlocked.push_back(1);
         },
         "41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each row keeps one row's flag from leaking into the next.
        GatingPlayer* p = gatingPlayer();
        ASSERT_NE(p->getActionMap(), nullptr);
        c.set(p);
        EXPECT_EQ(refused(p, all), c.refused);
        // This takes away the scene's reference, so p must not be touched after it.
        p->remove();
    }
}

TEST_F(PlayerGatingTest, FireIgnoresTheSlingTriggerWhileTheLureFiresFromFirePrimary)
{
    // The tool manager is a class object with the trigger as its child. The registry is rebuilt
    // last, once the trigger has its parent and its ID, so that a lookup by ID can find it.
    auto* tools = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900);
    tools->drop();
    auto* trigger = static_cast<TriggerObject*>(createTriggerObject(tools, smgr()));
    trigger->drop();
    trigger->setID(1102);
    trigger->setConditionMet(true);
    tools->rebuildRegistry();

    GatingPlayer* p = gatingPlayer();
    p->m_toolManagerClass.set(tools);
    // The first check relies on this default: while the lure fires from 21 itself, a met trigger
    // must not refuse 21 or 22.
    ASSERT_EQ(p->m_lureFireAction, 21);
    EXPECT_EQ(refused(p, {21, 22}), "");
    // The lure fires from another action: the sling's trigger holds both fire actions.
    p->m_lureFireAction = kThrowLure;
    EXPECT_EQ(refused(p, {21, 22}), "21 22");
    trigger->setConditionMet(false);
    EXPECT_EQ(refused(p, {21, 22}), "");
    // Without a tool manager the trigger reads unset.
    trigger->setConditionMet(true);
    // The condition is set back to met before the manager goes, so the empty result can only come
    // from the missing manager and not from an unmet trigger.
    tools->remove();
    EXPECT_EQ(refused(p, {21, 22}), "");
}

TEST_F(PlayerGatingTest, JumpWaitsASecondAfterTheGameWasHeld)
{
    test::FrameClock clock;
    bool held = true;
    // The query captures a local by reference, so it has to be cleared before this test returns.
    m_input->getContextQueries().isGameBlocked = [&held] { return held; };
    GatingPlayer* p = gatingPlayer();
    runState().runtimeActive = true;
    p->OnRegisterSceneNode();
    EXPECT_FALSE(p->isActionAllowed(InputActionMap::JUMP)) << "while the menu holds the game";
    // The menu closes: the press that closed it does not jump, nor anything for a second.
    held = false;
    for (int frame = 0; frame < 5; ++frame) {
        // Five frames of 0.19 s make 0.95 s, just short of the one second lock-out. The next frame
        // of 0.1 s brings it to 1.05 s and past the end. Registering comes before animating in
        // each frame, and would start the second again if the game were still held.
        clock.setFrameDelta(0.19f);
        p->OnRegisterSceneNode();
        p->OnAnimate(0);
    }
    EXPECT_FALSE(p->isActionAllowed(InputActionMap::JUMP)) << "0.95 s after";
    clock.setFrameDelta(0.1f);
    p->OnRegisterSceneNode();
    p->OnAnimate(0);
    EXPECT_TRUE(p->isActionAllowed(InputActionMap::JUMP)) << "1.05 s after";
    // Walking refused by the map takes the jump with it.
    p->getActionMap()->setActionBlocked(InputActionMap::WALK_FORWARD, false);
    // The flag given to setActionBlocked works as a permission: false refuses the action and true
    // allows it again.
    EXPECT_FALSE(p->isActionAllowed(InputActionMap::JUMP));
    p->getActionMap()->setActionBlocked(InputActionMap::WALK_FORWARD, true);
    EXPECT_TRUE(p->isActionAllowed(InputActionMap::JUMP));
    // A map that does not allow the jump in the current context renews the lock-out as well.
    p->getActionMap()->setActionBlocked(InputActionMap::JUMP, false);
    // Only registration runs here, with no OnAnimate after it, so the renewed lock-out is still
    // the full second.
    p->OnRegisterSceneNode();
    EXPECT_FLOAT_EQ(p->getJumpLockout(), 1.0f);
    p->getActionMap()->setActionBlocked(InputActionMap::JUMP, true);
    m_input->getContextQueries().isGameBlocked = nullptr;
    runState().runtimeActive = false;
}

TEST_F(PlayerGatingTest, SeveralLuresMeansTwoUnlockedOrTwoCarried)
{
    struct Case
    {
        std::vector<s32> unlocked, counts;
        bool several;
    };
    // Unlocked and carried lures are counted apart: {0, 0, 1} with {0, 5, 0} is one of each and
    // not several, however many of the one kind are carried. {2, 3} is two carried kinds. A count
    // of -1 also passes as carried, since {-1, 1} gives true.
    const Case cases[] = {
        {{}, {}, false},         {{1, 1}, {0, 0}, true},    {{1, 0}, {1, 0}, false},
        {{1, 0}, {2, 3}, true},  {{0, 0, 1}, {0, 5, 0}, false}, {{0, 0}, {-1, 1}, true},
    };
    GatingPlayer* p = gatingPlayer();
    for (const Case& c : cases) {
        // One player serves all rows, so both lists are emptied before they are filled.
        p->m_lureUnlocked.clear();
        p->m_lureCounts.clear();
        for (s32 v : c.unlocked)
            p->m_lureUnlocked.push_back(v);
        for (s32 v : c.counts)
            p->m_lureCounts.push_back(v);
        EXPECT_EQ(p->hasSeveralLures(), c.several) << testing::PrintToString(c.unlocked) << " "
                                                   << testing::PrintToString(c.counts);
    }
}

TEST_F(PlayerGatingTest, InteractingWaitsForFreeHandsAndSavingForAnIdlePlayer)
{
    GatingPlayer* p = gatingPlayer();
    EXPECT_TRUE(p->isFreeToInteract());
    p->m_tempObjectHeld = true;
    EXPECT_FALSE(p->isFreeToInteract()) << "a temporary object in the hands";
    p->m_tempObjectHeld = false;
    p->m_slingPullLatch = true;
    EXPECT_TRUE(p->isFreeToInteract()) << "the lure throws from its own action";
    // The sling latch is still set. It takes the hands only when throwing and the lure's fire
    // share one action, so making the two indices equal turns the answer around.
    p->m_actions[PlayerObject::AS_THROW_LURE] = p->m_lureFireAction;
    EXPECT_FALSE(p->isFreeToInteract()) << "the sling pulls on the interact button";

    // Run mode is needed before the save gate can open; the last check turns it off again and sees
    // the gate close.
    runState().runtimeActive = true;
    EXPECT_TRUE(isPlayerIdleForSave());
    // Locked controls (the look is refused) hold the save.
    p->getActionMap()->setActionBlocked(InputActionMap::FPS_CAMERA_UP, false);
    EXPECT_FALSE(isPlayerIdleForSave());
    p->getActionMap()->setActionBlocked(InputActionMap::FPS_CAMERA_UP, true);
    EXPECT_TRUE(isPlayerIdleForSave());
    runState().runtimeActive = false;
    EXPECT_FALSE(isPlayerIdleForSave()) << "out of run mode";
}

TEST_F(PlayerGatingTest, RumbleLeavesThePlayerOnlyOnceUnblocked)
{
    // Player 0's map on a connected pad.
    InputManager::setInstance(nullptr);
    // The assignment destroys the fixture's manager, which is why the shared instance was cleared
    // first. It is set again only after the new manager is initialised and reset.
    m_input = std::make_unique<InputManager>();
    device()->setEventReceiver(m_input.get());
    auto controllers = std::make_unique<hid::ScriptedControllers>();
    // Kept as a plain pointer because ownership moves into the input manager on the next line,
    // while the test still has to plug a pad in.
    hid::ScriptedControllers* pads = controllers.get();
    m_input->init(device(), std::move(controllers));
    m_input->reset();
    InputManager::setInstance(m_input.get());
    pads->plugPad(0, "Pad");
    // An update has to run after plugging for the manager to see the pad; only then is the map
    // pointed at the gamepad.
    m_input->update(1.0f / 60.0f);
    m_input->endFrame();
    m_input->getActionMap(0, 0)->setCurrentDevice(m_input->getGamepad());
    RumbleController& rumble = *m_input->getRumble();
    ASSERT_TRUE(m_input->getGamepad()->isPadConnected(0));

    GatingPlayer* p = gatingPlayer();
    ASSERT_TRUE(p->isRumbleBlocked()) << "blocked while the level comes up";
    p->addTags("Frozen");
    p->shakeCamera(1.0f, false);
    EXPECT_EQ(rumble.getRequestCount(), 0u);

    p->m_rumbleBlocked = false;
    // The tag was already added while rumble was blocked. Taking it off makes the next addTags a
    // real change, which is what asks for the rumble.
    p->removeTags("Frozen");
    p->addTags("Frozen");
    EXPECT_EQ(rumble.getRequestCount(), 1u) << "freezing";
    p->addTags("Stickable");
    EXPECT_EQ(rumble.getRequestCount(), 2u) << "sticking";
    p->shakeCamera(5.0f, true);
    EXPECT_EQ(rumble.getRequestCount(), 3u) << "a shake";
    p->rumble(0.2f, 0.2f, 0.1f);
    EXPECT_EQ(rumble.getRequestCount(), 4u);
    // The device holds a plain pointer to this manager, so it is detached before the manager can
    // be destroyed.
    device()->setEventReceiver(nullptr);
}

} // namespace
