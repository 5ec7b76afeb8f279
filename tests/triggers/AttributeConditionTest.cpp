/*
 * Tests the condition that compares an attribute of objects with a value, in its two ways of
 * working. Most comparisons are polled on each trigger update, while a tag watch sits in a list of
 * watchers and is told when a tag is added or removed. Triggers built by the fixture run a
 * RecordingAction, which appends to the shared list runs, so tests read off who fired, for which
 * object and in what order. The custom objects share one type id but differ in their property
 * tables, to test lookups by cached index. TearDown checks that no watcher stays behind in either
 * list.
 */
#include "triggers/AttributeCondition.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/PropertyBinder.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A gauge: one number after the attributes every object has.
class Gauge : public SceneObject
{
public:
    Gauge(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : SceneObject(parent, manager, id, SOT_MARKER)
    {}
    // All three test classes answer with this same type id, so anything cached by type alone is
    // shared between them.
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        // The table continues that of SceneObject, so "Level" gets the first index after the
        // common attributes.
        static const PropertyTable table =
            makePropertyTable<Gauge>(&SceneObject::properties(), [](auto& t) { t.add("Level", &Gauge::level); });
        return table;
    }
    f32 level = 0.f;
};

// The same type id with another list: "Level" one place further on, "Other" where the gauge has it.
class WideGauge : public SceneObject
{
public:
    WideGauge(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : SceneObject(parent, manager, id, SOT_MARKER)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        // "Other" takes the index that "Level" has in Gauge, and "Level" moves one place on. An
        // index learnt from a gauge thus names the wrong attribute here.
        static const PropertyTable table = makePropertyTable<WideGauge>(&SceneObject::properties(), [](auto& t) {
            t.add("Other", &WideGauge::other);
            t.add("Level", &WideGauge::level);
        });
        return table;
    }
    f32 other = 0.f;
    f32 level = 0.f;
};

// And one with fewer attributes than the gauge.
class BareMarker : public SceneObject
{
public:
    BareMarker(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : SceneObject(parent, manager, id, SOT_MARKER)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }
    // Has no "Level" at all, so an index taken from a gauge does not name it here either.
    const PropertyTable& getPropertyTable() const override { return plainProperties(); }
};

// The texts are copies, so a record stays readable after its trigger is destroyed. The object is a
// bare pointer, kept for comparison.
struct FiredRun
{
    std::string trigger;
    SceneObject* object;
    std::string storeValue;
};
// Shared by all tests of the file and filled by the actions; SetUp empties it.
std::vector<FiredRun> runs;
// What an action does besides recording, by trigger name.
std::function<void(TriggerObject*)> sideEffect;

class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo& event) override
    {
        auto* trigger = dynamic_cast<TriggerObject*>(getOwner());
        // The run is recorded before the side effect, which may change tags and set off further
        // triggers. Their runs then land behind this one, and the list shows the true order of
        // firing.
        runs.push_back(
            {trigger->getName(), event.triggeringObject, trigger->getAttribute("StoreValue").getString().c_str()});
        if (sideEffect)
            sideEffect(trigger);
    }
};

using Attributes = std::vector<std::pair<const char*, std::string>>;

class AttributeConditionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        // The base level is set up first; the registrations and services below are then put on top
        // of it.
        TriggerTestLevel::SetUp();
        registerAttributeCondition();
        // As the game's scene wiring connects them.
        sceneServices().notifyTagAdded = &Condition::notifyTagAdded;
        sceneServices().notifyTagRemoved = &Condition::notifyTagRemoved;
        // From here on, a trigger given AT_SEND_EVENT gets a recording action in place of a real
        // one. TearDown takes the factory away again.
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        runs.clear();
        sideEffect = nullptr;
        // The counter is global, so it is reset to give every test the same start. Three updates
        // are then counted in advance, because the very first ones have rules of their own for
        // tags.
        resetTriggerUpdateCounter();
        for (int i = 0; i < 3; ++i)
            countTriggerRunningUpdate();
    }
    void TearDown() override
    {
        // Side effects capture local variables of a test by reference. Those are gone by now, so
        // the function is cleared before the level is torn down and can fire no more.
        sideEffect = nullptr;
        registerActionType(AT_SEND_EVENT, nullptr);
        TriggerTestLevel::TearDown();
        // Counted after the level is gone: each destroyed condition must have left its list, or a
        // later tag change would call into freed memory.
        EXPECT_EQ(ObjectAttributeCondition::watcherCount(true), 0u);
        EXPECT_EQ(ObjectAttributeCondition::watcherCount(false), 0u);
    }

    TriggerObject* addTrigger(const c8* name, const Attributes& attributes)
    {
        // The new trigger starts with one reference and its parent takes another, so dropping ours
        // leaves the scene as the owner and the returned pointer is borrowed.
        auto* t = new TriggerObject(root(), smgr(), 7);
        t->drop();
        t->setName(name);
        // Has to come before the read below, which passes the attributes to whatever condition the
        // trigger has at that moment.
        t->setTriggerCondition(CT_OBJECT_ATTRIBUTE);
        t->setOnTriggerEvent(AT_SEND_EVENT);
        read(t, attributes);
        return t;
    }
    // Passes attributes to the condition alone, not to the trigger. All values go in as strings,
    // so numbers such as "5" are also converted on the way.
    static void read(TriggerObject* trigger, const Attributes& attributes)
    {
        test::AttributeSetPtr in(createAttributeSet());
        for (const auto& [name, value] : attributes)
            in->addString(name, value.c_str());
        trigger->getCondition()->deserializeAttributes(in.get(), nullptr);
    }
    // Gives null when the trigger currently holds another kind of condition.
    static ObjectAttributeCondition* conditionOf(TriggerObject* trigger)
    {
        return dynamic_cast<ObjectAttributeCondition*>(trigger->getCondition());
    }
    // A per-object "On Condition" tag watch on the objects named.
    static Attributes watch(const std::string& ids, const c8* tag, const c8* action = "Contains",
                            const c8* edge = "On Condition")
    {
        // "On Condition" together with the "Tags" attribute is what makes a condition a tag watch;
        // a test that passes "Is Condition" instead gets one that is not on either list.
        return {{"AttributeAction", edge},     {"CompareObjectIDs", ids},        {"ApplyEventPerObject", "true"},
                {"CompareAction", action},     {"CompareAttributeName", "Tags"}, {"CompareAttributeType", "string"},
                {"CompareAttributeValue", tag}};
    }
    TriggerObject* addWatcher(const c8* name, const std::string& ids, const c8* tag, const c8* action = "Contains")
    {
        return addTrigger(name, watch(ids, tag, action));
    }
    template <typename T>
    T* add(s32 id)
    {
        // The scene keeps the object alive after the drop, until the test removes it or the level
        // ends.
        auto* o = new T(root(), smgr(), id);
        o->drop();
        return o;
    }
    // One frame: the update is counted and the frame time set before the scene is animated, so the
    // triggers see the new values of both. The default is 0.1 s.
    void tick(float seconds = 0.1f)
    {
        countTriggerRunningUpdate();
        setFrameDelta(seconds);
        root()->OnAnimate(runState().getTimeMs());
    }
    // Names in the order of firing, with repeats, so that comparing the whole list checks order
    // and count together.
    std::vector<std::string> firedTriggers() const
    {
        std::vector<std::string> names;
        for (const FiredRun& r : runs)
            names.push_back(r.trigger);
        return names;
    }
};

// These helpers fill one field and leave the others at their defaults; the comparison picks the
// field by the kind it is given.
AttributeValue number(f32 x)
{
    AttributeValue v;
    v.number = x;
    return v;
}

AttributeValue vector(f32 x, f32 y, f32 z)
{
    AttributeValue v;
    v.vector3.set(x, y, z);
    return v;
}

AttributeValue text(const c8* t)
{
    AttributeValue v;
    v.text = t;
    return v;
}

TEST(AttributeCompareTest, ActionsByKind)
{
    struct Case
    {
        const char* what;
        s32 action;
        PropertyValueKind kind;
        AttributeValue c, v, s, e;
        bool pass;
    };
    // Used wherever a row does not need that operand.
    const AttributeValue none;
    // For 20..6 a value passes when it is at least 20 or below 6: 22 and 3 pass, 12 does not.
    // "Outside" is the exact opposite of "in", so 20 is outside 6..20 and 6 is not. "Greater"
    // means neither equal nor less, which is why a vector of the same length on another axis
    // passes, and so does a kind without relations.
    const Case cases[] = {
        // A reversed range wraps; the end is outside, the start inside.
        {"22 in 20..6", ACA_IN_RANGE, PVK_FLOAT, number(22), none, number(20), number(6), true},
        {"3 in 20..6", ACA_IN_RANGE, PVK_FLOAT, number(3), none, number(20), number(6), true},
        {"12 in 20..6", ACA_IN_RANGE, PVK_FLOAT, number(12), none, number(20), number(6), false},
        {"12 in 6..20", ACA_IN_RANGE, PVK_FLOAT, number(12), none, number(6), number(20), true},
        {"20 in 6..20", ACA_IN_RANGE, PVK_FLOAT, number(20), none, number(6), number(20), false},
        {"3 outside 6..20", ACA_OUTSIDE_RANGE, PVK_FLOAT, number(3), none, number(6), number(20), true},
        {"20 outside 6..20", ACA_OUTSIDE_RANGE, PVK_FLOAT, number(20), none, number(6), number(20), true},
        {"6 outside 6..20", ACA_OUTSIDE_RANGE, PVK_FLOAT, number(6), none, number(6), number(20), false},
        // Vectors: equal within a millionth per axis, ordered by length.
        {"longer vector", ACA_GREATER_THAN, PVK_VECTOR3D, vector(0, 3, 0), vector(1, 0, 0), none, none, true},
        {"same length, other axis", ACA_GREATER_THAN, PVK_VECTOR3D, vector(0, 1, 0), vector(1, 0, 0), none, none, true},
        {"within a millionth", ACA_GREATER_THAN, PVK_VECTOR3D, vector(1.0000005f, 0, 0), vector(1, 0, 0), none, none,
         false},
        {"shorter vector", ACA_GREATER_THAN, PVK_VECTOR3D, vector(0.5f, 0, 0), vector(1, 0, 0), none, none, false},
        {"vector equal", ACA_EQUAL_TO, PVK_VECTOR3D, vector(1.0000005f, 0, 0), vector(1, 0, 0), none, none, true},
        // Texts.
        {"contains empty", ACA_CONTAINS, PVK_STRING, text("Barrel"), text(""), none, none, false},
        {"contains", ACA_CONTAINS, PVK_STRING, text("Barrel"), text("rre"), none, none, true},
        {"does not contain empty", ACA_DOES_NOT_CONTAIN, PVK_STRING, text("Barrel"), text(""), none, none, true},
        {"within string", ACA_WITHIN_STRING, PVK_STRING, text("rre"), text("Barrel"), none, none, true},
        {"prefix first", ACA_LESS_THAN, PVK_STRING, text("Bar"), text("Barrel"), none, none, true},
        {"case matters", ACA_EQUAL_TO, PVK_STRING, text("barrel"), text("Barrel"), none, none, false},
        // A kind without relations: never equal, never less.
        {"rect greater", ACA_GREATER_THAN, PVK_RECT, none, none, none, none, true},
        {"rect equal", ACA_EQUAL_TO, PVK_RECT, none, none, none, none, false},
        {"rect in range", ACA_IN_RANGE, PVK_RECT, none, none, none, none, true},
        {"unknown action", 11, PVK_FLOAT, number(1), number(1), none, none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareAttributeValues(c.action, c.kind, c.c, c.v, c.s, c.e), c.pass) << c.what;
}

TEST_F(AttributeConditionTest, TagWatchFiresOnceForTheNamedObjectAndNeverPolls)
{
    SceneObject* barrel = addObject(nullptr, 41);
    SceneObject* crate = addObject(nullptr, 42);
    barrel->setName("Barrel");
    registerAll();
    TriggerObject* fire = addWatcher("Fire", "41", "Fire");
    // An empty tag makes the watch answer to any tag added to the object.
    addWatcher("Any", "41", "");
    EXPECT_TRUE(conditionOf(fire)->isTagWatch());
    EXPECT_EQ(ObjectAttributeCondition::watcherCount(true), 2u);

    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_TRUE(runs.empty()) << "a tag watch does not poll";

    barrel->setTags("Fire");
    // Watchers are told in the order in which they were added.
    ASSERT_EQ(firedTriggers(), (std::vector<std::string>{"Fire", "Any"}));
    EXPECT_EQ(runs[0].object, barrel);
    EXPECT_EQ(runs[1].storeValue, "Fire") << "the tag's name reaches StoreValue";

    runs.clear();
    // Only the tag that is new is reported; "Fire" is still there but does not fire its watch
    // again.
    barrel->addTags("Smoke");
    EXPECT_EQ(firedTriggers(), std::vector<std::string>{"Any"}) << "another tag only reaches the any-tag watch";
    EXPECT_EQ(runs[0].storeValue, "Smoke");

    runs.clear();
    crate->setTags("Fire");
    barrel->setTags("Fire, Smoke"); // nothing new
    EXPECT_TRUE(runs.empty()) << "unnamed objects and unchanged tags fire nothing";

    // A hidden trigger does not update, and hears no tags either.
    fire->setVisible(false);
    // Replaces the tags with one that is new. It reaches the any-tag watch, but would not have
    // matched "Fire" in any case.
    barrel->setTags("Ash");
    EXPECT_EQ(firedTriggers(), std::vector<std::string>{"Any"});

    // Objects named by a tag: the list is the one of the moment of the change.
    SceneObject* box = addTagged(nullptr, 43, "Crate");
    // The ids name whatever carries the tag "Crate". Object 43 got it before this watcher existed.
    addWatcher("Crates", "#@Crate", "Fire");
    runs.clear();
    // The object is not number 41, so the two older watches stay silent and just one name is
    // expected.
    box->addTags("Fire");
    ASSERT_EQ(firedTriggers(), std::vector<std::string>{"Crates"});
    EXPECT_EQ(runs[0].object, box);
}

TEST_F(AttributeConditionTest, RemovedTagsReachDoesNotContainAndReadsMoveBetweenLists)
{
    SceneObject* barrel = addObject(nullptr, 41);
    // Set before the watcher exists, so the only change it can hear is the removal.
    barrel->setTags("Wet");
    registerAll();
    TriggerObject* dry = addWatcher("Dry", "41", "Wet", "Does Not Contain");
    // The list is given as a sign: 1 for watchers of added tags, -1 for those of removed tags, 0
    // for neither. "Does Not Contain" can come true only when a tag goes away.
    EXPECT_EQ(conditionOf(dry)->getWatchList(), -1);
    barrel->setTags("");
    EXPECT_EQ(firedTriggers(), std::vector<std::string>{"Dry"});

    // A read that changes the action moves the watch; one that ends it leaves both lists.
    read(dry, watch("41", "Wet", "Contains"));
    EXPECT_EQ(conditionOf(dry)->getWatchList(), 1);
    // Moving to the other list must also take the watcher out of the old one, or it would be told
    // about both kinds of change.
    EXPECT_EQ(ObjectAttributeCondition::watcherCount(false), 0u);
    read(dry, watch("41", "Wet", "Contains", "Is Condition"));
    EXPECT_EQ(conditionOf(dry)->getWatchList(), 0);
    runs.clear();
    // Adds and then removes the tag, so an entry left in either list would show up.
    barrel->setTags("Wet");
    barrel->setTags("");
    EXPECT_TRUE(runs.empty()) << "a condition out of watch mode hears no tag changes";

    // Reads outside a run (editing, baking) never watch.
    m_runtime = false;
    // The same attributes that led to list 1 above now lead to none, since only the run state
    // differs.
    read(dry, watch("41", "Wet", "Contains"));
    EXPECT_EQ(conditionOf(dry)->getWatchList(), 0);
    // Put back so that the tear-down works under the same conditions as in other tests.
    m_runtime = true;
}

TEST_F(AttributeConditionTest, FiringsThatDestroyWatchersOrChangeTagsKeepTheWalkSound)
{
    SceneObject* barrel = addObject(nullptr, 41);
    registerAll();
    addWatcher("Self", "41", "Fire");
    addWatcher("Killer", "41", "Fire");
    TriggerObject* victim = addWatcher("Victim", "41", "Fire");
    addWatcher("Spreader", "41", "Fire");
    addWatcher("Smoke", "41", "Smoke");
    // Each branch changes the list of watchers or the tags while the list is being walked. The
    // walk therefore cannot rely on plain iterators or on the watcher still existing after its
    // firing.
    sideEffect = [&](TriggerObject* trigger) {
        const std::string name = trigger->getName();
        if (name == "Self")
            trigger->setTriggerCondition(CT_IMMEDIATELY); // destroys the condition being notified
        else if (name == "Killer" && victim) {
            // Victim was added after Killer, so the walk has not reached it yet and must skip it.
            // Its name is missing from the expected list for that reason.
            victim->remove(); // another watcher, later in the list, goes
            // Keeps the removed trigger from being touched again should Killer fire once more.
            victim = nullptr;
        } else if (name == "Spreader")
            barrel->addTags("Smoke"); // a nested change while the outer walk runs
    };
    barrel->setTags("Fire");
    // "Smoke" comes last because it is fired by the nested change that Spreader makes, after
    // Spreader itself was recorded.
    EXPECT_EQ(firedTriggers(), (std::vector<std::string>{"Self", "Killer", "Spreader", "Smoke"}));
    // Five were added. Self lost its condition and Victim was removed, which leaves Killer,
    // Spreader and Smoke.
    EXPECT_EQ(ObjectAttributeCondition::watcherCount(true), 3u);

    runs.clear();
    sideEffect = nullptr;
    // The tags must be emptied first: setting "Fire" on an object that still has it is no change
    // and would tell nobody.
    barrel->setTags("");
    barrel->setTags("Fire");
    EXPECT_EQ(firedTriggers(), (std::vector<std::string>{"Killer", "Spreader"}));
}

TEST_F(AttributeConditionTest, PollingRulesForFirstTestsAndEarlyFrames)
{
    auto* gauge = add<Gauge>(41);
    // Already above the 5 it is compared with, so the very first test passes.
    gauge->level = 7.f;
    SceneObject* barrel = addObject(nullptr, 42);
    barrel->setTags("Fire");
    registerAll();
    TriggerObject* rising = addTrigger("Rising", {{"AttributeAction", "On Condition"},
                                                  {"CompareObjectIDs", "41"},
                                                  {"CompareAction", "Greater Than"},
                                                  {"CompareAttributeName", "Level"},
                                                  {"CompareAttributeValue", "5"}});
    // Tags tested while the level starts count as always there; an object first tested later
    // counts at once.
    const Attributes tagged = {{"AttributeAction", "On Condition"}, {"CompareObjectIDs", "42"},
                               {"CompareAction", "Contains"},       {"CompareAttributeName", "Tags"},
                               {"CompareAttributeType", "string"},  {"CompareAttributeValue", "Fire"}};
    addTrigger("Early", tagged);
    // With the three counted in SetUp this makes eleven updates, which takes the level past its
    // early frames before "Late" is added.
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_TRUE(runs.empty()) << "a value that passes at its first test is not a change";
    EXPECT_FALSE(rising->isConditionMet());

    // Has the same attributes as "Early" and watches the same object; only the moment of its first
    // test differs, and that alone makes it fire.
    addTrigger("Late", tagged);
    tick();
    EXPECT_EQ(firedTriggers(), std::vector<std::string>{"Late"});

    runs.clear();
    // The value has to fail once before it can come true. The tick at 1 records the failure, and
    // the tick at 9 is then a change.
    gauge->level = 1.f;
    tick();
    gauge->level = 9.f;
    tick();
    EXPECT_EQ(firedTriggers(), std::vector<std::string>{"Rising"});
    EXPECT_TRUE(rising->isConditionMet());
    tick();
    EXPECT_FALSE(rising->isConditionMet()) << "met only on the update it came to pass";
}

TEST_F(AttributeConditionTest, PerObjectTimersWaitAndDropDestroyedObjects)
{
    auto* gauge = add<Gauge>(41);
    gauge->level = 8.f;
    registerAll();
    // Without "On Condition" the comparison holds for as long as the value passes, which is what a
    // waiting time needs.
    TriggerObject* trigger = addTrigger("Wait", {{"CompareObjectIDs", "41"},
                                                 {"CompareAction", "Greater Than"},
                                                 {"CompareAttributeName", "Level"},
                                                 {"CompareAttributeValue", "5"}});
    // The helper read() reaches only the condition, so the waiting time goes in through a full
    // write and read of the trigger.
    test::AttributeSetPtr set(createAttributeSet());
    trigger->serializeAttributes(set.get());
    set->addFloat("MinimumTimeUntilMet", 0.25f);
    trigger->deserializeAttributes(set.get());
    auto* condition = conditionOf(trigger);
    setFrameDelta(0.1f);
    // Each update adds 0.1 s: the times 0.1 and 0.2 are short of 0.25, while 0.3 and 0.4 have
    // passed it.
    const bool expected[] = {false, false, true, true};
    for (bool met : expected) {
        // The condition is updated directly and not through tick, so each pass adds exactly one
        // frame time.
        condition->update();
        EXPECT_EQ(condition->isMet(), met) << condition->timeOf(gauge);
    }
    // The timer goes on counting after the condition is met and does not stop at 0.25.
    EXPECT_NEAR(condition->timeOf(gauge), 0.4f, 1e-5f);
    gauge->level = 1.f;
    condition->update();
    EXPECT_FALSE(condition->isMet());
    // -1 means that the object has no timer, which differs from one that has just started.
    EXPECT_EQ(condition->timeOf(gauge), -1.f) << "a failing object starts again";

    gauge->level = 9.f;
    condition->update();
    // Starts again from one frame's time; the 0.4 s collected before the failure are lost.
    EXPECT_NEAR(condition->timeOf(gauge), 0.1f, 1e-5f);
    // Keeps the address so that the timer can still be asked for once the object is gone.
    const SceneObject* gone = gauge;
    gauge->remove(); // its timer is held by handle: never read again, dropped at the next update
    condition->update();
    EXPECT_FALSE(condition->isMet());
    EXPECT_EQ(condition->timeOf(gone), -1.f);
}

TEST_F(AttributeConditionTest, CompareVariableReplacesTheValueButNotTheRange)
{
    auto* gauge = add<Gauge>(41);
    gauge->level = 5.f;
    // The conditions below refer to the variable by its name, although the attribute is called an
    // id.
    addVariable(nullptr, 50, "Threshold", 5.f);
    registerAll();
    TriggerObject* equal = addTrigger("Equal", {{"CompareObjectIDs", "41"},
                                                {"CompareAction", "Equal To"},
                                                {"CompareAttributeName", "Level"},
                                                {"CompareAttributeValue", "9"},
                                                {"CompareValueVariableID", "Threshold"}});
    // "CompareAttributeValue" is the start of the range here. If the variable replaced it, the
    // range would be 5..3, which wraps and holds the level of 5, so the check for a failed
    // condition below would catch it.
    TriggerObject* range = addTrigger("Range", {{"CompareObjectIDs", "41"},
                                                {"CompareAction", "In Range"},
                                                {"CompareAttributeName", "Level"},
                                                {"CompareAttributeValue", "0"},
                                                {"CompareAttributeValueEnd", "3"},
                                                {"CompareValueVariableID", "Threshold"}});
    tick();
    EXPECT_TRUE(equal->isConditionMet()) << "compared with the variable's 5, not the literal 9";
    EXPECT_FALSE(range->isConditionMet()) << "a range keeps its own ends";
    // 2 lies within 0..3 but differs from the variable's 5, so both results turn round.
    gauge->level = 2.f;
    tick();
    EXPECT_FALSE(equal->isConditionMet());
    EXPECT_TRUE(range->isConditionMet());
}

TEST_F(AttributeConditionTest, CachedIndexMustStillNameTheAttribute)
{
    auto* narrow = add<Gauge>(41);
    auto* wide = add<WideGauge>(42);
    add<BareMarker>(43);
    narrow->level = 1.f;
    wide->level = 5.f; // its "Other" sits where the gauge keeps "Level"
    registerAll();
    // The gauge comes first in the ids, so the index of "Level" is learnt from it and then tried
    // on the two others. One passing object is enough to meet the condition.
    TriggerObject* trigger = addTrigger("Level", {{"CompareObjectIDs", "41|42|43"},
                                                  {"CompareAction", "Equal To"},
                                                  {"CompareAttributeName", "Level"},
                                                  {"CompareAttributeValue", "5"}});
    // The gauge fails with 1. The wide one passes only if "Level" is found by name, since the
    // gauge's index leads to "Other", which is 0.
    tick();
    EXPECT_TRUE(trigger->isConditionMet());
    // The values now sit the other way round: a stale index would read the 5 in "Other" and pass,
    // while the real "Level" is 4.
    wide->level = 4.f;
    wide->other = 5.f;
    tick();
    EXPECT_FALSE(trigger->isConditionMet()) << "the same type's index named another attribute";
}

TEST_F(AttributeConditionTest, BranchesTestTheParentsObjectOnce)
{
    auto* gauge = add<Gauge>(41);
    gauge->level = 8.f;
    registerAll();
    // Names no object ids, so the object handed down by the parent is the only one there is to
    // test.
    TriggerObject* trigger = addTrigger("Branch", {{"ApplyEventPerObject", "true"},
                                                   {"CompareAction", "Greater Than"},
                                                   {"CompareAttributeName", "Level"},
                                                   {"CompareAttributeValue", "5"}});
    Condition* condition = trigger->getCondition();
    // Does by hand what a firing parent would do for its branch.
    condition->setObjectFromParent(gauge);
    condition->update();
    EXPECT_TRUE(condition->isMet());
    ASSERT_EQ(runs.size(), 1u) << "the parent's object is queued once";
    EXPECT_EQ(runs[0].object, gauge);

    runs.clear();
    gauge->level = 2.f;
    condition->update();
    EXPECT_FALSE(condition->isMet()) << "without ids of its own the branch follows the parent's object";
    EXPECT_TRUE(runs.empty());
    // The condition still remembers the object when it is destroyed, so the next update has to
    // notice that it is gone and must not read it.
    gauge->remove();
    condition->update();
    EXPECT_FALSE(condition->isMet());
}

TEST_F(AttributeConditionTest, BranchWithUseObjectFromParentTestsTheFiringsObject)
{
    auto* high = add<Gauge>(41);
    auto* low = add<Gauge>(42);
    high->level = 8.f;
    low->level = 2.f;
    TriggerObject* parent = addTrigger("Parent", {});
    // The parent then runs only when the test calls it, so no update adds a run in between.
    parent->setTriggerCondition(CT_MANUAL_ACTIVATION_ONLY);
    // Being a child of the parent trigger is what makes the branch run with each of its firings.
    auto* branch = new ConditionalTrigger(parent, smgr(), 9);
    branch->drop();
    branch->setName("Branch");
    branch->setTriggerCondition(CT_OBJECT_ATTRIBUTE);
    branch->setOnTriggerEvent(AT_SEND_EVENT);
    // The flag belongs to the trigger and the comparison to its condition, so both go through one
    // full write and read of the branch.
    test::AttributeSetPtr set(createAttributeSet());
    branch->serializeAttributes(set.get());
    set->setAttribute("UseObjectFromParent", true);
    // Written as an enumeration with its table of names, the form the attribute has in the written
    // set.
    set->setAttribute("CompareAction", "Greater Than", attributeCompareLiterals);
    set->setAttribute("CompareAttributeName", "Level");
    set->setAttribute("CompareAttributeValue", 5.f);
    branch->deserializeAttributes(set.get());
    ASSERT_TRUE(branch->getUseObjectFromParent());

    // Fires the parent for one object and tells whether the branch ran. The parent records a run
    // of its own, so the name has to be looked for; a list that is not empty proves nothing.
    const auto fire = [&](SceneObject* object) {
        runs.clear();
        TriggerEventInfo event;
        event.triggeringObject = object;
        parent->runTriggerEvent(event);
        const std::vector<std::string> fired = firedTriggers();
        return std::find(fired.begin(), fired.end(), "Branch") != fired.end();
    };
    EXPECT_TRUE(fire(high));
    EXPECT_FALSE(fire(low));
    // Fired for the passing object once more, so that the null firing after it has a good object
    // it could wrongly reuse.
    EXPECT_TRUE(fire(high));
    EXPECT_FALSE(fire(nullptr)) << "a firing without an object does not reuse the last one";
}

TEST_F(AttributeConditionTest, AttributesRoundTripAndRefuseNonFiniteValues)
{
    // The type says float but the category is Material, and the category wins. Otherwise "red"
    // would be read as a number and lost.
    TriggerObject* trigger = addTrigger("Glow", {{"CompareAttributeCategory", "Material"},
                                                 {"CompareAttributeIndex", "2"},
                                                 {"CompareAttributeName", "Diffuse"},
                                                 {"CompareAttributeType", "float"},
                                                 {"CompareAttributeValue", "red"}});
    ObjectAttributeCondition* condition = conditionOf(trigger);
    EXPECT_EQ(condition->getAttributeType(), PVK_STRING) << "material values compare as text";
    test::AttributeSetPtr out(createAttributeSet());
    condition->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(std::string(out->getAttributeAsString("CompareAttributeValue").c_str()), "red");
    EXPECT_EQ(out->getAttributeAsInt("CompareAttributeIndex"), 2);
    // Neither a type that follows from the category nor a variable that was never set is written.
    EXPECT_FALSE(out->existsAttribute("CompareAttributeType"));
    EXPECT_FALSE(out->existsAttribute("CompareValueVariableID"));

    // The clone belongs to the caller, who has to delete it; the trigger is passed as its owner
    // but does not hold it.
    std::unique_ptr<Condition> copy(condition->clone(trigger));
    auto* copied = dynamic_cast<ObjectAttributeCondition*>(copy.get());
    EXPECT_EQ(copied->getAttributeCategory(), AC_MATERIAL);
    EXPECT_EQ(std::string(copied->getCompareValue().text.c_str()), "red");
    // The category may also come as a number: 2 is a valid index, while -1 and 7 lie outside the
    // list and fall back to the scene node.
    for (const auto& [given, category] : {std::pair{"2", AC_ANIMATOR}, {"-1", AC_SCENE_NODE}, {"7", AC_SCENE_NODE}}) {
        read(trigger, {{"CompareAttributeCategory", given}});
        EXPECT_EQ(condition->getAttributeCategory(), category) << given;
    }

    TriggerObject* speed = addTrigger("Speed", {{"CompareAttributeName", "Level"}, {"CompareAttributeValue", "3"}});
    for (f32 bad : {NAN, INFINITY}) {
        // The values go in as real floats, not through the string helper, so the check for finite
        // numbers is tested and not the parsing of text.
        test::AttributeSetPtr in(createAttributeSet());
        in->addString("CompareAttributeName", "Level");
        in->addFloat("CompareAttributeValue", bad);
        speed->getCondition()->deserializeAttributes(in.get(), nullptr);
        // A refused value leaves the earlier 3 in place; it is not replaced by 0.
        EXPECT_EQ(conditionOf(speed)->getCompareValue().number, 3.f);
    }
    bool logged = false;
    // Both words have to be in the same line, since each of them could turn up alone in some other
    // message.
    for (const std::string& line : log())
        logged =
            logged
            || (line.find("Speed") != std::string::npos && line.find("CompareAttributeValue") != std::string::npos);
    EXPECT_TRUE(logged) << "the refusal names the trigger and the attribute";
}

} // namespace
