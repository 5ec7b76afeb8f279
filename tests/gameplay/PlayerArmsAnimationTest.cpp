// The arms' state and their per-tick choice: the locomotion set of each state, the equipment put
// away near a resident and taken up again, the sling's one-shots on the triggers' rising edges,
// the ready animation after a deploy, and a steady tick that allocates nothing.
#include "PlayerTestSupport.h"

#include "CountingNew.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterProfileCache.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerObject.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace irr;

namespace {

// Ticks a player's arms by hand and checks the state number, the six locomotion names and the
// animations asked of a rig character. The fixture writes a small profile, hangs a rig and a
// manager class with four triggers into the scene, and collects the names of the rig's animation
// requests in one list. A test sets a selected tool, a flag, a variable or a trigger, calls
// updateArmsAnimation, then reads the state and counts names in the list. The derived player makes
// protected members public, so that situations are set directly instead of being played out.
class AnimatedPlayer : public PlayerObject
{
public:
    AnimatedPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_armsAnimations;
    using PlayerObject::m_armsAutomationPaused;
    using PlayerObject::m_automateArmsAnimation;
    using PlayerObject::m_crosshairOnPickup;
    using PlayerObject::m_heldObjectAnimations;
    using PlayerObject::m_nearResident;
    using PlayerObject::m_scopeClass;
    using PlayerObject::m_tempObjectThrowMode;
    using PlayerObject::m_selectedTool;
    using PlayerObject::m_toolManagerClass;
};

// The journal screen shown on the test's word.
class JournalScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // Set directly by the test; the override only reports it, so the screen counts as visible
    // without being opened.
    bool journal = false;
    bool isJournalScreenVisible() const override { return journal; }
};

// The clips the rig knows: locomotion in the walking and stopped states, one-shots reacting
// (they hold the rig until they end).
constexpr const char* kLocomotion[] = {"Idle",          "WalkForward",   "SnapReadyIdle", "SnapReadyWalk",
                                       "StoredTrap",    "SlingReadyIdle", "SlingReadyWalk", "Falling"};
constexpr const char* kOneShots[] = {"SnapReady",    "SnapReadyDown", "SlingReady", "SlingTrigger", "SlingCancel",
                                     "SpindletReady", "LaunchReady",   "TripReady"};

// The raw pointers below stay usable because the scene graph holds the nodes: after each creation
// the test drops its own reference and the parent keeps the remaining one.
class PlayerArmsAnimationTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The process id in the name keeps test processes running side by side from writing to the
        // same profile.
        m_profilePath = "Content/Levels/ArmsClips_p" + std::to_string(static_cast<long>(getpid())) + ".xml";
        {
            // The stream lives in this inner block only, so it is flushed and closed before
            // setProfile is given the path.
            std::ofstream profile(m_profilePath);
            profile << "<Profile>\n";
            // The counter runs on through both lists, so no two clips share frames: "Idle" gets 1
            // to 10, "Falling" as the eighth 71 to 80, and the first one-shot, "SnapReady", 81 to
            // 90.
            int frame = 1;
            for (const char* name : kLocomotion) {
                profile << "  <Animation name=\"" << name << "\" state=\"Stopped\" startFrame=\"" << frame
                        << "\" endFrame=\"" << frame + 9 << "\"/>\n";
                frame += 10;
            }
            for (const char* name : kOneShots) {
                profile << "  <Animation name=\"" << name << "\" state=\"Reacting\" startFrame=\"" << frame
                        << "\" endFrame=\"" << frame + 9 << "\"/>\n";
                frame += 10;
            }
            profile << "</Profile>\n";
        }
        m_player = new AnimatedPlayer(smgr()->getRootSceneNode(), smgr());
        m_player->drop();
        // The rig is recognised by its id below the player, so it has to exist before
        // resolvePrefabObjects looks for it.
        m_rig = new CharacterObject(m_player, smgr(), PlayerObject::kArmsRigId);
        m_rig->drop();
        m_rig->setProfile(m_profilePath.c_str());
        m_levels->registerObjectIdsRecursive(m_player);
        m_player->resolvePrefabObjects();
        // Every animation the rig is asked for, in order.
        m_rig->setStateAnimationCallback([this](s32, const c8* name) { m_asked.emplace_back(name); });

        m_manager = new ClassObject(smgr()->getRootSceneNode(), smgr(), 300);
        m_manager->drop();
        // These ids are how setTrigger finds its trigger again; a test that needs another one has
        // to add it here.
        for (s32 id : {1102, 1103, 1104, 1107}) {
            auto* trigger = new TriggerObject(m_manager, smgr(), id);
            trigger->drop();
        }
        m_manager->rebuildRegistry();
        m_player->m_toolManagerClass.set(m_manager);
        // Clears the sling triggers' memory of an earlier player's tick.
        m_player->updateArmsAnimation();
        // Whatever the tick above asked for is forgotten, so each test counts from zero.
        m_asked.clear();
    }
    void TearDown() override
    {
        // Each test of this process uses the same file name, so the shared cache is emptied for
        // the next one to start from its own file.
        characterProfileCache().clear();
        std::remove(m_profilePath.c_str());
        PlayerFixture::TearDown();
    }

    static void addVariables(ClassObject* owner, std::initializer_list<const char*> names)
    {
        // Numbering starts at 50 on each call, so a second call for the same owner would repeat
        // ids.
        s32 variableId = 50;
        for (const char* name : names) {
            auto* variable = new VariableObject(owner, owner->getSceneManager(), variableId++);
            variable->drop();
            variable->setName(name);
            // Entered by hand because some owners, such as the prefab of the carried object, never
            // have their registry rebuilt afterwards.
            owner->getRegistry().getVariables().push_back(variable);
        }
    }
    // A tool class of the kind its file names, with the trap variables.
    ClassObject* makeTool(const char* fileName, s32 id)
    {
        auto* tool = new ClassObject(smgr()->getRootSceneNode(), smgr(), id);
        tool->drop();
        tool->setFileName(fileName);
        addVariables(tool, {"TrapHeld", "TrapActive", "IsTrapOpen", "IsTrapBroken", "IsTrapControlled"});
        auto* data = new DataObject(tool, smgr(), 9100);
        data->drop();
        tool->setDataObject(data);
        tool->rebuildRegistry();
        // Built last, so that the file name, variables, data object and registry are in place when
        // the system is constructed from the tool.
        tool->setClassSystem(new ToolSystem(tool, true));
        return tool;
    }
    // The id must be one of the four made in SetUp, since the child found is cast and used without
    // a check.
    void setTrigger(s32 id, bool met)
    {
        static_cast<TriggerObject*>(m_manager->findChildById(id, 0))->setConditionMet(met);
    }
    // How often the rig was asked for the animation.
    long asked(const char* name) const { return std::count(m_asked.begin(), m_asked.end(), name); }

    std::string m_profilePath;
    AnimatedPlayer* m_player = nullptr;
    CharacterObject* m_rig = nullptr;
    ClassObject* m_manager = nullptr;
    // Names in the order of the requests, repeats included; tests clear it to begin a new count.
    std::vector<std::string> m_asked;
};

TEST_F(PlayerArmsAnimationTest, EachStateBringsItsLocomotionSetAndHigherOnesOnlyTheirNumber)
{
    // The constructor's empty hands have their names from the first call on.
    m_player->setArmsState(0);
    EXPECT_EQ(m_player->getArmsAnimationName(0), "Idle");

    // State 8 has no fixed names for its first slots: it copies them from here when it is entered,
    // so they must be set before the table runs.
    m_player->m_heldObjectAnimations[0] = "BoxIdle";
    m_player->m_heldObjectAnimations[1] = "BoxWalk";
    m_player->m_heldObjectAnimations[2] = "BoxSprint";
    struct Row
    {
        s32 state;
        // The slots are idle, walk, sprint, fall, jump and land, in that order.
        const char* names[6];
    };
    // The order of the rows matters: 31 has to follow 30 directly, because it is expected to show
    // the names left by the state before it.
    const Row rows[] = {
        {5, {"StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap"}},
        {0, {"Idle", "WalkForward", "SprintForward", "Falling", "Jump", "Land"}},
        {8, {"BoxIdle", "BoxWalk", "BoxSprint", "BoxIdle", "Jump", "Land"}},
        {13, {"SnapReadyIdle", "SnapReadyWalk", "SnapReadySprint", "Falling", "SnapReadyJump", "SnapReadyLand"}},
        {15, {"SpindletReadyIdle", "SpindletReadyWalk", "SpindletReadySprint", "Falling", "SpindletReadyIdle",
              "SpindletReadyIdle"}},
        {27, {"SlingReadyIdle", "SlingReadyWalk", "SlingReadySprint", "", "Jump", "Land"}},
        {30, {"NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle"}},
        // Above the table: the number changes, the names stay those of state 30.
        {31, {"NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        m_player->setArmsState(row.state);
        EXPECT_EQ(m_player->getArmsState(), row.state);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(m_player->getArmsAnimationName(i), row.names[i]) << i;
    }
    // The same state again changes nothing, even when its source names moved on.
    m_player->setArmsState(8);
    // The call before this one came from state 31 and so took "BoxIdle" again. Now only the source
    // changes, and the repeated call must not copy it.
    m_player->m_heldObjectAnimations[0] = "LureHoldIdle";
    m_player->setArmsState(8);
    EXPECT_EQ(m_player->getArmsAnimationName(0), "BoxIdle");
}

TEST_F(PlayerArmsAnimationTest, NearAResidentTheReadyTrapIsPutAwayOnceAndTakenUpAfter)
{
    ClassObject* trap = makeTool("Content/Levels/Tools/SnapTrap.irr", 900);
    m_player->m_selectedTool.set(trap);
    // Either flag alone must put the trap away, so both go through the same steps.
    for (bool byCrosshair : {false, true}) {
        SCOPED_TRACE(byCrosshair ? "the pick-up cursor" : "a resident near");
        m_player->updateArmsAnimation();
        ASSERT_EQ(m_player->getArmsState(), 13);
        // Taking the trap up may already have asked for "SnapReady"; without clearing, that
        // request would be counted with the later ones.
        m_asked.clear();

        (byCrosshair ? m_player->m_crosshairOnPickup : m_player->m_nearResident) = true;
        // Three ticks with the flag still up show that the lowering animation belongs to the
        // change of state and is not repeated while the flag lasts.
        for (int i = 0; i < 3; ++i)
            m_player->updateArmsAnimation();
        EXPECT_EQ(m_player->getArmsState(), 5);
        EXPECT_EQ(asked("SnapReadyDown"), 1);
        EXPECT_EQ(m_player->getArmsAnimationName(0), "StoredTrap");

        (byCrosshair ? m_player->m_crosshairOnPickup : m_player->m_nearResident) = false;
        m_player->updateArmsAnimation();
        EXPECT_EQ(m_player->getArmsState(), 13);
        // The list was last cleared before the trap was put away, so this one request comes from
        // taking it up again.
        EXPECT_EQ(asked("SnapReady"), 1);
        // The way back out of state 5 for the second round.
        m_player->setArmsState(0);
    }

    // Empty hands have nothing to put away: they stay in state 0.
    m_player->m_selectedTool.set(nullptr);
    // A tick without the flag first lets the arms settle on empty hands, so the next one tests the
    // resident alone.
    m_player->updateArmsAnimation();
    m_player->m_nearResident = true;
    m_player->updateArmsAnimation();
    EXPECT_EQ(m_player->getArmsState(), 0);
}

TEST_F(PlayerArmsAnimationTest, TheSlingPlaysEachOfItsAnimationsOnceOnTheTriggersRisingEdges)
{
    setTrigger(1107, true);
    // Ticks in which the rig was asked for the animation.
    auto ticksAsking = [&](const char* name, int ticks) {
        // Counts ticks, not requests: two requests within one tick would add one. With a request
        // in the first of six ticks and none after, the result is 1.
        int count = 0;
        for (int i = 0; i < ticks; ++i) {
            const long before = asked(name);
            m_player->updateArmsAnimation();
            count += asked(name) > before ? 1 : 0;
        }
        return count;
    };
    setTrigger(1102, true);
    // The condition stays met through all six ticks, so a result of 1 shows that the change to met
    // is answered and not the met condition itself.
    EXPECT_EQ(ticksAsking("SlingReady", 6), 1) << "pulled";
    EXPECT_EQ(m_player->getArmsState(), 27);

    setTrigger(1103, true);
    EXPECT_EQ(ticksAsking("SlingTrigger", 6), 1) << "fired";
    setTrigger(1102, false);
    setTrigger(1103, false);
    // One tick with both conditions down lets the arms see them fall, so that earlier pull and
    // shot are over before the cancel.
    m_player->updateArmsAnimation();

    // Cancelled: "SlingCancel" once, and the loaded state until the next pull.
    m_rig->setStateAnimation(1, "Idle", false);
    // Raised while the pull and fire triggers are down, so the request can only come from the
    // cancel.
    setTrigger(1104, true);
    EXPECT_EQ(ticksAsking("SlingCancel", 6), 1) << "cancelled";
    EXPECT_EQ(m_player->getArmsState(), 26);
}

TEST_F(PlayerArmsAnimationTest, ACarriedObjectTakesTheLureHoldingSetUntilItIsGone)
{
    auto* prefab = new ClassObject(smgr()->getRootSceneNode(), smgr(), 200);
    prefab->drop();
    // The carried object is named by a variable of the class the player stands in, so the player
    // has to move below the prefab first.
    m_player->setParent(prefab);
    addVariables(prefab, {"TempObjectInHand"});
    auto* box = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), 777);
    box->drop();
    m_levels->registerObjectIdsRecursive(box);
    VariableObject* inHand = findVariableObject(prefab, "TempObjectInHand");
    ASSERT_NE(inHand, nullptr);
    // Nothing on the player is set: the next tick has to find the carried object through this
    // variable.
    inHand->setObjectValue(box);

    m_player->updateArmsAnimation();
    EXPECT_TRUE(m_player->isTempObjectHeld());
    EXPECT_EQ(m_player->getArmsState(), 8);
    // The fall slot repeats the idle name, as state 8 has no fall of its own, while jump and land
    // stay the plain ones.
    const char* carried[6] = {"LureHoldIdle", "LureHoldWalk", "LureHoldSprint", "LureHoldIdle", "Jump", "Land"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_player->getArmsAnimationName(i), carried[i]) << i;
    // Held to be thrown far.
    m_player->m_tempObjectThrowMode = true;
    m_player->updateArmsAnimation();
    EXPECT_EQ(m_player->getArmsState(), 9);
    EXPECT_EQ(m_player->getArmsAnimationName(1), "LureReadyWalk");

    // Thrown: the reference names nothing and the hands are empty again.
    inHand->setObjectValue(nullptr);
    m_player->updateArmsAnimation();
    EXPECT_FALSE(m_player->isTempObjectHeld());
    EXPECT_EQ(m_player->getArmsState(), 0);
}

TEST_F(PlayerArmsAnimationTest, WhileTheJournalShowsTheArmsKeepTheirStateAndPlayNoOneShot)
{
    JournalScreens screens(device()->getGUIEnvironment());
    m_player->m_selectedTool.set(makeTool("Content/Levels/Tools/SnapTrap.irr", 900));
    m_player->updateArmsAnimation();
    // State 13 is the starting point because a resident would turn it into 5; staying at 13 is
    // then a real result.
    ASSERT_EQ(m_player->getArmsState(), 13);

    // The visible screen and the player's own journal flag are separate, and the test raises both.
    screens.journal = true;
    m_player->setJournalOpen(true);
    m_asked.clear();
    // A resident near and the sling pulled: neither is answered behind the journal.
    m_player->m_nearResident = true;
    // A true rising edge, since the tick in SetUp saw this condition unmet.
    setTrigger(1102, true);
    m_player->updateArmsAnimation();
    EXPECT_EQ(m_player->getArmsState(), 13);
    EXPECT_EQ(asked("SnapReadyDown"), 0);
    EXPECT_EQ(asked("SlingReady"), 0);
    // Nor does a deploy landing then show the ready animation.
    m_player->playAfterDeployAnimation(TK_SNAP_TRAP);
    EXPECT_EQ(asked("SnapReady"), 0);
}

TEST_F(PlayerArmsAnimationTest, WithoutAutomationTheArmsOnlyWalkAtFive)
{
    ClassObject* trap = makeTool("Content/Levels/Tools/SnapTrap.irr", 900);
    m_player->m_selectedTool.set(trap);
    // Switched off before the first tick with the trap selected, so the arms never reach the ready
    // state that the same trap brings in the other tests.
    m_player->m_automateArmsAnimation = false;
    m_player->updateArmsAnimation();
    EXPECT_FLOAT_EQ(m_rig->getWalkSpeed(), 5.0f);
    EXPECT_TRUE(m_player->m_armsAutomationPaused);
    EXPECT_NE(m_player->getArmsState(), 13);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(PlayerArmsAnimationTest, ALandedDeployPlaysTheReadyAnimationOfItsKind)
{
    // The kind is passed straight to the call, so no tool needs to be selected; a null name means
    // that the kind asks for no animation.
    const struct
    {
        s32 kind;
        const char* ready;
    } rows[] = {{TK_SNAP_TRAP, "SnapReady"},     {TK_SPINDLET_BALL, "SpindletReady"}, {TK_LAUNCH_PAD, "LaunchReady"},
                {TK_SLINGSHOT, "TripReady"},     {TK_HOOKSHOT, "TripReady"},          {TK_TRIPWIRE, "TripReady"},
                {TK_OTHER, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // Cleared for each row because the whole list is compared: exactly one request with the
        // right name passes, and an additional one fails.
        m_asked.clear();
        m_player->playAfterDeployAnimation(row.kind);
        if (row.ready)
            EXPECT_EQ(m_asked, std::vector<std::string>{row.ready});
        else
            EXPECT_TRUE(m_asked.empty());
    }
}

TEST_F(PlayerArmsAnimationTest, ASteadyTickAllocatesNothing)
{
    // A slingshot in the level: hiding the hands touches its parts on every tick.
    // The player in its prefab, which names no carried object, and a scope that is down.
    auto* prefab = new ClassObject(smgr()->getRootSceneNode(), smgr(), 200);
    prefab->drop();
    m_player->setParent(prefab);
    addVariables(prefab, {"TempObjectInHand"});
    auto* scope = new ClassObject(smgr()->getRootSceneNode(), smgr(), 201);
    scope->drop();
    addVariables(scope, {"ScopeUp", "ScopeToggle", "ScopeLocked"});
    m_player->m_scopeClass.set(scope);
    // Makes sure that the look-up of the carried object really finds its variable, so the measured
    // ticks go through that path too.
    ASSERT_NE(findVariableObject(m_player->getPlayerClass(), "TempObjectInHand"), nullptr);
    ClassObject* sling = makeTool("Content/Levels/Tools/Slingshot.irr", 901);
    auto* inHand = new CharacterObject(sling, smgr(), 131);
    inHand->drop();
    // The part was added after makeTool had built the registry, so it is rebuilt to include it.
    sling->rebuildRegistry();
    // Empty hands, then a snap trap ready in them.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (s32 expected : {0, 13}) {
        SCOPED_TRACE(expected);
        // The trap is created before the counter is read, so its own allocations stay out of the
        // measurement.
        if (expected == 13)
            m_player->m_selectedTool.set(makeTool("Content/Levels/Tools/SnapTrap.irr", 900));
        // Warm-up ticks: entering the state may allocate, and only the ticks after it have to be
        // free of that.
        for (int i = 0; i < 3; ++i)
            m_player->updateArmsAnimation();
        ASSERT_EQ(m_player->getArmsState(), expected);
        // The counter only grows, so the difference over the next 30 ticks is what they allocated;
        // nothing but the ticks may stand between the two readings.
        const std::size_t before = countedAllocations();
        for (int i = 0; i < 30; ++i)
            m_player->updateArmsAnimation();
        EXPECT_EQ(countedAllocations() - before, 0u);
    }
}

TEST_F(PlayerArmsAnimationTest, APlayerWithoutArmsStillFallsLong)
{
    // Taking the rig out is not enough: the player has to resolve its parts again to let go of it.
    // m_rig is not used after this.
    m_rig->remove();
    m_player->resolvePrefabObjects();
    ASSERT_EQ(m_player->getArmsRig(), nullptr);
    CharacterMotor& motor = m_player->getMotor();
    motor.airborne = true;
    // Set by hand in place of a real fall; the tick has to judge the air time even though there is
    // no rig to animate.
    motor.airTime = 3.0f;
    m_player->updateArmsAnimation();
    EXPECT_TRUE(m_player->isLongFall());
}

} // namespace
