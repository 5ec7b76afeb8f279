// The scope's scene-query filter and its combined line-of-sight query.

#include "menus/ScopeQueries.h"

#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxGeometry.h"
#include "scene/ClassObject.h"

#include <algorithm>
#include <limits>

using namespace px;
using irr::core::vector3df;

namespace {

constexpr float kNoHit = std::numeric_limits<float>::max();
constexpr float kBeyondBlocker = 0.01f;

unsigned long long s_queries = 0;

PhysicsObject* physicsObjectOf(const PxShape* shape)
{
    PhysicsUserData* record = physicsRecordOf(shape);
    if (!record || !record->physicsObject)
        return nullptr;
    // The record names the object of the physics family; the scope reads it as a PhysicsObject.
    return dynamic_cast<PhysicsObject*>(record->physicsObject);
}

bool isPlayerZero(const PhysicsObject* object)
{
    return runState().getPlayerCount() > 0 && static_cast<const PhysicsObject*>(runState().getPlayer(0)) == object;
}

// One query's answer: the object, where it was met and how far along the query.
struct QueryHit
{
    PhysicsObject* object = nullptr;
    PxVec3 position{0, 0, 0};
    PxVec3 normal{0, 0, 0};
    float distance = kNoHit;
};

// The sweeps widen with the distance so that a small or moving creature far out is still met:
// each one runs only while the nearer ones met nothing. Their answers lie in ascending bands
// (up to 30, 30 to 60, beyond 60), and one beyond the static blocker at `limit` can only lose
// to it, whichever sphere meets it: so the spheres stop at the blocker, and those whose band
// starts behind it are not cast at all.
QueryHit sweepAlong(PhysicsManager& physics, const vector3df& start, const vector3df& dir, float length, float limit,
                    const PxQueryFilterData& filterData, PxQueryFilterCallback* filter)
{
    struct Segment
    {
        float radius;
        float startOffset; // along the direction, from start
        float distanceAdded;
    };
    const Segment segments[] = {{1.0f, -1.0f, 0.0f}, {2.0f, 27.0f, 30.0f}, {3.0f, 54.0f, 60.0f}};
    const float distances[] = {30.0f, 30.0f, length - 60.0f};
    const PxVec3 unitDir = convertVec3(dir);
    QueryHit result;
    for (int i = 0; i < 3; ++i) {
        const Segment& s = segments[i];
        if (s.distanceAdded > limit)
            break;
        // A little beyond the blocker, so that a hit level with it is still met.
        const float distance = std::min(distances[i], limit - s.distanceAdded + kBeyondBlocker);
        PxSweepHit hit;
        ++s_queries;
        // A negative distance (a segment shorter than 60 units) is refused by the physics layer.
        if (!physics.sweep(PxSphereGeometry(s.radius), PxTransform(convertVec3(start + dir * s.startOffset)), unitDir,
                           distance, PxHitFlag::eDEFAULT, hit, filterData, filter))
            continue;
        // A sweep that starts inside a shape reports the origin: not a place the scope saw.
        if (hit.position.x == 0.0f && hit.position.y == 0.0f && hit.position.z == 0.0f)
            continue;
        result.object = physicsObjectOf(hit.shape);
        result.position = hit.position;
        result.normal = hit.normal;
        result.distance = hit.distance + s.distanceAdded;
        break;
    }
    return result;
}

void copyHit(const QueryHit& from, ScopeHit& to)
{
    to.position = convertVec3(from.position);
    to.normal = convertVec3(from.normal);
    to.distance = from.distance;
}

} // namespace

PxQueryHitType::Enum ScopeQueryFilter::preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*,
                                                 PxHitFlags&)
{
    // Null for a shape without a record and for the character controllers' marker.
    PhysicsObject* object = physicsObjectOf(shape);
    if (!object)
        return PxQueryHitType::eNONE;
    if (ClassObject* owner = object->getEnclosingClassObject(); owner && !owner->isVisible())
        return PxQueryHitType::eNONE;
    if (object->getRaycastOnlyCollision()) {
        if (object->hasTag(m_tag.get(kEntranceTag)))
            return PxQueryHitType::eNONE;
        if (!object->getIgnoreRaycastCollision())
            return PxQueryHitType::eBLOCK;
    }
    if (object->getIgnoreRaycastCollision() || object->getCollideOnlyTriggers() || isPlayerZero(object))
        return PxQueryHitType::eNONE;
    if (object->isPickable())
        return PxQueryHitType::eBLOCK;
    return object->getPhysicsState() == PS_DYNAMIC ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}

PxQueryHitType::Enum ScopeQueryFilter::postFilter(const PxFilterData&, const PxQueryHit&)
{
    return PxQueryHitType::eBLOCK;
}

ScopeQueryFilter& ScopeQueryFilter::instance()
{
    static ScopeQueryFilter filter;
    return filter;
}

void ScopeQueryFilter::initTag()
{
    if (m_tag.id == TagRef::kNotLookedUp && m_tag.name.empty())
        m_tag.set(kEntranceTag);
}

unsigned long long scopeQueryCount() { return s_queries; }

PhysicsObject* castScopeRay(int kinds, const vector3df& start, const vector3df& end, ScopeHit& hit, bool sweeps)
{
    const vector3df v = end - start;
    const float length = v.getLength();
    // A zero-length segment keeps a zero direction, which every query refuses.
    const vector3df dir = length > 0.0f ? v / length : v;
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !physics->getScene())
        return nullptr;
    ScopeQueryFilter& filter = ScopeQueryFilter::instance();
    const PxVec3 origin = convertVec3(start);
    const PxVec3 unitDir = convertVec3(dir);

    s_queries += 2;
    // The world alone: whatever the second query finds must lie in front of it.
    PxRaycastHit wall;
    const PxQueryFilterData staticOnly(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    const bool walled = physics->raycast(origin, unitDir, length, PxHitFlag::eDEFAULT, wall, staticOnly, &filter);
    if (walled) {
        hit.position = convertVec3(wall.position);
        hit.normal = convertVec3(wall.normal);
        hit.distance = wall.distance;
    }

    // The kinds are the query's own static (1) and dynamic (2) bits.
    const PxQueryFilterData ofKinds(
        PxQueryFlags(static_cast<PxU16>(kinds & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)))
        | PxQueryFlag::ePREFILTER);
    PxRaycastHit rayHit;
    QueryHit onRay;
    const bool rayBlocked = physics->raycast(origin, unitDir, length, PxHitFlag::eDEFAULT, rayHit, ofKinds, &filter);
    if (rayBlocked) {
        onRay.object = physicsObjectOf(rayHit.shape);
        onRay.position = rayHit.position;
        onRay.normal = rayHit.normal;
        onRay.distance = rayHit.distance;
    }
    const QueryHit swept =
        sweeps ? sweepAlong(*physics, start, dir, length, walled ? wall.distance : kNoHit, ofKinds, &filter)
               : QueryHit();
    const QueryHit& chosen = rayBlocked && (!sweeps || swept.distance > onRay.distance) ? onRay : swept;

    PhysicsObject* result = chosen.object && chosen.object->isPickable() ? chosen.object : nullptr;
    if (walled && chosen.distance > wall.distance) {
        // A static blocker stands nearer: the record keeps the wall.
        return nullptr;
    }
    copyHit(chosen, hit);
    return result;
}
