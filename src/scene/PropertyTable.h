#pragma once

#include "scene/PropertyDescriptor.h"

#include <irrArray.h>

#include <vector>

namespace irr::io {
class IAttributes;
}
class AttributeFilter;

// A class's attributes in declaration order, base class first: made once, on first use, by
// the class's static properties() (see PropertyBinder.h) and shared by every object of the
// class. An object reaches its class's table through its own virtual getPropertyTable().
class PropertyTable
{
public:
    PropertyTable() = default;
    explicit PropertyTable(std::vector<PropertyDescriptor> descriptors) : m_descriptors(std::move(descriptors)) {}

    irr::u32 size() const { return static_cast<irr::u32>(m_descriptors.size()); }
    const PropertyDescriptor& operator[](irr::u32 index) const { return m_descriptors[index]; }
    const PropertyDescriptor* begin() const { return m_descriptors.data(); }
    const PropertyDescriptor* end() const { return m_descriptors.data() + m_descriptors.size(); }
    const std::vector<PropertyDescriptor>& descriptors() const { return m_descriptors; }

    // The position of the first descriptor of exactly that name, or -1.
    irr::s32 indexOf(const irr::c8* name) const;
    const PropertyDescriptor* find(const irr::c8* name) const;
    // Empties the list, then appends every name in table order and a null entry.
    void getNames(irr::core::array<const irr::c8*>& names) const;

    // Reads every attribute in table order that the filter does not skip. owner: the object
    // as its class's property owner type.
    void read(void* owner, irr::io::IAttributes* in, const AttributeFilter* filter = nullptr) const;
    // Writes every attribute in table order that the filter does not skip; those the filter
    // names for the object itself go to writeItself (with context) in their place.
    using WriteItselfFn = void (*)(const void* context, const irr::c8* name, irr::io::IAttributes* out);
    void write(const void* owner, irr::io::IAttributes* out, const AttributeFilter* filter = nullptr,
               WriteItselfFn writeItself = nullptr, const void* context = nullptr) const;

private:
    std::vector<PropertyDescriptor> m_descriptors;
};

// A class's own table, as the class declares it: the static table, which starts with its base
// class's, and the virtual that hands it to code holding the object through a base.
#define OWN_PROPERTY_TABLE                                                                                             \
    const PropertyTable& getPropertyTable() const override { return properties(); }                                    \
    static const PropertyTable& properties()
