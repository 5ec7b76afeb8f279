#pragma once

// How a camera places its node: where the object stands (Stationary), backed off along the
// object's view from the look point (FixedAngle), along a designer's curve in step with the
// player's progress along a second one (Spline), behind the player on the line from a locked
// object (Object Lock), mixed from child cameras by the player's distance to their points
// (Blend Volume), or orbiting under player control (Third Person).

#include "camera/CameraHandlers.h"
#include "scene/ObjectReference.h"

#include <irrTypes.h>
#include <vector2d.h>
#include <vector3d.h>

#include <memory>
#include <utility>
#include <vector>

enum CameraMode : irr::s32;
class CameraPathObject;
class CameraSplineObject;

extern const irr::c8* const splineEvaluationLiterals[];

class StationaryCameraMode : public CameraModeHandler
{
public:
    using CameraModeHandler::CameraModeHandler;
    void update(CameraObject* camera) override;
    bool updatesTargetFirst() const override;
};

class FixedAngleCameraMode : public CameraModeHandler
{
public:
    using CameraModeHandler::CameraModeHandler;
    void update(CameraObject* camera) override;
    float getCurrentDistance() const { return m_currentDistance; }
    float getRequiredDistance() const { return m_requiredDistance; }

private:
    float m_requiredDistance = 0.0f;
    float m_currentDistance = 0.0f;
};

class SplineCameraMode : public CameraModeHandler
{
public:
    static constexpr int SampleCount = 100;
    enum Evaluation : irr::s32
    {
        Player = 0,
        PlayerObjectAverage = 1,
        PlayerObjectMax = 2,
        Object = 3,
    };

    using CameraModeHandler::CameraModeHandler;
    void beginFrame() override;
    void update(CameraObject* camera) override;
    void renderDebug() override;
    void reset() override;
    void rebuild() override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;

    // Collects the points anew, checks them and sets their tangents.
    void gather();
    // Gives the path points their "Time" by arc length and samples the path.
    void retime();
    irr::core::vector3df evaluatePath(float t) const;
    irr::core::vector3df evaluateSpline(float t) const;
    irr::core::vector3df splineRotation(float t) const;
    float closestParameter(const irr::core::vector3df& position) const;
    float distanceAt(float u) const;
    float evaluationTarget();
    irr::core::vector3df getCurrentRotation() const { return splineRotation(m_currentParameter + m_lagOffset); }

    bool isUsedAsFixedAngle() const { return m_useAsFixedAngle; }
    bool isValid() const { return m_valid; }
    float getPathLength() const { return m_pathLength; }
    float getGoalParameter() const { return m_goalParameter; }
    float getCurrentParameter() const { return m_currentParameter; }
    float getLagOffset() const { return m_lagOffset; }
    void setEvaluation(Evaluation evaluation) { m_evaluation = evaluation; }
    const std::vector<CameraPathObject*>& getPathPoints() const { return m_pathPoints; }
    const std::vector<CameraSplineObject*>& getSplinePoints() const { return m_splinePoints; }

private:
    std::vector<CameraSplineObject*> m_splinePoints; // gathered anew before each use
    std::vector<CameraPathObject*> m_pathPoints;
    irr::s32 m_evaluation = Player;
    irr::core::vector3df m_pathSamples[SampleCount];
    float m_pathLength = 0.0f;
    float m_damping = 20.0f;
    SceneObjectHandle m_evalObject;
    ObjectReference m_evalObjectRef;
    float m_evalRatio = 1.0f;
    float m_evalOffset = 0.0f;
    float m_goalParameter = 0.0f;
    float m_currentParameter = 0.0f;
    float m_lagOffset = 0.0f;
    bool m_valid = false;
    bool m_transitionUseEndpoints = false;
    bool m_useAsFixedAngle = false;
};

class ObjectLockCameraMode : public CameraModeHandler
{
public:
    using CameraModeHandler::CameraModeHandler;
    void update(CameraObject* camera) override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;

private:
    float m_height = 4.0f;
    bool m_followPlayerBodyY = false;
    ObjectReference m_lockObjectRef;
    SceneObjectHandle m_playerObject;
    ObjectReference m_playerObjectRef;
};

class BlendVolumeCameraMode : public CameraModeHandler
{
public:
    using CameraModeHandler::CameraModeHandler;
    void update(CameraObject* camera) override;
    void renderDebug() override;
    const irr::core::vector3df& getBlendedTarget() const { return m_blendedTarget; }
    // The weight of each child camera at the last update, in child order.
    const std::vector<float>& getWeights() const { return m_weights; }

private:
    void collect();

    std::vector<CameraObject*> m_childCameras; // gathered anew each update
    std::vector<CameraPathObject*> m_childPoints;
    std::vector<std::pair<CameraObject*, float>> m_sorted;
    std::vector<float> m_weights;
    irr::core::vector3df m_blendedTarget;
};

class ThirdPersonCameraMode : public CameraModeHandler
{
public:
    using CameraModeHandler::CameraModeHandler;
    void update(CameraObject* camera) override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    bool isMouseControlled() const { return m_mouseControlled; }
    bool isObstructed() const { return m_obstructed; }
    float getZoom() const { return m_zoom; }
    float getPitch() const { return m_pitch; }
    float getYaw() const { return m_yaw; }

private:
    irr::core::vector3df m_target;
    irr::core::vector3df m_smoothedPosition;
    irr::core::vector2df m_zoomRange{3.0f, 25.0f};
    float m_obstructedDistance = 0.0f;
    float m_maxVerticalAngle = 89.0f;
    float m_minVerticalAngle = 10.0f;
    float m_maxMouseYawStep = 20.0f;
    float m_zoomSpeed = 20.0f;
    float m_rotateSpeed = 150.0f;
    float m_zoom = 12.0f;
    float m_yaw = 90.0f;
    float m_pitch = 45.0f;
    float m_mousePitchFactor = 1.0f;
    bool m_obstructed = false;
    bool m_mouseControlled = false;
};

std::unique_ptr<CameraModeHandler> createCameraModeHandler(CameraMode mode, CameraObject* camera);

// The orbit point at a distance from a centre: the point (distance, 0, 0) from it, turned by
// the pitch in the X-Y plane, then by -yaw in the X-Z plane (degrees).
irr::core::vector3df orbitOffset(float distance, float yawDegrees, float pitchDegrees);
// The up vector of an orbit camera that tilts with its pitch.
irr::core::vector3df orbitUpVector(float yawDegrees, float pitchDegrees);
