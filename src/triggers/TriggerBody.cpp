/*
 * Builds a trigger's physics actors from its node's pose and size, moves them with the node, and
 * routes contact reports back to the trigger. A build fills in the main actor and, if asked, a
 * larger skin actor; both carry the same user record, and the actor's pointer tells later which of
 * the two a report came from. The hooks are installed separately and look up the trigger at each
 * call, so they need no body to exist yet.
 */
#include "triggers/TriggerBody.h"

#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>

#include <cmath>

using namespace irr;

namespace {
const char* const kTriggerCylinderMesh = "Content/Models/Editor/Cylinder.obj";
// How far the skin reaches past the shape, in units (a share of the size for convex meshes,
// whose extents are scale factors).
constexpr f32 kSkinMargin = 0.5f;
constexpr f32 kConvexSkinFactor = 1.1f;
}

TriggerBody::TriggerBody(TriggerObject* owner) : m_owner(owner), m_record(owner) {}

TriggerBody::~TriggerBody() { release(); }

// The pointers are cleared even when no physics manager exists any more, so calling this twice, or
// destroying the body late, releases nothing a second time.
void TriggerBody::release()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (m_actor && physics)
        physics->releaseActor(m_actor, false, true);
    if (m_skinActor && physics)
        physics->releaseActor(m_skinActor, false, true);
    m_actor = nullptr;
    m_skinActor = nullptr;
}

bool TriggerBody::build(s32 boundType, f32 radius, f32 height, bool allowStaticObjects,
                        const core::stringc& colMeshFileName, bool createSkin)
{
    // Runs before any check, so a build that fails leaves the trigger without a body rather than
    // with its old shape.
    release();
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !physics->getScene())
        return false;
    // The pose and the box size are read from the absolute transformation, which must be current
    // first.
    m_owner->updateAbsolutePosition();
    const core::matrix4& transform = m_owner->getAbsoluteTransformation();
    core::vector3df extents;
    scene::IMesh* mesh = nullptr;
    scene::ISceneManager* scenes = m_owner->getSceneManager();
    switch (boundType) {
    // Boxes are given as half extents: a scale of 4 along X becomes 2.
    case TBT_BOX: extents = transform.getScale() * 0.5f; break;
    case TBT_SPHERE: extents.set(radius, radius, radius); break;
    case TBT_CAPSULE: extents.set(radius, height, radius); break;
    case TBT_CYLINDER:
        // The editor's unit cylinder (radius 1, height 1) scaled to the trigger's size.
        extents.set(radius, height, radius);
        mesh = scenes ? scenes->getMesh(kTriggerCylinderMesh) : nullptr;
        break;
    case TBT_CONVEX:
        extents = m_owner->getScale();
        if (scenes && !colMeshFileName.empty())
            mesh = scenes->getMesh(colMeshFileName.c_str());
        break;
    default: return false;
    }
    if ((boundType == TBT_CYLINDER || boundType == TBT_CONVEX) && !mesh) {
        if (!m_warned)
            logWithObject((core::stringc("Warning: no collision mesh \"") + colMeshFileName
                           + "\" for a trigger's shape; it sees no contacts")
                              .c_str(),
                          m_owner);
        m_warned = true;
        return false;
    }
    // A mirrored node has negative scale, and a size must not be negative.
    extents.set(std::fabs(extents.X), std::fabs(extents.Y), std::fabs(extents.Z));
    const core::vector3df position = m_owner->getAbsolutePosition();
    const px::PxTransform pose(convertVec3(position), rotationToPxQuat(transform.getRotationDegrees()));
    auto makeActor = [&](const core::vector3df& size) -> px::PxRigidDynamic* {
        px::PxRigidDynamic* actor =
            physics->createBoundActor(boundType, mesh, position, size, core::vector3df(0.f, 0.f, 0.f), true, true);
        if (!actor)
            return nullptr;
        // Actor and shapes point into this object, so the record must stay at its address as long
        // as they exist; the class forbids copying.
        actor->userData = &m_record;
        for (px::PxShape* shape : actor->shapes())
            shape->userData = &m_record;
        actor->setGlobalPose(pose);
        physics->setActorFilterData(actor, 8, allowStaticObjects ? 903 : 901);
        return actor;
    };
    m_actor = makeActor(extents);
    if (!m_actor)
        return false;
    // A box scaled to 4 has half extent 2 and a skin of 2.5; a convex mesh at scale 1 gets 1.1.
    // The result does not depend on the skin: if only its actor fails, the build still succeeds.
    if (createSkin) {
        const core::vector3df skin = boundType == TBT_CONVEX
                                         ? extents * kConvexSkinFactor
                                         : extents + core::vector3df(kSkinMargin, kSkinMargin, kSkinMargin);
        m_skinActor = makeActor(skin);
    }
    m_lastPosition = position;
    return true;
}

void TriggerBody::followNode()
{
    if (!m_actor)
        return;
    const core::vector3df position = m_owner->getAbsolutePosition();
    if (position.equals(m_lastPosition, 1e-6f))
        return;
    m_lastPosition = position;
    const px::PxQuat rotation = rotationToPxQuat(m_owner->getAbsoluteTransformation().getRotationDegrees());
    // A rotation that is not finite, or whose length is off 1 by more than 0.01 (1.02, say), is
    // not handed to physics; both actors then keep their earlier pose.
    if (!rotation.isFinite() || std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.f) > 0.01f)
        return;
    m_actor->setGlobalPose(px::PxTransform(convertVec3(position), rotation));
    if (m_skinActor)
        m_skinActor->setGlobalPose(px::PxTransform(convertVec3(position), rotation));
}

void installTriggerContactHooks()
{
    sceneServices().collectTriggerInsideObjects = [](SceneObject* trigger, SceneObject* forget,
                                                     std::vector<SceneObject*>& out) {
        out.clear();
        if (auto* t = dynamic_cast<TriggerObject*>(trigger)) {
            // The object to forget is removed before the list is collected, so it cannot appear in
            // the result.
            t->removeInsideObject(forget);
            t->collectInsideObjects(out);
        }
    };
    PhysicsServices& services = physicsServices();
    services.triggerAddContact = [](SceneObject* trigger, SceneObject* other, const core::vector3df& position,
                                    px::PxRigidActor* actor, px::PxShape*) {
        if (auto* t = dynamic_cast<TriggerObject*>(trigger))
            t->addContact(other, position, t->isSkinActor(actor));
    };
    services.triggersForget = [](SceneObject* object) {
        for (TriggerObject* t : TriggerObject::getTriggers())
            t->forgetObject(object);
    };
    services.triggerRemoveContact = [](SceneObject* trigger, SceneObject* other, px::PxRigidActor* actor,
                                       px::PxShape*) {
        if (auto* t = dynamic_cast<TriggerObject*>(trigger))
            t->removeContact(other, t->isSkinActor(actor));
    };
}
