/*
 * Writes and reads an animator's attributes through the table that its own class returns from
 * getPropertyTable(), with a filter which the same class may fill to leave entries out.
 */
#include "animators/AnimatorRoot.h"

#include "scene/AttributeFilter.h"
#include "scene/PropertyBinder.h"

using namespace irr;

const PropertyTable& AnimatorRoot::properties()
{
    static const PropertyTable table = makePropertyTable<AnimatorRoot>(nullptr, [](auto& t) {
        t.add("ID", &AnimatorRoot::m_id).readWhenMissing();
        t.add("Enabled", &AnimatorRoot::m_enabled).readWhenMissing();
        t.add("Reversed", &AnimatorRoot::m_reversed);
    });
    return table;
}

void AnimatorRoot::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    AttributeFilter filter;
    // Virtual, so a derived class's omissions apply without it having to override this method.
    chooseAttributesToWrite(filter, options);
    getPropertyTable().write(this, out, &filter);
}

void AnimatorRoot::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    AttributeFilter filter;
    chooseAttributesToRead(filter);
    getPropertyTable().read(this, in, &filter);
}
