#pragma once

#include "scene/ObjectReference.h"
#include "scene/PropertyDescriptor.h"

#include <SColor.h>
#include <dimension2d.h>
#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

namespace irr::io {
class IAttributes;
}

// One value of any attribute kind. The kind is not stored: every operation is told it, and
// uses only the members of that kind; kinds without a member of their own travel as text.
class AttributeValue
{
public:
    AttributeValue() = default;
    AttributeValue(const AttributeValue& other) { *this = other; }
    AttributeValue& operator=(const AttributeValue& other);

    // Copies only what the kind uses.
    void copyKind(const AttributeValue& other, PropertyValueKind kind);
    // An empty property reads and writes nothing.
    void readProperty(const PropertyRef& property, PropertyValueKind kind);
    void writeProperty(const PropertyRef& property, PropertyValueKind kind) const;
    // literals: the enumeration's literal table, or null.
    void readAttribute(irr::io::IAttributes* in, const irr::c8* name, PropertyValueKind kind,
                       const irr::c8* const* literals);
    void writeAttribute(irr::io::IAttributes* out, const irr::c8* name, PropertyValueKind kind,
                        const irr::c8* const* literals) const;
    // Every member that an override text can fill: both texts, the leading decimal and
    // floating-point numbers (0 when none), the flag (number above 0 or "true" in any case)
    // and the reference.
    void setFromText(const wchar_t* text);
    // Blends from into to at t (0..1; vectors extrapolate beyond it); kinds that cannot blend
    // leave this value unchanged.
    AttributeValue& lerp(PropertyValueKind kind, const AttributeValue& from, const AttributeValue& to, irr::f32 t);
    // Blends two rotations (Euler degrees) along the shortest arc into vector3.
    AttributeValue& slerpRotation(const AttributeValue& from, const AttributeValue& to, irr::f32 t);

    irr::s32 integer = 0;
    irr::f32 number = 0.f;
    bool flag = false;
    irr::core::stringc text;
    irr::core::stringw wideText;
    irr::core::vector2df vector2{0.f, 0.f};
    irr::core::vector3df vector3{0.f, 0.f, 0.f};
    irr::video::SColorf colour{0.f, 0.f, 0.f, 1.f};
    irr::video::SColor packedColour{0};
    irr::core::dimension2du size{0, 0};
    ObjectReference reference;
};
