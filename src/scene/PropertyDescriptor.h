#pragma once

#include <SColor.h>
#include <aabbox3d.h>
#include <dimension2d.h>
#include <irrArray.h>
#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <cstddef>
#include <vector>

namespace irr::io {
class IAttributes;
}
class AttributeSet;
class ObjectReference;

// How a bound attribute is read and written. 0-24 are the engine's attribute kinds in the
// engine's order; 25-27 are the game's text kinds.
enum PropertyValueKind : irr::s32
{
    PVK_INT = 0,
    PVK_FLOAT,
    PVK_STRING,
    PVK_BOOL,
    PVK_ENUM,
    PVK_COLOR,
    PVK_COLORF,
    PVK_VECTOR3D,
    PVK_POSITION,
    PVK_VECTOR2D,
    PVK_RECT,
    PVK_MATRIX,
    PVK_QUATERNION,
    PVK_BOX3D,
    PVK_PLANE,
    PVK_TRIANGLE,
    PVK_LINE2D,
    PVK_LINE3D,
    PVK_STRINGWARRAY,
    PVK_FLOATLIST,
    PVK_INTLIST,
    PVK_BINARY,
    PVK_TEXTURE,
    PVK_USERPOINTER,
    PVK_DIMENSION2D,
    PVK_EXPRESSION,
    PVK_PATH,
    PVK_IDS,
    PVK_END = 28,
    PVK_UNBOUND = 29,
};

// The literal names of the kinds, index = kind, ending with a null entry at 28.
extern const irr::c8* const propertyValueKindNames[];

// The value type that a getter returns, a setter takes or a field holds. Text accessors trade
// C texts; text fields are engine strings (core::stringc, core::stringw for PAK_WIDE_TEXT).
enum PropertyAccessorKind : irr::s32
{
    PAK_NONE = 0,
    PAK_INT,
    PAK_ENUM,
    PAK_FLOAT,
    PAK_BOOL,
    PAK_TEXT,
    PAK_REFERENCE,
    PAK_WIDE_TEXT,
    PAK_VECTOR2D,
    PAK_VECTOR3D,
    PAK_COLORF,
    PAK_COLOR,
    PAK_DIMENSION2D,
    PAK_BOX3D,
};

// One attribute of a class: its name, its kinds, and how to reach the value on an object of
// the class: a getter, a setter, a member, or a member with a setter. Descriptors live in
// the class's PropertyTable and are never changed once the table is built, so every object
// of the class and every thread share them. The owner handed to the operations is the
// object as its class's property owner type (SceneObject for scene objects; see
// PropertyBinder.h), which the accessors cast back to the declaring class.
class PropertyDescriptor
{
public:
    using GetFn = void (*)(const PropertyDescriptor& self, const void* owner, void* out);
    using SetFn = void (*)(const PropertyDescriptor& self, void* owner, const void* in);
    using FieldFn = void* (*)(const PropertyDescriptor& self, const void* owner);
    using ResolveFn = const PropertyDescriptor& (*)(const PropertyDescriptor& self, const void* owner);
    // Room for one member function pointer (two words on this ABI) or a member pointer.
    static constexpr size_t kMemberSize = 2 * sizeof(void*);

    const irr::c8* name = nullptr;                // static text, not owned
    const irr::c8* const* enumLiterals = nullptr; // static, null-terminated; index = value
    PropertyValueKind valueKind = PVK_UNBOUND;    // how the attribute is read and written
    PropertyAccessorKind getterKind = PAK_NONE;
    PropertyAccessorKind setterKind = PAK_NONE;
    PropertyAccessorKind fieldKind = PAK_NONE;
    bool wideText = false;        // the text travels as wide text
    bool readWhenMissing = false; // a missing attribute reads as the set's default value

    // The accessors: each receives this descriptor to find its member pointer below.
    GetFn getter = nullptr;
    SetFn setter = nullptr;
    FieldFn field = nullptr;
    // For an attribute whose binding follows the object's state: the descriptor that serves
    // this owner now (one of a fixed set made with the class's table).
    ResolveFn resolve = nullptr;
    alignas(void*) unsigned char getterMember[kMemberSize] = {};
    alignas(void*) unsigned char setterMember[kMemberSize] = {};
    alignas(void*) unsigned char fieldMember[kMemberSize] = {};

    // The descriptor that serves this owner: itself unless the binding follows the state.
    const PropertyDescriptor& forOwner(const void* owner) const { return resolve ? resolve(*this, owner) : *this; }

    // Sets the owner's value from the attribute of this name; nothing when the set lacks it
    // (unless readWhenMissing). own: the set as ours when it is, which saves a cast per call.
    void read(void* owner, irr::io::IAttributes* in) const;
    void read(void* owner, irr::io::IAttributes* in, AttributeSet* own) const;
    // Adds the attribute with the owner's current value; nothing when nothing supplies one.
    void write(const void* owner, irr::io::IAttributes* out) const;
    void write(const void* owner, irr::io::IAttributes* out, AttributeSet* own) const;

    // Typed access for s32, f32, bool, SColor, SColorf, vector2df, vector3df and dimension2du:
    // the accessor of that type when there is one (an enum's index accessor counts as s32),
    // else a field of that type. get answers false and leaves out alone when neither exists;
    // the second form answers the type's zero value then (SColorf: opaque black).
    template <typename T>
    bool get(const void* owner, T& out) const;
    template <typename T>
    T get(const void* owner) const;
    template <typename T>
    void set(void* owner, const T& value) const;

    // Only for wide-text descriptors; null otherwise.
    const wchar_t* getStringW(const void* owner) const;
    const irr::c8* getEnumLiteral(const void* owner) const;
    irr::core::stringc getString(const void* owner) const;
    void setString(void* owner, const irr::c8* text) const;
    ObjectReference getObjectReference(const void* owner) const;
    void setObjectReference(void* owner, const ObjectReference& reference) const;

private:
    // Whether an accessor or member of that kind is there; a kind without its accessor is none.
    bool gets(PropertyAccessorKind kind) const { return getter && getterKind == kind; }
    bool sets(PropertyAccessorKind kind) const { return setter && setterKind == kind; }
    bool holds(PropertyAccessorKind kind) const { return field && fieldKind == kind; }
    // An enumeration's index accessor trades the same 32-bit integer as an integer accessor.
    bool getsInt() const { return gets(PAK_INT) || gets(PAK_ENUM); }
    bool setsInt() const { return sets(PAK_INT) || sets(PAK_ENUM); }

    template <typename T>
    const T* fieldOf(const void* owner) const
    {
        return static_cast<const T*>(field(*this, owner));
    }
    template <typename T>
    T* fieldOf(void* owner) const
    {
        return static_cast<T*>(field(*this, owner));
    }
    template <typename R>
    R callGetter(const void* owner) const;
    template <typename T>
    void callSetter(void* owner, const T& value) const
    {
        setter(*this, owner, &value);
    }
};

extern template bool PropertyDescriptor::get<irr::s32>(const void*, irr::s32&) const;
extern template bool PropertyDescriptor::get<irr::f32>(const void*, irr::f32&) const;
extern template bool PropertyDescriptor::get<bool>(const void*, bool&) const;
extern template bool PropertyDescriptor::get<irr::video::SColor>(const void*, irr::video::SColor&) const;
extern template bool PropertyDescriptor::get<irr::video::SColorf>(const void*, irr::video::SColorf&) const;
extern template bool PropertyDescriptor::get<irr::core::vector2df>(const void*, irr::core::vector2df&) const;
extern template bool PropertyDescriptor::get<irr::core::vector3df>(const void*, irr::core::vector3df&) const;
extern template bool PropertyDescriptor::get<irr::core::dimension2du>(const void*, irr::core::dimension2du&) const;
extern template irr::s32 PropertyDescriptor::get<irr::s32>(const void*) const;
extern template irr::f32 PropertyDescriptor::get<irr::f32>(const void*) const;
extern template bool PropertyDescriptor::get<bool>(const void*) const;
extern template irr::video::SColor PropertyDescriptor::get<irr::video::SColor>(const void*) const;
extern template irr::video::SColorf PropertyDescriptor::get<irr::video::SColorf>(const void*) const;
extern template irr::core::vector2df PropertyDescriptor::get<irr::core::vector2df>(const void*) const;
extern template irr::core::vector3df PropertyDescriptor::get<irr::core::vector3df>(const void*) const;
extern template irr::core::dimension2du PropertyDescriptor::get<irr::core::dimension2du>(const void*) const;
extern template void PropertyDescriptor::set<irr::s32>(void*, const irr::s32&) const;
extern template void PropertyDescriptor::set<irr::f32>(void*, const irr::f32&) const;
extern template void PropertyDescriptor::set<bool>(void*, const bool&) const;
extern template void PropertyDescriptor::set<irr::video::SColor>(void*, const irr::video::SColor&) const;
extern template void PropertyDescriptor::set<irr::video::SColorf>(void*, const irr::video::SColorf&) const;
extern template void PropertyDescriptor::set<irr::core::vector2df>(void*, const irr::core::vector2df&) const;
extern template void PropertyDescriptor::set<irr::core::vector3df>(void*, const irr::core::vector3df&) const;
extern template void PropertyDescriptor::set<irr::core::dimension2du>(void*, const irr::core::dimension2du&) const;

// One object's attribute: its class's descriptor (the one serving the object now) and the
// object. Empty when the object has no attribute of the name asked for.
class PropertyRef
{
public:
    PropertyRef() = default;
    // owner: the object as its class's property owner type.
    PropertyRef(const PropertyDescriptor* descriptor, void* owner)
        : m_descriptor(descriptor ? &descriptor->forOwner(owner) : nullptr), m_owner(owner)
    {}

    explicit operator bool() const { return m_descriptor != nullptr; }
    bool operator==(const PropertyRef& other) const = default;
    const PropertyDescriptor* descriptor() const { return m_descriptor; }
    void* owner() const { return m_owner; }
    const irr::c8* name() const { return m_descriptor->name; }
    PropertyValueKind valueKind() const { return m_descriptor->valueKind; }

    void read(irr::io::IAttributes* in) const { m_descriptor->read(m_owner, in); }
    void write(irr::io::IAttributes* out) const { m_descriptor->write(m_owner, out); }
    template <typename T>
    bool get(T& out) const
    {
        return m_descriptor->get(m_owner, out);
    }
    template <typename T>
    T get() const
    {
        return m_descriptor->get<T>(m_owner);
    }
    template <typename T>
    void set(const T& value) const
    {
        m_descriptor->set(m_owner, value);
    }
    const wchar_t* getStringW() const { return m_descriptor->getStringW(m_owner); }
    const irr::c8* getEnumLiteral() const { return m_descriptor->getEnumLiteral(m_owner); }
    irr::core::stringc getString() const;
    void setString(const irr::c8* text) const { m_descriptor->setString(m_owner, text); }
    ObjectReference getObjectReference() const;
    void setObjectReference(const ObjectReference& reference) const
    {
        m_descriptor->setObjectReference(m_owner, reference);
    }

private:
    const PropertyDescriptor* m_descriptor = nullptr;
    void* m_owner = nullptr;
};

// Position of the exactly equal literal, 0 when absent (findStringIndex answers -1).
irr::s32 findLiteralIndex(const irr::c8* text, const irr::c8* const* literals);
// ASCII letters compared without case, lengths equal; -1 when none matches.
irr::s32 findNameIndexNoCase(const irr::c8* text, const irr::core::array<irr::core::stringc>& names);

// Copy the attribute of that name into the destination and answer true; false (destination
// untouched) when the set has none.
bool readIntAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::s32& out);
bool readFloatAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::f32& out);
bool readBoolAttribute(const irr::c8* name, irr::io::IAttributes* in, bool& out);
bool readColorAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::video::SColor& out);
bool readColorfAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::video::SColorf& out);
bool readVector2dAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::core::vector2df& out);
bool readVector3dAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::core::vector3df& out);
bool readBox3dAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::core::aabbox3df& out);
bool readDimension2dAttribute(const irr::c8* name, irr::io::IAttributes* in, irr::core::dimension2du& out);

// A named group of a class's properties, for the editor. Made once per name.
class PropertyCategory
{
public:
    explicit PropertyCategory(const irr::c8* name);
    const irr::core::stringc& getName() const { return m_name; }

private:
    irr::core::stringc m_name;
};
// Every category name made so far, sorted.
const std::vector<irr::core::stringc>& propertyCategoryNames();
