/*
 * Exercises the conversions of one multi-field value: blending between two values, blending Euler
 * rotations along the short arc, the round trip through an attribute set, and reading or writing
 * object members through a property table. A kind argument picks which fields a call works on, so
 * one value can hold an integer, a text, a colour and vectors side by side. The tests lean on this
 * by reusing a value for several kinds and checking what a call left alone. They share no fixture;
 * each builds its own values, and the attribute set is released by a smart pointer.
 */
#include "scene/AttributeValue.h"
#include "animators/Easing.h"
#include "core/attributes/AttributeSet.h"
#include "scene/PropertyBinder.h"

#include <gtest/gtest.h>

#include <quaternion.h>

#include <cmath>
#include <memory>

using namespace irr;

namespace {

// Attribute sets are reference counted, so the smart pointer gives up its reference through drop()
// instead of deleting the set.
struct Drop
{
    void operator()(AttributeSet* s) const { s->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

} // namespace

TEST(AttributeValue, LerpPerKind)
{
    AttributeValue from, to, v;
    from.integer = 0;
    to.integer = 3;
    // The result is both stored in v and handed back, so later checks may chain on the call or
    // read v afterwards.
    EXPECT_EQ(v.lerp(PVK_INT, from, to, 0.5f).integer, 1) << "1.5 truncates";

    from.number = 2.f;
    to.number = 4.f;
    EXPECT_FLOAT_EQ(v.lerp(PVK_FLOAT, from, to, 0.25f).number, 2.5f);

    from.flag = false;
    to.flag = true;
    // As a float, 0.9999995 is still below 1, so the flag switches within a small tolerance of the
    // end, not at exact equality; 0.99 lies outside that tolerance.
    EXPECT_TRUE(v.lerp(PVK_BOOL, from, to, 0.9999995f).flag);
    EXPECT_FALSE(v.lerp(PVK_BOOL, from, to, 0.99f).flag);

    from.text = "a";
    to.text = "b";
    EXPECT_EQ(v.lerp(PVK_STRING, from, to, 0.99f).text, "a");
    EXPECT_EQ(v.lerp(PVK_STRING, from, to, 1.f).text, "b");

    // Both colour forms are set because blending the float colour also updates the packed one. The
    // two ends match: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes 64.
    from.colour = video::SColorf(0, 0, 0, 0);
    to.colour = video::SColorf(1, 0.5f, 0.25f, 1);
    from.packedColour = video::SColor(0, 0, 0, 0);
    to.packedColour = video::SColor(255, 255, 128, 64);
    v.lerp(PVK_COLORF, from, to, 1.5f);
    EXPECT_EQ(v.colour.r, 1.f);
    EXPECT_EQ(v.colour.g, 0.5f);
    EXPECT_EQ(v.packedColour.color, to.packedColour.color) << "colours clamp t";
    v.lerp(PVK_COLOR, from, to, 0.5f);
    EXPECT_EQ(v.packedColour.getRed(), 128u) << "127.5 rounds";
    EXPECT_EQ(v.packedColour.getAlpha(), 128u);

    from.vector3 = core::vector3df(0, 0, 0);
    to.vector3 = core::vector3df(2, 4, -2);
    EXPECT_EQ(v.lerp(PVK_VECTOR3D, from, to, 1.5f).vector3, core::vector3df(3, 6, -3)) << "vectors extrapolate";
    from.vector2 = core::vector2df(1, 1);
    to.vector2 = core::vector2df(3, 5);
    EXPECT_EQ(v.lerp(PVK_VECTOR2D, from, to, 0.5f).vector2, core::vector2df(2, 3));
    // Sizes are unsigned integers and truncate as PVK_INT does: 10 + 3 * 0.5 = 11.5 gives 11.
    from.size = core::dimension2du(10, 20);
    to.size = core::dimension2du(13, 20);
    EXPECT_EQ(v.lerp(PVK_DIMENSION2D, from, to, 0.5f).size, core::dimension2du(11, 20));

    // The result starts with values that neither end holds, so a blend that wrote anything would
    // show. PVK_ENUM leaves the same integer field alone that PVK_INT blends.
    v.reference.parse("5");
    from.reference.parse("1");
    to.reference.parse("2");
    v.integer = 9;
    from.integer = 0;
    to.integer = 1;
    v.lerp(PVK_IDS, from, to, 0.5f);
    v.lerp(PVK_ENUM, from, to, 0.5f);
    EXPECT_STREQ(v.reference.getText(), "5") << "references do not blend";
    EXPECT_EQ(v.integer, 9);
}

TEST(AttributeValue, RotationBlendTakesTheShortArc)
{
    // From 170 to -170 degrees the short way is 20 degrees through 180, so a quarter of it is 175
    // and half is 180. Blending the plain numbers would pass through 0 instead.
    AttributeValue from, to, v;
    from.vector3 = core::vector3df(0, 170, 0);
    to.vector3 = core::vector3df(0, -170, 0);
    // Euler angles have several forms of one rotation: compare the rotations themselves.
    auto sameRotation = [](const core::vector3df& a, const core::vector3df& b) {
        // The engine's quaternion takes radians. Equal rotations give a dot product of 1 or -1,
        // hence the absolute value; the threshold allows about half a degree.
        const core::quaternion qa(a * core::DEGTORAD), qb(b * core::DEGTORAD);
        return std::fabs(qa.dotProduct(qb)) > 0.99999f;
    };
    v.slerpRotation(from, to, 0.5f);
    EXPECT_TRUE(sameRotation(v.vector3, core::vector3df(0, 180, 0)))
        << v.vector3.X << " " << v.vector3.Y << " " << v.vector3.Z;
    v.slerpRotation(from, to, 0.995f);
    EXPECT_TRUE(sameRotation(v.vector3, to.vector3)) << "near the end snaps to the end";
    v.slerpRotation(from, to, 0.25f);
    EXPECT_TRUE(sameRotation(v.vector3, core::vector3df(0, 175, 0)));
}

TEST(AttributeValue, EngineAttributeSets)
{
    SetPtr set(createAttributeSet());
    set->addEnum("Ease", "Quad", easeTypeLiterals);
    AttributeValue v;
    // With the literal list the stored name is turned into its index as well. Without a list there
    // is nothing to look the name up in, and the index becomes -1.
    v.readAttribute(set.get(), "Ease", PVK_ENUM, easeTypeLiterals);
    EXPECT_EQ(v.integer, 8);
    EXPECT_EQ(v.text, "Quad");
    v.readAttribute(set.get(), "Ease", PVK_ENUM, nullptr);
    EXPECT_EQ(v.integer, -1);

    AttributeValue target;
    target.reference.parse("@3.12");
    target.writeAttribute(set.get(), "Target", PVK_IDS, nullptr);
    EXPECT_STREQ(set->getKindName(set->findAttribute("Target")), "ids");
    // Writing to an existing name replaces its value, so the set holds two attributes here, Ease
    // and Target, not three.
    target.reference.parse("7");
    target.writeAttribute(set.get(), "Target", PVK_IDS, nullptr);
    EXPECT_EQ(set->getAttributeAsString("Target"), "7");
    EXPECT_EQ(set->getAttributeCount(), 2u);

    AttributeValue ease;
    // A valid index is enough to write an enumeration, as its name comes from the list. With a
    // negative index the text is written as it stands.
    ease.integer = 11;
    ease.writeAttribute(set.get(), "Curve", PVK_ENUM, easeTypeLiterals);
    EXPECT_EQ(set->getAttributeAsString("Curve"), "Sine");
    AttributeValue unknown;
    unknown.integer = -1;
    unknown.text = "Wobble";
    unknown.writeAttribute(set.get(), "Odd", PVK_ENUM, easeTypeLiterals);
    EXPECT_EQ(set->getAttributeAsString("Odd"), "Wobble");

    struct Case
    {
        PropertyValueKind kind;
        const char* name;
    };
    // Each field differs from its default, so a kind that reads or writes the wrong field is
    // noticed.
    AttributeValue all;
    all.integer = -4;
    all.number = 1.5f;
    all.flag = true;
    all.text = "Grün";
    all.colour = video::SColorf(0.5f, 0.25f, 1, 1);
    all.packedColour = video::SColor(0x80112233);
    all.vector3 = core::vector3df(1, 2, 3);
    all.vector2 = core::vector2df(4, 5);
    all.size = core::dimension2du(6, 7);
    const Case kinds[] = {{PVK_INT, "i"},         {PVK_FLOAT, "f"},   {PVK_BOOL, "b"},      {PVK_STRING, "s"},
                          {PVK_COLOR, "c"},       {PVK_COLORF, "cf"}, {PVK_VECTOR3D, "v3"}, {PVK_VECTOR2D, "v2"},
                          {PVK_DIMENSION2D, "d"}, {PVK_PATH, "p"},    {PVK_EXPRESSION, "e"}};
    for (const Case& c : kinds) {
        all.writeAttribute(set.get(), c.name, c.kind, nullptr);
        AttributeValue back;
        back.readAttribute(set.get(), c.name, c.kind, nullptr);
        AttributeValue expected;
        // The expected value starts from defaults and takes just the fields of this kind.
        // Comparing the other fields too shows that reading one kind leaves the rest at their
        // defaults.
        expected.copyKind(all, c.kind);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(back.integer, expected.integer);
        EXPECT_EQ(back.number, expected.number);
        EXPECT_EQ(back.flag, expected.flag);
        EXPECT_EQ(back.text, expected.text);
        if (c.kind == PVK_COLORF)
            EXPECT_EQ(back.colour.b, expected.colour.b);
        else
            EXPECT_EQ(back.packedColour.color, expected.packedColour.color);
        EXPECT_EQ(back.vector3, expected.vector3);
        EXPECT_EQ(back.vector2, expected.vector2);
        EXPECT_EQ(back.size, expected.size);
    }
    EXPECT_STREQ(set->getKindName(set->findAttribute("p")), "path");
}

TEST(AttributeValue, PropertiesOfAnObject)
{
    static const c8* const modes[] = {"idle", "walk", nullptr};
    struct Holder
    {
        s32 mode = 0;
        f32 speed = 0.f;
        core::stringw label;
    };
    // The table describes members of the type, not of one object. PropertyRef adds the object, so
    // the same table could serve several holders.
    static const PropertyTable table = makePropertyTable<Holder>(nullptr, [](auto& t) {
        t.add("Mode", &Holder::mode).enumeration(modes);
        t.add("Speed", &Holder::speed);
        t.add("Label", &Holder::label);
    });
    Holder holder;
    s32& mode = holder.mode;
    f32& speed = holder.speed;
    core::stringw& label = holder.label;
    const PropertyRef modeD(table.find("Mode"), &holder);
    const PropertyRef speedD(table.find("Speed"), &holder);
    const PropertyRef labelD(table.find("Label"), &holder);

    AttributeValue v;
    v.integer = 1;
    v.writeProperty(modeD, PVK_ENUM);
    EXPECT_EQ(mode, 1);
    v.integer = -1;
    v.text = "idle";
    v.writeProperty(modeD, PVK_ENUM);
    EXPECT_EQ(mode, 0) << "a negative index writes by literal";
    AttributeValue read;
    // The member is changed directly, behind the value's back, to show that reading fetches the
    // current index and looks up its literal.
    mode = 1;
    read.readProperty(modeD, PVK_ENUM);
    EXPECT_EQ(read.text, "walk");
    EXPECT_EQ(read.integer, 1);

    v.number = 3.5f;
    v.writeProperty(speedD, PVK_FLOAT);
    EXPECT_EQ(speed, 3.5f);
    label = L"Bär";
    // Reading a wide string member fills the wide and the narrow text together.
    read.readProperty(labelD, PVK_STRING);
    EXPECT_EQ(read.wideText, core::stringw(L"Bär"));
    EXPECT_EQ(read.text, "Bär");
    read.readProperty(PropertyRef(), PVK_FLOAT);
    EXPECT_EQ(read.text, "Bär") << "no property, no change";
}
