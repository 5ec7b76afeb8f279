/*
 * Exercises a binding that, on each animated frame, reads a named value from a source object, runs
 * it through a chain of transforms and writes it to a named value of a destination object. Gauge
 * offers its values through a property table, while Written offers them only through
 * serializeAttributes, so the choice of source decides which of the two routes is tested. A test
 * first wires ids and names with bind(), which also registers the level's objects, then calls
 * tick() and looks at the destination, the log or the binding itself. Ids must stay distinct
 * within a test, since references are resolved by id.
 */
#include "objects/DataBindingObject.h"
#include "objects/LightObject.h"
#include "objects/TextObject.h"

#include "core/attributes/AttributeSet.h"
#include "objects/ObjectTypes.h"
#include "scene/PropertyBinder.h"
#include "scene/VariableObject.h"

#include "CountingNew.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace irr;

namespace {

// An object with attributes of its own, all bound by descriptors.
class Gauge : public SceneObject
{
public:
    Gauge(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : SceneObject(parent, manager, id) {}
    // Virtual, so code that holds only a SceneObject pointer still reaches the descriptors of
    // Gauge.
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        // Built on the first call and shared by all gauges. That works because the entries are
        // member pointers, not addresses inside one object. The SceneObject table goes in as the
        // base.
        static const PropertyTable table = makePropertyTable<Gauge>(&SceneObject::properties(), [](auto& t) {
            t.add("Level", &Gauge::level);
            t.add("Lit", &Gauge::lit);
            t.add("Count", &Gauge::count);
            t.add("Note", &Gauge::note);
        });
        return table;
    }

    // The start values of 0, false and empty let a test tell a member nobody wrote from one a
    // binding reached.
    f32 level = 0.f;
    bool lit = false;
    s32 count = 0;
    core::stringc note;
};

// An object that writes some attributes itself, with no descriptors behind them.
class Written : public SceneObject
{
public:
    Written(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : SceneObject(parent, manager, id) {}
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override
    {
        // The base writes first, so the set holds the SceneObject attributes as well as those
        // added below.
        SceneObject::serializeAttributes(out, options);
        out->addFloat("Amount", amount);
        out->addVector3d("Offset", offset);
        out->addBool("Flag", true);
        out->addString("Label", L"sign");
    }

    // 2.75 tells cutting from rounding: a cut gives 2, rounding would give 3. It is also exact as
    // a float.
    f32 amount = 2.75f;
    // Three different parts, so a swapped or dropped component shows. The vector also differs from
    // a new gauge's position, rotation and scale.
    core::vector3df offset{1.f, 2.f, 3.f};
};

// Builds objects under the level's root and drives them by animating that root, so objects left
// over from earlier steps of a test keep running too.
class DataBindingObjectTest : public test::TriggerTestLevel
{
protected:
    template <typename T>
    T* add(s32 id)
    {
        // The parent takes its own reference in the constructor, so drop() gives up only the
        // creator's. The scene owns the object from then on, and the returned pointer is good only
        // while the object stays in the tree.
        auto* object = new T(root(), smgr(), id);
        object->drop();
        return object;
    }
    DataBindingObject* bind(SceneObject* source, const char* sourceName, SceneObject* destination,
                            const char* destinationName)
    {
        auto* binding = add<DataBindingObject>(m_nextId++);
        // A null source or destination leaves that reference unset, which is how a test gets a
        // binding with one end open.
        if (source)
            binding->setSourceId(ObjectReference(std::to_string(source->getID()).c_str()));
        binding->setSourceName(sourceName);
        if (destination)
            binding->setDestinationId(ObjectReference(std::to_string(destination->getID()).c_str()));
        binding->setDestinationName(destinationName);
        // Registration comes after both references and names are in place. Transforms can still be
        // inserted afterwards, as several tests do between bind() and the first tick.
        registerAll();
        return binding;
    }
    VariableObject* variable(s32 id, const char* type = "Float")
    {
        // The type is set by reading an attribute set, not by a setter. The text has to be one of
        // variableTypeLiterals, such as "Float" or "String".
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("VariableType", type, variableTypeLiterals);
        auto* v = add<VariableObject>(id);
        v->deserializeAttributes(in.get());
        return v;
    }
    // Each frame passes time 0, so count says how often the bindings run and never how much time
    // goes by.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            root()->OnAnimate(0);
    }
    // Counts lines, not hits: a line that holds the piece twice adds one.
    int linesWith(const char* piece) const
    {
        int n = 0;
        for (const std::string& line : log())
            if (line.find(piece) != std::string::npos)
                ++n;
        return n;
    }

    // Next id for objects that need no fixed one. It starts at 500 to stay clear of the fixed ids
    // from 10 to 30 and of the run that begins at 100; a test that draws hundreds of ids would run
    // into 900 and 901.
    s32 m_nextId = 500;
};

TEST_F(DataBindingObjectTest, DescriptorPathMovesTheValueThroughTheChain)
{
    auto* source = add<Gauge>(10);
    auto* target = add<Gauge>(11);
    source->level = 50.f;
    DataBindingObject* binding = bind(source, "Level", target, "Level");
    // As created, the range step maps 0 to 100 onto 0 to 1, so 50 arrives as 0.5 and the later 75
    // as 0.75.
    binding->insertTransform(DBT_FLOAT_RANGE);
    tick();
    EXPECT_FLOAT_EQ(target->level, 0.5f);
    // A second value shows that the source is read again on each tick, not just once at set-up.
    source->level = 75.f;
    tick();
    EXPECT_FLOAT_EQ(target->level, 0.75f);

    // A float variable into a float variable keeps the fraction on this path.
    VariableObject* from = variable(20);
    VariableObject* to = variable(21);
    from->setValue(2.75f);
    bind(from, "VariableValue", to, "VariableValue");
    tick();
    EXPECT_FLOAT_EQ(to->getValue(), 2.75f);

    // Seconds shown as a timer text in a string variable.
    VariableObject* seconds = variable(22);
    VariableObject* shown = variable(23, "String");
    seconds->setValue(65.4f);
    // 65.4 seconds are one minute and five whole seconds; the fraction is dropped from the text.
    bind(seconds, "VariableValue", shown, "VariableValue")->insertTransform(DBT_FLOAT_TO_TIMER);
    tick();
    EXPECT_EQ(std::wstring(shown->getValueText()), L"01:05");
}

// Written has no descriptors for the names used here, so each value travels through an attribute
// set. Only the variable and the three transform vectors take a value on that route; the other
// rows must leave the gauge as it was and the binding still running.
TEST_F(DataBindingObjectTest, AttributeSetPathCarriesWhatTheDestinationKnows)
{
    struct Case
    {
        const char* label;
        const char* sourceName;
        const char* destinationName;
        // Picks the destination: a float variable when true, a Gauge when false.
        bool toVariable;
    };
    const Case cases[] = {
        {"float arrives whole in a variable", "Amount", "VariableValue", true},
        {"float to an unknown float attribute", "Amount", "Level", false},
        {"vector to Position", "Offset", "Position", false},
        {"vector to Rotation", "Offset", "Rotation", false},
        {"vector to Scale", "Offset", "Scale", false},
        {"text kept by the binding", "Label", "Note", false},
        {"int read, nothing written", "Amount", "Count", false},
    };
    // Grows by two per case, because the objects of earlier cases stay in the level and would
    // otherwise share ids with the new ones.
    s32 id = 100;
    for (const Case& c : cases) {
        auto* source = add<Written>(id++);
        VariableObject* v = c.toVariable ? variable(id++) : nullptr;
        Gauge* gauge = c.toVariable ? nullptr : add<Gauge>(id++);
        // Exactly one of v and gauge is set. The cast gives both branches of the conditional a
        // common type.
        SceneObject* destination = v ? static_cast<SceneObject*>(v) : gauge;
        DataBindingObject* binding = bind(source, c.sourceName, destination, c.destinationName);
        tick();
        const std::string name = c.destinationName;
        // The gauge's level has to stay 0 even in the row that names Level as its destination.
        if (v)
            EXPECT_FLOAT_EQ(v->getValue(), 2.f) << c.label; // 2.75 loses its fraction
        else
            EXPECT_FLOAT_EQ(gauge->level, 0.f) << c.label;
        const core::vector3df vector(1.f, 2.f, 3.f);
        if (gauge) {
            // Comparing two booleans checks both directions at once. For "Position" the position
            // must equal the vector while rotation and scale must not; for "Note" none of the
            // three may.
            EXPECT_EQ(gauge->getPosition() == vector, name == "Position") << c.label;
            EXPECT_EQ(gauge->getRotation() == vector, name == "Rotation") << c.label;
            EXPECT_EQ(gauge->getScale() == vector, name == "Scale") << c.label;
            EXPECT_EQ(gauge->count, 0) << c.label;
            EXPECT_TRUE(gauge->note.empty()) << c.label;
        }
        // Text aimed at Note ends up in the binding's fallback text, while the gauge's own note
        // stays empty. The other rows leave the fallback text empty.
        EXPECT_EQ(std::wstring(binding->getFallbackText().c_str()), name == "Note" ? L"sign" : L"") << c.label;
        // Being visible stands for being active here: a binding that gives up hides itself, as the
        // bool test below shows.
        EXPECT_TRUE(binding->isVisible()) << c.label;
    }
}

// The same text is sent to two names of a text object. Aimed at Text it arrives; aimed at FontPath
// it must not leak into the shown text.
TEST_F(DataBindingObjectTest, AttributeSetPathWritesATextObjectsTextOnly)
{
    for (const char* name : {"Text", "FontPath"}) {
        auto* source = add<Written>(m_nextId++);
        auto* text = add<TextObject>(m_nextId++);
        bind(source, "Label", text, name);
        tick();
        EXPECT_EQ(std::wstring(text->getText().c_str()), std::string(name) == "Text" ? L"sign" : L"") << name;
    }
}

// By descriptor a light's Radius goes through its setter; on the attribute-set path only the
// record's fields change.
TEST_F(DataBindingObjectTest, LightsTakeTheirRadiusByDescriptorAndRecordFieldsOtherwise)
{
    VariableObject* v = variable(m_nextId++);
    v->setValue(12.5f);
    auto* byDescriptor = add<light>(m_nextId++);
    bind(v, "VariableValue", byDescriptor, "Radius");
    tick();
    EXPECT_FLOAT_EQ(byDescriptor->getRadius(), 12.5f);
    // 1 / 12.5 is 0.08. This shows that the setter ran, because writing the record's Radius alone
    // would leave the attenuation as it was.
    EXPECT_FLOAT_EQ(byDescriptor->getLightData().Attenuation.Y, 1.f / 12.5f);

    for (const char* name : {"Radius", "OuterCone", "InnerCone", "Falloff", "Unknown"}) {
        auto* source = add<Written>(m_nextId++);
        auto* lamp = add<light>(m_nextId++);
        // Has to be a copy: a reference would follow the live record and make the comparisons
        // after the tick compare it with itself.
        const video::SLight before = lamp->getLightData();
        bind(source, "Amount", lamp, name);
        tick();
        const video::SLight& after = lamp->getLightData();
        const std::string n = name;
        // 2.75 arrives as 2 in the field that was named, and the others must match the copy. With
        // "Unknown" all four must be unchanged.
        EXPECT_FLOAT_EQ(after.Radius, n == "Radius" ? 2.f : before.Radius) << name;
        EXPECT_FLOAT_EQ(after.OuterCone, n == "OuterCone" ? 2.f : before.OuterCone) << name;
        EXPECT_FLOAT_EQ(after.InnerCone, n == "InnerCone" ? 2.f : before.InnerCone) << name;
        EXPECT_FLOAT_EQ(after.Falloff, n == "Falloff" ? 2.f : before.Falloff) << name;
        // In the "Radius" round the record says 2 while the attribute still says 30, so on this
        // route the two can differ.
        EXPECT_FLOAT_EQ(lamp->getRadius(), 30.f) << name; // the attribute stays
    }
}

TEST_F(DataBindingObjectTest, BoolDestinationOnTheSetPathLogsAndStopsTheBinding)
{
    auto* source = add<Written>(10);
    auto* target = add<Gauge>(11);
    DataBindingObject* binding = bind(source, "Amount", target, "Lit");
    // Three frames but a single log line: the first failure hides the binding, and a hidden
    // binding does no work.
    tick(3);
    EXPECT_FALSE(binding->isVisible());
    EXPECT_FALSE(target->lit);
    // The message names the source attribute, Amount, and not the destination Lit that could not
    // be written.
    EXPECT_EQ(linesWith("ERROR: !!!!!! Have Dorvik add databinding potential for the property Amount"), 1);
}

TEST_F(DataBindingObjectTest, ObjectAttributeVariableStandsForItsObject)
{
    auto* gauge = add<Gauge>(12);
    gauge->level = 40.f;
    VariableObject* pointer = variable(13);
    pointer->setVariableObjectType(VOT_OBJECT_ATTRIBUTE);
    // The variable now points at the gauge with id 12, so "Level" below is looked up on that gauge
    // and not on the variable.
    pointer->getObjectIdReference().parse("12");
    auto* target = add<Gauge>(14);
    DataBindingObject* binding = bind(pointer, "Level", target, "Level");
    tick(2);
    // The binding reports the gauge as its source, although its source id is that of the variable.
    EXPECT_EQ(binding->getSourceObject(), gauge);
    EXPECT_FLOAT_EQ(target->level, 40.f);
}

TEST_F(DataBindingObjectTest, UnresolvedOrVanishedObjectsWriteNothing)
{
    auto* source = add<Gauge>(10);
    auto* target = add<Gauge>(11);
    source->level = 9.f;
    // This binding has no destination reference at all; the next one has a reference that no
    // object in the level answers to.
    DataBindingObject* noDestination = bind(source, "Level", nullptr, "Level");
    DataBindingObject* missing = bind(source, "Level", nullptr, "Level");
    missing->setDestinationId(ObjectReference("999"));
    tick(2);
    EXPECT_EQ(noDestination->getDestinationObject(), nullptr);
    EXPECT_EQ(missing->getDestinationObject(), nullptr);
    EXPECT_FLOAT_EQ(target->level, 0.f);
    // The set-up names the id that finds nothing, once; the ticks after it ask quietly.
    EXPECT_EQ(linesWith("Could not find SceneNode ID: 999"), 1);

    // A destination that goes away leaves the binding holding nothing.
    DataBindingObject* binding = bind(source, "Level", target, "Level");
    tick();
    EXPECT_FLOAT_EQ(target->level, 9.f);
    // Takes the target off its parent, which held the reference left by add(). From here on the
    // pointer must be treated as dead, and the test reads only the binding.
    target->remove();
    registerAll();
    EXPECT_EQ(binding->getDestinationObject(), nullptr);
    // Ticking after the removal matters: a binding that still kept the old pointer would write
    // into a removed object here.
    tick(2);
    EXPECT_EQ(binding->getDestinationObject(), nullptr);
}

TEST_F(DataBindingObjectTest, NonFiniteSourceKeepsTheOldValueWithOneWarning)
{
    auto* source = add<Gauge>(10);
    auto* target = add<Gauge>(11);
    source->level = 4.f;
    bind(source, "Level", target, "Level");
    // The good value has to arrive first, so that the NaN has an old value to leave in place.
    tick();
    source->level = std::numeric_limits<f32>::quiet_NaN();
    // Four frames meet the same NaN, yet the log may hold just one line about it.
    tick(4);
    EXPECT_FLOAT_EQ(target->level, 4.f);
    EXPECT_EQ(linesWith("is not a finite number"), 1);
}

TEST_F(DataBindingObjectTest, ChainIsReadWrittenAndClonedWhole)
{
    test::AttributeSetPtr in(createAttributeSet());
    in->addEnum("TransformType0", "Float Clamped", dataBindingTransformLiterals);
    in->addVector2d("Range0", core::vector2df(1.f, 5.f));
    auto* binding = add<DataBindingObject>(30);
    binding->deserializeAttributes(in.get());
    // The set names one step, but a chain closes with a DBT_NONE step, so the count is 2 and the
    // closing step has index 1.
    ASSERT_EQ(binding->getTransformCount(), 2u);
    EXPECT_EQ(binding->getTransform(0)->getType(), DBT_FLOAT_CLAMPED);
    EXPECT_EQ(binding->getTransform(1)->getType(), DBT_NONE);
    EXPECT_EQ(binding->getTransform(1)->getChainIndex(), 1);

    // A set without a chain (one attribute set by level logic) keeps it.
    test::AttributeSetPtr partial(createAttributeSet());
    partial->addString("SourceName", "Level");
    binding->deserializeAttributes(partial.get());
    EXPECT_EQ(binding->getTransformCount(), 2u);
    EXPECT_STREQ(binding->getSourceName(), "Level");

    // The new step goes in before the closing None, giving clamp, printf and None at indexes 0, 1
    // and 2. The number at the end of each written name is that index.
    binding->insertTransform(DBT_PRINTF);
    test::AttributeSetPtr out(createAttributeSet());
    binding->serializeAttributes(out.get());
    const char* written[] = {"TransformType0", "Range0", "TransformType1", "FormattedText1", "TransformType2"};
    for (const char* name : written)
        EXPECT_TRUE(out->existsAttribute(name)) << name;
    EXPECT_STREQ(out->getAttributeAsString("TransformType2").c_str(), "None");

    // The copy moves values through the same chain, with its references and names.
    auto* source = add<Gauge>(10);
    auto* target = add<Gauge>(11);
    auto* clamp = bind(source, "Level", target, "Level");
    // insertTransform returns the base type; the cast holds because a DBT_FLOAT_CLAMPED step was
    // just asked for.
    static_cast<FloatClampedTransform*>(clamp->insertTransform(DBT_FLOAT_CLAMPED))->setRange({1.f, 5.f});
    auto* copy = dynamic_cast<DataBindingObject*>(clamp->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getTransformCount(), 2u);
    EXPECT_EQ(copy->getTransform(0)->getType(), DBT_FLOAT_CLAMPED);
    EXPECT_STREQ(copy->getDestinationName(), "Level");
    // With the original hidden, only the copy can move the value, and 80 held to the range 1 to 5
    // gives 5.
    clamp->setVisible(false);
    source->level = 80.f;
    // The copy was made after bind() had registered the objects, so they are registered again
    // before the tick.
    registerAll();
    tick();
    EXPECT_FLOAT_EQ(target->level, 5.f);
}

TEST_F(DataBindingObjectTest, HiddenBindingRestsAndASteadyTickAllocatesNothing)
{
    auto* source = add<Gauge>(10);
    auto* target = add<Gauge>(11);
    DataBindingObject* binding = bind(source, "Level", target, "Level");
    binding->insertTransform(DBT_FLOAT_RANGE);
    binding->insertTransform(DBT_FLOAT_TO_INT);
    source->level = 250.f;
    // 250 lies past the input range, so the range step gives 1 and the int step keeps it. Running
    // before the count starts also leaves first-time work out of it.
    tick(2);
    EXPECT_FLOAT_EQ(target->level, 1.f);

    // Seconds shown as a timer text: a new text only when the second shown changes.
    VariableObject* seconds = variable(20);
    VariableObject* shown = variable(21, "String");
    DataBindingObject* timer = bind(seconds, "VariableValue", shown, "VariableValue");
    timer->insertTransform(DBT_FLOAT_TO_TIMER);
    seconds->setValue(65.1f);
    tick(2);
    ASSERT_EQ(std::wstring(shown->getValueText()), L"01:05");

    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    // Both sources change while the loop runs, but seconds only climbs from 65.1 to about 65.55,
    // inside one second. The two bindings are called directly, so allocations elsewhere in the
    // tree do not count.
    for (int i = 0; i < 10; ++i) {
        source->level = static_cast<f32>(i * 10);
        seconds->setValue(65.1f + static_cast<f32>(i) * 0.05f);
        binding->OnAnimate(0);
        timer->OnAnimate(0);
    }
    // Checked before the text comparison below, which builds a std::wstring and may allocate
    // itself.
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_FLOAT_EQ(target->level, 1.f); // 90 -> 0.9 -> rounded 1
    EXPECT_EQ(std::wstring(shown->getValueText()), L"01:05");
    seconds->setValue(66.f);
    timer->OnAnimate(0);
    EXPECT_EQ(std::wstring(shown->getValueText()), L"01:06");

    binding->setVisible(false);
    // Had the hidden binding run, this 0 would have replaced the 1 in the target.
    source->level = 0.f;
    tick();
    EXPECT_FLOAT_EQ(target->level, 1.f);
}

} // namespace

// A text object's Text is wide text behind accessors: the timer's text must still arrive.
TEST_F(DataBindingObjectTest, AVariableReachesATextObjectAsATimerText)
{
    VariableObject* v = variable(900);
    v->setValue(65.4f);
    auto* text = add<TextObject>(901);
    DataBindingObject* binding = bind(v, "VariableValue", text, "Text");
    binding->insertTransform(5); // "Float to Timer"
    tick(2);
    EXPECT_EQ(std::wstring(text->getText().c_str()), L"01:05");
    EXPECT_EQ(std::wstring(binding->getFallbackText().c_str()), L""); // not the attribute-set path
}
