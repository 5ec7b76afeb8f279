#pragma once

// The steps of a data binding's conversion chain. Each step converts a number (or a vector)
// and may change the value's kind, a float becoming a clock text for instance. Every kind
// works in two forms: on an AttributeValue with its kind (the binding's descriptor path) and
// on a named attribute of an engine attribute set (its fallback path). A step stores its
// settings as attributes whose names end with its position in the chain ("Range0").

#include "scene/PropertyDescriptor.h"

#include <irrString.h>
#include <irrTypes.h>
#include <vector2d.h>

#include <memory>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
namespace irr::scene {
class ISceneNode;
}
class AttributeValue;

enum DataBindingTransformType : irr::s32
{
    DBT_NONE = 0,
    DBT_FLOAT_TO_INT,
    DBT_FLOAT_CLAMPED,
    DBT_FLOAT_RANGE,
    DBT_FLOAT_TO_CLOCK,
    DBT_FLOAT_TO_TIMER,
    DBT_VECTOR_ELEMENT,
    DBT_PRINTF,
    DBT_COUNT
};

// "None", "Float to Int", ... "printf()", index = type code, null-terminated.
extern const irr::c8* const dataBindingTransformLiterals[];

// The "None" step, and the base of the others: it changes nothing.
class DataBindingTransform
{
public:
    explicit DataBindingTransform(irr::s32 chainIndex) : m_chainIndex(chainIndex) {}
    virtual ~DataBindingTransform() = default;

    // Codes 1 to 7 make their kinds with their defaults; any other code a "None".
    static std::unique_ptr<DataBindingTransform> create(irr::s32 chainIndex, irr::s32 type);

    // Converts the named attribute of the set; the set is left holding only the result,
    // under the same name.
    virtual void applyToAttributes(irr::io::IAttributes* /*set*/, const irr::c8* /*name*/) {}
    // Converts the value of the kind; kind becomes the result's.
    virtual void applyToValue(AttributeValue& /*value*/, PropertyValueKind& /*kind*/) {}
    virtual irr::s32 getType() const { return DBT_NONE; }
    // "TransformType<index>" first, then the settings, each name ending with the index.
    virtual void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const;
    virtual void readAttributes(irr::io::IAttributes* /*in*/, irr::io::SAttributeReadWriteOptions* /*options*/) {}
    // The same step with the same settings (bindings copied by spawn pools keep their chains).
    virtual std::unique_ptr<DataBindingTransform> copy() const { return std::make_unique<DataBindingTransform>(*this); }

    irr::s32 getChainIndex() const { return m_chainIndex; }
    // The object the step belongs to, named in its warnings (may stay null).
    void setOwner(irr::scene::ISceneNode* owner) { m_owner = owner; }
    // The base name followed by the chain index, in per-thread storage that the next call
    // overwrites.
    const irr::c8* attributeName(const irr::c8* baseName) const;

    DataBindingTransform(const DataBindingTransform&) = default;
    DataBindingTransform& operator=(const DataBindingTransform&) = delete;

protected:
    irr::s32 m_chainIndex;
    irr::scene::ISceneNode* m_owner = nullptr; // the binding, which owns the step
};

// x + 0.5 when rounding, then truncated toward zero; the value's int and float both take it.
class FloatToIntTransform : public DataBindingTransform
{
public:
    using DataBindingTransform::DataBindingTransform;
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return DBT_FLOAT_TO_INT; }
    void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void readAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    std::unique_ptr<DataBindingTransform> copy() const override { return std::make_unique<FloatToIntTransform>(*this); }

    static irr::s32 convert(irr::f32 x, bool round);
    bool getRoundNumber() const { return m_roundNumber; }
    void setRoundNumber(bool round) { m_roundNumber = round; }

private:
    bool m_roundNumber = true;
};

// x held to Range.X..Range.Y, the lower bound tested first.
class FloatClampedTransform : public DataBindingTransform
{
public:
    using DataBindingTransform::DataBindingTransform;
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return DBT_FLOAT_CLAMPED; }
    void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void readAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    std::unique_ptr<DataBindingTransform> copy() const override
    {
        return std::make_unique<FloatClampedTransform>(*this);
    }

    irr::f32 convert(irr::f32 x) const;
    void setRange(const irr::core::vector2df& range) { m_range = range; }

private:
    irr::core::vector2df m_range{0.f, 100.f};
};

// x mapped from RangeStart onto RangeEnd, held to RangeEnd. An input range of one point maps
// what is at or below it to RangeEnd.X and what is above it to RangeEnd.Y.
class FloatRangeTransform : public DataBindingTransform
{
public:
    using DataBindingTransform::DataBindingTransform;
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return DBT_FLOAT_RANGE; }
    void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void readAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    std::unique_ptr<DataBindingTransform> copy() const override { return std::make_unique<FloatRangeTransform>(*this); }

    irr::f32 convert(irr::f32 x) const;
    void setRanges(const irr::core::vector2df& start, const irr::core::vector2df& end)
    {
        m_rangeStart = start;
        m_rangeEnd = end;
    }

private:
    irr::core::vector2df m_rangeStart{0.f, 100.f};
    irr::core::vector2df m_rangeEnd{0.f, 1.f};
};

// Seconds as "h:mm:ss" (the clock, "N/A" for 0) or trimmed to "mm:ss" (the timer). The text
// is made again only when the whole second shown changes.
class FloatToTimeTransform : public DataBindingTransform
{
public:
    FloatToTimeTransform(irr::s32 chainIndex, bool timer) : DataBindingTransform(chainIndex), m_timer(timer) {}
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return m_timer ? DBT_FLOAT_TO_TIMER : DBT_FLOAT_TO_CLOCK; }
    std::unique_ptr<DataBindingTransform> copy() const override
    {
        return std::make_unique<FloatToTimeTransform>(*this);
    }

    const irr::core::stringc& convert(irr::f32 seconds);

private:
    bool m_timer;
    bool m_formatted = false;
    bool m_lastWasZero = false;
    long long m_lastWhole = 0;
    irr::core::stringc m_text;
};

// One element of a vector: SubElement 0, 1, 2 pick X, Y, Z.
class VectorElementTransform : public DataBindingTransform
{
public:
    using DataBindingTransform::DataBindingTransform;
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return DBT_VECTOR_ELEMENT; }
    void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void readAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    std::unique_ptr<DataBindingTransform> copy() const override
    {
        return std::make_unique<VectorElementTransform>(*this);
    }

    void setSubElement(irr::s32 element) { m_subElement = element; }

private:
    irr::s32 m_subElement = 0;
};

// A format of the printf family with at most one conversion, checked once when it is set.
// Accepted: literal text, "%%", and one conversion of d, i, u, x, X, f, F, e, E, g or G with
// flags ("-+ #0"), a width and a precision below 512 each. Refused: '*', length modifiers,
// every other conversion (n, s, p, c ...), a second conversion, a lone '%' at the end.
class PrintfFormat
{
public:
    enum class Argument : irr::u8
    {
        None,
        Integer,
        Unsigned,
        Real
    };
    static constexpr irr::u32 kCapacity = 512; // wide characters of output, the end mark included

    // False (and formats nothing but the text as it stands) when the format is refused.
    bool parse(const wchar_t* text);
    bool isValid() const { return m_valid; }
    Argument getArgument() const { return m_argument; }
    // Writes the text with the number into out (at most kCapacity - 1 characters and the end
    // mark); an integer conversion takes integer, a real one real. A refused format is copied
    // as it stands. Answers the length written.
    irr::u32 format(irr::s32 integer, double real, wchar_t (&out)[kCapacity]) const;

private:
    bool m_valid = false;
    Argument m_argument = Argument::None;
    irr::core::stringw m_raw;    // the text as given
    irr::core::stringw m_before; // the literal text before the conversion, "%%" made '%'
    irr::core::stringw m_after;  // and after it
    char m_conversion[24] = {};  // the conversion alone, in the C library's terms
};

// The value put through a printf format: the result is text (wide and 8-bit).
class PrintfTransform : public DataBindingTransform
{
public:
    explicit PrintfTransform(irr::s32 chainIndex);
    void applyToAttributes(irr::io::IAttributes* set, const irr::c8* name) override;
    void applyToValue(AttributeValue& value, PropertyValueKind& kind) override;
    irr::s32 getType() const override { return DBT_PRINTF; }
    void writeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void readAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    std::unique_ptr<DataBindingTransform> copy() const override { return std::make_unique<PrintfTransform>(*this); }

    // A refused format is kept as text and warned about once, naming the owner.
    void setFormattedText(const wchar_t* text);
    const irr::core::stringw& getFormattedText() const { return m_formattedText; }
    const PrintfFormat& getFormat() const { return m_format; }
    // The text of the number as the format gives it.
    const wchar_t* convert(irr::s32 integer, double real);

private:
    irr::core::stringw m_formattedText;
    PrintfFormat m_format;
    wchar_t m_buffer[PrintfFormat::kCapacity] = {};
    char m_narrow[PrintfFormat::kCapacity * 4] = {}; // the result as UTF-8
};
