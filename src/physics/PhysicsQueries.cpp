// Raycasts, sweeps and overlaps over the scene.
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"

#include <cstdint>
#include <cstring>

using namespace px;

namespace {
// Upper limit on the hits that raycastAll and overlapAll can return; further ones are left out.
constexpr PxU32 kTouchBufferSize = 256;
}

// Each query asks this before it touches m_scene, which may be null. A refused query returns false
// like a miss and leaves the caller's hit unchanged.
bool PhysicsManager::queryAllowed() const { return m_scene && !physicsServices().quitting(); }

// Finds a blocking hit only. unitDir is passed on as it is, so the caller must normalise it,
// unlike in raycastFiltered.
bool PhysicsManager::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxHitFlags hitFlags,
                             PxRaycastHit& hit, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall)
{
    if (!queryAllowed())
        return false;
    PxRaycastBuffer buffer;
    if (!m_scene->raycast(origin, unitDir, distance, buffer, hitFlags, filterData, filterCall) || !buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

bool PhysicsManager::raycastFiltered(const irr::core::vector3df& origin, const irr::core::vector3df& direction,
                                     float distance, PxQueryFlags queryFlags, PxRaycastHit& hit, SceneObject* ignore,
                                     const std::function<bool(SceneObject*)>& exclude)
{
    if (!queryAllowed())
        return false;
    irr::core::vector3df dir = direction;
    if (dir.getLengthSQ() == 0.0f)
        return false;
    // With a unit vector, distance counts in world units: (0, 0, 5) becomes (0, 0, 1), so a ray of
    // 10 reaches 10 and not 50.
    dir.normalize();

    QueryFilterScope scope(ignore, origin, dir, distance, exclude ? exclude : std::function<bool(SceneObject*)>());
    if (!scope.isValid())
        return false;
    PhysicsQueryFilter& filter = scope.filter();
    // The layer calls a filter callback only for the stages named in the flags. The prefilter is
    // always wanted; the postfilter is added only when the filter has work for it.
    queryFlags |= PxQueryFlag::ePREFILTER;
    if (filter.postFilterOn || filter.exclude)
        queryFlags |= PxQueryFlag::ePOSTFILTER;
    const PxQueryFilterData data(PxFilterData(0, 0, 0, 0), queryFlags);
    PxRaycastBuffer buffer;
    m_scene->raycast(convertVec3(origin), convertVec3(dir), distance, buffer, PxHitFlag::eDEFAULT, data, &filter);
    if (!buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

// Leaves its hits in m_raycastTouches, which the next call overwrites. The list is cleared before
// the permission check, so a refused query leaves no old hits behind.
bool PhysicsManager::raycastAll(const PxVec3& origin, const PxVec3& unitDir, float distance,
                                const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                                PxHitFlags hitFlags)
{
    m_raycastTouches.clear();
    if (!queryAllowed())
        return false;
    m_raycastTouches.resize(kTouchBufferSize);
    // The buffer points straight into the vector, so the vector must have its size before this and
    // keep it until the query is over.
    PxRaycastBuffer buffer(m_raycastTouches.data(), kTouchBufferSize);
    PxQueryFilterData data = filterData;
    // Turns blocking hits into touches; otherwise a blocking hit would end the ray and land in
    // buffer.block, outside the list.
    data.flags |= PxQueryFlag::eNO_BLOCK;
    m_scene->raycast(origin, unitDir, distance, buffer, hitFlags, data, filterCall);
    m_raycastTouches.resize(buffer.getNbTouches());
    return !m_raycastTouches.empty();
}

bool PhysicsManager::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                           PxHitFlags hitFlags, PxSweepHit& hit, const PxQueryFilterData& filterData,
                           PxQueryFilterCallback* filterCall, float inflation)
{
    if (!queryAllowed() || distance < 0.0f)
        return false;
    PxSweepBuffer buffer;
    if (!m_scene->sweep(geometry, pose, unitDir, distance, buffer, hitFlags, filterData, filterCall, nullptr, inflation)
        || !buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

bool PhysicsManager::overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxOverlapHit& hit,
                                const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall)
{
    if (!queryAllowed())
        return false;
    // Room for one touch is enough: eANY_HIT lets the query stop at the first overlap found, so
    // hit is some overlapping shape, not the closest.
    PxOverlapHit touch;
    PxOverlapBuffer buffer(&touch, 1);
    PxQueryFilterData data = filterData;
    data.flags |= PxQueryFlag::eANY_HIT | PxQueryFlag::eNO_BLOCK;
    m_scene->overlap(geometry, pose, buffer, data, filterCall);
    if (!buffer.hasAnyHits())
        return false;
    hit = buffer.getAnyHit(0);
    return true;
}

// Works as raycastAll does, with m_overlapTouches as the result list.
bool PhysicsManager::overlapAll(const PxGeometry& geometry, const PxTransform& pose,
                                const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall)
{
    m_overlapTouches.clear();
    if (!queryAllowed())
        return false;
    m_overlapTouches.resize(kTouchBufferSize);
    PxOverlapBuffer buffer(m_overlapTouches.data(), kTouchBufferSize);
    PxQueryFilterData data = filterData;
    data.flags |= PxQueryFlag::eNO_BLOCK;
    m_scene->overlap(geometry, pose, buffer, data, filterCall);
    m_overlapTouches.resize(buffer.getNbTouches());
    return !m_overlapTouches.empty();
}

// The material's userData is read as a number, not followed as a pointer. A hit without a shape or
// material gives 0.
int PhysicsManager::getHitMaterialKey(const PxQueryHit& hit)
{
    if (!hit.shape)
        return 0;
    PxMaterial* material = hit.shape->getMaterialFromInternalFaceIndex(hit.faceIndex);
    return material ? static_cast<int>(reinterpret_cast<std::intptr_t>(material->userData.get())) : 0;
}

bool PhysicsManager::testHitExpression(const PxQueryHit& hit, const char* expression)
{
    if (!expression || !*expression)
        return false;
    SceneObject* object = getPhysicsObject(hit.shape);
    if (!object)
        object = getPhysicsObject(hit.actor);
    const PhysicsServices& services = physicsServices();
    if (!object || !services.evaluateHitExpression)
        return false;
    // The key is looked up only when the text contains Material in exactly this case; -1 tells the
    // hook that no material was asked for.
    const int key = std::strstr(expression, "Material") ? getHitMaterialKey(hit) : -1;
    return services.evaluateHitExpression(object, expression, key);
}
