/*
 * Carries an object's attributes to and from an attribute set by walking the class's descriptors
 * in order, and finds single descriptors by a linear name scan. Both walks call forOwner just
 * before each access, so a value read earlier can change which descriptor serves a later one.
 */
#include "scene/PropertyTable.h"

#include "core/attributes/AttributeSet.h"
#include "scene/AttributeFilter.h"

#include <IAttributes.h>

#include <cstring>

using namespace irr;

s32 PropertyTable::indexOf(const c8* name) const
{
    if (!name)
        return -1;
    // The first match wins, so a later duplicate can't be found by name, though read and write
    // still visit it.
    for (size_t i = 0; i < m_descriptors.size(); ++i)
        if (m_descriptors[i].name && std::strcmp(m_descriptors[i].name, name) == 0)
            return static_cast<s32>(i);
    return -1;
}

const PropertyDescriptor* PropertyTable::find(const c8* name) const
{
    const s32 i = indexOf(name);
    return i < 0 ? nullptr : &m_descriptors[static_cast<size_t>(i)];
}

void PropertyTable::getNames(core::array<const c8*>& names) const
{
    names.clear();
    for (const PropertyDescriptor& d : m_descriptors)
        names.push_back(d.name);
    names.push_back(nullptr);
}

void PropertyTable::read(void* owner, io::IAttributes* in, const AttributeFilter* filter) const
{
    if (!in)
        return;
    AttributeSet* own = dynamic_cast<AttributeSet*>(in);
    const bool filtered = filter && !filter->empty();
    // A descriptor without a name bypasses the filter here, while write passes over it.
    for (const PropertyDescriptor& d : m_descriptors)
        if (!filtered || !d.name || !filter->isSkipped(d.name))
            d.forOwner(owner).read(owner, in, own);
}

void PropertyTable::write(const void* owner, io::IAttributes* out, const AttributeFilter* filter,
                          WriteItselfFn writeItself, const void* context) const
{
    if (!out)
        return;
    AttributeSet* own = dynamic_cast<AttributeSet*>(out);
    const bool filtered = filter && !filter->empty();
    for (const PropertyDescriptor& d : m_descriptors) {
        if (!d.name)
            continue;
        // This test comes before isSkipped, so a name in both goes to writeItself; with a null
        // callback the attribute is left out.
        if (filtered && filter->isWrittenItself(d.name)) {
            if (writeItself)
                writeItself(context, d.name, out);
        } else if (!filtered || !filter->isSkipped(d.name)) {
            d.forOwner(owner).write(owner, out, own);
        }
    }
}
