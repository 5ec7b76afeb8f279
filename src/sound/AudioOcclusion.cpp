/*
 * Rates from 0 to 2 how strongly the world muffles a sound, by what lies between it and the
 * listener. A ray cast gathers touches through a filter, each touched shape is traced to its scene
 * object, and that object's state and tags give a level, of which the highest counts. Hit lists
 * that were gathered elsewhere go through the same rule.
 */
#include "sound/AudioOcclusion.h"

#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxQuery.h"
#include "scene/SceneObject.h"
#include "scene/Tags.h"

#include <algorithm>

using namespace irr;

namespace {

// Counts as set only when the attribute exists, can be read as a bool and is true; a missing one
// reads as false.
bool flagAttribute(SceneObject* owner, const c8* name)
{
    bool value = false;
    const PropertyRef attribute = owner->getAttribute(name);
    return attribute && attribute.get(value) && value;
}

int shapeOcclusion(const px::PxShape* shape)
{
    // No record: no owner, or the character controllers' marker.
    const PhysicsUserData* record = physicsRecordOf(shape);
    if (!record)
        return 0;
    OcclusionHit hit;
    hit.owner = record->owner;
    hit.dynamic = record->physicsState == 2;
    return occluderLevel(hit);
}

// Keeps the shapes of occluders as touches; the level is taken from the hits themselves (the
// pre-filter may see shapes the ray only passes near), strongest first whatever their order.
class AudioOcclusionFilter final : public px::PxQueryFilterCallback
{
public:
    int occlusionLevel = 0;

    px::PxQueryHitType::Enum preFilter(const px::PxFilterData&, const px::PxShape* shape, const px::PxRigidActor*,
                                       px::PxHitFlags&) override
    {
        return shapeOcclusion(shape) > 0 ? px::PxQueryHitType::eTOUCH : px::PxQueryHitType::eNONE;
    }
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData&, const px::PxQueryHit& hit) override
    {
        // Hits are touches and never blocks, so the ray goes on past the first occluder and a
        // stronger one behind it can still raise the level.
        const int level = shapeOcclusion(hit.shape);
        occlusionLevel = std::max(occlusionLevel, level);
        return level > 0 ? px::PxQueryHitType::eTOUCH : px::PxQueryHitType::eNONE;
    }
};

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
    // Tested first, so an object with both tags gives 2.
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

int occlusionRaycast(PhysicsManager& physics, const core::vector3df& from, const core::vector3df& to)
{
    core::vector3df direction = to - from;
    const f32 length = direction.getLength();
    // The negated test also catches a NaN length; a length near zero would leave the division
    // below without a usable direction.
    if (!(length > 1e-4f))
        return 0;
    direction /= length;
    AudioOcclusionFilter filter;
    px::PxQueryFilterData data(px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC | px::PxQueryFlag::ePREFILTER
                               | px::PxQueryFlag::ePOSTFILTER);
    if (!physics.raycastAll(px::PxVec3(from.X, from.Y, from.Z), px::PxVec3(direction.X, direction.Y, direction.Z),
                            length, data, &filter))
        return 0;
    return filter.occlusionLevel;
}
