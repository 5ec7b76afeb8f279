#pragma once

// The cameras of one player: which camera the world is seen through, the blend between
// cameras, the stack that camera trigger volumes push and pop by priority, the manual
// camera as the fallback, look-around, shake, the debug free camera, and the rays through
// which the cameras see past objects (fading the ones in the way). It moves the engine
// camera "MainCamera" that renders the game view.

#include "camera/CameraBlend.h"
#include "camera/CameraTransition.h"
#include "scene/SceneObjectHandle.h"

#include <vector3d.h>

#include <functional>
#include <memory>
#include <vector>

namespace irr::scene {
class ICameraSceneNode;
}
namespace px {
struct PxRaycastHit;
}
class CameraObject;
class InputActionMap;
class InputManager;
class ManualCameraObject;

// Screen width divided by screen height.
float getScreenAspectRatio();

class CameraManager
{
public:
    static constexpr float DefaultNearValue = 0.3f;
    // Full look-around deflection turns the view by just under 22.5 degrees.
    static constexpr float LookAroundAngle = 0.39269876f;

    explicit CameraManager(int playerIndex);
    virtual ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // The manager of a player index while it lives, else null.
    static CameraManager* forPlayer(int playerIndex);

    // ---- life cycle and events
    // seconds: the scaled frame time; more than 1 s counts as one 60 Hz frame.
    virtual void update(float seconds);
    virtual void onLevelLoading();
    virtual void onLevelUnloading();
    // The screen manager's paused event: pausing leaves the free camera.
    void onGamePaused(bool paused);

    // ---- camera selection
    void setCamera(CameraTransition request);
    void pushCamera(CameraObject* camera, CameraTrigger* sourceTrigger, float speed, bool crossfade);
    void popCamera(CameraObject* camera);
    void resetToDefaultCamera();
    void requestInstantCut() { m_instantPending = true; }
    void setCutsceneActive(bool active) { m_cutsceneActive = active; }
    bool isCutsceneActive() const { return m_cutsceneActive; }

    // ---- queries
    irr::scene::ICameraSceneNode* getActiveCameraNode() const;
    irr::scene::ICameraSceneNode* getMainCameraNode() const { return m_mainCameraNode; }
    irr::scene::ICameraSceneNode* getDebugCameraNode() const { return m_debugCameraNode; }
    // The active node's absolute position; unchanged without one.
    void getPosition(irr::core::vector3df& out) const;
    irr::core::vector3df getForward() const;
    irr::core::vector3df getForwardFlat() const;
    irr::core::vector3df getRight() const;
    irr::core::vector3df getRightFlat() const;
    irr::core::vector3df getUpVector() const;
    float getDefaultFov() const { return m_defaultFov; }
    // The display options change the field of view of the cameras that follow the default.
    void setDefaultFov(float degrees) { m_defaultFov = degrees; }
    float getDefaultFarValue() const { return m_defaultFarValue; }
    float getDefaultNearValue() const { return DefaultNearValue; }
    void setDefaultFarValue(float value) { m_defaultFarValue = value; }
    CameraObject* getCurrentCameraObject() const;
    CameraTrigger* getCurrentCameraTrigger() const;
    float getCurrentShadowMapMultiplier() const;
    bool currentCameraHasOverrideTarget() const;
    bool isBlending() const;
    void setAspectRatio(float ratio);
    InputManager* getInputManager() const { return m_inputManager; }
    const irr::core::vector3df& getSmoothedFollowPosition() const { return m_smoothedFollowPosition; }
    ManualCameraObject* getDefaultCamera() const;
    int getPlayerIndex() const { return m_playerIndex; }
    int getCameraShakeLevel() const { return m_cameraShakeLevel; }
    void setCameraShakeLevel(int level) { m_cameraShakeLevel = level; }
    float getCameraSpeed() const { return m_cameraSpeed; }
    const irr::core::vector3df& getCameraVelocity() const { return m_cameraVelocity; }
    bool isFreeCameraOn() const { return m_freeCameraOn; }
    bool isInstantPending() const { return m_instantPending; }
    bool isManualReturnAllowed() const { return m_allowManualReturn; }
    float getLookYaw() const { return m_lookYaw; }
    float getLookPitch() const { return m_lookPitch; }
    const CameraBlend* getBlendHead() const { return m_blendHead.get(); }
    // The stacked cameras, front (current) first; cameras that went are left out.
    std::vector<CameraObject*> getStack() const;
    // The player's action map of control scheme 0, or null.
    InputActionMap* getActionMap() const;

    // ---- shake and rays
    void startShake(float seconds);
    void setShake(float remaining, float duration)
    {
        m_shakeRemaining = remaining;
        m_shakeDuration = duration;
    }
    const irr::core::vector3df& getShakeOffset() const { return m_shakeOffset; }
    // Seconds of shake left (0 when the camera is still).
    float getShakeRemaining() const { return m_shakeRemaining; }
    // A steady offset of the eye that its setter keeps until it sets another (the player's
    // landing dip drives it frame by frame).
    void setPositionOffset(const irr::core::vector3df& offset) { m_positionOffset = offset; }
    const irr::core::vector3df& getPositionOffset() const { return m_positionOffset; }
    // A ray that the camera clip filter sees through (fading what it passes); the hit point
    // of whatever blocks it.
    bool castCameraRay(const irr::core::vector3df& from, const irr::core::vector3df& to,
                       irr::core::vector3df& hitPoint);
    bool castClipRay(const irr::core::vector3df& from, const irr::core::vector3df& to, px::PxRaycastHit& hit);
    // Tests put their own ray in place of the physics scene's.
    using RayCaster = std::function<bool(const irr::core::vector3df& from, const irr::core::vector3df& to,
                                         irr::core::vector3df& hitPoint)>;
    void setRayCaster(RayCaster caster) { m_rayCaster = std::move(caster); }

    // ---- the free camera (developers only)
    void toggleFreeCamera();
    void createDebugCamera();

protected:
    struct StackEntry
    {
        SceneObjectHandle camera;
        CameraTriggerRef sourceTrigger;
    };

    void updateBlend(float dt);
    void updateLookAround(float dt, irr::core::vector3df& lookPoint, const irr::core::vector3df& position);
    void applyShake(float dt, irr::core::vector3df& position);
    void handleFreeCameraKeys();
    void updateFreeCamera();
    void setFreeCameraGameplayBlock(bool block);
    void dropVanishedCameras();
    // The stack's front becomes current; with the stack empty, the camera that was current
    // before it filled, else none (the fallback camera).
    void switchToStackFront(float speed);
    void requestCursor(bool open);
    bool isDefaultCamera(const CameraObject* camera) const;
    float distanceToDefaultTargetSquared() const;

    SceneObjectHandle m_defaultCamera;
    std::vector<StackEntry> m_cameraStack;
    // The level's own camera that was current when the stack filled (the player's eyes, say):
    // the stack hands the view back to it when it empties, while it lasts. Null when the
    // fallback camera was current then.
    SceneObjectHandle m_baseCamera;
    CameraTriggerRef m_currentStackTrigger;
    std::unique_ptr<CameraBlend> m_blendHead;
    irr::scene::ICameraSceneNode* m_mainCameraNode = nullptr;  // the scene owns it
    irr::scene::ICameraSceneNode* m_debugCameraNode = nullptr; // the scene owns it
    InputManager* m_inputManager = nullptr;
    float m_lookYaw = 0.0f;
    float m_lookYawTarget = 0.0f;
    float m_lookPitch = 0.0f;
    float m_lookPitchTarget = 0.0f;
    float m_defaultFarValue = 100.0f;
    float m_defaultFov = 60.0f;
    irr::core::vector3df m_cameraVelocity;
    irr::core::vector3df m_lastCameraPosition;
    float m_cameraSpeed = 1.0f;
    int m_cameraShakeLevel = 1;
    irr::core::vector3df m_smoothedFollowPosition;
    irr::core::vector3df m_shakeGoalOffset;
    irr::core::vector3df m_shakeOffset;
    irr::core::vector3df m_positionOffset;
    float m_shakeTimer = 0.0f;
    float m_shakeRemaining = 0.0f;
    float m_shakeDuration = 0.0f;
    int m_playerIndex;
    bool m_freeCameraOn = false;
    bool m_freeCameraGameplayBlocked = false;
    bool m_instantPending = true;
    bool m_allowManualReturn = false;
    bool m_cutsceneActive = false;
    RayCaster m_rayCaster;
};
