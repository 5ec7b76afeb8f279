#pragma once

// The level object a player's view is taken through. It owns (through the scene graph) one
// engine camera node that it keeps placed and aimed: a mode handler places it, a target
// handler aims it; on top the object adds a focal offset, damping of the look point, an
// override turn towards another object, a clamp box and offscreen rendering of its view onto
// another object's texture. The camera manager makes one current and blends between them.

#include "camera/CameraHandlers.h"
#include "camera/CameraTransition.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <memory>

namespace irr::scene {
class ICameraSceneNode;
}

enum CameraMode : irr::s32
{
    CM_STATIONARY = 0,
    CM_FIXED_ANGLE = 1,
    CM_SPLINE = 2,
    CM_OBJECT_LOCK = 3,
    CM_BLEND_VOLUME = 4,
    CM_THIRD_PERSON = 5,
};

enum CameraTargetMode : irr::s32
{
    CTM_DEFAULT = 0,
    CTM_PLAYER = 1,
    CTM_OBJECT_ID = 2,
    CTM_FIRST_PERSON = 3,
};

extern const irr::c8* const cameraModeLiterals[];
extern const irr::c8* const cameraTargetModeLiterals[];

class CameraObject : public SceneObject
{
public:
    static constexpr float DefaultFov = 72.0f;
    static constexpr float DefaultAspectRatio = 16.0f / 9.0f;

    CameraObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                 irr::s32 typeId = SOT_CAMERA);
    ~CameraObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_boundingBox; }
    SCENE_OBJECT_CLASS(SOT_CAMERA);

    // ---- the camera manager's operations
    virtual void onActivated(const CameraTransition& request);
    virtual void onDeactivated(const CameraTransition& request);
    // Places the camera at once, as an instant switch needs.
    virtual void snap(float speed);

    // ---- view
    irr::scene::ICameraSceneNode* getCameraNode() const { return m_cameraNode; }
    float getFov() const;
    void setFov(float degrees);
    bool getUseDefaultFov() const { return m_useDefaultFov; }
    void setUseDefaultFov(bool use);
    float getFarValue() const { return m_farValue; }
    void setFarValue(float value);
    float getNearValue() const { return m_nearValue; }
    bool getUseDefaultFarValue() const { return m_useDefaultFarValue; }
    bool getUseDefaultNearValue() const { return m_useDefaultNearValue; }
    float getBlendWeight() const { return m_blendWeight; }
    float getShadowMapMultiplier() const { return m_shadowMapMultiplier; }
    irr::s32 getPriorityLevel() const { return m_priorityLevel; }
    void setPriorityLevel(irr::s32 level) { m_priorityLevel = level; }
    float getTransitionSpeed() const { return m_transitionSpeed; }
    void setTransitionSpeed(float speed) { m_transitionSpeed = speed; }
    float getDistance() const { return m_distance; }
    float getDampingSpeed() const { return m_dampingSpeed; }
    void setDampingSpeed(float speed) { m_dampingSpeed = speed; }
    bool isPlayerControlDisabled() const { return m_disablePlayerControl; }
    void setPlayerControlDisabled(bool disabled) { m_disablePlayerControl = disabled; }
    bool getClipObjects() const { return m_clipObjects; }
    bool isOffScreenRender() const { return m_offScreenRender; }

    // ---- override target
    SceneObject* getOverrideTarget();
    bool hasOverrideTarget() const;
    // An object to turn towards; it replaces a target node, and null clears both.
    void setOverrideTargetObject(SceneObject* object);
    // A node to turn towards (a joint or a marker under the owner), held through the owner's
    // handle: it counts only while the owner lives. It replaces a target object; a null owner
    // or node clears both.
    void setOverrideTargetNode(SceneObject* owner, irr::scene::ISceneNode* node);
    SceneObject* getOverrideTargetObject() const { return m_overrideTargetObject.get(); }
    irr::scene::ISceneNode* getOverrideTargetNode() const
    {
        return m_overrideNodeOwner.get() ? m_overrideNode : nullptr;
    }
    float getOverrideProgress() const { return m_overrideProgress; }
    bool isInputBlockedByOverride() const { return m_inputBlockedByOverride; }
    const irr::c8* getOverrideTargetText() const { return m_overrideTargetRef.getText(); }
    void setOverrideTargetText(const irr::c8* text);

    void setFocalOffset(const irr::core::vector3df& offset) { m_focalOffset = offset; }
    const irr::core::vector3df& getFocalOffset() const { return m_focalOffset; }
    const irr::core::vector3df& getShoulderOffset() const { return m_shoulderOffset; }
    void setLookPull(float x, float y) { m_lookPull.set(x, y); }
    const irr::core::vector2df& getLookPull() const { return m_lookPull; }
    float getLookSensitivity() const { return m_lookSensitivity; }
    void setLookSensitivity(float sensitivity) { m_lookSensitivity = sensitivity; }
    bool isZoomAllowed() const { return m_zoomAllowed; }
    void setZoomAllowed(bool allowed) { m_zoomAllowed = allowed; }
    bool getAllowMotionBlur() const { return m_allowMotionBlur; }
    const irr::core::vector3df& getTargetPosition() const { return m_targetPosition; }
    // Turns the object towards the point (target modes Default and First Person only).
    void pointAt(const irr::core::vector3df& point);
    void forwardTargetHandler(SceneObject* player, float value);
    bool usesClipObjects() const;
    bool followsPlayerLook() const;
    irr::core::vector3df getTargetGoal() const;
    // Draws the camera's view onto layer 0 of the first material of the "OffScreenTargetID"
    // object; the effect handler's offscreen pass calls it.
    void renderOffscreen();
    static bool isOffscreenRenderInProgress();

    // ---- for the handlers
    float getDampingFactor() const;
    // The five-rate: frame delta times 5 times the damping speed, within 0..1.
    float getFiveRate() const;
    bool isDampingDisabled() const;
    bool getDisableDamping() const { return m_disableDamping; }
    irr::core::vector3df getLookDirection() const;
    static float getManagerDefaultFov();
    void animateTransform(irr::u32 timeMs);
    void ensureHandlers();
    void ensureCameraNode();
    CameraModeHandler* getModeHandler() const { return m_modeHandler.get(); }
    CameraTargetHandler* getTargetHandler() const { return m_targetHandler.get(); }
    CameraMode getCameraMode() const { return static_cast<CameraMode>(m_cameraMode); }
    CameraTargetMode getCameraTargetMode() const { return static_cast<CameraTargetMode>(m_cameraTargetMode); }
    // The enumeration value only; the handlers stay (the FixedAngle mode's own use).
    void setCameraTargetModeValue(CameraTargetMode mode) { m_cameraTargetMode = mode; }
    // Remakes both handlers for new modes.
    void setModes(CameraMode mode, CameraTargetMode targetMode);
    irr::core::vector3df& currentPosition() { return m_currentPosition; }
    irr::core::vector3df& desiredPosition() { return m_desiredPosition; }
    bool isPlacementPending() const { return m_placementPending; }
    // Whether the player may look through its scope now (the player sets it every tick).
    bool isScopeAllowed() const { return m_scopeAllowed; }
    void setScopeAllowed(bool allowed) { m_scopeAllowed = allowed; }

    // Accessors of the bound attributes.
    float getTargetRatio() const;
    void setTargetRatio(float ratio);
    const irr::c8* getTargetObjectText() const;
    void setTargetObjectText(const irr::c8* text);
    void setTargetPositionAttribute(const irr::core::vector3df& point) { pointAt(point); }

protected:
    void refreshDefaults();
    void updateTarget();
    void applyClampBounds();
    void placeInitially();
    void setPlayerCameraInputEnabled(bool enable);
    void copySettingsTo(CameraObject* copy) const;
    void checkClipPlanes();

    irr::core::aabbox3df m_boundingBox{-1, -1, -1, 1, 1, 1};
    irr::scene::ICameraSceneNode* m_cameraNode = nullptr; // the scene graph owns it
    irr::s32 m_cameraMode = CM_STATIONARY;
    irr::s32 m_cameraTargetMode = CTM_DEFAULT;
    bool m_scopeAllowed = true;
    SceneObjectHandle m_overrideTargetObject;
    SceneObjectHandle m_overrideNodeOwner;
    irr::scene::ISceneNode* m_overrideNode = nullptr; // lives as long as m_overrideNodeOwner
    ObjectReference m_overrideTargetRef;
    float m_overrideProgress = 0.0f;
    irr::core::vector3df m_overridePosition;
    irr::core::vector3df m_overrideStartDirection;
    irr::core::vector3df m_overrideStartLookPoint;
    float m_overrideRate = 0.0f;
    ObjectReference m_offScreenTargetRef;
    irr::core::vector3df m_focalOffset;
    irr::core::vector3df m_shoulderOffset;
    irr::core::vector3df m_currentPosition;
    irr::core::vector3df m_desiredPosition;
    irr::core::vector3df m_targetPosition;
    irr::core::vector3df m_clampMin{-100, -100, -100};
    irr::core::vector3df m_clampMax{100, 100, 100};
    irr::core::vector2df m_lookPull;
    irr::s32 m_priorityLevel = 0;
    float m_dampingSpeed = 1.0f;
    float m_blendWeight = 1.0f;
    float m_farValue = 100.0f;
    float m_nearValue = 0.01f;
    float m_fov = DefaultFov;
    float m_transitionSpeed = 1.0f;
    float m_distance = 10.0f;
    float m_shadowMapMultiplier = 1.0f;
    float m_lookSensitivity = 1.0f;
    float m_offScreenAspectRatio = 1.25f;
    bool m_useDefaultFarValue = true;
    bool m_useDefaultNearValue = true;
    bool m_useDefaultFov = true;
    bool m_disableDamping = false;
    bool m_clampBounds = false;
    bool m_clipObjects = true;
    bool m_disablePlayerControl = false;
    bool m_lockDebugPreview = false;
    bool m_placementPending = true;
    bool m_inputBlockedByOverride = false;
    bool m_zoomAllowed = false;
    bool m_allowMotionBlur = true;
    bool m_offScreenRender = false;
    std::unique_ptr<CameraModeHandler> m_modeHandler;
    std::unique_ptr<CameraTargetHandler> m_targetHandler;
};

// The nearest camera object above the node, the node itself included.
CameraObject* findOwningCamera(irr::scene::ISceneNode* node);
// Draws the views of the cameras with "OffScreenRender" that registered for drawing since the
// last call; the frame loop calls it before the render pipeline's offscreen pass.
void renderOffscreenCameras();
// Makes the scene-object factory build CameraObject, CameraPathObject and CameraSplineObject.
void registerCameraTypes();
