/*
 * Checks adding, subtracting and prepending a value to an object's property, for texts, lists,
 * numbers, colours, vectors and sizes. Holder offers properties through a table like a real
 * object, and each test sets one, applies an operation through a PropertyRef and compares the
 * result. The rule applied depends on the value kind and, for strings, on the property's name as
 * well. Limits are covered too: integers wrap, colours are clamped and sizes stop at 0.
 */
#include "triggers/AttributeArithmetic.h"

#include "scene/PropertyBinder.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

// An object with one property of each kind the arithmetic knows.
struct Holder
{
    s32 number = 0;
    f32 amount = 0.f;
    bool flag = false;
    video::SColor packed{255, 200, 10, 0};
    video::SColorf colour{0.5f, 0.5f, 0.5f, 1.f};
    core::vector3df position{1.f, 2.f, 3.f};
    core::dimension2du size{10, 10};
    core::stringc text;
    core::stringc tags;
    core::stringc expression;
    core::stringc ids;

    static const PropertyTable& properties()
    {
        // Built once, on the first call, and shared by all holders; the table stores member
        // pointers, so PropertyRef has to supply the object.
        static const PropertyTable table = makePropertyTable<Holder>(nullptr, [](auto& t) {
            t.add("Number", &Holder::number);
            t.add("Amount", &Holder::amount);
            t.add("Flag", &Holder::flag);
            t.add("Packed", &Holder::packed);
            t.add("Colour", &Holder::colour);
            t.add("Position", &Holder::position);
            t.add("Size", &Holder::size);
            t.add("Text", &Holder::text);
            t.add("Tags", &Holder::tags);
            // The member is an ordinary string, so its type cannot tell the table that it holds an
            // expression; the kind is stated here, as it is for the ids below.
            t.add("Expression", &Holder::expression).as(PVK_EXPRESSION);
            t.add("ObjectIds", &Holder::ids).as(PVK_IDS);
        });
        return table;
    }
    // The reference points into this holder and must not be used after it is gone.
    PropertyRef property(const c8* name) { return PropertyRef(properties().find(name), this); }
};

AttributeValue textValue(const c8* text)
{
    AttributeValue v;
    v.text = text;
    return v;
}

// Failure messages print the operation as a number: 0 for Add, 1 for Subtract, 2 for Prepend.
enum Op
{
    Add,
    Subtract,
    Prepend
};

void apply(Op op, const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind)
{
    if (op == Add)
        addToProperty(value, property, kind);
    else if (op == Subtract)
        subtractFromProperty(value, property, kind);
    else
        prependAttributeValue(value, property, kind);
}

TEST(AttributeArithmetic, TextRules)
{
    // "Text" and "Tags" have the same kind, yet adding to "Text" joins the strings while "Tags" is
    // treated as a list without duplicates. Adding "Red,Blue" to the tags "Red" skips "Red" and
    // gives "Red, Blue". "Blu" is still added to "Red, Blue", since a tag must match as a whole
    // and not as part of another.
    struct Case
    {
        Op op;
        const char* property;
        PropertyValueKind kind;
        const char* current;
        const char* value;
        const char* result;
    } cases[] = {
        {Add, "Text", PVK_STRING, "Hello", "World", "HelloWorld"},
        {Add, "Tags", PVK_STRING, "Red", "Red,Blue", "Red, Blue"},
        {Add, "Tags", PVK_STRING, "Red, Blue", "Blu", "Red, Blue, Blu"},
        // Every occurrence counts: a tag already there further on is not added again.
        {Add, "Tags", PVK_STRING, "Blue, Blu", "Blu", "Blue, Blu"},
        {Add, "Tags", PVK_STRING, "", " Red , ,Blue", "Red, Blue"},
        {Add, "Tags", PVK_STRING, "Red,", "Blue", "Red,Blue"},
        {Add, "Expression", PVK_EXPRESSION, "A", "A", "A"},
        {Add, "Expression", PVK_EXPRESSION, "A", "B", "A,B"},
        {Add, "Expression", PVK_EXPRESSION, "A,", "B", "A,B"},
        {Add, "Expression", PVK_EXPRESSION, "", "B", "B"},
        {Add, "Expression", PVK_EXPRESSION, "A", ",B", "A,B"},
        {Subtract, "Text", PVK_STRING, "Red, Blue, Red", "Red", ", Blue"},
        {Subtract, "Tags", PVK_STRING, "Red, Blue, Red", "Red", "Blue"},
        {Subtract, "Text", PVK_STRING, "Red", "", "Red"},
        {Subtract, "Expression", PVK_EXPRESSION, "A,B,C", "B", "A,C"},
        {Subtract, "ObjectIds", PVK_IDS, "12,13", "13", "12"},
        {Prepend, "Text", PVK_STRING, "World", "Hello", "HelloWorld"},
        {Prepend, "Expression", PVK_EXPRESSION, "B", "A", "A,B"},
        {Prepend, "Expression", PVK_EXPRESSION, "A,B", "A", "A,B"},
        {Prepend, "Tags", PVK_STRING, "Blue", "Red,Blue", "Red, Blue"},
        {Prepend, "Tags", PVK_STRING, "", "Red", "Red"},
    };
    for (const Case& c : cases) {
        // A fresh holder for each row, so no result leaks into the next.
        Holder h;
        PropertyRef p = h.property(c.property);
        p.setString(c.current);
        apply(c.op, textValue(c.value), p, c.kind);
        EXPECT_EQ(std::string(p.getString().c_str()), c.result)
            << c.op << " " << c.property << " '" << c.current << "' '" << c.value << "'";
    }
}

TEST(AttributeArithmetic, NumbersColoursAndVectors)
{
    Holder h;
    // One value serves the whole test. Each call reads the field that fits the kind it is given,
    // so fields left over from earlier steps do no harm.
    AttributeValue v;
    v.integer = 5;
    subtractFromProperty(v, h.property("Number"), PVK_INT);
    EXPECT_EQ(h.number, -5) << "no floor";
    // 1 + 0x7fffffff gives the bit pattern 0x80000000, the lowest s32. Signed overflow is
    // undefined in C++, so the sum has to be formed in another way.
    v.integer = 0x7fffffff;
    h.number = 1;
    addToProperty(v, h.property("Number"), PVK_INT);
    EXPECT_EQ(h.number, static_cast<s32>(0x80000000u)) << "wraps without undefined behaviour";

    v.number = 1.5f;
    addToProperty(v, h.property("Amount"), PVK_FLOAT);
    EXPECT_FLOAT_EQ(h.amount, 1.5f);

    v.flag = true;
    subtractFromProperty(v, h.property("Flag"), PVK_BOOL);
    EXPECT_TRUE(h.flag) << "bools take the value either way";

    // Each channel is clamped by itself: 255, 200, 10, 0 plus 100 gives 255, 255, 110, 100. Taking
    // 100 away twice leaves 55, 55, 0, 0, because 110 goes to 10 and then stops at 0.
    v.packedColour = video::SColor(100, 100, 100, 100);
    addToProperty(v, h.property("Packed"), PVK_COLOR);
    EXPECT_EQ(h.packed, video::SColor(255, 255, 110, 100));
    subtractFromProperty(v, h.property("Packed"), PVK_COLOR);
    subtractFromProperty(v, h.property("Packed"), PVK_COLOR);
    EXPECT_EQ(h.packed, video::SColor(55, 55, 0, 0));

    // Red reaches 1.25 and is cut to 1, green reaches -0.25 and is raised to 0, and blue stays
    // within range at 0.75.
    v.colour = video::SColorf(0.75f, -0.75f, 0.25f, 0.f);
    addToProperty(v, h.property("Colour"), PVK_COLORF);
    EXPECT_FLOAT_EQ(h.colour.r, 1.f);
    EXPECT_FLOAT_EQ(h.colour.g, 0.f);
    EXPECT_FLOAT_EQ(h.colour.b, 0.75f);

    v.vector3.set(1.f, 1.f, 1.f);
    subtractFromProperty(v, h.property("Position"), PVK_VECTOR3D);
    EXPECT_EQ(h.position, core::vector3df(0.f, 1.f, 2.f));

    // The width is 10 - 4 = 6. The height would be 10 - 20, which in unsigned numbers wraps to a
    // huge size unless it is stopped at 0.
    v.size = core::dimension2du(4, 20);
    subtractFromProperty(v, h.property("Size"), PVK_DIMENSION2D);
    EXPECT_EQ(h.size, core::dimension2du(6, 0)) << "sizes stop at 0";

    // Prepending a number adds it; a missing property is left alone.
    v.integer = 2;
    h.number = 1;
    prependAttributeValue(v, h.property("Number"), PVK_INT);
    EXPECT_EQ(h.number, 3);
    // An empty reference has nothing to compare afterwards; the call only has to return.
    addToProperty(v, PropertyRef(), PVK_INT);
}

TEST(AttributeArithmetic, RemoveTextOccurrences)
{
    // The separators left at the end go along with the removed text, so no trailing commas remain
    // after "a".
    EXPECT_EQ(std::string(removeTextOccurrences("a,b, b,b", "b").c_str()), "a");
    // Matches do not overlap: the first two letters go, and the single one left is too short to
    // match.
    EXPECT_EQ(std::string(removeTextOccurrences("bbb", "bb").c_str()), "b");
    // A null text is treated as an empty one.
    EXPECT_EQ(std::string(removeTextOccurrences(nullptr, "b").c_str()), "");
}

} // namespace
