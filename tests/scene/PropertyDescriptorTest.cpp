/*
 * Checks how a scene object's attributes are bound by name to getters, setters and fields, and how
 * they travel through an attribute set. A probe class declares its attributes in one table that is
 * built on top of the base class's table and shared by its objects. The tests fill a probe, write
 * it to a set and read the set into another probe, or reach one attribute through a reference
 * fetched by name. Counters in two setters tell a call of the setter from a direct store in the
 * field. A test that creates a set also drops it.
 */
#include "core/attributes/AttributeSet.h"
#include "core/util/TextUtils.h"
#include "scene/AttributeFilter.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

// The null entry ends the list, so no length is passed along with it. The position is the stored
// value: mode 2 stands for "run".
const c8* const kModes[] = {"idle", "walk", "run", nullptr};
// Index 8 ("i") is the last literal and index 9 is the terminator, which gives the edge-case test
// a value just past the end.
const c8* const kNine[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", nullptr};

// The values index kStances, so Prone (2) is written as "prone". Reordering one without the other
// would change the text that belongs to a value.
enum class Stance : s32
{
    Stand,
    Crouch,
    Prone
};
const c8* const kStances[] = {"stand", "crouch", "prone", nullptr};

// An object with one attribute of every value kind, declared in every form classes use.
class Probe : public SceneObject
{
public:
    Probe(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_MARKER) {}

    // Lets "Reach" be bound through two member pointers, first to the struct and then to the field
    // inside it.
    struct Limits
    {
        f32 reach = 0.f;
    };

    s32 getCount() const { return count; }
    // Counts its calls, so a test can tell that a read without the attribute never reached the
    // setter, even where the value would have stayed the same.
    void setCount(s32 v)
    {
        count = v;
        ++countSets;
    }
    s32 getMode() const { return mode; }
    void setMode(s32 v) { mode = v; }
    const wchar_t* getWide() const { return wide.c_str(); }
    void setWide(const wchar_t* v) { wide = v; }
    // Returned by value, while getOffset() returns a const reference. Both forms must end up as
    // the plain value kind in the table.
    video::SColorf getGlow() const { return glow; }
    void setGlow(const video::SColorf& v) { glow = v; }
    const core::vector2df& getOffset() const { return offset; }
    void setOffset(const core::vector2df& v) { offset = v; }
    core::dimension2du getSize() const { return size; }
    void setSize(const core::dimension2du& v) { size = v; }
    const c8* getFilter() const { return filter.c_str(); }
    void setFilter(const c8* v) { filter = v; }
    const c8* getFile() const { return file.c_str(); }
    void setFile(const c8* v) { file = v; }
    void setOnly(const c8* v) { only = v; }
    Stance getStance() const { return stance; }
    void setStance(Stance v) { stance = v; }
    // There is no matching getter: the table pairs this setter with the field, which is used for
    // writing the attribute out.
    void setGuarded(bool v)
    {
        guarded = v;
        ++guardedSets;
    }

    // Being virtual, this gives code that holds only a SceneObject pointer the table of the real
    // class, with the probe's own attributes.
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties()
    {
        // Built on the first call and kept for the rest of the process. The base table is an
        // argument here, so it is complete before the probe's entries are added.
        static const PropertyTable table = makePropertyTable<Probe>(&SceneObject::properties(), [](auto& t) {
            t.add("Count", &Probe::getCount, &Probe::setCount);
            t.add("Speed", &Probe::speed);
            t.add("Label", &Probe::label);
            t.add("Wide", &Probe::getWide, &Probe::setWide);
            t.add("Armed", &Probe::armed);
            // The enumeration turns an integer accessor into an enum one: both accessor kinds
            // become PAK_ENUM although the functions take and return s32.
            t.add("Mode", &Probe::getMode, &Probe::setMode).enumeration(kModes);
            // With a bare field only the value kind becomes an enum; the member kind stays
            // PAK_INT.
            t.add("Level", &Probe::level_).enumeration(kNine);
            t.add("Tint", &Probe::tint);
            t.add("Glow", &Probe::getGlow, &Probe::setGlow);
            t.add("Offset", &Probe::getOffset, &Probe::setOffset);
            t.add("Target", &Probe::target);
            t.add("Bounds", &Probe::bounds);
            t.add("Size", &Probe::getSize, &Probe::setSize);
            // The text accessors alone would give a string; as() replaces the value kind and
            // leaves the accessor kinds at PAK_TEXT.
            t.add("Filter", &Probe::getFilter, &Probe::setFilter).as(PVK_EXPRESSION);
            t.add("File", &Probe::getFile, &Probe::setFile).as(PVK_PATH);
            t.add("Link", &Probe::link);
            // With neither getter nor field there is nothing to read the value from, so the
            // attribute can be set but is left out when the object is written.
            t.add("Only", &Probe::setOnly);
            t.add("Flags", &Probe::flags);
            t.add("Stance", &Probe::getStance, &Probe::setStance).enumeration(kStances);
            t.add("Reach", &Probe::limits, &Limits::reach);
            // Field and setter together: the value is written out from the field, and read back
            // through the setter so that its side effects happen.
            t.add("Guarded", &Probe::guarded, &Probe::setGuarded);
            t.add("Note", &Probe::note).as(PVK_EXPRESSION);
        });
        return table;
    }

    // Reached for names the filter marks with writeItself(). The fixed text differs from every
    // label used here, so a test can see which path wrote the value.
    void writeSpecialAttribute(const c8* name, io::IAttributes* out, io::SAttributeReadWriteOptions*) const override
    {
        out->addString(name, "special");
    }

    s32 count = 0;
    s32 countSets = 0;
    f32 speed = 0;
    core::stringc label;
    core::stringw wide;
    bool armed = false;
    s32 mode = 0;
    s32 level_ = 0;
    // Irrlicht's default SColor constructor leaves the colour unset, so a fresh probe would
    // otherwise start with an arbitrary value.
    video::SColor tint{0};
    video::SColorf glow{0, 0, 0, 0};
    core::vector2df offset;
    core::vector3df target;
    // Irrlicht's default box reaches from -1 to 1 on each axis; starting at zero keeps a fresh
    // probe clearly different from a filled one.
    core::aabbox3df bounds{0, 0, 0, 0, 0, 0};
    core::dimension2du size;
    core::stringc filter;
    core::stringc file;
    core::stringc only;
    ObjectReference link;
    u32 flags = 0;
    Stance stance = Stance::Stand;
    Limits limits;
    bool guarded = false;
    s32 guardedSets = 0;
    core::stringc note;
};

class PropertyBindingTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        // The hooks are shared by the whole process, so anything an earlier test installed is
        // cleared here.
        sceneServices() = SceneServices();
    }
    Probe* make()
    {
        auto* probe = new Probe(smgr()->getRootSceneNode(), smgr());
        // The parent took its own reference in the constructor. Dropping the creating one leaves
        // the scene as owner, and the pointer stays valid while the probe is in the scene.
        probe->drop();
        return probe;
    }
    // Each value differs from the one a fresh probe starts with, so an attribute lost on the way
    // shows up in a comparison.
    void fill(Probe* p)
    {
        // Goes through the setter, so countSets is 1 after a fill.
        p->setCount(7);
        p->speed = 2.5f;
        p->label = "Crate";
        p->wide = L"Kiste ü";
        p->armed = true;
        p->mode = 2;
        p->level_ = 8;
        p->tint = video::SColor(0x80112233);
        p->glow = video::SColorf(0.5f, 0.25f, 1.f, 1.f);
        p->offset = core::vector2df(3, -4);
        p->target = core::vector3df(1, 2, 3);
        p->bounds = core::aabbox3df(-1, -2, -3, 1, 2, 3);
        p->size = core::dimension2du(64, 32);
        p->filter = "door & !locked";
        p->file = "Content/Levels/Camp.irr";
        p->link.parse("@Camp/Fire");
        // Above the largest s32, yet the attribute kind is "int": the bits must survive the trip
        // through a signed value.
        p->flags = 0x80000001u;
        p->stance = Stance::Prone;
        p->limits.reach = 6.5f;
        // Stored directly, so guardedSets stays 0 for a filled probe.
        p->guarded = true;
        p->note = "lit | burning";
    }
};

} // namespace

TEST_F(PropertyBindingTest, EveryValueKindWritesAndReadsBack)
{
    Probe* source = make();
    fill(source);
    AttributeSet* set = createAttributeSet();
    source->writeAttributes(set, AttributeFilter(), nullptr);

    EXPECT_FALSE(set->existsAttribute("Only")) << "a setter-only attribute without a field writes nothing";
    struct Kind
    {
        const char* name;
        const char* kind;
    };
    // "Level" is not in this list; its value is checked after the read instead.
    const Kind kinds[] = {
        {"Count", "int"},         {"Speed", "float"},     {"Label", "string"}, {"Wide", "string"},
        {"Armed", "bool"},        {"Mode", "enum"},       {"Tint", "color"},   {"Glow", "colorf"},
        {"Offset", "vector2d"},   {"Target", "vector3d"}, {"Bounds", "box3d"}, {"Size", "dimension2d"},
        {"Filter", "expression"}, {"File", "path"},       {"Link", "ids"},     {"Flags", "int"},
        {"Stance", "enum"},       {"Reach", "float"},     {"Guarded", "bool"}, {"Note", "expression"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(set->getKindName(set->findAttribute(k.name)), k.kind);
    }
    // Enums are kept as their literal: mode 2 picks the third entry of kModes.
    EXPECT_STREQ(set->getAttributeAsString("Mode").c_str(), "run");
    EXPECT_STREQ(set->getAttributeAsString("Link").c_str(), "@Camp/Fire");
    EXPECT_STREQ(set->getAttributeAsString("Stance").c_str(), "prone");

    Probe* copy = make();
    // The copy starts from defaults, so every value found below must have come out of the set.
    copy->readAttributes(set);
    EXPECT_EQ(copy->count, 7);
    EXPECT_EQ(copy->speed, 2.5f);
    EXPECT_STREQ(copy->label.c_str(), "Crate");
    EXPECT_EQ(copy->wide, core::stringw(L"Kiste ü"));
    EXPECT_TRUE(copy->armed);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->level_, 8);
    EXPECT_EQ(copy->tint.color, 0x80112233u);
    EXPECT_EQ(copy->glow.b, 1.f);
    EXPECT_EQ(copy->offset, core::vector2df(3, -4));
    EXPECT_EQ(copy->target, core::vector3df(1, 2, 3));
    EXPECT_EQ(copy->bounds, core::aabbox3df(-1, -2, -3, 1, 2, 3));
    EXPECT_EQ(copy->size, core::dimension2du(64, 32));
    EXPECT_STREQ(copy->filter.c_str(), "door & !locked");
    EXPECT_STREQ(copy->file.c_str(), "Content/Levels/Camp.irr");
    EXPECT_STREQ(copy->link.getText(), "@Camp/Fire");
    EXPECT_EQ(copy->flags, 0x80000001u);
    EXPECT_EQ(copy->stance, Stance::Prone);
    EXPECT_EQ(copy->limits.reach, 6.5f);
    EXPECT_TRUE(copy->guarded);
    EXPECT_EQ(copy->guardedSets, 1) << "a member with a setter is read through the setter";
    EXPECT_STREQ(copy->note.c_str(), "lit | burning");
    set->drop();
}

// Checks the descriptors alone: what the table derives from the types of the functions and fields
// it was given.
TEST_F(PropertyBindingTest, KindsFollowTheAccessorOrMemberType)
{
    struct Case
    {
        const char* name;
        PropertyValueKind kind;
        // PAK_NONE here means that the descriptor has no such function or field at all.
        PropertyAccessorKind getter, setter, member;
        bool wide;
    };
    const Case cases[] = {
        {"Name", PVK_STRING, PAK_TEXT, PAK_TEXT, PAK_NONE, false}, // accessors of a base class
        {"Id", PVK_INT, PAK_INT, PAK_INT, PAK_NONE, false},
        {"Position", PVK_VECTOR3D, PAK_VECTOR3D, PAK_VECTOR3D, PAK_NONE, false},
        {"AutomaticCulling", PVK_ENUM, PAK_ENUM, PAK_ENUM, PAK_NONE, false},
        {"Count", PVK_INT, PAK_INT, PAK_INT, PAK_NONE, false},
        {"Speed", PVK_FLOAT, PAK_NONE, PAK_NONE, PAK_FLOAT, false},
        {"Label", PVK_STRING, PAK_NONE, PAK_NONE, PAK_TEXT, false},
        {"Wide", PVK_STRING, PAK_WIDE_TEXT, PAK_WIDE_TEXT, PAK_NONE, true},
        {"Armed", PVK_BOOL, PAK_NONE, PAK_NONE, PAK_BOOL, false},
        {"Mode", PVK_ENUM, PAK_ENUM, PAK_ENUM, PAK_NONE, false},
        {"Level", PVK_ENUM, PAK_NONE, PAK_NONE, PAK_INT, false},
        {"Tint", PVK_COLOR, PAK_NONE, PAK_NONE, PAK_COLOR, false},
        {"Glow", PVK_COLORF, PAK_COLORF, PAK_COLORF, PAK_NONE, false},
        {"Offset", PVK_VECTOR2D, PAK_VECTOR2D, PAK_VECTOR2D, PAK_NONE, false},
        {"Bounds", PVK_BOX3D, PAK_NONE, PAK_NONE, PAK_BOX3D, false},
        {"Size", PVK_DIMENSION2D, PAK_DIMENSION2D, PAK_DIMENSION2D, PAK_NONE, false},
        {"Filter", PVK_EXPRESSION, PAK_TEXT, PAK_TEXT, PAK_NONE, false},
        {"Link", PVK_IDS, PAK_NONE, PAK_NONE, PAK_REFERENCE, false},
        {"Only", PVK_STRING, PAK_NONE, PAK_TEXT, PAK_NONE, false},
        {"Flags", PVK_INT, PAK_NONE, PAK_NONE, PAK_INT, false},
        {"Stance", PVK_ENUM, PAK_ENUM, PAK_ENUM, PAK_NONE, false},
        {"Reach", PVK_FLOAT, PAK_NONE, PAK_NONE, PAK_FLOAT, false},
        {"Guarded", PVK_BOOL, PAK_NONE, PAK_BOOL, PAK_BOOL, false},
    };
    const PropertyTable& table = Probe::properties();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDescriptor* d = table.find(c.name);
        // Stops the test on a missing name, since the checks below dereference the descriptor.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->valueKind, c.kind);
        // The kind is compared only when the accessor is present, because a descriptor can carry a
        // kind while its accessor is null.
        EXPECT_EQ(d->getter ? d->getterKind : PAK_NONE, c.getter);
        EXPECT_EQ(d->setter ? d->setterKind : PAK_NONE, c.setter);
        EXPECT_EQ(d->field ? d->fieldKind : PAK_NONE, c.member);
        EXPECT_EQ(d->wideText, c.wide);
    }
}

TEST_F(PropertyBindingTest, MissingAttributesLeaveValuesAndFlagsAlone)
{
    Probe* p = make();
    fill(p);
    // This call and the next bring the cached transforms up to date. Were a dirty flag still up
    // from the fill, the last two checks would fail whatever the read did.
    p->updateAbsolutePosition();
    p->getRelativeTransformation();
    const s32 setsBefore = p->countSets;
    AttributeSet* empty = createAttributeSet();
    // No attribute is found, so no setter may run. Passing the current position to its setter
    // would keep the value but could still mark the transform as changed.
    p->readAttributes(empty);
    empty->drop();
    EXPECT_EQ(p->countSets, setsBefore);
    EXPECT_EQ(p->count, 7);
    EXPECT_FALSE(p->isRelativeTransformDirty());
    EXPECT_FALSE(p->isAbsoluteTransformDirty());
}

TEST_F(PropertyBindingTest, EnumEdgeCases)
{
    Probe* p = make();
    AttributeSet* set = createAttributeSet();
    // The set accepts a literal that is not in the list; the mismatch only shows when the
    // attribute is read.
    set->addEnum("Mode", "sprint", kModes);
    p->getAttribute("Mode").read(set);
    EXPECT_EQ(p->mode, -1) << "an unknown literal reaches an integer setter as -1";
    set->drop();

    // The same unknown word as above, but this path falls back to the first literal instead of
    // passing on -1.
    p->getAttribute("Mode").setString("sprint");
    EXPECT_EQ(p->mode, 0) << "setString stores 0 for an unknown literal";
    p->getAttribute("Mode").setString("walk");
    EXPECT_EQ(p->mode, 1);
    p->getAttribute("Level").setString("c");
    EXPECT_EQ(p->level_, 2);

    // The literal look-up is bounded by the table, not by a fixed count.
    p->level_ = 8;
    EXPECT_STREQ(p->getAttribute("Level").getEnumLiteral(), "i");
    // One past "i": the look-up meets the terminator and answers with an empty text, not a null
    // pointer.
    p->level_ = 9;
    EXPECT_STREQ(p->getAttribute("Level").getEnumLiteral(), "");
    p->mode = -1;
    EXPECT_STREQ(p->getAttribute("Mode").getEnumLiteral(), "");
    // Both look-ups are case-sensitive and differ in what they return for a miss: -1 from
    // findStringIndex, 0 from findLiteralIndex. "RUN" giving 0 is that fallback, since "run" sits
    // at 2.
    EXPECT_EQ(findStringIndex("run", kModes), 2);
    EXPECT_EQ(findStringIndex("RUN", kModes), -1);
    EXPECT_EQ(findLiteralIndex("RUN", kModes), 0);
    EXPECT_EQ(findStringIndex("run", nullptr), -1);
}

TEST_F(PropertyBindingTest, TypedAccessGoesThroughAccessorsOrFields)
{
    Probe* p = make();
    Probe* other = make();
    fill(p);
    // The reference is bound to this object and can be used repeatedly; it reads the current value
    // each time.
    const PropertyRef count = p->getAttribute("Count");
    count.set<s32>(11);
    EXPECT_EQ(p->count, 11);
    EXPECT_EQ(other->getAttribute("Count").get<s32>(), 0) << "one table, each object its own value";
    EXPECT_EQ(count.get<s32>(), 11);
    p->getAttribute("Speed").set(4.f);
    EXPECT_EQ(p->getAttribute("Speed").get<f32>(), 4.f);
    // A mismatched type gives the type's default and is not converted: the member holds 4.0 at
    // this point, yet the answer is 0.
    EXPECT_EQ(p->getAttribute("Speed").get<s32>(), 0) << "a float member is no integer";
    EXPECT_EQ(p->getAttribute("Wide").getStringW(), core::stringw(L"Kiste ü"));
    // Narrow text is not widened on request. The result is a null pointer, so a caller has to
    // check it before use.
    EXPECT_EQ(p->getAttribute("Label").getStringW(), nullptr);
    EXPECT_STREQ(p->getAttribute("Link").getString().c_str(), "@Camp/Fire");
    // For a reference attribute, setting the string replaces the reference's text, here
    // "@Camp/Fire" by "42".
    p->getAttribute("Link").setString("42");
    EXPECT_STREQ(p->link.getText(), "42");
    EXPECT_STREQ(p->getAttribute("Link").getObjectReference().getText(), "42");
    const PropertyRef only = p->getAttribute("Only");
    video::SColor untouched(0x12345678);
    // The form with an output argument reports failure and leaves the argument as it was. The form
    // that returns a value gives a default instead, which for SColorf is an alpha of 1.
    EXPECT_FALSE(only.get(untouched));
    EXPECT_EQ(untouched.color, 0x12345678u);
    EXPECT_EQ(only.get<core::vector3df>(), core::vector3df(0, 0, 0));
    EXPECT_EQ(only.get<video::SColorf>().a, 1.f);
    p->getAttribute("Offset").set(core::vector2df(9, 9));
    EXPECT_EQ(p->offset, core::vector2df(9, 9));
    p->getAttribute("Position").set(core::vector3df(5, 0, 0));
    EXPECT_EQ(p->getPosition(), core::vector3df(5, 0, 0));
    // The integer is converted to the scoped enum before it reaches the setter, so 1 arrives as
    // Crouch.
    p->getAttribute("Stance").set<s32>(1);
    EXPECT_EQ(p->stance, Stance::Crouch);
    EXPECT_EQ(p->getAttribute("AutomaticCulling").get<s32>(), static_cast<s32>(p->getAutomaticCulling()));
    EXPECT_FALSE(p->getAttribute("Nothing"));

    // A kind without its accessor is no accessor: nothing is called, read or written.
    PropertyDescriptor unbound;
    unbound.name = "Unbound";
    unbound.valueKind = PVK_INT;
    // Only the kinds are set and the function pointers stay empty, so write, set and get must look
    // at the pointers and not at the kinds.
    unbound.getterKind = unbound.setterKind = PAK_INT;
    AttributeSet* set = createAttributeSet();
    unbound.write(p, set);
    EXPECT_EQ(set->getAttributeCount(), 0u);
    unbound.set<s32>(p, 3);
    EXPECT_EQ(unbound.get<s32>(p), 0);
    set->drop();
}

TEST_F(PropertyBindingTest, AFilterLastsOneWalk)
{
    Probe* p = make();
    fill(p);
    AttributeSet* first = createAttributeSet();
    AttributeFilter filter;
    filter.skip("Count");
    filter.skip("Label");
    // "Label" is now both skipped and marked to be written by the object, and the second mark
    // wins.
    filter.writeItself("Label");
    p->writeAttributes(first, filter, nullptr);
    EXPECT_FALSE(first->existsAttribute("Count"));
    EXPECT_STREQ(first->getAttributeAsString("Label").c_str(), "special") << "written by the object, also when skipped";
    // Positions in the set show the order of writing: Speed, Label and Wide follow one another in
    // the table.
    EXPECT_LT(first->findAttribute("Speed"), first->findAttribute("Label"));
    EXPECT_LT(first->findAttribute("Label"), first->findAttribute("Wide")) << "in its place in the table";
    AttributeSet* second = createAttributeSet();
    p->writeAttributes(second, AttributeFilter(), nullptr);
    EXPECT_TRUE(second->existsAttribute("Count"));
    EXPECT_STREQ(second->getAttributeAsString("Label").c_str(), "Crate");

    // A read leaves the skipped names alone.
    Probe* q = make();
    AttributeFilter skipCount;
    skipCount.skip("Count");
    q->readAttributes(second, &skipCount);
    // The set holds 7 for "Count", so 0 shows that the filter kept the read away from it.
    EXPECT_EQ(q->count, 0);
    EXPECT_STREQ(q->label.c_str(), "Crate");

    // Names beyond the filter's own room are kept as well.
    AttributeFilter many;
    // These 33 names come first, which makes "Speed" the 34th skipped name.
    static const c8* const padding[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "pa",
                                        "pb", "pc", "pd", "pe", "pf", "pg", "ph", "pi", "pj", "pk", "pl",
                                        "pm", "pn", "po", "pp", "pq", "pr", "ps", "pt", "pu", "pv", "pw"};
    for (const c8* name : padding)
        many.skip(name);
    many.skip("Speed");
    many.writeItself("Armed");
    EXPECT_TRUE(many.isSkipped("Speed"));
    EXPECT_TRUE(many.isWrittenItself("Armed"));
    // Skipped names and names the object writes itself are separate marks; setting one does not
    // set the other.
    EXPECT_FALSE(many.isSkipped("Armed"));
    first->drop();
    second->drop();
}

TEST_F(PropertyBindingTest, ObjectsOfAClassShareOneTable)
{
    Probe* first = make();
    Probe* second = make();
    EXPECT_EQ(&first->getPropertyTable(), &Probe::properties());
    EXPECT_EQ(&second->getPropertyTable(), &first->getPropertyTable());
    const PropertyTable& base = SceneObject::properties();
    // Guards the loop below, which indexes the probe's table up to the size of the base table.
    ASSERT_GT(Probe::properties().size(), base.size());
    for (u32 i = 0; i < base.size(); ++i)
        EXPECT_STREQ(Probe::properties()[i].name, base[i].name) << "the base's attributes come first";
    // "Count" is the first attribute the probe adds, so its index equals the number of inherited
    // ones.
    EXPECT_EQ(first->getAttributeIndex("Count"), static_cast<s32>(base.size()));
    core::array<const c8*> names;
    first->getAttributeNames(names);
    // One entry more than the table has: the list ends with a null pointer, so it can serve as a
    // literal list.
    ASSERT_EQ(names.size(), Probe::properties().size() + 1);
    EXPECT_EQ(names[names.size() - 1], nullptr);
}

TEST_F(PropertyBindingTest, AttributeNameChoiceWritesAnEnumOnlyForAKnownName)
{
    Probe* writer = make();
    Probe* other = make();
    AttributeSet* set = createAttributeSet();
    // The name is matched without regard to case and stored in the table's spelling, so "tArGeT"
    // comes back as "Target".
    writer->writeAttributeNameChoice(set, "Pick", other, "tArGeT", true);
    writer->writeAttributeNameChoice(set, "Plain", other, "Nonsense", true);
    // With the last argument false even a known name is written as a plain string.
    writer->writeAttributeNameChoice(set, "Off", other, "Target", false);
    EXPECT_EQ(set->getAttributeType("Pick"), io::EAT_ENUM);
    EXPECT_STREQ(set->getAttributeAsString("Pick").c_str(), "Target");
    core::array<core::stringc> literals;
    set->getAttributeEnumerationLiteralsOfEnumeration("Pick", literals);
    // The choices are all attributes of the other object, inherited ones included, sorted by name
    // and not in table order.
    ASSERT_EQ(literals.size(), other->getAttributeCount());
    for (u32 i = 1; i < literals.size(); ++i)
        EXPECT_TRUE(literals[i - 1] < literals[i]) << "sorted names";
    EXPECT_EQ(set->getAttributeType("Plain"), io::EAT_STRING);
    EXPECT_STREQ(set->getAttributeAsString("Plain").c_str(), "Nonsense");
    EXPECT_EQ(set->getAttributeType("Off"), io::EAT_STRING);
    set->drop();
}

TEST_F(PropertyBindingTest, AttributesByReferenceOnlyForSceneObjectAttributes)
{
    Probe* p = make();
    EXPECT_EQ(getAttributeByReference(p, "Count", 0), p->getAttribute("Count"));
    EXPECT_TRUE(getAttributeByReference(p, "Count", 0));
    // The name is known, but an index of 1 gives an empty reference; only 0 finds the attribute
    // here.
    EXPECT_FALSE(getAttributeByReference(p, "Count", 1));
    EXPECT_FALSE(getAttributeByReference(p, "Nothing", 0));
    // A plain engine node has a name but no property table, so it yields an empty reference, as a
    // null node does.
    EXPECT_FALSE(getAttributeByReference(smgr()->addEmptySceneNode(), "Name", 0));
    EXPECT_FALSE(getAttributeByReference(nullptr, "Name", 0));
}

TEST(PropertyCategories, NamesAreKeptOnceAndSorted)
{
    // Constructing a category registers its name. The objects are static, so they stay alive after
    // the test ends.
    static PropertyCategory reset("6- Reset");
    static PropertyCategory physics("5- Physics Ex");
    static PropertyCategory again("6- Reset");
    const auto& names = propertyCategoryNames();
    // Other code in the process may register categories too, so only a lower bound is certain.
    ASSERT_GE(names.size(), 2u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), core::stringc("6- Reset")), 1);
}
