/*
 * Decides which objects stop a camera ray and collects the ones it passes through so that they can
 * fade. In each frame restoreFades first sets the listed targets back to 1, the rays then lower
 * some of them through filterObject, and pruneFadedObjects drops those still at 1. The list lives
 * in the one shared filter, so rays of different cameras add to the same list.
 */
#include "camera/CameraClipFilter.h"

#include "camera/CameraServices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsUserData.h"
#include "scene/SceneObjectTypes.h"

#include <algorithm>

using namespace px;

CameraClipFilter& cameraClipFilter()
{
    static CameraClipFilter filter;
    return filter;
}

namespace {

float fadeTargetOf(SceneObject* object)
{
    const CameraServices& services = cameraServices();
    // Without the service every target reads as 1, so pruning empties the list.
    return services.getCameraFadeTarget ? services.getCameraFadeTarget(object) : 1.0f;
}

void setFadeTarget(SceneObject* object, float target)
{
    const CameraServices& services = cameraServices();
    if (services.setCameraFadeTarget)
        services.setCameraFadeTarget(object, target);
}

} // namespace

PxQueryHitType::Enum CameraClipFilter::preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*,
                                                 PxHitFlags&)
{
    // No record (or the character controllers' marker) is nothing the camera cares about.
    PhysicsUserData* record = physicsRecordOf(shape);
    if (!record || !record->owner)
        return PxQueryHitType::eNONE;
    return filterObject(record->owner);
}

PxQueryHitType::Enum CameraClipFilter::filterObject(SceneObject* object)
{
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    if (!physics || !sceneObjectCast(object, SOT_PHYSICS))
        return PxQueryHitType::eNONE;
    if (physics->getPhysicsState() != PS_STATIC && !sceneObjectCast(object, SOT_ADVANCED_PHYSICS))
        return PxQueryHitType::eNONE;
    if (physics->getIgnoreRaycastCollision())
        return PxQueryHitType::eNONE;
    const CameraServices& services = cameraServices();
    if (services.isClipObject && services.isClipObject(object))
        return PxQueryHitType::eBLOCK;
    // Several rays can pass through one object; it is listed once.
    const bool known = std::any_of(m_fadedObjects.begin(), m_fadedObjects.end(),
                                   [object](const SceneObjectHandle& h) { return h.get() == object; });
    if (!known)
        m_fadedObjects.emplace_back(object);
    // Other objects are listed too, but with their target left at 1 the next pruning drops them.
    if (services.isClipTransparent && services.isClipTransparent(object))
        setFadeTarget(object, 0.5f);
    return PxQueryHitType::eNONE;
}

void CameraClipFilter::restoreFades()
{
    for (const SceneObjectHandle& handle : m_fadedObjects)
        if (SceneObject* object = handle.get())
            setFadeTarget(object, 1.0f);
}

void CameraClipFilter::pruneFadedObjects()
{
    // The handle is tested first, so the fade target is asked only of a live object.
    std::erase_if(m_fadedObjects, [](const SceneObjectHandle& h) { return !h.get() || fadeTargetOf(h.get()) == 1.0f; });
}

std::vector<SceneObject*> CameraClipFilter::getFadedObjects() const
{
    std::vector<SceneObject*> objects;
    for (const SceneObjectHandle& handle : m_fadedObjects)
        if (handle.get())
            objects.push_back(handle.get());
    return objects;
}
