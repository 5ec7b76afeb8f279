#include "animators/AnimatorRoot.h"

#include <IAttributes.h>

using namespace irr;

void AnimatorRoot::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    if (!out)
        return;
    out->addInt("ID", ID);
    out->addBool("Enabled", Enabled);
    out->addBool("Reversed", Reversed);
}

void AnimatorRoot::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    ID = in->getAttributeAsInt("ID");
    Enabled = in->getAttributeAsBool("Enabled");
    if (in->existsAttribute("Reversed"))
        Reversed = in->getAttributeAsBool("Reversed");
}
