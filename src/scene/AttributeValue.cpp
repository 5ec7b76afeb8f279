/*
 * Carries one value between an AttributeValue, an object's property and an Irrlicht attribute
 * table, and also blends values and parses them from text. The operations that are given a kind
 * switch on it and touch the members tied to that kind, so a value has to be read and written with
 * the same kind. An enumeration is held twice, as index and as literal, and the write methods use
 * whichever of the two is usable. setFromText is given no kind and fills several members from one
 * string, so that writeProperty can pick the right one afterwards.
 */
#include "scene/AttributeValue.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"

#include <IAttributes.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace irr;

namespace {

// The table ends with a null pointer and is compared case-sensitively. The result is -1 for no
// table, no text or no match, and writeProperty takes a negative index as the sign to use the
// text.
s32 literalIndex(const c8* text, const c8* const* literals)
{
    if (!literals || !text)
        return -1;
    for (s32 i = 0; literals[i]; ++i)
        if (std::strcmp(literals[i], text) == 0)
            return i;
    return -1;
}

// A null table counts as 0 entries, so no index passes writeAttribute's range test.
s32 literalCount(const c8* const* literals)
{
    s32 n = 0;
    while (literals && literals[n])
        ++n;
    return n;
}

// The text kind is given only when an entry is created. An entry that exists just gets the new
// text, and a table that is not an AttributeSet stores a plain string.
void setText(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    if (out->existsAttribute(name)) {
        out->setAttribute(name, text);
        return;
    }
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addText(name, text, kind);
    else
        out->addString(name, text);
}

} // namespace

AttributeValue& AttributeValue::operator=(const AttributeValue& other)
{
    // Without this the reference would be told to parse its own text.
    if (this == &other)
        return *this;
    integer = other.integer;
    number = other.number;
    flag = other.flag;
    text = other.text;
    wideText = other.wideText;
    vector2 = other.vector2;
    vector3 = other.vector3;
    colour = other.colour;
    packedColour = other.packedColour;
    size = other.size;
    // The text is all that passes between the two references; this one is parsed afresh from it.
    reference.parse(other.reference.getText());
    return *this;
}

void AttributeValue::copyKind(const AttributeValue& other, PropertyValueKind kind)
{
    switch (kind) {
    case PVK_INT: integer = other.integer; return;
    case PVK_FLOAT: number = other.number; return;
    case PVK_BOOL: flag = other.flag; return;
    // Index and literal travel together, because writeProperty falls back on the literal when the
    // index is negative.
    case PVK_ENUM:
        text = other.text;
        wideText = other.wideText;
        integer = other.integer;
        return;
    // Either colour kind copies both forms, just as lerp blends both.
    case PVK_COLOR:
    case PVK_COLORF:
        colour = other.colour;
        packedColour = other.packedColour;
        return;
    case PVK_VECTOR3D: vector3 = other.vector3; return;
    case PVK_VECTOR2D: vector2 = other.vector2; return;
    case PVK_DIMENSION2D: size = other.size; return;
    case PVK_IDS:
        reference.parse(other.reference.getText());
        text = other.text;
        wideText = other.wideText;
        return;
    default:
        text = other.text;
        wideText = other.wideText;
        return;
    }
}

void AttributeValue::readProperty(const PropertyRef& p, PropertyValueKind kind)
{
    if (!p)
        return;
    switch (kind) {
    case PVK_INT: integer = p.get<s32>(); return;
    case PVK_FLOAT: number = p.get<f32>(); return;
    case PVK_BOOL: flag = p.get<bool>(); return;
    case PVK_ENUM:
        // The literal is kept beside the index, so writeAttribute still has something to write
        // when it is given no literal table.
        text = p.getEnumLiteral();
        integer = p.get<s32>();
        return;
    case PVK_COLOR: p.get(packedColour); return;
    case PVK_COLORF: colour = p.get<video::SColorf>(); return;
    case PVK_VECTOR3D: vector3 = p.get<core::vector3df>(); return;
    case PVK_VECTOR2D: vector2 = p.get<core::vector2df>(); return;
    case PVK_DIMENSION2D: size = p.get<core::dimension2du>(); return;
    case PVK_IDS: reference.parse(p.getObjectReference().getText()); return;
    case PVK_STRING:
        // Wide text is preferred where the property offers it, and the narrow form is then
        // converted from it.
        if (const wchar_t* wide = p.getStringW()) {
            wideText = wide;
            text = text::toStringC(wide);
        } else {
            text = p.getString();
        }
        return;
    default: text = p.getString(); return;
    }
}

void AttributeValue::writeProperty(const PropertyRef& p, PropertyValueKind kind) const
{
    if (!p)
        return;
    switch (kind) {
    case PVK_INT: p.set(integer); return;
    case PVK_FLOAT: p.set(number); return;
    case PVK_BOOL: p.set(flag); return;
    case PVK_ENUM:
        // A negative index means the literal was not found in a table, so the property is handed
        // the text to resolve.
        if (integer >= 0)
            p.set(integer);
        else
            p.setString(text.c_str());
        return;
    case PVK_COLOR: p.set(packedColour); return;
    case PVK_COLORF: p.set(colour); return;
    case PVK_VECTOR3D: p.set(vector3); return;
    case PVK_VECTOR2D: p.set(vector2); return;
    case PVK_DIMENSION2D: p.set(size); return;
    case PVK_IDS: p.setObjectReference(reference); return;
    default: p.setString(text.c_str()); return;
    }
}

void AttributeValue::readAttribute(io::IAttributes* in, const c8* name, PropertyValueKind kind,
                                   const c8* const* literals)
{
    if (!in || !name)
        return;
    switch (kind) {
    case PVK_INT: integer = in->getAttributeAsInt(name); return;
    case PVK_FLOAT: number = in->getAttributeAsFloat(name); return;
    case PVK_BOOL: flag = in->getAttributeAsBool(name); return;
    case PVK_COLOR: packedColour = in->getAttributeAsColor(name); return;
    case PVK_COLORF: colour = in->getAttributeAsColorf(name); return;
    case PVK_VECTOR3D: vector3 = in->getAttributeAsVector3d(name); return;
    case PVK_VECTOR2D: vector2 = in->getAttributeAsVector2d(name); return;
    case PVK_DIMENSION2D: size = in->getAttributeAsDimension2d(name); return;
    case PVK_ENUM:
        text = in->getAttributeAsString(name);
        // Without a table, or with an unknown literal, this becomes -1 and the text alone
        // identifies the value.
        integer = literalIndex(text.c_str(), literals);
        return;
    case PVK_IDS:
        text = in->getAttributeAsString(name);
        reference.parse(text.c_str());
        return;
    default:
        text = in->getAttributeAsString(name);
        wideText = text::toStringW(text.c_str());
        return;
    }
}

void AttributeValue::writeAttribute(io::IAttributes* out, const c8* name, PropertyValueKind kind,
                                    const c8* const* literals) const
{
    if (!out || !name)
        return;
    // An existing entry is changed in place. In Irrlicht's own table the add calls append without
    // looking for the name, which would leave two entries with one name.
    const bool exists = out->existsAttribute(name);
    switch (kind) {
    case PVK_INT: exists ? out->setAttribute(name, integer) : out->addInt(name, integer); return;
    case PVK_FLOAT: exists ? out->setAttribute(name, number) : out->addFloat(name, number); return;
    case PVK_BOOL: exists ? out->setAttribute(name, flag) : out->addBool(name, flag); return;
    case PVK_COLOR: exists ? out->setAttribute(name, packedColour) : out->addColor(name, packedColour); return;
    case PVK_COLORF: exists ? out->setAttribute(name, colour) : out->addColorf(name, colour); return;
    case PVK_VECTOR3D: exists ? out->setAttribute(name, vector3) : out->addVector3d(name, vector3); return;
    case PVK_VECTOR2D: exists ? out->setAttribute(name, vector2) : out->addVector2d(name, vector2); return;
    case PVK_DIMENSION2D: exists ? out->setAttribute(name, size) : out->addDimension2d(name, size); return;
    case PVK_STRING:
        // A string that comes with a literal table is stored as an enumeration, so its choices
        // stay attached to it.
        if (literals) {
            exists ? out->setAttribute(name, text.c_str(), literals) : out->addEnum(name, text.c_str(), literals);
            return;
        }
        exists ? out->setAttribute(name, text.c_str()) : out->addString(name, text.c_str());
        return;
    case PVK_ENUM: {
        const c8* literal = nullptr;
        // The index wins when it lies inside the table, then the text when it is one of the
        // literals. With the table "a", "b", index 5 and text "b", the range test fails (5 is not
        // below 2) and the text picks "b". If both fail, the text is written as a plain string
        // below.
        if (literals && integer >= 0 && integer < literalCount(literals))
            literal = literals[integer];
        else if (literalIndex(text.c_str(), literals) >= 0)
            literal = literals[literalIndex(text.c_str(), literals)];
        if (literal) {
            exists ? out->setAttribute(name, literal, literals) : out->addEnum(name, literal, literals);
            return;
        }
        exists ? out->setAttribute(name, text.c_str()) : out->addString(name, text.c_str());
        return;
    }
    case PVK_PATH: setText(out, name, text.c_str(), TextKind::Path); return;
    case PVK_IDS: setText(out, name, reference.getText(), TextKind::Ids); return;
    default: exists ? out->setAttribute(name, text.c_str()) : out->addString(name, text.c_str()); return;
    }
}

AttributeValue& AttributeValue::lerp(PropertyValueKind kind, const AttributeValue& from, const AttributeValue& to,
                                     f32 t)
{
    // For the numeric kinds this value may itself be from or to, because each component is read
    // before its own slot is overwritten.
    const f32 s = 1.f - t;
    switch (kind) {
    // The cast drops the fraction: from 0 to 10 at t = 0.55 gives 5.5, stored as 5. The sum runs
    // in f32, which holds whole numbers exactly only up to 16777216.
    case PVK_INT:
        integer = static_cast<s32>(s * static_cast<f32>(from.integer) + t * static_cast<f32>(to.integer));
        break;
    case PVK_FLOAT: number = s * from.number + t * to.number; break;
    case PVK_STRING: {
        // Text cannot blend, so from holds until t reaches 1; t = 0.99 still gives from.
        const AttributeValue& source = t < 1.f ? from : to;
        text = source.text;
        wideText = source.wideText;
        break;
    }
    // The small tolerance lets a t that rounding left just short of 1 count as arrived.
    case PVK_BOOL: flag = std::fabs(t - 1.f) <= 0.000001f ? to.flag : from.flag; break;
    case PVK_COLOR:
    case PVK_COLORF: {
        // Clamped, unlike the vectors, because a channel outside 0..255 cannot be packed: t = 1.2
        // is used as 1.
        const f32 c = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
        const f32 d = 1.f - c;
        colour.r = d * from.colour.r + c * to.colour.r;
        colour.g = d * from.colour.g + c * to.colour.g;
        colour.b = d * from.colour.b + c * to.colour.b;
        colour.a = d * from.colour.a + c * to.colour.a;
        auto channel = [d, c](u32 a, u32 b) {
            // Adding 0.5 rounds to the nearest step: 0 and 255 at t = 0.5 give 127.5, which
            // becomes 128 rather than 127.
            return static_cast<u32>(d * static_cast<f32>(a) + c * static_cast<f32>(b) + 0.5f);
        };
        const video::SColor& p = from.packedColour;
        const video::SColor& q = to.packedColour;
        packedColour.set(channel(p.getAlpha(), q.getAlpha()), channel(p.getRed(), q.getRed()),
                         channel(p.getGreen(), q.getGreen()), channel(p.getBlue(), q.getBlue()));
        break;
    }
    case PVK_VECTOR3D: vector3 = from.vector3 * s + to.vector3 * t; break;
    case PVK_VECTOR2D: vector2 = from.vector2 * s + to.vector2 * t; break;
    // Fractions are dropped: widths 100 and 201 at t = 0.5 give 150.5, stored as 150. The blend
    // has to stay at or above zero, since a negative float has no defined conversion to u32.
    case PVK_DIMENSION2D:
        size.Width = static_cast<u32>(s * static_cast<f32>(from.size.Width) + t * static_cast<f32>(to.size.Width));
        size.Height = static_cast<u32>(s * static_cast<f32>(from.size.Height) + t * static_cast<f32>(to.size.Height));
        break;
    default: break;
    }
    return *this;
}

AttributeValue& AttributeValue::slerpRotation(const AttributeValue& from, const AttributeValue& to, f32 t)
{
    // Within 0.01 of either end t snaps to that end, so t = 0.995 gives the final rotation and not
    // one just short of it.
    if (std::fabs(t - 1.f) <= 0.01f)
        t = 1.f;
    else if (std::fabs(t) <= 0.01f)
        t = 0.f;
    // The quaternion constructor takes radians, while vector3 holds degrees.
    core::quaternion a(from.vector3 * 0.017453292f);
    core::quaternion b(to.vector3 * 0.017453292f);
    core::quaternion blended;
    // Irrlicht's slerp negates one end when the two point apart, which gives the shorter arc, and
    // uses a linear blend for nearly equal rotations. The angles that come back can be another
    // triple for the same rotation, even at an end.
    blended.slerp(a, b, t, 0.05f);
    core::vector3df euler;
    blended.toEuler(euler);
    vector3 = euler * core::RADTODEG;
    return *this;
}

void AttributeValue::setFromText(const wchar_t* wide)
{
    wideText = wide ? wide : L"";
    text = text::toStringC(wideText.c_str());
    const c8* begin = text.c_str();
    c8* end = nullptr;
    // Reads the leading digits and ignores what follows: "12abc" gives 12. For "abc" end stays at
    // begin, and the integer becomes 0.
    const long parsed = std::strtol(begin, &end, 10);
    const bool hasNumber = end != begin;
    // A long can be wider than 32 bits, so the value is clamped before it is narrowed:
    // "3000000000" becomes 2147483647 there.
    integer = hasNumber ? static_cast<s32>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX)) : 0;
    // Parsed separately from the integer, so "1.5" gives integer 1 and number 1.5.
    number = std::strtof(begin, nullptr);
    // Only NaN differs from itself, and strtof accepts the text "nan".
    if (!(number == number))
        number = 0.f;
    // The test uses the integer, so "2" is true while "0.5" is false.
    flag = integer > 0 || text.equals_ignore_case("true");
    reference.parse(begin);
}
