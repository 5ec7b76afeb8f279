/*
 * Checks the actions that change level variables and saved game attributes. A test registers its
 * objects, builds an action through the factory from name and text pairs, runs it with fire() and
 * reads the result from the variable or from the save set. Targets are given as reference text, so
 * registerAll() comes before the actions that look them up. The second fixture builds on the first
 * and answers the save services from its own fields, which lets a test see the category asked for
 * and the saving state during the write.
 */
#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ObjectReference.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"
#include "triggers/ValueActions.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

std::string refText(SceneObject* object) { return test::referenceText(object); }

// The temporary narrow string lives until the return value has been copied from it, so no pointer
// to it escapes.
std::string narrow(const wchar_t* text) { return core::stringc(text).c_str(); }

class ValueActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        // Registers the real types, so createAction() returns the classes under test.
        registerTriggerTypes();
        owner = addObject(nullptr, 1);
    }

    VariableObject* variable(s32 id, s32 type)
    {
        VariableObject* v = addVariable(nullptr, id, ("V" + std::to_string(id)).c_str(), 0.f);
        v->setVariableType(type);
        return v;
    }

    // A Change Variable action on the owner, read from attributes as a level file gives them.
    std::unique_ptr<Action> changeVariable(test::TextAttributes attributes)
    {
        // The owner is read at the time of the call, so a test that wants another owner must
        // replace the field first.
        return test::actionFromText(AT_CHANGE_VARIABLE, owner, attributes);
    }

    void fire(Action& action, SceneObject* triggering = nullptr)
    {
        TriggerEventInfo event;
        event.triggeringObject = triggering; // stands in for a physics object
        action.execute(event);
    }

    SceneObject* owner = nullptr;
};

TEST_F(ValueActionTest, ChangeVariableIsMadeByTheFactoryAndKeepsItsTypeThroughAClone)
{
    std::unique_ptr<Action> action(createAction(AT_CHANGE_VARIABLE, owner));
    ASSERT_NE(dynamic_cast<ChangeVariableAction*>(action.get()), nullptr);
    // The clone is made through the base pointer, so the cast below shows that the copy is the
    // derived class and not a plain action.
    std::unique_ptr<Action> copy(action->clone(owner));
    EXPECT_NE(dynamic_cast<ChangeVariableAction*>(copy.get()), nullptr);
}

TEST_F(ValueActionTest, StringActionsJoinAndRemoveText)
{
    // Add gives a + xy + the separator, and taking both later pairs and the first "ab" out of
    // "abcabab" leaves "c". Multiply has no meaning of its own for text and sets the value like
    // Set Value.
    struct Case
    {
        const char* action;
        const wchar_t* current;
        const char* value;
        bool fromVariable;
        const wchar_t* expected;
    } cases[] = {
        {"Add", L"a", "xy", true, L"axy,"},          // source text, then the separator
        {"Subtract", L"abcabab", "ab", false, L"c"}, // every occurrence
        {"Subtract", L"abc", "", false, L"abc"},     // an empty value removes nothing
        {"Set Value", L"abc", "z", false, L"z"},     {"Multiply", L"abc", "z", false, L"z"},
    };
    VariableObject* target = variable(10, VT_STRING);
    VariableObject* source = variable(11, VT_STRING);
    registerAll();
    for (const Case& c : cases) {
        // Both variables are written again for each case, because the previous action has changed
        // the target.
        target->setValueFromText(c.current);
        source->setValueFromText(core::stringw(c.value).c_str());
        // The two forms differ in where the text comes from: a source variable together with a
        // separator, or the literal value.
        auto action =
            c.fromVariable
                ? changeVariable({{"ObjectIDs", refText(target)},
                                  {"VariableAction", c.action},
                                  {"ValueSource", "VariableObject"},
                                  {"VariableObjectID", refText(source)},
                                  {"SeparatorValue", ","}})
                : changeVariable(
                    {{"ObjectIDs", refText(target)}, {"VariableAction", c.action}, {"VariableValue", c.value}});
        fire(*action);
        EXPECT_EQ(narrow(target->getValueText()), narrow(c.expected)) << c.action << " " << c.value;
    }
}

TEST_F(ValueActionTest, ObjectIdAddKeepsListsFreeOfRepeats)
{
    SceneObject* three = addObject(nullptr, 3);
    SceneObject* five = addObject(nullptr, 5);
    VariableObject* list = variable(10, VT_OBJECT_ID);
    list->setAllowMultiple(true);
    VariableObject* single = variable(11, VT_OBJECT_ID);
    registerAll();

    // The text "0" stands for no object, so the first Add has to replace it and not put the
    // reference after it.
    list->setValueText("0");
    auto addToList =
        changeVariable({{"ObjectIDs", refText(list)}, {"VariableAction", "Add"}, {"VariableValue", refText(five)}});
    fire(*addToList);
    EXPECT_EQ(narrow(list->getValueText()), refText(five));
    // Firing the same action again must leave the list as it is, since the object is already in
    // it.
    fire(*addToList);
    EXPECT_EQ(narrow(list->getValueText()), refText(five));

    single->setValueText(refText(three).c_str());
    auto addToSingle =
        changeVariable({{"ObjectIDs", refText(single)}, {"VariableAction", "Add"}, {"VariableValue", refText(five)}});
    fire(*addToSingle);
    // Multiple objects were not switched on for this variable, yet Add still appends. The result
    // is the two reference texts back to back, with nothing between them.
    EXPECT_EQ(narrow(single->getValueText()), refText(three) + refText(five));
}

TEST_F(ValueActionTest, ObjectIdAddTakesThePerObjectTriggeringObject)
{
    VariableObject* list = variable(10, VT_OBJECT_ID);
    list->setAllowMultiple(true);
    SceneObject* crate = addObject(nullptr, 6);
    SceneObject* zero = addObject(nullptr, 0);
    registerAll();
    auto* trigger = new TriggerObject(root(), smgr(), 7);
    trigger->drop();
    trigger->getCondition()->setTypeIndex(CT_MANUAL_ACTIVATION_ONLY);
    // With this flag on the owning trigger's condition, an action with an empty value takes the
    // object from the event.
    trigger->getCondition()->setApplyEventPerObject(true);
    // Replaces the fixture's owner before changeVariable() reads it, so the action belongs to the
    // trigger and can ask its condition.
    owner = trigger;
    auto action = changeVariable({{"ObjectIDs", refText(list)}, {"VariableAction", "Add"}, {"VariableValue", ""}});
    list->setValueText("0");
    fire(*action, crate);
    EXPECT_EQ(narrow(list->getValueText()), refText(crate));
    // An object without an id of its own adds nothing.
    list->setValueText("");
    // This object has id 0, the value that means no object, so the list stays empty.
    fire(*action, zero);
    EXPECT_EQ(narrow(list->getValueText()), "");
}

TEST_F(ValueActionTest, NumbersColoursAndVectors)
{
    VariableObject* number = variable(10, VT_FLOAT);
    VariableObject* colour = variable(11, VT_COLOR);
    VariableObject* vector = variable(12, VT_VECTOR3);
    registerAll();
    // Each case starts from 3. A division by 0 leaves the 3 as it was, so it gives neither
    // infinity nor 0.
    struct Case
    {
        const char* action;
        float current;
        const char* value;
        float expected;
    } cases[] = {{"Set Value", 3.f, "0.250", 0.25f}, {"Add", 3.f, "2", 5.f},     {"Subtract", 3.f, "5", -2.f},
                 {"Multiply", 3.f, "2", 6.f},        {"Divide", 3.f, "2", 1.5f}, {"Divide", 3.f, "0", 3.f}};
    for (const Case& c : cases) {
        number->setValue(c.current);
        auto action =
            changeVariable({{"ObjectIDs", refText(number)}, {"VariableAction", c.action}, {"VariableValue", c.value}});
        fire(*action);
        EXPECT_FLOAT_EQ(number->getValue(), c.expected) << c.action << " " << c.value;
    }

    colour->setColorValue(video::SColorf(0.1f, 0.2f, 0.3f, 1.f));
    vector->setVector3Value({1.f, 2.f, 3.f});
    // Multiply does not apply to these two types. Scaled by 9, the green part would be 1.8 and the
    // vector (9, 18, 27), so unchanged values show that the action left them alone.
    for (VariableObject* v : {colour, vector}) {
        auto action = changeVariable(
            {{"ObjectIDs", refText(v)}, {"VariableAction", "Multiply"}, {"VariableValue", "9, 9, 9, 9"}});
        fire(*action);
    }
    EXPECT_FLOAT_EQ(colour->getColorValue().g, 0.2f);
    EXPECT_EQ(vector->getVector3Value(), core::vector3df(1.f, 2.f, 3.f));
}

TEST_F(ValueActionTest, RandomizeTruncatesForIntegers)
{
    VariableObject* integer = variable(10, VT_INTEGER);
    registerAll();
    // The range is a vector attribute, which the text helper cannot give, so this set is filled by
    // hand.
    SetPtr in(createAttributeSet());
    in->addString("ObjectIDs", refText(integer).c_str());
    in->addString("VariableAction", "Randomize");
    in->addVector2d("VariableRange", core::vector2df(1.f, 3.f));
    std::unique_ptr<Action> action(createAction(AT_CHANGE_VARIABLE, owner));
    action->deserializeAttributes(in.get(), nullptr);
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        // The test draws the number first and then sets the same seed again, so the action repeats
        // that draw. This works as long as the action's first draw is its only one and uses the
        // same range.
        seedRandom(seed);
        const float draw = randomFloatBetween(1.f, 3.f);
        seedRandom(seed);
        fire(*action);
        // The fraction is cut off and not rounded: a draw of 2.9 has to store 2. Many seeds are
        // tried so that draws above and below the half both occur.
        EXPECT_EQ(integer->getValue(), std::trunc(draw)) << seed;
    }
}

TEST_F(ValueActionTest, ValueSourceFollowsTheFileAndTheSourceVariable)
{
    VariableObject* target = variable(10, VT_FLOAT);
    VariableObject* source = variable(11, VT_FLOAT);
    source->setValue(7.f);
    registerAll();
    // Older files name only the source variable.
    auto older =
        changeVariable({{"ObjectIDs", refText(target)}, {"VariableObjectID", refText(source)}, {"VariableValue", "1"}});
    // Without a value source in the attributes, the named variable wins over the literal 1, and
    // the target becomes 7.
    fire(*older);
    EXPECT_FLOAT_EQ(target->getValue(), 7.f);
    SetPtr out(createAttributeSet());
    older->serializeAttributes(out.get(), nullptr);
    // The source worked out from the older form is saved explicitly, so the next load no longer
    // has to derive it.
    EXPECT_STREQ(out->getAttributeAsString("ValueSource").c_str(), "VariableObject");

    // An object's attribute as the source; a missing attribute leaves the literal.
    VariableObject* text = variable(12, VT_STRING);
    SceneObject* lamp = addObject(nullptr, 13);
    lamp->setName("Lamp");
    // The text variable and the lamp were added after the first registration, so a second one is
    // needed before references to them can be found.
    registerAll();
    for (const char* attribute : {"Name", "NoSuchAttribute"}) {
        auto fromAttribute = changeVariable({{"ObjectIDs", refText(text)},
                                             {"ValueSource", "Object Attribute"},
                                             {"ValueSourceID", refText(lamp)},
                                             {"ValueAttributeName", attribute},
                                             {"VariableValue", "literal"}});
        fire(*fromAttribute);
        EXPECT_EQ(narrow(text->getValueText()), std::string(attribute) == "Name" ? "Lamp" : "literal");
    }

    // A source that names nothing leaves the literal in force.
    auto missing = changeVariable({{"ObjectIDs", refText(target)},
                                   {"ValueSource", "VariableObject"},
                                   {"VariableObjectID", "999"},
                                   {"VariableValue", "2"}});
    // No object here has the id 999. The target still holds 7 from above, so reading 2 proves that
    // the literal was written.
    fire(*missing);
    EXPECT_FLOAT_EQ(target->getValue(), 2.f);
}

// Replaces the save and user level services with lambdas over its own fields. An action then
// writes into a set the test can read, and its switching of the saving state shows in a plain
// flag.
class GameAttributeTest : public ValueActionTest
{
protected:
    void SetUp() override
    {
        ValueActionTest::SetUp();
        save.reset(createAttributeSet());
        SceneServices& scene = sceneServices();
        scene.getSaveCategory = [this](s32 category) -> io::IAttributes* {
            requested = category;
            // The action asks for the category when it is about to write, so this copy holds the
            // saving state in force at that moment.
            savingDuringWrite = saving;
            return save.get();
        };
        scene.isUserLevel = [this] { return userLevel; };
        triggerServices().isSavingEnabled = [this] { return saving; };
        // The setter changes the same flag the getter reads, so what the action restores is what
        // the test sees afterwards.
        triggerServices().setSavingEnabled = [this](bool enabled) { saving = enabled; };
    }
    void TearDown() override
    {
        // These lambdas capture the fixture, and the trigger level's own TearDown() renews only
        // the trigger services. They are cleared here so that none is left pointing at a destroyed
        // fixture.
        sceneServices().getSaveCategory = nullptr;
        sceneServices().isUserLevel = nullptr;
        ValueActionTest::TearDown();
    }
    std::unique_ptr<Action> gameAttribute(test::TextAttributes attributes)
    {
        return test::actionFromText(AT_CHANGE_GAME_ATTRIBUTE, owner, attributes);
    }
    static std::string logOf(const Action& action)
    {
        // The cast is unchecked, so this may be used only with actions made by gameAttribute().
        return static_cast<const ChangeGameAttributeAction&>(action).getLogText();
    }

    SetPtr save;
    // Stays at -1 until a category is asked for, which lets a test tell that the action never got
    // that far.
    s32 requested = -1;
    bool saving = true;
    bool savingDuringWrite = true;
    bool userLevel = false;
};

TEST_F(GameAttributeTest, CommaNamesSetEachPieceInOrder)
{
    auto action = gameAttribute(
        {{"SaveAttributeCategory", "Variables"}, {"SaveAttributeName", "a,,b,"}, {"SaveAttributeValue", "Blue"}});
    fire(*action);
    EXPECT_EQ(requested, SAVE_VARIABLES);
    EXPECT_STREQ(save->getAttributeAsString("a").c_str(), "Blue");
    EXPECT_STREQ(save->getAttributeAsString("b").c_str(), "Blue");
    // The text "a,,b," holds two names and two empty pieces; the empty ones must not create
    // attributes.
    EXPECT_EQ(save->getAttributeCount(), 2u);
    // The log shows the name text as given, and then one value with its separator for each
    // attribute that was set.
    EXPECT_EQ(logOf(*action), "a,,b, - Blue; Blue; ");
}

TEST_F(GameAttributeTest, NumbersCombineAndIntsTruncateAfterLogging)
{
    // The saved number starts at 1. For an int, 1 + 0.5 is logged as 1.5 and then stored as 1, and
    // 7.9 is stored as 7, so the log and the save can differ. Dividing by 0 leaves the 1.
    struct Case
    {
        const char* type;
        const char* action;
        const char* value;
        float expected;
        const char* log;
    } cases[] = {{"int", "Add", "0.5", 1.f, "n - 1.500000"},      {"float", "Add", "0.5", 1.5f, "n - 1.500000"},
                 {"int", "Subtract", "3", -2.f, "n - -2.000000"}, {"float", "Multiply", "4", 4.f, "n - 4.000000"},
                 {"float", "Divide", "0", 1.f, "n - 1.000000"},   {"int", "Set Value", "7.9", 7.f, "n - 7.900000"}};
    for (const Case& c : cases) {
        // The set is emptied for each case, so the attribute starts at 1 and is stored in the kind
        // the case names.
        save->clear();
        if (std::string(c.type) == "int")
            save->addInt("n", 1);
        else
            save->addFloat("n", 1.f);
        auto action = gameAttribute({{"SaveAttributeType", c.type},
                                     {"SaveAttributeAction", c.action},
                                     {"SaveAttributeName", "n"},
                                     {"SaveAttributeValue", c.value}});
        fire(*action);
        EXPECT_FLOAT_EQ(save->getAttributeAsFloat("n"), c.expected) << c.type << " " << c.action;
        EXPECT_EQ(logOf(*action), c.log) << c.type << " " << c.action;
    }
    // A divisor of 0 stays 1 in what the action saves.
    auto divide = gameAttribute({{"SaveAttributeType", "float"},
                                 {"SaveAttributeAction", "Divide"},
                                 {"SaveAttributeName", "m"},
                                 {"SaveAttributeValue", "0"}});
    fire(*divide);
    SetPtr out(createAttributeSet());
    divide->serializeAttributes(out.get(), nullptr);
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("SaveAttributeValue"), 1.f);
    // The attribute "m" did not exist, so the division starts from 0, and 0 / 1 gives 0.
    EXPECT_FLOAT_EQ(save->getAttributeAsFloat("m"), 0.f);
}

TEST_F(GameAttributeTest, OlderNamesLoadAndStringsAlwaysSet)
{
    save->addString("old", "x");
    // The names without the "Save" prefix are read too. An unknown type counts as a string, and a
    // string is always set, so Add gives "y" and not "xy".
    auto action = gameAttribute(
        {{"AttributeType", "nonsense"}, {"AttributeAction", "Add"}, {"AttributeName", "old"}, {"AttributeValue", "y"}});
    fire(*action);
    EXPECT_STREQ(save->getAttributeAsString("old").c_str(), "y");
    SetPtr out(createAttributeSet());
    action->serializeAttributes(out.get(), nullptr);
    EXPECT_STREQ(out->getAttributeAsString("SaveAttributeType").c_str(), "string");
    EXPECT_STREQ(out->getAttributeAsString("SaveAttributeAction").c_str(), "Set Value");
    // No category was given, and the default is written out by name.
    EXPECT_STREQ(out->getAttributeAsString("SaveAttributeCategory").c_str(), "Save");
}

TEST_F(GameAttributeTest, SavingIsHeldOffAndThenRestoredAsFound)
{
    auto action = gameAttribute({{"SaveAttributeName", "a"}, {"SaveAttributeValue", "1"}});
    for (bool before : {true, false}) {
        saving = before;
        // Set to true before each run, so the check below passes only if the action really asked
        // for the category with saving off.
        savingDuringWrite = true;
        fire(*action);
        EXPECT_FALSE(savingDuringWrite);
        // Another system's switch-off survives the action.
        EXPECT_EQ(saving, before);
    }
    // Without a save category nothing is written and saving comes back all the same.
    sceneServices().getSaveCategory = [](s32) -> io::IAttributes* { return nullptr; };
    saving = true;
    fire(*action);
    EXPECT_TRUE(saving);
}

TEST_F(GameAttributeTest, NameFromAVariableAndNothingInUserLevels)
{
    VariableObject* name = variable(10, VT_STRING);
    name->setValueFromText(L"fromVariable");
    registerAll();
    // Both a literal name and a variable that holds a name are given, and the variable takes
    // precedence.
    auto action = gameAttribute({{"SaveAttributeName", "literal"},
                                 {"SaveAttributeNameVarSrc", refText(name).c_str()},
                                 {"SaveAttributeValue", "1"}});
    userLevel = true;
    fire(*action);
    // In a user level the action stops before it asks for a save category, so the marker is
    // untouched.
    EXPECT_EQ(requested, -1);
    EXPECT_EQ(save->getAttributeCount(), 0u);
    EXPECT_TRUE(saving);
    userLevel = false;
    fire(*action);
    EXPECT_STREQ(save->getAttributeAsString("fromVariable").c_str(), "1");
    // The literal must not appear beside the name from the variable; it is replaced, not added to.
    EXPECT_FALSE(save->existsAttribute("literal"));
}

} // namespace
