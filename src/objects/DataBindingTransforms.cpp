/*
 * Turns a number or a vector into another number or a text, one step after another. A step gets
 * its input as an AttributeValue with its kind or as a named attribute of a set. On both routes it
 * reads the input, converts it and writes the result back in place, where a following step finds
 * it. Settings are written and read under names that carry the step's chain index, next to a
 * literal for the step's type. The time and printf steps keep their latest text in members, so
 * applying them changes the step itself. PrintfFormat checks a text once in parse, and format
 * relies on what parse recorded.
 */
#include "objects/DataBindingTransforms.h"

#include "core/util/MathUtils.h"
#include "core/util/TextUtils.h"
#include "scene/AttributeValue.h"
#include "scene/SceneLog.h"
#include "triggers/AttributeReading.h"

#include <IAttributes.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

using namespace irr;

// The order must follow DataBindingTransformType, because a type code is used directly as the
// index here. The literals are also what gets written as the step's type, so rewording one changes
// the written data. The closing nullptr marks the end for code that walks the list.
const c8* const dataBindingTransformLiterals[] = {"None",
                                                  "Float to Int",
                                                  "Float Clamped",
                                                  "Float Range to Range",
                                                  "Float to Clock",
                                                  "Float to Timer",
                                                  "Vector To Single Element",
                                                  "printf()",
                                                  nullptr};

namespace {

const c8* const subElementLiterals[] = {"X", "Y", "Z", nullptr};

// The number a value of the kind carries: an int value's integer, any other its float.
f32 numberOf(const AttributeValue& value, PropertyValueKind kind)
{
    return kind == PVK_INT ? static_cast<f32>(value.integer) : value.number;
}

// The set left holding only the result, as every converting step leaves it.
void replaceWithFloat(io::IAttributes* set, const c8* name, f32 result)
{
    // Clearing drops the input too, so callers must have read it before they get here; they pass a
    // result that is already computed.
    set->clear();
    set->addFloat(name, result);
}

// A vector2d setting: both parts finite, else one warning and the old value stays.
void readFiniteVector2(io::IAttributes* in, const c8* name, scene::ISceneNode* owner, core::vector2df& value)
{
    if (!in->existsAttribute(name))
        return;
    // Read once into a local, so that the setting changes as a whole or not at all.
    const core::vector2df read = in->getAttributeAsVector2d(name);
    // One call checks both parts: a finite X passes Y on for the test, a non-finite X is passed
    // itself and fails. With (NaN, 5) the NaN is handed over, with (5, NaN) also the NaN.
    if (acceptFiniteAttribute(owner, name, std::isfinite(read.X) ? read.Y : read.X))
        value = read;
}

// The type must be a valid index of the literal table, as no range check is made; the callers'
// getType codes are.
void addTransformType(io::IAttributes* out, const c8* name, s32 type)
{
    out->addEnum(name, dataBindingTransformLiterals[type], dataBindingTransformLiterals);
}

// Wide text into UTF-8 within the buffer (a character that does not fit whole is left out).
void toUtf8(const wchar_t* text, char* out, size_t capacity)
{
    // Counts the bytes written so far. The loop keeps n below capacity, so the end mark after it
    // always has a place; capacity must be at least 1.
    size_t n = 0;
    for (; *text; ++text) {
        const u32 c = static_cast<u32>(*text);
        char bytes[4];
        size_t count;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            count = 1;
        } else if (c < 0x800) {
            // The lead byte holds the top bits and each following byte six more: U+00E9 gives 0xC3
            // 0xA9, and in the three-byte case below U+20AC gives 0xE2 0x82 0xAC.
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            count = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            count = 3;
        } else if (c <= 0x10FFFF) {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            count = 4;
        } else {
            // Beyond the last Unicode code point there is no encoding, so the character is skipped
            // and the text goes on. A negative wchar_t lands here too, being a huge number once
            // unsigned.
            continue;
        }
        // The comparison is >= and not >, which keeps one byte free for the end mark. It stops at
        // the first character that does not fit rather than trying shorter ones after it.
        if (n + count >= capacity)
            break;
        std::memcpy(out + n, bytes, count);
        n += count;
    }
    out[n] = '\0';
}

} // namespace

// ---- the base ("None")

std::unique_ptr<DataBindingTransform> DataBindingTransform::create(s32 chainIndex, s32 type)
{
    switch (type) {
    case DBT_FLOAT_TO_INT: return std::make_unique<FloatToIntTransform>(chainIndex);
    case DBT_FLOAT_CLAMPED: return std::make_unique<FloatClampedTransform>(chainIndex);
    case DBT_FLOAT_RANGE: return std::make_unique<FloatRangeTransform>(chainIndex);
    // Clock and timer share one class; the flag selects the text form and also the type code that
    // getType gives back.
    case DBT_FLOAT_TO_CLOCK: return std::make_unique<FloatToTimeTransform>(chainIndex, false);
    case DBT_FLOAT_TO_TIMER: return std::make_unique<FloatToTimeTransform>(chainIndex, true);
    case DBT_VECTOR_ELEMENT: return std::make_unique<VectorElementTransform>(chainIndex);
    case DBT_PRINTF: return std::make_unique<PrintfTransform>(chainIndex);
    default: return std::make_unique<DataBindingTransform>(chainIndex);
    }
}

const c8* DataBindingTransform::attributeName(const c8* baseName) const
{
    // Since the buffer is shared by all steps of a thread, a returned name has to be used up
    // before the next name is asked for. Base name "Range" at chain index 2 gives "Range2"; a name
    // longer than 95 characters is cut.
    thread_local char scratch[96];
    std::snprintf(scratch, sizeof scratch, "%s%d", baseName ? baseName : "", m_chainIndex);
    return scratch;
}

void DataBindingTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    // getType is virtual, so this one line writes the right literal for derived steps as well.
    // Steps with settings call this method first and then add their own; the time step has none
    // and uses it unchanged.
    if (out)
        addTransformType(out, attributeName("TransformType"), getType());
}

// ---- Float to Int

s32 FloatToIntTransform::convert(f32 x, bool round)
{
    // Truncation toward zero after the half is added: -1.7 gives -1, not -2.
    return saturateToS32(round ? static_cast<double>(x) + 0.5 : static_cast<double>(x));
}

void FloatToIntTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    // The kind is left as it came, so a float stays a float that now holds a whole number. Both
    // fields are set because a later reader picks one of them by the kind.
    const s32 result = convert(numberOf(value, kind), m_roundNumber);
    value.integer = result;
    value.number = static_cast<f32>(result);
}

void FloatToIntTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    // Here the result is stored as an int attribute whatever the input was, so unlike the value
    // form this one does change the attribute's type.
    const s32 result = convert(set->getAttributeAsFloat(name), m_roundNumber);
    set->clear();
    set->addInt(name, result);
}

void FloatToIntTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    DataBindingTransform::writeAttributes(out, options);
    out->addBool(attributeName("RoundNumber"), m_roundNumber);
}

void FloatToIntTransform::readAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in)
        readBool(in, attributeName("RoundNumber"), m_roundNumber);
}

// ---- Float Clamped

f32 FloatClampedTransform::convert(f32 x) const
{
    // A number that is not one (NaN) takes the lower bound.
    if (!(x >= m_range.X))
        x = m_range.X;
    // Tested after the lower bound, so the upper bound wins when the two are swapped: with a range
    // of (10, 5) an x of 7 is first raised to 10 and then set to 5.
    if (!(x < m_range.Y))
        x = m_range.Y;
    return x;
}

void FloatClampedTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    value.number = convert(numberOf(value, kind));
    // The integer follows the clamped number, saturated to the 32-bit range, because the bounds
    // themselves may lie outside it.
    value.integer = saturateToS32(value.number);
}

void FloatClampedTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    replaceWithFloat(set, name, convert(set->getAttributeAsFloat(name)));
}

void FloatClampedTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    DataBindingTransform::writeAttributes(out, options);
    out->addVector2d(attributeName("Range"), m_range);
}

void FloatClampedTransform::readAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in)
        readFiniteVector2(in, attributeName("Range"), m_owner, m_range);
}

// ---- Float Range to Range

f32 FloatRangeTransform::convert(f32 x) const
{
    // The span may be negative, and the ratio still works: for a start range of (100, 0) an x of
    // 25 gives -75 / -100 = 0.75.
    const f32 span = m_rangeStart.Y - m_rangeStart.X;
    f32 t;
    if (span == 0.f)
        t = x > m_rangeStart.X ? 1.f : 0.f; // one point: no ratio to take
    else
        t = (x - m_rangeStart.X) / span;
    if (!(t > 0.f)) // below the range, or not a number
        t = 0.f;
    // Holding t to 0..1 keeps the result between the two ends, even for an infinite x.
    if (t >= 1.f)
        t = 1.f;
    // With the default start range (0, 100) and an end range of (10, 20), an x of 25 gives t =
    // 0.25 and the result 12.5. An end range that runs downward works the same way.
    return m_rangeEnd.X + t * (m_rangeEnd.Y - m_rangeEnd.X);
}

void FloatRangeTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    value.number = convert(numberOf(value, kind));
    value.integer = saturateToS32(value.number);
}

void FloatRangeTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    replaceWithFloat(set, name, convert(set->getAttributeAsFloat(name)));
}

void FloatRangeTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    DataBindingTransform::writeAttributes(out, options);
    out->addVector2d(attributeName("RangeStart"), m_rangeStart);
    out->addVector2d(attributeName("RangeEnd"), m_rangeEnd);
}

void FloatRangeTransform::readAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    readFiniteVector2(in, attributeName("RangeStart"), m_owner, m_rangeStart);
    readFiniteVector2(in, attributeName("RangeEnd"), m_owner, m_rangeEnd);
}

// ---- Float to Clock, Float to Timer

const core::stringc& FloatToTimeTransform::convert(f32 seconds)
{
    // The formatter shows whole seconds (and "N/A" for an exact 0 on the clock): the same
    // whole second gives the same text, so a steady value costs no new text.
    const bool zero = seconds == 0.f;
    // The limits come before the cast because converting a float that long long cannot hold, or a
    // NaN, is undefined in C++. The cast drops the fraction, so 59.2 and 59.9 both count as 59.
    const long long whole =
        std::isnan(seconds) ? 0 : static_cast<long long>(std::fmax(-3.2e16, std::fmin(3.2e16, seconds)));
    // The zero flag is compared separately because 0 and 0.4 share the whole second 0 but not the
    // clock's text. m_formatted forces the first call through, when the remembered values are
    // still only defaults.
    if (!m_formatted || zero != m_lastWasZero || whole != m_lastWhole) {
        m_text = formatTimeHMS(seconds, false, !m_timer, m_timer);
        m_formatted = true;
        m_lastWasZero = zero;
        m_lastWhole = whole;
    }
    return m_text;
}

void FloatToTimeTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    // Only the 8-bit text is filled in; the value's number stays beside it as it was.
    value.text = convert(numberOf(value, kind));
    kind = PVK_STRING;
}

void FloatToTimeTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    const f32 seconds = set->getAttributeAsFloat(name);
    // Called for its effect on m_text, which is added below once the set has been cleared.
    convert(seconds);
    set->clear();
    set->addString(name, m_text.c_str());
}

// ---- Vector To Single Element

void VectorElementTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    // The result stays 1 when the index picks no element, since setSubElement takes any number.
    f32 result = 1.f;
    // Indexing from X relies on X, Y and Z lying one after another as floats, and the range test
    // keeps the read inside the vector.
    if (m_subElement >= 0 && m_subElement <= 2)
        result = (&value.vector3.X)[m_subElement];
    value.number = result;
    // The value becomes a float whatever it was, so number steps after this one can read it; the
    // integer is kept in step with it.
    value.integer = saturateToS32(result);
    kind = PVK_FLOAT;
}

void VectorElementTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    const core::vector3df vector = set->getAttributeAsVector3d(name);
    f32 result = 1.f;
    if (m_subElement >= 0 && m_subElement <= 2)
        result = (&vector.X)[m_subElement];
    replaceWithFloat(set, name, result);
}

void VectorElementTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    DataBindingTransform::writeAttributes(out, options);
    // An index outside the three elements is written as "X", because it would otherwise read
    // beyond the literal table.
    const s32 element = m_subElement >= 0 && m_subElement <= 2 ? m_subElement : 0;
    out->addEnum(attributeName("SubElement"), subElementLiterals[element], subElementLiterals);
}

void VectorElementTransform::readAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in)
        readEnumLiteral(in, attributeName("SubElement"), subElementLiterals, m_subElement);
}

// ---- printf()

bool PrintfFormat::parse(const wchar_t* text)
{
    // The text is copied and the earlier result reset before parsing. m_valid turns true only at
    // the very end, so every early return leaves the format refused while m_raw still holds the
    // full text.
    m_raw = text ? text : L"";
    m_before = "";
    m_after = "";
    m_conversion[0] = '\0';
    m_argument = Argument::None;
    m_valid = false;

    const wchar_t* p = m_raw.c_str();
    while (*p) {
        // Chosen anew for each character: literal text goes before the conversion until one is
        // found, then after it. "HP %03d%%" splits into "HP ", "%03d" and "%", where 0 is taken as
        // a flag and 3 as the width.
        core::stringw& literal = m_argument == Argument::None ? m_before : m_after;
        if (*p != L'%') {
            literal.append(*p++);
            continue;
        }
        ++p;
        if (*p == L'%') {
            literal.append(L'%');
            ++p;
            continue;
        }
        if (m_argument != Argument::None)
            return false; // one number, one conversion
        // The longest accepted conversion is '%', five flags, three width digits, a point, three
        // precision digits, the letter and the end mark: 15 bytes, which the 24 here hold.
        char piece[sizeof m_conversion];
        size_t n = 0;
        piece[n++] = '%';
        // Flags: at most one of each kind is meaningful; more than five is no format.
        int flags = 0;
        // The test of *p itself is needed because wcschr also finds the end mark of its list, so
        // the end of the text would pass as a flag.
        while (*p && std::wcschr(L"-+ #0", *p)) {
            if (++flags > 5)
                return false;
            piece[n++] = static_cast<char>(*p++);
        }
        // Width and precision below 512 keep every result within the output buffer's reach.
        auto digits = [&]() {
            int count = 0;
            int number = 0;
            while (*p >= L'0' && *p <= L'9') {
                // Three digits at most bound both the number and the space used in piece. No
                // digits at all is fine, as width and precision are optional; 511 passes and 512
                // does not.
                if (++count > 3)
                    return false;
                number = number * 10 + static_cast<int>(*p - L'0');
                piece[n++] = static_cast<char>(*p++);
            }
            return number < static_cast<int>(kCapacity);
        };
        if (!digits())
            return false;
        if (*p == L'.') {
            piece[n++] = '.';
            ++p;
            if (!digits())
                return false;
        }
        const wchar_t conversion = *p;
        // Reached for a '%' with nothing after it, or one followed only by flags and numbers.
        if (conversion == 0)
            return false;
        switch (conversion) {
        case L'd':
        case L'i': m_argument = Argument::Integer; break;
        case L'u':
        case L'x':
        case L'X': m_argument = Argument::Unsigned; break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G': m_argument = Argument::Real; break;
        default: return false; // '*', length modifiers, n, s, p, c and anything else
        }
        piece[n++] = static_cast<char>(conversion);
        piece[n] = '\0';
        // The conversion is stored only when complete, and its end mark is copied along because
        // snprintf reads it as a format string.
        std::memcpy(m_conversion, piece, n + 1);
        ++p;
    }
    m_valid = true;
    return true;
}

u32 PrintfFormat::format(s32 integer, double real, wchar_t (&out)[kCapacity]) const
{
    u32 n = 0;
    auto append = [&](const wchar_t* text) {
        // n + 1 keeps a place for the end mark. Whatever does not fit is dropped, so an overlong
        // result loses its tail.
        for (; *text && n + 1 < kCapacity; ++text)
            out[n++] = *text;
    };
    if (!m_valid) {
        // A refused text is copied character by character and never reaches snprintf, so its '%'
        // signs have no effect.
        append(m_raw.c_str());
        out[n] = L'\0';
        return n;
    }
    append(m_before.c_str());
    if (m_argument != Argument::None) {
        // snprintf cuts what does not fit: "%.511f" needs at least 513 characters, two more than
        // the buffer holds beside the end mark.
        char number[kCapacity];
        // The conversion was checked when parsed: one argument of the type it names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        switch (m_argument) {
        case Argument::Integer: std::snprintf(number, sizeof number, m_conversion, integer); break;
        case Argument::Unsigned:
            // The cast gives the unsigned conversions the type they require; a negative number
            // wraps, so -1 with %u shows 4294967295.
            std::snprintf(number, sizeof number, m_conversion, static_cast<unsigned>(integer));
            break;
        default: std::snprintf(number, sizeof number, m_conversion, real); break;
        }
#pragma GCC diagnostic pop
        for (const char* c = number; *c && n + 1 < kCapacity; ++c)
            out[n++] = static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    append(m_after.c_str());
    out[n] = L'\0';
    return n;
}

PrintfTransform::PrintfTransform(s32 chainIndex) : DataBindingTransform(chainIndex)
{
    // Set through the ordinary setter so that the default text is parsed as well and the step can
    // format at once.
    setFormattedText(L"Example count, %d");
}

void PrintfTransform::setFormattedText(const wchar_t* text)
{
    // Kept even if the format is refused, so writeAttributes gives back exactly the text that was
    // set. The owner should be set earlier, since the warning below names it.
    m_formattedText = text ? text : L"";
    if (m_format.parse(m_formattedText.c_str()))
        return;
    // Told once per text: the binding then shows the text as it stands every tick.
    core::stringc line("Warning: data binding FormattedText");
    line += m_chainIndex;
    line += " is not a format of one number; shown as it stands: ";
    char utf8[PrintfFormat::kCapacity];
    toUtf8(m_formattedText.c_str(), utf8, sizeof utf8);
    line += utf8;
    logWithObject(line.c_str(), m_owner, m_owner != nullptr, ELL_WARNING);
}

const wchar_t* PrintfTransform::convert(s32 integer, double real)
{
    // The returned text lives in the step's own buffer and lasts until the next conversion.
    m_format.format(integer, real, m_buffer);
    return m_buffer;
}

void PrintfTransform::applyToValue(AttributeValue& value, PropertyValueKind& kind)
{
    // An integer conversion takes the value's integer (a float's truncated), a real one the
    // float (an int's widened): whatever the kind, the argument suits the format.
    const s32 integer = kind == PVK_INT ? value.integer : saturateToS32(value.number);
    const double real = kind == PVK_INT ? static_cast<double>(value.integer) : static_cast<double>(value.number);
    convert(integer, real);
    value.wideText = m_buffer;
    // m_narrow has four bytes for each wide character, the longest UTF-8 form, so the text is
    // never cut here.
    toUtf8(m_buffer, m_narrow, sizeof m_narrow);
    value.text = m_narrow;
    kind = PVK_STRING;
}

void PrintfTransform::applyToAttributes(io::IAttributes* set, const c8* name)
{
    const bool isInt = set->getAttributeType(name) == io::EAT_INT;
    // An int is read as an int because a float holds whole numbers exactly only up to 16777216;
    // 16777217 would come back as 16777216.
    const s32 integer = isInt ? set->getAttributeAsInt(name) : saturateToS32(set->getAttributeAsFloat(name));
    const double real = isInt ? static_cast<double>(integer) : static_cast<double>(set->getAttributeAsFloat(name));
    convert(integer, real);
    // Both reads of the source are done by now; the set may be emptied and the text stored under
    // the same name.
    set->clear();
    set->addString(name, m_buffer);
}

void PrintfTransform::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    DataBindingTransform::writeAttributes(out, options);
    out->addString(attributeName("FormattedText"), m_formattedText.c_str());
}

void PrintfTransform::readAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    // The name points into the shared buffer and is used twice, so no other attributeName call may
    // come between. When the attribute is absent, the present text and its parsed format stay.
    const c8* name = attributeName("FormattedText");
    if (in->existsAttribute(name))
        setFormattedText(in->getAttributeAsStringW(name).c_str());
}
