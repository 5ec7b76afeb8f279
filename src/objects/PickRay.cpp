/*
 * Finds which physics object lies along a ray, by one blocking ray or, for thin and small things,
 * by sphere sweeps combined with rays and cloth tests. A cast first builds a CastSetup, which
 * loads the caller's expressions into one shared filter and works out a unit direction; PhysX then
 * puts candidate shapes to that filter, where accepts decides. The mode flags keep their values
 * between casts, so a cast has to choose both before its first query. Because the filter is
 * shared, a cast begun while another is running would overwrite its settings.
 */
#include "objects/PickRay.h"

#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsSoundHooks.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxGeometry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"

#include <cmath>

using irr::core::vector3df;

namespace {

constexpr float DegToRad = 0.017453292f;
// A dynamic body this near on the ray wins over a nearer sweep hit of something else.
constexpr float DirectHitRange = 20.0f;
const PickConeParameters DefaultCone;

// Player 0 as the gameplay above tells it (none while the hook is empty).
bool isPlayerZero(const SceneObject* object)
{
    const PhysicsGameplayHooks& hooks = physicsGameplayHooks();
    return object && hooks.firstPlayer && hooks.firstPlayer() == object;
}

// The parts every cast shares: the direction and length of the ray, and the filter set up
// for it. False (and nothing found) without a physics scene or for a ray of no length.
struct CastSetup
{
    PhysicsManager* physics = nullptr;
    px::PxVec3 origin;
    px::PxVec3 direction;
    float length = 0.0f;

    CastSetup(const PickRay& ray, PickHit& hit)
    {
        // The filter is loaded and the old object cleared before any early return, so a cast that
        // cannot run leaves no object from the one before. The hit's position and normal are not
        // reset.
        NodePickQueryFilter& filter = nodePickQueryFilter();
        filter.require = ray.require;
        filter.exclude = ray.exclude;
        filter.ignore = ray.ignore;
        filter.lastHitObject.reset();
        hit.object = nullptr;
        PhysicsManager* manager = objectPhysicsManager();
        if (!manager || !manager->getScene())
            return;
        const vector3df delta = ray.end - ray.start;
        length = delta.getLength();
        // The negated test refuses a NaN length along with zero; either would spoil the division
        // that makes the unit direction.
        if (!(length > 0.0f) || !std::isfinite(length))
            return;
        origin = convertVec3(ray.start);
        direction = convertVec3(delta / length);
        // Set last, because valid() reads this pointer: it stays null on both early returns.
        physics = manager;
    }
    bool valid() const { return physics != nullptr; }
};

constexpr px::PxHitFlags PickHitFlags() { return px::PxHitFlags(px::PxHitFlag::ePOSITION | px::PxHitFlag::eNORMAL); }

SceneObject* ownerOf(const px::PxQueryHit& hit)
{
    // The actor is asked only when the shape leads to no object.
    SceneObject* object = PhysicsManager::getPhysicsObject(hit.shape);
    return object ? object : PhysicsManager::getPhysicsObject(hit.actor);
}

bool rayCast(const CastSetup& setup, px::PxQueryFlags flags, float length, px::PxRaycastHit& out)
{
    // PhysX calls preFilter only when ePREFILTER is set; without it, ignored and rejected objects
    // would block the ray. The cone compares its hits by distance, hence eDISTANCE.
    return setup.physics->raycast(setup.origin, setup.direction, length, PickHitFlags() | px::PxHitFlag::eDISTANCE, out,
                                  px::PxQueryFilterData(flags | px::PxQueryFlag::ePREFILTER), &nodePickQueryFilter());
}

bool isZero(const px::PxVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Both the plain and the static cast: one ray, whatever blocks first.
bool castOnce(const PickRay& ray, PickHit& hit, px::PxQueryFlags flags, bool acceptMovers)
{
    CastSetup setup(ray, hit);
    if (!setup.valid())
        return false;
    NodePickQueryFilter& filter = nodePickQueryFilter();
    filter.acceptMovers = acceptMovers;
    filter.staticPass = false;
    px::PxRaycastHit found;
    if (!rayCast(setup, flags, setup.length, found))
        return false;
    hit.position = convertVec3(found.position);
    hit.normal = convertVec3(found.normal);
    hit.object = ownerOf(found);
    filter.lastHitObject.set(hit.object);
    return true;
}

// A cloth has no shape the scene's queries see: the cone tests the ray against the
// triangles of each cloth whose object passes the filter, and keeps the nearest crossing.
bool castCloths(const CastSetup& setup, const NodePickQueryFilter& filter, px::PxRaycastHit& out, SceneObject*& owner)
{
    px::PxScene* scene = setup.physics->getScene();
    const px::PxActorTypeSelectionFlags cloths(px::PxActorTypeSelectionFlag::eCLOTH);
    const px::PxU32 count = scene->getNbActors(cloths);
    bool found = false;
    // Shrinks to each crossing found, so a later cloth counts only if the ray meets it sooner.
    // With 20 cloths the batches start at 0 and 16.
    float nearest = setup.length;
    px::PxActor* batch[16];
    for (px::PxU32 start = 0; start < count; start += 16) {
        const px::PxU32 got = scene->getActors(cloths, batch, 16, start);
        for (px::PxU32 i = 0; i < got; ++i) {
            auto* cloth = static_cast<px::PxCloth*>(batch[i]);
            SceneObject* object = PhysicsManager::getPhysicsObject(cloth);
            if (!object || !filter.accepts(object))
                continue;
            px::PxRaycastHit hit;
            if (!PhysicsManager::raycastCloth(cloth, setup.origin, setup.direction, nearest, hit))
                continue;
            nearest = hit.distance;
            out = hit;
            owner = object;
            found = true;
        }
        if (got == 0)
            break;
    }
    return found;
}

} // namespace

NodePickQueryFilter& nodePickQueryFilter()
{
    static NodePickQueryFilter filter;
    return filter;
}

// The first failed test ends the check, and the caller's expressions come last. A null owner, or
// one that is no PhysicsObject, is refused by the cast.
bool NodePickQueryFilter::accepts(SceneObject* owner) const
{
    auto* object = dynamic_cast<PhysicsObject*>(owner);
    if (!object || (ignore && owner == ignore))
        return false;
    // Parts of a hidden class object are passed through; the object's own visibility is not tested
    // here.
    if (SceneObject* classObject = object->getEnclosingClass(); classObject && !classObject->isVisible())
        return false;
    if (object->getIgnoreRaycastCollision())
        return false;
    // Pickable objects skip this state test. An unpickable kinematic one passes with acceptMovers,
    // or with staticPass unless it is player 0; an unpickable static one passes in every mode.
    if (!object->isPickable()) {
        const PhysicsState state = object->getPhysicsState();
        const bool passes =
            state == PS_STATIC || (staticPass && state == PS_KINEMATIC && !isPlayerZero(object)) || acceptMovers;
        if (!passes)
            return false;
    }
    if (require && !require->acceptObject(object))
        return false;
    if (exclude && exclude->acceptObject(object))
        return false;
    return true;
}

px::PxQueryHitType::Enum NodePickQueryFilter::preFilter(const px::PxFilterData&, const px::PxShape* shape,
                                                        const px::PxRigidActor*, px::PxHitFlags&)
{
    // Controller shapes carry a marker instead of a record: physicsRecordOf answers none.
    PhysicsUserData* record = physicsRecordOf(shape);
    if (!record || !record->physicsObject)
        return px::PxQueryHitType::eNONE;
    // With eNONE the query goes on to what lies behind the shape; eBLOCK makes the shape a
    // candidate for the nearest hit.
    return accepts(record->physicsObject) ? px::PxQueryHitType::eBLOCK : px::PxQueryHitType::eNONE;
}

// The PhysX callback interface demands this method, but the casts here request only ePREFILTER, so
// PhysX does not call it for them.
px::PxQueryHitType::Enum NodePickQueryFilter::postFilter(const px::PxFilterData&, const px::PxQueryHit&)
{
    return px::PxQueryHitType::eBLOCK;
}

bool PickRay::cast(PickHit& hit) const
{
    return castOnce(*this, hit, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, true);
}

bool PickRay::castStatic(PickHit& hit) const { return castOnce(*this, hit, px::PxQueryFlag::eSTATIC, false); }

bool PickRay::castCone(PickHit& hit) const
{
    CastSetup setup(*this, hit);
    if (!setup.valid())
        return false;
    NodePickQueryFilter& filter = nodePickQueryFilter();
    const PickConeParameters& params = cone ? *cone : DefaultCone;
    const int count = params.rayCount > 0 ? params.rayCount : 1;
    float step = params.stepLength;
    // The spread is the full opening, hence the half angle. With the defaults, tan(3 degrees) * 60
    // is about 3.14; for three spheres the step becomes 30 and the radius unit about 1.05, giving
    // spheres of about 1.05, 2.10 and 3.14. A single sphere keeps the undivided values, which also
    // avoids dividing the step by zero.
    float radius = std::tan(params.spreadDegrees * 0.5f * DegToRad) * step;
    if (count > 1) {
        step /= static_cast<float>(count - 1);
        radius /= static_cast<float>(count);
    }

    // Static geometry in front hides whatever the sweeps find behind it.
    filter.acceptMovers = false;
    filter.staticPass = true;
    px::PxRaycastHit staticHit;
    const bool hasStatic = rayCast(setup, px::PxQueryFlag::eSTATIC, setup.length, staticHit);
    // From here both flags are off, so unpickable moving bodies stop neither the dynamic ray nor
    // the sweeps and cloth tests.
    filter.staticPass = false;
    px::PxRaycastHit directHit;
    const bool hasDirect = rayCast(setup, px::PxQueryFlag::eDYNAMIC, setup.length, directHit);

    // Spheres growing along the ray; the last one covers the rest of it.
    const px::PxQueryFilterData sweepData(px::PxQueryFlag::eDYNAMIC | px::PxQueryFlag::ePREFILTER);
    // Starting one radius unit behind the origin puts the front of the first sphere exactly on it.
    // The total grows by the same amount, so the last sphere's centre can still reach the end of
    // the ray.
    px::PxVec3 position = setup.origin - setup.direction * radius;
    const float total = setup.length + radius;
    float travelled = 0.0f;
    bool swept = false;
    px::PxSweepHit sweepHit;
    float sweepDistance = 0.0f;
    for (int i = 1; i <= count; ++i) {
        const float sphere = static_cast<float>(i) * radius;
        // On a ray of 100 with the defaults, the first two spheres advance about 28.95 and 27.90,
        // leaving the last about 44.2 of the total 101.05.
        const float distance = i == count ? total - travelled : step;
        // A spread or step of zero gives no positive radius, which a PhysX sphere needs, so no
        // sweep runs.
        if (distance <= 0.0f || !(sphere > 0.0f))
            break;
        px::PxSweepHit found;
        if (setup.physics->sweep(px::PxSphereGeometry(sphere), px::PxTransform(position), setup.direction, distance,
                                 PickHitFlags() | px::PxHitFlag::eDISTANCE, found, sweepData, &filter)) {
            swept = true;
            sweepHit = found;
            // The hit's distance counts from this sweep's own start, so the ground already covered
            // is added.
            sweepDistance = found.distance + travelled;
            break;
        }
        // Advancing by less than the step makes the next, larger sphere overlap the end of this
        // sweep.
        position += setup.direction * (step - sphere);
        travelled += step - sphere;
    }

    px::PxLocationHit chosen = sweepHit;
    float chosenDistance = swept ? sweepDistance : px::PX_MAX_F32;
    // With a sweep hit at 12, a direct hit at 18 still wins because it is under 20, while one at
    // 25 loses to the sweep.
    if (hasDirect && (directHit.distance < chosenDistance || directHit.distance < DirectHitRange)) {
        chosen = directHit;
        chosenDistance = directHit.distance;
    }
    SceneObject* object = ownerOf(chosen);
    // A cloth the ray crosses in front of what the sweeps found is what the cone found.
    px::PxRaycastHit clothHit;
    SceneObject* clothOwner = nullptr;
    if (castCloths(setup, filter, clothHit, clothOwner) && (!swept || clothHit.distance < chosenDistance)) {
        chosen = clothHit;
        chosenDistance = clothHit.distance;
        object = clothOwner;
        swept = true;
    }
    // A zero position counts as no usable contact point: the object is dropped, and the static
    // hit, if there is one, supplies the place and normal below.
    if (!swept || isZero(chosen.position) || (hasStatic && staticHit.distance < chosenDistance))
        object = nullptr;
    const px::PxLocationHit& placed = isZero(chosen.position) && hasStatic ? staticHit : chosen;
    hit.position = convertVec3(placed.position);
    hit.normal = convertVec3(placed.normal);
    hit.object = object;
    filter.lastHitObject.set(object);
    // True reports that a sweep or cloth was hit; the object can still be null, for example behind
    // static geometry, so callers need to test it too.
    return swept;
}
