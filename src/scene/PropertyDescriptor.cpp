#include "scene/PropertyDescriptor.h"

#include "core/util/TextUtils.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/ObjectReference.h"

#include <IAttributes.h>

#include <algorithm>
#include <cstring>

using namespace irr;

const c8* const propertyValueKindNames[] = {
    "int", "float", "string", "bool", "enum", "color", "colorf", "vector3d", "position",
    "vector2d", "rect", "matrix", "quaternion", "box3d", "plane", "triangle", "line2d", "line3d",
    "stringwarray", "floatlist", "intlist", "binary", "texture", "userPointer", "dimension2d",
    "expression", "path", "ids", nullptr,
};

std::vector<const c8*> attributeSkipList;
std::vector<core::stringc> specialAttributeNames;
u32 attributeCountHint[kAttributeCountHintSize] = {};

namespace {

template <typename T>
T& member(void* field)
{
    return *static_cast<T*>(field);
}

// The stored text of an attribute as UTF-8; without a copy when the set is ours.
struct StoredText
{
    const c8* text = "";
    core::stringc copy;
};

void storedText(io::IAttributes* in, s32 index, StoredText& out)
{
    if (auto* own = dynamic_cast<AttributeSet*>(in)) {
        if (const c8* t = own->getStoredText(index)) {
            out.text = t;
            return;
        }
    }
    out.copy = in->getAttributeAsString(index);
    out.text = out.copy.c_str();
}

void addText(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    if (!text)
        text = "";
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addText(name, text, kind);
    else
        out->addString(name, text);
}

s32 literalCount(const c8* const* literals)
{
    s32 n = 0;
    if (literals)
        while (literals[n])
            ++n;
    return n;
}

} // namespace

void PropertyDescriptor::initTemplate(PropertyDescriptor& templ)
{
    templ.reset();
}

void PropertyDescriptor::copyBinding(const PropertyDescriptor& templ)
{
    getter = templ.getter;
    setter = templ.setter;
    getterKind = templ.getterKind;
    setterKind = templ.setterKind;
    wideText = templ.wideText;
    valueKind = templ.valueKind;
    writeKind = templ.valueKind;
}

void PropertyTemplate::bind(CallbackBase& get, CallbackBase& set, PropertyAccessorKind accessor, PropertyValueKind kind)
{
    m_getterStorage.moveFrom(get);
    m_setterStorage.moveFrom(set);
    getter = &m_getterStorage;
    setter = &m_setterStorage;
    getterKind = accessor;
    setterKind = accessor;
    valueKind = kind;
    writeKind = kind;
}

void PropertyTemplate::bindSetter(CallbackBase& set, PropertyAccessorKind accessor, PropertyValueKind kind)
{
    m_setterStorage.moveFrom(set);
    setter = &m_setterStorage;
    setterKind = accessor;
    valueKind = kind;
    writeKind = kind;
}

void PropertyTemplate::setStringAccessors(PropertyGetter<const c8*> get, PropertySetter<const c8*> set)
{
    bind(get, set, PAK_TEXT, PVK_STRING);
    wideText = false;
}

void PropertyTemplate::setObjectReferenceAccessors(PropertyGetter<ObjectReference> get, PropertySetter<ObjectReference> set)
{
    bind(get, set, PAK_REFERENCE, PVK_IDS);
    wideText = false;
}

void PropertyTemplate::setStringWAccessors(PropertyGetter<const wchar_t*> get, PropertySetter<const wchar_t*> set)
{
    bind(get, set, PAK_WIDE_TEXT, PVK_STRING);
    wideText = true;
}

// ---- reading -------------------------------------------------------------------------------

void PropertyDescriptor::read(io::IAttributes* in)
{
    if (!in || !name)
        return;
    const s32 index = in->findAttribute(name);
    if (index < 0)
        return;
    switch (valueKind) {
    case PVK_INT:
        if (setterKind == PAK_INT)
            callSetter<s32>(in->getAttributeAsInt(index));
        else if (field)
            member<s32>(field) = in->getAttributeAsInt(index);
        return;
    case PVK_FLOAT:
        if (setterKind == PAK_FLOAT)
            callSetter<f32>(in->getAttributeAsFloat(index));
        else if (field)
            member<f32>(field) = in->getAttributeAsFloat(index);
        return;
    case PVK_STRING:
    case PVK_EXPRESSION:
    case PVK_PATH:
    case PVK_IDS: {
        if (setterKind == PAK_TEXT) {
            StoredText t;
            storedText(in, index, t);
            callSetter<const c8*>(t.text);
        } else if (setterKind == PAK_WIDE_TEXT) {
            const core::stringw w = in->getAttributeAsStringW(index);
            callSetter<const wchar_t*>(w.c_str());
        } else if (setterKind == PAK_REFERENCE) {
            StoredText t;
            storedText(in, index, t);
            callSetter<ObjectReference>(ObjectReference(t.text));
        } else if (field) {
            StoredText t;
            storedText(in, index, t);
            if (valueKind == PVK_IDS)
                member<ObjectReference>(field).parse(t.text);
            else if (wideText)
                member<core::stringw>(field) = in->getAttributeAsStringW(index);
            else
                member<core::stringc>(field) = t.text;
        }
        return;
    }
    case PVK_BOOL:
        if (setterKind == PAK_BOOL)
            callSetter<bool>(in->getAttributeAsBool(index));
        else if (field)
            member<bool>(field) = in->getAttributeAsBool(index);
        return;
    case PVK_ENUM: {
        s32 position = in->getAttributeAsEnumeration(index, enumLiterals);
        if (setterKind == PAK_ENUM) {
            callSetter<s32>(position);
        } else if (setterKind == PAK_INT) {
            if (position < 0) {
                StoredText t;
                storedText(in, index, t);
                position = findStringIndex(t.text, enumLiterals);
            }
            callSetter<s32>(position);
        } else if (field) {
            member<s32>(field) = position;
        }
        return;
    }
    case PVK_COLOR:
        if (setterKind == PAK_COLOR)
            callSetter<video::SColor>(in->getAttributeAsColor(index));
        else if (field)
            member<video::SColor>(field) = in->getAttributeAsColor(index);
        return;
    case PVK_COLORF:
        if (setterKind == PAK_COLORF)
            callSetter<video::SColorf>(in->getAttributeAsColorf(index));
        else if (field)
            member<video::SColorf>(field) = in->getAttributeAsColorf(index);
        return;
    case PVK_VECTOR3D:
        if (setterKind == PAK_VECTOR3D)
            callSetter<core::vector3df>(in->getAttributeAsVector3d(index));
        else if (field)
            member<core::vector3df>(field) = in->getAttributeAsVector3d(index);
        return;
    case PVK_VECTOR2D:
        if (setterKind == PAK_VECTOR2D)
            callSetter<core::vector2df>(in->getAttributeAsVector2d(index));
        else if (field)
            member<core::vector2df>(field) = in->getAttributeAsVector2d(index);
        return;
    case PVK_BOX3D:
        if (field)
            member<core::aabbox3df>(field) = in->getAttributeAsBox3d(index);
        return;
    case PVK_DIMENSION2D:
        if (setterKind == PAK_DIMENSION2D)
            callSetter<core::dimension2du>(in->getAttributeAsDimension2d(index));
        else if (field)
            member<core::dimension2du>(field) = in->getAttributeAsDimension2d(index);
        return;
    default:
        return;
    }
}

// ---- writing -------------------------------------------------------------------------------

void PropertyDescriptor::write(io::IAttributes* out) const
{
    if (!out || !name)
        return;
    switch (writeKind) {
    case PVK_INT:
        if (getterKind == PAK_INT)
            out->addInt(name, callGetter<s32>());
        else if (field)
            out->addInt(name, member<s32>(field));
        return;
    case PVK_FLOAT:
        if (getterKind == PAK_FLOAT)
            out->addFloat(name, callGetter<f32>());
        else if (field)
            out->addFloat(name, member<f32>(field));
        return;
    case PVK_STRING:
        if (getterKind == PAK_TEXT) {
            const c8* t = callGetter<const c8*>();
            out->addString(name, t ? t : "");
        } else if (getterKind == PAK_WIDE_TEXT) {
            const wchar_t* t = callGetter<const wchar_t*>();
            out->addString(name, t ? t : L"");
        } else if (field) {
            if (wideText)
                out->addString(name, member<core::stringw>(field).c_str());
            else
                out->addString(name, member<core::stringc>(field).c_str());
        }
        return;
    case PVK_BOOL:
        if (getterKind == PAK_BOOL)
            out->addBool(name, callGetter<bool>());
        else if (field)
            out->addBool(name, member<bool>(field));
        return;
    case PVK_ENUM:
        if (getterKind == PAK_ENUM || getterKind == PAK_INT)
            out->addEnum(name, callGetter<s32>(), enumLiterals);
        else if (field)
            out->addEnum(name, member<s32>(field), enumLiterals);
        return;
    case PVK_COLOR:
        if (getterKind == PAK_COLOR)
            out->addColor(name, callGetter<video::SColor>());
        else if (field)
            out->addColor(name, member<video::SColor>(field));
        return;
    case PVK_COLORF:
        if (getterKind == PAK_COLORF)
            out->addColorf(name, callGetter<video::SColorf>());
        else if (field)
            out->addColorf(name, member<video::SColorf>(field));
        return;
    case PVK_VECTOR3D:
        if (getterKind == PAK_VECTOR3D)
            out->addVector3d(name, callGetter<core::vector3df>());
        else if (field)
            out->addVector3d(name, member<core::vector3df>(field));
        return;
    case PVK_VECTOR2D:
        if (getterKind == PAK_VECTOR2D)
            out->addVector2d(name, callGetter<core::vector2df>());
        else if (field)
            out->addVector2d(name, member<core::vector2df>(field));
        return;
    case PVK_BOX3D:
        if (field)
            out->addBox3d(name, member<core::aabbox3df>(field));
        return;
    case PVK_DIMENSION2D:
        if (getterKind == PAK_DIMENSION2D)
            out->addDimension2d(name, callGetter<core::dimension2du>());
        else if (field)
            out->addDimension2d(name, member<core::dimension2du>(field));
        return;
    case PVK_EXPRESSION:
        if (getterKind == PAK_TEXT)
            addText(out, name, callGetter<const c8*>(), TextKind::Expression);
        return;
    case PVK_PATH:
        if (getterKind == PAK_WIDE_TEXT) {
            const wchar_t* w = callGetter<const wchar_t*>();
            addText(out, name, text::wideToUtf8(w ? w : L"").c_str(), TextKind::Path);
        } else if (getterKind == PAK_TEXT) {
            addText(out, name, callGetter<const c8*>(), TextKind::Path);
        } else if (field && valueKind == PVK_STRING) {
            addText(out, name, member<core::stringc>(field).c_str(), TextKind::Path);
        }
        return;
    case PVK_IDS:
        if (getterKind == PAK_REFERENCE) {
            const ObjectReference reference = callGetter<ObjectReference>();
            addText(out, name, reference.getText(), TextKind::Ids);
        } else if (getterKind == PAK_TEXT) {
            addText(out, name, callGetter<const c8*>(), TextKind::Ids);
        } else if (field && valueKind == PVK_STRING) {
            addText(out, name, member<core::stringc>(field).c_str(), TextKind::Ids);
        } else if (field && valueKind == PVK_IDS) {
            addText(out, name, member<ObjectReference>(field).getText(), TextKind::Ids);
        }
        return;
    default:
        return;
    }
}

// ---- typed access --------------------------------------------------------------------------

s32 PropertyDescriptor::getInt() const
{
    if (getterKind == PAK_INT)
        return callGetter<s32>();
    return field ? member<s32>(field) : 0;
}

void PropertyDescriptor::setInt(s32 value)
{
    if (setterKind == PAK_INT)
        callSetter<s32>(value);
    else if (field)
        member<s32>(field) = value;
}

f32 PropertyDescriptor::getFloat() const
{
    if (getterKind == PAK_FLOAT)
        return callGetter<f32>();
    return field ? member<f32>(field) : 0.f;
}

void PropertyDescriptor::setFloat(f32 value)
{
    if (setterKind == PAK_FLOAT)
        callSetter<f32>(value);
    else if (field)
        member<f32>(field) = value;
}

bool PropertyDescriptor::getBool() const
{
    if (getterKind == PAK_BOOL)
        return callGetter<bool>();
    return field ? member<bool>(field) : false;
}

void PropertyDescriptor::setBool(bool value)
{
    if (setterKind == PAK_BOOL)
        callSetter<bool>(value);
    else if (field)
        member<bool>(field) = value;
}

void PropertyDescriptor::getColor(video::SColor& out) const
{
    if (getterKind == PAK_COLOR)
        out = callGetter<video::SColor>();
    else if (field)
        out = member<video::SColor>(field);
}

void PropertyDescriptor::setColor(video::SColor value)
{
    if (setterKind == PAK_COLOR)
        callSetter<video::SColor>(value);
    else if (field)
        member<video::SColor>(field) = value;
}

video::SColorf PropertyDescriptor::getColorf() const
{
    if (getterKind == PAK_COLORF)
        return callGetter<video::SColorf>();
    return field ? member<video::SColorf>(field) : video::SColorf(0, 0, 0, 1);
}

void PropertyDescriptor::setColorf(const video::SColorf& value)
{
    if (setterKind == PAK_COLORF)
        callSetter<video::SColorf>(value);
    else if (field)
        member<video::SColorf>(field) = value;
}

core::vector2df PropertyDescriptor::getVector2d() const
{
    if (getterKind == PAK_VECTOR2D)
        return callGetter<core::vector2df>();
    return field ? member<core::vector2df>(field) : core::vector2df(0, 0);
}

void PropertyDescriptor::setVector2d(const core::vector2df& value)
{
    if (setterKind == PAK_VECTOR2D)
        callSetter<core::vector2df>(value);
    else if (field)
        member<core::vector2df>(field) = value;
}

core::vector3df PropertyDescriptor::getVector3d() const
{
    if (getterKind == PAK_VECTOR3D)
        return callGetter<core::vector3df>();
    return field ? member<core::vector3df>(field) : core::vector3df(0, 0, 0);
}

void PropertyDescriptor::setVector3d(const core::vector3df& value)
{
    if (setterKind == PAK_VECTOR3D)
        callSetter<core::vector3df>(value);
    else if (field)
        member<core::vector3df>(field) = value;
}

core::dimension2du PropertyDescriptor::getDimension2d() const
{
    if (getterKind == PAK_DIMENSION2D)
        return callGetter<core::dimension2du>();
    return field ? member<core::dimension2du>(field) : core::dimension2du(0, 0);
}

void PropertyDescriptor::setDimension2d(const core::dimension2du& value)
{
    if (setterKind == PAK_DIMENSION2D)
        callSetter<core::dimension2du>(value);
    else if (field)
        member<core::dimension2du>(field) = value;
}

const wchar_t* PropertyDescriptor::getStringW() const
{
    if (!wideText)
        return nullptr;
    if (getterKind == PAK_WIDE_TEXT)
        return callGetter<const wchar_t*>();
    if (field)
        return member<core::stringw>(field).c_str();
    return nullptr;
}

const c8* PropertyDescriptor::getEnumLiteral() const
{
    s32 index;
    if (getterKind == PAK_ENUM || getterKind == PAK_INT)
        index = callGetter<s32>();
    else if (field)
        index = member<s32>(field);
    else
        return "";
    // Bounded by the table itself: enums have any number of literals.
    if (index < 0 || index >= literalCount(enumLiterals))
        return "";
    return enumLiterals[index];
}

core::stringc PropertyDescriptor::getString() const
{
    if (getterKind == PAK_TEXT) {
        const c8* t = callGetter<const c8*>();
        return t ? t : "";
    }
    if (valueKind == PVK_IDS && getterKind == PAK_REFERENCE)
        return callGetter<ObjectReference>().getText();
    if (!field)
        return "";
    switch (valueKind) {
    case PVK_STRING:
    case PVK_EXPRESSION:
    case PVK_PATH:
        if (wideText)
            return text::toStringC(member<core::stringw>(field).c_str());
        return member<core::stringc>(field);
    case PVK_IDS: return member<ObjectReference>(field).getText();
    default: return "";
    }
}

void PropertyDescriptor::setString(const c8* value)
{
    const c8* t = value ? value : "";
    if (setterKind == PAK_TEXT) {
        callSetter<const c8*>(t);
        return;
    }
    if (valueKind == PVK_IDS && setterKind == PAK_REFERENCE) {
        callSetter<ObjectReference>(ObjectReference(t));
        return;
    }
    if (valueKind == PVK_ENUM && setterKind == PAK_INT) {
        callSetter<s32>(findLiteralIndex(t, enumLiterals));
        return;
    }
    if (!field)
        return;
    switch (valueKind) {
    case PVK_STRING:
    case PVK_PATH:
        if (wideText)
            member<core::stringw>(field) = text::toStringW(t);
        else
            member<core::stringc>(field) = t;
        return;
    case PVK_ENUM: member<s32>(field) = findLiteralIndex(t, enumLiterals); return;
    case PVK_IDS: member<ObjectReference>(field).parse(t); return;
    default: return;
    }
}

ObjectReference PropertyDescriptor::getObjectReference() const
{
    if (getterKind == PAK_REFERENCE)
        return callGetter<ObjectReference>();
    if (getterKind == PAK_TEXT)
        return ObjectReference(callGetter<const c8*>());
    if (field && valueKind == PVK_IDS)
        return member<ObjectReference>(field);
    return ObjectReference();
}

void PropertyDescriptor::setObjectReference(const ObjectReference& reference)
{
    if (setterKind == PAK_REFERENCE)
        callSetter<ObjectReference>(reference);
    else if (setterKind == PAK_TEXT)
        callSetter<const c8*>(reference.getText());
    else if (field && valueKind == PVK_IDS)
        member<ObjectReference>(field).parse(reference.getText());
}

// ---- look-ups and readers --------------------------------------------------------------------

s32 findLiteralIndex(const c8* text, const c8* const* literals)
{
    const s32 i = findStringIndex(text, literals);
    return i < 0 ? 0 : i;
}

s32 findNameIndexNoCase(const c8* text, const core::array<core::stringc>& names)
{
    if (!text)
        return -1;
    const size_t length = std::strlen(text);
    for (u32 i = 0; i < names.size(); ++i) {
        if (names[i].size() != length)
            continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k) {
            char a = text[k], b = names[i][k];
            if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
            same = a == b;
        }
        if (same)
            return static_cast<s32>(i);
    }
    return -1;
}

#define GAME_READ_ATTRIBUTE(Fn, Type, getter)                                   \
    bool Fn(const c8* name, io::IAttributes* in, Type& out)                     \
    {                                                                           \
        const s32 index = in ? in->findAttribute(name) : -1;                    \
        if (index < 0)                                                          \
            return false;                                                       \
        out = in->getter(index);                                                \
        return true;                                                            \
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
std::vector<core::stringc>& categoryNames()
{
    static std::vector<core::stringc> names;
    return names;
}
} // namespace

PropertyCategory::PropertyCategory(const c8* name) : m_name(name ? name : "")
{
    auto& names = categoryNames();
    auto it = std::lower_bound(names.begin(), names.end(), m_name);
    if (it == names.end() || !(*it == m_name))
        names.insert(it, m_name);
}

const std::vector<core::stringc>& propertyCategoryNames() { return categoryNames(); }
