#include "physics/PhysicsObject.h"

#include "animators/AnimatorRoot.h"
#include "core/Random.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSoundHooks.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/SceneLog.h"

#include <ISceneManager.h>
#include <ITexture.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using namespace physics_object_detail;

namespace {
// Before any level there is a floor well below the usual ground.
float g_respawnFloor = -300.0f;
constexpr float IgnoredFloor = -10000.0f;
// A collision sound never tells a speed above this.
constexpr float MaxSoundVelocity = 320.0f;
constexpr irr::s32 DefaultSoundMaterial = 10;
} // namespace

PhysicsSoundHooks& physicsSoundHooks()
{
    static PhysicsSoundHooks hooks;
    return hooks;
}

void PhysicsObject::setRespawnFloor(float height) { g_respawnFloor = height; }

float PhysicsObject::respawnFloor() { return g_respawnFloor; }

core::vector3df PhysicsObject::getWorldCenterOfMass() const
{
    if (m_actor) {
        core::vector3df centre;
        if (px::PxRigidDynamic* body = getRigidDynamic())
            centre = convertVec3(body->getCMassLocalPose().p);
        getAbsoluteTransformation().transformVect(centre);
        return centre;
    }
    if (scene::ISceneNode* meshNode = getMeshNode())
        return meshNode->getTransformedBoundingBox().getCenter();
    return getAbsolutePosition();
}

px::PxShape* PhysicsObject::getFirstShape() const
{
    px::PxRigidDynamic* body = getRigidDynamic();
    return body && body->getNbShapes() > 0 ? body->shapes()[0] : nullptr;
}

bool PhysicsObject::isPickable() const { return m_isPickable && IsVisible && m_resetTimer < 0.0f; }

void PhysicsObject::playCollisionSound(SceneObject* other, const CollisionInfo& info)
{
    const float speed = info.strength;
    if (!m_actor || m_sound.colEvent.empty() || !getRigidDynamic() || speed == 0.0f || !std::isfinite(speed))
        return;
    // The heavier free body of a pair makes the sound; a light one landing on it stays quiet.
    auto* otherObject = dynamic_cast<PhysicsObject*>(other);
    if (otherObject && otherObject->getRigidDynamic() && !otherObject->isCharacter()
        && otherObject->getMass() > getMass())
        return;
    if (!(speed > 1.0f) || m_collisionSoundCooldown != 0.0f)
        return;
    PhysicsSoundRequest request;
    request.event = m_sound.colEvent.c_str();
    request.position = getAbsolutePosition();
    request.velocity = std::min(std::max(speed, 0.0f), MaxSoundVelocity);
    // Without another object only the object's own override can name the surface.
    if (m_sound.materialOverride != 0)
        request.material = m_sound.materialOverride;
    else if (otherObject)
        request.material = otherObject->getSoundMaterial(0);
    if (physicsSoundHooks().playOneShot)
        physicsSoundHooks().playOneShot(request);
    m_collisionSoundCooldown = randomFloatBetween(0.1f, 0.2f);
}

void PhysicsObject::playDynamicSound()
{
    if (m_sound.onDynamicEvent.empty())
        return;
    PhysicsSoundRequest request;
    request.event = m_sound.onDynamicEvent.c_str();
    request.position = getAbsolutePosition();
    if (physicsSoundHooks().playOneShot)
        physicsSoundHooks().playOneShot(request);
    m_collisionSoundCooldown = randomFloatBetween(0.1f, 0.2f);
}

void PhysicsObject::updateGameplay(float frameDelta)
{
    if (!(frameDelta >= 0.0f) || !std::isfinite(frameDelta))
        frameDelta = 0.0f;
    m_collisionSoundCooldown =
        m_collisionSoundCooldown > 0.0f ? std::max(m_collisionSoundCooldown - frameDelta, 0.0f) : 0.0f;
    updateResetRules(frameDelta);
}

void PhysicsObject::storeResetPose()
{
    ResetSettings& r = m_reset;
    // A respawn pose read from a checkpoint save is the one to go back to; a rebuild would
    // otherwise lose it.
    if (r.checkpointPoseLoaded)
        return;
    updateAbsolutePosition();
    if (m_actor && m_ignoreParentTransform)
        r.checkpointRotation = pxQuatToRotation(m_actor->getGlobalPose().q);
    else if (m_actor)
        r.checkpointRotation = getAbsoluteTransformation().getRotationDegrees();
    else
        r.checkpointRotation = getRotation();
    if (!r.overridePosition.equals(core::vector3df(), 0.000001f))
        r.checkpointPosition = r.overridePosition;
    else if (m_actor && getPhysicsState() == PS_DYNAMIC)
        r.checkpointPosition = convertVec3(m_actor->getGlobalPose().p);
    else
        r.checkpointPosition = getAbsolutePosition();
    if (!r.overrideRotation.equals(core::vector3df(), 0.000001f))
        r.checkpointRotation = r.overrideRotation;
}

void PhysicsObject::setRespawnPosition(const core::vector3df& position)
{
    if (!acceptFiniteAttribute(this, "RespawnOverridePosition", position))
        return;
    m_reset.overridePosition = position;
    m_reset.checkpointPosition = position;
}

void PhysicsObject::setRespawnRotation(const core::vector3df& rotationDegrees)
{
    if (!acceptFiniteAttribute(this, "RespawnOverrideRotation", rotationDegrees))
        return;
    m_reset.overrideRotation = rotationDegrees;
    m_reset.checkpointRotation = rotationDegrees;
}

void PhysicsObject::updateResetRules(float frameDelta)
{
    ResetSettings& r = m_reset;
    if (!r.rulesEnabled || !isTrulyVisible())
        return;
    if (r.overridePosId.isSet() && !r.overridePosId.isNone())
        if (SceneObject* marker = resolveObjectReferenceQuiet(this, r.overridePosId, 0))
            r.checkpointPosition = marker->getAbsolutePosition();

    const core::vector3df position = getAbsolutePosition();
    bool fired = false;

    const bool belowFloor = g_respawnFloor > IgnoredFloor && position.Y < g_respawnFloor && hasSimulationShape();
    if ((r.ifHeight != RR_NO && position.Y < r.height) || belowFloor) {
        m_heightTimer += frameDelta;
        if (m_heightTimer > 1.0f) {
            m_heightTimer = 0.0f;
            fired = true;
        }
    } else {
        m_heightTimer = 0.0f;
    }

    // Only an object that left its spawn point goes back to it.
    if (r.ifDistFromSpawn != RR_NO && position.getDistanceFrom(r.checkpointPosition) > r.distanceFromSpawn)
        fired = true;

    if (r.ifPlayerCollide != RR_NO && m_playerCollided)
        fired = true;
    m_playerCollided = false;

    if (r.ifAtRest != RR_NO) {
        px::PxRigidDynamic* body = getRigidDynamic();
        const bool free = body && !body->isKinematic() && getPhysicsState() != PS_KINEMATIC;
        if (free && getLinearVelocity().equals(core::vector3df(), 0.0001f)) {
            if (position.getDistanceFrom(r.checkpointPosition) > std::sqrt(3.0f))
                m_restTimer += frameDelta;
            else
                m_restTimer = 0.0f;
            if (m_restTimer > r.secondsAtRest) {
                m_restTimer = 0.0f;
                fired = true;
            }
        }
    }

    if (m_graceTimer > 0.0f) {
        m_graceTimer -= frameDelta;
        return;
    }
    if (fired && m_resetTimer < 0.0f && getPhysicsState() == PS_DYNAMIC && !isCharacter()) {
        beginRespawn();
    } else if (m_resetTimer >= 0.0f) {
        m_resetTimer += frameDelta;
        if (m_resetTimer > 1.0f)
            resetObject();
    } else if (fired && isCharacter()) {
        resetObject();
    }
}

void PhysicsObject::beginRespawn()
{
    if (getPhysicsParent())
        return;
    if (getJointGroup().size() > 1) {
        resetObject();
        return;
    }
    if (m_resetTimer >= 0.0f)
        return;
    m_resetTimer = 0.0f;
}

void PhysicsObject::resetObject()
{
    ResetSettings& r = m_reset;
    m_resetTimer = -1.0f;
    if (r.overridePosId.isSet() && !r.overridePosId.isNone())
        if (SceneObject* marker = resolveObjectReferenceQuiet(this, r.overridePosId, 0)) {
            r.checkpointPosition = marker->getAbsolutePosition();
            r.checkpointRotation = marker->getAbsoluteTransformation().getRotationDegrees();
        }
    if (m_actor) {
        teleportRotation(r.checkpointRotation);
        teleport(r.checkpointPosition);
        if (px::PxRigidDynamic* body = getRigidDynamic(); body && !body->isKinematic()) {
            body->setLinearVelocity(px::PxVec3(0, 0, 0));
            body->setAngularVelocity(px::PxVec3(0, 0, 0));
            syncNodeFromBody();
        }
    } else {
        setWorldPosition(r.checkpointPosition);
        setWorldRotation(r.checkpointRotation);
    }
    updateAbsolutePosition();
    if (r.asKinematic && getPhysicsState() != PS_KINEMATIC)
        setKinematic(true, false);
}

bool PhysicsObject::isBlockedAbove(u16 queryFlags, PhysicsQueryFilter* filter, const core::vector3df& halfExtents)
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !physics->getScene() || !isFinite(halfExtents))
        return false;
    updateAbsolutePosition();
    const px::PxQuat rotation = rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees());
    const px::PxVec3 up = rotation.rotate(px::PxVec3(0, 1, 0));
    const px::PxVec3 centre = convertVec3(getAbsolutePosition()) + up * (halfExtents.Y + 0.2f);
    const bool unitTurn = rotation.isFinite() && std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.0f) < 0.01f;
    if (!centre.isFinite() || !unitTurn)
        return false;
    px::PxFilterData words;
    if (m_actor && m_actor->getNbShapes() > 0)
        words = m_actor->shapes()[0]->getQueryFilterData();
    const px::PxQueryFilterData filterData(words, px::PxQueryFlags(queryFlags));
    SceneObject* callersChoice = filter ? filter->ignoreObject : nullptr;
    if (filter && !callersChoice)
        filter->ignoreObject = this;
    px::PxOverlapHit hit;
    const bool blocked = physics->overlapAny(px::PxBoxGeometry(convertVec3(halfExtents)),
                                             px::PxTransform(centre, rotation), hit, filterData, filter);
    if (filter)
        filter->ignoreObject = callersChoice;
    return blocked;
}

void PhysicsObject::applyPendingAnimator()
{
    if (m_pendingAnimatorId == -1)
        return;
    for (scene::ISceneNodeAnimator* animator : getAnimators())
        if (auto* own = dynamic_cast<AnimatorRoot*>(animator); own && own->getID() == m_pendingAnimatorId)
            own->setEnabled(true);
    m_pendingAnimatorId = -1;
}

s32 PhysicsObject::getSoundMaterial(int layer)
{
    constexpr s32 Dirt = 2, Rock = 6;
    const s32 entries[] = {m_sound.material1, m_sound.material2, m_sound.material3, m_sound.material4};
    if (layer < 0 || layer > 3)
        layer = 0;
    if (entries[layer] != DefaultSoundMaterial)
        return entries[layer];
    if (getMaterialCount() == 0 || layer >= static_cast<int>(video::MATERIAL_MAX_TEXTURES))
        return Dirt;
    video::ITexture* texture = getMaterial(0).getTexture(static_cast<u32>(layer));
    if (!texture)
        return Dirt;
    const int surface = physicsSoundHooks().surfaceMaterial
                            ? physicsSoundHooks().surfaceMaterial(texture->getName().getPath().c_str())
                            : -1;
    return surface < 0 ? Rock : surface;
}
