#pragma once

// One step of a camera switch: blends from the view of the entry behind it (or, for the
// oldest, from the view when the switch came) to its camera's live view. Position and field
// of view share one weight, the look point has its own; both follow the smoothstep curve.

#include "camera/CameraTransition.h"
#include "scene/SceneObjectHandle.h"

#include <vector3d.h>

#include <memory>

class CameraObject;

class CameraBlend
{
public:
    CameraBlend() = default;
    ~CameraBlend();
    CameraBlend(const CameraBlend&) = delete;
    CameraBlend& operator=(const CameraBlend&) = delete;

    // Advances the older chain first, then this entry.
    void advance(float dt);
    // The blended view: field of view in radians.
    float getFov() const;
    irr::core::vector3df getPosition() const;
    irr::core::vector3df getTarget() const;

    // The camera while its object lives.
    CameraObject* getCamera() const;
    void setCamera(CameraObject* camera);
    CameraTriggerRef sourceTrigger;
    std::unique_ptr<CameraBlend> older;
    float positionWeight = 0.0f;
    float targetWeight = 0.0f;
    irr::core::vector3df startPosition;
    irr::core::vector3df startTarget;
    float startFov = 0.0f;
    float positionDuration = 0.0f;
    float targetDuration = 0.0f;
    float elapsed = 0.0f;
    float speedMultiplier = 1.0f;
    bool blendTarget = true;

private:
    bool olderHasCamera() const;
    SceneObjectHandle m_camera;
};

// The smoothstep curve 3t² - 2t³ over t clamped to 0..1.
float blendWeight(float t);
