/*
 * Checks ChangeAttributeAction from the outside: a test describes an action as name and value
 * texts, has it built for an owner object, fires it with an event and reads the target's
 * properties back. The fixture puts a hook into the scene services that serves definition files
 * from a map in memory, so tests of definition values touch no disk. Objects are created first and
 * registered with registerAll, and the actions that refer to them are built after that. Tests then
 * cover how values are combined, where they come from, which objects, materials or animators
 * receive them, tweening, logging, writing out and allocation counts.
 */
#include "animators/AttributeAnimator.h"
#include "animators/Easing.h"
#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "triggers/ChangeAttributeAction.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include "CountingNew.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

// The same text form serves in both directions: tests pass it in as "ObjectIDs" or
// "SourceVariableID", and compare it with an "ObjectID" property read back from a target.
std::string refText(SceneObject* object) { return test::referenceText(object); }

// Holds the owner that actions are built for and the in-memory definitions behind the scene
// services hook. The hook captures this fixture, so it must not outlive the test; TearDown clears
// it.
class ChangeAttributeTest : public test::TriggerTestLevel
{
protected:
    // The base level is set up first because addObject needs it. The trigger types are registered
    // before a test asks for an AT_CHANGE_ATTRIBUTE action by type.
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        owner = addObject(nullptr, 1);
        sceneServices().getDefinitionAttributes = [this](const c8* path) -> io::IAttributes* {
            // Counted before the lookup, so a request for an unknown path, which returns null,
            // counts as a load too. The pointer returned for a known path still belongs to the
            // definitions map.
            ++definitionLoads;
            auto found = definitions.find(path);
            return found == definitions.end() ? nullptr : found->second.get();
        };
    }
    // Undoes the global state before the base level goes away. The hook would otherwise keep a
    // pointer to a destroyed fixture, and the logging flag would stay on for later tests if a test
    // ended before switching it off itself.
    void TearDown() override
    {
        sceneServices().getDefinitionAttributes = nullptr;
        triggerLoggingEnabled = false;
        TriggerTestLevel::TearDown();
    }

    // Builds the action from its texts for whatever object owner points to at the time of the
    // call, so a test that replaces owner must do so first. The result is handed over from the
    // base pointer to a pointer of the concrete type, which gives tests access to getters such as
    // getTargetCount and getEaseCurve.
    std::unique_ptr<ChangeAttributeAction> changeAttribute(test::TextAttributes attributes)
    {
        std::unique_ptr<Action> action = test::actionFromText(AT_CHANGE_ATTRIBUTE, owner, attributes);
        return std::unique_ptr<ChangeAttributeAction>(dynamic_cast<ChangeAttributeAction*>(action.release()));
    }
    // Runs the action with a fresh event in which at most the triggering object is filled in. A
    // test that needs another event field, such as otherObject, has to build the event itself.
    static void fire(Action& action, SceneObject* triggering = nullptr)
    {
        TriggerEventInfo event;
        event.triggeringObject = triggering; // stands in for a physics object
        action.execute(event);
    }
    // A definition whose attributes are strings, in order.
    void addDefinition(const char* path, std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        SetPtr set(createAttributeSet());
        // Insertion order matters to callers: the random definition test relies on the first
        // attribute being the one that is never drawn.
        for (const auto& [name, value] : attributes)
            set->addString(name, value);
        definitions[path] = std::move(set);
    }

    // Replaced by a child of a class object in the test of class definitions, since that source is
    // looked up from the owner.
    SceneObject* owner = nullptr;
    // Keyed by the exact path text an action asks for; a path spelled differently is not found.
    std::map<std::string, SetPtr> definitions;
    int definitionLoads = 0;
};

// Each case puts a known value into the property, fires once and compares the text of the result.
// Subtract takes the action's value from the property, not the reverse: 1 minus 2.5 gives -1.5.
// Prepend puts the action's text in front, so "Old" and "Door" become "OldDoor".
TEST_F(ChangeAttributeTest, ModesCombineTheValueWithTheBoundProperty)
{
    struct Case
    {
        const char* mode;
        const char* name;
        const char* type;
        const char* value;
        const char* before;
        const char* expected;
    } cases[] = {
        {"Set Value", "VariableValue", "float", "2.5", "1", "2.5"},
        {"Add", "VariableValue", "float", "2.5", "1", "3.5"},
        {"Subtract", "VariableValue", "float", "2.5", "1", "-1.5"},
        {"Add", "Position", "vector3d", "1, 2, 3", "1, 1, 1", "2.000000, 3.000000, 4.000000"},
        {"Prepend", "Name", "string", "Old", "Door", "OldDoor"},
        {"Add", "Tags", "string", "Red", "Blue, Red", "Blue, Red"}, // a tag list gains no repeat
    };
    VariableObject* target = addVariable(nullptr, 10, "Target", 0.f);
    registerAll();
    for (const Case& c : cases) {
        SetPtr out(createAttributeSet());
        // All cases share one target, so its attributes are written out, the tested one is
        // replaced by the case's starting text, and the set is read back in. Without this a case
        // would start from the result of the one before.
        target->serializeAttributes(out.get());
        out->setAttribute(c.name, c.before);
        target->deserializeAttributes(out.get());
        auto action = changeAttribute({{"ObjectIDs", refText(target)},
                                       {"ChangeAttributeAction", c.mode},
                                       {"AttributeName", c.name},
                                       {"AttributeType", c.type},
                                       {"AttributeValue", c.value}});
        fire(*action);
        out->clear();
        target->serializeAttributes(out.get());
        // Compares just as many characters as the expected text has, because a float is written
        // with six decimals: "3.5" has to match "3.500000".
        EXPECT_EQ(std::string(out->getAttributeAsString(c.name).c_str()).substr(0, std::strlen(c.expected)), c.expected)
            << c.mode << " " << c.name;
    }
}

// Three actions fire in turn on the same two objects, so later expectations build on earlier
// results: "Hit" on the triggering object comes from the first firing and must survive the second.
TEST_F(ChangeAttributeTest, TheTriggeringObjectJoinsTheTargetsUnlessADefinitionNamesThem)
{
    SceneObject* named = addObject(nullptr, 5);
    SceneObject* triggering = addObject(nullptr, 6);
    triggering->setName("Ball");
    // The parent holds its own reference to a new node, so the creating reference is dropped at
    // once and the pointer stays usable while the node is in the scene.
    auto* lamp = new ClassObject(root(), smgr(), 20);
    lamp->drop();
    auto* data = new DataObject(lamp, smgr(), 9100);
    data->drop();
    addDefinition("Content/Data/Lamp.xml", {{"Type", "Lamp"}, {"Label", "Lit"}});
    data->setDefinitionPath("Content/Data/Lamp.xml");
    // The owner now sits under the lamp, whose data object carries the definition path. That is
    // the chain by which "Class Definition" finds "Label" and its value "Lit". It has to be in
    // place before the actions below are built.
    owner = addObject(lamp, 21);
    registerAll();
    lamp->rebuildRegistry();

    // An empty ObjectIDs text changes the triggering object only.
    auto literal = changeAttribute({{"AttributeName", "Name"}, {"AttributeType", "string"}, {"AttributeValue", "Hit"}});
    fire(*literal, triggering);
    EXPECT_STREQ(triggering->getName(), "Hit");
    EXPECT_STREQ(named->getName(), "");

    // From the owner's class definition with ObjectIDs set: the triggering object stays out.
    auto fromClass = changeAttribute({{"ObjectIDs", refText(named)},
                                      {"AttributeName", "Name"},
                                      {"AttributeType", "string"},
                                      {"ValueSource", "Class Definition"},
                                      {"DefinitionAttribute", "Label"}});
    fire(*fromClass, triggering);
    EXPECT_STREQ(named->getName(), "Lit");
    EXPECT_STREQ(triggering->getName(), "Hit");
    // The count stays at the one object named in ObjectIDs even after a firing that carried a
    // triggering object.
    EXPECT_EQ(fromClass->getTargetCount(), 1u);

    // A missing definition attribute empties the value.
    auto missing = changeAttribute({{"ObjectIDs", refText(named)},
                                    {"AttributeName", "Name"},
                                    {"AttributeType", "string"},
                                    {"ValueSource", "Class Definition"},
                                    {"DefinitionAttribute", "Nope"}});
    // The name was "Lit" before this firing, so an empty name shows that the empty value was
    // really written and the old one not kept.
    fire(*missing);
    EXPECT_STREQ(named->getName(), "");
}

// ObjectIDs holds the bare name of a list variable here, not a reference text. The action then
// changes the objects in the list instead of the variable, so both lamps end up with the name
// "On".
TEST_F(ChangeAttributeTest, AnObjectListVariableNamedPlainlySuppliesTheTargets)
{
    SceneObject* a = addObject(nullptr, 5);
    SceneObject* b = addObject(nullptr, 6);
    VariableObject* list = addVariable(nullptr, 10, "Lamps", 0.f);
    // The variable is made an object list that may hold several entries before the two objects are
    // stored in it.
    list->setVariableType(VT_OBJECT_ID);
    list->setAllowMultiple(true);
    registerAll();
    m_level.addObject(list);
    list->setObjectListValue({a, b});
    auto action = changeAttribute(
        {{"ObjectIDs", "Lamps"}, {"AttributeName", "Name"}, {"AttributeType", "string"}, {"AttributeValue", "On"}});
    fire(*action);
    EXPECT_STREQ(a->getName(), "On");
    EXPECT_STREQ(b->getName(), "On");
}

TEST_F(ChangeAttributeTest, AnEmptyReferenceNamesTheSecondObjectOrTheFirstTarget)
{
    VariableObject* target = addVariable(nullptr, 10, "Target", 0.f);
    SceneObject* crate = addObject(nullptr, 40);
    registerAll();
    // A property that cannot be found reads as "(none)", so the comparison fails with a readable
    // text instead of using an empty reference.
    auto readBack = [&] {
        const PropertyRef objectId = target->getAttribute("ObjectID");
        return objectId ? std::string(objectId.getString().c_str()) : std::string("(none)");
    };
    // No AttributeValue is given, which is the empty reference under test.
    auto action =
        changeAttribute({{"ObjectIDs", refText(target)}, {"AttributeName", "ObjectID"}, {"AttributeType", "ids"}});
    // The collision's second object, when the event carries one.
    TriggerEventInfo event;
    // Set by hand because fire only fills in the triggering object.
    event.otherObject = crate;
    action->execute(event);
    EXPECT_EQ(readBack(), refText(crate));
    // Otherwise the first target itself.
    fire(*action);
    // The property still held the crate from the first firing, so reading the target here proves
    // that the second firing wrote a new value.
    EXPECT_EQ(readBack(), refText(target));
}

// A name made of digits is the weight of its value and another name weighs 1. In Colours.xml the
// first attribute is left out, which leaves 2 for "Two", 1 for "Blue" and 1 for "One". Of 4000
// draws about 2000, 1000 and 1000 are expected.
TEST_F(ChangeAttributeTest, RandomDefinitionsWeighDigitNamesAndNeverPickTheFirstAttribute)
{
    SceneObject* target = addObject(nullptr, 5);
    registerAll();
    addDefinition("Content/Data/Colours.xml", {{"3", "Never"}, {"2", "Two"}, {"Blue", "Blue"}, {"1", "One"}});
    auto action = changeAttribute({{"ObjectIDs", refText(target)},
                                   {"AttributeName", "Name"},
                                   {"AttributeType", "string"},
                                   {"ValueSource", "Random Definition"},
                                   {"DefinitionPath", "Content/Data/Colours.xml"}});
    EXPECT_EQ(definitionLoads, 1) << "the definition is cached when the action is read";
    // A fixed seed makes the draws repeatable, so the counts checked below do not vary between
    // runs.
    seedRandom(7);
    std::map<std::string, int> picks;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        fire(*action);
        ++picks[target->getName()];
    }
    EXPECT_EQ(picks.count("Never"), 0u);
    // The margin is 200 draws either way. The standard deviation is about 32 for "Two" and 27 for
    // the others, so a correct weighting stays well inside it, while equal weights, about 1333
    // each, would fail.
    EXPECT_NEAR(picks["Two"], draws / 2, draws / 20);
    EXPECT_NEAR(picks["Blue"], draws / 4, draws / 20);
    EXPECT_NEAR(picks["One"], draws / 4, draws / 20);

    // A huge digit name is a weight, not a list: it saturates and still draws at once; a "0"
    // name is never picked.
    addDefinition("Content/Data/Huge.xml", {{"x", ""}, {"4000000000", "Huge"}, {"99999999999", "Huger"}, {"0", "Z"}});
    // 4000000000 is too large for a signed 32-bit number and 99999999999 for an unsigned one. The
    // first attribute "x" takes the place that is never drawn, so the two large names and "0" are
    // the ones considered.
    auto huge = changeAttribute({{"ObjectIDs", refText(target)},
                                 {"AttributeName", "Name"},
                                 {"AttributeType", "string"},
                                 {"ValueSource", "Random Definition"},
                                 {"DefinitionPath", "Content/Data/Huge.xml"}});
    for (int i = 0; i < 50; ++i) {
        fire(*huge);
        EXPECT_STRNE(target->getName(), "Z");
    }

    // No candidate, or a path outside the content folder: the value stays.
    target->setName("Kept");
    // A single attribute is also the first one, so this definition has nothing to draw from.
    addDefinition("Content/Data/One.xml", {{"Only", "Gone"}});
    for (const char* path : {"Content/Data/One.xml", "../Content/Data/Colours.xml", "/etc/Colours.xml"}) {
        // The action's literal text is the same as the target's name, so "Kept" is expected
        // whether the firing writes the unchanged value or writes nothing.
        auto none = changeAttribute({{"ObjectIDs", refText(target)},
                                     {"AttributeName", "Name"},
                                     {"AttributeType", "string"},
                                     {"ValueSource", "Random Definition"},
                                     {"DefinitionPath", path},
                                     {"AttributeValue", "Kept"}});
        fire(*none);
        EXPECT_STREQ(target->getName(), "Kept") << path;
    }
}

// The three steps share one target and follow on from each other: a duration of 0 puts it at 1, 2,
// 3 without an animator, the tween starts from there, and the final Set has to end that tween.
TEST_F(ChangeAttributeTest, InterpolateTweensWithTheCurveOrSetsAtOnceForZero)
{
    SceneObject* target = addObject(nullptr, 5);
    registerAll();
    auto instant = changeAttribute({{"ObjectIDs", refText(target)},
                                    {"ChangeAttributeAction", "Interpolate Value"},
                                    {"AttributeName", "Position"},
                                    {"AttributeType", "vector3d"},
                                    {"AttributeValue", "1, 2, 3"},
                                    {"InterpolationDuration", "0"}});
    fire(*instant);
    EXPECT_EQ(target->getPosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_TRUE(target->getAnimators().empty());

    // An older file's "EaseInOut" picks the cubic curve.
    auto tween = changeAttribute({{"ObjectIDs", refText(target)},
                                  {"ChangeAttributeAction", "Interpolate Value"},
                                  {"AttributeName", "Position"},
                                  {"AttributeType", "vector3d"},
                                  {"AttributeValue", "5, 2, 3"},
                                  {"InterpolationDuration", "2"},
                                  {"EaseInOut", "true"},
                                  {"EaseType", "Ease Out"}});
    // No "EaseCurve" is given, so the curve comes from "EaseInOut" alone, while "EaseType" is
    // still taken as written.
    EXPECT_EQ(tween->getEaseCurve(), EASE_CUBIC);
    fire(*tween);
    // Must hold before the next line, which reads the first entry of the animator list.
    ASSERT_EQ(target->getAnimators().size(), 1u);
    auto* animator = dynamic_cast<AttributeAnimator*>(*target->getAnimators().begin());
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->getID(), AttributeAnimator::kScriptTweenId);
    test::AttributeSetPtr eased(createAttributeSet());
    // The curve and ease type are checked through the animator's written attributes, which shows
    // that the action passed its settings on to the tween.
    animator->serializeAttributes(eased.get());
    EXPECT_STREQ(eased->getAttributeAsString("EaseCurve").c_str(), "Cubic");
    EXPECT_STREQ(eased->getAttributeAsString("EaseType").c_str(), "Ease Out");

    // A Set overrides the tween in progress.
    auto set = changeAttribute({{"ObjectIDs", refText(target)},
                                {"AttributeName", "Position"},
                                {"AttributeType", "vector3d"},
                                {"AttributeValue", "0, 0, 9"}});
    fire(*set);
    // A tween left in the list could move the target away from 0, 0, 9 on a later update, so the
    // position alone would not be proof enough.
    EXPECT_TRUE(target->getAnimators().empty());
    EXPECT_EQ(target->getPosition(), core::vector3df(0.f, 0.f, 9.f));
}

// A scene object with two materials of its own.
class TwoMaterials : public SceneObject
{
public:
    TwoMaterials(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : SceneObject(parent, manager, id) {}
    u32 getMaterialCount() const override { return 2; }
    // An index out of range yields the first material. An action that did not compare its index
    // with getMaterialCount would therefore colour material 0 for index 5, and the case expecting
    // no change would catch it.
    video::SMaterial& getMaterial(u32 i) override { return m_materials[i < 2 ? i : 0]; }

private:
    video::SMaterial m_materials[2];
};

// Index -1 addresses all materials, 1 the second alone, and 5 lies past the end and changes
// nothing. The "Add" case expects the exact colour given, not a sum with the old one.
TEST_F(ChangeAttributeTest, MaterialFieldsChangeByIndexWhateverTheMode)
{
    struct Case
    {
        const char* index;
        const char* mode;
        bool first, second;
    } cases[] = {
        {"-1", "Set Value", true, true},
        {"1", "Add", false, true}, // materials are always set
        {"5", "Set Value", false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new object, so a colour set by an earlier case cannot be mistaken for a
        // result. The id 5 is used again, which is why the object is removed at the end of the
        // loop and registerAll runs for each new one.
        auto* lamp = new TwoMaterials(root(), smgr(), 5);
        lamp->drop();
        registerAll();
        auto action = changeAttribute({{"ObjectIDs", refText(lamp)},
                                       {"ChangeAttributeAction", c.mode},
                                       {"AttributeCategory", "Material"},
                                       {"AttributeIndex", c.index},
                                       {"AttributeName", "Diffuse"},
                                       {"AttributeValue", "ff102030"}});
        fire(*action);
        // The eight hex digits are alpha, red, green and blue, so the text "ff102030" is an opaque
        // colour equal to this number.
        const video::SColor set(0xff102030);
        EXPECT_EQ(lamp->getMaterial(0).DiffuseColor == set, c.first) << c.index;
        EXPECT_EQ(lamp->getMaterial(1).DiffuseColor == set, c.second) << c.index;
        lamp->remove();
    }
}

// For animators, AttributeIndex is matched against the animator's id and not its place in the
// list. Three animators have the ids 4, 4 and 8, so index 4 must switch off the first two,
// although no list position 4 exists.
TEST_F(ChangeAttributeTest, AnimatorFieldsChangeOnEveryAnimatorWithTheId)
{
    SceneObject* target = addObject(nullptr, 5);
    registerAll();
    AttributeAnimator* chosen[2];
    for (s32 i = 0; i < 3; ++i) {
        auto* animator = new AttributeAnimator(target);
        animator->setID(i < 2 ? 4 : 8);
        animator->setEnabled(true);
        target->addAnimator(animator);
        // The target keeps its own reference once the animator is added, so the pointers stored in
        // chosen stay valid.
        animator->drop();
        if (i < 2)
            chosen[i] = animator;
    }
    auto action = changeAttribute({{"ObjectIDs", refText(target)},
                                   {"AttributeCategory", "Animator"},
                                   {"AttributeIndex", "4"},
                                   {"AttributeName", "Enabled"},
                                   {"AttributeValue", "false"}});
    fire(*action);
    int enabled = 0;
    for (scene::ISceneNodeAnimator* animator : target->getAnimators())
        enabled += dynamic_cast<AttributeAnimator*>(animator)->isEnabled() ? 1 : 0;
    // The one left enabled is the animator with id 8.
    EXPECT_EQ(enabled, 1);
    EXPECT_FALSE(chosen[0]->isEnabled());
    EXPECT_FALSE(chosen[1]->isEnabled());
}

// The first part checks how numbers appear in the log, the second how a colour variable supplies
// the value. AttributeType is left out throughout, so the actions work from the name of the
// property alone.
TEST_F(ChangeAttributeTest, ValuesFromAVariableAndTheirLogLines)
{
    VariableObject* target = addVariable(nullptr, 10, "Target", 0.f);
    VariableObject* source = addVariable(nullptr, 11, "Source", 0.f);
    registerAll();
    struct Case
    {
        // The nearest float to 1.05 lies slightly below it, so one decimal gives 1.0 and not 1.1.
        float value;
        const char* logged;
    } cases[] = {{0.25f, "VariableValue: 0.250"}, {2.f, "VariableValue: 2.0"}, {1.05f, "VariableValue: 1.0"}};
    triggerLoggingEnabled = true;
    for (const Case& c : cases) {
        auto action = changeAttribute({{"ObjectIDs", refText(target)},
                                       {"AttributeName", "VariableValue"},
                                       {"AttributeValue", std::to_string(c.value)}});
        // Capturing starts after the action is built, so the text searched below was printed by
        // the firing itself.
        testing::internal::CaptureStdout();
        fire(*action);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        // The log names the target by its name and id, joined with an underscore.
        EXPECT_NE(out.find("Target_10"), std::string::npos) << out;
    }
    triggerLoggingEnabled = false;

    // A variable source overrides "ValueSource"; its colour packs with rounded channels.
    source->setVariableType(VT_COLOR);
    source->setColorValue(video::SColorf(0.5f, 0.25f, 1.f, 1.f));
    auto fromVariable = changeAttribute({{"ObjectIDs", refText(target)},
                                         {"AttributeName", "VariableValue"},
                                         {"ValueSource", "Literal Value"},
                                         {"SourceVariableID", refText(source)}});
    // Checked before firing: the variable already wins over the "Literal Value" text when the
    // action is read.
    EXPECT_EQ(fromVariable->getValueSource(), CS_VARIABLE);
    fire(*fromVariable);
    // The channels are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and
    // so 64. Cutting off the fraction would give 127 and 63. SColor takes alpha first, while
    // SColorf takes it last.
    EXPECT_EQ(fromVariable->getValue().packedColour, video::SColor(255, 128, 64, 255));
}

// Writes an action out, clones it and writes the clone, then compares the two sets entry by entry.
// Because entries are paired by position, their order has to match as well as their texts.
TEST_F(ChangeAttributeTest, WhatIsWrittenReadsBackTheSame)
{
    SceneObject* target = addObject(nullptr, 5);
    registerAll();
    auto action = changeAttribute({{"ObjectIDs", refText(target)},
                                   {"ChangeAttributeAction", "Interpolate Value"},
                                   {"AttributeName", "Position"},
                                   {"AttributeType", "vector3d"},
                                   {"AttributeValue", "1, 2, 3"},
                                   {"InterpolationDuration", "0.5"},
                                   {"EaseCurve", "Bounce"},
                                   {"EaseType", "Ease Out"}});
    SetPtr first(createAttributeSet());
    action->serializeAttributes(first.get(), nullptr);
    std::unique_ptr<Action> copy(action->clone(owner));
    SetPtr second(createAttributeSet());
    copy->serializeAttributes(second.get(), nullptr);
    // Stops the test when the counts differ, since the loop below uses one index for both sets.
    ASSERT_EQ(first->getAttributeCount(), second->getAttributeCount());
    for (u32 i = 0; i < first->getAttributeCount(); ++i)
        EXPECT_EQ(first->getValueText(static_cast<s32>(i)), second->getValueText(static_cast<s32>(i)))
            << first->getAttributeName(static_cast<s32>(i));
    EXPECT_STREQ(first->getAttributeAsString("EaseCurve").c_str(), "Bounce");
    // An index and a definition path play no part in this action, and they are left out of what is
    // written.
    EXPECT_FALSE(first->existsAttribute("AttributeIndex"));
    EXPECT_FALSE(first->existsAttribute("DefinitionPath"));
}

// A trigger that fires on a timer (a creature's mood set again and again) changes its target
// without allocating once it has fired. A literal text is read at load, and the firing's lists
// are shared: another action of the kind with a text, on its first firing, allocates nothing
// either (one without names its first target, which it reads at its first firing).
TEST_F(ChangeAttributeTest, FiringAgainAllocatesNothing)
{
    // The counts mean something only in a build that counts allocations; elsewhere the test is
    // skipped.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    struct Case
    {
        const char* mode;
        const char* name;
        const char* type;
        const char* value;
        const char* expected;
        // True where a second action of the same kind must not allocate on its very first firing
        // either. For the two float cases that first firing is not checked.
        bool firstFiringToo;
    } cases[] = {
        {"Set Value", "VariableValue", "float", "2.5", "2.500000", false},
        {"Add", "VariableValue", "float", "1", "5.500000", false},
        {"Set Value", "Name", "string", "Content/Emoji/Scared.png", "Content/Emoji/Scared.png", true},
    };
    VariableObject* target = addVariable(nullptr, 10, "Target", 0.f);
    registerAll();
    SetPtr out(createAttributeSet());
    for (const Case& c : cases) {
        const test::TextAttributes attributes = {{"ObjectIDs", refText(target)},
                                                 {"ChangeAttributeAction", c.mode},
                                                 {"AttributeName", c.name},
                                                 {"AttributeType", c.type},
                                                 {"AttributeValue", c.value}};
        auto action = changeAttribute(attributes);
        // Both actions are built before any counting starts, so what their construction allocates
        // is not held against the firings.
        auto another = changeAttribute(attributes);
        // This first firing is left out of the count, because it may still allocate what later
        // firings use again.
        fire(*action);
        std::size_t before = countedAllocations();
        fire(*action);
        EXPECT_EQ(countedAllocations() - before, 0u) << c.mode << " " << c.name;
        before = countedAllocations();
        fire(*another);
        if (c.firstFiringToo)
            EXPECT_EQ(countedAllocations() - before, 0u) << c.mode << " " << c.name << ", another action";
        out->clear();
        // Reading the result back comes after the last count, so allocations made by writing
        // attributes do not disturb it.
        target->serializeAttributes(out.get());
        EXPECT_STREQ(out->getAttributeAsString(c.name).c_str(), c.expected) << c.mode << " " << c.name;
    }
}

} // namespace
