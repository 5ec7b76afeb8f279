/*
 * Adds, subtracts or prepends a value to a bound property by reading it, combining the two by kind
 * and writing the result back. Numbers, colours, vectors and sizes are handled in one switch,
 * while the text kinds branch off into helpers that treat tag lists, expressions and plain strings
 * differently. Prepending has its own path for the two text kinds and falls back to adding for the
 * rest. No state is kept between calls.
 */
#include "triggers/AttributeArithmetic.h"

#include "scene/Tags.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace irr;

namespace {

// The search is case-sensitive, and a property without a name counts as plain text.
bool isTagList(const PropertyRef& property) { return property.name() && std::strstr(property.name(), "Tags"); }

// The range from 'A' to 'z' also takes in the few characters between the two alphabets, the
// underscore among them, so "red_door" does not hold the word "red".
bool isWordCharacter(c8 c) { return c >= 'A' && c <= 'z'; }

// Whether the tag stands in the text as a whole word: some occurrence has no letter on
// either side (a longer tag that merely contains it does not count).
bool hasTagWord(const core::stringc& text, const core::stringc& tag)
{
    // An empty tag counts as present, which makes the callers skip it instead of adding a bare
    // separator.
    if (tag.empty())
        return true;
    const c8* base = text.c_str();
    // One failed hit does not settle it: for "red" in "redwood, red" the first hit is followed by
    // 'w', the second stands alone and gives true.
    for (const c8* at = std::strstr(base, tag.c_str()); at; at = std::strstr(at + 1, tag.c_str())) {
        const bool before = at > base && isWordCharacter(at[-1]);
        // At the end of the text this reads the terminating zero, which is no word character.
        const bool after = isWordCharacter(at[tag.size()]);
        if (!before && !after)
            return true;
    }
    return false;
}

bool endsWith(const core::stringc& text, c8 c) { return !text.empty() && text[text.size() - 1] == c; }

bool contains(const core::stringc& text, const core::stringc& part)
{
    return std::strstr(text.c_str(), part.c_str()) != nullptr;
}

void addText(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind)
{
    core::stringc current = property.getString();
    const core::stringc& given = value.text;
    if (isTagList(property)) {
        // The text grows inside the loop, so a tag given twice is added once. Adding the tags blue
        // and green to "red, blue" gives "red, blue, green".
        for (const core::stringc& tag : splitTagText(given.c_str())) {
            if (hasTagWord(current, tag))
                continue;
            if (!current.empty() && !endsWith(current, ','))
                current += ", ";
            current += tag;
        }
    } else if (kind == PVK_EXPRESSION) {
        // Any occurrence inside the current text counts as present, and the property is then not
        // written at all.
        if (!given.empty() && contains(current, given))
            return;
        // A comma goes in unless one side already brings it: "a" and "b" give "a,b", while "a,"
        // and "b" or "a" and ",b" give the same text without a second comma.
        if (!given.empty() && given[0] != ',' && !current.empty() && !endsWith(current, ','))
            current += ",";
        current += given;
    } else {
        current += given;
    }
    property.setString(current.c_str());
}

void subtractText(const AttributeValue& value, const PropertyRef& property)
{
    core::stringc current = property.getString();
    if (isTagList(property)) {
        // Tags are taken out one by one, each from the result of the one before, so their order in
        // the value does not need to match the property.
        for (const core::stringc& tag : splitTagText(value.text.c_str()))
            current = removeTagFromText(current.c_str(), tag.c_str());
        // Taking the last tag away leaves the separator of the one before it.
        while (endsWith(current, ' ') || endsWith(current, ','))
            current = current.subString(0, current.size() - 1);
    } else {
        current = removeTextOccurrences(current.c_str(), value.text.c_str());
    }
    property.setString(current.c_str());
}

// The sum is formed in 32 bits and capped before the cast: 200 + 100 gives 255, not the 44 a byte
// would wrap to.
u8 addChannel(u32 a, u32 b) { return static_cast<u8>(std::min<u32>(a + b, 255u)); }
// Compared first because the operands are unsigned: 50 - 80 gives 0.
u8 subtractChannel(u32 a, u32 b) { return static_cast<u8>(a > b ? a - b : 0u); }
f32 clampUnit(f32 v) { return std::clamp(v, 0.f, 1.f); }

void combine(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind, bool add)
{
    if (!property)
        return;
    switch (kind) {
    case PVK_INT: {
        const s32 current = property.get<s32>();
        // Wraps like the integers of the level's scripts, without undefined overflow.
        const u32 result = add ? static_cast<u32>(current) + static_cast<u32>(value.integer)
                               : static_cast<u32>(current) - static_cast<u32>(value.integer);
        // 2147483647 + 1 comes back as -2147483648.
        property.set(static_cast<s32>(result));
        return;
    }
    case PVK_FLOAT: property.set(property.get<f32>() + (add ? value.number : -value.number)); return;
    // A flag has no arithmetic: both directions write the value's flag.
    case PVK_BOOL: property.set(value.flag); return;
    case PVK_COLOR: {
        const video::SColor c = property.get<video::SColor>();
        const video::SColor& v = value.packedColour;
        auto channel = add ? addChannel : subtractChannel;
        property.set(video::SColor(channel(c.getAlpha(), v.getAlpha()), channel(c.getRed(), v.getRed()),
                                   channel(c.getGreen(), v.getGreen()), channel(c.getBlue(), v.getBlue())));
        return;
    }
    case PVK_COLORF: {
        const video::SColorf c = property.get<video::SColorf>();
        const video::SColorf& v = value.colour;
        const f32 s = add ? 1.f : -1.f;
        // Each component, alpha included, stays within 0 to 1, so 0.75 + 0.5 stores 1.
        property.set(video::SColorf(clampUnit(c.r + s * v.r), clampUnit(c.g + s * v.g), clampUnit(c.b + s * v.b),
                                    clampUnit(c.a + s * v.a)));
        return;
    }
    case PVK_VECTOR3D:
        property.set(add ? property.get<core::vector3df>() + value.vector3
                         : property.get<core::vector3df>() - value.vector3);
        return;
    case PVK_VECTOR2D:
        property.set(add ? property.get<core::vector2df>() + value.vector2
                         : property.get<core::vector2df>() - value.vector2);
        return;
    case PVK_DIMENSION2D: {
        const core::dimension2du c = property.get<core::dimension2du>();
        // Unsigned sizes stop at 0 instead of wrapping to huge ones.
        auto minus = [](u32 a, u32 b) { return a > b ? a - b : 0u; };
        property.set(add ? core::dimension2du(c.Width + value.size.Width, c.Height + value.size.Height)
                         : core::dimension2du(minus(c.Width, value.size.Width), minus(c.Height, value.size.Height)));
        return;
    }
    case PVK_STRING:
    case PVK_EXPRESSION:
        if (add)
            addText(value, property, kind);
        else
            subtractText(value, property);
        return;
    case PVK_IDS:
        // Ids can be taken out of the text, but adding them replaces the property through the
        // default case.
        if (!add) {
            subtractText(value, property);
            return;
        }
        [[fallthrough]];
    default: value.writeProperty(property, kind); return;
    }
}

} // namespace

core::stringc removeTextOccurrences(const c8* text, const c8* value)
{
    std::string result = text ? text : "";
    // An empty pattern would match at the same place forever in the loop below.
    if (!value || !*value)
        return result.c_str();
    const std::string plain = value;
    // The patterns with a separator run first so that it leaves with its entry: "a, b, c" without
    // "b" becomes "a, c". Removing the bare value first would leave "a, , c".
    for (const std::string& pattern : {"," + plain, ", " + plain, plain}) {
        for (size_t at = result.find(pattern); at != std::string::npos; at = result.find(pattern, at))
            result.erase(at, pattern.size());
    }
    return result.c_str();
}

void addToProperty(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind)
{
    combine(value, property, kind, true);
}

void subtractFromProperty(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind)
{
    combine(value, property, kind, false);
}

void prependAttributeValue(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind)
{
    if (!property)
        return;
    if (kind != PVK_STRING && kind != PVK_EXPRESSION) {
        addToProperty(value, property, kind);
        return;
    }
    const core::stringc current = property.getString();
    const core::stringc& given = value.text;
    core::stringc result;
    if (kind == PVK_STRING && isTagList(property)) {
        // Tags the property already has keep their old place: prepending blue and red to "red"
        // gives "blue, red".
        for (const core::stringc& tag : splitTagText(given.c_str())) {
            if (hasTagWord(current, tag))
                continue;
            if (!result.empty())
                result += ", ";
            result += tag;
        }
        if (!result.empty() && !current.empty())
            result += ", ";
        result += current;
    } else if (kind == PVK_EXPRESSION) {
        // An empty value counts as contained, so it leaves the property unwritten.
        if (contains(current, given))
            return;
        result = given;
        // Mirrors the comma rule of addText with the sides exchanged: the value's end and the
        // current text's start are looked at.
        if (!given.empty() && !current.empty() && !endsWith(given, ',') && current[0] != ',')
            result += ",";
        result += current;
    } else {
        result = given + current;
    }
    property.setString(result.c_str());
}
