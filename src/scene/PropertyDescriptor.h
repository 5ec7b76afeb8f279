#pragma once

#include "scene/PropertyAccessor.h"

#include <SColor.h>
#include <aabbox3d.h>
#include <dimension2d.h>
#include <irrArray.h>
#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <vector>

namespace irr::io {
class IAttributes;
}
class ObjectReference;

// How a bound attribute is read and written. 0-24 are the engine's attribute kinds in the
// engine's order; 25-27 are the game's text kinds.
enum PropertyValueKind : irr::s32
{
    PVK_INT = 0, PVK_FLOAT, PVK_STRING, PVK_BOOL, PVK_ENUM, PVK_COLOR, PVK_COLORF, PVK_VECTOR3D,
    PVK_POSITION, PVK_VECTOR2D, PVK_RECT, PVK_MATRIX, PVK_QUATERNION, PVK_BOX3D, PVK_PLANE,
    PVK_TRIANGLE, PVK_LINE2D, PVK_LINE3D, PVK_STRINGWARRAY, PVK_FLOATLIST, PVK_INTLIST, PVK_BINARY,
    PVK_TEXTURE, PVK_USERPOINTER, PVK_DIMENSION2D, PVK_EXPRESSION, PVK_PATH, PVK_IDS,
    PVK_END = 28,
    PVK_UNBOUND = 29,
};

// The literal names of the kinds, index = kind, ending with a null entry at 28.
extern const irr::c8* const propertyValueKindNames[];

// The value type that a getter returns and a setter takes.
enum PropertyAccessorKind : irr::s32
{
    PAK_NONE = 0, PAK_INT, PAK_ENUM, PAK_FLOAT, PAK_BOOL, PAK_TEXT, PAK_REFERENCE, PAK_WIDE_TEXT,
    PAK_VECTOR2D, PAK_VECTOR3D, PAK_COLORF, PAK_COLOR, PAK_DIMENSION2D,
};

// One bound attribute of an object: its name, its kind, and how to reach the value on its
// owner (getter and setter Callbacks shared by every object of the class, a member, or both).
class PropertyDescriptor
{
public:
    const irr::c8* name = nullptr;                  // static text, not owned
    const irr::c8* const* enumLiterals = nullptr;   // static, null-terminated; index = value
    PropertyValueKind valueKind = PVK_UNBOUND;
    PropertyValueKind writeKind = PVK_UNBOUND;
    void* field = nullptr;                          // the member holding the value, in owner
    void* owner = nullptr;                          // the object the accessors run on
    CallbackBase* getter = nullptr;                 // owned by a PropertyTemplate
    CallbackBase* setter = nullptr;
    PropertyAccessorKind getterKind = PAK_NONE;
    PropertyAccessorKind setterKind = PAK_NONE;
    bool wideText = false;

    // Back to a new descriptor's state.
    void reset() { *this = PropertyDescriptor(); }
    static void initTemplate(PropertyDescriptor& templ);
    // Copies accessors, their kinds, wideText, and the template's valueKind into both kinds.
    void copyBinding(const PropertyDescriptor& templ);

    void read(irr::io::IAttributes* in);
    void write(irr::io::IAttributes* out) const;

    irr::s32 getInt() const;
    void setInt(irr::s32 value);
    irr::f32 getFloat() const;
    void setFloat(irr::f32 value);
    bool getBool() const;
    void setBool(bool value);
    // Leaves out untouched when there is neither getter nor field.
    void getColor(irr::video::SColor& out) const;
    void setColor(irr::video::SColor value);
    irr::video::SColorf getColorf() const;
    void setColorf(const irr::video::SColorf& value);
    irr::core::vector2df getVector2d() const;
    void setVector2d(const irr::core::vector2df& value);
    irr::core::vector3df getVector3d() const;
    void setVector3d(const irr::core::vector3df& value);
    irr::core::dimension2du getDimension2d() const;
    void setDimension2d(const irr::core::dimension2du& value);
    // Only for wide-text descriptors; null otherwise.
    const wchar_t* getStringW() const;
    const irr::c8* getEnumLiteral() const;
    irr::core::stringc getString() const;
    void setString(const irr::c8* text);
    ObjectReference getObjectReference() const;
    void setObjectReference(const ObjectReference& reference);

protected:
    template <typename R>
    R callGetter() const
    {
        getter->rebind(owner);
        return invokeGetter<R>(*getter);
    }
    template <typename T>
    void callSetter(const T& value) const
    {
        setter->rebind(owner);
        invokeSetter<T>(*setter, value);
    }
};

// A class's binding of one attribute: a descriptor with storage for its two Callbacks. Made
// once per (class, attribute) as a function-local static and bound by the first object that
// declares the attribute; its Callbacks go at process exit with the static.
class PropertyTemplate : public PropertyDescriptor
{
public:
    PropertyTemplate() { initTemplate(*this); }
    PropertyTemplate(const PropertyTemplate&) = delete;
    PropertyTemplate& operator=(const PropertyTemplate&) = delete;

    bool isUnbound() const { return valueKind == PVK_UNBOUND; }

    void setIntAccessors(PropertyGetter<irr::s32> get, PropertySetter<irr::s32> set) { bind(get, set, PAK_INT, PVK_INT); }
    void setEnumAccessors(PropertyGetter<irr::s32> get, PropertySetter<irr::s32> set) { bind(get, set, PAK_ENUM, PVK_INT); }
    void setFloatAccessors(PropertyGetter<irr::f32> get, PropertySetter<irr::f32> set) { bind(get, set, PAK_FLOAT, PVK_FLOAT); }
    void setBoolAccessors(PropertyGetter<bool> get, PropertySetter<bool> set) { bind(get, set, PAK_BOOL, PVK_BOOL); }
    void setStringAccessors(PropertyGetter<const irr::c8*> get, PropertySetter<const irr::c8*> set);
    void setObjectReferenceAccessors(PropertyGetter<ObjectReference> get, PropertySetter<ObjectReference> set);
    void setStringWAccessors(PropertyGetter<const wchar_t*> get, PropertySetter<const wchar_t*> set);
    void setVector2dAccessors(PropertyGetter<irr::core::vector2df> get, PropertySetter<irr::core::vector2df> set) { bind(get, set, PAK_VECTOR2D, PVK_VECTOR2D); }
    void setVector3dAccessors(PropertyGetter<irr::core::vector3df> get, PropertySetter<irr::core::vector3df> set) { bind(get, set, PAK_VECTOR3D, PVK_VECTOR3D); }
    void setColorfAccessors(PropertyGetter<irr::video::SColorf> get, PropertySetter<irr::video::SColorf> set) { bind(get, set, PAK_COLORF, PVK_COLORF); }
    void setColorAccessors(PropertyGetter<irr::video::SColor> get, PropertySetter<irr::video::SColor> set) { bind(get, set, PAK_COLOR, PVK_COLOR); }
    void setDimension2dAccessors(PropertyGetter<irr::core::dimension2du> get, PropertySetter<irr::core::dimension2du> set) { bind(get, set, PAK_DIMENSION2D, PVK_DIMENSION2D); }
    void setBoolSetter(PropertySetter<bool> set) { bindSetter(set, PAK_BOOL, PVK_BOOL); }
    void setVector3dSetter(PropertySetter<irr::core::vector3df> set) { bindSetter(set, PAK_VECTOR3D, PVK_VECTOR3D); }
    void setStringSetter(PropertySetter<const irr::c8*> set) { bindSetter(set, PAK_TEXT, PVK_STRING); }

private:
    void bind(CallbackBase& get, CallbackBase& set, PropertyAccessorKind accessor, PropertyValueKind kind);
    void bindSetter(CallbackBase& set, PropertyAccessorKind accessor, PropertyValueKind kind);

    CallbackBase m_getterStorage;
    CallbackBase m_setterStorage;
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

// Names a class leaves out of its next write; emptied by every write (and by a read that used it).
extern std::vector<const irr::c8*> attributeSkipList;
// Names a class writes itself through writeSpecialAttribute; emptied by every write.
extern std::vector<irr::core::stringc> specialAttributeNames;
// Per scene-object type (type id - 2000, 0 for the plain object): the largest descriptor count
// an object of the type has reached, so later objects allocate their list once.
constexpr int kAttributeCountHintSize = 100;
extern irr::u32 attributeCountHint[kAttributeCountHintSize];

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
