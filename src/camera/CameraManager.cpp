/*
 * Chooses the camera a player looks through and moves the main camera node to its view. pushCamera
 * and popCamera keep a stack ordered by priority; a new front goes to setCamera, which puts a
 * CameraBlend at the head of the chain. update evaluates that chain, adds look-around, shake and
 * offset and writes the result to the node, or returns to the default camera when there is no
 * current one. onLevelLoading has to make the node first, since update does nothing without it.
 * The free camera, when on, takes the place of the blend.
 */
#include "camera/CameraManager.h"

#include "camera/CameraClipFilter.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "camera/CameraUtil.h"
#include "camera/FlyCameraAnimator.h"
#include "camera/ManualCameraObject.h"
#include "core/DeviceAccess.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <quaternion.h>

#include <algorithm>
#include <climits>

using namespace irr;
using namespace camera_util;

namespace {

// A local static exists from its first use, so a manager can register however early it is made.
// The pointers are not owned: the constructor adds one and the destructor takes it out.
std::vector<CameraManager*>& managers()
{
    static std::vector<CameraManager*> list;
    return list;
}

scene::ISceneManager* sceneManager()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? sceneManagerOf(device) : nullptr;
}

// Compares axis by axis, not by distance: with a tolerance of 0.1, points 0.09 apart on each axis
// match although they lie about 0.16 apart.
bool withinOnEveryAxis(const core::vector3df& a, const core::vector3df& b, f32 tolerance)
{
    return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance && std::fabs(a.Z - b.Z) <= tolerance;
}

constexpr float kFarFreeCamera = 10000.0f;

} // namespace

// A height of zero, as before the screen size is known, gives 1 instead of a division by zero;
// 1920 by 1080 gives about 1.78.
float getScreenAspectRatio()
{
    const RunState& state = runState();
    return state.screenHeight > 0 ? static_cast<float>(state.screenWidth) / static_cast<float>(state.screenHeight)
                                  : 1.0f;
}

CameraManager::CameraManager(int playerIndex) : m_playerIndex(playerIndex)
{
    if (Settings* settings = Settings::getInstance()) {
        // A key that is missing leaves the member at its initial value.
        if (settings->hasKey("Graphics_vFOV"))
            m_defaultFov = static_cast<float>(settings->getInt("Graphics_vFOV"));
        if (settings->hasKey("Game_CameraShake"))
            m_cameraShakeLevel = settings->getInt("Game_CameraShake");
    }
    managers().push_back(this);
}

CameraManager::~CameraManager()
{
    // Taken off the list first, so that forPlayer can no longer find a manager that is going away.
    std::erase(managers(), this);
    // The nodes and the default camera belong to the scene; the blend chain and stack are ours.
    m_mainCameraNode = nullptr;
    m_debugCameraNode = nullptr;
    m_blendHead.reset();
    m_cameraStack.clear();
}

CameraManager* CameraManager::forPlayer(int playerIndex)
{
    for (CameraManager* manager : managers())
        if (manager->m_playerIndex == playerIndex)
            return manager;
    return nullptr;
}

// ---- life cycle

void CameraManager::onLevelLoading()
{
    // Lifted before m_inputManager is looked up again, so the release goes through the input
    // manager held so far.
    setFreeCameraGameplayBlock(false);
    m_debugCameraNode = nullptr;
    m_inputManager = InputManager::getInstance();
    m_cameraStack.clear();
    m_currentStackTrigger.set(nullptr);
    m_baseCamera.set(nullptr);
    // The filter is one for the whole program, so this empties it for the other managers as well.
    cameraClipFilter().clear();

    scene::ISceneManager* smgr = sceneManager();
    m_mainCameraNode = nullptr;
    if (smgr) {
        m_mainCameraNode =
            smgr->addCameraSceneNode(nullptr, core::vector3df(0, 40, 0), core::vector3df(0, 0, 0), -1, true);
        m_mainCameraNode->setName("MainCamera");
        m_mainCameraNode->setIsDebugObject(true);
        m_mainCameraNode->setAspectRatio(getScreenAspectRatio());
        m_mainCameraNode->setFarValue(m_defaultFarValue);
        m_mainCameraNode->setNearValue(DefaultNearValue);

        auto* manual = new ManualCameraObject(this, smgr->getRootSceneNode(), smgr, 0, SOT_MANUAL_CAMERA);
        manual->setName("OverrideManualCam");
        // The lowest priority there is; updateLookAround raises it to INT_MAX when the player
        // takes the manual camera by key.
        manual->setPriorityLevel(INT_MIN);
        manual->drop(); // the scene graph keeps it
        m_defaultCamera.set(manual);
    } else {
        m_defaultCamera.reset();
    }

    m_cameraVelocity.set(0, 0, 0);
    m_lastCameraPosition.set(0, 0, 0);
    m_cameraSpeed = 1.0f;
    m_lookYaw = m_lookYawTarget = m_lookPitch = m_lookPitchTarget = 0.0f;
    m_shakeRemaining = 0.0f;
    m_freeCameraOn = false;
    m_cutsceneActive = false;
    m_blendHead.reset();
    // The first switch of a level cuts instead of blending from the placeholder view above.
    // updateBlend clears the flag once it has placed the node.
    m_instantPending = true;
    m_allowManualReturn = false;
}

void CameraManager::onLevelUnloading()
{
    // Free input ends with the level: its block on gameplay goes with it.
    setFreeCameraGameplayBlock(false);
    m_freeCameraOn = false;
    // Without this node update returns at once. The stack and the blend chain stay as they are
    // until onLevelLoading clears them.
    m_mainCameraNode = nullptr;
    m_debugCameraNode = nullptr;
}

void CameraManager::onGamePaused(bool paused)
{
    // Only the start of a pause matters: resuming does not bring the free camera back.
    if (!paused || !m_freeCameraOn)
        return;
    m_freeCameraOn = false;
    // toggleFreeCamera reads this input flag together with m_freeCameraOn to find its state; with
    // both off the next press starts its cycle from the beginning.
    if (m_debugCameraNode)
        m_debugCameraNode->setInputReceiverEnabled(false);
    setFreeCameraGameplayBlock(false);
    if (scene::ISceneManager* smgr = sceneManager(); smgr && m_mainCameraNode)
        smgr->setActiveCamera(m_mainCameraNode);
}

// ---- per frame

void CameraManager::update(float dt)
{
    if (!m_mainCameraNode || !runState().runtimeActive)
        return;
    // Done before the blend is looked at, so that the branches below meet no head whose camera has
    // gone.
    dropVanishedCameras();
    CameraClipFilter& filter = cameraClipFilter();
    // Targets go back to 1 here and the list is pruned at the end, so an object stays listed only
    // if its target was lowered in between.
    filter.restoreFades();
    // A gap of more than a second, such as a stall, counts as one frame of about a sixtieth, so
    // that it doesn't finish a blend or a shake in one step.
    if (dt > 1.0f)
        dt = 0.0167f;

    // Measured before this frame's placement, so it covers the move of the previous frame.
    // m_cameraVelocity is that displacement, not divided by time; only m_cameraSpeed is a rate:
    // 0.5 units in 0.02 s give 25.
    const core::vector3df position = m_mainCameraNode->getAbsolutePosition();
    m_cameraVelocity = position - m_lastCameraPosition;
    m_lastCameraPosition = position;
    // A frame without time has no speed (rather than an infinite one).
    m_cameraSpeed = dt > 0.0f ? static_cast<float>(m_cameraVelocity.getLength()) / dt : 0.0f;

    // Keys come before the choice below, so a toggle takes effect in the same frame.
    if (cameraServiceTrue(cameraServices().isDeveloperOverlayOn))
        handleFreeCameraKeys();

    // While the free camera is on the blend does not advance and the main node stays where it is.
    // The last branch only sets up the default camera's blend; the next update is the first to
    // show it.
    if (m_freeCameraOn)
        updateFreeCamera();
    else if (m_blendHead && m_blendHead->getCamera())
        updateBlend(dt);
    else
        resetToDefaultCamera();

    filter.pruneFadedObjects();

    // Runs after the placement, because in Irrlicht a camera node's render hands its view and
    // projection matrices to the driver.
    if (scene::ICameraSceneNode* active = getActiveCameraNode()) {
        IrrlichtDevice* device = getGameDevice();
        active->OnAnimate(device ? device->getTimer()->getTime() : 0);
        active->render();
    }
}

void CameraManager::dropVanishedCameras()
{
    // A camera that went while stacked leaves as if it had been popped.
    for (;;) {
        // The search starts over after each removal, as erasing invalidates the iterators and a
        // switch may have happened in between.
        auto gone = std::find_if(m_cameraStack.begin(), m_cameraStack.end(),
                                 [](const StackEntry& entry) { return !entry.camera.get(); });
        if (gone == m_cameraStack.end())
            break;
        const bool wasFront = gone == m_cameraStack.begin();
        // The camera's own transition speed went with it, so the duration of the current blend
        // stands in, as it does at the start of popCamera.
        const float speed = m_blendHead ? m_blendHead->positionDuration : 0.0f;
        m_cameraStack.erase(gone);
        if (wasFront && !m_cutsceneActive)
            switchToStackFront(speed);
    }
    // The current camera went: the next update falls back to the default camera.
    if (m_blendHead && !m_blendHead->getCamera())
        m_blendHead.reset();
}

void CameraManager::updateBlend(float dt)
{
    CameraObject* camera = m_blendHead->getCamera();
    // A camera with its own far value has it read again each frame, so changes to it show at once.
    // Otherwise the node keeps the value that setCamera gave it.
    f32 farValue = m_mainCameraNode->getFarValue();
    if (camera && !camera->getUseDefaultFarValue())
        farValue = camera->getFarValue();
    // The getters below use the weights set here, so the chain has to advance first.
    m_blendHead->advance(dt);
    core::vector3df position = m_blendHead->getPosition();
    core::vector3df lookPoint = m_blendHead->getTarget();
    const f32 fov = m_blendHead->getFov();
    updateLookAround(dt, lookPoint, position);
    // Shake moves the eye but not the look point, so it also turns the view a little.
    applyShake(dt, position);
    // The offset moves the eye only: the view keeps its direction.
    position += m_positionOffset;
    // Shifting the look point by the same amount as the eye is what keeps the direction.
    lookPoint += m_positionOffset;
    m_mainCameraNode->setPosition(position);
    // Irrlicht caches the absolute position; without this refresh, code that asks for it would get
    // the place of the last frame.
    m_mainCameraNode->updateAbsolutePosition();
    m_mainCameraNode->setTarget(lookPoint);
    m_mainCameraNode->updateAbsolutePosition();
    // The first placed view ends the cut of a new level; later switches may blend.
    m_instantPending = false;
    m_mainCameraNode->setFOV(fov);
    m_mainCameraNode->setFarValue(farValue);
}

// Turns the look point around the eye while the camera keys are held, or hands over to the manual
// camera if the current trigger allows it. It changes only the look point, and leaves it alone
// when there is no current camera or it is the default one.
void CameraManager::updateLookAround(float dt, core::vector3df& lookPoint, const core::vector3df& position)
{
    CameraObject* camera = getCurrentCameraObject();
    if (!camera || isDefaultCamera(camera))
        return;
    const bool disabled = camera->isPlayerControlDisabled();
    InputActionMap* map = getActionMap();
    auto down = [map](s32 action) { return map && map->isActionDownInGame(action); };

    if (m_allowManualReturn && !disabled) {
        bool wantsManual = false;
        // Any action from CAMERA_UP to CAMERA_ZOOM_OUT counts, so the loop relies on these values
        // standing next to each other in the enum.
        for (s32 action = InputActionMap::CAMERA_UP; action <= InputActionMap::CAMERA_ZOOM_OUT; ++action)
            wantsManual = wantsManual || down(action);
        if (wantsManual) {
            if (ManualCameraObject* manual = getDefaultCamera()) {
                static_cast<CameraObject*>(manual)->snap(1.0f);
                CameraTransition request;
                request.camera = manual;
                // Look points more than one unit apart blend, nearer ones cut, because a speed of
                // 0 makes both durations 0.
                request.speed = distanceToDefaultTargetSquared() > 1.0f ? 0.2f : 0.0f;
                manual->setPriorityLevel(INT_MAX);
                // The request has no trigger, so setCamera also clears m_allowManualReturn and
                // this branch rests until a trigger allows it again.
                setCamera(request);
            }
            // The view of this frame was worked out before the switch and is still shown; the new
            // blend first counts in the next update.
            return;
        }
    }

    // With opposite keys held, left wins over right and up over down.
    m_lookYawTarget = down(InputActionMap::CAMERA_LEFT) ? 1.0f : down(InputActionMap::CAMERA_RIGHT) ? -1.0f : 0.0f;
    m_lookPitchTarget = down(InputActionMap::CAMERA_UP) ? 1.0f : down(InputActionMap::CAMERA_DOWN) ? -1.0f : 0.0f;
    // Only the targets are zeroed, so a view already turned eases back instead of jumping.
    if (cameraServiceTrue(cameraServices().isLevelChanging) || disabled)
        m_lookYawTarget = m_lookPitchTarget = 0.0f;
    // Covers dt * 4 of the remaining way: at 0.0167 s a held key takes the value from 0 to about
    // 0.067, then to 0.129. The clamp catches long frames: at 0.5 s the factor is 2 and would
    // overshoot to 2.
    m_lookYaw = core::clamp(m_lookYaw + (m_lookYawTarget - m_lookYaw) * dt * 4.0f, -1.0f, 1.0f);
    m_lookPitch = core::clamp(m_lookPitch + (m_lookPitchTarget - m_lookPitch) * dt * 4.0f, -1.0f, 1.0f);
    if (std::fabs(m_lookYaw) < 1e-6f && std::fabs(m_lookPitch) < 1e-6f)
        return;

    // The vector from eye to look point is rotated, so its length stays the same.
    core::vector3df offset = lookPoint - position;
    const core::vector3df forward = normalised(offset);
    core::vector3df up = normalised(m_mainCameraNode->getUpVector());
    core::quaternion yaw;
    yaw.fromAngleAxis(m_lookYaw * LookAroundAngle, up);
    offset = yaw * offset;
    const core::vector3df horizontal = normalised(core::vector3df(0, 1, 0).crossProduct(forward));
    // Looking straight up or down leaves no horizontal axis, and the pitch is left out.
    if (horizontal.getLengthSQ() > 0.0f) {
        core::quaternion pitch;
        pitch.fromAngleAxis(m_lookPitch * LookAroundAngle, horizontal);
        offset = pitch * offset;
    }
    lookPoint = getActiveCameraNode()->getAbsolutePosition() + offset;
}

// Moves the eye toward a random point that changes every few hundredths of a second, and fades the
// movement out over the second half of the shake.
void CameraManager::applyShake(float dt, core::vector3df& position)
{
    if (m_shakeRemaining <= 0.0f)
        return;
    m_shakeTimer -= dt;
    if (m_shakeTimer < 0.0f) {
        core::vector3df angles(randomFloatBetween(0.0f, 360.0f), randomFloatBetween(0.0f, 360.0f),
                               randomFloatBetween(0.0f, 360.0f));
        const core::vector3df direction = angles.rotationToDirection(core::vector3df(0, 0, 1));
        // The reach grows with the length of the shake up to a limit: 0.5 s aims 1 unit away, and
        // 1.5 s or more aims 3 units away.
        m_shakeGoalOffset = direction * (2.0f * std::min(std::max(m_shakeDuration, 0.0f), 1.5f));
        m_shakeTimer = 0.04f;
    }
    // The factor is held to 1, so that a long frame lands on the goal rather than beyond it.
    m_shakeOffset += (m_shakeGoalOffset - m_shakeOffset) * core::clamp(dt * 8.0f, 0.0f, 1.0f);
    m_shakeRemaining -= dt;
    // A shake without a length has no envelope rather than a division by zero.
    const float envelope =
        m_shakeDuration > 0.0f ? core::clamp(2.0f * m_shakeRemaining / m_shakeDuration, 0.0f, 1.0f) : 0.0f;
    float level = 1.0f;
    // The setting is a choice, not a scale: 0 is off, 2 is half, 3 is a fifth, and any other
    // value, 1 included, is full strength.
    switch (m_cameraShakeLevel) {
    case 0: level = 0.0f; break;
    case 2: level = 0.5f; break;
    case 3: level = 0.2f; break;
    default: break;
    }
    // The envelope is 1 for the first half and then falls evenly to 0. With 1 s left of a 4 s
    // shake it is 0.5, and at setting 2 the eye moves by a quarter of the offset.
    position += m_shakeOffset * (envelope * level);
}

// Replaces a running shake instead of adding to it, while the current offset carries on. A length
// of zero or less stops it, since applyShake then returns at once.
void CameraManager::startShake(float seconds)
{
    m_shakeRemaining = seconds;
    m_shakeDuration = seconds;
}

// ---- switching

bool CameraManager::isDefaultCamera(const CameraObject* camera) const
{
    // A null camera is never the default one, even when there is no default camera.
    return camera && camera == static_cast<const CameraObject*>(getDefaultCamera());
}

ManualCameraObject* CameraManager::getDefaultCamera() const
{
    return static_cast<ManualCameraObject*>(m_defaultCamera.get());
}

// Compares look points, not eyes. Without a default camera or a main node it gives 0, which
// callers take as near enough to cut.
float CameraManager::distanceToDefaultTargetSquared() const
{
    ManualCameraObject* manual = getDefaultCamera();
    if (!manual || !m_mainCameraNode)
        return 0.0f;
    return static_cast<float>(m_mainCameraNode->getTarget().getDistanceFromSQ(manual->getTargetGoal()));
}

void CameraManager::requestCursor(bool open)
{
    if (m_inputManager && m_inputManager->getMouse())
        m_inputManager->getMouse()->requestCursor(open);
}

// Tells the outgoing camera, then the incoming one, measures how long the move should take from
// the main node as it still stands, and makes the new blend the head of the chain. A null camera
// only clears the chain, and the next update goes to the default camera.
void CameraManager::setCamera(CameraTransition request)
{
    CameraObject* current = m_blendHead ? m_blendHead->getCamera() : nullptr;
    // Asking for the camera that is current changes nothing: it stays active and keeps its
    // cursor capture.
    if (request.camera && request.camera == current)
        return;
    if (current) {
        current->onDeactivated(request);
        if (!request.keepCursor && current->followsPlayerLook())
            requestCursor(false);
    }
    CameraObject* camera = request.camera;
    if (!camera) {
        m_blendHead.reset();
        return;
    }

    if (request.sourceTrigger) {
        m_allowManualReturn = request.sourceTrigger->allowsManualCamera();
        // Leaving the manual camera for a trigger that forbids it takes back the INT_MAX priority
        // it got in updateLookAround.
        if (!m_allowManualReturn && isDefaultCamera(current))
            current->setPriorityLevel(INT_MIN);
    } else {
        m_allowManualReturn = false;
    }

    request.instant = m_instantPending;
    camera->onActivated(request);
    if (!request.keepCursor && camera->followsPlayerLook())
        requestCursor(true);

    auto blend = std::make_unique<CameraBlend>();
    // The running blend is kept behind the new one, which then starts from a view that is still
    // moving rather than a frozen one.
    if (m_blendHead)
        blend->older = std::move(m_blendHead);
    // The node is made before its pointer is read, as the durations and clip planes below depend
    // on it.
    camera->ensureCameraNode();
    scene::ICameraSceneNode* node = camera->getCameraNode();
    // When both look at nearly the same point, the view holds the new camera's target throughout
    // while the eye moves.
    if (m_mainCameraNode && node && withinOnEveryAxis(node->getTarget(), m_mainCameraNode->getTarget(), 0.1f))
        blend->blendTarget = false;
    // Each older entry runs twice as fast as the one in front of it, at 1, 2, 4 and so on, so
    // interrupted blends settle early.
    float multiplier = 1.0f;
    for (CameraBlend* entry = blend.get(); entry; entry = entry->older.get(), multiplier *= 2.0f)
        entry->speedMultiplier = multiplier;

    float positionDuration = 0.0f;
    float targetDuration = 0.0f;
    if (m_mainCameraNode && node) {
        f32 distance = node->getAbsolutePosition().getDistanceFrom(m_mainCameraNode->getAbsolutePosition());
        // Eyes at the same place still count as one unit apart, so a change of field of view gets
        // time to blend.
        if (distance == 0.0f)
            distance = 1.0f;
        // The speed scales time, so a larger value means a slower move: 10 units take 2 s at speed
        // 1 and 0.4 s at speed 0.2.
        positionDuration = distance * 0.2f * request.speed;
        const core::vector3df mainPosition = m_mainCameraNode->getPosition();
        // Points 5 units ahead of each eye stand for the two views, so the time depends on the
        // move and the turn, not on how far off the targets are. Opposite views from one place are
        // 10 units apart, which is 2 s at speed 1.
        const core::vector3df l1 = mainPosition + normalised(m_mainCameraNode->getTarget() - mainPosition) * 5.0f;
        const core::vector3df nodePosition = node->getAbsolutePosition();
        const core::vector3df l2 = nodePosition + normalised(node->getTarget() - nodePosition) * 5.0f;
        targetDuration = static_cast<float>(l2.getDistanceFrom(l1)) * 0.2f * request.speed;
    }
    // A negative override means none; zero forces a cut.
    if (request.overrideDuration >= 0.0f)
        positionDuration = targetDuration = request.overrideDuration;

    if (positionDuration == 0.0f || m_instantPending) {
        camera->snap(request.speed);
        positionDuration = 0.0f;
        m_lastCameraPosition = camera->getAbsolutePosition();
    }
    // Position and look are judged separately, so one can cut while the other blends.
    if (targetDuration == 0.0f || m_instantPending) {
        camera->snap(request.speed);
        targetDuration = 0.0f;
    }
    camera->setTransitionSpeed(request.speed);

    // The view on screen at the switch, used when there is no older entry or its camera goes
    // during the blend.
    if (m_mainCameraNode) {
        blend->startPosition = m_mainCameraNode->getPosition();
        blend->startTarget = m_mainCameraNode->getTarget();
        blend->startFov = m_mainCameraNode->getFOV();
    }
    blend->positionDuration = positionDuration;
    blend->targetDuration = targetDuration;
    blend->setCamera(camera);
    blend->sourceTrigger.set(request.sourceTrigger);
    // From here on getCurrentCameraObject returns the new camera. During onActivated it was still
    // the old one, and during snap there was none.
    m_blendHead = std::move(blend);

    if (m_mainCameraNode && node) {
        // The clip planes change at once and are not blended.
        const f32 farValue = camera->getUseDefaultFarValue() ? m_defaultFarValue : node->getFarValue();
        if (m_mainCameraNode->getFarValue() != farValue)
            m_mainCameraNode->setFarValue(farValue);
        const f32 nearValue = camera->getUseDefaultNearValue() ? DefaultNearValue : node->getNearValue();
        if (m_mainCameraNode->getNearValue() != nearValue)
            m_mainCameraNode->setNearValue(nearValue);
    }
}

// Puts a camera on the stack at its priority, and shows it only if it lands at the front. While a
// cutscene plays the stack still changes but the view doesn't.
void CameraManager::pushCamera(CameraObject* camera, CameraTrigger* trigger, float speed, bool crossfade)
{
    if (!camera)
        return;
    const bool cutscene = cameraServiceTrue(cameraServices().isCutscenePlaying);
    // Kept for a later popCamera; if the switch happens now, setCamera overwrites it with the
    // speed actually used.
    camera->setTransitionSpeed(speed);
    if (CameraTrigger* previous = m_currentStackTrigger.get(); trigger && previous) {
        // A speed set for this pair of triggers replaces the caller's; a negative one means the
        // pair has none.
        const float pairedSpeed = trigger->getTransitionSpeed(previous);
        if (pairedSpeed >= 0.0f)
            speed = pairedSpeed;
        if (trigger->getUseCrossfade(previous))
            crossfade = true;
    }
    CameraTransition request;
    request.camera = camera;
    request.sourceTrigger = trigger;
    request.speed = speed;
    request.crossfade = crossfade;

    StackEntry entry;
    entry.camera.set(camera);
    entry.sourceTrigger.set(trigger);
    if (m_cameraStack.empty()) {
        CameraObject* current = getCurrentCameraObject();
        // The first push remembers the camera to return to once the stack is empty. The default
        // camera is left out, because update returns to it anyway.
        m_baseCamera.set(current && current != camera && !isDefaultCamera(current) ? current : nullptr);
        m_cameraStack.push_back(entry);
        if (!cutscene)
            setCamera(request);
        m_currentStackTrigger.set(trigger);
        return;
    }
    // Goes in before the first entry whose priority is not higher, so among equals the newest is
    // in front: pushing 20 onto 30, 20, 10 gives 30, new 20, 20, 10.
    auto at = std::find_if(m_cameraStack.begin(), m_cameraStack.end(), [camera](const StackEntry& other) {
        auto* stacked = static_cast<CameraObject*>(other.camera.get());
        return stacked && stacked->getPriorityLevel() <= camera->getPriorityLevel();
    });
    const bool front = at == m_cameraStack.begin();
    m_cameraStack.insert(at, entry);
    if (front) {
        if (!cutscene)
            setCamera(request);
        // Noted even when a cutscene keeps the view, so the next pair of triggers is formed with
        // the one now in front.
        m_currentStackTrigger = m_cameraStack.front().sourceTrigger;
    }
}

// Removes one entry of the camera, the one nearest the front, so a camera pushed twice stays on
// the stack. The view changes only if the front entry went and no cutscene is active.
void CameraManager::popCamera(CameraObject* camera)
{
    float speed = m_blendHead ? m_blendHead->positionDuration : 0.0f;
    bool wasFront = false;
    if (!m_cameraStack.empty() && camera && m_cameraStack.front().camera.get() == camera) {
        speed = camera->getTransitionSpeed();
        wasFront = true;
    }
    auto at = std::find_if(m_cameraStack.begin(), m_cameraStack.end(),
                           [camera](const StackEntry& entry) { return entry.camera.get() == camera; });
    if (at == m_cameraStack.end())
        return;
    m_cameraStack.erase(at);
    if (wasFront && !m_cutsceneActive)
        switchToStackFront(speed);
}

// Shows whatever is now in front, or the remembered base camera once the stack is empty. The
// caller removes the old entry beforehand.
void CameraManager::switchToStackFront(float speed)
{
    if (m_cameraStack.empty()) {
        CameraTransition back;
        back.camera = static_cast<CameraObject*>(m_baseCamera.get());
        back.speed = speed;
        // The base serves once; the next push onto an empty stack records a new one.
        m_baseCamera.set(nullptr);
        setCamera(back); // without one, the next update returns to the default camera
        return;
    }
    StackEntry& front = m_cameraStack.front();
    CameraTransition request;
    request.camera = static_cast<CameraObject*>(front.camera.get());
    request.sourceTrigger = front.sourceTrigger.get();
    request.speed = speed;
    if (CameraTrigger* trigger = request.sourceTrigger) {
        CameraTrigger* previous = m_currentStackTrigger.get();
        const float pairedSpeed = trigger->getTransitionSpeed(previous);
        if (pairedSpeed >= 0.0f)
            request.speed = pairedSpeed;
        request.crossfade = trigger->getUseCrossfade(previous);
    }
    // Does nothing if that camera is already current, as when it was stacked twice; the trigger
    // below is still brought up to date.
    setCamera(request);
    m_currentStackTrigger = front.sourceTrigger;
}

void CameraManager::resetToDefaultCamera()
{
    ManualCameraObject* manual = getDefaultCamera();
    if (!manual)
        return;
    CameraTransition request;
    request.camera = manual;
    // Blends if the look points are more than one unit apart, otherwise cuts.
    request.speed = distanceToDefaultTargetSquared() > 1.0f ? 1.0f : 0.0f;
    request.skipHandover = true;
    manual->setPriorityLevel(INT_MIN);
    setCamera(request);
}

// ---- queries

scene::ICameraSceneNode* CameraManager::getActiveCameraNode() const
{
    // The free camera also counts as active while its input is locked.
    return m_freeCameraOn && m_debugCameraNode ? m_debugCameraNode : m_mainCameraNode;
}

// Leaves out untouched when there is no camera node.
void CameraManager::getPosition(core::vector3df& out) const
{
    if (scene::ICameraSceneNode* node = getActiveCameraNode())
        out = node->getAbsolutePosition();
}

core::vector3df CameraManager::getForward() const
{
    scene::ICameraSceneNode* node = getActiveCameraNode();
    return node ? normalised(node->getTarget() - node->getAbsolutePosition()) : core::vector3df();
}

core::vector3df CameraManager::getForwardFlat() const
{
    scene::ICameraSceneNode* node = getActiveCameraNode();
    if (!node)
        return {};
    core::vector3df forward = node->getTarget() - node->getAbsolutePosition();
    // Dropped before normalising, so a steep view still gives a direction of full length: (3, -5,
    // 4) becomes (0.6, 0, 0.8).
    forward.Y = 0.0f;
    return normalised(forward);
}

core::vector3df CameraManager::getUpVector() const
{
    // World up stands in for a missing node, so callers still get a usable axis.
    return m_mainCameraNode ? m_mainCameraNode->getUpVector() : core::vector3df(0, 1, 0);
}

core::vector3df CameraManager::getRight() const { return normalised(getForward().crossProduct(getUpVector())); }
core::vector3df CameraManager::getRightFlat() const { return normalised(getForwardFlat().crossProduct(getUpVector())); }

CameraObject* CameraManager::getCurrentCameraObject() const { return m_blendHead ? m_blendHead->getCamera() : nullptr; }

CameraTrigger* CameraManager::getCurrentCameraTrigger() const
{
    return m_blendHead ? m_blendHead->sourceTrigger.get() : nullptr;
}

float CameraManager::getCurrentShadowMapMultiplier() const
{
    CameraObject* camera = getCurrentCameraObject();
    return camera ? camera->getShadowMapMultiplier() : 1.0f;
}

bool CameraManager::currentCameraHasOverrideTarget() const
{
    CameraObject* camera = getCurrentCameraObject();
    return camera && camera->getOverrideTarget();
}

bool CameraManager::isBlending() const
{
    // Only the newest entry is asked. Its weights start at 0, so even a cut counts as blending
    // until the first advance.
    return m_blendHead && (m_blendHead->positionWeight < 1.0f || m_blendHead->targetWeight < 1.0f);
}

// Also makes the node the scene's active camera, not just a change of its shape.
void CameraManager::setAspectRatio(float ratio)
{
    scene::ICameraSceneNode* node = getActiveCameraNode();
    scene::ISceneManager* smgr = sceneManager();
    if (!node || !smgr)
        return;
    smgr->setActiveCamera(node);
    node->setAspectRatio(ratio);
}

// Front of the stack first, without the cameras that have gone; a camera pushed twice appears
// twice.
std::vector<CameraObject*> CameraManager::getStack() const
{
    std::vector<CameraObject*> cameras;
    for (const StackEntry& entry : m_cameraStack)
        if (entry.camera.get())
            cameras.push_back(static_cast<CameraObject*>(entry.camera.get()));
    return cameras;
}

InputActionMap* CameraManager::getActionMap() const
{
    // Before the first level load no input manager has been stored, so the current one is asked.
    InputManager* input = m_inputManager ? m_inputManager : InputManager::getInstance();
    return input ? input->getActionMap(0, m_playerIndex) : nullptr;
}

// ---- rays

bool CameraManager::castCameraRay(const core::vector3df& from, const core::vector3df& to, core::vector3df& hitPoint)
{
    // A ray caster that has been set replaces the physics completely, and the clip filter with it.
    if (m_rayCaster)
        return m_rayCaster(from, to, hitPoint);
    PhysicsManager* physics = objectPhysicsManager();
    const f32 distance = from.getDistanceFrom(to);
    // A ray without length has no direction and counts as a miss. On a miss of the physics ray
    // hitPoint keeps its old value.
    if (!physics || distance <= 0.0f)
        return false;
    const core::vector3df direction = (to - from) / distance;
    px::PxRaycastHit hit;
    const px::PxQueryFilterData data(px::PxQueryFlags(static_cast<px::PxU16>(15)));
    // Only the position is requested, so nothing else in the hit should be relied on.
    if (!physics->raycast(convertVec3(from), convertVec3(direction), distance, px::PxHitFlag::ePOSITION, hit, data,
                          &cameraClipFilter()))
        return false;
    hitPoint = convertVec3(hit.position);
    return true;
}

// Gives the caller the whole hit record instead of just a point, and goes to the physics even when
// m_rayCaster is set.
bool CameraManager::castClipRay(const core::vector3df& from, const core::vector3df& to, px::PxRaycastHit& hit)
{
    PhysicsManager* physics = objectPhysicsManager();
    const f32 distance = from.getDistanceFrom(to);
    if (!physics || distance <= 0.0f)
        return false;
    const core::vector3df direction = (to - from) / distance;
    const px::PxQueryFilterData data(px::PxQueryFlags(static_cast<px::PxU16>(7)));
    return physics->raycast(convertVec3(from), convertVec3(direction), distance, px::PxHitFlag::eDEFAULT, hit, data,
                            &cameraClipFilter());
}

// ---- the free camera

void CameraManager::setFreeCameraGameplayBlock(bool block)
{
    // Acts only on a change, so each place that ends the free camera can call it without checking
    // first.
    if (block == m_freeCameraGameplayBlocked)
        return;
    m_freeCameraGameplayBlocked = block;
    InputManager* input = m_inputManager ? m_inputManager : InputManager::getInstance();
    if (InputActionMap* map = input ? input->getActionMap(0, 0) : nullptr)
        map->setGameplayActionsBlocked(!block);
}

// Made at the first toggle and reused until a level load or unload forgets it.
void CameraManager::createDebugCamera()
{
    scene::ISceneManager* smgr = sceneManager();
    if (m_debugCameraNode || !smgr)
        return;
    scene::ICameraSceneNode* node = smgr->addCameraSceneNode(smgr->getRootSceneNode(), core::vector3df(0, 0, 0),
                                                             core::vector3df(0, 0, 100), -1, false);
    IrrlichtDevice* device = getGameDevice();
    auto* animator = new FlyCameraAnimator(device ? device->getCursorControl() : nullptr, 180.0f, 10.0f, 0.0f,
                                           FlyCameraAnimator::debugKeyMap(), true, false);
    node->addAnimator(animator);
    // The node holds its own reference, so the one from new is given up.
    animator->drop();
    node->setAspectRatio(getScreenAspectRatio());
    node->setFarValue(kFarFreeCamera);
    node->setNearValue(DefaultNearValue);
    node->setIsDebugObject(true);
    node->setName("DebugCamera");
    // Starts without input, which toggleFreeCamera reads together with m_freeCameraOn as the first
    // state of its cycle.
    node->setInputReceiverEnabled(false);
    m_debugCameraNode = node;
}

// Each press moves one step on: free camera with input, free camera with input locked, game
// camera. The state is the pair of m_freeCameraOn and the node's input flag, so both have to be
// changed together.
void CameraManager::toggleFreeCamera()
{
    createDebugCamera();
    scene::ISceneManager* smgr = sceneManager();
    if (!m_debugCameraNode || !smgr)
        return;
    const bool input = m_debugCameraNode->isInputReceiverEnabled();
    if (!m_freeCameraOn && !input) {
        setFreeCameraGameplayBlock(true);
        m_freeCameraOn = true;
        m_debugCameraNode->setInputReceiverEnabled(true);
        logMessage("Toggle Override to Free Cam");
    } else if (m_freeCameraOn && input) {
        setFreeCameraGameplayBlock(false);
        m_debugCameraNode->setInputReceiverEnabled(false);
        logMessage("Toggle Override to Free Cam - Input locked.");
    } else if (m_freeCameraOn) {
        m_freeCameraOn = false;
        if (m_mainCameraNode)
            smgr->setActiveCamera(m_mainCameraNode);
        logMessage("Toggle Override from Free Cam back to Game Cam.");
    } else {
        // Back to the free camera with its input (after End): it holds gameplay again.
        setFreeCameraGameplayBlock(true);
        m_freeCameraOn = true;
        // With the main camera active, updateFreeCamera finds the free one inactive and places it
        // anew at the game's view.
        if (m_mainCameraNode)
            smgr->setActiveCamera(m_mainCameraNode);
        logMessage("Toggle Override from Free Cam back to Game Cam.");
    }
}

void CameraManager::handleFreeCameraKeys()
{
    InputManager* input = m_inputManager ? m_inputManager : InputManager::getInstance();
    if (!input)
        return;
    if (input->wasKeyPressed(KEY_F9))
        toggleFreeCamera();
    // Leaves from either free state in one press. The node's input flag is not touched, and if it
    // is still on the toggle takes its last branch next time.
    if (input->wasKeyPressed(KEY_END) && m_freeCameraOn) {
        if (scene::ISceneManager* smgr = sceneManager(); smgr && m_mainCameraNode)
            smgr->setActiveCamera(m_mainCameraNode);
        logMessage("Toggle Override from Free Cam back to Game Cam.");
        m_freeCameraOn = false;
        setFreeCameraGameplayBlock(false);
    }
}

void CameraManager::updateFreeCamera()
{
    scene::ISceneManager* smgr = sceneManager();
    // Once the free camera is active nothing is done here. Otherwise each frame would pull it back
    // to the game's view and undo the input lock.
    if (!m_debugCameraNode || !smgr || !m_mainCameraNode || smgr->getActiveCamera() == m_debugCameraNode)
        return;
    const core::vector3df position = m_mainCameraNode->getAbsolutePosition();
    // Any point ahead gives the same direction; the distance only keeps the target clear of the
    // eye.
    const core::vector3df ahead = normalised(m_mainCameraNode->getTarget() - position) * 70.0f;
    smgr->setActiveCamera(m_debugCameraNode);
    m_debugCameraNode->setPosition(position);
    m_debugCameraNode->setFOV(m_mainCameraNode->getFOV());
    m_debugCameraNode->setTarget(position + ahead);
    m_debugCameraNode->setUpVector(core::vector3df(0, 1, 0));
    m_debugCameraNode->setInputReceiverEnabled(true);
}
