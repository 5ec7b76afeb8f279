/*
 * Drives a hand-steered orbit camera from OnAnimate, once per animation pass. updateOrbit turns
 * held camera actions into distance, yaw and pitch, derives a wanted position around a smoothed
 * look point, eases towards it and writes the result to the camera node. The node's own target
 * serves as the look point's memory between updates, so the look point must be computed before
 * setTarget is called. When a ray from the look point meets something, the node is placed in front
 * of the hit, while the eased position is kept apart.
 */
#include "camera/ManualCameraObject.h"

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "core/RunState.h"
#include "input/InputActionMap.h"

#include <ICameraSceneNode.h>

#include <climits>

using namespace irr;

ManualCameraObject::ManualCameraObject(CameraManager* manager, scene::ISceneNode* parent,
                                       scene::ISceneManager* sceneManager, s32 id, s32 typeId)
    : CameraObject(parent, sceneManager, id, typeId), m_manager(manager)
{
    setIsDebugObject(true);
    // The smallest int, so no camera's priority can lie below this one.
    m_priorityLevel = INT_MIN;
}

void ManualCameraObject::OnAnimate(u32)
{
    if (runState().renderOnlyPass)
        return;
    updateOrbit(runState().getDeltaTimeClamped());
}

void ManualCameraObject::onActivated(const CameraTransition& request)
{
    // Without an orbit target there is no view to take over.
    if (request.instant || !m_orbitTarget.get())
        return;
}

void ManualCameraObject::snap(float speed)
{
    if (speed != 0.0f && m_orbitTarget.get() && m_targetHandler)
        m_targetHandler->setGoal(m_orbitTarget.get()->getAbsolutePosition());
}

core::vector3df ManualCameraObject::computeLookPoint(float dt) const
{
    SceneObject* target = m_orbitTarget.get();
    if (!target || !m_cameraNode)
        return {};
    const core::vector3df current = m_cameraNode->getTarget();
    // Covers a share of the way that grows with dt: 0.05 s gives 4 * 0.05 = 20 percent, and 0.25 s
    // or more lands on the target without overshooting.
    return current + (target->getAbsolutePosition() - current) * core::clamp(4.0f * dt, 0.0f, 1.0f);
}

void ManualCameraObject::updateOrbit(float dt)
{
    ensureCameraNode();
    if (!m_cameraNode)
        return;
    InputActionMap* map = m_manager ? m_manager->getActionMap() : nullptr;
    auto down = [map](s32 action) { return map && map->isActionDownInGame(action); };

    f32 step = 0.0f;
    if (down(InputActionMap::CAMERA_ZOOM_IN)) {
        if (m_clipped) {
            // While clipped, the camera stands nearer than the orbit distance. Zooming in
            // continues from where it is seen, or the key would seem dead until the distance had
            // shrunk that far.
            m_currentPosition = m_cameraNode->getPosition();
            m_orbitDistance = m_clippedDistance;
        }
        step = -dt;
    }
    if (down(InputActionMap::CAMERA_ZOOM_OUT))
        step = dt;
    step *= m_zoomSpeed;
    // setDistance does not clamp, so a larger distance is first cut to 25 and this update's zoom
    // step is dropped.
    if (m_orbitDistance > MaxDistance)
        m_orbitDistance = MaxDistance;
    else
        m_orbitDistance = core::clamp(m_orbitDistance + step, MinDistance, MaxDistance);

    m_lookPoint = computeLookPoint(dt);

    f32 yawStep = 0.0f, pitchStep = 0.0f;
    if (down(InputActionMap::CAMERA_LEFT))
        yawStep = dt * m_rotateSpeed;
    else if (down(InputActionMap::CAMERA_RIGHT))
        yawStep = -(dt * m_rotateSpeed);
    if (down(InputActionMap::CAMERA_UP))
        pitchStep = dt * m_rotateSpeed;
    else if (down(InputActionMap::CAMERA_DOWN))
        pitchStep = -(dt * m_rotateSpeed);
    m_yaw += yawStep;
    m_pitch = core::clamp(m_pitch + pitchStep, MinPitch, MaxPitch);

    m_desiredPosition = m_lookPoint + orbitOffset(m_orbitDistance, m_yaw, m_pitch);
    // Capped at 1 so that easing cannot overshoot the wanted position.
    const f32 k = core::clamp(1.5f * getDampingFactor(), 0.0f, 1.0f);
    m_currentPosition += (m_desiredPosition - m_currentPosition) * k;

    core::vector3df placement = m_currentPosition;
    m_clipped = false;
    if (m_manager && !m_manager->isBlending() && m_manager->getCurrentCameraObject() == this) {
        const core::vector3df lookPoint = computeLookPoint(dt);
        core::vector3df hit;
        // A hit within one unit of the look point is ignored. Otherwise the camera moves one unit
        // from the hit towards the look point: a hit 6 units away places it at 5.
        if (m_manager->castCameraRay(lookPoint, m_currentPosition, hit) && hit.getDistanceFromSQ(lookPoint) > 1.0f) {
            core::vector3df back = lookPoint - m_currentPosition;
            back.normalize();
            placement = hit + back;
            m_clipped = true;
            m_clippedDistance = static_cast<f32>(placement.getDistanceFrom(lookPoint));
        }
    }
    m_cameraNode->setPosition(placement);
    m_cameraNode->setTarget(m_lookPoint);
    m_cameraNode->setUpVector(orbitUpVector(m_yaw, m_pitch));
    m_cameraNode->updateAbsolutePosition();
}
