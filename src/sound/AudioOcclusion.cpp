#include "sound/AudioOcclusion.h"

#include "scene/SceneObject.h"
#include "scene/Tags.h"

#include <algorithm>

using namespace irr;

namespace {

bool flagAttribute(SceneObject* owner, const c8* name)
{
    bool value = false;
    const PropertyRef attribute = owner->getAttribute(name);
    return attribute && attribute.get(value) && value;
}

} // namespace

int occluderLevel(const OcclusionHit& hit)
{
    SceneObject* owner = hit.owner;
    if (!owner || hit.characterController || hit.dynamic)
        return 0;
    SceneObject* enclosing = owner->getEnclosingClass();
    if (enclosing && !enclosing->isTrulyVisible())
        return 0;
    if (flagAttribute(owner, "IgnoreRaycastCollision") || flagAttribute(owner, "CollideOnlyPlayer"))
        return 0;
    // Tag ids are looked up once; a tag no object carries yet gets its id now.
    static const s32 superOccluder = getTagId("SuperOccluder");
    static const s32 audioOccluder = getTagId("AudioOccluder");
    if (owner->hasTag(superOccluder))
        return 2;
    if (owner->hasTag(audioOccluder))
        return 1;
    return 0;
}

int occlusionLevelOf(const std::vector<OcclusionHit>& hits)
{
    int level = 0;
    for (const OcclusionHit& hit : hits)
        level = std::max(level, occluderLevel(hit));
    return level;
}
