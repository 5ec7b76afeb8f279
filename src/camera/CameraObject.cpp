/*
 * Drives an in-game camera object that owns a separate Irrlicht camera node, which supplies the
 * actual view. Two replaceable handlers do the work: the mode handler places the node and the
 * target handler supplies the look point, and both are rebuilt when the modes change. Each frame,
 * OnAnimate runs them in the order the mode asks for, damps the target or turns the view towards
 * an override, then clamps the position. Offscreen cameras queue themselves during scene
 * registration, and renderOffscreenCameras later draws their views into a texture. The rest loads,
 * saves, checks and copies the settings.
 */
#include "camera/CameraObject.h"

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraPoints.h"
#include "camera/CameraServices.h"
#include "camera/CameraTargets.h"
#include "camera/CameraUtil.h"
#include "core/DeviceAccess.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "render/EffectHandler.h"
#include "scene/AttributeFilter.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace irr;
using namespace camera_util;

// The mode is stored as a number and these names are looked up by position, so their order must
// match the CameraMode values. The null ends the list.
const c8* const cameraModeLiterals[] = {"Stationary",   "FixedAngle",   "Spline", "Object Lock",
                                        "Blend Volume", "Third Person", nullptr};
// The order must match the CameraTargetMode values in the same way, as the index is cast straight
// to the enum.
const c8* const cameraTargetModeLiterals[] = {"Default", "Player", "ObjectID", "First Person", nullptr};

namespace {

// True while one offscreen camera draws the scene. It stops a second offscreen draw from starting
// inside the first and keeps camera objects out of the picture unless their debug data is shown.
bool g_offscreenInProgress = false;

// The offscreen cameras that registered for drawing, held by handle until they are drawn.
std::vector<SceneObjectHandle>& offscreenCameras()
{
    static std::vector<SceneObjectHandle> cameras;
    return cameras;
}

// The camera actions an override turn takes from the player, in the order they are blocked.
constexpr s32 kOverrideBlockedActions[] = {
    InputActionMap::CAMERA_UP,       InputActionMap::CAMERA_DOWN,      InputActionMap::CAMERA_LEFT,
    InputActionMap::CAMERA_RIGHT,    InputActionMap::FPS_CAMERA_UP,    InputActionMap::FPS_CAMERA_DOWN,
    InputActionMap::FPS_CAMERA_LEFT, InputActionMap::FPS_CAMERA_RIGHT,
};

// False for NaN as well as for infinities. updateTarget asks this before it uses an override
// position, which would otherwise end up in the node's target and this object's rotation.
bool isFinite(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The cubic ease-in-out of a progress 0..1.
f32 easeInOutCubic(f32 progress)
{
    // The progress is doubled so that each half has its own cubic: 0.25 gives x = 0.5 and a result
    // of 0.0625.
    const f32 x = 2.0f * progress;
    if (x < 1.0f)
        return 0.5f * x * x * x;
    // The second half mirrors the first about the middle: 0.75 gives x = 1.5, y = -0.5 and a
    // result of 0.9375. Both halves meet at 0.5.
    const f32 y = x - 2.0f;
    return 0.5f * (y * y * y + 2.0f);
}

scene::ISceneNode* createCameraObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CameraObject(parent, manager, -1);
}

scene::ISceneNode* createCameraPathObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CameraPathObject(parent, manager, -1);
}

scene::ISceneNode* createCameraSplineObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CameraSplineObject(parent, manager, -1);
}

} // namespace

void renderOffscreenCameras()
{
    // Drawing registers the scene again: those registrations wait for the next frame.
    std::vector<SceneObjectHandle> cameras;
    // The swap leaves the shared list empty before any drawing starts, so the loop below never
    // walks a list that registration is adding to.
    cameras.swap(offscreenCameras());
    for (const SceneObjectHandle& handle : cameras)
        if (auto* camera = static_cast<CameraObject*>(handle.get()))
            camera->renderOffscreen();
}

void registerCameraTypes()
{
    registerSceneObjectClass(SOT_CAMERA, &createCameraObject);
    registerSceneObjectClass(SOT_CAMERA_PATH, &createCameraPathObject);
    registerSceneObjectClass(SOT_CAMERA_SPLINE, &createCameraSplineObject);
}

CameraObject* findOwningCamera(scene::ISceneNode* node)
{
    // The search starts at the node itself, so a camera is its own owner; otherwise the nearest
    // camera above it wins.
    for (scene::ISceneNode* at = node; at; at = at->getParent())
        if (SceneObject* object = sceneObjectCast(at, SOT_CAMERA))
            return static_cast<CameraObject*>(object);
    return nullptr;
}

void CameraTargetHandler::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    // When the attribute is missing, the reference keeps the value it had.
    if (in && in->existsAttribute("ObjectID"))
        m_objectRef.parse(in->getAttributeAsString("ObjectID").c_str());
}

CameraObject::CameraObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    ensureHandlers();
    ensureCameraNode();
}

CameraObject::~CameraObject()
{
    // A camera that goes in the middle of an override turn gives the player's actions back.
    setPlayerCameraInputEnabled(true);
    // Both handlers were created with a pointer to this camera, so they go while the rest of the
    // object still exists.
    m_modeHandler.reset();
    m_targetHandler.reset();
}

const PropertyTable& CameraObject::properties()
{
    using S = CameraObject;
    // Built once, on the first call, and chained to the base class table. Entries bound to a
    // member are written directly, with no handler rebuilt; entries bound to a setter can do more,
    // such as passing the value on to the target handler or restarting an override turn.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("PriorityLevel", &S::m_priorityLevel);
        t.add("ClipObjects", &S::m_clipObjects);
        t.add("UseDefaultFOV", &S::getUseDefaultFov, &S::setUseDefaultFov);
        t.add("FOV", &S::getFov, &S::setFov);
        t.add("UseDefaultFarValue", &S::m_useDefaultFarValue);
        t.add("FarValue", &S::m_farValue);
        t.add("UseDefaultNearValue", &S::m_useDefaultNearValue);
        t.add("NearValue", &S::m_nearValue);
        t.add("ShadowMapMultiplier", &S::m_shadowMapMultiplier);
        t.add("OffScreenRender", &S::m_offScreenRender);
        t.add("OffScreenAspectRatio", &S::m_offScreenAspectRatio);
        t.add("OffScreenTargetID", &S::m_offScreenTargetRef);
        t.add("AllowMotionBlur", &S::m_allowMotionBlur);
        t.add("LockDebugPreview", &S::m_lockDebugPreview);
        t.add("CameraMode", &S::m_cameraMode).enumeration(cameraModeLiterals);
        t.add("Distance", &S::m_distance);
        t.add("ClampBounds", &S::m_clampBounds);
        t.add("ClampMin", &S::m_clampMin);
        t.add("ClampMax", &S::m_clampMax);
        t.add("FocalOffset", &S::m_focalOffset);
        t.add("ShoulderOffset", &S::m_shoulderOffset);
        t.add("BlendWeight", &S::m_blendWeight);
        t.add("DisablePlayerControl", &S::m_disablePlayerControl);
        t.add("CameraTargetMode", &S::m_cameraTargetMode).enumeration(cameraTargetModeLiterals);
        t.add("TargetRatio", &S::getTargetRatio, &S::setTargetRatio);
        t.add("DisableDamping", &S::m_disableDamping);
        t.add("OverrideTargetID", &S::getOverrideTargetText, &S::setOverrideTargetText);
        t.add("TargetPosition", &S::getTargetPosition, &S::setTargetPositionAttribute);
        t.add("TargetObjectID", &S::getTargetObjectText, &S::setTargetObjectText).as(PVK_IDS);
    });
    return table;
}

// ---- handlers and node

void CameraObject::ensureHandlers()
{
    // Only a missing handler is created, so a changed mode takes effect only after the old handler
    // has been reset. An out-of-range number, such as the -1 Irrlicht returns for an unknown name,
    // becomes Stationary.
    if (!m_modeHandler) {
        if (m_cameraMode < CM_STATIONARY || m_cameraMode > CM_THIRD_PERSON)
            m_cameraMode = CM_STATIONARY;
        m_modeHandler = createCameraModeHandler(static_cast<CameraMode>(m_cameraMode), this);
    }
    if (!m_targetHandler) {
        if (m_cameraTargetMode < CTM_DEFAULT || m_cameraTargetMode > CTM_FIRST_PERSON)
            m_cameraTargetMode = CTM_DEFAULT;
        m_targetHandler = createCameraTargetHandler(static_cast<CameraTargetMode>(m_cameraTargetMode), this);
        // Runs once per new handler, not on each call, since later calls find the handler in
        // place.
        m_targetHandler->attach();
    }
}

void CameraObject::setModes(CameraMode mode, CameraTargetMode targetMode)
{
    m_cameraMode = mode;
    m_cameraTargetMode = targetMode;
    // Both handlers are dropped even if the modes are the same as before, so anything they held,
    // such as a target reference or a smoothed position, starts afresh.
    m_modeHandler.reset();
    m_targetHandler.reset();
    ensureHandlers();
}

void CameraObject::ensureCameraNode()
{
    if (m_cameraNode || !SceneManager)
        return;
    // The null parent puts the node under the scene root, so it does not move with this object and
    // the handlers must place it. The last argument keeps the new node from becoming the active
    // camera.
    m_cameraNode =
        SceneManager->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), -1, false);
    if (!m_cameraNode)
        return;
    m_cameraNode->setIsDebugObject(true);
    m_cameraNode->setAspectRatio(m_offScreenRender ? m_offScreenAspectRatio : DefaultAspectRatio);
}

// ---- view settings

float CameraObject::getManagerDefaultFov()
{
    CameraManager* manager = CameraManager::forPlayer(0);
    return manager ? manager->getDefaultFov() : DefaultFov;
}

float CameraObject::getFov() const
{
    // Angles are in degrees here and in radians in the node. The value comes from the node, not
    // from m_fov, so it is the angle in use: after setFov(200) this returns the default, because
    // 200 is out of range.
    if (m_useDefaultFov)
        return getManagerDefaultFov();
    return m_cameraNode ? m_cameraNode->getFOV() * 57.295776f : DefaultFov;
}

void CameraObject::setFov(float degrees)
{
    // The requested angle is kept even when the default is in force or the value is out of range,
    // so that setUseDefaultFov can apply it later.
    m_fov = degrees;
    if (!m_cameraNode)
        return;
    if (!m_useDefaultFov && degrees > 0.0f && degrees < 180.0f)
        m_cameraNode->setFOV(degrees * core::DEGTORAD);
    else
        m_cameraNode->setFOV(getManagerDefaultFov() * core::DEGTORAD);
}

void CameraObject::setUseDefaultFov(bool use)
{
    m_useDefaultFov = use;
    // Applying the stored angle again makes the order of the two setters unimportant: an FOV set
    // while the default was on takes effect once the default is switched off.
    setFov(m_fov);
}

void CameraObject::setFarValue(float value)
{
    m_farValue = value;
    if (m_cameraNode)
        m_cameraNode->setFarValue(value);
}

float CameraObject::getTargetRatio() const { return m_targetHandler ? m_targetHandler->getTargetRatio() : 1.0f; }

void CameraObject::setTargetRatio(float ratio)
{
    ensureHandlers();
    m_targetHandler->setTargetRatio(ratio);
}

const c8* CameraObject::getTargetObjectText() const
{
    return m_targetHandler ? m_targetHandler->getObjectReference().getText() : "";
}

void CameraObject::setTargetObjectText(const c8* text)
{
    ensureHandlers();
    m_targetHandler->getObjectReference().parse(text ? text : "");
}

void CameraObject::setOverrideTargetText(const c8* text)
{
    // Setting the same text again leaves a running turn alone. New text, or null, sets the
    // progress to zero, so the turn starts again from the view at that moment.
    if (!text || std::string(text) != m_overrideTargetRef.getText())
        m_overrideProgress = 0.0f;
    m_overrideTargetRef.parse(text ? text : "");
}

SceneObject* CameraObject::getOverrideTarget()
{
    if (!namesSomething(m_overrideTargetRef))
        return nullptr;
    return resolveReference(m_overrideTargetRef, 0);
}

void CameraObject::setOverrideTargetObject(SceneObject* object)
{
    // An object override and a node override exclude each other: setting one clears the other. The
    // text reference is left alone and serves only when neither is set.
    m_overrideTargetObject.set(object);
    m_overrideNodeOwner.reset();
    m_overrideNode = nullptr;
}

void CameraObject::setOverrideTargetNode(SceneObject* owner, scene::ISceneNode* node)
{
    m_overrideTargetObject.reset();
    // The owner is kept only when both it and the node are given; without an owner, the node
    // pointer is dropped too.
    m_overrideNodeOwner.set(owner && node ? owner : nullptr);
    m_overrideNode = owner ? node : nullptr;
}

bool CameraObject::hasOverrideTarget() const { return namesSomething(m_overrideTargetRef); }

bool CameraObject::usesClipObjects() const
{
    if (!m_clipObjects)
        return false;
    if (m_cameraMode == CM_FIXED_ANGLE)
        return true;
    // The mode number can be changed through the property table before the handler is rebuilt, so
    // both the number and the handler's real type are checked.
    auto* spline = dynamic_cast<SplineCameraMode*>(m_modeHandler.get());
    return m_cameraMode == CM_SPLINE && spline && spline->isUsedAsFixedAngle();
}

bool CameraObject::followsPlayerLook() const
{
    if (m_cameraTargetMode == CTM_FIRST_PERSON)
        return true;
    auto* thirdPerson = dynamic_cast<ThirdPersonCameraMode*>(m_modeHandler.get());
    return m_cameraMode == CM_THIRD_PERSON && thirdPerson && thirdPerson->isMouseControlled();
}

core::vector3df CameraObject::getTargetGoal() const
{
    return m_targetHandler ? m_targetHandler->getGoal() : core::vector3df();
}

void CameraObject::forwardTargetHandler(SceneObject* player, float value)
{
    if (m_targetHandler)
        m_targetHandler->syncToPlayer(player, value);
}

void CameraObject::pointAt(const core::vector3df& point)
{
    // With the Player and ObjectID targets, the call does nothing.
    if (m_cameraTargetMode != CTM_DEFAULT && m_cameraTargetMode != CTM_FIRST_PERSON)
        return;
    core::matrix4 view;
    // A view matrix holds the inverse of the camera's rotation. For a pure rotation the transpose
    // is the inverse, so transposing gives the world rotation that faces the point.
    view.buildCameraLookAtMatrixLH(getAbsolutePosition(), point, core::vector3df(0, 1, 0));
    setWorldRotation(view.getTransposed().getRotationDegrees());
    updateAbsolutePosition();
    // The descendants are brought up to date at once, so code that reads their absolute positions
    // before the next animation pass sees the new rotation.
    SceneObjectIterator descendants(this);
    while (scene::ISceneNode* node = descendants.next())
        node->updateAbsolutePosition();
}

// ---- for the handlers

float CameraObject::getDampingFactor() const { return core::clamp(frameDelta() * 6.0f * m_dampingSpeed, 0.0f, 1.0f); }
// A frame of 0.02 at damping speed 1 gives 0.1, a tenth of the remaining way. The upper limit of 1
// keeps a long frame from overshooting the goal.
float CameraObject::getFiveRate() const { return core::clamp(frameDelta() * 5.0f * m_dampingSpeed, 0.0f, 1.0f); }

bool CameraObject::isDampingDisabled() const
{
    return m_disableDamping || (m_cameraTargetMode == CTM_DEFAULT && m_cameraMode == CM_SPLINE);
}

core::vector3df CameraObject::getLookDirection() const
{
    // On a spline, the rotation comes from the curve at the current parameter, not from this
    // object. The result has length 20, so it is not a unit vector.
    core::vector3df rotation = getAbsoluteRotation();
    if (auto* spline = dynamic_cast<SplineCameraMode*>(m_modeHandler.get()); spline && m_cameraMode == CM_SPLINE)
        rotation = spline->getCurrentRotation();
    return rotation.rotationToDirection(core::vector3df(0, 0, 1)) * 20.0f;
}

void CameraObject::animateTransform(u32 timeMs)
{
    runAnimators(timeMs);
    updateAbsolutePosition();
}

// ---- per frame

void CameraObject::OnAnimate(u32 timeMs)
{
    // Drawing an offscreen view animates the scene again through drawAll. Returning here during
    // that pass keeps handlers and damping from advancing twice in one frame.
    if (!m_animateEnabled || runState().renderOnlyPass)
        return;
    animateWithoutChildren(timeMs);
    refreshDefaults();
    ensureHandlers();
    setScale(core::vector3df(1, 1, 1));
    m_modeHandler->beginFrame();
    m_targetHandler->reset();
    // The order decides which half works with fresh data. With the target first, the mode can
    // place the node by this frame's look point; otherwise updateTarget reads the node position
    // that the mode has just set.
    if (m_modeHandler->updatesTargetFirst()) {
        updateTarget();
        m_modeHandler->update(this);
    } else {
        m_modeHandler->update(this);
        updateTarget();
    }
    // The clamp comes after both steps because either order may have moved the node by then. The
    // children follow last, so they animate against the camera's final place for this frame.
    applyClampBounds();
    placeInitially();
    if (IsVisible)
        for (scene::ISceneNode* child : Children)
            child->OnAnimate(timeMs);
}

void CameraObject::refreshDefaults()
{
    // The manager's defaults are taken up only until the first placement, which clears the flag at
    // the end of the same OnAnimate call.
    if (!m_placementPending)
        return;
    CameraManager* manager = CameraManager::forPlayer(0);
    if (m_useDefaultFarValue)
        m_farValue = manager ? manager->getDefaultFarValue() : m_farValue;
    if (m_useDefaultNearValue)
        m_nearValue = CameraManager::DefaultNearValue;
    ensureCameraNode();
    if (m_modeHandler)
        m_modeHandler->rebuild();
}

void CameraObject::updateTarget()
{
    ensureCameraNode();
    if (!m_cameraNode)
        return;
    m_targetHandler->update(this);
    core::vector3df lookPoint = m_targetHandler->getLookPoint();
    const core::vector3df nodePosition = m_cameraNode->getAbsolutePosition();

    // An override is looked for in a fixed order: the node, then the object, then the text
    // reference. The first one found is used.
    scene::ISceneNode* override = getOverrideTargetNode();
    if (!override)
        override = m_overrideTargetObject.get();
    if (!override)
        override = getOverrideTarget();
    if (override) {
        m_overridePosition = override->getAbsolutePosition();
        if (!isFinite(m_overridePosition)) {
            m_overridePosition = lookPoint;
        } else {
            // Zero progress marks the first frame of a turn, when the starting view is recorded.
            // Later frames keep that direction, so the turn has a fixed start even if the normal
            // look point moves.
            if (m_overrideProgress == 0.0f) {
                m_overrideStartLookPoint = lookPoint;
                m_overrideStartDirection = normalised(lookPoint - nodePosition);
                const core::vector3df toTarget = normalised(m_overridePosition - nodePosition);
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // returns NaN.
                const f64 dot = core::clamp(static_cast<f64>(m_overrideStartDirection.dotProduct(toTarget)), -1.0, 1.0);
                const f32 angle = static_cast<f32>(std::acos(dot) * core::RADTODEG64);
                const f32 a = core::clamp(angle / 180.0f, 0.0f, 1.0f);
                // Wide turns run slower: an angle of 0 degrees gives a rate of 1, 90 degrees gives
                // 0.75 and 180 degrees gives 0.5, so a half turn takes twice as long as a tiny
                // one.
                m_overrideRate = 1.0f - 0.5f * a;
            } else {
                lookPoint = nodePosition + m_overrideStartDirection * 10.0f;
            }
        }
        setPlayerCameraInputEnabled(false);
        m_targetHandler->syncToPlayer(cameraPlayer(0), 4.0f);
        m_overrideProgress = core::clamp(m_overrideProgress + frameDelta() * m_overrideRate, 0.0f, 1.0f);
    } else {
        setPlayerCameraInputEnabled(true);
        m_overrideProgress = 0.0f;
    }

    const core::vector3df desired = lookPoint + m_focalOffset;
    // Each frame covers a share of the remaining gap: with a factor of 0.1 and a gap of 10, the
    // target moves 1 and leaves 9. The line after it replaces this result where damping does not
    // apply.
    m_targetPosition += (desired - m_targetPosition) * getDampingFactor();
    if ((m_cameraTargetMode == CTM_DEFAULT && m_cameraMode == CM_SPLINE) || m_disableDamping || override)
        m_targetPosition = desired;

    core::vector3df lookAt = m_targetPosition;
    if (override) {
        // The direction to the override is computed anew each frame, so a moving override is still
        // followed. Until the progress reaches 1 it is blended with the recorded start; after that
        // it is used as it is.
        core::vector3df direction = m_overridePosition - nodePosition;
        if (direction.getLength() != 0.0f)
            direction.normalize();
        if (m_overrideProgress < 1.0f)
            direction =
                normalised(slerpDirection(m_overrideStartDirection, direction, easeInOutCubic(m_overrideProgress)));
        lookAt = nodePosition + direction * 10.0f;
    }
    m_cameraNode->setTarget(lookAt);

    if (override) {
        // This object takes the rotation of the view, so code that reads the camera object's
        // rotation during an override agrees with what is shown.
        const core::vector3df rotation = normalised(m_cameraNode->getTarget() - nodePosition).getHorizontalAngle();
        setWorldRotation(rotation);
        updateAbsolutePosition();
        m_cameraNode->setRotation(rotation);
    }
}

void CameraObject::setPlayerCameraInputEnabled(bool enable)
{
    // updateTarget calls this every frame, so the input map is touched only when the state
    // changes.
    if (enable == !m_inputBlockedByOverride)
        return;
    m_inputBlockedByOverride = !enable;
    InputManager* input = InputManager::getInstance();
    InputActionMap* map = input ? input->getActionMap(0, 0) : nullptr;
    if (!map)
        return;
    for (s32 action : kOverrideBlockedActions)
        map->setActionBlocked(action, enable);
}

void CameraObject::applyClampBounds()
{
    if (!m_clampBounds || !m_cameraNode)
        return;
    const core::vector3df position = m_cameraNode->getPosition();
    // The lower limit is applied first and the upper one second, so the upper one wins if they
    // cross. With limits -5 and 5, an X of 12 becomes 5.
    core::vector3df clamped(core::min_(core::max_(position.X, m_clampMin.X), m_clampMax.X),
                            core::min_(core::max_(position.Y, m_clampMin.Y), m_clampMax.Y),
                            core::min_(core::max_(position.Z, m_clampMin.Z), m_clampMax.Z));
    // The target shifts by the same amount as the position, which keeps the fixed viewing angle.
    // In the other modes the target stays, so the clamped camera turns to face it.
    if (m_cameraMode == CM_FIXED_ANGLE)
        m_cameraNode->setTarget(m_cameraNode->getTarget() + (clamped - position));
    m_cameraNode->setPosition(clamped);
    m_cameraNode->updateAbsolutePosition();
}

void CameraObject::placeInitially()
{
    if (!m_placementPending)
        return;
    ensureHandlers();
    // The look point and the damped target jump straight to their goal, so the first frame does
    // not show the camera gliding in from its initial values.
    m_targetHandler->setLookPoint(m_targetHandler->getGoal());
    m_targetPosition = m_targetHandler->getLookPoint() + m_focalOffset;
    m_currentPosition = m_desiredPosition;
    if (m_cameraNode)
        m_cameraNode->setTarget(m_targetPosition);
    m_placementPending = false;
}

void CameraObject::snap(float)
{
    ensureCameraNode();
    if (!m_cameraNode)
        return;
    // The first pass brings the camera to its place, after which the mode handler's running state
    // is reset; the second pass then settles from that clean state. Setting the target by hand
    // after each pass removes what damping left over.
    for (int pass = 0; pass < 2; ++pass) {
        updateAbsolutePosition();
        m_cameraNode->updateAbsolutePosition();
        OnAnimate(1);
        if (pass == 0 && m_modeHandler)
            m_modeHandler->reset();
        m_targetHandler->setLookPoint(m_targetHandler->getGoal());
        m_targetPosition = m_targetHandler->getLookPoint() + m_focalOffset;
        m_cameraNode->setTarget(m_targetPosition);
    }
    m_cameraNode->render();
}

void CameraObject::onActivated(const CameraTransition& request)
{
    if (m_modeHandler)
        m_modeHandler->onActivated(request);
    if (m_targetHandler)
        m_targetHandler->onActivated(request);
}

void CameraObject::onDeactivated(const CameraTransition& request)
{
    if (m_modeHandler)
        m_modeHandler->onDeactivated(request);
    if (m_targetHandler)
        m_targetHandler->onDeactivated(request);
}

// ---- drawing

bool CameraObject::isOffscreenRenderInProgress() { return g_offscreenInProgress; }

void CameraObject::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    // The camera registers itself for drawing only outside the running game, for its debug shapes.
    // Offscreen cameras below are queued in either case.
    if (!runState().runtimeActive && SceneManager && !(g_offscreenInProgress && !isDebugDataVisible()))
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    if (m_offScreenRender) {
        if (EffectHandler* effects = cameraServices().effectHandler)
            effects->addOffscreenRenderObject(this);
        std::vector<SceneObjectHandle>& cameras = offscreenCameras();
        // The scene may be registered more than once before the queue is drawn, so a camera
        // already waiting is not added twice.
        if (std::none_of(cameras.begin(), cameras.end(),
                         [this](const SceneObjectHandle& h) { return h.get() == this; }))
            cameras.emplace_back(this);
    }
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void CameraObject::render()
{
    if (m_modeHandler && cameraServiceTrue(cameraServices().isDebugDrawOn))
        m_modeHandler->renderDebug();
}

void CameraObject::renderOffscreen()
{
    if (g_offscreenInProgress || !SceneManager)
        return;
    ensureCameraNode();
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!m_cameraNode || !driver)
        return;
    SceneObject* target = namesSomething(m_offScreenTargetRef) ? resolveReference(m_offScreenTargetRef, 0) : nullptr;
    const bool hasMaterial = target && target->getMaterialCount() > 0;
    bool targetWasVisible = false;
    if (hasMaterial) {
        // The texture is taken off before anything is drawn, as it must not be read while it is
        // the render target. A hidden screen returns next, before any shared state has changed.
        target->getMaterial(0).setTexture(0, nullptr);
        if (!target->isVisible())
            return;
        targetWasVisible = true;
        // The screen is hidden during the draw so that it does not appear in its own picture; it
        // is shown again at the end.
        target->setVisible(false);
    }
    g_offscreenInProgress = true;
    // The view this camera shows on a screen in the level is a picture of the world: no editor
    // geometry in it, whatever the developer sees in the main view.
    const EditorGeometryHidden noEditorGeometry;

    scene::ICameraSceneNode* savedCamera = SceneManager->getActiveCamera();
    SceneManager->setActiveCamera(m_cameraNode);
    m_cameraNode->setAspectRatio(m_offScreenAspectRatio);
    m_cameraNode->render();

    EffectHandler* effects = cameraServices().effectHandler;
    video::ITexture* renderTarget = effects ? effects->getTarget("offscreenRTT") : nullptr;
    if (renderTarget) {
        driver->setRenderTarget(renderTarget, true, true, video::SColor(0, 0, 0, 0));
        // The old value is put back afterwards rather than false, so a render-only pass already
        // under way stays one.
        const bool wasRenderOnly = runState().renderOnlyPass;
        runState().renderOnlyPass = true;
        SceneManager->drawAll();
        runState().renderOnlyPass = wasRenderOnly;
        if (video::ITexture* transparent = driver->getTexture("Content/Models/Editor/Transparent.dds"))
            driver->draw2DImage(transparent, core::recti(0, 0, 1, 1), core::recti(0, 0, 1, 1), nullptr, nullptr, true);
        // Going back to the main target also clears its colour and depth, so offscreen cameras
        // must be drawn before anything of the main view.
        driver->setRenderTarget(nullptr, true, true, video::SColor(255, 255, 255, 255));
    }
    SceneManager->setActiveCamera(savedCamera);
    g_offscreenInProgress = false;

    if (hasMaterial) {
        target->setVisible(targetWasVisible);
        target->getMaterial(0).setTexture(0, renderTarget);
    }
}

// ---- attributes

void CameraObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    if (m_cameraMode != CM_FIXED_ANGLE)
        filter.skip("Distance");
    // ClipObjects is written for a fixed angle camera, or a spline used as one, whether the flag
    // is on or off.
    if (!usesClipObjects()
        && !(m_cameraMode == CM_FIXED_ANGLE
             || (m_cameraMode == CM_SPLINE && dynamic_cast<SplineCameraMode*>(m_modeHandler.get())
                 && static_cast<SplineCameraMode*>(m_modeHandler.get())->isUsedAsFixedAngle())))
        filter.skip("ClipObjects");
    // Loading an Object Lock camera forces its target mode, so saving that mode would serve no
    // purpose.
    if (m_cameraMode == CM_OBJECT_LOCK)
        filter.skip("CameraTargetMode");
    else
        filter.skip("ShoulderOffset");
    if (!(m_cameraTargetMode == CTM_PLAYER && (m_cameraMode == CM_STATIONARY || m_cameraMode == CM_SPLINE)))
        filter.skip("TargetRatio");
    if (m_useDefaultFov)
        filter.skip("FOV");
    if (!m_offScreenRender) {
        filter.skip("OffScreenAspectRatio");
        filter.skip("OffScreenTargetID");
    }
    if (m_useDefaultFarValue)
        filter.skip("FarValue");
    if (m_useDefaultNearValue)
        filter.skip("NearValue");
    // Only the nearest camera above this one counts: the weight is written if that camera is a
    // Blend Volume, even when other nodes lie between them.
    bool blendParent = false;
    for (scene::ISceneNode* at = Parent; at; at = at->getParent()) {
        SceneObject* object = isSceneObjectType(at);
        if (object && object->getTypeId() == SOT_CAMERA) {
            blendParent = static_cast<CameraObject*>(object)->m_cameraMode == CM_BLEND_VOLUME;
            break;
        }
    }
    if (!blendParent)
        filter.skip("BlendWeight");
    if (!m_clampBounds) {
        filter.skip("ClampMin");
        filter.skip("ClampMax");
    }
    filter.skip("TargetPosition");
    filter.skip("TargetObjectID");
}

void CameraObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    if (m_modeHandler)
        m_modeHandler->serializeAttributes(out, options);
    if (m_targetHandler)
        m_targetHandler->serializeAttributes(out, options);
}

void CameraObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // A missing priority resets to 0, while a missing mode below keeps the current one.
    m_priorityLevel = in->existsAttribute("PriorityLevel") ? in->getAttributeAsInt("PriorityLevel") : 0;
    if (in->existsAttribute("CameraMode"))
        m_cameraMode = in->getAttributeAsEnumeration("CameraMode", cameraModeLiterals);
    if (in->existsAttribute("CameraTargetMode"))
        m_cameraTargetMode = in->getAttributeAsEnumeration("CameraTargetMode", cameraTargetModeLiterals);
    // The modes may have changed, so the handlers are rebuilt before they read their own
    // attributes at the end. Reading first would lose those values with the old handlers.
    m_modeHandler.reset();
    m_targetHandler.reset();
    ensureHandlers();

    CameraManager* manager = CameraManager::forPlayer(0);
    // Data without this flag counts as having its own angle, so the FOV read from it is used.
    if (!in->existsAttribute("UseDefaultFOV"))
        m_useDefaultFov = false;
    if (m_useDefaultFov)
        m_fov = getManagerDefaultFov();
    ensureCameraNode();
    if (m_useDefaultFarValue && manager)
        m_farValue = manager->getDefaultFarValue();
    if (m_useDefaultNearValue)
        m_nearValue = CameraManager::DefaultNearValue;
    // The check needs both distances in their final form, so it follows the defaults and comes
    // before the node receives them.
    checkClipPlanes();
    if (m_cameraNode) {
        m_cameraNode->setFOV(m_fov * core::DEGTORAD);
        m_cameraNode->setFarValue(m_farValue);
        m_cameraNode->setNearValue(m_nearValue);
    }

    // This mode needs an object to lock on to, so the target mode is forced to ObjectID whatever
    // the data says, and the handlers are built once more to match.
    if (m_cameraMode == CM_OBJECT_LOCK) {
        m_cameraTargetMode = CTM_OBJECT_ID;
        m_modeHandler.reset();
        m_targetHandler.reset();
        ensureHandlers();
        m_targetHandler->setTargetRatio(1.0f);
    }
    m_modeHandler->deserializeAttributes(in, options);
    m_targetHandler->deserializeAttributes(in, options);
}

void CameraObject::checkClipPlanes()
{
    const bool nearBad = !std::isfinite(m_nearValue) || m_nearValue <= 0.0f;
    // The far distance must lie strictly beyond the near one: near 5 with far 3 fails. One bad
    // value replaces both, so that the pair fits together.
    const bool farBad = !std::isfinite(m_farValue) || m_farValue <= m_nearValue;
    if (!nearBad && !farBad)
        return;
    CameraManager* manager = CameraManager::forPlayer(0);
    const std::string line = "Warning: camera near value " + std::to_string(m_nearValue) + " and far value "
                             + std::to_string(m_farValue) + " do not make a view; the defaults are used.";
    logWithObject(line.c_str(), this);
    m_nearValue = CameraManager::DefaultNearValue;
    m_farValue = manager ? manager->getDefaultFarValue() : 100.0f;
    // The manager's default far distance can itself be too short, so it is checked against the new
    // near value as well.
    if (m_farValue <= m_nearValue)
        m_farValue = 100.0f;
}

// ---- cloning

void CameraObject::copySettingsTo(CameraObject* copy) const
{
    copy->m_boundingBox = m_boundingBox;
    copy->m_priorityLevel = m_priorityLevel;
    copy->m_cameraTargetMode = m_cameraTargetMode;
    copy->m_cameraMode = m_cameraMode;
    copy->m_focalOffset = m_focalOffset;
    copy->m_shoulderOffset = m_shoulderOffset;
    copy->m_distance = m_distance;
    copy->m_useDefaultFarValue = m_useDefaultFarValue;
    copy->m_farValue = m_farValue;
    copy->m_useDefaultNearValue = m_useDefaultNearValue;
    copy->m_nearValue = m_nearValue;
    copy->m_disableDamping = m_disableDamping;
    copy->m_blendWeight = m_blendWeight;
    copy->m_clampBounds = m_clampBounds;
    copy->m_clampMin = m_clampMin;
    copy->m_clampMax = m_clampMax;
    copy->m_clipObjects = m_clipObjects;
    copy->m_disablePlayerControl = m_disablePlayerControl;
    // The copy built its handlers in its constructor, from its own initial modes. They are
    // replaced only after the modes have been copied, since ensureHandlers chooses by those
    // numbers.
    copy->m_modeHandler.reset();
    copy->m_targetHandler.reset();
    copy->ensureHandlers();
}

scene::ISceneNode* CameraObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](CameraObject& copy) { copySettingsTo(&copy); });
}
