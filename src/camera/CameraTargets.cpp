/*
 * Works out, for each target mode, the point a camera looks at. The player and object handlers
 * take a world position from the camera services or an object reference and can mix it, by the
 * target ratio, with a point in front of the camera. The first-person handler works the other way
 * round: it turns one look direction, shared by its instances, by dialogue, input and fades, then
 * writes the result back as the camera's rotation. onActivated() and syncToPlayer() set that
 * direction up for the following update(), which reads it back from the rotation of the current
 * camera.
 */
#include "camera/CameraTargets.h"

#include "camera/CameraManager.h"
#include "camera/CameraModes.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "camera/CameraUtil.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TransformUtils.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "render/EffectHandler.h"

#include <ICameraSceneNode.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <aabbox3d.h>

#include <cmath>

using namespace irr;
using namespace camera_util;

namespace {

// Eases with zero slope at both ends; 0.25 gives 0.1875 - 0.03125 = 0.15625. Input outside 0 to 1
// is clamped, which callers use to hold the end values.
f32 smoothstep(f32 x)
{
    x = core::clamp(x, 0.0f, 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

u32 deviceTime()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? device->getTimer()->getTime() : 0;
}

bool isCurrentCamera(const CameraObject* camera)
{
    CameraManager* manager = CameraManager::forPlayer(0);
    return manager && manager->getCurrentCameraObject() == camera;
}

InputActionMap* playerMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

std::unique_ptr<CameraTargetHandler> createCameraTargetHandler(CameraTargetMode mode, CameraObject* camera)
{
    switch (mode) {
    case CTM_PLAYER: return std::make_unique<PlayerCameraTarget>(camera);
    case CTM_OBJECT_ID: return std::make_unique<ObjectIdCameraTarget>(camera);
    case CTM_FIRST_PERSON: return std::make_unique<FirstPersonCameraTarget>(camera);
    // A mode without a case of its own gets the default handler, so the result is never null.
    default: return std::make_unique<DefaultCameraTarget>(camera);
    }
}

// ---- Default

void DefaultCameraTarget::update(CameraObject* camera)
{
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!node)
        return;
    setGoalAndLook(node->getAbsolutePosition() + normalised(camera->getLookDirection()) * 10.0f);
    // In a running level the blend volume's own target replaces the point just set. The cast
    // yields null for another handler type, and the straight-ahead point then stands.
    if (runState().runtimeActive && camera->getCameraMode() == CM_BLEND_VOLUME)
        if (auto* blend = dynamic_cast<BlendVolumeCameraMode*>(camera->getModeHandler()))
            setGoalAndLook(blend->getBlendedTarget());
}

// ---- Player

void PlayerCameraTarget::update(CameraObject* camera)
{
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!node)
        return;
    if (!runState().runtimeActive) {
        if (camera->getCameraMode() == CM_FIXED_ANGLE) {
            setGoalAndLook(node->getAbsolutePosition() + forwardOf(camera->getAbsoluteRotation()) * 20.0f);
        } else {
            core::vector3df levelInfo;
            const CameraServices& services = cameraServices();
            // When no level info position is available, the look point keeps its previous value.
            if (services.getLevelInfoPosition && services.getLevelInfoPosition(levelInfo))
                m_lookPoint = levelInfo;
        }
        return;
    }
    SceneObject* player = cameraPlayer(0);
    if (!player)
        return;
    m_trackedObject.set(player);
    // The manager follows no object of its own, so a single player is followed directly.
    m_goal = player->getAbsolutePosition();
    const int players = cameraPlayerCount();
    EffectHandler* effects = cameraServices().effectHandler;
    // Players sharing one view are framed by the middle of their bounding box, not by their
    // average: players at X 0, 2 and 10 give 5, not 4. In split view the goal stays on player 0.
    if (players > 1 && !(effects && effects->isSplitView())) {
        core::aabbox3df box(player->getAbsolutePosition());
        for (int i = 1; i < players; ++i)
            box.addInternalPoint(cameraPlayer(i)->getAbsolutePosition());
        m_goal = box.getCenter();
    }
    // A ratio of 1 looks fully at the target, 0 straight along the current view. With the view
    // point at X 0, the player at X 8 and a ratio of 0.25, the goal is X 2.
    if (m_targetRatio != 1.0f)
        m_goal = (node->getAbsolutePosition() + camera->getLookDirection()) * (1.0f - m_targetRatio)
                 + m_goal * m_targetRatio;
    m_lookPoint = m_goal;
}

// ---- ObjectID

void ObjectIdCameraTarget::update(CameraObject* camera)
{
    // An empty reference leaves the goal and look point as they were.
    if (!m_objectRef.isSet() || m_objectRef.isNone())
        return;
    SceneObject* object = camera->resolveReference(m_objectRef, 0);
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!object || !node)
        return;
    m_trackedObject.set(object);
    m_goal = object->getAbsolutePosition();
    if (SceneObject* player = cameraPlayer(0); m_followPlayerBodyY && player)
        m_goal.Y = player->getAbsolutePosition().Y;
    // The same mix as for the player, except that the other end lies 20 units from the camera
    // along the object's forward axis, not the camera's.
    if (m_targetRatio != 1.0f)
        m_goal =
            (node->getAbsolutePosition() + forwardOf(object->getAbsoluteRotation()) * 20.0f) * (1.0f - m_targetRatio)
            + m_goal * m_targetRatio;
    // The step is the gap still left, so damping covers a fraction of it on each call. With a
    // factor of 0.2 and a gap of 10 along X, the look point advances 2, then 1.6. A height gap of
    // 1 advances 0.02, because both reductions multiply. Disabling damping does not switch off the
    // height reduction.
    core::vector3df step = m_goal - m_lookPoint;
    // Small height changes are followed ten times slower, so that the view does not bob.
    if (camera->getCameraMode() != CM_THIRD_PERSON && std::fabs(step.Y) < 2.0f)
        step.Y *= 0.1f;
    if (!camera->isDampingDisabled())
        step *= camera->getDampingFactor();
    m_lookPoint += step;
}

void ObjectIdCameraTarget::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    writeIds(out, "ObjectID", m_objectRef.getText());
    if (m_camera->getCameraMode() != CM_OBJECT_LOCK)
        out->addFloat("TargetRatio", m_targetRatio);
    out->addBool("FollowPlayerBodyY", m_followPlayerBodyY);
}

void ObjectIdCameraTarget::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CameraTargetHandler::deserializeAttributes(in, options);
    // A missing attribute keeps the current setting.
    if (in->existsAttribute("FollowPlayerBodyY"))
        m_followPlayerBodyY = in->getAttributeAsBool("FollowPlayerBodyY");
}

// ---- First Person

core::vector3df& FirstPersonCameraTarget::sharedLookDirection()
{
    static core::vector3df direction(0, 0, 1);
    return direction;
}

bool& FirstPersonCameraTarget::firstActivation()
{
    static bool first = true;
    return first;
}

FirstPersonCameraTarget::FirstPersonCameraTarget(CameraObject* camera) : CameraTargetHandler(camera)
{
    // The flag is shared, so creating a handler makes the next activation of whichever
    // first-person camera comes first start from that camera's own rotation.
    firstActivation() = true;
}

void FirstPersonCameraTarget::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("RotateSpeed", m_rotateSpeed);
}

void FirstPersonCameraTarget::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CameraTargetHandler::deserializeAttributes(in, options);
    if (in->existsAttribute("RotateSpeed"))
        m_rotateSpeed = in->getAttributeAsFloat("RotateSpeed");
}

// Chooses where the view starts. A first activation or skipHandover takes the camera's own
// rotation. Otherwise, without crossfade, the manager's present forward direction is carried over
// and the camera is turned to match, so the view does not jump. With crossfade neither is changed
// here.
void FirstPersonCameraTarget::onActivated(const CameraTransition& request)
{
    core::vector3df& shared = sharedLookDirection();
    if (firstActivation() || request.skipHandover) {
        shared = forwardOf(m_camera->getAbsoluteRotation());
        firstActivation() = false;
    } else if (!request.crossfade) {
        if (CameraManager* manager = CameraManager::forPlayer(0))
            shared = normalised(manager->getForward());
        setGoalAndLook(m_camera->getAbsolutePosition() + shared * 10.0f);
        m_camera->setWorldRotation(shared.getHorizontalAngle());
        // update() reads the absolute rotation back, so it has to be refreshed after the turn.
        m_camera->updateAbsolutePosition();
    }
    m_activationFade = m_activationFadeTime;
}

void FirstPersonCameraTarget::syncToPlayer(SceneObject* player, float value)
{
    core::vector3df& shared = sharedLookDirection();
    // Starts a half-second blend away from the old direction, which must be captured before the
    // player's rotation overwrites it below. A blend already under way is not restarted. A
    // non-zero value starts one when no resume fade is left, a negative value even during that
    // fade.
    if (((m_resumeFade < 0.0f && value != 0.0f) || value < 0.0f) && m_syncTransition < 0.0f) {
        m_syncDirection = m_focusStartDirection = normalised(shared);
        m_syncTransition = 0.5f;
    }
    if (player) {
        // The player's transform is brought up to date before its rotation is read, and the
        // camera's before its position is used.
        player->updateAbsolutePosition();
        m_camera->animateTransform(deviceTime());
        m_camera->updateAbsolutePosition();
        shared = normalised(forwardOf(player->getAbsoluteRotation()));
    }
    setGoalAndLook(m_camera->getAbsolutePosition() + shared * 10.0f);
    m_camera->setWorldRotation(shared.getHorizontalAngle());
    m_resumeFade = m_resumeFadeTime;
}

void FirstPersonCameraTarget::turnTowardsDialogue(CameraObject* camera, float dt)
{
    core::vector3df& shared = sharedLookDirection();
    core::vector3df focus;
    const CameraServices& services = cameraServices();
    // A focus point at the exact origin counts as no focus.
    const bool hasFocus =
        services.getDialogueFocusPoint && services.getDialogueFocusPoint(focus) && focus != core::vector3df(0, 0, 0);
    if (!hasFocus) {
        m_focusProgress = 0.0f;
        return;
    }
    const core::vector3df toFocus = normalised(focus - camera->getAbsolutePosition());
    // Progress 0 marks a new turn. The start direction is then held fixed while progress runs,
    // because the easing needs a constant origin.
    if (m_focusProgress == 0.0f) {
        m_focusStartDirection = shared;
        m_focusPlayerValue = services.getPlayerFocusValue ? std::fabs(services.getPlayerFocusValue(0)) : 0.0f;
    }
    auto angleBetween = [](core::vector3df a, core::vector3df b) {
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
        // hence the clamp.
        a.normalize();
        b.normalize();
        return static_cast<f32>(std::acos(core::clamp(static_cast<f64>(a.dotProduct(b)), -1.0, 1.0))
                                * core::RADTODEG64);
    };
    const f32 angle = angleBetween(toFocus, m_focusStartDirection);
    // A turn begins only when the focus is more than 6 degrees off, and ends within 1 degree of
    // it. The gap between the two limits stops small movements of the focus from restarting it.
    if (angle > 6.0f && angleBetween(toFocus, shared) > 1.0f) {
        const bool fast = m_focusPlayerValue != 0.0f;
        // Plans for 50 degrees a second: 90 degrees take 1.8 seconds. A turn of 20 degrees would
        // take 0.4, which the slower variant raises to 0.75.
        const f32 duration = core::clamp(angle / 50.0f, fast ? 0.4f : 0.75f, 3.0f);
        const f32 p = m_focusProgress;
        // The fast curve does most of its turning early: at half progress it has covered 0.875 of
        // the way, smoothstep 0.5.
        const f32 eased = fast ? (p - 1.0f) * (p - 1.0f) * (p - 1.0f) + 1.0f : smoothstep(p);
        shared = slerpDirection(m_focusStartDirection, toFocus, eased);
        m_focusProgress = core::clamp(m_focusProgress + dt / duration, 0.0f, 1.0f);
    } else {
        m_focusProgress = 0.0f;
    }
}

core::vector2df FirstPersonCameraTarget::lookInput(CameraObject* camera, bool current, float dt)
{
    core::vector2df input(0, 0);
    InputActionMap* map = playerMap();
    const CameraServices& services = cameraServices();
    if (map && current && !cameraServiceTrue(services.isGameBlocked))
        map->getLookInput(input, false);
    // Input grows from nothing to full strength as the fade runs out; with 0.5 of 2 seconds left
    // it counts 0.75.
    if (m_activationFade > 0.0f) {
        input *= 1.0f - m_activationFade / m_activationFadeTime;
        m_activationFade -= dt;
    }
    // The resume fade waits until the sync blend has finished.
    if (m_resumeFade > 0.0f && m_syncTransition < 0.0f) {
        input *= 1.0f - m_resumeFade / m_resumeFadeTime;
        m_resumeFade -= dt;
    }
    const f32 multiplier = services.getPlayerLookMultiplier ? services.getPlayerLookMultiplier(0) : 1.0f;
    input *= camera->getLookSensitivity() * multiplier;

    core::vector2df pull = camera->getLookPull();
    // Only the pull's direction matters, since it is normalised. Input along it is scaled by 0.8,
    // sideways by 0.55 and against it by 0.3. With no input the view drifts along the pull at 0.8
    // per second.
    if (pull.X != 0.0f || pull.Y != 0.0f) {
        pull.normalize();
        const f32 length = static_cast<f32>(input.getLength());
        if (length > 0.0f) {
            // Input along the pull weighs more: w grows from 0 (against) to 1 (along).
            const f32 agreement = static_cast<f32>(input.dotProduct(pull)) / length;
            const f32 w = core::clamp(0.5f * (agreement + 1.0f), 0.0f, 1.0f);
            input *= 0.3f + 0.5f * w;
        } else {
            input = pull * ((0.3f + 0.5f) * dt);
        }
    }
    return input;
}

void FirstPersonCameraTarget::updateZoom(CameraObject* camera, float dt)
{
    InputActionMap* map = playerMap();
    const bool zooming = camera->isZoomAllowed() && map && map->isActionDown(InputActionMap::FPS_CAMERA_ZOOM);
    const f32 before = m_zoomBlend;
    // The blend moves by 3 per second, so zooming fully in or out takes a third of a second. From
    // a base of 60, a half-way blend gives a field of view of 50.
    m_zoomBlend = core::clamp(m_zoomBlend + dt * (zooming ? 1.0f : -1.0f) * 3.0f, 0.0f, 1.0f);
    const f32 w = smoothstep(m_zoomBlend);
    if (w != 0.0f) {
        const f32 base = CameraObject::getManagerDefaultFov();
        camera->setUseDefaultFov(false);
        camera->setFov(base + (40.0f - base) * w);
    } else if (before != 0.0f) {
        // Runs once, when the blend gets back to 0, so an idle zoom does not touch the field of
        // view.
        camera->setUseDefaultFov(true);
    }
}

void FirstPersonCameraTarget::update(CameraObject* camera)
{
    scene::ICameraSceneNode* node = camera->getCameraNode();
    if (!node)
        return;
    if (!runState().runtimeActive) {
        setGoalAndLook(node->getAbsolutePosition() + camera->getLookDirection());
        return;
    }
    const f32 dt = frameDelta();
    m_lastTime = deviceTime();
    core::vector3df& shared = sharedLookDirection();
    const bool current = isCurrentCamera(camera);
    if (current) {
        // The current camera starts from its own rotation, so turns made elsewhere are kept. Other
        // cameras go on from the shared direction.
        shared = forwardOf(camera->getAbsoluteRotation());
        InputActionMap* map = playerMap();
        // While this action is disabled the fade is held at its start, so look input returns
        // gradually afterwards.
        if (map && !map->isActionEnabled(InputActionMap::FPS_CAMERA_UP))
            m_resumeFade = m_resumeFadeTime;
    }
    // Must come before the angles are taken, so that input adds to the dialogue turn.
    turnTowardsDialogue(camera, dt);

    core::vector3df angles = shared.getHorizontalAngle();
    const core::vector2df input = lookInput(camera, current, dt);
    // The rotate speed caps the turn per update and does not scale the input: at speed 1, a yaw
    // input of 40 turns 15 degrees.
    angles.X += core::clamp(input.X, -30.0f * m_rotateSpeed, 30.0f * m_rotateSpeed);
    angles.Y += core::clamp(input.Y, -15.0f * m_rotateSpeed, 15.0f * m_rotateSpeed);
    // Keep the pitch in its band: down to 60 degrees, up to 70.
    angles.X = std::fmod(angles.X, 360.0f);
    // fmod keeps the sign, so -80 becomes 280 here and is then raised to 290, which is 70 degrees
    // up. A pitch of 75 is cut to 60.
    if (angles.X < 0.0f)
        angles.X += 360.0f;
    if (std::fabs(angles.X - 180.0f) < 0.000001f)
        angles.X = 0.0f;
    else if (angles.X > m_maxPitch && angles.X <= 180.0f)
        angles.X = m_maxPitch;
    else if (angles.X > 180.0f && angles.X < 270.0f + m_minPitchMargin)
        angles.X = 270.0f + m_minPitchMargin;

    core::vector3df direction =
        m_keepLevel ? core::vector3df(0, angles.Y, 0).rotationToDirection(core::vector3df(0, 0, 1))
                    : core::vector3df(angles.X, angles.Y, 0).rotationToDirection(core::vector3df(0, 0, 1));
    direction.normalize();
    // A negative timer means no blend. From 0.5 seconds the weight of the old direction falls from
    // 1 to 0, passing 0.5 at 0.25 seconds.
    if (m_syncTransition >= 0.0f) {
        const f32 w = smoothstep(2.0f * m_syncTransition);
        direction = normalised(direction + (m_syncDirection - direction) * w);
        m_syncTransition -= dt;
    }
    shared = direction;
    setGoalAndLook(node->getAbsolutePosition() + direction * 10.0f);
    camera->setWorldRotation(direction.getHorizontalAngle());
    // Without this refresh the next update() would start from the old rotation and lose this turn.
    camera->updateAbsolutePosition();
    updateZoom(camera, dt);
}
