// The player's movement, falling, landing, footsteps, camera shakes and rumble: what it
// changes of the character it is built on.

#include "gameplay/PlayerObject.h"

#include "animators/AnimatorUtils.h"
#include "animators/Easing.h"
#include "animators/TimedAnimator.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterMotor.h"
#include "core/RunState.h"
#include "gameplay/PlayerServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "objects/PickRay.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// The player's prints fade quickly: one second, then the fade.
constexpr float kFootprintLifetime = 1.0f;

// Surface sounds wait for the level to settle, as every character's do.
constexpr u32 kSurfaceSoundTicks = 3;
// A fall is probed for ground below once it has lasted this long, then at most this often.
constexpr float kLongFallAirTime = 0.5f;
constexpr float kProbeInterval = 0.25f;
constexpr float kProbeLength = 1000.0f;
// Ground further below than this makes the fall long.
constexpr float kLongFallDepth = 15.0f;
// The object the camera looks at during a scripted look-around: the body keeps its facing.
constexpr s32 kFacingLockTargetId = 1011;
// Landing effect objects of the prefab, by ground.
constexpr s32 kDustEffectId = 1004, kSplashEffectId = 1005, kSnowEffectId = 1006;
// Sound materials (the physics objects' SoundMaterial literals).
constexpr s32 kGrass = 1, kDirt = 2, kWater = 3, kSand = 4, kRock = 6, kSnow = 7;

// The landing shake's settings: set afresh each time a shake starts, read by its steps.
struct LandingShake
{
    s32 easeType = EASE_QUAD;
    s32 easeCurve = EASE_OUT;
    float dropAmplitude = 2.5f;
    float cameraAmplitude = 1.1f;
};
LandingShake g_landingShake;

// The landing shake's step, on whichever player is player 0 when it runs: a free function,
// so that an animator outliving the player that started it reaches no freed object.
void landingShakeStep(f32 progress)
{
    if (PlayerObject* player = runState().getPlayer(0))
        player->applyLandingShake(progress);
}

float envelope(float t, float rise, float fall)
{
    const float value = t <= rise ? t / rise : 1.0f - (t - rise) / fall;
    return core::clamp(value, 0.0f, 1.0f);
}

bool nearlyZero(const vector3df& v) { return v.equals(vector3df(0, 0, 0), 1e-6f); }

vector3df cameraFlatForward()
{
    if (CameraManager* camera = CameraManager::forPlayer(0))
        return camera->getForwardFlat();
    return vector3df(0, 0, 0);
}

} // namespace

PlayerObjectWalkingState* PlayerObjectWalkingState::getInstance()
{
    static PlayerObjectWalkingState instance;
    return &instance;
}

StateInterface* PlayerObject::getPlayerWalkingState() const { return PlayerObjectWalkingState::getInstance(); }

// ---- walking speed and input ----------------------------------------------------------------

float PlayerObject::getWalkSpeed() const
{
    const float pace = m_longFall ? 1.0f : m_sprintDecay * m_speedMultiplier;
    return CharacterObject::getWalkSpeed() * pace * m_scopeFactor * m_smoothedHeightFactor;
}

float PlayerObject::getWalkForwardInput() { return m_burning ? 1.0f : CharacterObject::getWalkForwardInput(); }

float PlayerObject::getWalkBackwardInput() { return m_burning ? 0.0f : CharacterObject::getWalkBackwardInput(); }

// A sprinting player moves at full deflection whatever the stick says: forward and side are
// normalised together.
float PlayerObject::getForwardInput()
{
    const float forward = m_burning ? 1.0f : CharacterObject::getForwardInput();
    if (m_speedMultiplier > 1.0f) {
        const float length = std::sqrt(forward * forward + CharacterObject::getSideInput() * CharacterObject::getSideInput());
        if (length != 0.0f)
            return forward / length;
    }
    return forward;
}

float PlayerObject::getSideInput()
{
    const float side = CharacterObject::getSideInput();
    if (m_speedMultiplier > 1.0f) {
        const float forward = CharacterObject::getForwardInput();
        const float length = std::sqrt(forward * forward + side * side);
        if (length != 0.0f)
            return side / length;
    }
    return side;
}

// The player looks along +Z of its rotation (the body takes the camera's horizontal angle).
vector3df PlayerObject::getForwardDirection()
{
    vector3df forward(0.0f, 0.0f, 1.0f);
    getAbsoluteTransformation().rotateVect(forward);
    return forward;
}

vector3df PlayerObject::getRightDirection()
{
    vector3df right(1.0f, 0.0f, 0.0f);
    getAbsoluteTransformation().rotateVect(right);
    return right;
}

// ---- facing ----------------------------------------------------------------------------------

// The body takes the horizontal angle of camera 0's flat forward direction at once; it never
// turns by the controller's own turn.
float PlayerObject::turnStep(vector3df& /*moveDirection*/, vector3df& /*wantedUp*/)
{
    if (auto* camera = dynamic_cast<CameraObject*>(m_cameraObject.get()))
        if (SceneObject* target = camera->getOverrideTarget(); target && target->getID() == kFacingLockTargetId)
            return 1.0f;
    const vector3df forward = cameraFlatForward();
    if (!nearlyZero(forward)) {
        setWorldRotation(vector3df(0.0f, forward.getHorizontalAngle().Y, 0.0f));
        updateAbsolutePosition();
    }
    return 1.0f;
}

// ---- jump lock-out ---------------------------------------------------------------------------

void PlayerObject::renewJumpLockout()
{
    bool held = false;
    if (InputManager* input = InputManager::getInstance()) {
        const InputContextQueries& queries = input->getContextQueries();
        held = queries.isGameBlocked && queries.isGameBlocked();
        held = held || (queries.isLevelLoading && queries.isLevelLoading());
    }
    if (held || (m_actionMap && !m_actionMap->isActionAllowed(InputActionMap::JUMP)))
        m_jumpLockout = 1.0f;
}

void PlayerObject::countDownJumpLockout(float frameDelta)
{
    if (m_jumpLockout > 0.0f)
        m_jumpLockout = std::max(0.0f, m_jumpLockout - frameDelta);
}

// ---- long falls ------------------------------------------------------------------------------

void PlayerObject::updateFall()
{
    const bool wasLong = m_longFall;
    endFall();
    const CharacterMotor& motor = getMotor();
    // Knocked into the air by a push: long from the start.
    if (motor.impulseKind == 1 && motor.airTime > 0.0f)
        m_longFall = true;
    if (motor.airTime > kLongFallAirTime && !m_longFall && motor.airTime - m_lastProbeTime > kProbeInterval) {
        m_lastProbeTime = motor.airTime;
        const vector3df foot = getFootPosition();
        PickRay ray;
        ray.start = foot;
        ray.end = foot - vector3df(0.0f, kProbeLength, 0.0f);
        ray.ignore = this;
        PickHit hit;
        if (!ray.cast(hit) || hit.position.getDistanceFrom(foot) > kLongFallDepth)
            m_longFall = true;
    }
    if (m_longFall && !wasLong) {
        m_fallSound = playSurfaceSound("Falling", getAbsolutePosition(), true);
        if (m_fallSound.isValid()
            && std::find(m_sustainedSounds.begin(), m_sustainedSounds.end(), m_fallSound) == m_sustainedSounds.end())
            m_sustainedSounds.push_back(m_fallSound);
    }
}

void PlayerObject::endFall()
{
    const CharacterMotor& motor = getMotor();
    if (motor.airTime > kLongFallAirTime)
        return;
    // A flight begun by a push is long from its start: it ends when the player is down again,
    // not in its first half second (which would cut its sound after one tick).
    if (motor.airborne && motor.impulseKind == 1 && motor.airTime > 0.0f)
        return;
    if (m_longFall && m_fallSound.isValid()) {
        std::erase(m_sustainedSounds, m_fallSound);
        if (SoundManager* sound = SoundManager::getInstance())
            sound->stopEvent(m_fallSound, true);
        m_fallSound = snd::EventInstance();
    }
    m_longFall = false;
    m_lastProbeTime = 0.0f;
}

// ---- landing and surface sounds --------------------------------------------------------------

void PlayerObject::playLandingSound()
{
    if (WaypointObject::getLevelTicks() < kSurfaceSoundTicks)
        return;
    const vector3df foot = getFootPosition();
    if (!m_longFall) {
        playSurfaceSound("JumpLand", foot, true);
        return;
    }
    s32 effectId = -1;
    switch (getGroundMaterial()) {
    case kGrass:
    case kDirt:
    case kSand:
    case kRock: effectId = kDustEffectId; break;
    case kWater: effectId = kSplashEffectId; break;
    case kSnow: effectId = kSnowEffectId; break;
    default: break;
    }
    if (effectId != -1)
        if (SceneObject* effect = findPrefabObject(effectId, 0)) {
            // Shown again, the effect starts over.
            effect->setVisible(false);
            effect->setVisible(true);
        }
    playSurfaceSound("FallThud", foot, true);
}

snd::EventInstance PlayerObject::playSurfaceSound(const c8* soundName, const vector3df& position, bool withMaterial)
{
    if (m_muteFoley)
        return {};
    return CharacterObject::playSurfaceSound(soundName, position, withMaterial);
}

void PlayerObject::playFootstepSound(s32 foot, const vector3df& position, const vector3df& groundNormal, bool force)
{
    ++m_footstepCounter;
    if (foot == 2)
        foot = (m_footstepCounter & 1) ? 1 : 0;
    if (groundTakesFootprints()) {
        const vector3df forward = cameraFlatForward();
        const float angle = forward.getHorizontalAngle().Y;
        vector3df at = position;
        if (!getMeshNode()) {
            const vector3df side = groundNormal.crossProduct(forward) * 2.0f;
            at += foot == 1 ? -side : side;
        }
        const c8* texture = getFootstepDecalPath().empty() ? kFootprintTexture : getFootstepDecalPath().c_str();
        const float size = getFootstepDecalPath().empty() ? kFootprintSize : getFootstepDecalScale();
        if (const PlayerServices& services = playerServices(); services.addDecal)
            services.addDecal(texture, at, groundNormal, vector3df(size, size, size), 360.0f - angle - 90.0f,
                              kFootprintLifetime);
    }
    if (m_speedMultiplier > 1.0f)
        rumble(0.1f, 0.1f, 0.05f);
    CharacterObject::playFootstepSound(foot, position, groundNormal, force);
}

// ---- landing shake ---------------------------------------------------------------------------

void PlayerObject::onLanded()
{
    SceneObject* shakeNode = m_shakeNode.get();
    if (!m_longFall || !shakeNode || findNodeAnimatorById(shakeNode, kLandingShakeAnimatorId))
        return;
    g_landingShake = LandingShake();
    const float speed = getLinearVelocity().getLength();
    if (!(speed > 50.0f || getMotor().airTime > 1.0f))
        return;
    g_landingShake.dropAmplitude = core::clamp(speed / 30.0f, 0.0f, 3.0f);
    const float duration = 0.2f * core::clamp(speed / 45.0f, 0.93333334f, 1.4f);
    if (TimedAnimator* shake = addTimedAnimator(shakeNode, duration, kLandingShakeAnimatorId))
        shake->progressed.addHandler(Callback<f32>(&landingShakeStep));
    rumble(0.6f, 0.6f, 0.15f);
    CharacterObject::playFootstepSound(1, getFootPosition(), vector3df(0.0f, 1.0f, 0.0f), false);
}

void PlayerObject::applyLandingShake(float progress)
{
    const float t = core::clamp(progress, 0.0f, 1.0f);
    const float a = applyEasing(envelope(t, 0.3f, 0.7f), g_landingShake.easeType, g_landingShake.easeCurve);
    const float b = applyEasing(envelope(t, 0.25f, 0.45f), g_landingShake.easeType, g_landingShake.easeCurve);
    if (SceneObject* shakeNode = m_shakeNode.get())
        shakeNode->setPosition(vector3df(0.0f, -g_landingShake.dropAmplitude * a, 0.0f));
    if (CameraManager* camera = CameraManager::forPlayer(0))
        camera->setPositionOffset(vector3df(0.0f, -g_landingShake.cameraAmplitude * b, 0.0f));
}

// ---- pushes, shakes and rumble ---------------------------------------------------------------

void PlayerObject::applyForce(const vector3df& force, const vector3df& torque, int forceMode, int torqueMode,
                              bool persistent, bool liftLimit)
{
    CharacterObject::applyForce(force, torque, forceMode, torqueMode, persistent, liftLimit);
    m_pushedThisTick = true;
    shakeCamera(force.getLength() * (forceMode == 2 ? 0.01f : 0.0003f), true);
}

void PlayerObject::shakeCamera(float strength, bool markShaken)
{
    const float s = core::clamp(strength, 0.0f, 2.0f);
    rumble(s, s, 0.3f * s);
    if (CameraManager* camera = CameraManager::forPlayer(0))
        camera->setShake(0.5f * s, 0.5f * s);
    if (markShaken)
        m_crouchRefresh = true;
}

void PlayerObject::rumble(float left, float right, float duration, float fade)
{
    if (m_actionMap && !m_rumbleBlocked)
        m_actionMap->setRumble(left, right, duration, fade);
}

void PlayerObject::queueRumble(const RumbleRequest* request)
{
    if (m_actionMap && !m_rumbleBlocked && request)
        m_actionMap->queueRumble(*request);
}

void PlayerObject::onTagAdded(s32 tagId)
{
    CharacterObject::onTagAdded(tagId);
    if (tagId == m_frozenTag.get("Frozen"))
        rumble(0.7f, 0.7f, 0.3f);
    else if (tagId == m_stickableTag.get("Stickable"))
        rumble(0.8f, 0.8f, 0.15f);
}

void PlayerObject::teleport(const vector3df& position)
{
    CharacterObject::teleport(position);
    removeTagId(m_frozenTag.get("Frozen"));
    removeTagId(m_onFireTag.get("OnFire"));
}

// ---- navigation ------------------------------------------------------------------------------

void PlayerObject::updateNavObstacle(bool add)
{
    if (!runState().runtimeActive)
        return;
    if (add && getMotor().airborne)
        return;
    for (NavMeshObject* mesh : NavMeshObject::allNavMeshes())
        mesh->updateObstacle(this, add);
}
