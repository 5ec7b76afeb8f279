/*
 * Computes the view of a chain of camera switches, the newest entry first. Each getter asks the
 * older entry for its starting view and uses the stored start values once that entry or its camera
 * node is gone, so a switch made during a blend goes on from the moving view. The getters read
 * weights that advance works out, so it has to run before them in a frame.
 */
#include "camera/CameraBlend.h"

#include "camera/CameraObject.h"
#include "camera/CameraUtil.h"

#include <ICameraSceneNode.h>

using namespace irr;
using camera_util::normalised;

float blendWeight(float t)
{
    t = core::clamp(t, 0.0f, 1.0f);
    // At t = 0.25 this gives 0.1875 - 0.03125 = 0.15625.
    return 3.0f * t * t - 2.0f * t * t * t;
}

CameraBlend::~CameraBlend()
{
    // Long chains would otherwise recurse once per entry.
    std::unique_ptr<CameraBlend> chain = std::move(older);
    while (chain)
        chain = std::move(chain->older);
}

CameraObject* CameraBlend::getCamera() const { return static_cast<CameraObject*>(m_camera.get()); }
void CameraBlend::setCamera(CameraObject* camera) { m_camera.set(camera); }

bool CameraBlend::olderHasCamera() const { return older && older->getCamera() && older->getCamera()->getCameraNode(); }

void CameraBlend::advance(float dt)
{
    if (older)
        older->advance(dt);
    // The clock runs until the longer of the two durations is over.
    if (positionDuration > elapsed || targetDuration > elapsed)
        elapsed += dt * speedMultiplier;
    // A duration of zero counts as finished rather than dividing by zero.
    positionWeight = positionDuration != 0.0f ? blendWeight(elapsed / positionDuration) : 1.0f;
    targetWeight = targetDuration != 0.0f ? blendWeight(elapsed / targetDuration) : 1.0f;
    // At full weight nothing of the older view shows, so the whole chain behind can go.
    if (positionWeight >= 1.0f && targetWeight >= 1.0f)
        older.reset();
}

float CameraBlend::getFov() const
{
    const float from = olderHasCamera() ? older->getFov() : startFov;
    CameraObject* camera = getCamera();
    if (!camera || !camera->getCameraNode())
        return from;
    return from * (1.0f - positionWeight) + camera->getCameraNode()->getFOV() * positionWeight;
}

core::vector3df CameraBlend::getPosition() const
{
    const core::vector3df from = olderHasCamera() ? older->getPosition() : startPosition;
    CameraObject* camera = getCamera();
    if (!camera || !camera->getCameraNode())
        return from;
    return from * (1.0f - positionWeight) + camera->getCameraNode()->getAbsolutePosition() * positionWeight;
}

core::vector3df CameraBlend::getTarget() const
{
    CameraObject* camera = getCamera();
    if (!camera || !camera->getCameraNode())
        return olderHasCamera() ? older->getTarget() : startTarget;
    scene::ICameraSceneNode* node = camera->getCameraNode();
    const core::vector3df cameraTarget = node->getTarget();
    if (!blendTarget || targetWeight == 1.0f)
        return cameraTarget;
    // Both look points are put at this distance from their eyes, so that the blend turns the view
    // instead of sliding through depth.
    const f32 distance = node->getAbsolutePosition().getDistanceFrom(cameraTarget);
    core::vector3df from;
    if (olderHasCamera()) {
        const core::vector3df p = older->getPosition();
        from = p + normalised(older->getTarget() - p) * distance;
    } else {
        from = startPosition + normalised(startTarget - startPosition) * distance;
    }
    return from * (1.0f - targetWeight) + cameraTarget * targetWeight;
}
