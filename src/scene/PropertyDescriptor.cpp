/*
 * Moves values between objects and attribute sets through type-erased bindings. A descriptor
 * reaches its owner through accessors, a field address or a mix of both, and its kind tags say
 * which C++ type may pass through the void pointers. Reading and writing switch on the value kind
 * and prefer an accessor to the field, so a setter's side effects are not bypassed; a binding
 * whose tags do not fit is skipped silently. An AttributeSet can hand out its stored text without
 * a copy and keeps the text kind of expressions, paths and ids, while other engine sets receive
 * plain strings. The typed, text and reference operations serve callers that have no set at hand,
 * and one sorted list per process gathers the category names.
 */
#include "scene/PropertyDescriptor.h"

#include "core/util/TextUtils.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/ObjectReference.h"

#include <IAttributes.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace irr;

// Ends with a null pointer like the enumeration literal tables, so the same index look-ups can
// walk it.
const c8* const propertyValueKindNames[] = {
    "int",         "float",      "string",       "bool",      "enum",       "color",  "colorf",  "vector3d",
    "position",    "vector2d",   "rect",         "matrix",    "quaternion", "box3d",  "plane",   "triangle",
    "line2d",      "line3d",     "stringwarray", "floatlist", "intlist",    "binary", "texture", "userPointer",
    "dimension2d", "expression", "path",         "ids",       nullptr,
};

namespace {

// The stored text of an attribute as UTF-8; without a copy (or an empty engine string, which
// allocates too) when the set is ours.
struct StoredText
{
    // Points either into the set's own storage or into copy below, so it must not be used after
    // this struct or the set's entry is gone.
    const c8* text = "";
    // Optional, so that no engine string is constructed on the path that borrows the set's text.
    std::optional<core::stringc> copy;
};

// Fills out in place, because text may point into out.copy: a duplicate of the struct would still
// point into the first one's buffer.
void storedText(io::IAttributes* in, AttributeSet* own, s32 index, StoredText& out)
{
    if (own) {
        if (const c8* t = own->getStoredText(index)) {
            out.text = t;
            return;
        }
    }
    // Reached for a foreign set, and also when our own set has no stored text for the index; the
    // engine's conversion to a string then supplies it.
    out.copy.emplace(in->getAttributeAsString(index));
    out.text = out.copy->c_str();
}

// The kind survives only in an AttributeSet. Any other set gets an untyped string under the same
// name.
void addText(io::IAttributes* out, AttributeSet* own, const c8* name, const c8* text, TextKind kind)
{
    // Getters may answer null for "no text"; it is written as an empty string, so the attribute
    // still appears in the set.
    if (!text)
        text = "";
    if (own)
        own->addText(name, text, kind);
    else
        out->addString(name, text);
}

// Relies on the closing null pointer: { "off", "on", nullptr } counts 2, and a null table counts
// 0, which makes every index out of range for getEnumLiteral.
s32 literalCount(const c8* const* literals)
{
    s32 n = 0;
    if (literals)
        while (literals[n])
            ++n;
    return n;
}

// An enumeration's index accessor trades the same 32-bit integer as an integer accessor.
bool accepts(PropertyAccessorKind bound, PropertyAccessorKind wanted)
{
    // The match is one-way: an integer may pass through an enumeration accessor, but a request for
    // PAK_ENUM is met by PAK_ENUM alone. Both trade s32, so the void pointer handed over refers to
    // the right type in either case.
    return bound == wanted || (wanted == PAK_INT && bound == PAK_ENUM);
}

// The accessor and field kind of each type the typed operations trade, and its zero value.
template <typename T>
struct Typed;
template <>
struct Typed<s32>
{
    static constexpr PropertyAccessorKind kind = PAK_INT;
    static s32 zero() { return 0; }
};
template <>
struct Typed<f32>
{
    static constexpr PropertyAccessorKind kind = PAK_FLOAT;
    static f32 zero() { return 0.f; }
};
template <>
struct Typed<bool>
{
    static constexpr PropertyAccessorKind kind = PAK_BOOL;
    static bool zero() { return false; }
};
template <>
struct Typed<video::SColor>
{
    // SColor tags differ from SColorf tags, so the two colour types are never converted into each
    // other here.
    static constexpr PropertyAccessorKind kind = PAK_COLOR;
    static video::SColor zero() { return video::SColor(0); }
};
template <>
struct Typed<video::SColorf>
{
    static constexpr PropertyAccessorKind kind = PAK_COLORF;
    // Opaque black, whereas the SColor zero above has alpha 0 as well; the two colour types
    // therefore differ in what a failed get returns.
    static video::SColorf zero() { return video::SColorf(0.f, 0.f, 0.f, 1.f); }
};
template <>
struct Typed<core::vector2df>
{
    static constexpr PropertyAccessorKind kind = PAK_VECTOR2D;
    static core::vector2df zero() { return core::vector2df(0.f, 0.f); }
};
template <>
struct Typed<core::vector3df>
{
    static constexpr PropertyAccessorKind kind = PAK_VECTOR3D;
    static core::vector3df zero() { return core::vector3df(0.f, 0.f, 0.f); }
};
template <>
struct Typed<core::dimension2du>
{
    static constexpr PropertyAccessorKind kind = PAK_DIMENSION2D;
    static core::dimension2du zero() { return core::dimension2du(0, 0); }
};

} // namespace

// The getter writes through a void pointer, so nothing checks R at compile time: callers must have
// matched getterKind first. R is the traded type, not always the accessor's own; a getter
// returning u32 or an enum type delivers s32.
template <typename R>
R PropertyDescriptor::callGetter(const void* owner) const
{
    // Value-initialised, so a pointer type starts as null rather than indeterminate before the
    // getter fills it in.
    R value{};
    getter(*this, owner, &value);
    return value;
}

// ---- typed access --------------------------------------------------------------------------

template <typename T>
bool PropertyDescriptor::get(const void* owner, T& out) const
{
    // The accessor writes straight into out. On a kind mismatch the code goes on to the field, and
    // out keeps its old value if that does not fit either.
    if (getter && accepts(getterKind, Typed<T>::kind)) {
        getter(*this, owner, &out);
        return true;
    }
    // An exact comparison is enough for fields: enum-typed members cannot be bound, and declaring
    // an enumeration over an integer member retags only the accessors, so such a field still
    // carries PAK_INT.
    if (field && fieldKind == Typed<T>::kind) {
        out = *fieldOf<T>(owner);
        return true;
    }
    return false;
}

template <typename T>
T PropertyDescriptor::get(const void* owner) const
{
    // Stays in place when nothing fits. A caller that must tell a real zero from a failed look-up
    // needs the overload returning bool.
    T value = Typed<T>::zero();
    get(owner, value);
    return value;
}

// A value of the wrong type is dropped without notice. For a member bound together with a setter
// the setter wins, so the object can react to the change; the direct write is for members bound
// alone.
template <typename T>
void PropertyDescriptor::set(void* owner, const T& value) const
{
    if (setter && accepts(setterKind, Typed<T>::kind))
        callSetter<T>(owner, value);
    else if (field && fieldKind == Typed<T>::kind)
        *fieldOf<T>(owner) = value;
}

#define GAME_PROPERTY_TYPED(T)                                                                                         \
    template bool PropertyDescriptor::get<T>(const void*, T&) const;                                                   \
    template T PropertyDescriptor::get<T>(const void*) const;                                                          \
    template void PropertyDescriptor::set<T>(void*, const T&) const;

// The template bodies live in this .cpp, so other units can link only against the types listed
// here. A further type needs a Typed specialisation as well as a line in this list.
GAME_PROPERTY_TYPED(s32)
GAME_PROPERTY_TYPED(f32)
GAME_PROPERTY_TYPED(bool)
GAME_PROPERTY_TYPED(video::SColor)
GAME_PROPERTY_TYPED(video::SColorf)
GAME_PROPERTY_TYPED(core::vector2df)
GAME_PROPERTY_TYPED(core::vector3df)
GAME_PROPERTY_TYPED(core::dimension2du)

#undef GAME_PROPERTY_TYPED

// ---- reading -------------------------------------------------------------------------------

void PropertyDescriptor::read(void* owner, io::IAttributes* in) const
{
    // A null result is valid: it means either a foreign set, whose texts are then copied, or a
    // null in, which the overload below turns away.
    read(owner, in, dynamic_cast<AttributeSet*>(in));
}

// The caller vouches that own is in seen as an AttributeSet, or null. Values other than text go
// through in alone, so own affects only how texts are fetched.
void PropertyDescriptor::read(void* owner, io::IAttributes* in, AttributeSet* own) const
{
    if (!in || !name)
        return;
    // A missing attribute has index -1, which every getter of a set answers with its default.
    const s32 index = in->findAttribute(name);
    // Leaves the object's present value alone when the set lacks the name. With readWhenMissing
    // the index stays -1 and the set's default is stored instead, for example 0 for an integer.
    if (index < 0 && !readWhenMissing)
        return;
    switch (valueKind) {
    case PVK_INT:
        if (setsInt())
            callSetter<s32>(owner, in->getAttributeAsInt(index));
        else if (holds(PAK_INT))
            *fieldOf<s32>(owner) = in->getAttributeAsInt(index);
        return;
    case PVK_FLOAT:
        if (sets(PAK_FLOAT))
            callSetter<f32>(owner, in->getAttributeAsFloat(index));
        else if (holds(PAK_FLOAT))
            *fieldOf<f32>(owner) = in->getAttributeAsFloat(index);
        return;
    // These four kinds differ when written but are read alike: the binding's type, not the value
    // kind, decides which branch runs. Setters are tried before fields.
    case PVK_STRING:
    case PVK_EXPRESSION:
    case PVK_PATH:
    case PVK_IDS: {
        // Declared outside the branches so that a copied text outlives the setter call. It ends
        // with this case, so a setter that wants to keep the text must copy it.
        StoredText t;
        if (sets(PAK_TEXT)) {
            storedText(in, own, index, t);
            callSetter<const c8*>(owner, t.text);
        } else if (sets(PAK_WIDE_TEXT)) {
            // The named string keeps the buffer behind c_str() alive during the call; the pointer
            // is dead once this block ends.
            const core::stringw w = in->getAttributeAsStringW(index);
            callSetter<const wchar_t*>(owner, w.c_str());
        } else if (sets(PAK_REFERENCE)) {
            storedText(in, own, index, t);
            callSetter<ObjectReference>(owner, ObjectReference(t.text));
        } else if (holds(PAK_REFERENCE)) {
            storedText(in, own, index, t);
            // Parsed into the existing reference in place, where the setter branch above hands
            // over a newly built one.
            fieldOf<ObjectReference>(owner)->parse(t.text);
        } else if (holds(PAK_WIDE_TEXT)) {
            *fieldOf<core::stringw>(owner) = in->getAttributeAsStringW(index);
        } else if (holds(PAK_TEXT)) {
            storedText(in, own, index, t);
            *fieldOf<core::stringc>(owner) = t.text;
        }
        return;
    }
    case PVK_BOOL:
        if (sets(PAK_BOOL))
            callSetter<bool>(owner, in->getAttributeAsBool(index));
        else if (holds(PAK_BOOL))
            *fieldOf<bool>(owner) = in->getAttributeAsBool(index);
        return;
    case PVK_ENUM: {
        // The set matches the attribute against the literals and answers a position in the table.
        s32 position = in->getAttributeAsEnumeration(index, enumLiterals);
        if (sets(PAK_ENUM)) {
            // Integer setters declared through enumeration() arrive here too, since that call
            // retags them as PAK_ENUM. The position is passed on unchanged, even when negative,
            // unlike in setString, which falls back to 0.
            callSetter<s32>(owner, position);
        } else if (sets(PAK_INT)) {
            // A setter still tagged as a plain integer gets a second attempt: the attribute's text
            // is looked up in the literals. That can miss as well, and the negative result is then
            // what the setter receives.
            if (position < 0) {
                StoredText t;
                storedText(in, own, index, t);
                position = findStringIndex(t.text, enumLiterals);
            }
            callSetter<s32>(owner, position);
        } else if (holds(PAK_INT)) {
            *fieldOf<s32>(owner) = position;
        }
        return;
    }
    case PVK_COLOR:
        if (sets(PAK_COLOR))
            callSetter<video::SColor>(owner, in->getAttributeAsColor(index));
        else if (holds(PAK_COLOR))
            *fieldOf<video::SColor>(owner) = in->getAttributeAsColor(index);
        return;
    case PVK_COLORF:
        if (sets(PAK_COLORF))
            callSetter<video::SColorf>(owner, in->getAttributeAsColorf(index));
        else if (holds(PAK_COLORF))
            *fieldOf<video::SColorf>(owner) = in->getAttributeAsColorf(index);
        return;
    case PVK_VECTOR3D:
        if (sets(PAK_VECTOR3D))
            callSetter<core::vector3df>(owner, in->getAttributeAsVector3d(index));
        else if (holds(PAK_VECTOR3D))
            *fieldOf<core::vector3df>(owner) = in->getAttributeAsVector3d(index);
        return;
    case PVK_VECTOR2D:
        if (sets(PAK_VECTOR2D))
            callSetter<core::vector2df>(owner, in->getAttributeAsVector2d(index));
        else if (holds(PAK_VECTOR2D))
            *fieldOf<core::vector2df>(owner) = in->getAttributeAsVector2d(index);
        return;
    // Boxes have a field branch only, because the binder refuses accessors for aabbox3df.
    case PVK_BOX3D:
        if (holds(PAK_BOX3D))
            *fieldOf<core::aabbox3df>(owner) = in->getAttributeAsBox3d(index);
        return;
    case PVK_DIMENSION2D:
        if (sets(PAK_DIMENSION2D))
            callSetter<core::dimension2du>(owner, in->getAttributeAsDimension2d(index));
        else if (holds(PAK_DIMENSION2D))
            *fieldOf<core::dimension2du>(owner) = in->getAttributeAsDimension2d(index);
        return;
    default: return;
    }
}

// ---- writing -------------------------------------------------------------------------------

void PropertyDescriptor::write(const void* owner, io::IAttributes* out) const
{
    // The cast decides whether text kinds are kept: with null, expressions, paths and ids are
    // written as ordinary strings.
    write(owner, out, dynamic_cast<AttributeSet*>(out));
}

// Mirrors read, with getters in place of setters. A binding made from a setter alone has neither
// getter nor field, so it adds nothing to the set; a member paired with a setter is written
// straight from the member.
void PropertyDescriptor::write(const void* owner, io::IAttributes* out, AttributeSet* own) const
{
    if (!out || !name)
        return;
    switch (valueKind) {
    case PVK_INT:
        if (getsInt())
            out->addInt(name, callGetter<s32>(owner));
        else if (holds(PAK_INT))
            out->addInt(name, *fieldOf<s32>(owner));
        return;
    case PVK_FLOAT:
        if (gets(PAK_FLOAT))
            out->addFloat(name, callGetter<f32>(owner));
        else if (holds(PAK_FLOAT))
            out->addFloat(name, *fieldOf<f32>(owner));
        return;
    case PVK_STRING:
        if (gets(PAK_TEXT)) {
            const c8* t = callGetter<const c8*>(owner);
            // A plain string carries no text kind, so it goes to the set directly rather than
            // through addText, and the null check has to be repeated here.
            out->addString(name, t ? t : "");
        } else if (gets(PAK_WIDE_TEXT)) {
            const wchar_t* t = callGetter<const wchar_t*>(owner);
            out->addString(name, t ? t : L"");
        } else if (holds(PAK_WIDE_TEXT)) {
            out->addString(name, fieldOf<core::stringw>(owner)->c_str());
        } else if (holds(PAK_TEXT)) {
            out->addString(name, fieldOf<core::stringc>(owner)->c_str());
        }
        return;
    case PVK_BOOL:
        if (gets(PAK_BOOL))
            out->addBool(name, callGetter<bool>(owner));
        else if (holds(PAK_BOOL))
            out->addBool(name, *fieldOf<bool>(owner));
        return;
    case PVK_ENUM:
        // The index goes out with the literal table, so the set can store the literal itself and
        // read can find its position again.
        if (getsInt())
            out->addEnum(name, callGetter<s32>(owner), enumLiterals);
        else if (holds(PAK_INT))
            out->addEnum(name, *fieldOf<s32>(owner), enumLiterals);
        return;
    case PVK_COLOR:
        if (gets(PAK_COLOR))
            out->addColor(name, callGetter<video::SColor>(owner));
        else if (holds(PAK_COLOR))
            out->addColor(name, *fieldOf<video::SColor>(owner));
        return;
    case PVK_COLORF:
        if (gets(PAK_COLORF))
            out->addColorf(name, callGetter<video::SColorf>(owner));
        else if (holds(PAK_COLORF))
            out->addColorf(name, *fieldOf<video::SColorf>(owner));
        return;
    case PVK_VECTOR3D:
        if (gets(PAK_VECTOR3D))
            out->addVector3d(name, callGetter<core::vector3df>(owner));
        else if (holds(PAK_VECTOR3D))
            out->addVector3d(name, *fieldOf<core::vector3df>(owner));
        return;
    case PVK_VECTOR2D:
        if (gets(PAK_VECTOR2D))
            out->addVector2d(name, callGetter<core::vector2df>(owner));
        else if (holds(PAK_VECTOR2D))
            out->addVector2d(name, *fieldOf<core::vector2df>(owner));
        return;
    case PVK_BOX3D:
        if (holds(PAK_BOX3D))
            out->addBox3d(name, *fieldOf<core::aabbox3df>(owner));
        return;
    case PVK_DIMENSION2D:
        if (gets(PAK_DIMENSION2D))
            out->addDimension2d(name, callGetter<core::dimension2du>(owner));
        else if (holds(PAK_DIMENSION2D))
            out->addDimension2d(name, *fieldOf<core::dimension2du>(owner));
        return;
    case PVK_EXPRESSION:
        if (gets(PAK_TEXT))
            addText(out, own, name, callGetter<const c8*>(owner), TextKind::Expression);
        else if (holds(PAK_TEXT))
            addText(out, own, name, fieldOf<core::stringc>(owner)->c_str(), TextKind::Expression);
        return;
    case PVK_PATH:
        if (gets(PAK_WIDE_TEXT)) {
            const wchar_t* w = callGetter<const wchar_t*>(owner);
            // The converted UTF-8 string is a temporary that lives until the end of the full
            // statement, so its c_str() stays valid throughout addText.
            addText(out, own, name, text::wideToUtf8(w ? w : L"").c_str(), TextKind::Path);
        } else if (gets(PAK_TEXT)) {
            addText(out, own, name, callGetter<const c8*>(owner), TextKind::Path);
        } else if (holds(PAK_TEXT)) {
            addText(out, own, name, fieldOf<core::stringc>(owner)->c_str(), TextKind::Path);
        }
        return;
    case PVK_IDS:
        if (gets(PAK_REFERENCE)) {
            // The getter hands over a reference by value; the local owns it while addText reads
            // the text.
            const ObjectReference reference = callGetter<ObjectReference>(owner);
            addText(out, own, name, reference.getText(), TextKind::Ids);
        } else if (gets(PAK_TEXT)) {
            addText(out, own, name, callGetter<const c8*>(owner), TextKind::Ids);
        } else if (holds(PAK_TEXT)) {
            addText(out, own, name, fieldOf<core::stringc>(owner)->c_str(), TextKind::Ids);
        } else if (holds(PAK_REFERENCE)) {
            addText(out, own, name, fieldOf<ObjectReference>(owner)->getText(), TextKind::Ids);
        }
        return;
    default: return;
    }
}

// ---- text and reference access -----------------------------------------------------------------

const wchar_t* PropertyDescriptor::getStringW(const void* owner) const
{
    // Null tells the caller that the property is not bound to wide text; narrow text is not
    // converted here, getString serves it. A non-null result belongs to the object or its getter,
    // so it should not be kept across a change of the property.
    if (!wideText)
        return nullptr;
    if (gets(PAK_WIDE_TEXT))
        return callGetter<const wchar_t*>(owner);
    if (holds(PAK_WIDE_TEXT))
        return fieldOf<core::stringw>(owner)->c_str();
    return nullptr;
}

const c8* PropertyDescriptor::getEnumLiteral(const void* owner) const
{
    s32 index;
    // The value kind is not checked: a plain integer without literals ends at the range test
    // below, since a null table has length 0. With { "off", "on", nullptr }, index 1 gives "on"
    // and index 2 gives "".
    if (getsInt())
        index = callGetter<s32>(owner);
    else if (holds(PAK_INT))
        index = *fieldOf<s32>(owner);
    else
        return "";
    // Bounded by the table itself: enums have any number of literals.
    if (index < 0 || index >= literalCount(enumLiterals))
        return "";
    return enumLiterals[index];
}

// Returns an owned string, so the result stays valid when the object changes. Integers, flags and
// enumerations give "" here; getEnumLiteral names an enumeration's value.
core::stringc PropertyDescriptor::getString(const void* owner) const
{
    if (gets(PAK_TEXT)) {
        const c8* t = callGetter<const c8*>(owner);
        return t ? t : "";
    }
    // The temporary reference lasts until the returned string has been built from its text.
    if (valueKind == PVK_IDS && gets(PAK_REFERENCE))
        return callGetter<ObjectReference>(owner).getText();
    // fieldKind counts only when a field accessor is present; otherwise PAK_NONE leads to the
    // default.
    switch (field ? fieldKind : PAK_NONE) {
    case PAK_TEXT: return *fieldOf<core::stringc>(owner);
    case PAK_WIDE_TEXT: return text::toStringC(fieldOf<core::stringw>(owner)->c_str());
    case PAK_REFERENCE: return fieldOf<ObjectReference>(owner)->getText();
    default: return "";
    }
}

// Order matters: setters first, then the field, so a member bound with a setter is never changed
// behind the setter's back. Bindings that take no text are left untouched.
void PropertyDescriptor::setString(void* owner, const c8* value) const
{
    // Null and "" mean the same from here on, so setters and fields are never given a null text.
    const c8* t = value ? value : "";
    if (sets(PAK_TEXT)) {
        callSetter<const c8*>(owner, t);
        return;
    }
    if (sets(PAK_WIDE_TEXT)) {
        const core::stringw wide = text::toStringW(t);
        callSetter<const wchar_t*>(owner, wide.c_str());
        return;
    }
    if (valueKind == PVK_IDS && sets(PAK_REFERENCE)) {
        callSetter<ObjectReference>(owner, ObjectReference(t));
        return;
    }
    if (valueKind == PVK_ENUM && setsInt()) {
        // A text matching no literal selects index 0: with { "off", "on", nullptr }, "on" sets 1
        // and "dim" sets 0.
        callSetter<s32>(owner, findLiteralIndex(t, enumLiterals));
        return;
    }
    switch (field ? fieldKind : PAK_NONE) {
    case PAK_TEXT: *fieldOf<core::stringc>(owner) = t; return;
    case PAK_WIDE_TEXT: *fieldOf<core::stringw>(owner) = text::toStringW(t); return;
    case PAK_REFERENCE: fieldOf<ObjectReference>(owner)->parse(t); return;
    case PAK_INT:
        // A plain integer ignores the text; only an enumeration can turn it into a number.
        if (valueKind == PVK_ENUM)
            *fieldOf<s32>(owner) = findLiteralIndex(t, enumLiterals);
        return;
    default: return;
    }
}

// A text getter's result is wrapped in a new reference. When no branch fits, the caller gets a
// default-constructed one and no error.
ObjectReference PropertyDescriptor::getObjectReference(const void* owner) const
{
    if (gets(PAK_REFERENCE))
        return callGetter<ObjectReference>(owner);
    if (gets(PAK_TEXT))
        return ObjectReference(callGetter<const c8*>(owner));
    if (holds(PAK_REFERENCE))
        return *fieldOf<ObjectReference>(owner);
    return ObjectReference();
}

// With a text setter or a bare field the reference travels as its text; the field parses it anew,
// the same route that read and setString take.
void PropertyDescriptor::setObjectReference(void* owner, const ObjectReference& reference) const
{
    if (sets(PAK_REFERENCE))
        callSetter<ObjectReference>(owner, reference);
    else if (sets(PAK_TEXT))
        callSetter<const c8*>(owner, reference.getText());
    else if (holds(PAK_REFERENCE))
        fieldOf<ObjectReference>(owner)->parse(reference.getText());
}

// Forwards to the descriptor with the stored owner. Neither pointer is tested, so the reference
// must have been bound to a descriptor first.
core::stringc PropertyRef::getString() const { return m_descriptor->getString(m_owner); }

ObjectReference PropertyRef::getObjectReference() const { return m_descriptor->getObjectReference(m_owner); }

// ---- look-ups and readers --------------------------------------------------------------------

s32 findLiteralIndex(const c8* text, const c8* const* literals)
{
    // Turns a miss into the first literal, so the result cannot reveal whether the text was found.
    // Use findStringIndex directly where that matters.
    const s32 i = findStringIndex(text, literals);
    return i < 0 ? 0 : i;
}

// The first match wins and -1 means none. Only A to Z are folded, independent of the locale, so
// "LAMP" finds "Lamp" while any other byte must be identical.
s32 findNameIndexNoCase(const c8* text, const core::array<core::stringc>& names)
{
    if (!text)
        return -1;
    const size_t length = std::strlen(text);
    for (u32 i = 0; i < names.size(); ++i) {
        // Equal lengths keep the index k inside both strings below and stop a prefix from
        // matching: "Lam" does not find "Lamp".
        if (names[i].size() != length)
            continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k) {
            char a = text[k], b = names[i][k];
            if (a >= 'A' && a <= 'Z')
                a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
            same = a == b;
        }
        if (same)
            return static_cast<s32>(i);
    }
    return -1;
}

// Generates one reader per type. When in is null or the name is absent, the reader returns false
// and leaves out as it was, so callers can preset a default; the set's own default is never used.
#define GAME_READ_ATTRIBUTE(Fn, Type, getter)                                                                          \
    bool Fn(const c8* name, io::IAttributes* in, Type& out)                                                            \
    {                                                                                                                  \
        const s32 index = in ? in->findAttribute(name) : -1;                                                           \
        if (index < 0)                                                                                                 \
            return false;                                                                                              \
        out = in->getter(index);                                                                                       \
        return true;                                                                                                   \
    }

GAME_READ_ATTRIBUTE(readIntAttribute, s32, getAttributeAsInt)
GAME_READ_ATTRIBUTE(readFloatAttribute, f32, getAttributeAsFloat)
GAME_READ_ATTRIBUTE(readBoolAttribute, bool, getAttributeAsBool)
GAME_READ_ATTRIBUTE(readColorAttribute, video::SColor, getAttributeAsColor)
GAME_READ_ATTRIBUTE(readColorfAttribute, video::SColorf, getAttributeAsColorf)
GAME_READ_ATTRIBUTE(readVector2dAttribute, core::vector2df, getAttributeAsVector2d)
GAME_READ_ATTRIBUTE(readVector3dAttribute, core::vector3df, getAttributeAsVector3d)
GAME_READ_ATTRIBUTE(readBox3dAttribute, core::aabbox3df, getAttributeAsBox3d)
GAME_READ_ATTRIBUTE(readDimension2dAttribute, core::dimension2du, getAttributeAsDimension2d)

namespace {
// Handing out a function-local static means the list is constructed on first use, so a
// PropertyCategory created during another unit's static initialisation already finds it ready.
std::vector<core::stringc>& categoryNames()
{
    static std::vector<core::stringc> names;
    return names;
}
} // namespace

// Keeps the shared list sorted and free of duplicates: registering "Light", "Audio", "Light"
// leaves "Audio", "Light". A null name counts as "" and is entered like any other.
PropertyCategory::PropertyCategory(const c8* name) : m_name(name ? name : "")
{
    auto& names = categoryNames();
    // The binary search depends on the list staying sorted, so names must enter it only through
    // this insertion point.
    auto it = std::lower_bound(names.begin(), names.end(), m_name);
    if (it == names.end() || !(*it == m_name))
        names.insert(it, m_name);
}

// Refers to the live list: a category constructed later may shift or reallocate the entries, so
// iterators and element pointers should not be held across that.
const std::vector<core::stringc>& propertyCategoryNames() { return categoryNames(); }
