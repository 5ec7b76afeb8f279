/*
 * Runs triggers through simulated level updates and checks when their actions fire, revert, log,
 * save and load. The fixture registers a condition that follows a shared flag and an action that
 * notes its calls in a shared list; addTrigger() then builds nodes from these two types. tick()
 * raises the update counter, sets the frame time and animates the root, and firingUpdates()
 * repeats it and reports the updates at which the list grew. The flag, the list and the hook are
 * globals, so SetUp() clears them before each test and TearDown() takes the two factories out
 * again.
 */
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A condition the test switches by hand.
bool switchedOn = false;
// Copies one shared flag on each update, so all triggers with this condition change together. A
// test that adds a second such trigger therefore hides the first, or both would add to the
// firings.
class SwitchCondition : public Condition
{
public:
    // The index matches the type the factory is registered under, so the trigger reports and saves
    // this condition as a variable condition.
    explicit SwitchCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_VARIABLE_CONDITION; }
    void update() override { m_met = switchedOn; }
    void setPerObject(bool perObject) { m_applyEventPerObject = perObject; }
};

// An action that records its firings and can run more of them while it runs.
struct Firing
{
    // The pointers are kept to compare identity; nothing here holds the objects alive.
    SceneObject* owner;
    SceneObject* context;
    bool reversed;
};
std::vector<Firing> firings;
std::function<void(TriggerObject*)> duringExecute;

class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner)
    {
        m_typeIndex = AT_SEND_EVENT;
        // Marks the action as one that can be undone, which the tests with a falling edge build on
        // when they expect reverse() to be called.
        m_canUndo = true;
    }
    void execute(TriggerEventInfo& event) override
    {
        // The firing is noted before the hook runs, so when the hook fires triggers again the
        // outer firing stands ahead of the nested ones.
        firings.push_back({getOwner(), event.contextObject, false});
        if (duringExecute)
            duringExecute(getTrigger());
    }
    void reverse(TriggerEventInfo& event) override { firings.push_back({getOwner(), event.contextObject, true}); }
};

struct Counter
{
    int count = 0;
    void hit() { ++count; }
};

class TriggerTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        // With both factories in place, setTriggerCondition() and setOnTriggerEvent() in
        // addTrigger() create the test classes for these two types.
        registerConditionType(CT_VARIABLE_CONDITION,
                              [](SceneObject* o) -> Condition* { return new SwitchCondition(o); });
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        switchedOn = false;
        firings.clear();
        duringExecute = nullptr;
        // Conditions start to count at the third running update after a reset, so the expected
        // update numbers hold only if each test starts from zero.
        resetTriggerUpdateCounter();
        setFrameDelta(0.5f);
    }
    void TearDown() override
    {
        // The factory tables outlive the fixture, so the test classes are taken out before another
        // test can create them.
        registerConditionType(CT_VARIABLE_CONDITION, nullptr);
        registerActionType(AT_SEND_EVENT, nullptr);
        // The hook may hold references to locals of a test that has already returned, so it is
        // cleared before the level is torn down.
        duringExecute = nullptr;
        triggerLoggingEnabled = false;
        TriggerTestLevel::TearDown();
    }

    TriggerObject* addTrigger(scene::ISceneNode* parent, s32 id, s32 condition, s32 action, const c8* name = "Door")
    {
        auto* t = new TriggerObject(parent ? parent : root(), smgr(), id);
        // The parent took its own reference in the constructor, so after this drop the scene graph
        // alone keeps the trigger, and remove() on the node destroys it.
        t->drop();
        t->setName(name);
        t->setTriggerCondition(condition);
        t->setOnTriggerEvent(action);
        return t;
    }
    // One running update of the level: the counter, the clock, the animation pass.
    void tick(float seconds = 0.5f)
    {
        // The counter rises before the animation pass, so the first tick after a reset is
        // evaluated as update 1.
        countTriggerRunningUpdate();
        setFrameDelta(seconds);
        root()->OnAnimate(runState().getTimeMs());
    }
    // The update numbers (from 1) at which something fired, after n updates.
    std::vector<int> firingUpdates(int n, const std::function<void(int)>& before = nullptr, float seconds = 0.5f)
    {
        std::vector<int> at;
        for (int i = 1; i <= n; ++i) {
            // The callback runs ahead of the tick, so a flag it sets for update i is already seen
            // by the evaluation in update i.
            if (before)
                before(i);
            const size_t count = firings.size();
            tick(seconds);
            // Sizes are compared, so several firings in one update give one entry, and a reversal
            // counts as well as an execution.
            if (firings.size() > count)
                at.push_back(i);
        }
        return at;
    }
    // Saves the trigger into a new set that the caller owns. Tests use the result as a template:
    // they change or add one attribute and read it back, so the rest keeps the trigger's own
    // values. The deleter calls drop() because the set is reference counted.
    std::unique_ptr<AttributeSet, void (*)(AttributeSet*)> write(TriggerObject* t, s32 flags = io::EARWF_FOR_FILE)
    {
        std::unique_ptr<AttributeSet, void (*)(AttributeSet*)> set(createAttributeSet(),
                                                                   [](AttributeSet* s) { s->drop(); });
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        t->serializeAttributes(set.get(), &options);
        return set;
    }
    static std::string names(AttributeSet* set)
    {
        // The names are joined in the order they were written, so a comparison of two such texts
        // also catches a changed order.
        std::string text;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            text += std::string(i ? " " : "") + set->getAttributeName(static_cast<s32>(i));
        return text;
    }
};

TEST_F(TriggerTest, ImmediatelyFiresOnceOnTheThirdRunningUpdate)
{
    addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_SEND_EVENT);
    // Updates 1 and 2 pass without effect and update 3 meets the condition. The state then stays
    // met, so updates 4 to 6 bring no new edge.
    EXPECT_EQ(firingUpdates(6), std::vector<int>{3});
    // A new level load starts the count again, but a trigger that fired stays met.
    resetTriggerUpdateCounter();
    EXPECT_TRUE(firingUpdates(6).empty());
}

TEST_F(TriggerTest, ManualTriggersFireOnlyWhenRun)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_MANUAL_ACTIVATION_ONLY, AT_SEND_EVENT);
    EXPECT_TRUE(firingUpdates(5).empty());
    // Evaluation never meets a manual condition; runTrigger() fires the action directly, without
    // waiting for it.
    EXPECT_FALSE(t->isConditionMet());
    t->runTrigger();
    EXPECT_EQ(firings.size(), 1u);
}

TEST_F(TriggerTest, NothingToDoNeverFires)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_NOTHING);
    Counter fired;
    // Counts the trigger's own event, which is separate from the firings the action records.
    t->fired.addHandler(&fired, &Counter::hit);
    firingUpdates(4);
    EXPECT_TRUE(t->isConditionMet());
    EXPECT_EQ(fired.count, 0) << "no action and no children";
}

TEST_F(TriggerTest, EdgesFireAndRevert)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    // Without "UndoOnTriggerRevert" the falling edge does nothing.
    EXPECT_EQ(firingUpdates(8, [](int i) { switchedOn = i >= 4 && i < 6; }), std::vector<int>{4});
    firings.clear();
    t->getAction()->setUndoOnRevert(true);
    t->resetTrigger(false);
    auto* fresh = addTrigger(nullptr, 8, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    fresh->getAction()->setUndoOnRevert(true);
    // Both triggers read the same flag; if the older one stayed visible, its firings would push
    // the list beyond the two entries expected below.
    t->setVisible(false);
    // The counter was not reset and already stands past 3, so the rise at update 2 is seen at
    // once. The action runs at 2 and is reversed at 4.
    EXPECT_EQ(firingUpdates(8, [](int i) { switchedOn = i >= 2 && i < 4; }), (std::vector<int>{2, 4}));
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_FALSE(firings[0].reversed);
    EXPECT_TRUE(firings[1].reversed);

    // Per-object conditions fire their own events: the trigger's edges do nothing.
    firings.clear();
    // With the flag set, the same pulse from 2 to 4 gives neither a firing nor a reversal.
    static_cast<SwitchCondition*>(fresh->getCondition())->setPerObject(true);
    EXPECT_TRUE(firingUpdates(8, [](int i) { switchedOn = i >= 2 && i < 4; }).empty());
}

TEST_F(TriggerTest, OnceMetStaysMetAndNeverReverts)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    t->getAction()->setUndoOnRevert(true);
    auto set = write(t);
    set->setAttribute("OnceCondMetAlwaysMet", true);
    t->deserializeAttributes(set.get());
    // Set again after the attributes were read, so that undo is certainly on and a missing
    // reversal can come only from the state that stays met.
    t->getAction()->setUndoOnRevert(true);
    // The flag is on for update 4 alone. From update 5 the condition is false, yet the trigger
    // must stay met and leave the list at one entry.
    EXPECT_EQ(firingUpdates(8, [](int i) { switchedOn = i == 4; }), std::vector<int>{4});
    EXPECT_TRUE(t->isConditionMet());
    EXPECT_EQ(firings.size(), 1u);
}

TEST_F(TriggerTest, RetriggerLimitLocksAndThenClearsTheMetState)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    auto set = write(t);
    set->addFloat("LimitTimePerRetrigger", 2.f);
    t->deserializeAttributes(set.get());
    switchedOn = true;
    // Met from update 3; the 2 s lock (four 0.5 s updates) then clears the met state and the
    // still-true condition fires again at the next update.
    EXPECT_EQ(firingUpdates(12), (std::vector<int>{3, 8}));
    // After a firing that is not held, the trigger is inactive for the 2 s: the condition's
    // return at update 6 is missed until the lock runs out.
    firings.clear();
    auto* fresh = addTrigger(nullptr, 8, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    // The set was written before the first trigger ran, so the new one does not inherit a met
    // state or a running lock from it.
    fresh->deserializeAttributes(set.get());
    t->setVisible(false);
    // Without this reset the counter would stand at 12 and the new trigger would not share the
    // timing of the first part.
    resetTriggerUpdateCounter();
    // On at 3, off at 4 and 5, on again from 6: the lock from update 3 covers 4 to 7, so the
    // second firing comes at 8 and not at 6.
    EXPECT_EQ(firingUpdates(10, [](int i) { switchedOn = i == 3 || i >= 6; }), (std::vector<int>{3, 8}));
}

TEST_F(TriggerTest, MinimumTimeAccumulatesOverMetPeriods)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    auto set = write(t);
    set->addFloat("MinimumTimeUntilMet", 1.f);
    t->deserializeAttributes(set.get());
    // Updates of 0.2 s: met for three (0.6 s), unmet for two, met again.
    const auto twoPeriods = [](int i) { switchedOn = (i >= 3 && i <= 5) || i >= 8; };
    // Updates 3 to 5 collect 0.6 s and updates 8 and 9 add 0.4 s. The full second is then reached,
    // and the firing shows at update 10.
    std::vector<int> at = firingUpdates(14, twoPeriods, 0.2f);
    EXPECT_EQ(at, std::vector<int>{10}) << "0.6 s, then 0.4 s more of the second period";

    // With "ResetTimerIfUnmet" the first period is forgotten.
    firings.clear();
    auto* reset = addTrigger(nullptr, 8, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    // The set still holds the minimum time of 1 s, so this trigger differs from the first by the
    // timer reset alone.
    set->addBool("ResetTimerIfUnmet", true);
    reset->deserializeAttributes(set.get());
    t->setVisible(false);
    resetTriggerUpdateCounter();
    // Now updates 8 to 12 must supply the whole second, five times 0.2 s, and the firing moves
    // from 10 to 13.
    at = firingUpdates(14, twoPeriods, 0.2f);
    EXPECT_EQ(at, std::vector<int>{13})
        << "the second period alone must last the second; the wait does not restart itself";
}

TEST_F(TriggerTest, ATriggerThatRunsItselfStopsAtTheDepthGuard)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_MANUAL_ACTIVATION_ONLY, AT_SEND_EVENT);
    // Each execution starts the same trigger again, so nothing but the depth guard ends the chain.
    duringExecute = [](TriggerObject* self) { self->runTrigger(); };
    testing::internal::CaptureStdout();
    t->runTrigger();
    // A second run shows that the first gave back all the depth it used; otherwise it would stop
    // early and the firing count below would fall short.
    t->runTrigger();
    const std::string out = testing::internal::GetCapturedStdout();
    // Each of the two chains records one firing per permitted level, which makes twice the limit.
    EXPECT_EQ(firings.size(), 2u * kMaxTriggerDepth);
    EXPECT_EQ(TriggerDepthGuard::currentDepth(), 0);
    // One error per chain.
    size_t errors = 0;
    // The search resumes one character past the last hit, so each message is counted once and the
    // loop ends at npos.
    for (size_t at = out.find("ERROR: Triggers fired each other"); at != std::string::npos;
         at = out.find("ERROR: Triggers fired each other", at + 1))
        ++errors;
    EXPECT_EQ(errors, 2u) << out;
}

TEST_F(TriggerTest, LevelDeserializationFiresWhileReadingInRunMode)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_SEND_EVENT);
    auto set = write(t);
    set->setAttribute("TriggerCondition", "On Level Deserialization", conditionTypeLiterals);
    t->deserializeAttributes(set.get());
    // No tick has run yet: the firing comes out of the attribute read itself.
    EXPECT_EQ(firings.size(), 1u);
    EXPECT_TRUE(firingUpdates(5).empty()) << "never met by evaluation";

    // Its clone keeps the type and does not fire by evaluation either.
    firings.clear();
    auto* copy = static_cast<TriggerObject*>(t->clone());
    EXPECT_EQ(copy->getCondition()->getTypeIndex(), CT_LEVEL_DESERIALIZATION);
    // Starting from zero lets the five updates pass the third one, where an immediate trigger
    // would fire. A clone that had lost its type would show here.
    resetTriggerUpdateCounter();
    EXPECT_TRUE(firingUpdates(5).empty());
}

TEST_F(TriggerTest, ClassTagExpressionRunsTheActionOncePerMatchingClass)
{
    test::TestClassObject* red = addClass(nullptr, 30);
    red->setTags("Red");
    // The id 1 is used again in each class, so an id alone does not tell the objects apart; the
    // test compares the context pointers.
    SceneObject* redFirst = addObject(red, 1);
    test::TestClassObject* blue = addClass(nullptr, 31);
    blue->setTags("Blue");
    addObject(blue, 1);
    test::TestClassObject* redToo = addClass(nullptr, 32);
    redToo->setTags("Red");
    SceneObject* redTooFirst = addObject(redToo, 1);
    registerAll();
    // SetUp() put empty services in place, so the test supplies the walk over the classes itself.
    // It also visits the blue class, which the tag expression has to leave out.
    triggerServices().forEachClassObject = [&](std::function<void(SceneObject*)> visit) {
        for (SceneObject* c :
             {static_cast<SceneObject*>(red), static_cast<SceneObject*>(blue), static_cast<SceneObject*>(redToo)})
            visit(c);
    };
    TriggerObject* t = addTrigger(nullptr, 7, CT_MANUAL_ACTIVATION_ONLY, AT_SEND_EVENT);
    auto set = write(t);
    set->addExpression("ClassTagExpression", "Red");
    t->deserializeAttributes(set.get());
    Counter fired;
    t->fired.addHandler(&fired, &Counter::hit);
    bool localDuringAction = false;
    // Samples the lookup mode while the action runs. For a run per class, the level-wide fallback
    // must be off during the action and on again after it.
    duringExecute = [&](TriggerObject*) { localDuringAction = !ClassLocalLookup::levelWideFallback(); };
    t->runTrigger();
    ASSERT_EQ(firings.size(), 2u);
    // One firing for each red class, in the order the walk visits them, with the object inside
    // that class as context.
    EXPECT_EQ(firings[0].context, redFirst);
    EXPECT_EQ(firings[1].context, redTooFirst);
    // The run was handed out to the classes, so the trigger's own event stays silent.
    EXPECT_EQ(fired.count, 0);
    EXPECT_TRUE(localDuringAction);
    EXPECT_TRUE(ClassLocalLookup::levelWideFallback()) << "the mode is restored";
}

TEST_F(TriggerTest, AttributeBlockRoundTrips)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    auto source = write(t);
    source->addExpression("TriggerStartExpression", "12|13");
    source->addFloat("MinimumTimeUntilMet", 2.5f);
    source->addBool("ResetTimerIfUnmet", true);
    source->addFloat("LimitTimePerRetrigger", 1.f);
    source->addIds("TriggeredObjectStoreVarID", "Picked");
    source->addExpression("ClassTagExpression", "Red");
    source->addInt("LimitPerObjectCount", 2);
    source->setAttribute("UndoOnTriggerRevert", true);
    source->addBool("SupressLogOutput", true);
    t->deserializeAttributes(source.get());

    // With the run flag off the running state is left out of the block, which is why the list
    // below has no ConditionMet or timers.
    m_runtime = false; // as the editor writes a level file
    auto file = write(t);
    // The whole text is compared, so an added, lost or moved attribute makes the test fail.
    EXPECT_EQ(names(file.get()),
              "Name Id Position Rotation Scale Visible TriggerStartExpression SupressLogOutput TriggerCondition "
              "ClassTagExpression TriggeredObjectStoreVarID MinimumTimeUntilMet ResetTimerIfUnmet "
              "LimitTimePerRetrigger OnTriggerEvent UndoOnTriggerRevert OnceCondMetAlwaysMet LimitPerObjectCount");
    // The kind is checked besides the name, since an expression or an id list must not turn into a
    // plain string on its way through a set.
    EXPECT_STREQ(file->getKindName(file->findAttribute("TriggerStartExpression")), "expression");
    EXPECT_STREQ(file->getKindName(file->findAttribute("TriggeredObjectStoreVarID")), "ids");
    // Types are saved by their literal names and not by their numbers.
    EXPECT_EQ(file->getAttributeAsString("TriggerCondition"), "On Variable Condition");
    EXPECT_EQ(file->getAttributeAsString("OnTriggerEvent"), "Send Event");

    // Read into a fresh trigger and written again, the block is the same.
    auto* other = addTrigger(nullptr, 8, CT_IMMEDIATELY, AT_NOTHING);
    other->deserializeAttributes(file.get());
    auto again = write(other);
    ASSERT_EQ(names(again.get()), names(file.get()));
    // Values are compared by position, which the equal name lists above make valid. The id is
    // passed over because the two triggers were created as 7 and 8.
    for (u32 i = 0; i < file->getAttributeCount(); ++i)
        if (std::string(file->getAttributeName(static_cast<s32>(i))) != "Id")
            EXPECT_EQ(again->getValueText(static_cast<s32>(i)), file->getValueText(static_cast<s32>(i)))
                << file->getAttributeName(static_cast<s32>(i));

    // In run mode the state follows; "CheckOverlapObjects" is never written.
    m_runtime = true;
    const std::string running = names(write(t).get());
    // The four state names must stand next to each other in this order, as the search is for the
    // joined text.
    EXPECT_NE(running.find("ConditionMet IsActive PreCondTimer LimitTimePerRetriggerTimer"), std::string::npos);
    EXPECT_EQ(running.find("CheckOverlapObjects"), std::string::npos);
    // The file flags leave this name out, while the editor flags below bring it in.
    EXPECT_EQ(running.find("PauseOnTrigger"), std::string::npos);
    const std::string editor = names(write(t, io::EARWF_FOR_EDITOR).get());
    EXPECT_NE(editor.find("PauseOnTrigger"), std::string::npos);
    EXPECT_NE(editor.find("ActiveInEditorOnly ExposeInDebugMenu"), std::string::npos);
}

TEST_F(TriggerTest, UnknownTypesKeepTheirNamesAndDoNothingByThemselves)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_NOTHING);
    auto set = write(t);
    // Both names are in the literal tables, but SetUp() registers classes for two other types. The
    // trigger must still keep the names so that a later save does not lose them.
    set->setAttribute("TriggerCondition", "On Object Inside", conditionTypeLiterals);
    set->setAttribute("OnTriggerEvent", "Change Music", actionTypeLiterals);
    t->deserializeAttributes(set.get());
    firingUpdates(5);
    EXPECT_FALSE(t->isConditionMet()) << "a condition without its class never holds by itself";
    auto again = write(t);
    EXPECT_EQ(again->getAttributeAsString("TriggerCondition"), "On Object Inside");
    EXPECT_EQ(again->getAttributeAsString("OnTriggerEvent"), "Change Music");

    testing::internal::CaptureStdout();
    set->setAttribute("TriggerCondition", "On Nothing At All", conditionTypeLiterals);
    t->deserializeAttributes(set.get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: unknown TriggerCondition \"On Nothing At All\""), std::string::npos) << out;
    // The trigger held "On Object Inside" just before, so an unknown name falls back to the
    // immediate condition and does not keep the previous one.
    EXPECT_EQ(t->getTriggerCondition(), CT_IMMEDIATELY);
}

TEST_F(TriggerTest, LogLinesNameTheTriggerChainOnlyWhileLoggingIsOn)
{
    TriggerObject* outer = addTrigger(nullptr, 7, CT_MANUAL_ACTIVATION_ONLY, AT_NOTHING, "Gate");
    TriggerObject* inner = addTrigger(outer, 8, CT_MANUAL_ACTIVATION_ONLY, AT_SEND_EVENT, "Door");
    TriggerObject* quiet = addTrigger(nullptr, 9, CT_MANUAL_ACTIVATION_ONLY, AT_NOTHING, "Quiet");
    auto set = write(quiet);
    set->addBool("SupressLogOutput", true);
    quiet->deserializeAttributes(set.get());

    testing::internal::CaptureStdout();
    // This run comes before logging is switched on and must leave nothing in the captured text.
    inner->runTrigger();
    triggerLoggingEnabled = true;
    inner->runTrigger();
    outer->runTrigger();
    quiet->runTrigger();
    inner->getCondition()->log("fired");
    const std::string out = testing::internal::GetCapturedStdout();
    // Five calls give three lines: the first run was not logged and the quiet trigger suppresses
    // its own. An event line names the chain from the outer trigger inwards, while the condition's
    // line names its own trigger and ends with a reference to it.
    EXPECT_EQ(out, "[Trigger] Gate_7 - [Trigger] Door_8 - [Event] (Send Event)\n"
                   "[Trigger] Gate_7 - (Nothing)\n"
                   "[Trigger] Door_8 - Manual Activation Only - fired  -->Door_@8\n");
}

TEST_F(TriggerTest, TriggersLeaveTheListWhateverTheRunFlagSaysBy)
{
    // The list is static and may already hold triggers, so sizes are compared with this starting
    // value.
    const size_t before = TriggerObject::getTriggers().size();
    TriggerObject* t = addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_NOTHING);
    EXPECT_EQ(TriggerObject::getTriggers().size(), before + 1);
    // The flag changes between creation and removal, so a trigger added under one setting has to
    // leave under the other. A destroyed trigger left in the list would be a dangling pointer.
    m_runtime = false;
    t->remove();
    EXPECT_EQ(TriggerObject::getTriggers().size(), before);
}

TEST_F(TriggerTest, TheTriggerListKeepsItsOrderAsTriggersGo)
{
    // A copy and not a reference, because the list itself changes below.
    const std::vector<TriggerObject*> others = TriggerObject::getTriggers();
    std::vector<TriggerObject*> made;
    for (s32 id = 1; id <= 5; ++id)
        made.push_back(addTrigger(nullptr, id, CT_IMMEDIATELY, AT_NOTHING));
    // Removes the triggers with ids 2 and 4, which leaves 1, 3 and 5. The two pointers in the
    // vector are dangling from here on and are not used again.
    made[1]->remove();
    made[3]->remove();
    std::vector<TriggerObject*> expected = others;
    expected.insert(expected.end(), {made[0], made[2], made[4]});
    EXPECT_EQ(TriggerObject::getTriggers(), expected) << "no gaps, the rest in the order they were made";
    TriggerObject* last = addTrigger(nullptr, 6, CT_IMMEDIATELY, AT_NOTHING);
    expected.push_back(last);
    EXPECT_EQ(TriggerObject::getTriggers(), expected);
}

TEST_F(TriggerTest, ExpressionsReadABoundTriggersMetFlag)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_VARIABLE_CONDITION, AT_SEND_EVENT);
    registerAll();
    Expression expression;
    // The text is the id of the trigger above, so the expression takes the value of its met state.
    expression.setText("7");
    EXPECT_FALSE(expression.evaluate(t));
    ASSERT_NE(expression.getTree(), nullptr);
    switchedOn = true;
    // Three updates are needed, since the condition is first met at the third.
    firingUpdates(3);
    EXPECT_TRUE(expression.evaluate(t));
    EXPECT_NE(expression.getTree()->cachedValue, nullptr);
    t->remove();
    // The tree was bound to the trigger by the earlier evaluation. After the removal it must
    // answer false and not read through the old pointer.
    EXPECT_FALSE(expression.evaluate(nullptr)) << "a destroyed trigger is not read";
}

TEST_F(TriggerTest, ContactsHonourPerObjectLimits)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_IMMEDIATELY, AT_NOTHING);
    auto set = write(t);
    set->addInt("LimitPerObjectCount", 2);
    t->deserializeAttributes(set.get());
    // The trigger is made active first, because contacts reported to an inactive one are held back
    // and would not show in the list.
    t->setActive(true);
    SceneObject* ball = addObject(nullptr, 40);
    EXPECT_NE(t->addContact(ball, core::vector3df(1, 2, 3)), nullptr);
    // The repeat returns null and does not use up the limit of 2: the ball is still accepted once
    // more after it leaves, and refused only after that.
    EXPECT_EQ(t->addContact(ball, core::vector3df(1, 2, 3)), nullptr) << "recorded once";
    t->removeContact(ball);
    EXPECT_NE(t->addContact(ball, core::vector3df()), nullptr);
    t->removeContact(ball);
    EXPECT_EQ(t->addContact(ball, core::vector3df()), nullptr) << "the third report is refused";
    EXPECT_TRUE(t->getContactList().empty());

    // Contacts reported while inactive wait until the trigger becomes active.
    SceneObject* other = addObject(nullptr, 41);
    t->setActive(false);
    t->addContact(other, core::vector3df());
    EXPECT_TRUE(t->getContactList().empty());
    // Becoming active moves the waiting contact into the list without a new report.
    t->setActive(true);
    ASSERT_EQ(t->getContactList().size(), 1u);
    other->remove();
    EXPECT_EQ(t->getContactList()[0].object.get(), nullptr) << "held by handle";
    // The object is already gone, so its record is found by its null handle; passing null clears
    // such records.
    t->forgetObject(nullptr);
    EXPECT_TRUE(t->getContactList().empty());
}

TEST_F(TriggerTest, QueuedPerObjectEventsFireAndStoreTheirObject)
{
    TriggerObject* t = addTrigger(nullptr, 7, CT_MANUAL_ACTIVATION_ONLY, AT_SEND_EVENT);
    VariableObject* picked = addVariable(nullptr, 30, "Picked", 0.f);
    picked->setVariableType(VT_OBJECT_ID);
    SceneObject* ball = addObject(nullptr, 40);
    SceneObject* gone = addObject(nullptr, 41);
    registerAll();
    picked->OnAnimate(0);
    auto set = write(t);
    set->addIds("TriggeredObjectStoreVarID", "Picked");
    // Each queued object gets an event of its own, and the variable named above receives the
    // object of the event.
    set->setAttribute("ApplyEventPerObject", true);
    t->deserializeAttributes(set.get());

    t->getCondition()->queueEventObject(ball);
    t->getCondition()->queueEventObject(gone);
    // Destroyed between queueing and firing, so the queue has to notice that its object no longer
    // exists.
    gone->remove();
    t->getCondition()->fireQueuedEvents();
    ASSERT_EQ(firings.size(), 1u) << "the destroyed object's event is dropped";
    EXPECT_EQ(picked->getObjectList(), std::vector<SceneObject*>{ball});
    t->getCondition()->fireQueuedEvents();
    EXPECT_EQ(firings.size(), 1u) << "the queue empties";
}

} // namespace
