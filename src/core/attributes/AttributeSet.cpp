/*
 * Implements an ordered, named set of typed values behind the Irrlicht engine's attribute
 * interface, with conversion between kinds and XML reading and writing. New entries come from
 * append; free functions in the unnamed namespaces then read or change one entry according to its
 * kind, and the public methods find the entry by name or index and hand it to them. The number
 * kinds share one vector of doubles, while strings, enumeration values, hex data and texture names
 * share one text field. Look-up by name takes the first match, and a failed search gives -1, which
 * the by-index methods treat as no entry.
 */
#include "core/attributes/AttributeSet.h"

#include "core/attributes/TextCodec.h"
#include "core/util/MathUtils.h"

#include <ITexture.h>
#include <IVideoDriver.h>
#include <IXMLWriter.h>
#include <fast_atof.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace irr;
using io::E_ATTRIBUTE_TYPE;

// One attribute; type decides which of the other fields carries the value. The set holds entries
// through unique_ptr, so a pointer or reference to one stays valid while the vector grows, until
// that entry is removed.
struct AttributeSet::Entry
{
    // Not a unique key: append accepts a name that is already present, and the later duplicates
    // are then reached by index.
    core::stringc name;
    E_ATTRIBUTE_TYPE type = io::EAT_UNKNOWN;
    // Refines EAT_STRING entries. To the engine an expression, a path or an id list has the type
    // EAT_STRING; the difference shows in the kind names and in the XML element name.
    TextKind textKind = TextKind::Plain;
    std::vector<double> nums; // number kinds; double holds every s32 and f32 exactly
    std::string text;         // UTF-8: strings, enum value, binary as hex, texture name
    // Names an enumeration can take, in index order. Empty when the value came from XML, because
    // the file carries just the current value.
    std::vector<core::stringc> literals;
    core::array<core::stringw> array;
    bool flag = false;
    video::ITexture* texture = nullptr; // grabbed while held
    // Not owned: it is stored and handed back, and nothing here frees or follows it.
    void* pointer = nullptr;

    Entry() = default;
    // A copied entry would hold the same texture without a grab of its own, and both destructors
    // would then drop it.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { setTexture(nullptr); }

    // Replaces the held texture and keeps the reference count in step: one grab for as long as
    // this entry holds it. Null releases the current texture, which is how the destructor uses it.
    void setTexture(video::ITexture* t)
    {
        // Setting the held texture again must leave the count as it is.
        if (t == texture)
            return;
        if (t)
            t->grab();
        // The old reference is given up after the new one is taken, so nothing the new texture
        // shares with the old one goes away in between.
        if (texture)
            texture->drop();
        texture = t;
    }
};

namespace {

using Entry = AttributeSet::Entry;

// Caps what one "stringwarray" element of a file can make us allocate.
constexpr long kMaxArrayCount = 1 << 16;

// Describes one attribute kind. The count drives most conversions: it sizes the number vector,
// separates number kinds from the rest, and its sign marks the kinds of open length.
struct KindInfo
{
    // Doubles as the XML element name, so changing one makes files written with the former name
    // unreadable for that kind.
    const char* name;
    int count; // number of components for number kinds, -1 for list kinds, 0 otherwise
    bool isFloat;
};

// Indexed by E_ATTRIBUTE_TYPE.
constexpr KindInfo kKinds[] = {
    {"int", 1, false},         {"float", 1, true},    {"string", 0, false},       {"bool", 0, false},
    {"enum", 0, false},        {"color", 4, false},   {"colorf", 4, true},        {"vector3d", 3, true},
    {"position", 2, false},    {"vector2d", 2, true}, {"rect", 4, false},         {"matrix", 16, true},
    {"quaternion", 4, true},   {"box3d", 6, true},    {"plane", 4, true},         {"triangle", 9, true},
    {"line2d", 4, true},       {"line3d", 6, true},   {"stringwarray", 0, false}, {"floatlist", -1, true},
    {"intlist", -1, false},    {"binary", 0, false},  {"texture", 0, false},      {"userPointer", 0, false},
    {"dimension2d", 2, false},
};
// Checks the length of the table but not its order; a new kind has to be put at the position of
// its enumeration value.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == io::EAT_COUNT);

// Wide copies of the names in kKinds, indexed the same way. A change to one table has to be made
// in the other too, since getKindName uses the first and getAttributeTypeString this one.
constexpr const wchar_t* kKindNamesW[] = {
    L"int",      L"float",    L"string",      L"bool",        L"enum",         L"color",      L"colorf",
    L"vector3d", L"position", L"vector2d",    L"rect",        L"matrix",       L"quaternion", L"box3d",
    L"plane",    L"triangle", L"line2d",      L"line3d",      L"stringwarray", L"floatlist",  L"intlist",
    L"binary",   L"texture",  L"userPointer", L"dimension2d",
};

// Gives the element name under which a text is written. addFromXmlElement recognises these same
// words, which is what carries the text kind through a file.
const char* textKindName(TextKind kind)
{
    switch (kind) {
    case TextKind::Expression: return "expression";
    case TextKind::Path: return "path";
    case TextKind::Ids: return "ids";
    default: return "string";
    }
}

// Wide counterpart of textKindName; the two must give the same words.
const wchar_t* textKindNameW(TextKind kind)
{
    switch (kind) {
    case TextKind::Expression: return L"expression";
    case TextKind::Path: return L"path";
    case TextKind::Ids: return L"ids";
    default: return L"string";
    }
}

// True for lists as well, because their count of -1 is not 0. The comparison with EAT_COUNT comes
// first so that EAT_UNKNOWN does not index past the table.
bool isNumberKind(E_ATTRIBUTE_TYPE t) { return t < io::EAT_COUNT && kKinds[t].count != 0; }
bool isFloatKind(E_ATTRIBUTE_TYPE t) { return t < io::EAT_COUNT && kKinds[t].isFloat; }
// The kinds whose value sits in the text field. A texture counts even though it can also hold a
// texture object with an empty name.
bool isTextKind(E_ATTRIBUTE_TYPE t)
{
    return t == io::EAT_STRING || t == io::EAT_ENUM || t == io::EAT_BINARY || t == io::EAT_TEXTURE;
}

// Sizes the numbers for the entry's kind and sets them to 0. The type must be set beforehand and
// lie below EAT_COUNT, since it indexes kKinds unchecked. A vector3d gets three zeros, a list an
// empty vector, and so does a kind without numbers.
void initNumbers(Entry& e)
{
    const int count = kKinds[e.type].count;
    e.nums.assign(count > 0 ? count : 0, 0.0);
}

// Reads a component, with 0 for one the entry does not have. This lets one kind be read as a
// larger one: a vector2d of (1, 2) read as a vector3d gives (1, 2, 0).
double num(const Entry& e, size_t i) { return i < e.nums.size() ? e.nums[i] : 0.0; }

// An integer as an integer kind stores it: 32 bits, saturated; dimension2d holds unsigned
// values in the same bits, as the engine's sets do.
double toStoredInteger(const Entry& e, double v)
{
    // The unsigned value is saturated first and then reinterpreted as signed, so 3000000000 is
    // stored as -1294967296. storedUnsigned turns it back.
    if (e.type == io::EAT_DIMENSION2D)
        return static_cast<double>(static_cast<s32>(saturateToU32(v)));
    return static_cast<double>(saturateToS32(v));
}

// Undoes the reinterpretation made by toStoredInteger: a stored -1 becomes 4294967295.
u32 storedUnsigned(double stored) { return static_cast<u32>(saturateToS32(stored)); }

// Stores values into a number entry as its kind holds them: integer kinds truncate.
void storeNumbers(Entry& e, std::initializer_list<double> values)
{
    // Clears what the new values may not reach, such as the last two numbers of a rect that is
    // given a position.
    std::fill(e.nums.begin(), e.nums.end(), 0.0);
    if (kKinds[e.type].count < 0)
        e.nums.assign(values.size(), 0.0);
    const bool isFloat = isFloatKind(e.type);
    size_t i = 0;
    for (double v : values) {
        if (i >= e.nums.size())
            break;
        // Float kinds pass through f32 so that the entry holds exactly what the engine's own type
        // could hold, not the extra digits of a double.
        e.nums[i++] = isFloat ? static_cast<double>(static_cast<f32>(v)) : toStoredInteger(e, v);
    }
}

// Six decimals, so 0.1 becomes "0.100000" and magnitudes below half a millionth come out as zero.
// The largest f32 has 39 digits before the point, which fits the buffer together with sign and
// decimals.
std::string formatFloat(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%0.6f", v);
    return buf;
}

// Takes a double because integers are stored as doubles too; a value outside 32 bits is printed as
// the nearest limit.
std::string formatInt(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%d", saturateToS32(v));
    return buf;
}

// Reads numbers the way the engine does: anything that is not a digit or '-' separates them.
void parseNumbers(Entry& e, const char* p)
{
    if (kKinds[e.type].count < 0) {
        e.nums.clear();
    } else {
        std::fill(e.nums.begin(), e.nums.end(), 0.0);
    }
    const bool isList = kKinds[e.type].count < 0;
    const bool isFloat = isFloatKind(e.type);
    for (size_t i = 0; *p && (isList || i < e.nums.size()); ++i) {
        while (*p && *p != '-' && (*p < '0' || *p > '9'))
            ++p;
        // Trailing separators end the text here, so they do not add an extra 0 to a list.
        if (!*p)
            break;
        double value;
        if (isFloat) {
            f32 f = 0;
            p = core::fast_atof_move(p, f);
            value = f;
        } else {
            char* end = nullptr;
            long l = std::strtol(p, &end, 10);
            // A '-' without digits after it gives strtol nothing to read. The character is stepped
            // over, or the loop would stay on it, and the position is taken back so the next
            // number still lands in this slot. At slot 0 the unsigned index wraps and the loop's
            // increment brings it back to 0.
            if (end == p) {
                ++p;
                --i;
                continue;
            }
            // A fractional part written into an integer kind is dropped.
            p = end;
            // Without this the digits after the point would be read as the next number: "1.9"
            // would give 1 and 9.
            if (*p == '.') {
                ++p;
                while (*p >= '0' && *p <= '9')
                    ++p;
            }
            value = toStoredInteger(e, static_cast<double>(l));
        }
        if (isList)
            e.nums.push_back(value);
        else
            e.nums[i] = value;
    }
}

// The engine's colour conversion (rounded, each channel's low byte kept), without its
// undefined behaviour for components far outside 0 to 1.
video::SColor toColor(const video::SColorf& c)
{
    // Adding 0.5 before floor rounds to nearest: 0.5 becomes 128. The mask wraps instead of
    // clamping, so 1.5 gives 383 and then 127.
    auto channel = [](f32 x) { return static_cast<u32>(saturateToS32(std::floor(double(x) * 255.0 + 0.5))) & 0xFF; };
    return video::SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b));
}

// Reads the numbers as red, green, blue, alpha. Float kinds are taken as they stand, integer kinds
// are scaled down from 0 to 255. Components the kind lacks are 0, so a vector3d read as a colour
// has alpha 0.
video::SColorf numbersToColorf(const Entry& e)
{
    if (isFloatKind(e.type))
        return video::SColorf(num(e, 0), num(e, 1), num(e, 2), num(e, 3));
    return video::SColorf(num(e, 0) / 255.0, num(e, 1) / 255.0, num(e, 2) / 255.0, num(e, 3) / 255.0);
}

// Position of the current value in the entry's own literals, ignoring case, or -1 when it is not
// listed. An enumeration read from XML has no literals and gives -1 until it is set again with a
// list.
s32 enumIndex(const Entry& e)
{
    for (size_t i = 0; i < e.literals.size(); ++i)
        if (core::stringc(e.text.c_str()).equals_ignore_case(e.literals[i]))
            return static_cast<s32>(i);
    return -1;
}

// A character that is not a hex digit counts as 0, so malformed binary text still yields bytes.
int hexDigit(char h)
{
    if (h >= '0' && h <= '9')
        return h - '0';
    if (h >= 'a' && h <= 'f')
        return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
        return h - 'A' + 10;
    return 0;
}

// ---- conversions between kinds ------------------------------------------------------

video::SColor getColor(const Entry& e);

// Converts to one integer without changing the entry. Number kinds give their first component, so
// a vector3d of (4, 5, 6) reads as 4; arrays, textures, pointers and binary data give 0.
s32 getInt(const Entry& e)
{
    switch (e.type) {
    case io::EAT_BOOL: return e.flag ? 1 : 0;
    case io::EAT_STRING: return parseIntSaturated(e.text.c_str());
    case io::EAT_ENUM: return enumIndex(e);
    // A colour reads as its packed value with alpha in the top byte, not as its first component.
    // Opaque red, 0xFFFF0000, comes out as -65536.
    case io::EAT_COLOR:
    case io::EAT_COLORF: return static_cast<s32>(getColor(e).color);
    default: break;
    }
    if (isNumberKind(e.type))
        return saturateToS32(num(e, 0));
    return 0;
}

// Follows the same choices as getInt, but a number kind gives its first component without cutting
// the fraction, and a string is parsed as a float.
f32 getFloat(const Entry& e)
{
    switch (e.type) {
    case io::EAT_BOOL: return e.flag ? 1.f : 0.f;
    case io::EAT_STRING: return core::fast_atof(e.text.c_str());
    case io::EAT_ENUM: return static_cast<f32>(enumIndex(e));
    case io::EAT_COLOR:
    case io::EAT_COLORF: return static_cast<f32>(getColor(e).color);
    default: break;
    }
    if (isNumberKind(e.type))
        return static_cast<f32>(num(e, 0));
    return 0.f;
}

bool getBool(const Entry& e)
{
    switch (e.type) {
    case io::EAT_BOOL: return e.flag;
    case io::EAT_STRING: return core::stringc(e.text.c_str()).equals_ignore_case("true");
    // The first literal counts as false and other positions as true. A value that is not listed
    // has index -1 and therefore reads as true.
    case io::EAT_ENUM: return enumIndex(e) != 0;
    case io::EAT_TEXTURE: return e.texture != nullptr;
    case io::EAT_USER_POINTER: return e.pointer != nullptr;
    default: break;
    }
    // The remaining kinds are true when some component is not 0. Kinds without numbers have an
    // empty vector here and give false.
    return std::any_of(e.nums.begin(), e.nums.end(), [](double v) { return v != 0; });
}

// Colour of a number kind; other kinds give transparent black. An integer colour is divided by 255
// and multiplied again on the way, and the rounding in toColor restores the stored values from 0
// to 255.
video::SColor getColor(const Entry& e)
{
    if (isNumberKind(e.type))
        return toColor(numbersToColorf(e));
    return video::SColor(0);
}

// The text form used for string access and as the XML value attribute. For number kinds and
// strings it is built so that setString can parse it again.
std::string getString(const Entry& e)
{
    switch (e.type) {
    case io::EAT_INT: return formatInt(num(e, 0));
    case io::EAT_FLOAT: return formatFloat(num(e, 0));
    case io::EAT_BOOL: return e.flag ? "true" : "false";
    case io::EAT_STRING:
    case io::EAT_ENUM:
    case io::EAT_BINARY: return e.text;
    case io::EAT_TEXTURE:
        // The stored name wins, since it is what the texture was asked for by. The name of the
        // texture object stands in when it was given without one.
        if (!e.text.empty() || !e.texture)
            return e.text;
        return e.texture->getName().getPath().c_str();
    case io::EAT_COLOR: {
        const video::SColor c = getColor(e);
        char tmp[16];
        // Two hex digits a channel with alpha first, the form setString recognises by its length
        // of 8. Alpha 255, red 16, green 32 and blue 0 give "ff102000".
        std::snprintf(tmp, sizeof(tmp), "%02x%02x%02x%02x", c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
        return tmp;
    }
    case io::EAT_USER_POINTER: {
        char tmp[32];
        std::snprintf(tmp, sizeof(tmp), "%p", e.pointer);
        return tmp;
    }
    default: break;
    }
    // String arrays and unknown types have no single text form; write handles arrays on its own
    // for that reason.
    if (!isNumberKind(e.type))
        return std::string();
    // Components are joined with ", ", which parseNumbers skips as separators. A vector2d of (1,
    // 2.5) becomes "1.000000, 2.500000".
    std::string out;
    const bool isFloat = isFloatKind(e.type);
    for (size_t i = 0; i < e.nums.size(); ++i) {
        if (i)
            out += ", ";
        out += isFloat ? formatFloat(e.nums[i]) : formatInt(e.nums[i]);
    }
    return out;
}

void setColor(Entry& e, video::SColor c);

// Stores an integer while the entry keeps its kind. Text-like kinds other than strings and
// enumerations are left as they are.
void setInt(Entry& e, s32 v)
{
    switch (e.type) {
    case io::EAT_BOOL: e.flag = v != 0; return;
    case io::EAT_STRING: e.text = formatInt(v); return;
    case io::EAT_ENUM:
        // An index outside the literals empties the value instead of keeping the former one.
        e.text = (v >= 0 && v < static_cast<s32>(e.literals.size())) ? e.literals[v].c_str() : "";
        return;
    // The integer is taken as a packed colour, the reverse of what getInt returns for these kinds.
    case io::EAT_COLOR:
    case io::EAT_COLORF: setColor(e, video::SColor(static_cast<u32>(v))); return;
    default: break;
    }
    // The value goes into all components, so setting 2 on a vector3d gives (2, 2, 2).
    if (isNumberKind(e.type))
        for (double& n : e.nums)
            n = isFloatKind(e.type) ? static_cast<double>(static_cast<f32>(v)) : v;
}

// Counterpart of setInt that keeps fractions where the kind can. Enumerations and colours have no
// use for a fraction and go through setInt.
void setFloat(Entry& e, f32 v)
{
    switch (e.type) {
    case io::EAT_BOOL: e.flag = v != 0; return;
    case io::EAT_STRING: e.text = formatFloat(v); return;
    case io::EAT_ENUM:
    case io::EAT_COLOR:
    case io::EAT_COLORF: setInt(e, saturateToS32(v)); return;
    default: break;
    }
    if (isNumberKind(e.type))
        for (double& n : e.nums)
            n = isFloatKind(e.type) ? static_cast<double>(v) : toStoredInteger(e, v);
}

// Stores 1 or 0 in number kinds by way of setInt, so a colour becomes the packed value 1 and not
// four ones. Enumerations, textures, binary data, arrays and pointers stay unchanged.
void setBool(Entry& e, bool v)
{
    if (e.type == io::EAT_BOOL)
        e.flag = v;
    else if (e.type == io::EAT_STRING)
        e.text = v ? "true" : "false";
    else if (isNumberKind(e.type))
        setInt(e, v ? 1 : 0);
}

// Stores the channels as red, green, blue, alpha, which differs from the packed order with alpha
// first. numbersToColorf relies on this order. Float kinds get 0 to 1, integer kinds 0 to 255, and
// a kind with three components loses the alpha.
void setColor(Entry& e, video::SColor c)
{
    if (!isNumberKind(e.type))
        return;
    if (isFloatKind(e.type))
        storeNumbers(e, {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0});
    else
        storeNumbers(e, {double(c.getRed()), double(c.getGreen()), double(c.getBlue()), double(c.getAlpha())});
}

// Like setColor, but from float channels, so a float kind keeps the full precision. In an integer
// kind 0.5 becomes 127.5 and is cut to 127, where toColor would round to 128.
void setColorf(Entry& e, video::SColorf c)
{
    if (!isNumberKind(e.type))
        return;
    if (isFloatKind(e.type))
        storeNumbers(e, {c.r, c.g, c.b, c.a});
    else
        storeNumbers(e, {c.r * 255.0, c.g * 255.0, c.b * 255.0, c.a * 255.0});
}

// Parses a text into the entry's present kind; null counts as an empty text. A string entry keeps
// its textKind, so an expression stays an expression.
void setString(Entry& e, const char* utf8, video::IVideoDriver* driver)
{
    (void)driver;
    const char* s = utf8 ? utf8 : "";
    switch (e.type) {
    case io::EAT_INT: {
        e.nums.assign(1, 0.0);
        parseNumbers(e, s);
        return;
    }
    // The whole text is one number here, read from its start, unlike the other float kinds, where
    // parseNumbers looks for the first digit or '-'.
    case io::EAT_FLOAT: e.nums.assign(1, core::fast_atof(s)); return;
    case io::EAT_BOOL: e.flag = std::strcmp(s, "true") == 0; return;
    case io::EAT_STRING:
    case io::EAT_ENUM:
    case io::EAT_BINARY: e.text = s; return;
    case io::EAT_TEXTURE:
        // The texture itself is looked up when asked for, not while a file is read.
        e.setTexture(nullptr);
        // With the old texture released, getAttributeAsTexture will look up the new name on its
        // next call.
        e.text = s;
        return;
    // "ff102000" gives alpha 255, red 16, green 32, blue 0, while "16, 32, 0, 255" gives the same
    // colour through parseNumbers, in stored order. Eight decimal digits without separators count
    // as hex.
    case io::EAT_COLOR: {
        // "aarrggbb" as the writer stores it; anything else is a list of numbers.
        if (std::strlen(s) == 8
            && std::all_of(s, s + 8, [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
            setColor(e, video::SColor(static_cast<u32>(std::strtoul(s, nullptr, 16))));
        else
            parseNumbers(e, s);
        return;
    }
    case io::EAT_STRINGWARRAY:
    case io::EAT_USER_POINTER: return; // never made from text
    default: break;
    }
    if (isNumberKind(e.type))
        parseNumbers(e, s);
}

// ---- composite values ------------------------------------------------------------------

core::matrix4 getMatrix(const Entry& e)
{
    core::matrix4 m;
    if (e.type == io::EAT_VECTOR3D) {
        m.setTranslation(core::vector3df(num(e, 0), num(e, 1), num(e, 2)));
        return m;
    }
    if (e.type == io::EAT_QUATERNION)
        return core::quaternion(num(e, 0), num(e, 1), num(e, 2), num(e, 3)).getMatrix();
    if (!isNumberKind(e.type))
        return m;
    // A kind with fewer than 16 numbers overwrites just the first elements and leaves the identity
    // in the rest.
    for (u32 i = 0; i < 16 && i < e.nums.size(); ++i)
        m[i] = static_cast<f32>(e.nums[i]);
    return m;
}

// A matrix is converted to the rotation it holds; other number kinds supply X, Y, Z, W directly.
core::quaternion getQuaternion(const Entry& e)
{
    if (e.type == io::EAT_MATRIX)
        return core::quaternion(getMatrix(e));
    return core::quaternion(num(e, 0), num(e, 1), num(e, 2), num(e, 3));
}

// Nine numbers, three for each corner, in the order the triangle setter stores them.
core::triangle3df getTriangle(const Entry& e)
{
    return core::triangle3df(core::vector3df(num(e, 0), num(e, 1), num(e, 2)),
                             core::vector3df(num(e, 3), num(e, 4), num(e, 5)),
                             core::vector3df(num(e, 6), num(e, 7), num(e, 8)));
}

// A triangle gives the plane it lies in; other kinds are read as the normal followed by D.
core::plane3df getPlane(const Entry& e)
{
    if (e.type == io::EAT_TRIANGLE3D)
        return getTriangle(e).getPlane();
    core::plane3df p;
    p.Normal.set(num(e, 0), num(e, 1), num(e, 2));
    p.D = num(e, 3);
    return p;
}

// A kind with two numbers gives an empty rectangle at that point: position (10, 20) becomes 10,
// 20, 10, 20. Without the size checks the lower right corner would fall to 0, 0.
core::rect<s32> getRect(const Entry& e)
{
    core::rect<s32> r;
    r.UpperLeftCorner.X = saturateToS32(num(e, 0));
    r.UpperLeftCorner.Y = saturateToS32(num(e, 1));
    r.LowerRightCorner.X = e.nums.size() > 2 ? saturateToS32(num(e, 2)) : r.UpperLeftCorner.X;
    r.LowerRightCorner.Y = e.nums.size() > 3 ? saturateToS32(num(e, 3)) : r.UpperLeftCorner.Y;
    return r;
}

} // namespace

// ---- the set ---------------------------------------------------------------------------

AttributeSet* createAttributeSet(video::IVideoDriver* driver) { return new AttributeSet(driver); }

// The set shares ownership of the driver. Null is accepted; textures are then not looked up by
// name.
AttributeSet::AttributeSet(video::IVideoDriver* driver) : m_driver(driver)
{
    if (m_driver)
        m_driver->grab();
}

AttributeSet::~AttributeSet()
{
    // Entries may hold textures, so they are released while the set still holds its reference to
    // the driver that made them.
    clear();
    if (m_driver)
        m_driver->drop();
}

// First entry with that exact name, or null. It picks the same entry as findAttribute, which the
// setters depend on when they test with one and write through the other.
AttributeSet::Entry* AttributeSet::find(const c8* name) const
{
    if (!name)
        return nullptr;
    for (const std::unique_ptr<Entry>& e : m_entries)
        if (e->name == name)
            return e.get();
    return nullptr;
}

// Null for an index outside the set, including the -1 of a failed search. The by-index methods
// build their handling of missing attributes on this.
AttributeSet::Entry* AttributeSet::at(s32 index) const
{
    if (index < 0 || index >= static_cast<s32>(m_entries.size()))
        return nullptr;
    return m_entries[index].get();
}

// Adds at the end without looking for the name first, so the add methods can create duplicates and
// the set keeps the order of insertion. The returned reference has its numbers at 0 and sized for
// the kind, ready for storeNumbers.
AttributeSet::Entry& AttributeSet::append(const c8* name, E_ATTRIBUTE_TYPE type)
{
    Entry& e = *m_entries.emplace_back(std::make_unique<Entry>());
    e.name = name ? name : "";
    e.type = type;
    // Depends on the type assigned just above.
    initNumbers(e);
    return e;
}

// Adds a text with one of the game's kinds; the plain addString leaves the kind at Plain.
void AttributeSet::addText(const c8* attributeName, const c8* text, TextKind kind)
{
    Entry& e = append(attributeName, io::EAT_STRING);
    e.textKind = kind;
    e.text = text ? text : "";
}

TextKind AttributeSet::getTextKind(s32 index) const
{
    const Entry* e = at(index);
    return e ? e->textKind : TextKind::Plain;
}

// The text as stored, without the conversions of getValueText: null for numbers, bools, arrays and
// pointers, and for a texture just its stored name. The pointer belongs to the entry and lasts
// until its text changes or it is removed.
const char* AttributeSet::getStoredText(s32 index) const
{
    const Entry* e = at(index);
    if (!e || !isTextKind(e->type))
        return nullptr;
    return e->text.c_str();
}

// The element name write uses: for a string the name of its text kind, for the rest the name in
// kKinds.
const char* AttributeSet::getKindName(s32 index) const
{
    const Entry* e = at(index);
    if (!e)
        return "";
    if (e->type == io::EAT_STRING)
        return textKindName(e->textKind);
    return e->type < io::EAT_COUNT ? kKinds[e->type].name : "unknown";
}

std::string AttributeSet::getValueText(s32 index) const
{
    const Entry* e = at(index);
    return e ? getString(*e) : std::string();
}

// Parses the text into the kind the attribute has now and ignores an index outside the set.
void AttributeSet::setValueText(s32 index, const char* utf8)
{
    if (Entry* e = at(index))
        setString(*e, utf8, m_driver);
}

// The number of values is free, as the type is a list kind. Widening f32 to double changes no
// value.
void AttributeSet::addFloatList(const c8* attributeName, const std::vector<f32>& values)
{
    Entry& e = append(attributeName, io::EAT_FLOATARRAY);
    e.nums.assign(values.begin(), values.end());
}

void AttributeSet::addIntList(const c8* attributeName, const std::vector<s32>& values)
{
    Entry& e = append(attributeName, io::EAT_INTARRAY);
    e.nums.assign(values.begin(), values.end());
}

// A copy of the stored numbers. Colours come as red, green, blue, alpha, and large dimension2d
// values appear as the negative numbers they are stored as.
std::vector<double> AttributeSet::getAttributeAsNumbers(s32 index) const
{
    const Entry* e = at(index);
    return e ? e->nums : std::vector<double>();
}

u32 AttributeSet::getAttributeCount() const { return static_cast<u32>(m_entries.size()); }

// The pointer refers to the entry's own name and ends with the entry. An index outside the set
// gives null, not an empty name.
const AttributeSet::c8* AttributeSet::getAttributeName(s32 index)
{
    const Entry* e = at(index);
    return e ? e->name.c_str() : nullptr;
}

E_ATTRIBUTE_TYPE AttributeSet::getAttributeType(const c8* attributeName)
{
    const Entry* e = find(attributeName);
    return e ? e->type : io::EAT_UNKNOWN;
}

E_ATTRIBUTE_TYPE AttributeSet::getAttributeType(s32 index)
{
    const Entry* e = at(index);
    return e ? e->type : io::EAT_UNKNOWN;
}

const wchar_t* AttributeSet::getAttributeTypeString(const c8* attributeName)
{
    return getAttributeTypeString(findAttribute(attributeName));
}

const wchar_t* AttributeSet::getAttributeTypeString(s32 index)
{
    const Entry* e = at(index);
    if (!e)
        return L"unknown";
    if (e->type == io::EAT_STRING)
        return textKindNameW(e->textKind);
    return e->type < io::EAT_COUNT ? kKindNamesW[e->type] : L"unknown";
}

bool AttributeSet::existsAttribute(const c8* attributeName) { return find(attributeName) != nullptr; }

// Index of the first attribute with that name, or -1, which may be passed on to the by-index
// methods unchecked.
AttributeSet::s32 AttributeSet::findAttribute(const c8* attributeName) const
{
    if (!attributeName)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->name == attributeName)
            return static_cast<s32>(i);
    return -1;
}

// Removes the first match only; a duplicate further on then becomes the one found by name. The
// indexes of later attributes drop by one, so indexes kept from before are stale.
bool AttributeSet::removeAttribute(const c8* attributeName)
{
    const s32 index = findAttribute(attributeName);
    if (index < 0)
        return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

void AttributeSet::clear() { m_entries.clear(); }

// ---- the engine's XML interfaces ---------------------------------------------------------

bool AttributeSet::addFromXmlElement(const char* kind, const char* name,
                                     const std::function<const char*(const char*)>& attribute,
                                     const XmlAttributeList* all)
{
    // False is returned for a missing or unknown kind, and nothing is added then. Children can
    // therefore be passed in without knowing whether they are attributes.
    if (!kind)
        return false;
    // A text returned by this callback may sit in a buffer that the next call reuses, as it does
    // in read. It has to be consumed before the callback is used again.
    const char* value = attribute("value");
    if (!value)
        value = "";
    if (std::strcmp(kind, "string") == 0) {
        addText(name, value, TextKind::Plain);
    } else if (std::strcmp(kind, "expression") == 0) {
        addText(name, value, TextKind::Expression);
    } else if (std::strcmp(kind, "path") == 0) {
        addText(name, value, TextKind::Path);
    } else if (std::strcmp(kind, "ids") == 0) {
        addText(name, value, TextKind::Ids);
    } else if (std::strcmp(kind, "enum") == 0) {
        // A file holds just the chosen value. Without literals it can still be matched against a
        // list the caller passes to getAttributeAsEnumeration.
        addEnum(name, value, nullptr);
    } else if (std::strcmp(kind, "texture") == 0) {
        // Stores the name without loading; the texture is fetched on first use.
        addTexture(name, nullptr, value);
    } else if (std::strcmp(kind, "userPointer") == 0) {
        // A pointer has no meaning outside the running program; files never set one.
    } else if (std::strcmp(kind, "stringwarray") == 0) {
        core::array<core::stringw> values;
        const char* countText = attribute("count");
        // A missing or negative count becomes 0 and 100000 becomes 65536. This happens before the
        // slots are allocated.
        const long count = std::clamp(countText ? std::strtol(countText, nullptr, 10) : 0L, 0L, kMaxArrayCount);
        if (all) {
            // "valueN" of each position, in one pass; the first of a repeated name wins, as a
            // look-up by name finds it.
            std::vector<int> slots(static_cast<std::size_t>(count), -1);
            // The leading-zero test keeps this pass equal to the look-up by built name in the
            // other branch: "value5" is accepted, while "value05" is not, since no such name would
            // be asked for.
            for (int a = 0; a < all->count; ++a) {
                const char* key = all->name(a);
                if (!key || std::strncmp(key, "value", 5) != 0 || key[5] < '0' || key[5] > '9'
                    || (key[5] == '0' && key[6] != '\0'))
                    continue;
                char* end = nullptr;
                const long n = std::strtol(key + 5, &end, 10);
                // The checks refuse trailing characters such as in "value1x" and positions outside
                // the slots. A number too large for long comes back as its maximum and fails the
                // comparison with count.
                if (*end == '\0' && n >= 0 && n < count && slots[static_cast<std::size_t>(n)] < 0)
                    slots[static_cast<std::size_t>(n)] = a;
            }
            // Reading ends at the first gap: with count 3 and just value0 and value2 present, the
            // array gets value0 alone. The other branch stops at the same place.
            for (const int slot : slots) {
                const char* item = slot >= 0 ? all->value(slot) : nullptr;
                if (!item)
                    break;
                values.push_back(text::toStringW(item));
            }
        } else {
            for (long n = 0; n < count; ++n) {
                const std::string key = "value" + std::to_string(n);
                const char* item = attribute(key.c_str());
                if (!item)
                    break;
                values.push_back(text::toStringW(item));
            }
        }
        addArray(name, values);
    } else {
        // The remaining kinds need no special treatment: the entry is created with its zeros and
        // the text is parsed by the same code as a later setValueText.
        s32 type = -1;
        for (s32 i = 0; i < io::EAT_COUNT; ++i)
            if (std::strcmp(kind, kKinds[i].name) == 0)
                type = i;
        if (type < 0)
            return false;
        Entry& e = append(name, static_cast<E_ATTRIBUTE_TYPE>(type));
        ::setString(e, value, m_driver);
    }
    return true;
}

// Refills the set from the reader's elements up to the end tag of the enclosing element. With
// readCurrentElementOnly the reader must already stand on that element.
bool AttributeSet::read(io::IXMLReader* reader, bool readCurrentElementOnly, const wchar_t* elementName)
{
    if (!reader)
        return false;
    // Comes before the name check, so the former contents are gone even when that check returns
    // false.
    clear();
    const core::stringw element = elementName ? elementName : L"attributes";
    if (readCurrentElementOnly && element != reader->getNodeName())
        return false;
    std::string scratch;
    while (reader->read()) {
        if (reader->getNodeType() == io::EXN_ELEMENT) {
            // Kind and name are copied, since they must outlast the further reader calls made
            // while the element is handled.
            const std::string kind = text::wideToUtf8(reader->getNodeName());
            const std::string name = text::wideToUtf8(reader->getAttributeValueSafe(L"name"));
            // Listed names have a buffer apart from the values. Both callbacks refer to locals of
            // this loop pass and must not be kept beyond the call below.
            std::string listedName;
            XmlAttributeList all;
            all.count = static_cast<int>(reader->getAttributeCount());
            all.name = [&](int a) -> const char* {
                const wchar_t* n = reader->getAttributeName(a);
                listedName = n ? text::wideToUtf8(n) : std::string();
                return n ? listedName.c_str() : nullptr;
            };
            all.value = [&](int a) -> const char* {
                const wchar_t* v = reader->getAttributeValue(a);
                if (!v)
                    return nullptr;
                scratch = text::wideToUtf8(v);
                return scratch.c_str();
            };
            // The result is ignored on purpose of the flow: an element of unknown kind, such as
            // the enclosing element itself when it is first met here, adds nothing and reading
            // goes on.
            addFromXmlElement(
                kind.c_str(), name.c_str(),
                [&](const char* key) -> const char* {
                    const wchar_t* v = reader->getAttributeValue(text::utf8ToWide(key).c_str());
                    if (!v)
                        return nullptr;
                    scratch = text::wideToUtf8(v);
                    return scratch.c_str();
                },
                &all);
        } else if (reader->getNodeType() == io::EXN_ELEMENT_END && element == reader->getNodeName()) {
            return true;
        }
    }
    // The end of the document without the end tag also counts as success, with whatever was read.
    return true;
}

// Writes one child element per attribute, in set order and in the form addFromXmlElement reads.
// Literals of enumerations are not written, and a pointer is written but skipped when read back.
bool AttributeSet::write(io::IXMLWriter* writer, bool writeXMLHeader, const wchar_t* elementName)
{
    if (!writer)
        return false;
    if (writeXMLHeader)
        writer->writeXMLHeader();
    const wchar_t* element = elementName ? elementName : L"attributes";
    writer->writeElement(element, false);
    writer->writeLineBreak();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = *m_entries[i];
        // Taken from getKindName and not from the type, so that expressions, paths and ids keep
        // their own element names.
        const core::stringw kind = text::toStringW(getKindName(static_cast<s32>(i)));
        const core::stringw name = text::toStringW(e.name.c_str());
        // An array spreads over numbered attributes: two items "a" and "b" become count="2"
        // value0="a" value1="b". The numbering has to start at 0 without gaps, as reading stops at
        // the first one missing.
        if (e.type == io::EAT_STRINGWARRAY) {
            core::array<core::stringw> names, values;
            names.push_back(L"name");
            values.push_back(name);
            names.push_back(L"count");
            values.push_back(core::stringw(static_cast<s32>(e.array.size())));
            for (u32 n = 0; n < e.array.size(); ++n) {
                names.push_back(core::stringw(L"value") + core::stringw(static_cast<s32>(n)));
                values.push_back(e.array[n]);
            }
            writer->writeElement(kind.c_str(), true, names, values);
        } else {
            writer->writeElement(kind.c_str(), true, L"name", name.c_str(), L"value",
                                 text::toStringW(getString(e)).c_str());
        }
        writer->writeLineBreak();
    }
    writer->writeClosingTag(element);
    writer->writeLineBreak();
    return true;
}

// ---- typed access ------------------------------------------------------------------------
// Setting a value on an attribute of another kind converts into that kind where the engine
// converts (numbers between number kinds, texts parsed by the kind); an attribute that cannot
// hold the value takes the value's own kind.

#define GAME_ATTR_BY_NAME(expr_missing, expr_found)                                                                    \
    Entry* e = find(attributeName);                                                                                    \
    if (!e) {                                                                                                          \
        expr_missing;                                                                                                  \
    } else {                                                                                                           \
        expr_found;                                                                                                    \
    }

void AttributeSet::addInt(const c8* attributeName, s32 value)
{
    append(attributeName, io::EAT_INT).nums = {double(value)};
}
// The macro needs the parameter to be called attributeName and declares e itself. A missing
// attribute is added as an int; an existing one keeps its kind and gets the converted value, so 5
// set on a string becomes "5".
void AttributeSet::setAttribute(const c8* attributeName, s32 value){
    GAME_ATTR_BY_NAME(addInt(attributeName, value), ::setInt(*e, value))} AttributeSet::s32
    AttributeSet::getAttributeAsInt(const c8* attributeName) const
{
    const Entry* e = find(attributeName);
    return e ? ::getInt(*e) : 0;
}
AttributeSet::s32 AttributeSet::getAttributeAsInt(s32 index) const
{
    const Entry* e = at(index);
    return e ? ::getInt(*e) : 0;
}
void AttributeSet::setAttribute(s32 index, s32 value)
{
    if (Entry* e = at(index))
        ::setInt(*e, value);
}

// The single number replaces the zero that append prepared.
void AttributeSet::addFloat(const c8* attributeName, f32 value)
{
    append(attributeName, io::EAT_FLOAT).nums = {double(value)};
}
void AttributeSet::setAttribute(const c8* attributeName, f32 value){
    GAME_ATTR_BY_NAME(addFloat(attributeName, value), ::setFloat(*e, value))} AttributeSet::f32
    AttributeSet::getAttributeAsFloat(const c8* attributeName)
{
    const Entry* e = find(attributeName);
    return e ? ::getFloat(*e) : 0.f;
}
AttributeSet::f32 AttributeSet::getAttributeAsFloat(s32 index)
{
    const Entry* e = at(index);
    return e ? ::getFloat(*e) : 0.f;
}
void AttributeSet::setAttribute(s32 index, f32 value)
{
    if (Entry* e = at(index))
        ::setFloat(*e, value);
}

void AttributeSet::addString(const c8* attributeName, const c8* value)
{
    append(attributeName, io::EAT_STRING).text = value ? value : "";
}
// Null removes the attribute, while an empty text is a value like another. A text set on a number
// kind is parsed: "12" set on an int stores 12.
void AttributeSet::setAttribute(const c8* attributeName, const c8* value)
{
    Entry* e = find(attributeName);
    if (!e) {
        // The engine removes an attribute that is set to no text; keep that contract.
        if (value)
            addString(attributeName, value);
        return;
    }
    if (!value) {
        removeAttribute(attributeName);
        return;
    }
    ::setString(*e, value, m_driver);
}
// Works for kinds that are not strings too, through the text form of getString; a missing
// attribute gives an empty string.
core::stringc AttributeSet::getAttributeAsString(const c8* attributeName)
{
    const Entry* e = find(attributeName);
    return e ? core::stringc(::getString(*e).c_str()) : core::stringc();
}
void AttributeSet::getAttributeAsString(const c8* attributeName, c8* target)
{
    if (!target)
        return;
    const Entry* e = find(attributeName);
    const std::string s = e ? ::getString(*e) : std::string();
    std::strcpy(target, s.c_str());
}
core::stringc AttributeSet::getAttributeAsString(s32 index)
{
    const Entry* e = at(index);
    return e ? core::stringc(::getString(*e).c_str()) : core::stringc();
}
// Unlike the by-name setter, null does not remove here but counts as an empty text, so the indexes
// of the other attributes stay valid.
void AttributeSet::setAttribute(s32 index, const c8* value)
{
    if (Entry* e = at(index))
        ::setString(*e, value, m_driver);
}
void AttributeSet::addString(const c8* attributeName, const wchar_t* value)
{
    append(attributeName, io::EAT_STRING).text = value ? text::wideToUtf8(value) : std::string();
}
// Converts to UTF-8 and uses the narrow setter, so removal on null and parsing by kind behave the
// same for both.
void AttributeSet::setAttribute(const c8* attributeName, const wchar_t* value)
{
    if (!value) {
        // The cast selects the c8 overload; a bare nullptr would fit several setAttribute
        // overloads.
        setAttribute(attributeName, static_cast<const c8*>(nullptr));
        return;
    }
    setAttribute(attributeName, text::wideToUtf8(value).c_str());
}
core::stringw AttributeSet::getAttributeAsStringW(const c8* attributeName)
{
    const Entry* e = find(attributeName);
    return e ? text::toStringW(::getString(*e)) : core::stringw();
}
void AttributeSet::getAttributeAsStringW(const c8* attributeName, wchar_t* target)
{
    if (!target)
        return;
    const core::stringw s = getAttributeAsStringW(attributeName);
    std::wcscpy(target, s.c_str());
}
core::stringw AttributeSet::getAttributeAsStringW(s32 index)
{
    const Entry* e = at(index);
    return e ? text::toStringW(::getString(*e)) : core::stringw();
}
void AttributeSet::setAttribute(s32 index, const wchar_t* value)
{
    if (Entry* e = at(index))
        ::setString(*e, value ? text::wideToUtf8(value).c_str() : "", m_driver);
}

namespace {
// Two lower-case digits a byte, high half first: the bytes 10 and 255 become "0aff". Null data or
// a size of 0 or less gives an empty text.
std::string toHex(const void* data, s32 size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (!data || size <= 0)
        return out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.reserve(size_t(size) * 2);
    for (s32 i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

void fromHex(const std::string& hex, void* outData, s32 maxSize)
{
    if (!outData || maxSize <= 0)
        return;
    auto* out = static_cast<unsigned char*>(outData);
    // Zeroing first gives the caller defined bytes past the end of the stored data: "0aff" read
    // into four bytes gives 10, 255, 0, 0. Longer data is cut at maxSize.
    std::memset(out, 0, size_t(maxSize));
    for (s32 i = 0; i < maxSize && size_t(i) * 2 < hex.size(); ++i) {
        int v = hexDigit(hex[size_t(i) * 2]) * 16;
        // With an odd number of digits the last one is the high half of its byte, so a final "a"
        // gives 160.
        if (size_t(i) * 2 + 1 < hex.size())
            v += hexDigit(hex[size_t(i) * 2 + 1]);
        out[i] = static_cast<unsigned char>(v);
    }
}
} // namespace

// The data is turned into text at once, so the caller's buffer need not outlive the call.
void AttributeSet::addBinary(const c8* attributeName, void* data, s32 dataSizeInBytes)
{
    append(attributeName, io::EAT_BINARY).text = toHex(data, dataSizeInBytes);
}
void AttributeSet::setAttribute(const c8* attributeName, void* data, s32 dataSizeInBytes)
{
    GAME_ATTR_BY_NAME(addBinary(attributeName, data, dataSizeInBytes), e->text = toHex(data, dataSizeInBytes))
}
void AttributeSet::getAttributeAsBinaryData(const c8* attributeName, void* outData, s32 maxSizeInBytes)
{
    const Entry* e = find(attributeName);
    // A missing attribute is handled as empty data, which fills the caller's buffer with zeros.
    fromHex(e ? e->text : std::string(), outData, maxSizeInBytes);
}
void AttributeSet::getAttributeAsBinaryData(s32 index, void* outData, s32 maxSizeInBytes)
{
    const Entry* e = at(index);
    fromHex(e ? e->text : std::string(), outData, maxSizeInBytes);
}
void AttributeSet::setAttribute(s32 index, void* data, s32 dataSizeInBytes)
{
    if (Entry* e = at(index))
        e->text = toHex(data, dataSizeInBytes);
}

// Stores its own copy of the array, independent of the caller's.
void AttributeSet::addArray(const c8* attributeName, const core::array<core::stringw>& value)
{
    append(attributeName, io::EAT_STRINGWARRAY).array = value;
}
void AttributeSet::setAttribute(const c8* attributeName, const core::array<core::stringw>& value){GAME_ATTR_BY_NAME(
    addArray(attributeName, value),
    e->array = value)} core::array<core::stringw> AttributeSet::getAttributeAsArray(const c8* attributeName)
{
    // Other kinds are not converted; an entry whose array was not set gives an empty one.
    const Entry* e = find(attributeName);
    return e ? e->array : core::array<core::stringw>();
}
core::array<core::stringw> AttributeSet::getAttributeAsArray(s32 index)
{
    const Entry* e = at(index);
    return e ? e->array : core::array<core::stringw>();
}
void AttributeSet::setAttribute(s32 index, const core::array<core::stringw>& value)
{
    if (Entry* e = at(index))
        e->array = value;
}

void AttributeSet::addBool(const c8* attributeName, bool value) { append(attributeName, io::EAT_BOOL).flag = value; }
void AttributeSet::setAttribute(const c8* attributeName, bool value)
{
    GAME_ATTR_BY_NAME(addBool(attributeName, value), ::setBool(*e, value))
}
// Converts by the rules of getBool, so a string "TRUE" and a vector with one component other than
// 0 both read as true. A missing attribute is false.
bool AttributeSet::getAttributeAsBool(const c8* attributeName)
{
    const Entry* e = find(attributeName);
    return e && ::getBool(*e);
}
bool AttributeSet::getAttributeAsBool(s32 index)
{
    const Entry* e = at(index);
    return e && ::getBool(*e);
}
void AttributeSet::setAttribute(s32 index, bool value)
{
    if (Entry* e = at(index))
        ::setBool(*e, value);
}

namespace {
// Turns the entry into an enumeration with the given value and list. The list ends at its first
// null pointer, and its texts are copied. The value is not checked against the list, and a null
// list leaves the entry without literals.
void setEnum(Entry& e, const char* value, const char* const* literals)
{
    e.type = io::EAT_ENUM;
    e.nums.clear();
    e.literals.clear();
    if (literals)
        for (s32 i = 0; literals[i]; ++i)
            e.literals.push_back(literals[i]);
    e.text = value ? value : "";
}
} // namespace

void AttributeSet::addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals)
{
    setEnum(append(attributeName, io::EAT_ENUM), enumValue, enumerationLiterals);
}
void AttributeSet::addEnum(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals)
{
    Entry& e = append(attributeName, io::EAT_ENUM);
    // The literals must be in place before setInt, which picks the text from them: index 1 of
    // "low", "high" stores "high". An index outside the list leaves the value empty.
    setEnum(e, "", enumerationLiterals);
    ::setInt(e, enumValue);
}
void AttributeSet::setAttribute(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals)
{
    GAME_ATTR_BY_NAME(addEnum(attributeName, enumValue, enumerationLiterals),
                      setEnum(*e, enumValue, enumerationLiterals))
}
const AttributeSet::c8* AttributeSet::getAttributeAsEnumeration(const c8* attributeName)
{
    return getAttributeAsEnumeration(findAttribute(attributeName));
}
AttributeSet::s32 AttributeSet::getAttributeAsEnumeration(const c8* attributeName,
                                                          const c8* const* enumerationLiteralsToUse)
{
    return getAttributeAsEnumeration(findAttribute(attributeName), enumerationLiteralsToUse);
}
// Matches the stored text against the caller's list instead of the entry's own, so it also works
// for values read from XML. The comparison is exact, including case, and -1 stands for no match,
// no list or no attribute.
AttributeSet::s32 AttributeSet::getAttributeAsEnumeration(s32 index, const c8* const* enumerationLiteralsToUse)
{
    const c8* value = getAttributeAsEnumeration(index);
    if (!value || !enumerationLiteralsToUse)
        return -1;
    for (s32 i = 0; enumerationLiteralsToUse[i]; ++i)
        if (std::strcmp(value, enumerationLiteralsToUse[i]) == 0)
            return i;
    return -1;
}
const AttributeSet::c8* AttributeSet::getAttributeAsEnumeration(s32 index)
{
    const Entry* e = at(index);
    // Strings are accepted as well, so an enumeration saved or set as plain text can still be read
    // by name.
    if (!e || (e->type != io::EAT_ENUM && e->type != io::EAT_STRING))
        return nullptr;
    return e->text.c_str();
}
void AttributeSet::getAttributeEnumerationLiteralsOfEnumeration(const c8* attributeName,
                                                                core::array<core::stringc>& outLiterals)
{
    getAttributeEnumerationLiteralsOfEnumeration(findAttribute(attributeName), outLiterals);
}
void AttributeSet::getAttributeEnumerationLiteralsOfEnumeration(s32 index, core::array<core::stringc>& outLiterals)
{
    const Entry* e = at(index);
    if (!e || e->type != io::EAT_ENUM)
        return;
    // Reached for enumerations only; for other kinds the caller's array keeps its contents.
    outLiterals.clear();
    for (const auto& l : e->literals)
        outLiterals.push_back(l);
}
// Replaces value and literals together; a null list drops the former literals.
void AttributeSet::setAttribute(s32 index, const c8* enumValue, const c8* const* enumerationLiterals)
{
    if (Entry* e = at(index))
        setEnum(*e, enumValue, enumerationLiterals);
}

// Number kinds: an attribute of another number kind converts, anything else takes the new kind.
#define GAME_NUMBER_KIND(Kind, AddName, GetName, EATYPE, getExpr, ...)                                                 \
    void AttributeSet::AddName(const c8* attributeName, Kind v)                                                        \
    {                                                                                                                  \
        storeNumbers(append(attributeName, EATYPE), {__VA_ARGS__});                                                    \
    }                                                                                                                  \
    void AttributeSet::setAttribute(const c8* attributeName, Kind v)                                                   \
    {                                                                                                                  \
        Entry* e = find(attributeName);                                                                                \
        if (!e)                                                                                                        \
            AddName(attributeName, v);                                                                                 \
        else                                                                                                           \
            setAttribute(findAttribute(attributeName), v);                                                             \
    }                                                                                                                  \
    Kind AttributeSet::GetName(const c8* attributeName) { return GetName(findAttribute(attributeName)); }              \
    Kind AttributeSet::GetName(s32 index)                                                                              \
    {                                                                                                                  \
        const Entry* found = at(index);                                                                                \
        if (!found || !isNumberKind(found->type))                                                                      \
            return Kind();                                                                                             \
        const Entry& e = *found;                                                                                       \
        return getExpr;                                                                                                \
    }                                                                                                                  \
    void AttributeSet::setAttribute(s32 index, Kind v)                                                                 \
    {                                                                                                                  \
        Entry* e = at(index);                                                                                          \
        if (!e)                                                                                                        \
            return;                                                                                                    \
        if (!isNumberKind(e->type)) {                                                                                  \
            e->type = EATYPE;                                                                                          \
            e->textKind = TextKind::Plain;                                                                             \
            e->text.clear();                                                                                           \
            initNumbers(*e);                                                                                           \
        }                                                                                                              \
        storeNumbers(*e, {__VA_ARGS__});                                                                               \
    }

// Each use defines five methods for one value type: add, and set and get by name and by index. The
// last arguments are the components of v in stored order; they must agree with the reading
// expression, which sees the entry as e, and with the count in kKinds. Setting converts within
// number kinds, so (1.5, 2, 3) on a position stores (1, 2). Getting from a missing attribute or
// one without numbers gives a default-constructed value.
GAME_NUMBER_KIND(core::vector3df, addVector3d, getAttributeAsVector3d, io::EAT_VECTOR3D,
                 core::vector3df(num(e, 0), num(e, 1), num(e, 2)), v.X, v.Y, v.Z)
GAME_NUMBER_KIND(core::vector2df, addVector2d, getAttributeAsVector2d, io::EAT_VECTOR2D,
                 core::vector2df(num(e, 0), num(e, 1)), v.X, v.Y)
GAME_NUMBER_KIND(core::position2di, addPosition2d, getAttributeAsPosition2d, io::EAT_POSITION2D,
                 core::position2di(saturateToS32(num(e, 0)), saturateToS32(num(e, 1))), double(v.X), double(v.Y))
GAME_NUMBER_KIND(core::rect<s32>, addRect, getAttributeAsRect, io::EAT_RECT, getRect(e), double(v.UpperLeftCorner.X),
                 double(v.UpperLeftCorner.Y), double(v.LowerRightCorner.X), double(v.LowerRightCorner.Y))
GAME_NUMBER_KIND(core::dimension2d<u32>, addDimension2d, getAttributeAsDimension2d, io::EAT_DIMENSION2D,
                 core::dimension2d<u32>(storedUnsigned(num(e, 0)), storedUnsigned(num(e, 1))), double(v.Width),
                 double(v.Height))
GAME_NUMBER_KIND(core::aabbox3df, addBox3d, getAttributeAsBox3d, io::EAT_BBOX,
                 core::aabbox3df(num(e, 0), num(e, 1), num(e, 2), num(e, 3), num(e, 4), num(e, 5)), v.MinEdge.X,
                 v.MinEdge.Y, v.MinEdge.Z, v.MaxEdge.X, v.MaxEdge.Y, v.MaxEdge.Z)
GAME_NUMBER_KIND(core::plane3df, addPlane3d, getAttributeAsPlane3d, io::EAT_PLANE, getPlane(e), v.Normal.X, v.Normal.Y,
                 v.Normal.Z, v.D)
GAME_NUMBER_KIND(core::triangle3df, addTriangle3d, getAttributeAsTriangle3d, io::EAT_TRIANGLE3D, getTriangle(e),
                 v.pointA.X, v.pointA.Y, v.pointA.Z, v.pointB.X, v.pointB.Y, v.pointB.Z, v.pointC.X, v.pointC.Y,
                 v.pointC.Z)
GAME_NUMBER_KIND(core::line2df, addLine2d, getAttributeAsLine2d, io::EAT_LINE2D,
                 core::line2df(num(e, 0), num(e, 1), num(e, 2), num(e, 3)), v.start.X, v.start.Y, v.end.X, v.end.Y)
GAME_NUMBER_KIND(core::line3df, addLine3d, getAttributeAsLine3d, io::EAT_LINE3D,
                 core::line3df(num(e, 0), num(e, 1), num(e, 2), num(e, 3), num(e, 4), num(e, 5)), v.start.X, v.start.Y,
                 v.start.Z, v.end.X, v.end.Y, v.end.Z)
GAME_NUMBER_KIND(core::quaternion, addQuaternion, getAttributeAsQuaternion, io::EAT_QUATERNION, getQuaternion(e), v.X,
                 v.Y, v.Z, v.W)

void AttributeSet::addMatrix(const c8* attributeName, const core::matrix4& v)
{
    Entry& e = append(attributeName, io::EAT_MATRIX);
    // append has already sized the vector to 16 for this kind, so writing by index stays in range.
    for (u32 i = 0; i < 16; ++i)
        e.nums[i] = v[i];
}
void AttributeSet::setAttribute(const c8* attributeName, const core::matrix4& v)
{
    if (!find(attributeName))
        addMatrix(attributeName, v);
    else
        setAttribute(findAttribute(attributeName), v);
}
core::matrix4 AttributeSet::getAttributeAsMatrix(const c8* attributeName)
{
    return getAttributeAsMatrix(findAttribute(attributeName));
}
// Converts through getMatrix, so a vector3d reads as a translation. A missing attribute and one
// without numbers give the identity.
core::matrix4 AttributeSet::getAttributeAsMatrix(s32 index)
{
    const Entry* e = at(index);
    return e ? getMatrix(*e) : core::matrix4();
}
void AttributeSet::setAttribute(s32 index, const core::matrix4& v)
{
    Entry* e = at(index);
    if (!e)
        return;
    // A quaternion keeps its kind and takes the rotation of the matrix, matching the conversion
    // getMatrix makes when it is read.
    if (e->type == io::EAT_QUATERNION) {
        const core::quaternion q(v);
        storeNumbers(*e, {q.X, q.Y, q.Z, q.W});
        return;
    }
    // Other kinds, number kinds included, become a matrix. initNumbers follows the type change
    // because it sizes by type; without it the loop below would write past the three numbers of a
    // former vector3d.
    if (!isNumberKind(e->type) || e->type != io::EAT_MATRIX) {
        e->type = io::EAT_MATRIX;
        e->textKind = TextKind::Plain;
        e->text.clear();
        initNumbers(*e);
    }
    for (u32 i = 0; i < 16; ++i)
        e->nums[i] = v[i];
}

void AttributeSet::addColor(const c8* attributeName, video::SColor value)
{
    ::setColor(append(attributeName, io::EAT_COLOR), value);
}
void AttributeSet::setAttribute(const c8* attributeName, video::SColor color)
{
    if (!find(attributeName))
        addColor(attributeName, color);
    else
        setAttribute(findAttribute(attributeName), color);
}
video::SColor AttributeSet::getAttributeAsColor(const c8* attributeName)
{
    return getAttributeAsColor(findAttribute(attributeName));
}
// Number kinds are read as channels; a missing attribute or another kind gives a packed value of
// 0.
video::SColor AttributeSet::getAttributeAsColor(s32 index)
{
    const Entry* e = at(index);
    return e ? ::getColor(*e) : video::SColor(0);
}
void AttributeSet::setAttribute(s32 index, video::SColor color)
{
    Entry* e = at(index);
    if (!e)
        return;
    // An entry without numbers has to become a colour first: storeNumbers fills only components
    // that exist, so the colour would otherwise be lost. Number kinds keep their type and convert.
    if (!isNumberKind(e->type)) {
        e->type = io::EAT_COLOR;
        e->text.clear();
        e->textKind = TextKind::Plain;
        initNumbers(*e);
    }
    ::setColor(*e, color);
}

void AttributeSet::addColorf(const c8* attributeName, video::SColorf value)
{
    ::setColorf(append(attributeName, io::EAT_COLORF), value);
}
void AttributeSet::setAttribute(const c8* attributeName, video::SColorf color)
{
    if (!find(attributeName))
        addColorf(attributeName, color);
    else
        setAttribute(findAttribute(attributeName), color);
}
video::SColorf AttributeSet::getAttributeAsColorf(const c8* attributeName)
{
    return getAttributeAsColorf(findAttribute(attributeName));
}
// Returns the float channels directly, without the rounding to bytes that getAttributeAsColor goes
// through.
video::SColorf AttributeSet::getAttributeAsColorf(s32 index)
{
    const Entry* e = at(index);
    if (!e || !isNumberKind(e->type))
        return video::SColorf(0, 0, 0, 0);
    return numbersToColorf(*e);
}
void AttributeSet::setAttribute(s32 index, video::SColorf color)
{
    Entry* e = at(index);
    if (!e)
        return;
    // The same change of kind as for SColor, but to the float colour, so the fractions of the
    // channels are kept.
    if (!isNumberKind(e->type)) {
        e->type = io::EAT_COLORF;
        e->text.clear();
        e->textKind = TextKind::Plain;
        initNumbers(*e);
    }
    ::setColorf(*e, color);
}

// Either part may be missing: a name alone is resolved on first use, and a texture alone supplies
// its own name to getString.
void AttributeSet::addTexture(const c8* attributeName, video::ITexture* texture, const io::path& filename)
{
    Entry& e = append(attributeName, io::EAT_TEXTURE);
    e.setTexture(texture);
    e.text = filename.c_str();
}
void AttributeSet::setAttribute(const c8* attributeName, video::ITexture* texture,
                                const io::path& filename){GAME_ATTR_BY_NAME(
    addTexture(attributeName, texture, filename),
    setAttribute(findAttribute(attributeName), texture,
                 filename))} video::ITexture* AttributeSet::getAttributeAsTexture(const c8* attributeName)
{
    return getAttributeAsTexture(findAttribute(attributeName));
}
// Looks the texture up on first use and keeps it. The caller gets a pointer without a grab of its
// own, so it has to grab the texture to hold it longer than the entry does.
video::ITexture* AttributeSet::getAttributeAsTexture(s32 index)
{
    Entry* e = at(index);
    if (!e || e->type != io::EAT_TEXTURE)
        return nullptr;
    // Needs a driver and a name. When the driver returns nothing the field stays null, so the next
    // call tries again.
    if (!e->texture && m_driver && !e->text.empty())
        e->setTexture(m_driver->getTexture(e->text.c_str()));
    return e->texture;
}
// Makes the entry a texture whatever it was before, and releases a texture it held. Null with a
// name set leaves the look-up to the next getAttributeAsTexture.
void AttributeSet::setAttribute(s32 index, video::ITexture* texture, const io::path& filename)
{
    Entry* e = at(index);
    if (!e)
        return;
    e->type = io::EAT_TEXTURE;
    e->nums.clear();
    e->textKind = TextKind::Plain;
    e->setTexture(texture);
    e->text = filename.c_str();
}

void AttributeSet::addUserPointer(const c8* attributeName, void* userPointer)
{
    append(attributeName, io::EAT_USER_POINTER).pointer = userPointer;
}
void AttributeSet::setAttribute(const c8* attributeName, void* userPointer)
{
    GAME_ATTR_BY_NAME(addUserPointer(attributeName, userPointer),
                      setAttribute(findAttribute(attributeName), userPointer))
}
void* AttributeSet::getAttributeAsUserPointer(const c8* attributeName)
{
    return getAttributeAsUserPointer(findAttribute(attributeName));
}
// No conversion here: another kind gives null, since its contents are not an address.
void* AttributeSet::getAttributeAsUserPointer(s32 index)
{
    const Entry* e = at(index);
    return e && e->type == io::EAT_USER_POINTER ? e->pointer : nullptr;
}
void AttributeSet::setAttribute(s32 index, void* userPointer)
{
    if (Entry* e = at(index)) {
        // The entry changes kind whatever it was. The numbers are emptied so that
        // getAttributeAsNumbers does not return those of the former kind.
        e->type = io::EAT_USER_POINTER;
        e->nums.clear();
        e->pointer = userPointer;
    }
}
