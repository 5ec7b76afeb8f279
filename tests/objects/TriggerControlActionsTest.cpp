/*
 * Checks the actions by which one trigger runs, resets or saves others, by firing them and looking
 * at which targets ran, what was logged and what state was left behind. The targets carry small
 * test actions that append to the shared `runs` list, so the order of its entries is the order of
 * execution. A test adds its triggers, reads an action from text attributes and fires it, which
 * registers the scene's objects first so that ids and tags can be resolved. The fixture resets the
 * shared list, pointers, random seed and logging flag, because these live outside a single test.
 */
#include "objects/TriggerControlActions.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "levels/LevelManager.h"
#include "objects/CheckpointObject.h"
#include "scene/VariableObject.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Who ran, and what the store variable named while it ran.
struct TargetRun
{
    // Name of the event object if the action had one, otherwise of its owner; empty when it had
    // neither.
    std::string who;
    std::string stored;
};
// Shared by the test actions and the test bodies. SetUp empties it, and tests that fire in several
// rounds clear it in between, so that indexes and sizes refer to the current round.
std::vector<TargetRun> runs;
VariableObject* storeVariable = nullptr;
SceneObject* doomed = nullptr; // what the destroying action removes

// Registered under AT_SEND_EVENT, so a trigger with that action type leaves one entry in `runs`
// each time it is run.
class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo&) override
    {
        SceneObject* who = getEventObject() ? getEventObject() : getOwner();
        // The store variable has to be read here, during the run: the action under test changes it
        // from one run to the next, so a look after firing could not show what each run saw.
        runs.push_back({who ? who->getName() : "", storeVariable ? storeVariable->getValueReference().getText() : ""});
    }
};

// Removes `doomed` from the scene when it runs (a target that destroys another target).
class DestroyingAction : public Action
{
public:
    explicit DestroyingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CUSTOM_LOGIC; }
    void execute(TriggerEventInfo&) override
    {
        // Recorded before the removal, so the entry is there whatever the removal sets off.
        runs.push_back({getOwner()->getName(), ""});
        if (doomed)
            doomed->remove();
        // Cleared after use, so a second run does not call remove() through a pointer to an object
        // that may be gone.
        doomed = nullptr;
    }
};

class TriggerControlActionsTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerControlActions();
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        registerActionType(AT_CUSTOM_LOGIC, [](SceneObject* o) -> Action* { return new DestroyingAction(o); });
        runs.clear();
        storeVariable = nullptr;
        doomed = nullptr;
        // A fixed seed makes the random picks the same on each run of the suite; the shuffle test
        // reseeds for itself.
        seedRandom(7);
    }
    void TearDown() override
    {
        // Takes the test's factories out again, so that triggers made after this test do not get
        // recording or destroying actions.
        registerActionType(AT_SEND_EVENT, nullptr);
        registerActionType(AT_CUSTOM_LOGIC, nullptr);
        // Tests switch logging on and do not switch it off themselves; this keeps it from leaking
        // into the next one.
        triggerLoggingEnabled = false;
        TriggerTestLevel::TearDown();
    }

    // Adds a trigger under the root. The creating reference is dropped at once, so the scene owns
    // the trigger and the returned pointer is borrowed: it ends when the trigger is removed.
    TriggerObject* addTrigger(const c8* name, s32 id, s32 action = AT_SEND_EVENT, const c8* tags = nullptr)
    {
        auto* t = new TriggerObject(root(), smgr(), id);
        t->drop();
        t->setName(name);
        // The trigger does not fire by a condition of its own, so an entry in `runs` comes from
        // the action under test.
        t->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
        t->setOnTriggerEvent(action);
        if (tags)
            t->setTags(tags);
        return t;
    }
    // A Run Trigger action on a runner trigger, read from text attributes.
    Action* runner(test::TextAttributes attributes, const c8* name = "Runner", s32 id = 1)
    {
        // The owner gets AT_NOTHING, so it adds no entry of its own to `runs`.
        TriggerObject* owner = addTrigger(name, id, AT_NOTHING);
        // The fixture owns the action. The raw pointer handed out stays good when the vector
        // grows, since growing moves the unique_ptr and not the action.
        m_actions.push_back(test::actionFromText(AT_RUN_TRIGGER, owner, attributes));
        return m_actions.back().get();
    }
    void fire(Action* action)
    {
        // Repeated for each firing, because tests add triggers between firings and the action
        // finds its targets by id or tag.
        registerAll();
        TriggerEventInfo event;
        action->execute(event);
    }
    std::vector<std::string> ranNames() const
    {
        std::vector<std::string> names;
        for (const TargetRun& r : runs)
            names.push_back(r.who);
        return names;
    }

    std::vector<std::unique_ptr<Action>> m_actions;
};

TEST_F(TriggerControlActionsTest, ThreeTargetsGatherTheirLogLinesIntoOne)
{
    addTrigger("A", 11);
    addTrigger("B", 12);
    addTrigger("C", 13);
    Action* run = runner({{"ObjectIDs", "11|12|13"}});
    triggerLoggingEnabled = true;
    testing::internal::CaptureStdout();
    fire(run);
    const std::string out = testing::internal::GetCapturedStdout();
    // Targets run in the order in which the id list names them.
    EXPECT_EQ(ranNames(), (std::vector<std::string>{"A", "B", "C"}));
    // Exactly one line break for three targets: the targets' own lines must be held back and
    // joined, not printed one by one.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find("Run\n"), std::string::npos) << out;
    // A target appears in the log as its name and id joined by an underscore, here A with id 11.
    EXPECT_NE(out.find("A_11"), std::string::npos) << out;

    // One target writes its own "Run" line.
    runs.clear();
    // Id 2, because the first runner already took the default id 1. Logging is still on from
    // above.
    Action* single = runner({{"ObjectIDs", "12"}}, "Single", 2);
    testing::internal::CaptureStdout();
    fire(single);
    const std::string one = testing::internal::GetCapturedStdout();
    EXPECT_NE(one.find("(Run Trigger) - Run"), std::string::npos) << one;
}

TEST_F(TriggerControlActionsTest, ShuffleRunsEachOncePerPassAndNeverRepeatsAcrossAPass)
{
    addTrigger("A", 11);
    addTrigger("B", 12);
    addTrigger("C", 13);
    // A repeat across a pass is a matter of luck, so one seed proves little. With three targets,
    // an unguarded reshuffle would start with the last one run about one time in three; 60 seeds
    // with two pass borders each give 120 chances to catch it.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        seedRandom(seed);
        runs.clear();
        // A new runner for each seed starts without a deck from the previous seed. Ids 101 to 160
        // stay clear of the targets' 11 to 13.
        Action* run = runner({{"ObjectIDs", "11|12|13"}, {"RunTriggerType", "Shuffle"}}, "Runner", 100 + seed);
        for (int i = 0; i < 9; ++i)
            fire(run);
        const std::vector<std::string> names = ranNames();
        // Nine firings must give nine runs, so shuffle mode runs one target per firing. The slices
        // below rely on this size, hence the ASSERT.
        ASSERT_EQ(names.size(), 9u);
        for (size_t pass = 0; pass < 3; ++pass) {
            // Pass 1, for example, takes names 3 to 5; a set of three means that none of them ran
            // twice.
            const std::set<std::string> once(names.begin() + pass * 3, names.begin() + pass * 3 + 3);
            EXPECT_EQ(once.size(), 3u) << "seed " << seed << " pass " << pass;
            // The first name of a pass is compared with the last of the pass before: names[3] with
            // names[2], then names[6] with names[5]. Pass 0 has nothing before it and would index
            // below zero.
            if (pass > 0)
                EXPECT_NE(names[pass * 3], names[pass * 3 - 1]) << "seed " << seed;
        }
    }
}

TEST_F(TriggerControlActionsTest, ShuffleDeckFollowsTheCandidateCountAndItsObjects)
{
    TriggerObject* a = addTrigger("A", 11, AT_SEND_EVENT, "Lamp");
    addTrigger("B", 12, AT_SEND_EVENT, "Lamp");
    TriggerObject* c = addTrigger("C", 13, AT_SEND_EVENT, "Lamp");
    // The cast gives access to getShuffleDeck(), which the Action interface returned by runner()
    // is not used for.
    auto* run = static_cast<RunTriggerAction*>(runner({{"ObjectIDs", "#Lamp"}, {"RunTriggerType", "Shuffle"}}));
    fire(run);
    ASSERT_EQ(run->getShuffleDeck().size(), 3u);

    // Same count, other objects: the deck stays as it was.
    a->setTags("");
    TriggerObject* d = addTrigger("D", 14, AT_SEND_EVENT, "Lamp");
    fire(run);
    // Reads the deck afresh on each call, so it can be used again after a rebuild. Passing nullptr
    // asks whether an entry has lost its object.
    const auto inDeck = [run](SceneObject* o) {
        return std::any_of(run->getShuffleDeck().begin(), run->getShuffleDeck().end(),
                           [o](const SceneObjectHandle& h) { return h.get() == o; });
    };
    EXPECT_TRUE(inDeck(a));
    EXPECT_FALSE(inDeck(d));

    // Four candidates: rebuilt.
    a->setTags("Lamp");
    // A, B, C and D now all carry the tag, four candidates against a deck of three, and that
    // difference forces the rebuild.
    fire(run);
    EXPECT_EQ(run->getShuffleDeck().size(), 4u);
    EXPECT_TRUE(inDeck(d));

    // An entry whose object went: rebuilt from the live candidates, and nothing runs twice in
    // the new pass.
    c->setTags(""); // the test's tag lists keep what the level's registry would drop
    c->remove();
    runs.clear();
    // Three firings make one whole pass over the remaining A, B and D. A deck carried over half
    // used could repeat one of them here.
    for (int i = 0; i < 3; ++i)
        fire(run);
    EXPECT_EQ(run->getShuffleDeck().size(), 3u);
    EXPECT_FALSE(inDeck(nullptr));
    const std::vector<std::string> names = ranNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
}

TEST_F(TriggerControlActionsTest, ListVariableRunsTheTargetPerEntryWithTheStoreVariableSet)
{
    addTrigger("Target", 11);
    SceneObject* first = addObject(nullptr, 21);
    SceneObject* second = addObject(nullptr, 22);
    VariableObject* list = addVariable(nullptr, 30, "Pair", 0.f);
    list->setAllowMultiple(true);
    // Two entries in the list, so the single target has to run twice in one firing.
    list->setObjectListValue({first, second});
    storeVariable = addVariable(nullptr, 31, "Current", 0.f);
    registerAll();
    Action* run = runner({{"ObjectIDs", "11"}, {"ObjectIDListVarID", "30"}, {"TriggeredObjectStoreVarID", "31"}});
    fire(run);
    ASSERT_EQ(runs.size(), 2u);
    // Entries are visited in list order, and the store variable already names the entry when the
    // target's action runs.
    EXPECT_EQ(runs[0].stored, test::referenceText(first));
    EXPECT_EQ(runs[1].stored, test::referenceText(second));
}

TEST_F(TriggerControlActionsTest, SetConditionMetLeavesTheTargetMetWithoutARisingEdge)
{
    TriggerObject* target = addTrigger("Target", 11);
    // This condition could fire the trigger by itself on an update, which is what the frames below
    // try to provoke.
    target->setTriggerCondition(CT_IMMEDIATELY);
    Action* run = runner({{"ObjectIDs", "11"}, {"SetConditionMet", "true"}});
    fire(run);
    EXPECT_TRUE(target->isConditionMet());
    // Met both now and in the last frame: there is no change from unmet to met for the next update
    // to react to.
    EXPECT_TRUE(target->wasMetLastFrame());
    resetTriggerUpdateCounter();
    for (int i = 0; i < 5; ++i) {
        countTriggerRunningUpdate();
        setFrameDelta(0.1f);
        target->OnAnimate(runState().getTimeMs());
    }
    EXPECT_EQ(runs.size(), 1u); // its own condition did not run the action again
}

TEST_F(TriggerControlActionsTest, RandomAndShuffleOverEventObjectsShowOnlyTheChosenOne)
{
    TriggerObject* group = addTrigger("Chimes", 40, AT_NOTHING);
    std::vector<TriggerEventObject*> events;
    for (s32 i = 0; i < 3; ++i) {
        // The event objects hang under one group trigger with ids 41 to 43. As with addTrigger,
        // the parent keeps them alive after the drop.
        auto* e = new TriggerEventObject(group, smgr(), 41 + i);
        e->drop();
        e->setName(("E" + std::to_string(i)).c_str());
        e->setTags("Bell");
        e->setOnTriggerEvent(AT_SEND_EVENT);
        events.push_back(e);
    }
    for (const char* type : {"Random", "Shuffle"}) {
        Action* run = runner({{"ObjectIDs", "#Bell"}, {"RunTriggerType", type}}, type, 2);
        // Four firings over three objects take the shuffle past its first pass, so the visibility
        // rule is also checked on a reshuffled deck.
        for (int firing = 0; firing < 4; ++firing) {
            runs.clear();
            fire(run);
            ASSERT_EQ(runs.size(), 1u) << type << " firing " << firing;
            int visible = 0;
            for (TriggerEventObject* e : events)
                if (e->isVisible()) {
                    ++visible;
                    // The visible object must be the one that ran in this firing; `runs` was
                    // cleared just before, so entry 0 is the current one.
                    EXPECT_EQ(e->getName(), runs[0].who) << type;
                }
            EXPECT_EQ(visible, 1) << type << " firing " << firing;
        }
    }
}

TEST_F(TriggerControlActionsTest, ATargetThatRunsOrDestroysTargetsLeavesTheLoopWhole)
{
    // A's action is another Run Trigger (over X and Y); B destroys C's neighbour D.
    addTrigger("X", 21);
    addTrigger("Y", 22);
    TriggerObject* a = addTrigger("A", 11, AT_NOTHING);
    a->setOnTriggerEvent(AT_RUN_TRIGGER);
    auto set = test::AttributeSetPtr(createAttributeSet());
    // Writing the attributes out, changing one and reading them back gives A's new action its
    // targets while the other values stay as they were.
    a->serializeAttributes(set.get());
    set->setAttribute("ObjectIDs", "21|22");
    a->deserializeAttributes(set.get());
    addTrigger("B", 12, AT_CUSTOM_LOGIC);
    addTrigger("C", 13);
    // D stands last in the id list and B destroys it two places earlier, so the loop reaches an
    // entry whose object has gone.
    doomed = addTrigger("D", 14);
    Action* run = runner({{"ObjectIDs", "11|12|13|14"}});
    fire(run);
    // X and Y come first because A's nested action finishes inside A's turn. A itself records
    // nothing, and D is missing because it was removed before its turn.
    EXPECT_EQ(ranNames(), (std::vector<std::string>{"X", "Y", "B", "C"}));
}

TEST_F(TriggerControlActionsTest, ResetTriggerResetsItsTargetsOrItself)
{
    TriggerObject* a = addTrigger("A", 11);
    TriggerObject* b = addTrigger("B", 12);
    a->latchConditionMet();
    b->latchConditionMet();
    TriggerObject* owner = addTrigger("Resetter", 1, AT_NOTHING);
    // The owner is latched as well, to show that a reset with targets leaves the owner alone.
    owner->latchConditionMet();
    auto both = test::actionFromText(AT_RESET_TRIGGER, owner, {{"ObjectIDs", "11|12"}});
    registerAll();
    triggerLoggingEnabled = true;
    testing::internal::CaptureStdout();
    TriggerEventInfo event;
    both->execute(event);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(a->isConditionMet());
    EXPECT_FALSE(b->isConditionMet());
    EXPECT_TRUE(owner->isConditionMet());
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("B_12"), std::string::npos) << out;

    auto self = test::actionFromText(AT_RESET_TRIGGER, owner, {{"ObjectIDs", ""}});
    testing::internal::CaptureStdout();
    self->execute(event);
    out = testing::internal::GetCapturedStdout();
    // The owner was still met after the first action, so this change is the second action's doing.
    EXPECT_FALSE(owner->isConditionMet());
    EXPECT_NE(out.find("Reset Trigger Self"), std::string::npos) << out;
}

TEST_F(TriggerControlActionsTest, LevelCheckPointAsksTheCheckpointToSaveOnce)
{
    LevelManager levels; // the level manager the checkpoint queues its save with
    auto* checkpoint = new CheckpointObject(root(), smgr(), 50);
    checkpoint->drop();
    registerAll();
    TriggerObject* owner = addTrigger("Saver", 1, AT_NOTHING);
    auto save = test::actionFromText(AT_LEVEL_CHECKPOINT, owner, {{"ObjectID", "50"}});
    auto missing = test::actionFromText(AT_LEVEL_CHECKPOINT, owner, {{"ObjectID", "99"}});
    TriggerEventInfo event;
    // Runs first, while the queue is still empty: an id that matches no object must queue nothing.
    missing->execute(event);
    EXPECT_FALSE(levels.hasQueuedLevelEvent(LevelEventType::SaveCheckpoint));
    save->execute(event);
    save->execute(event);
    EXPECT_TRUE(checkpoint->isCheckpointSaved());
    // Two saves but one queued event, so a repeated request is not queued again.
    EXPECT_EQ(levels.getQueuedLevelEventCount(), 1u);
}

TEST_F(TriggerControlActionsTest, AttributesSurviveACopy)
{
    TriggerObject* owner = addTrigger("Runner", 1, AT_NOTHING);
    auto run = test::actionFromText(AT_RUN_TRIGGER, owner,
                                    {{"ObjectID", "11|12"},
                                     {"RunTriggerType", "Shuffle"},
                                     {"SetConditionMet", "true"},
                                     {"ObjectIDListVarID", "30"},
                                     {"SendAsApplyPerObject", "false"}});
    // clone() hands over a new action that the caller owns, hence the unique_ptr.
    std::unique_ptr<Action> copy(run->clone(owner));
    auto out = test::AttributeSetPtr(createAttributeSet());
    copy->serializeAttributes(out.get(), nullptr);
    // The ids were read under "ObjectID" but are written under "ObjectIDs", so both spellings are
    // accepted on reading and the plural one is saved.
    EXPECT_STREQ(out->getAttributeAsString("ObjectIDs").c_str(), "11|12");
    EXPECT_STREQ(out->getAttributeAsString("RunTriggerType").c_str(), "Shuffle");
    EXPECT_TRUE(out->getAttributeAsBool("SetConditionMet"));
    EXPECT_FALSE(out->getAttributeAsBool("SendAsApplyPerObject"));
    EXPECT_FALSE(out->existsAttribute("PhysicsObjectID"));
    EXPECT_FALSE(out->existsAttribute("PassThroughTriggeringObject"));
}

} // namespace
