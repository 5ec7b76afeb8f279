/*
 * Drives VariableObject through an in-memory level whose save, inventory and user-level hooks are
 * backed by plain members of the fixture. The cases create variables under that level, feed them
 * through setters, text or attribute sets, and read back value, text, truth and change state. For
 * save attributes and inventory variables the backing maps are checked as well, because a write
 * has to arrive there and not just in the variable. Order matters: deserializeAttributes binds to
 * whatever the hooks return at that moment, objects are registered before references to them are
 * resolved, and OnAnimate moves the change flags on.
 */
#include "scene/VariableObject.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace irr;
using test::TestClassObject;

namespace {

// Gives the reference back through drop() instead of delete, so a set that something else has
// grabbed outlives the pointer.
struct AttributeSetDrop
{
    void operator()(AttributeSet* set) const { set->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, AttributeSetDrop>;

// A level with a save manager behind the hooks: one attribute set per category of the
// active slot, a generation that changes with the slot, and an inventory.
class VariableObjectTest : public test::TestLevel
{
protected:
    void SetUp() override
    {
        TestLevel::SetUp();
        SceneServices& s = sceneServices();
        // Creates a category's set on first request, so an entry in m_slot also tells that the
        // category was asked for. The map keeps its reference and callers get a borrowed pointer,
        // which must not be used once the entry is erased.
        s.getSaveCategory = [this](s32 category) -> io::IAttributes* {
            SetPtr& set = m_slot[category];
            if (!set)
                set.reset(createAttributeSet());
            return set.get();
        };
        // Read at call time, so a test can switch slots midway by replacing the sets and raising
        // m_generation.
        s.getSaveGeneration = [this] { return m_generation; };
        s.queueSave = [this] { ++m_savesQueued; };
        // An unknown item returns false and leaves count untouched, which keeps "not in the
        // inventory" apart from a stored count of zero.
        s.getInventoryCount = [this](const c8* item, s32& count) {
            auto it = m_inventory.find(item);
            if (it == m_inventory.end())
                return false;
            count = it->second;
            return true;
        };
        s.setInventoryCount = [this](const c8* item, s32 count) { m_inventory[item] = count; };
        s.isUserLevel = [this] { return m_userLevel; };
        // Generated save names start with this name less its extension, hence the "Meadow__"
        // expected in GeneratedSaveNames.
        s.getLevelFileName = [] { return core::stringc("Meadow.irr"); };
    }
    void TearDown() override
    {
        TestLevel::TearDown();
        // Cleared last, so the sets still exist while the base class takes the level down.
        m_slot.clear();
    }

    // A null parent means the root. The creating reference is dropped at once and the parent node
    // keeps the variable alive, so the returned pointer is borrowed and must not be dropped by the
    // caller.
    VariableObject* addVariable(scene::ISceneNode* parent, s32 id, const c8* name)
    {
        auto* v = new VariableObject(parent ? parent : root(), smgr(), id);
        v->drop();
        v->setName(name);
        return v;
    }
    // Everything goes in as a string, in the order given, so loading has to convert text such as
    // "2.5" or "Integer" itself. Callers add floats, paths, bools and vectors to the returned set
    // afterwards.
    SetPtr attributes(std::initializer_list<std::pair<const c8*, const c8*>> strings)
    {
        SetPtr set(createAttributeSet());
        for (const auto& [k, v] : strings)
            set->addString(k, v);
        return set;
    }
    // Serializes into a fresh set. The flags change the result: a save attribute leaves
    // VariableValue out for a file but includes it for the editor.
    SetPtr write(VariableObject* v, s32 flags = io::EARWF_FOR_FILE)
    {
        SetPtr set(createAttributeSet());
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        v->serializeAttributes(set.get(), &options);
        return set;
    }
    std::string text(VariableObject* v) { return ::text::wideToUtf8(v->getValueText()); }

    std::map<s32, SetPtr> m_slot;
    u32 m_generation = 1;
    // Counts requests only; nothing is written anywhere.
    int m_savesQueued = 0;
    std::map<std::string, s32> m_inventory;
    // When true, writes to achievements and the inventory are expected to be held back, while the
    // Variables category still accepts them.
    bool m_userLevel = false;
};

} // namespace

// A range of 0..0 means no limit, so -50 and 1e6 are stored as given. With reversed bounds the
// upper one wins: for 5..2, the value 3 is first raised to 5 and then cut to 2, and 9 is cut to 2
// directly.
TEST_F(VariableObjectTest, RangesClamp)
{
    struct Case
    {
        f32 min, max, given, stored;
    };
    const Case cases[] = {{0, 10, 12, 10},    {0, 10, -3, 0}, {0, 0, -50, -50},
                          {0, 0, 1e6f, 1e6f}, {5, 2, 3, 2},   {5, 2, 9, 2}};
    for (const Case& c : cases) {
        VariableObject* v = addVariable(nullptr, 1, "v");
        v->setRange(c.min, c.max);
        v->setValue(c.given);
        EXPECT_EQ(v->getValue(), c.stored) << c.min << ".." << c.max << " given " << c.given;
    }
}

// A number is true when it is above zero, not merely non-zero, so -1 is false and 0.5 is true.
// Integers lose their fraction toward zero: 3.9 shows as "3" and -2.5 as "-2".
TEST_F(VariableObjectTest, TruthAndTextByType)
{
    struct Case
    {
        s32 type;
        f32 number;
        const char* text;
        bool truth;
    };
    const Case cases[] = {
        {VT_FLOAT, -1.f, "-1.000000", false}, {VT_FLOAT, 0.5f, "0.500000", true}, {VT_FLOAT, 0.1f, "0.100000", true},
        {VT_FLOAT, 0.f, "0.000000", false},   {VT_INTEGER, 3.9f, "3", true},      {VT_INTEGER, -2.5f, "-2", false},
    };
    for (const Case& c : cases) {
        VariableObject* v = addVariable(nullptr, 1, "v");
        v->setVariableType(c.type);
        v->setValue(c.number);
        EXPECT_EQ(text(v), c.text);
        EXPECT_EQ(v->isTrue(), c.truth) << c.text;
        // The editor state runs opposite to truth: 0 stands for true and 1 for false.
        EXPECT_EQ(v->getEditorState(), c.truth ? 0 : 1);
    }

    VariableObject* s = addVariable(nullptr, 2, "s");
    s->setVariableType(VT_STRING);
    EXPECT_FALSE(s->isTrue());
    s->setValueFromText(L"hello");
    EXPECT_TRUE(s->isTrue());
    EXPECT_EQ(text(s), "hello");

    VariableObject* c = addVariable(nullptr, 3, "c");
    c->setVariableType(VT_COLOR);
    // White has no zero component, so the false result below cannot come from an empty colour.
    c->setColorValue(video::SColorf(1, 1, 1, 1));
    c->setValueFromText(L"bright");
    EXPECT_FALSE(c->isTrue()) << "a colour is never true";
    EXPECT_EQ(text(c), "bright") << "its text is the last one set";

    VariableObject* p = addVariable(nullptr, 4, "p");
    p->setVariableType(VT_VECTOR3);
    p->setVector3Value(core::vector3df(1, -2.5f, 0));
    // False although X is above zero: a vector is not judged by its components.
    EXPECT_FALSE(p->isTrue());
    EXPECT_EQ(text(p), "1.000000, -2.500000, 0.000000");
}

// A new variable is a Float, which is why the first one sets no type. The Integer case tells
// truncation from rounding, since 2.75 would round to 3.
TEST_F(VariableObjectTest, NumbersFromText)
{
    VariableObject* f = addVariable(nullptr, 1, "f");
    f->setValueFromText(L"2.75");
    EXPECT_FLOAT_EQ(f->getValue(), 2.75f) << "a Float keeps its fraction";
    VariableObject* i = addVariable(nullptr, 2, "i");
    i->setVariableType(VT_INTEGER);
    i->setValueFromText(L"2.75");
    EXPECT_EQ(i->getValue(), 2.f);
}

// A change fades over two updates. Right after it isChanged() is true; the first OnAnimate turns
// that into wasChangedLastUpdate(), and after the second hasChangedRecently() is false as well.
TEST_F(VariableObjectTest, ChangeFlagsFollowUpdates)
{
    VariableObject* v = addVariable(nullptr, 1, "v");
    // Two updates flush any change left over from creating and naming the variable, so the checks
    // start from a quiet state.
    v->OnAnimate(0);
    v->OnAnimate(0);
    EXPECT_FALSE(v->hasChangedRecently());
    v->setValue(0.f);
    EXPECT_FALSE(v->isChanged()) << "the same value changes nothing";
    v->setValueFromText(L"0");
    EXPECT_TRUE(v->isChanged()) << "text on a number always counts as a change";
    v->OnAnimate(0);
    EXPECT_FALSE(v->isChanged());
    EXPECT_TRUE(v->wasChangedLastUpdate());
    v->OnAnimate(0);
    EXPECT_FALSE(v->hasChangedRecently());
    v->setValue(4.f);
    EXPECT_TRUE(v->isChanged());
}

// List text is split at commas, blanks are trimmed and empty pieces dropped, so ",@5, ,@7,,@9,"
// yields three references that are joined again with ", ". The single value reference is the first
// entry, and the objects come back in text order.
TEST_F(VariableObjectTest, ObjectListText)
{
    SceneObject* five = addObject(nullptr, 5);
    SceneObject* seven = addObject(nullptr, 7);
    SceneObject* nine = addObject(nullptr, 9);
    registerAll();
    VariableObject* v = addVariable(nullptr, 1, "list");
    v->setAllowMultiple(true);
    v->setValueText(",@5, ,@7,,@9,");
    EXPECT_STREQ(v->getValueExpressionText(), "@5, @7, @9");
    EXPECT_STREQ(v->getValueReference().getText(), "@5");
    EXPECT_EQ(v->getObjectList(), (std::vector<SceneObject*>{five, seven, nine}));
    EXPECT_TRUE(v->containsObject(seven));

    v->removeObjectFromList("@7");
    EXPECT_EQ(v->getObjectList(), (std::vector<SceneObject*>{five, nine}));
    EXPECT_STREQ(v->getValueExpressionText(), "@5, @9");

    // remove() destroys the nodes, so the list has to resolve its references anew or leave out
    // dead entries instead of handing back old pointers.
    seven->remove();
    nine->remove();
    EXPECT_EQ(v->getObjectList(), (std::vector<SceneObject*>{five})) << "gone objects drop out of the list";
    v->setValueText("");
    EXPECT_FALSE(v->isTrue());
}

// Setting an object turns the variable into an Object ID by itself, and the value reads as a path:
// object 12 inside class 3 becomes "@3.12".
TEST_F(VariableObjectTest, ObjectSetters)
{
    TestClassObject* cls = addClass(nullptr, 3);
    SceneObject* inside = addObject(cls, 12);
    SceneObject* spawned = addObject(nullptr, -1);
    int registered = 0;
    // The spawned object is expected to get the number right after the one returned here, so
    // nothing between this line and setObjectValue(spawned) may draw another.
    const s32 nextNumber = static_cast<s32>(nextUniqueNumber()) + 1;
    sceneServices().registerSpawnedObject = [&registered](SceneObject*) { ++registered; };
    registerAll();

    VariableObject* v = addVariable(nullptr, 1, "o");
    v->setObjectValue(inside);
    EXPECT_EQ(v->getVariableType(), VT_OBJECT_ID);
    EXPECT_EQ(text(v), "@3.12");
    EXPECT_TRUE(v->isTrue());
    EXPECT_EQ(v->getObjectList(), std::vector<SceneObject*>{inside});
    v->OnAnimate(0);
    v->OnAnimate(0);
    v->setObjectValue(inside);
    EXPECT_FALSE(v->isChanged()) << "the same object changes nothing";

    v->setObjectValue(spawned);
    EXPECT_EQ(spawned->getID(), nextNumber) << "an object without id gets the next unique number";
    // The hook has run once in total, so setting the object that already had an id did not
    // register it again.
    EXPECT_EQ(registered, 1);
    v->setObjectValue(nullptr);
    EXPECT_FALSE(v->isTrue());

    // A bare id is kept as "12", without the "@" of an object path, and getValue() returns the
    // same number.
    v->setObjectIdValue(12);
    EXPECT_STREQ(v->getValueReference().getText(), "12");
    EXPECT_EQ(v->getValue(), 12.f);
    v->setObjectReferenceValue(ObjectReference("@3.12"));
    EXPECT_EQ(v->getValueReference().resolve(v, 0), inside);

    VariableObject* many = addVariable(nullptr, 2, "many");
    many->setAllowMultiple(true);
    many->setObjectListValue({spawned, inside});
    // The list setter ends its text with ", ", unlike setValueText, which gives "@5, @9" without a
    // tail. The spawned object appears under the number it was given above.
    EXPECT_EQ(std::string(many->getValueExpressionText()), "@" + std::to_string(nextNumber) + ", @3.12, ");
    many->OnAnimate(0);
    many->OnAnimate(0);
    many->setObjectListValue({inside, spawned});
    EXPECT_FALSE(many->isChanged()) << "the same objects in another order are the same list";
}

// Reads a variable, writes it, loads that output into a second variable and writes again. Equal
// names, values and order in both outputs show that the written form is stable. The first reading
// may still normalize: Object ID "00" becomes "0", which is false.
TEST_F(VariableObjectTest, FileReadsAndWritesBack)
{
    struct Case
    {
        const char* type;
        const char* value;
        const char* shown;
        bool truth;
    };
    const Case cases[] = {
        {"Float", "2.5", "2.500000", true},    {"Integer", "-4", "-4", false},   {"Object ID", "00", "0", false},
        {"Object ID", "@3.12", "@3.12", true}, {"String", "Grün", "Grün", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        VariableObject* v = addVariable(nullptr, 1, "");
        SetPtr in = attributes({{"Name", "answer"}, {"VariableType", c.type}, {"VariableValue", c.value}});
        v->deserializeAttributes(in.get());
        EXPECT_STREQ(v->getName(), "answer");
        EXPECT_EQ(text(v), c.shown);
        EXPECT_EQ(v->isTrue(), c.truth);

        SetPtr out = write(v);
        // Starts without a name, so the name it writes can only come from the first output.
        VariableObject* copy = addVariable(nullptr, 2, "");
        copy->deserializeAttributes(out.get());
        SetPtr again = write(copy);
        // Must stop the test on a mismatch, because the loop reads both sets by the same index.
        ASSERT_EQ(out->getAttributeCount(), again->getAttributeCount());
        for (u32 i = 0; i < out->getAttributeCount(); ++i) {
            EXPECT_STREQ(out->getAttributeName(static_cast<s32>(i)), again->getAttributeName(static_cast<s32>(i)));
            EXPECT_EQ(out->getValueText(static_cast<s32>(i)), again->getValueText(static_cast<s32>(i)));
        }
    }
}

// One attribute name serves all types, and its kind follows the variable's type: a float for Float
// and Integer, a string for Object ID and String, a colour or a vector for the other two.
TEST_F(VariableObjectTest, TheValueAttributeFollowsTheVariableType)
{
    struct Case
    {
        const char* type;
        const char* value;
        PropertyValueKind kind;
    };
    const Case cases[] = {
        {"Float", "2.5", PVK_FLOAT},    {"Integer", "-4", PVK_FLOAT},      {"Object ID", "@3.12", PVK_STRING},
        {"String", "Grün", PVK_STRING}, {"Color", "ff204060", PVK_COLORF}, {"Vector3", nullptr, PVK_VECTOR3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VariableObject* v = addVariable(nullptr, 1, "");
        EXPECT_EQ(v->getAttribute("VariableValue").valueKind(), PVK_FLOAT) << "a new variable holds a number";
        SetPtr in = attributes({{"VariableType", c.type}});
        // Only the Vector3 row has no text; its value goes in as a typed vector, the 1, 2, 3 that
        // the default branch below expects.
        if (c.value)
            in->addString("VariableValue", c.value);
        else
            in->addVector3d("VariableValue", core::vector3df(1, 2, 3));
        v->deserializeAttributes(in.get());
        const PropertyRef value = v->getAttribute("VariableValue");
        EXPECT_EQ(value.valueKind(), c.kind);
        EXPECT_STREQ(value.name(), "VariableValue");
        switch (c.kind) {
        case PVK_FLOAT: EXPECT_EQ(value.get<f32>(), v->getValue()); break;
        case PVK_STRING: EXPECT_STREQ(::text::wideToUtf8(value.getStringW()).c_str(), text(v).c_str()); break;
        case PVK_COLORF: EXPECT_EQ(value.get<video::SColorf>().g, v->getColorValue().g); break;
        default: EXPECT_EQ(value.get<core::vector3df>(), core::vector3df(1, 2, 3)); break;
        }
        // Reading the value as a vector gives zero unless the variable holds one, so both sides
        // are true for every row but Vector3, where both are false.
        EXPECT_EQ(value.get<core::vector3df>() == core::vector3df(0, 0, 0), c.kind != PVK_VECTOR3D)
            << "another type's member is never read as this one";
    }
    // Variables of one class share their table; the form is each variable's own.
    EXPECT_EQ(&addVariable(nullptr, 3, "")->getPropertyTable(), &VariableObject::properties());
}

// The default is stored only when the save lacks the attribute. The first load puts 3 there; after
// setValue(7), loading the same attributes again finds 7 and leaves it.
TEST_F(VariableObjectTest, SaveAttributeIsSeededOnceAndKeptBySave)
{
    VariableObject* v = addVariable(nullptr, 1, "");
    SetPtr in = attributes({{"VariableObjectType", "Save Attribute"},
                            {"SaveCategoryType", "Variables"},
                            {"SaveAttributeName", "MeadowGates"}});
    in->addFloat("DefaultValue", 3.f);
    v->deserializeAttributes(in.get());
    io::IAttributes* variables = m_slot[SAVE_VARIABLES].get();
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(variables->getAttributeAsFloat("MeadowGates"), 3.f);
    EXPECT_EQ(v->getValue(), 3.f);

    v->setValue(7.f);
    EXPECT_EQ(variables->getAttributeAsFloat("MeadowGates"), 7.f);
    // One request in total, so seeding the default did not queue a save; only setValue did.
    EXPECT_EQ(m_savesQueued, 1);
    v->deserializeAttributes(in.get());
    EXPECT_EQ(v->getValue(), 7.f) << "the save keeps its value over the default";

    // The file carries the default and not the live 7, which belongs to the save.
    SetPtr out = write(v);
    EXPECT_FALSE(out->existsAttribute("VariableValue"));
    EXPECT_EQ(out->getAttributeAsFloat("DefaultValue"), 3.f);
    EXPECT_TRUE(write(v, io::EARWF_FOR_EDITOR)->existsAttribute("VariableValue"));
}

TEST_F(VariableObjectTest, SaveIndexIsCheckedAndRebound)
{
    VariableObject* v = addVariable(nullptr, 1, "");
    // No SaveCategoryType is given, and the variable then uses SAVE_SAVE.
    SetPtr in = attributes({{"VariableObjectType", "Save Attribute"}, {"SaveAttributeName", "Keys"}});
    io::IAttributes* save = sceneServices().getSaveCategory(SAVE_SAVE);
    // The order is the point: "Keys" stands at index 1 here and at 0 after the rebuild, where
    // index 1 holds "Other". Reading by the old index would give 9 instead of 4.
    save->addFloat("Other", 9.f);
    save->addFloat("Keys", 2.f);
    v->deserializeAttributes(in.get());
    EXPECT_EQ(v->getValue(), 2.f);

    // The slot's set is rebuilt in another order under the same generation.
    save->clear();
    save->addFloat("Keys", 4.f);
    save->addFloat("Other", 9.f);
    EXPECT_EQ(v->getValue(), 4.f) << "a stale index is not trusted";

    // Another slot becomes active.
    m_slot.erase(SAVE_SAVE);
    // Tells the variable that its set belongs to a slot that is gone. The hook then builds a new
    // set on the next request.
    ++m_generation;
    sceneServices().getSaveCategory(SAVE_SAVE)->addFloat("Keys", 11.f);
    EXPECT_EQ(v->getValue(), 11.f);
    v->setValue(12.f);
    EXPECT_EQ(m_slot[SAVE_SAVE]->getAttributeAsFloat("Keys"), 12.f);
}

TEST_F(VariableObjectTest, UserLevelsWriteOnlyTheirVariables)
{
    m_userLevel = true;
    VariableObject* global = addVariable(nullptr, 1, "");
    SetPtr in = attributes({{"VariableObjectType", "Save Attribute"},
                            {"SaveCategoryType", "Achievements"},
                            {"SaveAttributeName", "AllGold"}});
    global->deserializeAttributes(in.get());
    global->setValue(1.f);
    // Looks at the map directly, since asking through the hook would create the set and spoil the
    // check.
    EXPECT_EQ(m_slot.count(SAVE_ACHIEVEMENTS), 0u);
    EXPECT_EQ(global->getValue(), 1.f) << "the value lives on in the variable";
    // Loading and writing together leave a single message.
    EXPECT_EQ(log().size(), 1u);

    VariableObject* own = addVariable(nullptr, 2, "");
    SetPtr ownIn = attributes(
        {{"VariableObjectType", "Save Attribute"}, {"SaveCategoryType", "Variables"}, {"SaveAttributeName", "Tower"}});
    own->deserializeAttributes(ownIn.get());
    own->setValue(5.f);
    EXPECT_EQ(m_slot[SAVE_VARIABLES]->getAttributeAsFloat("Tower"), 5.f);

    m_inventory["Content/Items/Apple.xml"] = 2;
    VariableObject* apples = addVariable(nullptr, 3, "");
    SetPtr appleIn = attributes({{"VariableObjectType", "Inventory"}});
    appleIn->addPath("DefinitionPath", "Content/Items/Apple.xml");
    apples->deserializeAttributes(appleIn.get());
    // Reading the inventory still works in a user level; only the write of 40 below is held back.
    EXPECT_EQ(apples->getValue(), 2.f);
    apples->setValue(40.f);
    EXPECT_EQ(m_inventory["Content/Items/Apple.xml"], 2);
}

// The inventory kind overrides the stored type: "String" is asked for and Integer results. The
// value comes from the count of the item named by DefinitionPath, and setValue writes back to it.
TEST_F(VariableObjectTest, InventoryVariablesAreIntegers)
{
    m_inventory["Content/Items/Apple.xml"] = 3;
    VariableObject* v = addVariable(nullptr, 1, "");
    SetPtr in = attributes({{"VariableObjectType", "Inventory"}, {"VariableType", "String"}});
    in->addPath("DefinitionPath", "Content/Items/Apple.xml");
    v->deserializeAttributes(in.get());
    EXPECT_EQ(v->getVariableType(), VT_INTEGER);
    EXPECT_EQ(v->getValue(), 3.f);
    v->setValue(5.f);
    EXPECT_EQ(m_inventory["Content/Items/Apple.xml"], 5);
    EXPECT_EQ(write(v)->getAttributeAsString("DefinitionPath"), "Content/Items/Apple.xml");
}

TEST_F(VariableObjectTest, GeneratedSaveNames)
{
    TestClassObject* cls = addClass(nullptr, 3);
    VariableObject* unnamed = addVariable(cls, 12, "");
    SetPtr in = attributes({{"VariableObjectType", "Save Attribute"}});
    in->addBool("GenerateNameForObject", true);
    unnamed->deserializeAttributes(in.get());
    EXPECT_STREQ(unnamed->getSaveAttributeName().c_str(), "Meadow__@3.12");

    VariableObject* named = addVariable(nullptr, 13, "");
    SetPtr namedIn = attributes({{"Name", "Bell"}, {"VariableObjectType", "Save Attribute"}});
    namedIn->addBool("GenerateNameForObject", true);
    named->deserializeAttributes(namedIn.get());
    EXPECT_STREQ(named->getSaveAttributeName().c_str(), "Meadow__@13_Bell");
}

// Neither a name nor GenerateNameForObject is supplied, so loading has nothing to bind to and must
// log exactly one error.
TEST_F(VariableObjectTest, EmptySaveNameIsReportedInRunMode)
{
    VariableObject* v = addVariable(nullptr, 1, "");
    SetPtr in = attributes({{"VariableObjectType", "Save Attribute"}});
    v->deserializeAttributes(in.get());
    ASSERT_EQ(log().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the text after the arrow open.
    EXPECT_EQ(log()[0].rfind("ERROR: Save attribute name must be specified for variable object  -->", 0), 0u)
        << log()[0];
}

// The search starts in the asking object's class and moves out to the level, so a member of class
// 3 finds the class's "door" before the level's. ObjectReference::findVariable is more lenient: it
// ignores case and also finds the level's Float.
TEST_F(VariableObjectTest, LookUpByNameFromInsideOut)
{
    TestClassObject* cls = addClass(nullptr, 3);
    SceneObject* member = addObject(cls, 4);
    VariableObject* classVar = addVariable(cls, 5, "door");
    VariableObject* levelVar = addVariable(nullptr, 6, "door");
    // Without this type the look-up from the root would not find the variable.
    levelVar->setVariableType(VT_OBJECT_ID);
    VariableObject* levelFloat = addVariable(nullptr, 7, "speed");
    registerAll();
    for (VariableObject* v : {classVar, levelVar, levelFloat})
        v->OnAnimate(0);

    EXPECT_EQ(findVariableByName("door", member), classVar);
    EXPECT_EQ(findVariableByName("door", root()), levelVar);
    EXPECT_EQ(findVariableByName("Door", member), nullptr) << "names are compared exactly";
    EXPECT_EQ(findVariableByName("speed", member), nullptr) << "level-wide only Object ID variables";
    ObjectReference byText("SPEED");
    EXPECT_EQ(byText.findVariable(member), levelFloat);

    // Returns the address of the variable's own reference, not a copy, and names the owner through
    // the last argument.
    VariableObject* found = nullptr;
    EXPECT_EQ(findVariableReferenceByName("door", member, &found), &classVar->getValueReference());
    EXPECT_EQ(found, classVar);

    levelVar->remove();
    // The class still has a "door", but a search from the root does not descend into classes.
    EXPECT_EQ(findVariableByName("door", root()), nullptr) << "a destroyed variable leaves its list";
}

// Resetting reads the preloaded attributes again, so the value returns to 1. With
// KeepValueOnClassReset the 20 stays while the range goes back to 0..50, which is why 60 is then
// cut to 50.
TEST_F(VariableObjectTest, ClassResetKeepsTheValueOnlyWhenAsked)
{
    SetPtr loaded = attributes({{"Name", "count"}, {"VariableValue", "1"}});
    loaded->addVector2d("VariableRange", core::vector2df(0, 50));
    // Hands out the same set on each call, so the flag added to it further down is seen by the
    // second reset.
    sceneServices().getPreloadedSceneItem = [&loaded](SceneObject*, s32) -> io::IAttributes* { return loaded.get(); };
    VariableObject* v = addVariable(nullptr, 1, "");
    v->deserializeAttributes(loaded.get());
    v->setValue(20.f);
    v->setRange(0, 5);
    v->resetToLoadedState();
    EXPECT_EQ(v->getValue(), 1.f);

    loaded->addBool("KeepValueOnClassReset", true);
    v->deserializeAttributes(loaded.get());
    v->setValue(20.f);
    // Narrowing the range leaves the stored 20 alone, or the reset would have only 5 to keep.
    v->setRange(0, 5);
    v->resetToLoadedState();
    EXPECT_EQ(v->getValue(), 20.f) << "the value survives";
    v->setValue(60.f);
    EXPECT_EQ(v->getValue(), 50.f) << "every other setting is read again";
}

// Only what serialization writes reaches the copy. The colour and name do, while AllowMultiple is
// lost because this variable is not an Object ID.
TEST_F(VariableObjectTest, CloneCopiesThroughAttributes)
{
    VariableObject* v = addVariable(nullptr, 8, "hue");
    v->setVariableType(VT_COLOR);
    v->setColorValue(video::SColorf(0.5f, 0.25f, 1.f, 1.f));
    v->setAllowMultiple(true);
    m_runtime = true;
    auto* copy = dynamic_cast<VariableObject*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getID(), 8) << "in run mode the id is kept";
    EXPECT_STREQ(copy->getName(), "hue");
    EXPECT_EQ(copy->getVariableType(), VT_COLOR);
    EXPECT_EQ(copy->getColorValue().g, 0.25f);
    EXPECT_FALSE(copy->getAllowMultiple()) << "AllowMultiple is written for Object ID variables only";
}
