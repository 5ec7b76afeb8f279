#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"

#include <cmath>

using namespace irr;
using namespace physics_object_detail;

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
    if (releaseFromPhysicsParent())
        return;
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
    if (adoptIntoPhysicsParent())
        return;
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
