/*
 * Fires triggers, event objects and conditional branches in a small test level and checks what
 * ran, in which order and when. A recording action and a switchable condition are registered under
 * real type numbers, so firings end up in the global runs list, stamped with the global clock now.
 * Tests build nodes with the add helpers, fire them or let tick() animate the tree, then compare
 * runs and the animation requests held by the owners. The presence tests use the real conditions
 * and hand them contacts. The globals are shared, so SetUp() resets them before a test body
 * starts.
 */
#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/PresenceConditions.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include "CountingNew.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Read by SwitchCondition::update() at the moment of the update, so a test has to change it before
// the tick or firing that should see it.
bool conditionOn = true;
class SwitchCondition : public Condition
{
public:
    // The type index is set by hand to match the slot this class is registered under in SetUp().
    explicit SwitchCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_VARIABLE_CONDITION; }
    void update() override { m_met = conditionOn; }
};

// What ran, for whom, at which time of the test's clock.
struct ActionRun
{
    std::string who;
    float at;
    bool reversed;
    SceneObject* triggering;
    float x = 0.f;
};
// Actions and the fired signal append to this one list, so an entry's index shows its order across
// both kinds.
std::vector<ActionRun> runs;
// Seconds on the test's own clock. The trigger code does not read it, so a test may set it back to
// zero in the middle without disturbing delays that are already waiting.
float now = 0.f;

// Appends an entry for an execute or a reverse instead of doing anything to the level, so a test
// can read back the subject and position the trigger code passed along.
class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner)
    {
        m_typeIndex = AT_SEND_EVENT;
        m_canUndo = true;
    }
    void execute(TriggerEventInfo& event) override
    {
        // The event object comes first because an action below a trigger has that trigger as its
        // owner. For "Swing" under "Door" the entry must say "Swing"; the owner's name is the
        // fallback for the actions of triggers and branches.
        SceneObject* who = getEventObject() ? getEventObject() : getOwner();
        runs.push_back({who ? who->getName() : "", now, false, event.triggeringObject, event.position.X});
    }
    void reverse(TriggerEventInfo& event) override
    {
        SceneObject* who = getEventObject() ? getEventObject() : getOwner();
        runs.push_back({who ? who->getName() : "", now, true, event.triggeringObject, event.position.X});
    }
};

class TriggerBranchTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerConditionType(CT_VARIABLE_CONDITION,
                              [](SceneObject* o) -> Condition* { return new SwitchCondition(o); });
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        runs.clear();
        now = 0.f;
        conditionOn = true;
        // The update counter is put back and then advanced three times, so tests start from the
        // same count whatever ran before them.
        resetTriggerUpdateCounter();
        for (int i = 0; i < 3; ++i)
            countTriggerRunningUpdate();
    }
    void TearDown() override
    {
        // A null factory takes the test's classes out of the type tables again, before the base
        // class tears the level down.
        registerConditionType(CT_VARIABLE_CONDITION, nullptr);
        registerActionType(AT_SEND_EVENT, nullptr);
        TriggerTestLevel::TearDown();
    }

    // Makes a trigger that the tests fire by hand through runTrigger(). With the default
    // AT_NOTHING its own action leaves no entry in runs, so the entries come from the children
    // alone.
    TriggerObject* addTrigger(const c8* name, s32 action = AT_NOTHING)
    {
        auto* t = new TriggerObject(root(), smgr(), 7);
        // The parent took its own reference when the node was attached, so the creator's reference
        // is given back here. The returned pointer stays good only while the node remains in the
        // tree.
        t->drop();
        t->setName(name);
        t->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
        t->setOnTriggerEvent(action);
        return t;
    }
    TriggerEventObject* addEvent(scene::ISceneNode* parent, const c8* name, float delay)
    {
        auto* e = new TriggerEventObject(parent, smgr(), 8);
        e->drop();
        e->setName(name);
        e->setEventDelay(delay);
        // The action is chosen after the node has its parent, because the owner found above it
        // decides whom the action serves. Without an owner the type stays AT_NOTHING, as the
        // "Loose" event shows.
        e->setOnTriggerEvent(AT_SEND_EVENT);
        return e;
    }
    // The default condition is met at once, so such a branch fires inside the parent's firing
    // without a tick. Pass CT_VARIABLE_CONDITION to steer it through conditionOn.
    ConditionalTrigger* addBranch(scene::ISceneNode* parent, const c8* name, s32 condition = CT_IMMEDIATELY)
    {
        auto* c = new ConditionalTrigger(parent, smgr(), 9);
        c->drop();
        c->setName(name);
        c->setTriggerCondition(condition);
        c->setOnTriggerEvent(AT_SEND_EVENT);
        return c;
    }
    void tick(float seconds = 0.5f)
    {
        countTriggerRunningUpdate();
        setFrameDelta(seconds);
        // The clock moves before the tree is animated, so an action that runs in this pass is
        // stamped with the end of the step. A delay of 1 s started at 0 is logged at 1.0, on the
        // second tick of 0.5 s.
        now += seconds;
        root()->OnAnimate(runState().getTimeMs());
    }
    // Picks the times by exact name and keeps their order. Reversed runs are included as well, so
    // a test that expects undos has to look at the entries themselves.
    std::vector<float> timesOf(const std::string& who) const
    {
        std::vector<float> at;
        for (const ActionRun& r : runs)
            if (r.who == who)
                at.push_back(r.at);
        return at;
    }
};

// A node of a type whose class lives in a library above this one (a cutscene, a level info).
class StandIn : public SceneObject
{
public:
    StandIn(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type) : SceneObject(parent, manager, 60, type)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(getTypeId()); }
};

struct FiredMark
{
    // Puts the trigger's fired signal into the same list as the actions, which makes their order
    // comparable. The position is left at its default of 0.
    void hit() { runs.push_back({"fired", now, false, nullptr}); }
};

TEST_F(TriggerBranchTest, UndelayedEventRunsInsideTheFiringBeforeFired)
{
    TriggerObject* t = addTrigger("Door");
    addEvent(t, "Swing", 0.f);
    FiredMark mark;
    t->fired.addHandler(&mark, &FiredMark::hit);
    // No tick follows before the checks, so both entries must come from inside this one call.
    t->runTrigger();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].who, "Swing");
    EXPECT_EQ(runs[1].who, "fired");
    EXPECT_EQ(t->getAnimatingChildren(), 0) << "an undelayed event holds no request";
}

// A trigger that fires again and again (each breath of a creature, say) runs its events, those
// in a folder too, without allocating once it has fired.
TEST_F(TriggerBranchTest, FiringAgainRunsTheEventsWithoutAllocating)
{
    TriggerObject* t = addTrigger("Door");
    addEvent(t, "Swing", 0.f);
    addEvent(addObject(t, 50), "InFolder", 0.f);
    // Room for 16 entries keeps the recorder's own push_back from allocating while the six entries
    // are added. Otherwise the count below would measure the test and not the trigger.
    runs.reserve(16);
    // The first firing is left out of the count, since it may still set up storage that later
    // firings use again.
    t->runTrigger();
    ASSERT_EQ(runs.size(), 2u);
    const std::size_t before = countedAllocations();
    t->runTrigger();
    t->runTrigger();
    const std::size_t allocations = countedAllocations() - before;
    ASSERT_EQ(runs.size(), 6u);
    // A firing adds two entries, so indexes 4 and 5 belong to the third one and show that the
    // order is kept.
    EXPECT_EQ(runs[4].who, "Swing");
    EXPECT_EQ(runs[5].who, "InFolder");
    // Where the build cannot count allocations the number means nothing, so only the order and
    // number of runs are checked there.
    if (allocationCountingAvailable())
        EXPECT_EQ(allocations, 0u);
}

TEST_F(TriggerBranchTest, DelayedEventsWaitInSlotsAndReuseThem)
{
    TriggerObject* t = addTrigger("Door");
    TriggerEventObject* e = addEvent(t, "Swing", 1.5f);
    tick(); // the trigger's first update counts its children
    // Taken after the first update, so the later checks measure just the requests that waiting
    // events add.
    const s32 base = t->getAnimatingChildren();
    now = 0.f;
    t->runTrigger();
    tick();
    // The first event has waited 0.5 s of its 1.5 s, so this firing cannot use its slot and needs
    // a second one. The two fall due at 1.5 and 2.0.
    t->runTrigger();
    EXPECT_EQ(e->getSlotCount(), 2);
    EXPECT_EQ(t->getAnimatingChildren(), base + 2);
    // Five ticks take the clock from 0.5 to 3.0, past both due times, so an event that ran twice
    // would show up as well.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(timesOf("Swing"), (std::vector<float>{1.5f, 2.0f}));
    EXPECT_FALSE(e->hasPendingEvent());
    EXPECT_EQ(t->getAnimatingChildren(), base);
    // Free slots are reused: a third firing needs no new one.
    t->runTrigger();
    EXPECT_EQ(e->getSlotCount(), 2);

    // A hold freezes the delay; a reverse queued after an execute runs after it.
    runs.clear();
    // The third firing is still waiting with its whole 1.5 s ahead of it. Setting the clock to
    // zero makes the times below easy to follow.
    now = 0.f;
    t->holdTimers(true);
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_TRUE(runs.empty());
    t->holdTimers(false);
    tick();
    TriggerEventInfo event;
    // Queued at 3.5 with the same 1.5 s delay, while the execute still has 1 s to go, so both wait
    // at the same time.
    e->reverseEvent(event);
    for (int i = 0; i < 4; ++i)
        tick();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].reversed);
    // The hold lasts from 0 to 3.0 and uses up none of the delay, so the execute runs at 3.0 + 1.5
    // = 4.5. The reverse, queued at 3.5, follows at 5.0.
    EXPECT_FLOAT_EQ(runs[0].at, 4.5f);
    EXPECT_TRUE(runs[1].reversed);
    EXPECT_FLOAT_EQ(runs[1].at, 5.0f);
}

TEST_F(TriggerBranchTest, CancelAndDeletionReleaseTheOwnersRequests)
{
    TriggerObject* t = addTrigger("Door");
    TriggerEventObject* e = addEvent(t, "Swing", 1.f);
    tick();
    const s32 base = t->getAnimatingChildren();
    t->runTrigger();
    t->runTrigger();
    // Two events are waiting here, and one call has to give back both requests. A request left
    // behind would keep the owner in the animation pass.
    e->cancelPending();
    EXPECT_EQ(t->getAnimatingChildren(), base);
    // Four ticks are two seconds, twice the delay, so an event that survived the cancel would have
    // run by then.
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(runs.empty()) << "cancelled events never run";

    // A queued event keeps its subject as a handle: deleting the subject leaves a null.
    SceneObject* crate = addObject(nullptr, 40);
    TriggerEventInfo event;
    event.triggeringObject = crate;
    e->runEvent(event);
    // The crate goes while the event still has its full second to wait. The event must run anyway,
    // with a null subject, so actions have to cope with a missing triggering object.
    crate->remove();
    tick();
    tick();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].triggering, nullptr);

    t->runTrigger();
    EXPECT_EQ(t->getAnimatingChildren(), base + 1);
    // Deleting an event object that still waits is a different path from cancelPending(), and it
    // must bring the owner's count down too.
    e->remove();
    EXPECT_EQ(t->getAnimatingChildren(), base) << "the deleted event gave its request back";
}

TEST_F(TriggerBranchTest, CheckpointKeepsAPendingDelay)
{
    TriggerObject* t = addTrigger("Door");
    TriggerEventObject* e = addEvent(t, "Swing", 2.f);
    t->runTrigger();
    tick();
    AttributeSet* saved = createAttributeSet();
    e->serializeAttributes(saved);
    // The saved timer is the time already waited and not the time left: 0.5 s of the 2 s have
    // passed.
    EXPECT_FLOAT_EQ(saved->getAttributeAsFloat("Timer"), 0.5f);
    // The original goes first, so the "Swing" entry below can only come from the restored object.
    e->remove();

    // Created with no delay on purpose: the 2 s checked below must come out of the saved
    // attributes.
    TriggerEventObject* restored = addEvent(t, "Swing", 0.f);
    restored->deserializeAttributes(saved);
    saved->drop();
    EXPECT_FLOAT_EQ(restored->getEventDelay(), 2.f);
    EXPECT_TRUE(restored->hasPendingEvent());
    now = 0.5f;
    for (int i = 0; i < 4; ++i)
        tick();
    // The restored event had 1.5 s left at 0.5, so it runs at 2.0, just when the original would
    // have. A delay that started over would give 2.5.
    EXPECT_EQ(timesOf("Swing"), std::vector<float>{2.0f});
}

TEST_F(TriggerBranchTest, OwnersDecideWhomTheActionServes)
{
    TriggerObject* t = addTrigger("Door");
    // The folder between the event and the trigger is passed over in the search for an owner.
    TriggerEventObject* underTrigger = addEvent(addObject(t, 50), "InFolder", 0.f);
    EXPECT_EQ(underTrigger->getOwner(), t);
    EXPECT_EQ(underTrigger->getAction()->getOwner(), t);

    auto* cutscene = new StandIn(root(), smgr(), SOT_CUTSCENE);
    cutscene->drop();
    TriggerEventObject* underCutscene = addEvent(cutscene, "Cut", 0.f);
    // A cutscene does not lend itself to the action the way a trigger does; the event object is
    // the action's owner instead.
    EXPECT_EQ(underCutscene->getAction()->getOwner(), underCutscene);

    TriggerEventObject* loose = addEvent(root(), "Loose", 0.f);
    EXPECT_EQ(loose->getOwner(), nullptr);
    // The action object exists even here, so getAction() can be followed, but the type addEvent()
    // asked for was not taken.
    EXPECT_EQ(loose->getAction()->getTypeIndex(), AT_NOTHING);

    // Folders are looked into by the owner's firing.
    t->runTrigger();
    EXPECT_EQ(timesOf("InFolder").size(), 1u);
}

TEST_F(TriggerBranchTest, OnlyChildrenThatAnimateKeepTheAnimationPass)
{
    // Events that only wait, in folders too, ask for the pass only while they wait.
    TriggerObject* lazy = addTrigger("Lazy");
    addEvent(lazy, "Now", 0.f);
    addEvent(addObject(lazy, 50), "Later", 1.f);
    // A branch with a time window and a nested trigger need it all the time.
    TriggerObject* windowed = addTrigger("Windowed");
    addBranch(windowed, "Window")->setTimeSpan(0.f, 2.f);
    addBranch(windowed, "Instant");
    TriggerObject* nesting = addTrigger("Nesting");
    // Built by hand because addTrigger() hangs its triggers on the root, and this one has to sit
    // in a folder below another trigger.
    auto* inner = new TriggerObject(addObject(nesting, 51), smgr(), 52);
    inner->drop();
    // A delay queued before the first update keeps its request through the count.
    TriggerObject* early = addTrigger("Early");
    TriggerEventObject* pending = addEvent(early, "Pending", 1.f);
    TriggerEventInfo event;
    // Queued before the owner has been updated at all. The count made in the first update must add
    // to this request and not overwrite it.
    pending->runEvent(event);

    tick();
    EXPECT_EQ(lazy->getAnimatingChildren(), 0);
    // The branch with the window accounts for the one request; the instant branch beside it adds
    // none.
    EXPECT_EQ(windowed->getAnimatingChildren(), 1);
    EXPECT_EQ(nesting->getAnimatingChildren(), 1);
    EXPECT_EQ(early->getAnimatingChildren(), 1);
    tick();
    EXPECT_EQ(timesOf("Pending"), std::vector<float>{1.f});
    EXPECT_EQ(early->getAnimatingChildren(), 0);

    lazy->runTrigger();
    // "Now" ran inside the firing and holds nothing, so the single request belongs to "Later"
    // until it runs two ticks on.
    EXPECT_EQ(lazy->getAnimatingChildren(), 1) << "the waiting event asks for the pass";
    tick();
    tick();
    EXPECT_EQ(timesOf("Later").size(), 1u);
    EXPECT_EQ(lazy->getAnimatingChildren(), 0);
}

TEST_F(TriggerBranchTest, AMovedEventObjectServesItsNewOwner)
{
    TriggerObject* door = addTrigger("Door");
    TriggerObject* gate = addTrigger("Gate");
    TriggerEventObject* e = addEvent(door, "Swing", 1.f);
    tick();
    door->runTrigger();
    EXPECT_EQ(door->getAnimatingChildren(), 1);
    // The event is moved while it waits. Owner, action owner and request must all change over at
    // once, since no tick comes before the checks. Otherwise the old owner would go on animating
    // for a child it no longer has.
    e->setParent(gate);
    EXPECT_EQ(e->getOwner(), gate);
    EXPECT_EQ(e->getAction()->getOwner(), gate);
    EXPECT_EQ(door->getAnimatingChildren(), 0) << "the waiting event took its request along";
    EXPECT_EQ(gate->getAnimatingChildren(), 1);
    tick();
    tick();
    // The delay is neither lost nor doubled by the move: two more ticks complete the 1 s and it
    // runs once.
    EXPECT_EQ(timesOf("Swing").size(), 1u);
    EXPECT_EQ(gate->getAnimatingChildren(), 0);
    EXPECT_EQ(door->getAnimatingChildren(), 0);
}

TEST_F(TriggerBranchTest, LevelStartEventsActForTheLevelsOwnTrigger)
{
    auto* info = new StandIn(root(), smgr(), SOT_LEVEL_INFO);
    info->drop();
    // Added ahead of the events, so the trigger is already below the level info when addEvent()
    // gives them their actions.
    auto* own = new TriggerObject(info, smgr(), -1);
    own->drop();
    own->setIsDebugObject(true);
    own->setName("LevelInfoTrigger");
    TriggerEventObject* start = addEvent(info, "Start", 0.f);
    TriggerEventObject* later = addEvent(info, "Later", 1.f);
    EXPECT_EQ(start->getAction()->getOwner(), own);
    // Starts the event objects directly, with no trigger firing. "Start" runs inside the call at
    // time 0, while "Later" waits its second and needs the two ticks.
    runEventObjectChildren(info);
    EXPECT_EQ(timesOf("Start"), std::vector<float>{0.f});
    tick();
    tick();
    EXPECT_EQ(timesOf("Later"), std::vector<float>{1.f});
    EXPECT_FALSE(later->hasPendingEvent());
}

TEST_F(TriggerBranchTest, ImmediateBranchEvaluatesOnceInsideTheParentsFiring)
{
    TriggerObject* t = addTrigger("Parent");
    addBranch(t, "Branch");
    FiredMark mark;
    t->fired.addHandler(&mark, &FiredMark::hit);
    t->runTrigger();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].who, "Branch");
    EXPECT_EQ(runs[1].who, "fired");
    // The condition would still be met on these ticks. That nothing is added shows that a branch
    // without a window needs its parent's firing to evaluate.
    tick();
    tick();
    EXPECT_EQ(runs.size(), 2u) << "a branch never evaluates by itself";
}

TEST_F(TriggerBranchTest, WindowEvaluatesFromItsStartToItsEnd)
{
    TriggerObject* t = addTrigger("Parent");
    ConditionalTrigger* c = addBranch(t, "Branch", CT_VARIABLE_CONDITION);
    c->setTimeSpan(2.f, 5.f);
    c->setBreakIfTrue(false); // a break would close the window at the first firing
    // Off at the moment of firing, so the parent's own evaluation cannot add an entry at time 0.
    conditionOn = false;
    t->runTrigger();
    EXPECT_TRUE(runs.empty());
    // Met from 1 s: nothing until the window opens just after 2 s; unmet at 3 s and met again at
    // 3.5 s: a second rising edge; unmet at 5.5 s and met after: the window has closed.
    for (int i = 1; i <= 14; ++i) {
        // Tick i ends at i times 0.5 s, so the condition is on from 1.0, off at 3.0 (i = 6) and
        // off at 5.5 (i = 11). It stays on from 2.5 without firing again until it has been off
        // once.
        conditionOn = i >= 2 && i != 6 && i != 11;
        tick();
    }
    EXPECT_EQ(timesOf("Branch"), (std::vector<float>{2.5f, 3.5f}));
    // A timer below zero is how a closed window shows.
    EXPECT_LT(c->getTimer(), 0.f);
}

TEST_F(TriggerBranchTest, RandomnessDrawsOnlyWhenNotOne)
{
    TriggerObject* t = addTrigger("Parent");
    ConditionalTrigger* c = addBranch(t, "Branch");
    c->setBreakIfTrue(false);
    seedRandom(11);
    // Looks at the first number of the sequence, then seeds again. If the firing drew a number,
    // the next one read afterwards would be the second and would not match.
    const std::uint32_t expected = randomNext();
    seedRandom(11);
    t->runTrigger();
    EXPECT_EQ(randomNext(), expected) << "a sure branch draws nothing";
    EXPECT_EQ(runs.size(), 1u);

    // The one entry from before has to stay the only one through fifty firings, so a chance of 0
    // is exact and not just small.
    c->setRandomness(0.f);
    for (int i = 0; i < 50; ++i)
        t->runTrigger();
    EXPECT_EQ(runs.size(), 1u) << "randomness 0 never fires";
}

TEST_F(TriggerBranchTest, EqualBranchesWithBreakFireExactlyOneEach)
{
    TriggerObject* t = addTrigger("Parent");
    // With a break, a firing branch shuts out those after it. For equal shares the first must fire
    // with a chance of 1/3, the second with 1/2 of what is left and the last for certain.
    t->setReweightCondTriggers(1);
    addBranch(t, "Red");
    addBranch(t, "Green");
    addBranch(t, "Blue");
    seedRandom(3);
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i) {
        const size_t before = runs.size();
        tick(); // the parent's update reweighs its branches
        t->runTrigger();
        // Exactly one more entry each round: none would mean all three declined, two would mean
        // the break did not stop the later ones.
        ASSERT_EQ(runs.size(), before + 1) << "round " << i;
    }
    for (const char* colour : {"Red", "Green", "Blue"}) {
        const double share = static_cast<double>(timesOf(colour).size()) / rounds;
        // The margin of 0.04 is 120 of 3000 rounds, so each colour may have about 880 to 1120. The
        // fixed seed makes the outcome the same on each run.
        EXPECT_NEAR(share, 1.0 / 3.0, 0.04) << colour;
    }
}

TEST_F(TriggerBranchTest, BranchAttributesRoundTripAndClone)
{
    TriggerObject* t = addTrigger("Parent");
    ConditionalTrigger* c = addBranch(t, "Branch");
    c->setTimeSpan(1.f, 4.f);
    c->setRandomness(0.25f);
    AttributeSet* set = createAttributeSet();
    c->serializeAttributes(set);
    EXPECT_FALSE(set->existsAttribute("UseObjectFromParent")) << "only for object-attribute conditions";
    // Changed in the set alone, so the copy's false must come from reading the attributes and not
    // from cloning the branch.
    set->setAttribute("BreakIfTrue", false);
    auto* copy = static_cast<ConditionalTrigger*>(c->clone());
    copy->deserializeAttributes(set);
    set->drop();
    EXPECT_FLOAT_EQ(copy->getRandomness(), 0.25f);
    EXPECT_FALSE(copy->getBreakIfTrue());
    // A clone needs a condition that answers to itself; one that still pointed at the original
    // would evaluate for the wrong branch.
    EXPECT_EQ(copy->getCondition()->getOwner(), copy);
    EXPECT_EQ(static_cast<s32>(copy->getType()), SOT_CONDITIONAL_TRIGGER);
}

// ---- presence ---------------------------------------------------------------------------------

class PresenceTest : public TriggerBranchTest
{
protected:
    void SetUp() override
    {
        TriggerBranchTest::SetUp();
        // From here on the presence conditions are the real ones, while the action is still the
        // recorder from the base fixture.
        registerPresenceConditions();
    }
    void TearDown() override
    {
        registerConditionType(CT_OBJECT_INSIDE, nullptr);
        registerConditionType(CT_OBJECT_OUTSIDE, nullptr);
        registerConditionType(CT_OBJECT_DISTANCE, nullptr);
        TriggerBranchTest::TearDown();
    }
    // Builds a zone, feeds it attributes and runs its first update, so a test gets a trigger that
    // is already active. Contacts added afterwards therefore count as arrivals and not as the
    // starting state.
    TriggerObject* addZone(s32 condition, const c8* attributes = nullptr)
    {
        auto* t = new TriggerObject(root(), smgr(), 7);
        t->drop();
        t->setName("Zone");
        t->setTriggerCondition(condition);
        t->setOnTriggerEvent(AT_SEND_EVENT);
        // Makes the trigger reverse its action when the condition is lost, which is how a test
        // sees an object leave. It has to follow the choice of the action, since it is set on that
        // action.
        t->getAction()->setUndoOnRevert(true);
        if (attributes) {
            AttributeSet* in = createAttributeSet();
            std::string text = attributes;
            // "Name=value;..." pairs of text attributes.
            size_t at = 0;
            while (at < text.size()) {
                // The last pair needs no semicolon, because a failed find is cut down to the
                // text's length. In "ApplyEventPerObject=true;RequiredTags=Blue" the first pair
                // ends at 24, the second runs from 25 to 42, and 43 ends the loop.
                const size_t end = std::min(text.find(';', at), text.size());
                const std::string pair = text.substr(at, end - at);
                const size_t eq = pair.find('=');
                in->addString(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
                at = end + 1;
            }
            t->getCondition()->deserializeAttributes(in, nullptr);
            // RequiredTags is read by the trigger and not by its condition, so the same set goes
            // to the trigger too when it is present.
            if (in->existsAttribute("RequiredTags"))
                t->deserializeAttributes(in);
            in->drop();
        }
        tick(); // the first update starts the condition and activates the trigger
        // Drops whatever the first update recorded, so a test counts from the active zone on. The
        // condition keeps its state.
        runs.clear();
        return t;
    }
};

TEST_F(PresenceTest, EachObjectEntersAndLeavesOnce)
{
    TriggerObject* t = addZone(CT_OBJECT_INSIDE, "ApplyEventPerObject=true");
    SceneObject* crate = addObject(nullptr, 40);
    SceneObject* ball = addObject(nullptr, 41);
    // The entries all carry the zone's name, so the different x positions are what tells the crate
    // (1) from the ball (2).
    t->addContact(crate, core::vector3df(1.f, 0.f, 0.f));
    tick();
    t->addContact(ball, core::vector3df(2.f, 0.f, 0.f));
    tick();
    // An extra update with nothing new must add nothing; the same goes for the second tick after
    // the crate leaves.
    tick();
    t->removeContact(crate);
    tick();
    tick();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FLOAT_EQ(runs[0].x, 1.f);
    EXPECT_FALSE(runs[0].reversed);
    EXPECT_FLOAT_EQ(runs[1].x, 2.f);
    EXPECT_TRUE(runs[2].reversed) << "the crate left";
    EXPECT_TRUE(t->getCondition()->isMet()) << "the ball is still inside";
}

TEST_F(PresenceTest, RequiredTagsDeferAnObjectUntilItQualifies)
{
    TriggerObject* t = addZone(CT_OBJECT_INSIDE, "ApplyEventPerObject=true;RequiredTags=Blue");
    SceneObject* crate = addObject(nullptr, 40);
    t->addContact(crate, core::vector3df(1.f, 0.f, 0.f));
    tick();
    tick();
    EXPECT_TRUE(runs.empty());
    // The contact was added long before and is not added again. The condition has to look at its
    // waiting objects on each update to notice the new tag.
    crate->setTags("Blue");
    tick();
    EXPECT_EQ(runs.size(), 1u) << "fires once it qualifies while still inside";
    tick();
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(PresenceTest, OnlyStaticIgnoresMovingPhysicsObjects)
{
    // Compares the text and not the pointers, because one side is a std::string. Only the object
    // named "Ball" counts as moving.
    triggerServices().isMovingPhysicsObject = [](SceneObject* o) { return o->getName() == std::string("Ball"); };
    TriggerObject* t = addZone(CT_OBJECT_INSIDE, "OnlyStatic=true");
    auto* condition = static_cast<ObjectInsideCondition*>(t->getCondition());
    SceneObject* ball = addObject(nullptr, 41);
    ball->setName("Ball");
    t->addContact(ball, core::vector3df());
    tick();
    EXPECT_FALSE(condition->isMet());
    SceneObject* crate = addObject(nullptr, 40);
    t->addContact(crate, core::vector3df());
    tick();
    EXPECT_TRUE(condition->isMet());
    // The ball still touches the zone but is not listed, so the filter works on the condition's
    // own list as well as on the result.
    EXPECT_EQ(condition->getInsideObjects(), std::vector<SceneObject*>{crate});
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(PresenceTest, ExcludedObjectsNeverBecomeContacts)
{
    TriggerObject* t = addZone(CT_OBJECT_INSIDE, "ExcludedObjectIDs=40");
    SceneObject* crate = addObject(nullptr, 40);
    registerAll();
    // The condition first started inside addZone(), before the crate existed. It starts again now
    // that id 40 is registered.
    t->getCondition()->start();
    EXPECT_EQ(t->addContact(crate, core::vector3df()), nullptr);
    tick();
    EXPECT_FALSE(t->getCondition()->isMet());
}

TEST_F(PresenceTest, OutsideWithoutIdsMeasuresBeforeItLatches)
{
    // Not made with addZone(), because that ticks while the zone is still empty. The outside
    // condition would be met then and latch before the crate could be added.
    auto* t = new TriggerObject(root(), smgr(), 7);
    t->drop();
    t->setTriggerCondition(CT_OBJECT_OUTSIDE);
    t->setOnTriggerEvent(AT_SEND_EVENT);
    AttributeSet* in = createAttributeSet();
    // The trigger's own attributes are written out first and one of them is changed, so reading
    // the set back leaves the others as they were.
    t->serializeAttributes(in);
    in->setAttribute("OnceCondMetAlwaysMet", true);
    t->deserializeAttributes(in);
    in->drop();
    SceneObject* crate = addObject(nullptr, 40);
    t->addContact(crate, core::vector3df());
    tick();
    tick();
    EXPECT_TRUE(runs.empty()) << "something is inside from the start: not met";
    t->removeContact(crate);
    tick();
    EXPECT_EQ(runs.size(), 1u);
    // The crate is inside again, which would normally end the condition. The latch holds it, and
    // since it never dropped there is no second firing either.
    t->addContact(crate, core::vector3df());
    tick();
    EXPECT_TRUE(t->isConditionMet()) << "latched";
    EXPECT_EQ(runs.size(), 1u);
}

// A zone that names a class instance (the player's, say) sees the instance's body in its
// contacts as the instance: inside, per object, and outside alike; another instance's body does
// not count.
TEST_F(PresenceTest, ABodyInsideANamedClassInstanceStandsForIt)
{
    struct Case
    {
        s32 condition;
        const c8* attributes;
        bool metWithBodyInside;
        size_t runsWithBodyInside;
    };
    const Case cases[] = {
        {CT_OBJECT_INSIDE, "PhysicsObjectIDs=999", true, 1},
        {CT_OBJECT_INSIDE, "PhysicsObjectIDs=999;ApplyEventPerObject=true", true, 1},
        {CT_OBJECT_OUTSIDE, "PhysicsObjectIDs=999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Empties the scene between the cases, so the ids 999 and 998 name just the instances
        // built in this round.
        smgr()->getRootSceneNode()->removeAll();
        test::TestClassObject* player = addClass(nullptr, 999);
        SceneObject* body = addObject(player, 1);
        body->setName("Body");
        test::TestClassObject* other = addClass(nullptr, 998);
        // Has the same id 1 as the body, so the instance around it is the one thing that separates
        // them.
        SceneObject* stranger = addObject(other, 1);
        registerAll();
        TriggerObject* t = addZone(c.condition, c.attributes);
        t->getCondition()->start();
        t->addContact(stranger, core::vector3df());
        tick();
        tick();
        EXPECT_EQ(t->getCondition()->isMet(), c.condition == CT_OBJECT_OUTSIDE) << "another instance's body";
        runs.clear();
        t->addContact(body, core::vector3df());
        tick();
        tick();
        EXPECT_EQ(t->getCondition()->isMet(), c.metWithBodyInside);
        // Reversed entries are left out: when the body enters, the outside condition is lost, and
        // the undo that may follow is not a firing.
        EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const ActionRun& r) { return !r.reversed; }),
                  static_cast<long>(c.runsWithBodyInside));
        // The match is made through the instance, yet the list holds the body that is really in
        // the zone. The stranger is still in contact and must not appear.
        if (c.condition == CT_OBJECT_INSIDE)
            EXPECT_EQ(static_cast<ObjectInsideCondition*>(t->getCondition())->getInsideObjects(),
                      std::vector<SceneObject*>{body});
        t->removeContact(body);
        tick();
        tick();
        EXPECT_EQ(t->getCondition()->isMet(), c.condition == CT_OBJECT_OUTSIDE) << "the body left";
    }
}

// An object with a box of its own, 10 units on each side.
class Boxed : public SceneObject
{
public:
    Boxed(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : SceneObject(parent, manager, id) {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }

private:
    core::aabbox3df m_box{-5.f, -5.f, -5.f, 5.f, 5.f, 5.f};
};

TEST_F(PresenceTest, DistanceOnConditionCountsOnlyObjectsThatComeInRange)
{
    SceneObject* post = addObject(nullptr, 40);
    SceneObject* ball = addObject(nullptr, 41);
    SceneObject* late = addObject(nullptr, 42);
    late->setPosition(core::vector3df(100.f, 0.f, 0.f));
    // Moving a node does not change its absolute position at once. Without this call the first
    // measure could still find it at the origin and in range.
    late->updateAbsolutePosition();
    registerAll();
    TriggerObject* t =
        addZone(CT_OBJECT_DISTANCE, "AttributeAction=On Condition;CenterObjectIDs=40;CompareObjectIDs=41|42;"
                                    "DistanceRangeEnd=5");
    auto* condition = static_cast<ObjectDistanceCondition*>(t->getCondition());
    EXPECT_FALSE(condition->isMet()) << "already in range at the first measure";
    // The ball is tracked as in range although it does not meet the condition, since it was there
    // from the first measure inside addZone().
    EXPECT_GT(condition->timeInRange(ball), 0.f);
    // From 100 to 3 units away, so it crosses the limit of 5 between two updates. That is the
    // arrival this mode reports, for one update.
    late->setPosition(core::vector3df(3.f, 0.f, 0.f));
    late->updateAbsolutePosition();
    tick();
    EXPECT_TRUE(condition->isMet()) << "came in range";
    EXPECT_EQ(runs.size(), 1u);
    tick();
    EXPECT_FALSE(condition->isMet()) << "only on the update it came in range";
    (void)post;
}

TEST_F(PresenceTest, DeletedObjectsLeaveTheListsTimersAndCentre)
{
    SceneObject* post = addObject(nullptr, 40);
    SceneObject* ball = addObject(nullptr, 41);
    SceneObject* crate = addObject(nullptr, 42);
    registerAll();
    TriggerObject* distance = addZone(CT_OBJECT_DISTANCE, "AttributeAction=Is Condition;CenterObjectIDs=40;"
                                                          "CompareObjectIDs=41|42;DistanceRangeEnd=5");
    auto* condition = static_cast<ObjectDistanceCondition*>(distance->getCondition());
    EXPECT_GE(condition->timeInRange(ball), 0.f);
    // Deleted while the condition lists it and times it. The next update must pass it over and
    // still find the crate.
    ball->remove();
    tick();
    EXPECT_TRUE(condition->isMet()) << "the crate is still near";
    post->remove();
    tick();
    tick();
    EXPECT_FALSE(condition->isMet()) << "no centre, nothing near";

    // An object deferred for its tags that goes before it qualifies is forgotten.
    TriggerObject* inside = addZone(CT_OBJECT_INSIDE, "ApplyEventPerObject=true;RequiredTags=Blue");
    inside->addContact(crate, core::vector3df(1.f, 0.f, 0.f));
    tick();
    crate->remove();
    tick();
    tick();
    EXPECT_TRUE(runs.empty());
}

TEST_F(PresenceTest, DistanceRangeScalesAndBoundingRadiusNeverGoesNegative)
{
    addObject(nullptr, 40);
    auto* crate = new Boxed(root(), smgr(), 41);
    crate->drop();
    // The centre is 1 unit away and the box reaches 5, so taking the size off the distance would
    // give a value below 0. It has to stop at 0 to count as in range.
    crate->setPosition(core::vector3df(1.f, 0.f, 0.f));
    crate->updateAbsolutePosition();
    SceneObject* ball = addObject(nullptr, 42);
    // At 8 units the ball is outside the plain range of 5 and inside 5 x 2 = 10, so it is in range
    // only if the variable's factor is applied.
    ball->setPosition(core::vector3df(8.f, 0.f, 0.f));
    ball->updateAbsolutePosition();
    addVariable(nullptr, 50, "Scale", 2.f);
    registerAll();
    TriggerObject* t =
        addZone(CT_OBJECT_DISTANCE, "AttributeAction=Is Condition;CenterObjectIDs=40;CompareObjectIDs=41|42;"
                                    "DistanceRangeEnd=5;UseBoundingRadius=true;VariableMultiplierID=50");
    auto* condition = static_cast<ObjectDistanceCondition*>(t->getCondition());
    EXPECT_TRUE(condition->isMet());
    EXPECT_GE(condition->timeInRange(crate), 0.f) << "a box over the centre is at distance 0";
    EXPECT_GE(condition->timeInRange(ball), 0.f) << "8 is within the doubled range of 10";
    EXPECT_FLOAT_EQ(condition->getWeight(), 5.f);
}

} // namespace

// A reached waypoint's group: its event objects (folders looked into) and its conditional
// branches fire with the event; what sits under another trigger is that trigger's.
TEST_F(TriggerBranchTest, AGroupFiresTheEventsAndBranchesBelowIt)
{
    auto* group = new StandIn(root(), smgr(), SOT_WAYPOINT);
    group->drop();
    addEvent(group, "Direct", 0.f);
    addEvent(addObject(group, 50), "InFolder", 0.f);
    addBranch(group, "Branch");
    TriggerObject* other = addTrigger("Other");
    // addTrigger() hangs the trigger on the root, so it is moved below the group before it gets
    // its event.
    other->setParent(group);
    addEvent(other, "UnderOther", 0.f);

    SceneObject* crate = addObject(nullptr, 40);
    TriggerEventInfo event;
    event.triggeringObject = crate;
    runEventGroup(group, event);
    EXPECT_EQ(timesOf("Direct").size(), 1u);
    EXPECT_EQ(timesOf("InFolder").size(), 1u);
    EXPECT_EQ(timesOf("Branch").size(), 1u);
    EXPECT_TRUE(timesOf("UnderOther").empty());
    for (const ActionRun& r : runs)
        if (r.who != "Branch") // a branch fires with its own condition's record
            EXPECT_EQ(r.triggering, crate) << r.who;
    // A null group must simply return; getting past the call is the whole check.
    runEventGroup(nullptr, event); // nothing to fire
}

TEST_F(TriggerBranchTest, FindEventActionLooksAtTheTriggerThenEventsThenActiveBranches)
{
    TriggerObject* own = addTrigger("own", AT_SEND_EVENT);
    EXPECT_EQ(own->findEventAction(AT_SEND_EVENT), own->getAction());

    TriggerObject* parent = addTrigger("parent");
    ConditionalTrigger* closed = addBranch(parent, "closed");
    // The expression "0" is false, which keeps this branch inactive without touching its
    // condition.
    closed->getStartExpression().setText("0");
    TriggerEventObject* hidden = addEvent(closed, "hidden", 0.f);
    // The branch's own action has the wanted type as well, and it is not returned either.
    EXPECT_EQ(parent->findEventAction(AT_SEND_EVENT), nullptr) << "an inactive branch's events do not count";

    ConditionalTrigger* open = addBranch(parent, "open");
    TriggerEventObject* inBranch = addEvent(open, "inBranch", 0.f);
    EXPECT_EQ(parent->findEventAction(AT_SEND_EVENT), inBranch->getAction());
    addEvent(parent, "direct", 0.f);
    // "direct" was added after the branch, so the event inside the branch is met first. Being
    // nearer to the trigger gives no precedence.
    EXPECT_EQ(parent->findEventAction(AT_SEND_EVENT), inBranch->getAction()) << "children are asked in order";
    EXPECT_EQ(parent->findEventAction(AT_PLAY_SOUND), nullptr);
    (void)hidden;
}
