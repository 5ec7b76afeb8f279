#pragma once

// Small helpers the camera classes share.

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ObjectReference.h"

#include <IAttributes.h>
#include <vector3d.h>

namespace camera_util {

// The engine's normalisation: a zero vector stays zero.
inline irr::core::vector3df normalised(irr::core::vector3df v) { return v.normalize(); }

// The unit vector +Z turned by Euler degrees.
inline irr::core::vector3df forwardOf(const irr::core::vector3df& rotationDegrees)
{
    return rotationDegrees.rotationToDirection(irr::core::vector3df(0, 0, 1));
}

// The scaled frame delta of the tick, at most one second.
inline irr::f32 frameDelta() { return runState().getDeltaTimeClamped(); }

inline bool namesSomething(const ObjectReference& reference) { return reference.isSet() && !reference.isNone(); }

// An object-reference text, as the game's attribute sets keep them ("ids").
inline void writeIds(irr::io::IAttributes* out, const irr::c8* name, const irr::c8* text)
{
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addIds(name, text);
    else
        out->addString(name, text);
}

} // namespace camera_util
