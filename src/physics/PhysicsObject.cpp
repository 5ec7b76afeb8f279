#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"

#include <IAttributes.h>

#include <cmath>
#include <utility>

using namespace irr;

const c8* const physicsStateLiterals[] = {"Static", "Kinematic", "Dynamic", nullptr};
const c8* const boundTypeLiterals[] = {"Box",  "Sphere", "Cylinder", "Capsule", "Convex",
                                       "Mesh", "Cloth",  "None",     nullptr};

namespace {

PhysicsManager* g_objectPhysics = nullptr;

bool runMode() { return runState().runtimeActive; }

// Filter word bits of the collide switches (word1).
constexpr px::PxU32 kCharactersCantPushBit = 1024;

bool isZero(const core::vector3df& v) { return v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f; }

} // namespace

void setObjectPhysicsManager(PhysicsManager* manager) { g_objectPhysics = manager; }
PhysicsManager* objectPhysicsManager() { return g_objectPhysics; }

scene::ISceneNode* createPhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new PhysicsObject(parent, manager, -1);
}

void registerPhysicsTypes(PhysicsManager* manager)
{
    setObjectPhysicsManager(manager);
    registerSceneObjectClass(SOT_PHYSICS, &createPhysicsObject);
    physicsServices().dispatchContact = [](SceneObject* object, SceneObject* other, const CollisionInfo& info) {
        if (auto* physicsObject = dynamic_cast<PhysicsObject*>(object))
            physicsObject->dispatchContactEvent(other, info);
    };
}

PhysicsObject::PhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId), m_userData(std::make_unique<PhysicsUserData>(this))
{
    // A new object is static until its attributes say otherwise.
    m_userData->physicsState = PS_STATIC;
    m_userData->requestedState = PS_STATIC;
}

PhysicsObject::~PhysicsObject() { releaseActor(); }

const PropertyTable& PhysicsObject::properties()
{
    using S = PhysicsObject;
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("BoundType", &S::getBoundType, &S::setBoundType).enumeration(boundTypeLiterals);
        t.add("Height", &S::getHeight, &S::setHeight);
        t.add("Radius", &S::getRadius, &S::setRadius);
        t.add("BoxExtents", &S::getBoxExtents, &S::setBoxExtents);
        t.add("PhysicsState", &S::getPhysicsState, &S::setPhysicsState).enumeration(physicsStateLiterals);
        t.add("Mass", &S::m_mass, &S::setMass);
        t.add("Friction", &S::m_friction, &S::setFriction);
        t.add("Restitution", &S::m_restitution, &S::setRestitution);
        t.add("LinearDamping", &S::m_linearDamping, &S::setLinearDamping);
        t.add("AngularDamping", &S::m_angularDamping, &S::setAngularDamping);
        t.add("MaxAngularVelocity", &S::m_maxAngularVelocity, &S::setMaxAngularVelocity);
        t.add("DisableGravity", &S::m_disableGravity);
        t.add("LocalOffset", &S::m_localOffset, &S::setLocalOffset);
        t.add("CollideOnlyPlayer", &S::m_collideOnlyPlayer, &S::setCollideOnlyPlayer);
        t.add("CollideOnlyTriggers", &S::m_collideOnlyTriggers, &S::setCollideOnlyTriggers);
        t.add("IgnorePlayerCollision", &S::m_ignorePlayerCollision, &S::setIgnorePlayerCollision);
        t.add("IgnoreRaycastCollision", &S::m_ignoreRaycastCollision);
        t.add("RaycastOnlyCollision", &S::m_raycastOnlyCollision, &S::setRaycastOnlyCollision);
        t.add("CharactersCantPush", &S::m_charactersCantPush);
        t.add("TurnDynamicOnTouch", &S::m_turnDynamicOnTouch);
        t.add("TouchForceRequired", &S::m_touchForceRequired);
        t.add("TouchByPlayerOnly", &S::m_touchByPlayerOnly);
    });
    return table;
}

scene::ISceneNode* PhysicsObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new PhysicsObject(newParent, newManager, -1);
    copy->cloneMembers(this, newManager);
    copy->m_boundType = m_boundType;
    copy->m_mass = m_mass;
    copy->m_friction = m_friction;
    copy->m_restitution = m_restitution;
    copy->m_radius = m_radius;
    copy->m_height = m_height;
    copy->m_linearDamping = m_linearDamping;
    copy->m_angularDamping = m_angularDamping;
    copy->m_maxAngularVelocity = m_maxAngularVelocity;
    copy->m_boxExtents = m_boxExtents;
    copy->m_localOffset = m_localOffset;
    copy->m_disableGravity = m_disableGravity;
    copy->m_collideOnlyPlayer = m_collideOnlyPlayer;
    copy->m_collideOnlyTriggers = m_collideOnlyTriggers;
    copy->m_ignorePlayerCollision = m_ignorePlayerCollision;
    copy->m_ignoreRaycastCollision = m_ignoreRaycastCollision;
    copy->m_raycastOnlyCollision = m_raycastOnlyCollision;
    copy->m_charactersCantPush = m_charactersCantPush;
    copy->m_turnDynamicOnTouch = m_turnDynamicOnTouch;
    copy->m_touchForceRequired = m_touchForceRequired;
    copy->m_touchByPlayerOnly = m_touchByPlayerOnly;
    copy->m_userData->physicsState = m_userData->physicsState;
    copy->m_userData->requestedState = m_userData->requestedState;
    copy->rebuildPhysicsBody();
    copy->drop();
    return copy;
}

void PhysicsObject::OnAnimate(u32 timeMs)
{
    if (runMode()) {
        PhysicsManager* physics = objectPhysicsManager();
        physicsTick(physics ? physics->getLastFrameDelta() : 0.0f);
    }
    SceneObject::OnAnimate(timeMs);
}

// ---- attributes ------------------------------------------------------------------------------

bool PhysicsObject::acceptFinite(const c8* attribute, float value) const
{
    if (std::isfinite(value))
        return true;
    core::stringc text("ERROR: PhysicsObject ");
    text += getSceneNodeLabel(const_cast<PhysicsObject*>(this), true);
    text += ": attribute \"";
    text += attribute;
    text += "\" is not a finite number; the old value stands.";
    logWithObject(text.c_str(), const_cast<PhysicsObject*>(this), false, ELL_ERROR);
    return false;
}

bool PhysicsObject::acceptFinite(const c8* attribute, const core::vector3df& value) const
{
    const bool finite = std::isfinite(value.X) && std::isfinite(value.Y) && std::isfinite(value.Z);
    return acceptFinite(attribute, finite ? 0.0f : NAN);
}

void PhysicsObject::setBoundType(BoundType type)
{
    if (type >= BT_BOX && type <= BT_NONE)
        m_boundType = type;
}

PhysicsState PhysicsObject::getPhysicsState() const { return static_cast<PhysicsState>(m_userData->physicsState); }

void PhysicsObject::setPhysicsState(PhysicsState state)
{
    if (state < PS_STATIC || state > PS_DYNAMIC)
        return;
    if (getRigidDynamic() && state == PS_KINEMATIC)
        setKinematic(true, true);
    else if (getRigidDynamic() && state == PS_DYNAMIC)
        setKinematic(false, false);
    m_userData->physicsState = state;
    m_userData->requestedState = state;
}

void PhysicsObject::setRadius(f32 radius)
{
    if (acceptFinite("Radius", radius))
        m_radius = radius;
}

void PhysicsObject::setHeight(f32 height)
{
    if (acceptFinite("Height", height))
        m_height = height;
}

void PhysicsObject::setBoxExtents(const core::vector3df& extents)
{
    if (acceptFinite("BoxExtents", extents))
        m_boxExtents = extents;
}

void PhysicsObject::setMass(f32 mass)
{
    if (!acceptFinite("Mass", mass))
        return;
    m_mass = mass;
    if (PhysicsManager* physics = objectPhysicsManager(); physics && !m_readingAttributes)
        if (px::PxRigidDynamic* body = getRigidDynamic())
            physics->setMass(body, m_mass > 0.0f ? m_mass : 1.0f);
}

void PhysicsObject::setFriction(f32 friction)
{
    if (!acceptFinite("Friction", friction))
        return;
    m_friction = friction;
    if (PhysicsManager* physics = objectPhysicsManager(); physics && m_actor && !m_readingAttributes)
        physics->setActorMaterial(m_actor, this, m_friction, m_restitution);
}

void PhysicsObject::setRestitution(f32 restitution)
{
    if (!acceptFinite("Restitution", restitution))
        return;
    m_restitution = restitution;
    if (PhysicsManager* physics = objectPhysicsManager(); physics && m_actor && !m_readingAttributes)
        physics->setActorMaterial(m_actor, this, m_friction, m_restitution);
}

void PhysicsObject::setLinearDamping(f32 damping)
{
    if (!acceptFinite("LinearDamping", damping) || damping == m_linearDamping)
        return;
    m_linearDamping = damping;
    applyBodySettings();
}

void PhysicsObject::setAngularDamping(f32 damping)
{
    if (!acceptFinite("AngularDamping", damping) || damping == m_angularDamping)
        return;
    m_angularDamping = damping;
    applyBodySettings();
}

void PhysicsObject::setMaxAngularVelocity(f32 velocity)
{
    if (!acceptFinite("MaxAngularVelocity", velocity) || velocity == m_maxAngularVelocity)
        return;
    m_maxAngularVelocity = velocity;
    applyBodySettings();
}

void PhysicsObject::setLocalOffset(const core::vector3df& offset)
{
    if (acceptFinite("LocalOffset", offset))
        m_localOffset = offset;
}

void PhysicsObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    // In run mode the pose goes last (serializeAttributes), after the body's settings.
    if (runMode()) {
        if (!forEditor) {
            filter.skip("Position");
            filter.skip("Rotation");
        }
        filter.skip("Scale");
    }
    if (m_boundType != BT_CYLINDER && m_boundType != BT_CAPSULE)
        filter.skip("Height");
    if (m_boundType != BT_SPHERE && m_boundType != BT_CYLINDER && m_boundType != BT_CAPSULE)
        filter.skip("Radius");
    if (m_boundType != BT_BOX)
        filter.skip("BoxExtents");
    if (m_boundType == BT_NONE) {
        for (const c8* name : {"PhysicsState", "Mass", "Friction", "Restitution", "LinearDamping", "AngularDamping",
                               "MaxAngularVelocity", "DisableGravity", "LocalOffset"})
            filter.skip(name);
    }
    if (!forEditor) {
        if (m_restitution == 0.0f)
            filter.skip("Restitution");
        if (m_linearDamping == 0.0f)
            filter.skip("LinearDamping");
        if (m_angularDamping == 0.0f)
            filter.skip("AngularDamping");
        if (m_maxAngularVelocity == 7.0f)
            filter.skip("MaxAngularVelocity");
        if (!m_disableGravity)
            filter.skip("DisableGravity");
        if (m_localOffset.getLengthSQ() == 0.0f)
            filter.skip("LocalOffset");
        for (const auto& [name, on] : {std::pair{"CollideOnlyPlayer", m_collideOnlyPlayer},
                                       std::pair{"CollideOnlyTriggers", m_collideOnlyTriggers},
                                       std::pair{"IgnorePlayerCollision", m_ignorePlayerCollision},
                                       std::pair{"IgnoreRaycastCollision", m_ignoreRaycastCollision},
                                       std::pair{"RaycastOnlyCollision", m_raycastOnlyCollision},
                                       std::pair{"CharactersCantPush", m_charactersCantPush}})
            if (!on)
                filter.skip(name);
    }
    if (m_boundType == BT_NONE || !m_turnDynamicOnTouch) {
        filter.skip("TouchForceRequired");
        filter.skip("TouchByPlayerOnly");
    }
    if (m_boundType == BT_NONE || (!forEditor && !m_turnDynamicOnTouch))
        filter.skip("TurnDynamicOnTouch");
    // The two player switches exclude each other; only the one that is on is written.
    if (m_ignorePlayerCollision)
        filter.skip("CollideOnlyPlayer");
    if (m_collideOnlyPlayer)
        filter.skip("IgnorePlayerCollision");
    if (m_boundType == BT_NONE)
        for (const c8* name : {"CollideOnlyTriggers", "IgnoreRaycastCollision", "RaycastOnlyCollision"})
            filter.skip(name);
}

void PhysicsObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    if (!runMode())
        return;
    if (!hasWriteFlag(options, io::EARWF_FOR_EDITOR)) {
        out->addVector3d("Position", getPosition());
        out->addVector3d("Rotation", getRotation());
    }
    out->addVector3d("Scale", getScale());
}

void PhysicsObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Switches a writer leaves out at their defaults must not keep an earlier value.
    m_ignorePlayerCollision = false;
    m_ignoreRaycastCollision = false;
    m_raycastOnlyCollision = false;
    m_readingAttributes = true;
    SceneObject::deserializeAttributes(in, options);
    m_readingAttributes = false;
    if (m_boundType == BT_MESH && getPhysicsState() != PS_STATIC) {
        core::stringc text("ERROR: Collision type mesh can only be used with static physics state. Attempted with: ");
        text += getSceneNodeLabel(this, true);
        logWithObject(text.c_str(), this, false, ELL_ERROR);
    }
    if (m_mass <= 0.0f)
        m_mass = 1.0f;
    rebuildPhysicsBody();
    syncNodeFromBody();
}

// ---- the body --------------------------------------------------------------------------------

px::PxRigidDynamic* PhysicsObject::getRigidDynamic() const
{
    if (!m_actor || m_actor->getType() != px::PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<px::PxRigidDynamic*>(m_actor);
}

void PhysicsObject::getShapeSize(float& radius, float& height) const
{
    radius = m_radius < 0.0f ? 0.0f : m_radius;
    height = m_height < 0.0f ? 0.0f : m_height;
    if (radius == 0.0f)
        radius = DefaultRadius;
    if (height == 0.0f)
        height = m_boundType == BT_CAPSULE ? DefaultHeight - 2.0f * radius : DefaultHeight;
}

void PhysicsObject::releaseActor()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (m_actor && physics)
        physics->releaseActor(m_actor, false, true);
    m_actor = nullptr;
}

void PhysicsObject::rebuildPhysicsBody()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!runMode() || !physics || !physics->getScene() || m_boundType == BT_NONE)
        return;
    updateAbsolutePosition();
    releaseActor();
    px::PxQuat rotation = rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees());
    // A rotation that is not a turn (a sheared or broken transform) stands the body upright.
    if (!rotation.isFinite() || std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.0f) >= 0.01f)
        rotation = px::PxQuat(0, 0, 0, 1);
    createCollisionShapes(rotation);
    if (!m_actor)
        return;
    m_actor->userData = m_userData.get();
    for (px::PxShape* shape : m_actor->shapes())
        shape->userData = m_userData.get();
    applyCollisionFilter();
    // The start of the body's first kinematic move.
    m_lastPosition = getAbsolutePosition();
    if (getPhysicsState() == PS_DYNAMIC) {
        // A free body moves in world space: the node keeps its absolute scale.
        updateAbsolutePosition();
        setScale(getAbsoluteTransformation().getScale());
    }
}

void PhysicsObject::createCollisionShapes(const px::PxQuat& rotation)
{
    PhysicsManager* physics = objectPhysicsManager();
    const px::PxTransform pose(convertVec3(getAbsolutePosition()), rotation);
    px::PxTransform localPose;
    const bool isStatic = getPhysicsState() == PS_STATIC;
    const bool kinematic = getPhysicsState() == PS_KINEMATIC;
    float radius = 0.0f, height = 0.0f;
    getShapeSize(radius, height);
    m_smallBody = false;
    switch (m_boundType) {
    case BT_BOX:
        m_actor = physics->createObjectBoxActor(pose, localPose, this, m_boxExtents, nullptr, m_mass, m_restitution,
                                                m_friction, isStatic, kinematic);
        if (!isZero(m_boxExtents)
            && (m_boxExtents.X < SmallExtent || m_boxExtents.Y < SmallExtent || m_boxExtents.Z < SmallExtent))
            m_smallBody = true;
        break;
    case BT_SPHERE:
        m_actor = physics->createActor(pose, localPose, radius, m_mass, m_restitution, m_friction, isStatic, kinematic);
        m_smallBody = m_radius != 0.0f && radius < SmallExtent * 0.5f;
        break;
    case BT_CAPSULE:
        m_actor = physics->createCapsuleActor(pose, localPose, radius, height, m_mass, m_restitution, m_friction,
                                              isStatic, kinematic);
        m_smallBody = m_radius != 0.0f && radius < SmallExtent * 0.5f;
        break;
    case BT_MESH:
        if (!isStatic) {
            core::stringc text("ERROR: Cannot have Mesh collision type without static physics state for object: ");
            text += getSceneNodeLabel(this, true);
            logWithObject(text.c_str(), this, false, ELL_ERROR);
        }
        break;
    default:
        // Cylinder, convex, mesh and cloth bodies need the object's meshes, which come later.
        break;
    }
    if (!m_actor || isZero(m_localOffset))
        return;
    for (px::PxShape* shape : m_actor->shapes()) {
        px::PxTransform shapePose = shape->getLocalPose();
        shapePose.p = shapePose.p + convertVec3(m_localOffset);
        shape->setLocalPose(shapePose);
    }
}

void PhysicsObject::setCollideOnlyPlayer(bool on)
{
    if (on != m_collideOnlyPlayer) {
        m_collideOnlyPlayer = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setCollideOnlyTriggers(bool on)
{
    if (on != m_collideOnlyTriggers) {
        m_collideOnlyTriggers = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setIgnorePlayerCollision(bool on)
{
    if (on != m_ignorePlayerCollision) {
        m_ignorePlayerCollision = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setRaycastOnlyCollision(bool on)
{
    if (on != m_raycastOnlyCollision) {
        m_raycastOnlyCollision = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::applyCollisionFilter()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!m_actor || !physics || m_readingAttributes)
        return;
    const bool isStatic = getPhysicsState() == PS_STATIC;
    px::PxU32 word0 = 0, word1 = 0;
    if (m_raycastOnlyCollision) {
        word0 = 0;
        word1 = 0;
    } else if (m_collideOnlyPlayer) {
        word0 = 16;
        word1 = 264;
    } else if (m_collideOnlyTriggers) {
        word0 = 512;
        word1 = 8;
    } else if (m_ignorePlayerCollision) {
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 141 : 143;
    } else {
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 397 : 399;
    }
    if (getRigidDynamic() && m_charactersCantPush)
        word1 |= kCharactersCantPushBit;
    physics->setActorFilterData(m_actor, word0, word1);
    applyBodySettings();
}

void PhysicsObject::applyBodySettings()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    body->setLinearDamping(m_linearDamping);
    body->setAngularDamping(m_angularDamping);
    body->setMaxAngularVelocity(m_maxAngularVelocity);
    body->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, m_disableGravity);
}

void PhysicsObject::syncNodeFromBody()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || body->isKinematic())
        return;
    m_lastPosition = getAbsolutePosition();
    PhysicsManager::applyActorPoseToNode(this, body);
    updateAbsolutePosition();
}

// ---- motion ----------------------------------------------------------------------------------

void PhysicsObject::setKinematic(bool kinematic, bool atOnce)
{
    if (getPhysicsState() == PS_STATIC)
        return;
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    m_userData->physicsState = state;
    m_userData->requestedState = state;
    if (atOnce) {
        setDynamicState(kinematic);
        return;
    }
    m_pendingStateSwitch = 1;
}

void PhysicsObject::setDynamicState(bool kinematic)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || getPhysicsState() == PS_STATIC)
        return;
    const bool wasKinematic = body->isKinematic();
    if (!wasKinematic && !kinematic) {
        m_pendingStateSwitch = 0;
        m_zeroVelocityOnDynamic = false;
        return;
    }
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    m_userData->physicsState = state;
    m_userData->requestedState = state;
    const px::PxVec3 angular = body->getAngularVelocity();
    if (!kinematic) {
        // The body now leads: the node takes its pose in world space.
        updateAbsolutePosition();
        body->setGlobalPose(px::PxTransform(convertVec3(getAbsolutePosition()),
                                            rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees())));
    }
    body->setRigidBodyFlag(px::PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (!kinematic) {
        // The velocity of the last kinematic move; a frame delta of 0 gives none.
        PhysicsManager* physics = objectPhysicsManager();
        const float delta = physics ? physics->getLastFrameDelta() : 0.0f;
        px::PxVec3 linear(0, 0, 0);
        if (delta > 0.0f && std::isfinite(delta))
            linear = (body->getGlobalPose().p - convertVec3(m_lastPosition)) * (1.0f / delta);
        if (!linear.isFinite())
            linear = px::PxVec3(0, 0, 0);
        if (m_zeroVelocityOnDynamic) {
            body->setLinearVelocity(px::PxVec3(0, 0, 0));
            body->setAngularVelocity(px::PxVec3(0, 0, 0));
        } else {
            // Without a frame delta there is no last move to measure: the body starts still
            // rather than with whatever the kinematic motion left on it.
            if (linear.magnitudeSquared() > 0.0f || !(delta > 0.0f))
                body->setLinearVelocity(linear);
            if (angular.magnitudeSquared() > 0.0f && angular.isFinite())
                body->setAngularVelocity(angular);
        }
        if (m_pendingForce.getLengthSQ() > 0.0f) {
            if (PhysicsManager* manager = objectPhysicsManager())
                manager->queueForce(convertVec3(m_pendingForce * 0.5f), 0, body, false);
            m_pendingForce = core::vector3df();
        }
        syncNodeFromBody();
        body->wakeUp();
    }
    m_pendingStateSwitch = 0;
    m_zeroVelocityOnDynamic = false;
}

void PhysicsObject::physicsTick(float frameDelta)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    if (m_pendingStateSwitch == 1)
        setDynamicState(m_userData->requestedState == PS_KINEMATIC);
    else if (m_pendingStateSwitch > 0)
        --m_pendingStateSwitch;
    if (getPhysicsState() != PS_KINEMATIC) {
        syncNodeFromBody();
    } else if (body->isKinematic()) {
        // A kinematic body follows its node; where it was is the start of its next move.
        m_lastPosition = convertVec3(body->getGlobalPose().p);
        updateAbsolutePosition();
        PhysicsManager* physics = objectPhysicsManager();
        const core::vector3df rotation =
            getScale().X == 0.0f ? core::vector3df() : getAbsoluteTransformation().getRotationDegrees();
        if (physics)
            physics->setKinematicTarget(body, getAbsolutePosition(), rotation);
    }
    if (getPhysicsState() != PS_DYNAMIC || body->isKinematic() || body->isSleeping())
        return;
    if (std::isfinite(frameDelta))
        m_speedLimitTimer -= frameDelta;
    const px::PxVec3 velocity = body->getLinearVelocity();
    const float speed = velocity.magnitude();
    float limit = 0.0f;
    if (m_smallBody && speed > SmallBodySpeedLimit)
        limit = SmallBodySpeedLimit;
    else if (speed > SpeedLimit && m_speedLimitTimer <= 0.0f)
        limit = SpeedLimit;
    if (limit > 0.0f && std::isfinite(speed)) {
        body->clearForce(px::PxForceMode::eFORCE);
        body->clearForce(px::PxForceMode::eIMPULSE);
        body->setLinearVelocity(velocity * (limit * SpeedLimitMargin / speed));
    }
}

// ---- contacts --------------------------------------------------------------------------------

void PhysicsObject::dispatchContactEvent(SceneObject* other, const CollisionInfo& info)
{
    if (m_contactCallback)
        m_contactCallback(this, other, info);
    if (info.touching)
        onCollision(other, info);
}

void PhysicsObject::onCollision(SceneObject* other, const CollisionInfo& info)
{
    if (!m_actor)
        return;
    const float impact = info.strength;
    if (!std::isfinite(impact))
        return;
    auto* otherObject = dynamic_cast<PhysicsObject*>(other);
    const bool forceFinite = std::isfinite(info.force.X) && std::isfinite(info.force.Y) && std::isfinite(info.force.Z);
    const core::vector3df push = forceFinite ? -info.force : core::vector3df();
    if (m_turnDynamicOnTouch && getPhysicsState() == PS_KINEMATIC && impact >= m_touchForceRequired
        && (!m_touchByPlayerOnly || !other) && isTrulyVisible()) {
        setKinematic(false, false);
        m_pendingForce = push;
    } else if (otherObject && otherObject->m_turnDynamicOnTouch && otherObject->getPhysicsState() == PS_KINEMATIC
               && !otherObject->m_touchByPlayerOnly && impact >= otherObject->m_touchForceRequired
               && isTrulyVisible()) {
        otherObject->setKinematic(false, false);
        otherObject->m_pendingForce = push;
    }
}
