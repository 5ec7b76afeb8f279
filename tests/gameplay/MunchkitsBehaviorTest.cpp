// A creature's life on the null driver with the test clock: when it comes back after a
// capture, the lines its returns log, the poofed return with and without a snap trap, clock
// values from a broken save, vanishing unseen, flight from the player, capture, behaviour entry
// and a fight partner that goes away.
#include "../objects/NodePickFixture.h"
#include "ClassLevelSupport.h"
#include "MunchkitsTestSupport.h"
#include "PlayerTestSupport.h"

#include "camera/CameraManager.h"
#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "common/LogLines.h"
#include "content/scene/ScenePreloads.h"
#include "core/jobs/WorkerPool.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/QuestManager.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelInfo.h"
#include "levels/LevelObjectRegistry.h"
#include "navigation/WaypointObject.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include <ICameraSceneNode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CountingNew.h"

using namespace irr;
using Access = MunchkitsTestAccess;

namespace {

// Which triggers ran, by id, in order.
std::vector<s32> triggersRun;

// Takes the place of the send-event action: running it appends the id of its trigger to
// triggersRun and does nothing else. Since addTrigger gives its triggers this action, the list
// shows which of them fired, how often and in which order.
class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo&) override { triggersRun.push_back(getTrigger()->getID()); }
};

// Loose pointers to one creature and the parts of its class that the cases change. Nothing here
// owns anything: make() drops its own reference to each node, so the scene tree keeps them, and
// they must not be used after holder->remove(). A copy of the struct points at the same creature.
struct Creature
{
    ClassObject* holder = nullptr;
    MunchkitsObject* bug = nullptr;
    VariableObject* captureTime = nullptr;
    TriggerObject* gate = nullptr;
};

// Steps creatures by hand on two separate clocks. frame() moves the frame clock in seconds, which
// drives the creature's timers, while setRunningTimeInMinutes() on m_info moves the level clock
// that capture and spawn times are measured in. A case about returning by time must set the level
// clock itself, as no helper here advances it.
class MunchkitsBehaviorTest : public test::PlayerFixture
{
protected:
    // make() links these two triggers to the creature by parsing the texts "700" and "701", so a
    // change of either number has to be made there too.
    static constexpr s32 kSpawnTrigger = 700;
    static constexpr s32 kOnCaptureTrigger = 701;

    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The list is global to the file and outlives each fixture, so without this a case would
        // start with the ids an earlier one recorded.
        triggersRun.clear();
        // Registered before the first trigger is built, because addTrigger() asks for its action
        // only by this type. TearDown registers null again, so the recorder does not stay behind
        // for other tests.
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        m_clock.setFrameDelta(0.05f);
        m_info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
        m_info->drop();
        io::IAttributes* empty = device()->getFileSystem()->createEmptyAttributes();
        m_info->deserializeAttributes(empty); // the clock starts at 480
        empty->drop();
    }
    void TearDown() override
    {
        // The cameras go before the base fixture takes down the scene they were made in. The
        // pointer is null in cases that did not call camera(), and reset() then does nothing.
        m_cameras.reset();
        registerActionType(AT_SEND_EVENT, nullptr);
        PlayerFixture::TearDown();
    }

    static TriggerObject* addTrigger(ClassObject* owner, s32 id)
    {
        auto* trigger = static_cast<TriggerObject*>(createTriggerObject(owner, owner->getSceneManager()));
        trigger->drop();
        trigger->setID(id);
        trigger->setOnTriggerEvent(AT_SEND_EVENT);
        return trigger;
    }

    // Pushes the variable straight into the owner's registry, so it can be found without
    // rebuildRegistry(). Cases rely on this when they add "FightPartner", "LockTarget" or
    // "ClosestPath" to a class that make() or tool() has already finished.
    static VariableObject* addVariable(ClassObject* owner, s32 id, const char* name)
    {
        auto* variable = new VariableObject(owner, owner->getSceneManager(), id);
        variable->drop();
        variable->setName(name);
        owner->getRegistry().getVariables().push_back(variable);
        return variable;
    }

    // A creature "Bug" (id 1) in its class with the spawn gate 669, the capture trigger 690, a
    // spawn trigger, an on-capture trigger and its TimeOfCapture variable, after its first
    // frame.
    Creature make(const core::vector3df& at = {}, const char* tags = "")
    {
        Creature made;
        // Class ids count up from 900, so the first creature of a case is object 1 in class 900,
        // which the capture case expects in the log as @900.1.
        made.holder = new ClassObject(smgr()->getRootSceneNode(), smgr(), m_nextClassId++);
        made.holder->drop();
        made.holder->setPosition(at);
        auto* data = new DataObject(made.holder, smgr(), 9100);
        data->drop();
        data->setDefinitionPath("Content/Definitions/Bugs/Tester.xml");
        made.holder->setDataObject(data);
        made.captureTime = addVariable(made.holder, 30, "TimeOfCapture");
        made.gate = addTrigger(made.holder, MunchkitsObject::kSpawnGateTriggerId);
        addTrigger(made.holder, MunchkitsObject::kCaptureTriggerId);
        addTrigger(made.holder, kSpawnTrigger);
        addTrigger(made.holder, kOnCaptureTrigger);
        made.bug = new MunchkitsObject(made.holder, smgr(), 1);
        made.bug->drop();
        made.bug->setName("Bug");
        made.bug->addTags(tags);
        // The registry is rebuilt once the triggers and the creature hang below the class. The
        // absolute positions follow from parent to child, since a node's absolute place is worked
        // out from that of its parent.
        made.holder->rebuildRegistry();
        made.holder->updateAbsolutePosition();
        made.bug->updateAbsolutePosition();
        // No attributes are loaded here, so the links a class file would carry are set directly.
        // They must stand before the first frame below, which runs the creature's set-up with
        // them.
        Access::timeOfCaptureVariable(*made.bug).set(made.captureTime);
        Access::onSpawnTrigger(*made.bug).parse("700");
        Access::onCaptureTrigger(*made.bug).parse("701");
        m_levels->getObjectRegistry()->rebuildIds(smgr()->getRootSceneNode());
        frame(made.bug); // the set-up after the load
        return made;
    }

    // A creature caught at the minute, hidden, with the respawn rules given.
    Creature caught(float captured, float timer, float timeOfDay)
    {
        // Writes the captured state directly instead of calling setCaptured(). That call would
        // take the capture time from the level clock, write a log line and run both capture
        // triggers, whereas the cases here choose the minute themselves and count only what the
        // return brings.
        Creature c = make();
        Access::respawnTimer(*c.bug) = timer;
        Access::respawnTimeOfDay(*c.bug) = timeOfDay;
        Access::isCaptured(*c.bug) = true;
        c.captureTime->setValue(captured);
        c.bug->setVisible(false);
        return c;
    }

    // Moves the frame delta and the running millisecond time together, so 0.05 s also adds 50 ms.
    // It animates the creature alone and not its class, so the class's triggers get no frame of
    // their own here; the case that needs one calls OnAnimate on the holder or on the trigger.
    void frame(MunchkitsObject* bug, float seconds = 0.05f)
    {
        m_clock.setFrameDelta(seconds);
        m_timeMs += static_cast<u32>(seconds * 1000.0f);
        bug->OnAnimate(m_timeMs);
    }

    // The lines the frame logged with the creature's label, without the label.
    std::vector<std::string> respawnLines(MunchkitsObject* bug, float seconds = 0.05f)
    {
        // The creature's log reaches the test through standard output, so exactly one frame runs
        // between the start and the end of the capture. Each call therefore costs one frame of
        // game time even when its result is ignored, and several cases use it just to let seconds
        // pass.
        testing::internal::CaptureStdout();
        frame(bug, seconds);
        const std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = out.find('\n', start);
            // A last line without a line break ends at the end of the text. The next start is then
            // one past the size, which ends the loop.
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            // The search text leaves out the first letter so that it matches "Respawn" as well as
            // "Poofed respawn" and "Forced respawn". The label is cut off from the two spaces
            // before "-->"; if a line has no such mark, find() gives npos and substr() keeps the
            // whole line.
            if (line.find("espawn Munchkits: ") != std::string::npos)
                lines.push_back(line.substr(0, line.find("  -->")));
            start = end + 1;
        }
        return lines;
    }

    // A tool of the kind its class file names, placed at the point.
    ClassObject* tool(const char* fileName, const core::vector3df& at, bool held = false)
    {
        // Builds the tool in the order its system needs: file name, place, variables, data object
        // and registry first, and the ToolSystem last, when there is a complete class to read. The
        // level's ids are rebuilt after that, so the new class is known level-wide.
        auto* toolClass = new ClassObject(smgr()->getRootSceneNode(), smgr(), m_nextClassId++);
        toolClass->drop();
        toolClass->setFileName(fileName);
        toolClass->setPosition(at);
        toolClass->updateAbsolutePosition();
        // The variable holds 1 for a trap in the player's hands and 0 for one that is placed.
        // Cases flip it later through findVariable().
        addVariable(toolClass, 50, "TrapHeld")->setValue(held ? 1.0f : 0.0f);
        addVariable(toolClass, 51, "IsTrapBroken");
        auto* data = new DataObject(toolClass, smgr(), 9100);
        data->drop();
        toolClass->setDataObject(data);
        toolClass->rebuildRegistry();
        toolClass->setClassSystem(new ToolSystem(toolClass, true));
        m_levels->getObjectRegistry()->rebuildIds(smgr()->getRootSceneNode());
        return toolClass;
    }

    // Camera 0 at (0, 2, 0) looking down +X.
    void camera()
    {
        // Needed before despawnIfUnseen() can mean anything in a case, as being unseen is judged
        // against this main camera. It has to exist before the first creature is tested.
        m_cameras = std::make_unique<CameraManager>(0);
        m_cameras->onLevelLoading();
        scene::ICameraSceneNode* node = m_cameras->getMainCameraNode();
        node->setPosition(core::vector3df(0, 2, 0));
        node->updateAbsolutePosition();
        node->setTarget(core::vector3df(1, 2, 0));
    }

    test::FrameClock m_clock;
    // Shared by all creatures of a case and only ever raised, so OnAnimate is not given a time
    // that runs backwards when a case steps several creatures in turn.
    u32 m_timeMs = 1000;
    s32 m_nextClassId = 900;
    LevelInfo* m_info = nullptr;
    std::unique_ptr<CameraManager> m_cameras;
};

// Calls computeSpawnTime() directly, so no frame or level clock is involved. A time of day is
// turned into a minute of the running clock, with 1440 minutes to a day: caught at 1000, the time
// 480 has passed and gives 480 + 1440 = 1920; caught at 460, the time 500 is still ahead and stays
// 500.
TEST_F(MunchkitsBehaviorTest, TheSpawnTimeFollowsTheRuleThatIsSet)
{
    // C++ leaves the conversion of NaN or of a float beyond the integer's range undefined, so
    // these rows fix the result: NaN counts as a value that is not there, and anything too large
    // stops at 1000000000, which still fits a signed 32-bit integer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        // A timer or time of day of -1 means that rule is not set, and a capture time of 0 means
        // not caught. A timer of 0 is a real rule, which is why the unset value cannot be 0.
        float timer, timeOfDay, captured;
        s32 spawn;
    };
    const Case cases[] = {
        {"time of day 480, caught at 1000: the next morning", -1, 480, 1000, 1920},
        {"time of day 10, caught at 1430: over midnight", -1, 10, 1430, 2890},
        {"time of day 500, caught at 460: 40 minutes later", -1, 500, 460, 500},
        {"timer 120, caught at 500", 120, -1, 500, 620},
        {"timer 0: the capture time itself", 0, -1, 500, 500},
        {"the timer wins over a time of day", 120, 480, 500, 620},
        {"no rule", -1, -1, 500, -1},
        {"not caught", 120, 480, 0, -1},
        // Clock values a broken save or definition can hold stay defined.
        {"a capture time that is no number counts as none", 120, -1, nan, -1},
        {"an endless capture time is held to the clock's range", 120, -1, inf, 1000000000},
        {"an endless capture time with a time of day", -1, 480, inf, 1000000000},
        {"a huge timer", 1e30f, -1, 500, 1000000000},
        {"a time of day that is no number counts as none", -1, nan, 500, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature made = make();
        Access::respawnTimer(*made.bug) = c.timer;
        Access::respawnTimeOfDay(*made.bug) = c.timeOfDay;
        made.captureTime->setValue(c.captured);
        made.bug->computeSpawnTime();
        EXPECT_EQ(made.bug->getSpawnTime(), c.spawn);
    }
    // A timer alone is not enough: with the link to TimeOfCapture cut there is no minute to count
    // from, and the result is -1 as for a creature without a rule.
    Creature none = make();
    Access::timeOfCaptureVariable(*none.bug).reset();
    Access::respawnTimer(*none.bug) = 10;
    none.bug->computeSpawnTime();
    EXPECT_EQ(none.bug->getSpawnTime(), -1) << "without the variable";
}

// The return needs the clock to be past the spawn minute, not just at it. With a timer of 120 and
// a capture at 500 the creature is still away at 620 and comes back at 621. The column "stays" is
// thus also the spawn time that the log line must name.
TEST_F(MunchkitsBehaviorTest, ACaughtCreatureComesBackTheMinuteAfterItsSpawnTime)
{
    struct Case
    {
        const char* what;
        float timer, timeOfDay, captured;
        s32 stays, back;
    };
    // The level clock only runs forward: the rows go in time order.
    const Case cases[] = {
        {"timer 0", 0, -1, 500, 500, 501},
        {"timer 120", 120, -1, 500, 620, 621},
        {"time of day 480", -1, 480, 1000, 1920, 1921},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature made = caught(c.captured, c.timer, c.timeOfDay);
        // Drops what the case before recorded, so the check at the end of the loop sees the spawn
        // trigger of this creature only.
        triggersRun.clear();
        m_info->setRunningTimeInMinutes(c.stays);
        EXPECT_TRUE(respawnLines(made.bug).empty());
        EXPECT_TRUE(made.bug->isCaptured());

        m_info->setRunningTimeInMinutes(c.back);
        const std::vector<std::string> lines = respawnLines(made.bug);
        // Stops the case here if the line is missing, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Respawn Munchkits: [Spawn time] " + std::to_string(c.stays) + " [Current game time] "
                                + std::to_string(c.back));
        EXPECT_FALSE(made.bug->isCaptured());
        EXPECT_EQ(made.bug->getSpawnTime(), -1);
        // The capture time goes back to 0, which reads as not caught. Together with the spawn time
        // of -1 this is what keeps the following frames from bringing the creature back a second
        // time.
        EXPECT_EQ(made.captureTime->getValue(), 0.0f);
        // Back once: the next frames bring nothing more, and the spawn trigger ran once.
        EXPECT_TRUE(respawnLines(made.bug).empty());
        EXPECT_TRUE(respawnLines(made.bug).empty());
        EXPECT_EQ(triggersRun, std::vector<s32>{kSpawnTrigger});
    }
}

TEST_F(MunchkitsBehaviorTest, ACreatureCaughtWithoutARuleNeverComesBackByTime)
{
    // Without a rule the spawn time is -1. The clock is set far ahead to show that -1 is taken as
    // "no time" and not as a minute that has long passed.
    Creature made = caught(500, -1, -1);
    m_info->setRunningTimeInMinutes(100000);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(respawnLines(made.bug).empty());
    EXPECT_TRUE(made.bug->isCaptured());
    EXPECT_EQ(made.captureTime->getValue(), 500.0f);
}

// A level whose day starts at midnight: its running clock stands at 0 until the first minute
// has passed, and a capture in that minute is still a capture.
TEST_F(MunchkitsBehaviorTest, ACaptureInTheClocksFirstMinuteIsACapture)
{
    // Replaces the level info of SetUp by one whose day starts at minute 0. The check on
    // getCurrent() below makes sure the creatures read the new clock; with the old one they would
    // start at 480 and the case would prove nothing.
    m_info->remove();
    m_info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
    m_info->drop();
    io::IAttributes* midnight = device()->getFileSystem()->createEmptyAttributes();
    midnight->addInt("GameTimeDefaultStart", 0);
    m_info->deserializeAttributes(midnight);
    midnight->drop();
    ASSERT_EQ(LevelInfo::getCurrent(), m_info);
    ASSERT_EQ(m_info->getRunningTimeInMinutes(), 0);

    // One comes back 120 minutes after; one without a rule is caught for good.
    Creature timed = make(), kept = make();
    Access::respawnTimer(*timed.bug) = 120;
    for (const Creature& c : {timed, kept}) {
        // The clock stands at 0 here, the same value that means "not caught" in TimeOfCapture. The
        // capture must therefore store something other than 0, or the creature would count as
        // free.
        c.bug->setCaptured(true);
        c.bug->setVisible(false);
        EXPECT_NE(c.bug->getTimeOfCapture(), 0);
    }
    // The timer runs 120 minutes from a capture in the first minute, so 100 lies clearly before
    // the return and 200 clearly after it. The case does not depend on the exact minute that was
    // stored.
    m_info->setRunningTimeInMinutes(100);
    EXPECT_TRUE(respawnLines(timed.bug).empty());
    EXPECT_TRUE(timed.bug->isCaptured());
    m_info->setRunningTimeInMinutes(200);
    EXPECT_EQ(respawnLines(timed.bug).size(), 1u) << "the timer fell due";

    // The one without a rule stays caught when its class is loaded again.
    kept.bug->setVisible(true); // as the class's loaded state has it
    // The set-up after a load hides the creature again. It has no rule and so no spawn time, which
    // leaves the stored capture as the reason to keep it away.
    kept.bug->postLoadSetup();
    EXPECT_FALSE(kept.bug->isVisible());
    EXPECT_TRUE(kept.bug->isCaptured());
}

TEST_F(MunchkitsBehaviorTest, EachKindOfReturnLogsItsOwnLine)
{
    // Vanished unseen, no capture time: the plain line with spawn time -1.
    Creature despawned = make();
    // Hidden and marked as despawned is the state that despawnIfUnseen() leaves behind, set here
    // without a camera. With the gate open the next frame is enough to bring the creature back.
    despawned.bug->setVisible(false);
    Access::despawned(*despawned.bug) = true;
    EXPECT_EQ(respawnLines(despawned.bug),
              std::vector<std::string>{"Respawn Munchkits: [Spawn time] -1 [Current game time] 480"});
    EXPECT_FALSE(despawned.bug->isDespawned());

    // Poofed far from the origin (no player) with no snap trap in the level: after 5 s.
    Creature poofed = make({100, 0, 0});
    // The creature stands 100 from the origin, away from where its return would be disturbed.
    // Frames of one second are used: five of them pass in silence while the wait runs down, and
    // the sixth writes the line.
    poofed.bug->poof();
    poofed.bug->setVisible(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(respawnLines(poofed.bug, 1.0f).empty()) << "second " << i;
    EXPECT_EQ(respawnLines(poofed.bug, 1.0f),
              std::vector<std::string>{"Poofed respawn Munchkits: [Spawn time] -1 [Current game time] 480"});

    // Asked for: the creature's name, no times.
    Creature forced = make();
    forced.bug->setVisible(false);
    // The request is used up by the return it causes, so it has to be set anew for another one.
    forced.bug->setForceRespawn(true);
    EXPECT_EQ(respawnLines(forced.bug), std::vector<std::string>{"Forced respawn Munchkits: Bug"});
    EXPECT_FALSE(forced.bug->getForceRespawn());
}

TEST_F(MunchkitsBehaviorTest, APoofedCreatureWaitsWhileTheSnapTrapLiesNear)
{
    Creature made = make({100, 0, 0});
    ClassObject* trap = tool("Content/Classes/Tools/SnapTrap.irr", {110, 0, 0});
    // Makes sure the lookup by kind finds this very trap. If it found none, the creature would
    // return after the usual wait and the quiet frames below would fail for a reason that has
    // nothing to do with distance.
    ASSERT_EQ(findToolSystemByKind(1), findToolSystem(trap));
    made.bug->poof();
    made.bug->setVisible(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(respawnLines(made.bug, 1.0f).empty()) << "the placed trap is 10 away";
    // Held, the trap counts as far away.
    trap->findVariable("TrapHeld")->setValue(1.0f);
    // Eight seconds have passed, more than the five a poofed creature waits, so only the trap was
    // holding it back. Once the trap is held, the very next frame brings the return.
    EXPECT_EQ(respawnLines(made.bug, 1.0f).size(), 1u);
}

TEST_F(MunchkitsBehaviorTest, InATutorialAForcedRespawnIsUsedUpUnlessThePoofRuleHolds)
{
    Creature made = make({100, 0, 0});
    // With this rule on, a forced return is granted only after a poof. The first request is
    // dropped without a return, a log line or a spawn trigger, and it does not stay pending for a
    // later frame.
    Access::respawnOnlyAfterPoof(*made.bug) = true;
    made.bug->setVisible(false);
    triggersRun.clear();
    made.bug->setForceRespawn(true);
    EXPECT_TRUE(respawnLines(made.bug).empty());
    EXPECT_FALSE(made.bug->getForceRespawn()) << "used up";
    EXPECT_TRUE(triggersRun.empty());

    made.bug->poof();
    for (int i = 0; i < 5; ++i)
        respawnLines(made.bug, 1.0f);
    made.bug->setForceRespawn(true);
    // The wait after the poof and the new request are both due in this frame. The forced return
    // wins, so its line is logged and not the poofed one.
    EXPECT_EQ(respawnLines(made.bug, 1.0f), std::vector<std::string>{"Forced respawn Munchkits: Bug"});
}

TEST_F(MunchkitsBehaviorTest, NothingComesBackWhileTheGateIsClosedOrTheCollisionIsHeldOff)
{
    Creature made = make();
    made.bug->setVisible(false);
    Access::despawned(*made.bug) = true;
    // Works as a count, so the call with false must be matched by one with true, as happens two
    // lines on. While the count is down the creature stays away but keeps its despawned mark.
    made.bug->changeCollidableCount(false);
    EXPECT_TRUE(respawnLines(made.bug).empty());
    made.bug->changeCollidableCount(true);

    // A start expression of "0" is never true and closes the gate; the empty text set below opens
    // it again. The waiting creature is not forgotten meanwhile: the first frame with the gate
    // open brings it back.
    made.gate->getStartExpression().setText("0");
    EXPECT_TRUE(respawnLines(made.bug).empty());
    EXPECT_FALSE(Access::spawnGateOpen(*made.bug));
    made.gate->getStartExpression().setText("");
    EXPECT_EQ(respawnLines(made.bug).size(), 1u);
}

// Two things keep a creature here: being in the camera's view, or being close to a placed
// launchpad. The rows change one at a time. The creature in view is about 89 from the pad, so only
// the view holds it; the one at (10, 2, 20) is about 54 away and 63 degrees off the view axis, so
// neither does.
TEST_F(MunchkitsBehaviorTest, UnseenAndAwayFromThePlacedToolsItVanishes)
{
    camera();
    ClassObject* pad = tool("Content/Classes/Tools/Launchpad.irr", {-40, 2, 40});
    struct Case
    {
        const char* what;
        core::vector3df at;
        const char* tags;
        bool vanishes;
    };
    // The pad stands at z 40, so a creature at z 0 is 40 from it and one at z -5 is 45. At 40 the
    // plain creature vanishes while the flying one, with its limit of 42.5, stays; at 45 the
    // flying one goes as well.
    const Case cases[] = {
        {"behind the camera, the launchpad 40 away", {-40, 2, 0}, "", true},
        {"flying: the limit is 42.5", {-40, 2, 0}, "Flying", false},
        {"flying, the launchpad 45 away", {-40, 2, -5}, "Flying", true},
        {"in view", {40, 2, 0}, "", false},
        {"beside the camera, just outside the view", {10, 2, 20}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Creature made = make(c.at, c.tags);
        made.bug->despawnIfUnseen();
        EXPECT_EQ(!made.bug->isVisible(), c.vanishes);
        EXPECT_EQ(made.bug->isDespawned(), c.vanishes);
    }
    // A launchpad locked on the creature keeps it whatever the distance.
    Creature locked = make({-40, 2, -300});
    // The creature is 340 from the pad and behind the camera, so by the rows above it would
    // vanish. The lock on it is the one thing that changes the outcome.
    VariableObject* lock = addVariable(pad, 52, "LockTarget");
    lock->setObjectValue(locked.bug);
    locked.bug->despawnIfUnseen();
    EXPECT_TRUE(locked.bug->isVisible());
}

// despawnIfUnseen() was tested by direct calls above; here the creature's own frame decides
// whether to try it. It is out of view and no tool is placed, so the gate and the near timer are
// all that holds it back, and they are released one after the other.
TEST_F(MunchkitsBehaviorTest, OnlyAClosedGateWithTheNearTimerRunOutLetsItVanishInItsFrame)
{
    camera();
    Creature made = make({-40, 2, 0});
    frame(made.bug);
    EXPECT_TRUE(made.bug->isVisible()) << "the gate is open";

    made.gate->getStartExpression().setText("0");
    // The timer loses the frame's 0.05 s and is still above 0 afterwards, so the closed gate alone
    // does not let the creature go.
    Access::nearTimer(*made.bug) = 0.5f;
    frame(made.bug);
    EXPECT_TRUE(made.bug->isVisible()) << "the player was near a moment ago";
    Access::nearTimer(*made.bug) = 0.0f;
    frame(made.bug);
    EXPECT_FALSE(made.bug->isVisible());
    EXPECT_TRUE(made.bug->isDespawned());
}

TEST_F(MunchkitsBehaviorTest, AFleeingCreatureWithThePlayerRightBehindRunsFortyFaster)
{
    PlayerObject* player = makePlayer();
    runState().setPlayer(player, 0);
    Creature made = make({}, "Fleeing");
    // The qualified call takes the speed of the base class, without the flight boost that the
    // creature's own getWalkSpeed() adds. It is the reference for the checks below.
    const float walk = made.bug->CharacterObject::getWalkSpeed();
    // The player is as far away as it walks in a second: nothing left of the 40 units.
    made.bug->setPosition(core::vector3df(player->getWalkSpeed(), 0, 0));
    made.bug->updateAbsolutePosition();
    frame(made.bug, 1.0f);
    EXPECT_TRUE(made.bug->isFleeing());
    // The boost is a share of the walking speed, here 40 / walk, so the speed becomes walk * (1 +
    // 40 / walk) = walk + 40. The frame of a whole second is long enough for the boost to reach
    // its target at once.
    EXPECT_NEAR(made.bug->getWalkSpeed(), walk + 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Access::nearTimer(*made.bug), 14.0f) << "15 s from close by, less the frame";

    // Half way out of range the target halves; the boost eases towards it.
    made.bug->setPosition(core::vector3df(player->getWalkSpeed() + 20.0f, 0, 0));
    made.bug->updateAbsolutePosition();
    frame(made.bug, 0.1f);
    // The creature is 20 units beyond the distance the player walks in a second, and the boost
    // fades out over 40 units, so half of the full share is left.
    const float target = 0.5f * 40.0f / walk;
    EXPECT_FLOAT_EQ(Access::targetFlightBoost(*made.bug), target);
    // A frame of 0.1 s covers 0.2 of the way to the target. From the full boost B towards 0.5 B
    // this gives B - 0.2 * 0.5 B = 0.9 B, or 36 units above the walking speed instead of 40.
    EXPECT_NEAR(made.bug->getFlightBoost(), 40.0f / walk + 0.2f * (target - 40.0f / walk), 1e-4f);

    // Hidden (in its shelter), it runs from nobody.
    made.bug->addTags("Hidden");
    frame(made.bug, 1.0f);
    EXPECT_EQ(made.bug->getFlightBoost(), 0.0f);
    EXPECT_NEAR(made.bug->getWalkSpeed(), walk, 1e-4f);
}

TEST_F(MunchkitsBehaviorTest, ACaptureLogsStoresAndRunsBothTriggersEvenWhenSetFalse)
{
    QuestManager quests(m_saves.get(), nullptr);
    std::vector<int> challengeChecks;
    quests.services().checkChallenges = [&](int category) { challengeChecks.push_back(category); };
    // Hands out a manager that lives in this test body, so it is valid only while the case runs.
    playerServices().getQuestManager = [&] { return &quests; };
    Creature made = make();
    m_info->setRunningTimeInMinutes(777);
    made.bug->setPathVisible(true);

    // The value given to setCaptured() decides only what isCaptured() says afterwards. The log
    // line, the stored minute, both triggers and the check of the challenges come with either
    // value.
    for (bool value : {false, true}) {
        SCOPED_TRACE(value);
        triggersRun.clear();
        challengeChecks.clear();
        // Set back to 0 so that the 777 below must have been written by this pass and not left
        // over from the one before.
        made.captureTime->setValue(0.0f);
        test::CaughtLog log(device());
        made.bug->setCaptured(value);
        EXPECT_TRUE(log.contains("Munchkits Captured: @900.1")) << log.text();
        EXPECT_EQ(made.captureTime->getValue(), 777.0f);
        EXPECT_EQ(made.bug->isCaptured(), value);
        EXPECT_FALSE(made.bug->isPathVisible());
        // The order counts: the class's own capture trigger runs first, then the one the creature
        // names in its on-capture link.
        EXPECT_EQ(triggersRun, (std::vector<s32>{MunchkitsObject::kCaptureTriggerId, kOnCaptureTrigger}));
        EXPECT_EQ(challengeChecks, std::vector<int>{0});
        // The capture trigger stays met; its own next frames run it no more.
        auto* captureTrigger = static_cast<TriggerObject*>(made.holder->findChildById(690, SOT_TRIGGER));
        // A trigger acts when its condition becomes true, not while it stays true. The direct run
        // must leave it marked as met, or its next frame would see a fresh edge and record a third
        // entry.
        captureTrigger->OnAnimate(m_timeMs += 16);
        captureTrigger->OnAnimate(m_timeMs += 16);
        EXPECT_TRUE(captureTrigger->isConditionMet());
        EXPECT_EQ(triggersRun.size(), 2u);
    }
}

TEST_F(MunchkitsBehaviorTest, OnlyABehaviourNamedExactlyPoofPoofs)
{
    Creature made = make();
    struct Case
    {
        const char* name;
        bool poofed, falling;
    };
    // Names are compared whole and by case, so "Poofed", "poof" and "Fall" do nothing. The order
    // of rows matters too: "poof" follows "Poof" and expects false, which shows that a new
    // behaviour also clears the state the last one set.
    const Case cases[] = {{"Poofed", false, false},
                          {"Poof", true, false},
                          {"poof", false, false},
                          {"Falling", false, true},
                          {"Fall", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* behavior = new SceneObject(made.bug, smgr(), -1);
        behavior->drop();
        behavior->setName(c.name);
        // Raised before each change so that the check below sees setBehavior() clear it, even for
        // names that have nothing to do with falling.
        Access::landedSound(*made.bug) = true;
        made.bug->setBehavior(behavior);
        EXPECT_EQ(made.bug->isPoofed(), c.poofed);
        EXPECT_EQ(Access::falling(*made.bug), c.falling);
        EXPECT_FALSE(Access::landedSound(*made.bug)) << "a new fall may land again";
        EXPECT_EQ(made.bug->getRememberedBehavior(), behavior);
    }
    made.bug->setBehavior(nullptr);
    EXPECT_EQ(made.bug->getRememberedBehavior(), nullptr);
}

TEST_F(MunchkitsBehaviorTest, APartnerThatGoesMidFightIsForgotten)
{
    Creature a = make({0, 0, 0});
    Creature b = make({5, 0, 0});
    VariableObject* va = addVariable(a.holder, 40, "FightPartner");
    VariableObject* vb = addVariable(b.holder, 40, "FightPartner");
    Access::fightPartnerVariable(*a.bug).set(va);
    Access::fightPartnerVariable(*b.bug).set(vb);

    // Only one side is told of the fight. The creature's next frame reads its own variable, takes
    // over the partner and enters itself in the partner's variable.
    va->setObjectValue(b.bug);
    frame(a.bug);
    EXPECT_EQ(a.bug->getFightPartner(), b.bug);
    EXPECT_TRUE(vb->containsObject(a.bug)) << "the partner is told";

    // The partner's class goes with the fight on; then the fight ends.
    b.holder->remove();
    // The pointer is cleared as the partner is destroyed, without a frame in between, although the
    // variable has not been changed yet. From here on b and vb must not be touched.
    EXPECT_EQ(a.bug->getFightPartner(), nullptr);
    va->setValueText("0");
    // These frames run the end of a fight whose partner is already gone, so there is nobody left
    // to tell. A second frame follows to show that the partner does not come back either.
    frame(a.bug);
    frame(a.bug);
    EXPECT_EQ(a.bug->getFightPartner(), nullptr);
}

TEST_F(MunchkitsBehaviorTest, AFightThatEndsClearsThePartnersVariable)
{
    Creature a = make({0, 0, 0});
    Creature b = make({5, 0, 0});
    VariableObject* va = addVariable(a.holder, 40, "FightPartner");
    VariableObject* vb = addVariable(b.holder, 40, "FightPartner");
    Access::fightPartnerVariable(*a.bug).set(va);
    Access::fightPartnerVariable(*b.bug).set(vb);
    va->setObjectValue(b.bug);
    frame(a.bug);
    ASSERT_EQ(a.bug->getFightPartner(), b.bug);
    // The counterpart to the case above: the partner still exists when the fight ends, so its
    // variable has to be cleared too. Otherwise it would go on naming an opponent that has stopped
    // fighting.
    va->setValueText("0");
    frame(a.bug);
    EXPECT_EQ(a.bug->getFightPartner(), nullptr);
    EXPECT_FALSE(vb->isTrue());
}

} // namespace

namespace {

// Getting stuck takes two steps. A walking creature that has stood for 3 s is only marked; with
// the mark set and 23 s in the temporary stop it hides and asks for a forced return, which the
// frame after that carries out.
TEST_F(MunchkitsBehaviorTest, AStuckCreatureHidesAndAsksToComeBack)
{
    Creature made = make();
    made.bug->setState(CS_WALKING, false);
    made.bug->setStoppedTime(3.0f);
    frame(made.bug);
    EXPECT_TRUE(made.bug->isVisible()) << "marked, not yet stuck";
    EXPECT_TRUE(made.bug->isStuckFlagSet()) << made.bug->getStateId();

    made.bug->setState(CS_STOPPED_TEMPORARY, false);
    made.bug->setStoppedTime(23.0f);
    frame(made.bug);
    EXPECT_FALSE(made.bug->isVisible());
    EXPECT_TRUE(made.bug->getForceRespawn());
    // Starting the count again matters because the creature comes back in the next frame, and an
    // old value could make it count as stuck once more.
    EXPECT_EQ(made.bug->getStoppedTime(), 0.0f);
    EXPECT_EQ(respawnLines(made.bug), std::vector<std::string>{"Forced respawn Munchkits: Bug"});
}

} // namespace

// ---- the hand net, on real physics with the level's picker ----

namespace {

// Has to be the definition path that creature() gives its data object, as the inventory counts a
// catch under that path.
constexpr const char* kBugPath = "Content/Definitions/Bugs/Tester.xml";
constexpr const char* kHandNet = "Content/Definitions/Tools/HandNet.xml";

// Puts a creature on the camera's aim line and lets the picker, the creature and the player's net
// work together through real physics. creature() builds it and runs two frames; netFrame() then
// plays one game frame, in which the creature updates first and the net acts on the result. Only
// one creature exists at a time.
class MunchkitsNetTest : public objtest::NodePickFixture
{
protected:
    void SetUp() override
    {
        NodePickFixture::SetUp();
        registerCharacterTypes();
        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // The two managers refer to each other, so both are created before either link is made.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        m_pick = picker(false);
        // The player stands behind the camera; the net reaches from the camera (it holds no tool).
        m_player = static_cast<PlayerObject*>(createPlayerObject(smgr()->getRootSceneNode(), smgr()));
        m_player->drop();
        m_player->setPosition(core::vector3df(0, 0, -40));
        m_player->updateAbsolutePosition();
        runState().setPlayer(m_player, 0);
        // The creatures answer the player as the game wires them.
        CreatureServices& creatures = creatureServices();
        // Each callback may be given an object that is no creature. asMunchkits() gives null for
        // it, and the check before the call turns that into "no".
        creatures.isInNetRange = [](SceneObject* c) { return asMunchkits(c) && asMunchkits(c)->isNetReachable(); };
        creatures.isCaptured = [](SceneObject* c) { return asMunchkits(c) && asMunchkits(c)->isCaptured(); };
        creatures.setCaptured = [](SceneObject* c, bool caught) {
            if (MunchkitsObject* bug = asMunchkits(c))
                bug->setCaptured(caught);
        };
        PlayerServices& services = playerServices();
        services.hasHud = [] { return true; };
        services.requestCursor = [this](int kind) { m_cursors.push_back(kind); };
    }
    void TearDown() override
    {
        // The services go first because their callbacks hold this fixture. The player is taken out
        // of the run state before its node is removed, and the scene is emptied while the level
        // and save managers still exist.
        creatureServices() = CreatureServices();
        playerServices() = PlayerServices();
        runState().setPlayer(nullptr, 0);
        smgr()->getRootSceneNode()->removeAll();
        m_levels.reset();
        m_saves.reset();
        NodePickFixture::TearDown();
    }

    // A creature in its class straight ahead of the camera, picked after two frames.
    MunchkitsObject* creature(float z, const char* tags)
    {
        // Removes the creature of the last call with its class, so that it cannot lie in front of
        // the new one on the aim line. Pointers from earlier calls are dead from here on.
        if (m_holder)
            m_holder->remove();
        m_holder = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900);
        m_holder->drop();
        auto* data = new DataObject(m_holder, smgr(), 9100);
        data->drop();
        data->setDefinitionPath(kBugPath);
        m_holder->setDataObject(data);
        auto* bug = new MunchkitsObject(m_holder, smgr(), 1);
        bug->drop();
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        a->addVector3d("Position", core::vector3df(0, 0, z));
        a->addBool("IsPickable", true);
        a->addString("Tags", tags);
        bug->deserializeAttributes(a);
        a->drop();
        bug->updateAbsolutePosition();
        m_holder->rebuildRegistry();
        // The creature is built by hand and not by a level load, so it is entered in the level's
        // list of its type here.
        m_levels->getObjectRegistry()->addToTypeLists(bug, SOT_MUNCHKITS);
        // Physics is stepped at the end of netFrame(), so a body placed now goes through its first
        // step there. The second frame is the first one that picks against the stepped world.
        netFrame();
        netFrame();
        return bug;
    }

    // One game frame (with "Interact" pressed in it when asked), the player's net last.
    void netFrame(bool interact = false)
    {
        // The press is marked before the input update so that it belongs to this frame, and
        // endFrame() closes the input again after the net has had its turn.
        if (interact)
            m_input->getActionMap(0, 0)->markActionTriggered(InputActionMap::INTERACT);
        m_input->update(globalPhysicsStep);
        runState().tick.fire();
        smgr()->getRootSceneNode()->OnAnimate(m_timeMs += 16);
        runState().runningTick.fire();
        m_player->updateNet();
        tick(1.0f);
        m_input->endFrame();
    }

    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    NodePickObject* m_pick = nullptr;
    PlayerObject* m_player = nullptr;
    ClassObject* m_holder = nullptr;
    std::vector<int> m_cursors;
    u32 m_timeMs = 1000;
};

TEST_F(MunchkitsNetTest, TheNetReachesAStunnedOrVulnerableCreatureUnderTheCursorWithinEighteen)
{
    struct Case
    {
        const char* what;
        float z;
        const char* tags;
        bool reachable;
    };
    // The limit is exclusive: 17.9 is within reach and 18 is not. The boss, the giant and the
    // uncatchable creature show that such a tag wins over being stunned or vulnerable, in rows
    // that are otherwise well within reach.
    const Case cases[] = {
        {"stunned at 17.9", 17.9f, "Stunned", true},
        {"stunned at 18", 18.0f, "Stunned", false},
        {"vulnerable", 10.0f, "Vulnerable", true},
        {"neither stunned nor vulnerable", 10.0f, "", false},
        {"a stunned boss", 10.0f, "Stunned,Boss", false},
        {"vulnerable but uncatchable", 10.0f, "Vulnerable,Uncatchable", false},
        {"a stunned giant", 10.0f, "Stunned,Giant", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MunchkitsObject* bug = creature(c.z, c.tags);
        // Confirms the aim first, so that a row expecting false fails because of its distance or
        // tags and not because the picker missed the creature.
        ASSERT_TRUE(m_pick->isPicked(bug, false));
        // Splits at the first comma: "Stunned,Boss" is checked as "Stunned" and "Boss". With a
        // single tag find() gives npos, npos + 1 wraps to 0 and the same tag is checked twice; an
        // empty text is skipped. A row with three tags would need another way to split.
        for (const std::string& tag : {std::string(c.tags).substr(0, std::string(c.tags).find(',')),
                                       std::string(c.tags).substr(std::string(c.tags).find(',') + 1)})
            if (!tag.empty())
                ASSERT_TRUE(bug->hasTag(getTagId(tag.c_str()))) << tag;
        EXPECT_EQ(bug->isNetReachable(), c.reachable);
    }
    // Looking away, nothing is under the cursor.
    MunchkitsObject* bug = creature(10.0f, "Stunned");
    lookAt(core::vector3df(100, 0, 0));
    netFrame();
    netFrame();
    EXPECT_FALSE(bug->isNetReachable());
}

TEST_F(MunchkitsNetTest, TheCaptureVolumeUnderTheCursorStandsInForTheCreature)
{
    MunchkitsObject* bug = creature(10.0f, "Stunned");
    // The volume will stand at z 10 on the aim line, so the creature is moved 50 down. A pick
    // there can then only come from the volume.
    bug->setPosition(core::vector3df(0, -50, 10)); // out of the picker's way
    bug->updateAbsolutePosition();
    PhysicsObject* volume = load(
        [](io::IAttributes* a) {
            a->addInt("Id", MunchkitsObject::kCaptureVolumeId);
            a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addVector3d("Position", core::vector3df(0, 0, 10));
            a->addBool("IsPickable", true);
        },
        {}, m_holder);
    volume->updateAbsolutePosition();
    m_holder->rebuildRegistry();
    MunchkitsTestAccess::captureVolumePending(*bug) = true; // as when the class loads with it
    netFrame();
    netFrame();
    ASSERT_TRUE(m_pick->isPicked(volume, false));
    EXPECT_EQ(bug->getCaptureVolume(), volume);
    // The creature itself lies 50 below the reach: the volume's place does not count for it.
    EXPECT_FALSE(bug->isNetReachable());
    // Back on the aim line but behind the volume, the creature is not what the cursor hits. It is
    // now 12 away, within the 18, so the pick on the volume counts for it.
    bug->setPosition(core::vector3df(0, 0, 12));
    bug->updateAbsolutePosition();
    netFrame();
    netFrame();
    EXPECT_TRUE(bug->isNetReachable());
}

TEST_F(MunchkitsNetTest, OneInteractCatchesTheCreatureOnceAndTheCursorNeedsTheNet)
{
    MunchkitsObject* bug = creature(10.0f, "Stunned");
    ASSERT_TRUE(bug->isNetReachable());
    EXPECT_TRUE(m_cursors.empty()) << "the player owns no net: no cursor";
    EXPECT_EQ(m_saves->getInventoryCount(kBugPath), 0);

    // Reaching the creature does not depend on owning a net, as the check above shows; the
    // crosshair does. One net in the inventory is enough for the next frame to ask for it.
    m_saves->setInventoryCount(kHandNet, 1);
    netFrame();
    ASSERT_FALSE(m_cursors.empty());
    EXPECT_EQ(m_cursors.front(), 6);

    netFrame(true);
    EXPECT_EQ(m_saves->getInventoryCount(kBugPath), 1);
    EXPECT_TRUE(bug->isCaptured());
    // The creature still lies under the cursor during these presses. Being captured is what must
    // stop the net from counting it again.
    netFrame(true);
    netFrame(true);
    EXPECT_EQ(m_saves->getInventoryCount(kBugPath), 1) << "one press, one creature";
}

} // namespace

// ---- a creature in a class loaded from its file ----

namespace {

// Loads creatures from class files on disk through the scene loader, with the preloads connected.
// A return then has the data it needs to reload the class, which the creatures built by hand in
// the other fixtures do not have.
class MunchkitsClassLevelTest : public test::ClassLevelTest
{
protected:
    void SetUp() override
    {
        ClassLevelTest::SetUp();
        registerCharacterTypes();
        registerGameplayTypes();
        // The scene loader keeps what each object was loaded with, for the class reload.
        connectScenePreloads(m_pool);
    }
    void TearDown() override
    {
        // The level is taken down first, while the preloads are still connected. The pool is a
        // member and is destroyed only after TearDown, so it is still there when it is
        // disconnected.
        ClassLevelTest::TearDown();
        disconnectScenePreloads(&m_pool);
    }

    WorkerPool m_pool;
};

TEST_F(MunchkitsClassLevelTest, ACreatureThatReturnsInItsOwnFrameComesBackAsItWasLoaded)
{
    // Written before the class file, because the class's data object names this path.
    const std::string definitionPath = writeContentFile("MbBug.xml", definition("Munchkits", false));
    const std::string classFile = writeContentFile(
        "MbBug.irr", scene(dataObject(definitionPath)
                           + "<node type=\"MunchkitsObject\"><attributes><string name=\"Name\" value=\"Bug\" />"
                             "<int name=\"Id\" value=\"1\" /><vector3d name=\"Position\" value=\"0, 5, 0\" />"
                             "<ids name=\"OnSpawnTriggerID\" value=\"700\" /></attributes></node>\n"
                             // The spawn trigger counts its runs in "Spawns".
                             "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"Spawns\" />"
                             "<int name=\"Id\" value=\"20\" /><enum name=\"VariableType\" value=\"Float\" />"
                             "<float name=\"VariableValue\" value=\"0\" /></attributes></node>\n"
                             "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Spawned\" />"
                             "<int name=\"Id\" value=\"700\" />"
                             "<enum name=\"TriggerCondition\" value=\"Manual Activation Only\" />"
                             "<enum name=\"OnTriggerEvent\" value=\"Change Variable\" />"
                             "<ids name=\"ObjectIDs\" value=\"20\" /><enum name=\"VariableAction\" value=\"Add\" />"
                             "<string name=\"VariableValue\" value=\"1\" /></attributes></node>\n"
                           + sceneObject("Part", 10, "")));
    loadLevel(classInstance("Holder", 900, classFile));
    tick();
    tick();
    auto* bug = named<MunchkitsObject>("Bug");
    ASSERT_NE(bug, nullptr) << (smgr()->getSceneNodeFromName("Bug") ? "not a creature" : "no node")
                            << ::testing::PrintToString(m_log);

    // It wandered off and vanished unseen; the class is reloaded from inside its own frame.
    bug->setPosition(core::vector3df(3, 5, 0));
    // The same state as after vanishing unseen. The position was changed as well, so that a return
    // that only shows the creature again could be told from one that restores what was loaded.
    bug->setVisible(false);
    Access::despawned(*bug) = true;
    testing::internal::CaptureStdout();
    tick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Respawn Munchkits: [Spawn time] -1 [Current game time] "), std::string::npos) << out;
    // The pointer from before the reload is used again on purpose: the reload runs inside this
    // creature's own frame, so the object has to be reset in place and not replaced.
    EXPECT_FALSE(bug->isDespawned());
    EXPECT_TRUE(bug->isVisible());
    EXPECT_EQ(bug->getPosition(), core::vector3df(0, 5, 0));
    // The set-up runs again on the next frames; nothing comes back twice, and the reload (which
    // set "Spawns" back to 0) ran the spawn trigger no more than once.
    testing::internal::CaptureStdout();
    tick();
    tick();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("espawn Munchkits"), std::string::npos);
    auto* holder = named<ClassObject>("Holder");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->findVariable("Spawns"), nullptr);
    // The reload sets the count to 0 and the trigger adds 1, so 0 and 1 are both accepted,
    // depending on which comes last. A value of 2 would mean the trigger ran twice.
    EXPECT_LE(holder->findVariable("Spawns")->getValue(), 1.0f);
}

} // namespace

namespace {

TEST_F(MunchkitsNetTest, AFallLandsOnceWhenItsPathMeetsTheGround)
{
    // The ground lies around y -20 and the probe reaches 15 along the fall. From y 0 it ends at
    // -15 and finds nothing; from -10 it would reach -25 and meets the ground.
    box(core::vector3df(0, -20, 10), core::vector3df(20, 0.5f, 20), "Static");
    MunchkitsObject* bug = creature(10.0f, "");
    px::PxRigidDynamic* body = bug->getRigidDynamic();
    ASSERT_NE(body, nullptr);
    auto* falling = new SceneObject(bug, smgr(), -1);
    falling->drop();
    falling->setName("Falling");
    bug->setBehavior(falling);
    ASSERT_TRUE(Access::falling(*bug));

    // Still high above the ground: the probe 15 along the fall finds nothing.
    body->setLinearVelocity(px::PxVec3(0, -10, 0));
    bug->updateLanding();
    EXPECT_TRUE(Access::falling(*bug));
    // Near it: landed, once for this fall.
    px::PxTransform pose = body->getGlobalPose();
    pose.p.y = -10.0f;
    body->setGlobalPose(pose, false);
    bug->updateLanding();
    EXPECT_FALSE(Access::falling(*bug));
    EXPECT_TRUE(Access::landedSound(*bug));
    // Falling again allows a new landing.
    bug->setBehavior(falling);
    EXPECT_TRUE(Access::falling(*bug));
    EXPECT_FALSE(Access::landedSound(*bug));
    bug->updateLanding();
    EXPECT_TRUE(Access::landedSound(*bug));
}

} // namespace

namespace {

TEST_F(MunchkitsBehaviorTest, TheClosestPathIsShownUnlessItWalksTheNavigationGraph)
{
    Creature made = make();
    auto* path = new WaypointObject(made.holder, smgr(), 60);
    path->drop();
    auto* first = new WaypointObject(path, smgr(), 61);
    first->drop();
    auto* last = new WaypointObject(path, smgr(), 62);
    last->drop();
    made.holder->rebuildRegistry();
    m_levels->getObjectRegistry()->rebuildIds(smgr()->getRootSceneNode());
    // The variable names a waypoint of the path: the path itself is shown.
    addVariable(made.holder, 41, "ClosestPath")->setObjectValue(first);

    made.bug->setPathVisible(true);
    EXPECT_TRUE(path->getVisualizePath());
    frame(made.bug);
    EXPECT_TRUE(path->getVisualizePath()) << "kept while visible";
    made.bug->setPathVisible(false);
    EXPECT_FALSE(path->getVisualizePath());
    // Shown again first, so that the capture below has something to switch off.
    made.bug->setPathVisible(true);
    made.bug->setCaptured(true);
    EXPECT_FALSE(path->getVisualizePath()) << "a capture switches it off";
    EXPECT_FALSE(made.bug->isPathVisible());

    Creature other = make();
    auto* graphPath = new WaypointObject(other.holder, smgr(), 60);
    graphPath->drop();
    auto* graphFirst = new WaypointObject(graphPath, smgr(), 61);
    graphFirst->drop();
    (new WaypointObject(graphPath, smgr(), 62))->drop();
    // The flag sits on a waypoint, not on the path above it, and still keeps the whole path from
    // being shown.
    graphFirst->setUseNavGraph(true);
    other.holder->rebuildRegistry();
    m_levels->getObjectRegistry()->rebuildIds(smgr()->getRootSceneNode());
    addVariable(other.holder, 41, "ClosestPath")->setObjectValue(graphFirst);
    other.bug->setPathVisible(true);
    frame(other.bug);
    EXPECT_FALSE(graphPath->getVisualizePath());
}

} // namespace

namespace {

TEST_F(MunchkitsNetTest, ASteadyFrameAllocatesNothing)
{
    test::FrameClock clock;
    clock.setFrameDelta(0.016f);
    int cursors = 0;
    // Replaces the recorder of the fixture, whose vector could grow while allocations are counted.
    // Raising a plain number allocates nothing.
    playerServices().requestCursor = [&cursors](int) { ++cursors; };
    m_saves->setInventoryCount(kHandNet, 1);
    // The player close behind the camera: the creature flees at full boost.
    m_player->setPosition(core::vector3df(0, 0, -10));
    m_player->updateAbsolutePosition();
    MunchkitsObject* bug = creature(10.0f, "Stunned,Fleeing");
    // Adds the gate that creature() leaves out, so that the measured frames include evaluating it
    // as they do for a complete class.
    auto* gate = static_cast<TriggerObject*>(createTriggerObject(m_holder, smgr()));
    gate->drop();
    gate->setID(MunchkitsObject::kSpawnGateTriggerId);
    gate->setPosition(core::vector3df(0, -50, 0)); // out of the picker's way
    m_holder->rebuildRegistry();
    // Lets the work that is done only once, such as finding the new gate, happen before the
    // counting starts.
    netFrame();
    ASSERT_TRUE(bug->isNetReachable());

    const int cursorsBefore = cursors;
    // Placed after the set-up and its check, so those still run in builds that cannot count
    // allocations.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 30; ++i)
        bug->OnAnimate(m_timeMs += 16);
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_TRUE(bug->isNetReachable());
    // Shows that the measured frames went through the flight code. With a creature at rest the
    // count of 0 would say much less.
    EXPECT_GT(bug->getFlightBoost(), 0.0f);
    EXPECT_EQ(cursors - cursorsBefore, 30) << "one cursor request a frame";
}

} // namespace

namespace {

TEST_F(MunchkitsBehaviorTest, OnlyTheClasssOwnGateDecides)
{
    Creature made = make();
    // The creature's class is left without a gate, and made.gate must not be used any more. A
    // class without a gate counts as open.
    made.gate->remove();
    made.holder->rebuildRegistry();
    // A closed trigger of the same id elsewhere in the level is not this creature's gate.
    auto* stranger = static_cast<TriggerObject*>(createTriggerObject(smgr()->getRootSceneNode(), smgr()));
    stranger->drop();
    stranger->setID(MunchkitsObject::kSpawnGateTriggerId);
    stranger->getStartExpression().setText("0");
    // Makes the closed trigger known under the gate's id in the whole level, so a lookup that went
    // beyond the class would find it and keep the creature away.
    m_levels->getObjectRegistry()->rebuildIds(smgr()->getRootSceneNode());
    made.bug->setVisible(false);
    Access::despawned(*made.bug) = true;
    EXPECT_EQ(respawnLines(made.bug).size(), 1u);
    EXPECT_TRUE(Access::spawnGateOpen(*made.bug));
}

} // namespace

namespace {

// The scene animates the class: the gate's own frame and the creature's run in one pass, and
// the gate's timers and edges still count one step a frame.
TEST_F(MunchkitsBehaviorTest, TheGateIsSteppedOnceAFrameWhenItsClassAnimates)
{
    // Both the gate's own frame and the creature, which asks the gate whether it may return, reach
    // the same trigger in one pass. Four frames of 0.05 s must give 0.2 s; if each of the two
    // stepped it, the timer would stand at 0.4.
    Creature made = make();
    io::IAttributes* settings = device()->getFileSystem()->createEmptyAttributes();
    settings->addEnum("TriggerCondition", "Immediately", conditionTypeLiterals);
    settings->addFloat("MinimumTimeUntilMet", 0.5f);
    made.gate->deserializeAttributes(settings);
    settings->drop();
    // The settings carry no id, so this makes sure that loading them has left the gate's id as it
    // was. The creature finds its gate by that number.
    ASSERT_EQ(made.gate->getID(), MunchkitsObject::kSpawnGateTriggerId);
    // Triggers wait until this global counter has reached its start value after a load. No level
    // is loaded here, so the case counts it up itself.
    while (getTriggerUpdateCounter() < kTriggerStartUpdate)
        countTriggerRunningUpdate();
    triggersRun.clear();
    auto classFrame = [&] {
        m_clock.setFrameDelta(0.05f);
        m_timeMs += 50;
        made.holder->OnAnimate(m_timeMs);
    };
    for (int f = 0; f < 4; ++f)
        classFrame();
    EXPECT_NEAR(made.gate->getPreCondTimer(), 0.2f, 1e-4f) << "four frames of 0.05 s";
    EXPECT_FALSE(made.gate->isConditionMet());
    // With the four before, this makes 24 frames or 1.2 s, well past the 0.5 s the condition
    // needs. The remaining frames would show a second firing if there were one.
    for (int f = 0; f < 20; ++f)
        classFrame();
    EXPECT_TRUE(made.gate->isConditionMet());
    EXPECT_EQ(std::count(triggersRun.begin(), triggersRun.end(), MunchkitsObject::kSpawnGateTriggerId), 1)
        << "the rising edge fires once";
    resetTriggerUpdateCounter(); // as the next level's load does
}

} // namespace

namespace {

TEST_F(MunchkitsBehaviorTest, ACreatureSeenOnceIsMarkedAsSensedInTheSave)
{
    // The same path that make() gives its data objects. The save keeps the mark by definition and
    // not by creature.
    constexpr const char* kPath = "Content/Definitions/Bugs/Tester.xml";
    Creature seen = make();
    EXPECT_TRUE(m_saves->isSensed(kPath));
    EXPECT_TRUE(Access::sensed(*seen.bug));

    // One hidden from its first frame waits until it shows.
    Creature hidden = make();
    // make() has already run a visible frame, so the flag is taken back by hand. The save is
    // marked by the first creature of the same definition, which is why only the creature's own
    // flag is checked from here on.
    Access::sensed(*hidden.bug) = false;
    hidden.bug->setVisible(false);
    frame(hidden.bug);
    EXPECT_FALSE(Access::sensed(*hidden.bug));
    hidden.bug->setVisible(true);
    frame(hidden.bug);
    EXPECT_TRUE(Access::sensed(*hidden.bug));
}

} // namespace
