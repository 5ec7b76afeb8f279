#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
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
using namespace physics_object_detail;

const c8* const physicsStateLiterals[] = {"Static", "Kinematic", "Dynamic", nullptr};
const c8* const boundTypeLiterals[] = {"Box",  "Sphere", "Cylinder", "Capsule", "Convex",
                                       "Mesh", "Cloth",  "None",     nullptr};

namespace {

PhysicsManager* g_objectPhysics = nullptr;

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
        t.add("PhysicsParentID", &S::getPhysicsParentId, &S::setPhysicsParentId);
        t.add("IsCollidable", &S::m_isCollidable, &S::setIsCollidable);
        t.add("CollideIDsTags", &S::getCollideIDsTags, &S::setCollideIDsTags);
        t.add("CollideMode", &S::getCollideMode, &S::setCollideMode).enumeration(collideModeLiterals);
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
    // A clone in a running level stands on its own: no physics parent of the original's.
    if (!runMode())
        copy->m_physicsParentId = m_physicsParentId;
    copy->m_collideMode = m_collideMode;
    copy->setCollideIDsTags(m_collideIdsTags.c_str());
    copy->setCollidable(m_isCollidable);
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
