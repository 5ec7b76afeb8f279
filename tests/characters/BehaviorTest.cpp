// Behaviours on their characters: the staggered start tests, start and end delays, the end
// conditions, the behaviour that follows, the groups, the state variable and the log lines.
#include "BehaviorTestSupport.h"

#include "physics/PhysicsSoundHooks.h"
#include "scene/VariableObject.h"
#include "triggers/Condition.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/GameStateConditions.h"

#include <IAnimatedMeshSceneNode.h>
#include <SAnimatedMesh.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace irr;

namespace {

using chartest::actionRuns;

// Runs behaviours on characters step by step and watches which one is current. A test describes a
// behaviour with attributes, enters it with setBehavior or lets its start condition do so, and
// moves time on with frame(), whose argument is the length of the step in seconds. Results are
// read from isCurrent, from the recorded actions of the Enter and Exit groups, and from the
// captured log. The update counter, the stagger counter, the logging switch and the registered
// conditions and hooks are shared beyond one behaviour, so some tests reset them or count from a
// baseline.
class BehaviorTest : public chartest::BehaviorFixture
{};

// Target tests are spread over twelve ticks. Two staggered chasers and one that tests on each
// frame wait for the same prey, and the frame in which each starts reveals its slot.
TEST_F(BehaviorTest, TargetDistanceStartsAreSpreadOverTheTwelveSlots)
{
    // Gives each behaviour a character of its own, so one chaser starting cannot end another.
    auto chase = [this](const char* name, bool everyFrame) {
        CharacterObject* character = addCharacter(name);
        return addBehavior(character, "Chase", [&](io::IAttributes* a) {
            a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
            a->addString("Target1", "#Prey");
            a->addFloat("Target1Distance", 10.0f);
            a->addBool("CheckTargetEveryFrame", everyFrame);
        });
    };
    CharacterBehaviorObject* first = chase("First", false);
    CharacterBehaviorObject* second = chase("Second", false);
    CharacterBehaviorObject* eager = chase("Eager", true);
    registerIds();

    // Nothing to chase yet: nobody starts, and the slots are handed out in turn.
    for (int i = 0; i < 20; ++i)
        frame(0.02f);
    // Twenty frames are more than one round of twelve, so the slots have had their turn without a
    // target before the prey appears.
    EXPECT_FALSE(first->isCurrent());
    EXPECT_EQ(first->getStaggerSlot(), 0);
    EXPECT_EQ(second->getStaggerSlot(), 1);
    // -1 means no slot: a behaviour that tests on each frame takes none, so the other two still
    // get 0 and 1.
    EXPECT_EQ(eager->getStaggerSlot(), -1);

    addTagged("Prey", core::vector3df(3, 0, 0));
    // -1 stands for not started yet, and only the first frame in which a behaviour is current gets
    // recorded.
    int startedAt[3] = {-1, -1, -1};
    CharacterBehaviorObject* behaviors[3] = {first, second, eager};
    // Covers two rounds of twelve, so a start that comes too late is still recorded and shows its
    // frame in the failed check.
    for (int i = 1; i <= 24; ++i) {
        frame(0.02f);
        for (int b = 0; b < 3; ++b)
            if (startedAt[b] < 0 && behaviors[b]->isCurrent())
                startedAt[b] = i;
    }
    EXPECT_EQ(startedAt[2], 1) << "tested every frame";
    // Without this a behaviour that never started would pass the next check, as -1 is below 12.
    ASSERT_GT(startedAt[0], 0);
    EXPECT_LE(startedAt[0], 12);
    // Holds as long as slot 0 does not come up on frame 12, for slot 1 would then have had its
    // turn on frame 1. The number of frames run before the prey appears therefore matters.
    EXPECT_EQ(startedAt[1], startedAt[0] + 1) << "consecutive slots test on consecutive ticks";
}

TEST_F(BehaviorTest, BehavioursStartThemselvesFromTheThirdRunningTick)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* manual = addBehavior(character, "Manual");
    CharacterBehaviorObject* wake = addBehavior(character, "Wake", [](io::IAttributes* a) {
        // No expression or tags are given, so nothing but the wait for the third tick holds this
        // behaviour back.
        a->addEnum("StartCondition", "Expression", behaviorStartConditionLiterals);
    });
    frame(0.02f);
    frame(0.02f);
    EXPECT_FALSE(wake->isCurrent());
    frame(0.02f);
    EXPECT_TRUE(wake->isCurrent());
    // Thirty more frames are over two full rounds of the stagger, so a start test merely waiting
    // for its slot would have shown up.
    for (int i = 0; i < 30; ++i)
        frame(0.02f);
    EXPECT_FALSE(manual->isCurrent()) << "manual activation never starts by itself";
}

// One variable drives both ends: above 0 starts Flee, equal to 0 ends it, so the two conditions
// are never met together.
TEST_F(BehaviorTest, VariableConditionsStartAndEndTheBehaviour)
{
    // The registration outlasts the test, which is why the last line takes the variable condition
    // out again.
    registerGameStateConditions();
    // The root node keeps the variable after drop(). Its id 700 is what StartVariableID and
    // EndVariableID name as text.
    auto* alarm = new VariableObject(smgr()->getRootSceneNode(), smgr(), 700);
    alarm->drop();
    alarm->setName("Alarm");
    alarm->setValue(0.0f);
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* idle = addBehavior(character, "Idle");
    CharacterBehaviorObject* flee = addBehavior(character, "Flee", [](io::IAttributes* a) {
        a->addEnum("StartCondition", "On Variable Condition", behaviorStartConditionLiterals);
        a->addString("StartVariableID", "700");
        a->addString("StartCompareAction", "Greater Than");
        a->addString("StartCompareValue", "0");
        a->addEnum("EndCondition", "On Variable Condition", behaviorEndConditionLiterals);
        a->addString("EndVariableID", "700");
        a->addString("EndCompareAction", "Equal To");
        a->addString("EndCompareValue", "0");
        a->addString("NextBehavior", "Idle");
    });
    registerIds();
    character->setBehavior(idle);
    // Goes past the third tick, when start tests begin, so Idle staying current shows that the
    // value 0 does not start Flee.
    for (int i = 0; i < 5; ++i)
        frame(0.05f);
    EXPECT_TRUE(idle->isCurrent());
    alarm->setValue(1.0f);
    frame(0.05f);
    EXPECT_TRUE(flee->isCurrent());
    // With the value still 1 the end comparison fails, so a second frame must leave Flee running.
    frame(0.05f);
    EXPECT_TRUE(flee->isCurrent());
    alarm->setValue(0.0f);
    // The end test and the change to NextBehavior both happen within this one frame.
    frame(0.05f);
    EXPECT_TRUE(idle->isCurrent());
    registerConditionType(CT_VARIABLE_CONDITION, nullptr);
}

// The start test fails for a single frame in the middle of the delay. The reset flag decides
// whether the time already waited is lost or kept.
TEST_F(BehaviorTest, StartDelayRestartsOrPausesWhenTheTestFails)
{
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "pause");
        // The second pass needs the same wait for the first updates as the first one, or its frame
        // count would differ.
        resetTriggerUpdateCounter();
        CharacterObject* character = addCharacter("Bug");
        character->setTags("Hungry");
        CharacterBehaviorObject* eat = addBehavior(character, "Eat", [&](io::IAttributes* a) {
            a->addEnum("StartCondition", "Expression", behaviorStartConditionLiterals);
            a->addString("StartRequiredTags", "#Hungry");
            a->addFloat("MinimumTimeUntilStart", 2.0f);
            a->addBool("ResetStartTimerIfUnmet", reset);
        });
        // Only a minimum is given, so the delay is exactly 2 seconds and the frames can be
        // counted.
        EXPECT_FLOAT_EQ(eat->getTimeUntilStart(), 2.0f);
        for (int i = 0; i < 8; ++i) // 3 updates to wait for, then 1.25 s of a met test
            frame(0.25f);
        EXPECT_FALSE(eat->isCurrent());
        // Without the tag the start test fails for exactly one frame, then the tag is given back.
        character->setTags("");
        frame(0.25f);
        character->setTags("Hungry");
        int frames = 0;
        // The limit of 40 ends the loop if the behaviour never starts.
        while (!eat->isCurrent() && frames < 40) {
            frame(0.25f);
            ++frames;
        }
        // The 2 s wait takes eight met tests and starts at the ninth.
        EXPECT_EQ(frames, reset ? 9 : 3);
        // Takes the first pass's character away, so only one hungry Bug runs at a time.
        character->remove();
    }
}

// The end delay is added after the timer, so the second row leaves later than the first by the
// drawn amount.
TEST_F(BehaviorTest, TimerEndsTheBehaviourAndPreviousReturns)
{
    struct Case
    {
        const char* name;
        float minimumUntilMet, maximumUntilMet;
        // The 3 second timer plus a drawn 1 to 2 seconds gives 4 to 5. The latest value allows one
        // more frame of 0.05, hence 3.05 and 5.05.
        float earliest, latest; // seconds after entering
    } cases[] = {
        {"timer only", 0.0f, 0.0f, 3.0f, 3.05f},
        {"random end delay", 1.0f, 2.0f, 4.0f, 5.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterObject* character = addCharacter("Bug");
        CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
        CharacterBehaviorObject* alert = addBehavior(character, "Alert", [&](io::IAttributes* a) {
            a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
            a->addFloat("Timer", 3.0f);
            a->addString("NextBehavior", "[Previous]");
            a->addFloat("MinimumTimeUntilMet", c.minimumUntilMet);
            a->addFloat("MaximumTimeUntilMet", c.maximumUntilMet);
        });
        // Entered first so that "[Previous]" has a behaviour to return to.
        character->setBehavior(patrol);
        character->setBehavior(alert);
        ASSERT_TRUE(alert->isCurrent());
        EXPECT_FALSE(patrol->isCurrent());
        // Only the second row has a range. With both values 0 there is no delay to check.
        if (c.maximumUntilMet > 0.0f) {
            EXPECT_GE(alert->getTimeUntilMet(), c.minimumUntilMet);
            EXPECT_LE(alert->getTimeUntilMet(), c.maximumUntilMet);
        }
        float elapsed = 0.0f;
        while (alert->isCurrent() && elapsed < 10.0f) {
            frame(0.05f);
            elapsed += 0.05f;
        }
        // The small margin absorbs the rounding that builds up from adding 0.05 over and over.
        EXPECT_GE(elapsed, c.earliest - 0.001f);
        EXPECT_LE(elapsed, c.latest + 0.001f);
        EXPECT_TRUE(patrol->isCurrent());
        EXPECT_EQ(running(character), patrol);
        character->remove();
    }
}

// Once end tags are required, the timer running out no longer ends the behaviour. The tag does,
// within a frame.
TEST_F(BehaviorTest, RequiredEndTagsEndBeforeTheTimerAndHoldWithoutThem)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
    CharacterBehaviorObject* feed = addBehavior(character, "Feed", [](io::IAttributes* a) {
        a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
        a->addFloat("Timer", 1.0f);
        a->addString("EndRequiredTags", "#Full");
        a->addString("NextBehavior", "Patrol");
    });
    character->setBehavior(feed);
    for (int i = 0; i < 40; ++i) // 2 s, the timer long past
        frame(0.05f);
    EXPECT_TRUE(feed->isCurrent()) << "the tags decide alone";
    character->setTags("Full");
    frame(0.05f);
    EXPECT_TRUE(patrol->isCurrent());
}

// A looping animation never reports its end, so a time limit has to release the behaviour. One
// that does not loop is released by its end.
TEST_F(BehaviorTest, LoopingAnimationEndsTheBehaviourAfterFiveSeconds)
{
    CharacterObject* character = addCharacter("Bug");
    scene::SMesh* box = phystest::makeBoxMesh(core::vector3df(0.5f, 0.5f, 0.5f));
    auto* mesh = new scene::SAnimatedMesh(box);
    box->drop(); // the animated mesh holds it
    scene::IAnimatedMeshSceneNode* node = smgr()->addAnimatedMeshSceneNode(mesh, character);
    // The scene node keeps its own reference to the mesh, so the creating one can be dropped next.
    mesh->drop();
    node->setName("MeshNode");
    node->setLoopMode(true);
    CharacterBehaviorObject* idle = addBehavior(character, "Idle");
    CharacterBehaviorObject* dance = addBehavior(character, "Dance", [](io::IAttributes* a) {
        a->addEnum("EndCondition", "AnimationEnd", behaviorEndConditionLiterals);
        a->addString("NextBehavior", "Idle");
    });
    character->setBehavior(dance);
    float elapsed = 0.0f;
    while (dance->isCurrent() && elapsed < 10.0f) {
        frame(0.1f);
        elapsed += 0.1f;
    }
    // Five seconds and the frame that notices them make 5.1. The margin allows one step of 0.1
    // either way.
    EXPECT_NEAR(elapsed, 5.1f, 0.15f);
    EXPECT_TRUE(idle->isCurrent());

    // An animation that ends tells the behaviour at once.
    node->setLoopMode(false);
    // Only a few tenths of a second pass from here on, far less than five, so it must be the
    // animation's end that lets Idle in.
    character->setBehavior(dance);
    frame(0.1f);
    character->updateBehavior();
    frame(0.1f);
    EXPECT_TRUE(idle->isCurrent());
}

// When the end condition is met, the named behaviour is tried first and the default next. If
// neither may start, the current one stays.
TEST_F(BehaviorTest, NextBehaviourThatCannotStartFallsBackToTheDefault)
{
    chartest::EchoedLines log;
    CharacterObject* character = addCharacter("Bug");
    // Nothing carries the tag "Nothing", so this start condition is never met. It blocks both the
    // default Home and the follower Away.
    auto unreachable = [](io::IAttributes* a) {
        a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
        a->addString("Target1", "#Nothing");
        a->addFloat("Target1Distance", 5.0f);
    };
    CharacterBehaviorObject* home = addBehavior(character, "Home", unreachable);
    addBehavior(character, "Away", unreachable);
    CharacterBehaviorObject* busy = addBehavior(character, "Busy", [](io::IAttributes* a) {
        a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
        // Four frames of 0.05 reach this, so most of the 20 frames that follow try to leave and
        // fail.
        a->addFloat("Timer", 0.2f);
        a->addString("NextBehavior", "Away");
    });
    character->setDefaultBehavior("Home");
    character->setBehavior(busy);
    for (int i = 0; i < 20; ++i)
        frame(0.05f);
    // Neither starts: the behaviour stays and says so once.
    EXPECT_TRUE(busy->isCurrent());

    // A default that may start takes over.
    home->setStartCondition(BSC_MANUAL_ACTIVATION);
    frame(0.05f);
    EXPECT_TRUE(home->isCurrent());

    // A name that names nothing.
    busy->setNextBehavior("Nowhere");
    // Closes the default again, so the missing name is the only other way out and Busy must stay.
    home->setStartCondition(BSC_TARGET_DISTANCE);
    // Entered anew, so its timer runs again and the failure over "Nowhere" can be logged.
    character->setBehavior(busy);
    for (int i = 0; i < 10; ++i)
        frame(0.05f);
    EXPECT_TRUE(busy->isCurrent());
    const std::string& echoed = log.take();
    // Exactly one line, although the attempt fails on many frames.
    EXPECT_EQ(log.count(echoed, "Error: [Behavior] CANNOT START Bug - Away START CONDITION NOT MET"), 1) << echoed;
    EXPECT_EQ(log.count(echoed, "Error: [Behavior] CANNOT START Bug - Nowhere(DOES NOT EXIST)"), 1) << echoed;
}

TEST_F(BehaviorTest, GroupsFireAndTheStateVariableFollowsTheCurrentBehaviour)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
    CharacterBehaviorObject* rest = addBehavior(character, "Rest");
    addGroup(patrol, "Enter", "PatrolEnter");
    addGroup(patrol, "Exit", "PatrolExit");
    // The groups were added after the behaviours were built, so they have to be looked up before
    // anything is entered.
    patrol->resolveEventGroups();
    rest->resolveEventGroups();

    VariableObject* state = patrol->getStateVariable();
    ASSERT_NE(state, nullptr);
    // State variables take ids from a range of their own, which begins at this constant.
    EXPECT_GE(state->getID(), CharacterBehaviorObject::FirstStateVariableId);
    EXPECT_TRUE(state->isDebugObject()) << "made at run time, never saved";
    EXPECT_STREQ(state->getName(), "Patrol");
    EXPECT_EQ(state->getParent(), patrol);
    EXPECT_FALSE(patrol->isCurrent());

    character->setBehavior(patrol);
    EXPECT_TRUE(patrol->isCurrent());
    EXPECT_EQ(patrol->getEditorState(), 1);
    EXPECT_EQ(actionRuns(), std::vector<std::string>{"PatrolEnter"});
    character->setBehavior(patrol); // already current: nothing
    EXPECT_EQ(actionRuns().size(), 1u);
    // Looking the groups up again must neither end the current behaviour nor run its Enter group a
    // second time.
    patrol->resolveEventGroups(); // a registry built again
    rest->resolveEventGroups();
    EXPECT_TRUE(patrol->isCurrent());

    // Patrol is current at the start of each pass and again at its end, so both passes make the
    // same two changes and only the logging differs.
    for (const bool logging : {true, false}) {
        triggerLoggingEnabled = logging;
        // A new capture for each pass keeps the counts of the first out of the second.
        chartest::EchoedLines log;
        character->setBehavior(rest);
        character->setBehavior(patrol);
        const std::string& echoed = log.take();
        EXPECT_EQ(log.count(echoed, "[Behavior] Bug_ - Patrol - Exit"), logging ? 1 : 0) << echoed;
        EXPECT_EQ(log.count(echoed, "[Behavior] Bug_ - Rest - Enter"), logging ? 1 : 0) << echoed;
        // Two changes give four lines: Patrol left, Rest entered, Rest left, Patrol entered. With
        // logging off there are none.
        EXPECT_EQ(log.count(echoed, "[Behavior]"), logging ? 4 : 0) << echoed;
    }
    EXPECT_FALSE(rest->isCurrent());
    // The first entry and two passes of one exit and one entry make five. Rest has no groups and
    // adds nothing, and the groups run whether or not logging is on.
    EXPECT_EQ(actionRuns(),
              (std::vector<std::string>{"PatrolEnter", "PatrolExit", "PatrolEnter", "PatrolExit", "PatrolEnter"}));
}

// Leaving a behaviour takes effect at once, but its exit event still waits out its own delay, even
// though the behaviour is no longer current.
TEST_F(BehaviorTest, DelayedExitEventsRunAfterTheBehaviourIsLeft)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* alarm = addBehavior(character, "Alarm");
    CharacterBehaviorObject* calm = addBehavior(character, "Calm");
    addGroup(alarm, "Exit", "AlarmOff")->setEventDelay(0.5f);
    alarm->resolveEventGroups();
    character->setBehavior(alarm);
    character->setBehavior(calm);
    EXPECT_TRUE(actionRuns().empty());
    // Stays true after the exit while an event is still waiting, and clears in the frames after
    // that event has run.
    EXPECT_TRUE(alarm->isGroupsBusy());
    for (int i = 0; i < 8; ++i) // 0.8 s: the children still animate while their event waits
        frame(0.1f);
    EXPECT_EQ(actionRuns(), std::vector<std::string>{"AlarmOff"});
    frame(0.1f);
    EXPECT_FALSE(alarm->isGroupsBusy());
}

// A reset treats the two waiting groups differently: the entry is discarded, the exit is completed
// without its delay.
TEST_F(BehaviorTest, AResetDropsTheEntrysWaitingEventsAndFinishesTheExit)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* alarm = addBehavior(character, "Alarm");
    addGroup(alarm, "Enter", "AlarmOn")->setEventDelay(0.5f);
    // Same delay as the entry, so a different outcome can only come from how the reset handles
    // each.
    addGroup(alarm, "Exit", "AlarmOff")->setEventDelay(0.5f);
    alarm->resolveEventGroups();
    character->setBehavior(alarm);
    EXPECT_TRUE(actionRuns().empty()) << "the entry waits half a second";

    // A checkpoint restart or level reset: the waiting entry is dropped, the exit runs now.
    character->resetToLoadedState();
    // No frame has run since the reset, so the exit event did not wait for its half second.
    EXPECT_EQ(actionRuns(), std::vector<std::string>{"AlarmOff"});
    // 0.8 seconds is longer than the entry's delay, so an entry event that was still queued would
    // show up here.
    for (int i = 0; i < 8; ++i)
        frame(0.1f);
    EXPECT_EQ(actionRuns(), std::vector<std::string>{"AlarmOff"}) << "the entry never fires after the reset";
}

TEST_F(BehaviorTest, BranchThatBreaksStopsTheRestOfItsGroup)
{
    // Counts the three updates that behaviours wait for before testing, since this test runs no
    // frames.
    for (int i = 0; i < 3; ++i)
        countTriggerRunningUpdate();
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* alarm = addBehavior(character, "Alarm");
    // Built by hand because the group needs two children in a fixed order: the branch first, then
    // the event it has to stop.
    auto* group = new SceneObject(alarm, smgr(), -1);
    group->drop();
    group->setName("Enter");
    auto* branch = new ConditionalTrigger(group, smgr(), -1);
    branch->drop();
    branch->setName("Branch");
    branch->setTriggerCondition(CT_IMMEDIATELY);
    branch->setOnTriggerEvent(AT_SEND_EVENT);
    // The condition is met immediately, so the break applies as soon as the branch runs. Its own
    // event is still sent, and only "After" is skipped.
    branch->setBreakIfTrue(true);
    auto* after = new TriggerEventObject(group, smgr(), -1);
    after->drop();
    after->setName("After");
    after->setOnTriggerEvent(AT_SEND_EVENT);
    alarm->resolveEventGroups();
    character->setBehavior(alarm);
    EXPECT_EQ(actionRuns(), std::vector<std::string>{"Branch"});
}

// Both chasers first see the same closest target. A later one replaces the stored object only
// where the behaviour is not locked.
TEST_F(BehaviorTest, StoreVariableTakesTheTargetAndALockKeepsTheFirst)
{
    // At 3 and 8 both lie within the distance of 10, so the first target is decided by which is
    // closer.
    SceneObject* near = addTagged("Prey", core::vector3df(3, 0, 0));
    near->setID(501);
    SceneObject* other = addTagged("Prey", core::vector3df(8, 0, 0));
    other->setID(502);
    struct Chaser
    {
        // The initialisers set only this member; the pointers start as null and are filled in the
        // first loop.
        bool lock;
        VariableObject* seen = nullptr;
        CharacterObject* character = nullptr;
        CharacterBehaviorObject* chase = nullptr;
    } chasers[] = {{false}, {true}};
    for (Chaser& c : chasers) {
        const char* name = c.lock ? "SeenLocked" : "SeenFree";
        c.seen = new VariableObject(smgr()->getRootSceneNode(), smgr(), c.lock ? 601 : 600);
        c.seen->drop();
        c.seen->setName(name);
        c.seen->setObjectValue(nullptr); // an object variable, as levels declare them
        c.seen->OnAnimate(0);            // joins the level's variables
        c.character = addCharacter("Bug");
        c.chase = addBehavior(c.character, "Chase", [&](io::IAttributes* a) {
            a->addString("Target1", "#Prey");
            a->addFloat("Target1Distance", 10.0f);
            a->addString("TargetObjectStoreVarID", name);
            a->addBool("LockOntoFirstTarget", c.lock);
        });
    }
    registerIds();
    scene::ISceneNode* root = smgr()->getRootSceneNode();
    for (Chaser& c : chasers) {
        SCOPED_TRACE(c.lock ? "locked" : "free");
        c.character->setBehavior(c.chase);
        // No frame has run, so entering the behaviour is what stores the target.
        EXPECT_EQ(c.seen->getValueReference().resolve(root, 0), near);
        // Another closest target later: a locked behaviour keeps its first one, and only that.
        c.chase->storeTargetVariables(other, false);
        EXPECT_EQ(c.seen->getValueReference().resolve(root, 0), c.lock ? near : other);
        if (c.lock) {
            // The lock leaves a single selector that points at the object itself instead of a tag.
            // The size is asserted because the next line indexes the list.
            ASSERT_EQ(c.character->getTargetSelectors().size(), 1u);
            EXPECT_EQ(c.character->getTargetSelectors()[0].explicitObject.get(), near);
        }
        // The variable goes: the behaviour holds it by a handle and stores nothing.
        c.seen->remove();
        c.character->setBehavior(nullptr);
        // A store after the variable has gone must do nothing. The test does not touch its own
        // pointer to that variable again either.
        c.chase->storeTargetVariables(near, false);
    }
}

// Chase is both the default and the current behaviour when it is removed, with Patrol as the
// previous one, so each place the machine keeps is tested.
TEST_F(BehaviorTest, ABehaviourThatGoesLeavesItsCharactersMachine)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
    CharacterBehaviorObject* chase = addBehavior(character, "Chase");
    character->setDefaultBehavior("Chase");
    character->setBehavior(patrol);
    character->setBehavior(chase);
    // The pointer must not be used after this, as the behaviour may be gone.
    chase->remove();
    CharacterStateMachine& machine = character->getBehaviorMachine();
    EXPECT_EQ(machine.getCurrentState(), nullptr);
    EXPECT_EQ(machine.getDefaultState(), nullptr);
    // Only the places that held the removed behaviour are cleared, and the machine can still enter
    // another from there.
    EXPECT_EQ(machine.getPreviousState(), patrol);
    character->setBehavior(patrol);
    EXPECT_TRUE(patrol->isCurrent());
}

// The target check is called directly, with true meaning that the targets are lost, so no frames
// or real targets are needed.
TEST_F(BehaviorTest, LosingTheTargetsRevertsToTheDefaultUnlessItIsTheDefault)
{
    CharacterObject* character = addCharacter("Bug");
    auto seek = [](io::IAttributes* a) { a->addEnum("PathBehavior", "Seek", pathBehaviorLiterals); };
    CharacterBehaviorObject* patrol = addBehavior(character, "Patrol", seek);
    CharacterBehaviorObject* chase = addBehavior(character, "Chase", seek);
    CharacterBehaviorObject* hunt = addBehavior(character, "Hunt", [&](io::IAttributes* a) {
        seek(a);
        a->addEnum("EndCondition", "TargetLost", behaviorEndConditionLiterals);
    });
    character->setDefaultBehavior("Patrol");
    character->setBehavior(patrol);

    patrol->onTargetCheck(true);
    EXPECT_TRUE(patrol->isCurrent()) << "the default never reverts to itself";

    character->setBehavior(chase);
    chase->onTargetCheck(false);
    EXPECT_TRUE(chase->isCurrent());
    // Nothing was set about reverting, so this shows the default: losing the targets leads back to
    // Patrol.
    chase->onTargetCheck(true);
    EXPECT_TRUE(patrol->isCurrent());

    character->setBehavior(hunt);
    hunt->onTargetCheck(true);
    // With TargetLost as the end condition the loss is only recorded. Leaving is left to the end
    // test, which has not run as no frame has passed.
    EXPECT_TRUE(hunt->isCurrent()) << "TargetLost only marks its end condition";
    EXPECT_TRUE(hunt->getConditionMet());
}

// The behaviours share one tick handler. The first to be made joins it and later ones must not
// join again.
TEST_F(BehaviorTest, StaggerJoinsEachGamesRunningTickAndLeavesWithIt)
{
    CharacterObject* character = addCharacter("Bug");
    // Counted after the character: a body made while the level runs has its own tick handler.
    const auto handlers = runState().runningTick.getHandlerCount();
    addBehavior(character, "Patrol");
    addBehavior(character, "Rest");
    EXPECT_TRUE(CharacterBehaviorObject::isStaggerJoined());
    EXPECT_EQ(runState().runningTick.getHandlerCount(), handlers + 1) << "joined once";
    // Fired directly instead of through frame(), so the counter moves by exactly one each time.
    runState().runningTick.fire();
    runState().runningTick.fire();
    EXPECT_EQ(CharacterBehaviorObject::getStaggerCounter(), 2);

    // The game shuts down (a restart makes a new one): the handler leaves, the count restarts.
    CharacterBehaviorObject::leaveStagger();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), handlers);
    EXPECT_EQ(CharacterBehaviorObject::getStaggerCounter(), 0);
    addBehavior(character, "Sleep");
    EXPECT_EQ(runState().runningTick.getHandlerCount(), handlers + 1) << "the next game's first behaviour joins";
    // The count starts at 0: eleven ticks reach 11, the twelfth wraps to 0 and the thirteenth
    // gives 1.
    for (int i = 0; i < 13; ++i)
        runState().runningTick.fire();
    EXPECT_EQ(CharacterBehaviorObject::getStaggerCounter(), 1) << "wraps after 11";
}

} // namespace

namespace {

// A player selector starts its behaviour once player 0 walks within its distance; a character
// that is not player 0 starts nothing, however it is tagged.
TEST_F(BehaviorTest, PlayerWalkDistanceStartsWithPlayerZeroNear)
{
    CharacterObject* guard = addCharacter("Guard");
    CharacterBehaviorObject* greet = addBehavior(guard, "Greet", [](io::IAttributes* a) {
        a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
        a->addFloat("PlayerWalkDistance", 10.0f);
        // Takes the stagger out of the test, so a single frame is enough once player 0 is known.
        a->addBool("CheckTargetEveryFrame", true);
    });
    CharacterObject* visitor = addCharacter("Visitor", core::vector3df(3, 0, 0));
    visitor->setTags("Player");
    registerIds();
    SceneObject* playerZero = nullptr;
    // The hook refers to the local pointer, so the test can change who player 0 is later. It must
    // be cleared before the test ends, or it would refer to a variable that no longer exists.
    physicsGameplayHooks().firstPlayer = [&playerZero] { return playerZero; };
    // Ten frames go past the third tick, so the behaviour is already testing and stays out only
    // because no player 0 is known.
    for (int i = 0; i < 10; ++i)
        frame(0.02f);
    EXPECT_FALSE(greet->isCurrent()) << "no player 0";
    // The visitor has not moved and stands 3 units along x, within the distance of 10, so becoming
    // player 0 is the only change.
    playerZero = visitor;
    frame(0.02f);
    EXPECT_TRUE(greet->isCurrent());
    physicsGameplayHooks().firstPlayer = nullptr;
}

} // namespace
