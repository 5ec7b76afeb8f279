/*
 * Keeps rigid actors and the Bullet objects that stand for them in agreement. A static actor gives
 * each shape its own collision object, while a dynamic or kinematic body has one btRigidBody whose
 * collision shape is rebuilt from the shape list. That body sits at the centre of mass, so poses
 * pass through m_cmass on their way in and out. Changes to the shape list end in shapesChanged or
 * addToWorld, which refresh what Bullet sees. Around a step, preStep hands over kinematic targets,
 * damping and the spin limit, and postStep settles kinematic bodies afterwards.
 */
#include "platform/physics/PxRigidActor.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>
#include <limits>

namespace px {

namespace {
// Scales with the length unit of the tolerances: a length of 1 gives 0.02 and a length of 100
// gives 2. Without a PxPhysics object the length counts as 1.
PxReal defaultContactOffset()
{
    PxPhysics* p = PxGetPhysics();
    return 0.02f * (p ? p->getTolerancesScale().length : 1.0f);
}
} // namespace

void PxActor::release()
{
    if (m_scene)
        m_scene->removeActor(*this);
    // The pointer is read again because removeActor can leave the actor in its scene; deleting it
    // then would leave the scene with a dangling actor.
    if (m_scene)
        return; // refused while the scene steps
    delete this;
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    if (value)
        m_actorFlags.set(flag);
    else
        m_actorFlags.clear(flag);
}

std::unique_lock<std::recursive_mutex> PxActor::lockAgainstStep() const
{
    return m_scene ? m_scene->internals().lockAgainstStep() : std::unique_lock<std::recursive_mutex>();
}

void PxActor::setActorFlags(PxActorFlags flags)
{
    // The PxU8 bit runs through 1, 2, 4 up to 128 and then wraps to 0, which ends the loop. Each
    // bit goes through the virtual setActorFlag, so a body also applies the side effects of a
    // flag, and bits absent from flags are cleared.
    for (PxU8 bit = 1; bit; bit <<= 1)
        setActorFlag(PxActorFlag::Enum(bit), (flags.bits() & bit) != 0);
}

// ---------------------------------------------------------------------------------------------
PxRigidActor::~PxRigidActor()
{
    // The actor owns its shapes. Each one is unlinked before it is deleted, so it no longer points
    // to an actor that is being destroyed.
    for (PxShape* s : m_shapes) {
        s->setActorInternal(nullptr);
        delete s;
    }
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags)
{
    PxMaterial* m = const_cast<PxMaterial*>(&material);
    return createShape(geometry, &m, 1, flags);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                                   PxShapeFlags flags)
{
    char why[256];
    // The checks come before the allocation, so a refused call returns null and leaves the actor
    // as it was.
    if (!detail::checkGeometry(geometry, why, sizeof(why))) {
        PX_REPORT(eINVALID_PARAMETER, "createShape: invalid geometry: %s", why);
        return nullptr;
    }
    if (!materials || materialCount == 0 || !materials[0]) {
        PX_REPORT(eINVALID_PARAMETER, "createShape: a shape needs at least one material");
        return nullptr;
    }
    if (flags.isSet(PxShapeFlag::eTRIGGER_SHAPE) && flags.isSet(PxShapeFlag::eSIMULATION_SHAPE)) {
        PX_REPORT(eINVALID_PARAMETER, "createShape: a shape cannot be both a trigger and a simulation shape");
        return nullptr;
    }
    const auto t = geometry.getType();
    // The cast relies on eRIGID_DYNAMIC being reported by PxRigidDynamic, which derives from
    // PxRigidBody. A body has to be made kinematic before it is given a plane or height field
    // here.
    if (getType() == PxActorType::eRIGID_DYNAMIC && (t == PxGeometryType::ePLANE || t == PxGeometryType::eHEIGHTFIELD)
        && !static_cast<PxRigidBody*>(this)->isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "createShape: planes and height fields need a static or kinematic actor");
        return nullptr;
    }
    auto* shape = new PxShape(geometry, materials, materialCount, flags, defaultContactOffset());
    attachShape(*shape);
    return shape;
}

bool PxRigidActor::attachShape(PxShape& shape)
{
    if (shape.getActor()) {
        PX_REPORT(eINVALID_OPERATION, "attachShape: the shape belongs to another actor");
        return false;
    }
    // The owner and the list entry must be in place before shapesChanged, which rebuilds the
    // Bullet side from m_shapes.
    shape.setActorInternal(this);
    m_shapes.push_back(&shape);
    shapesChanged();
    return true;
}

// Only takes the shape out of the list and drops its pairs in the scene. The shape stays alive and
// still names this actor, and the Bullet side is not rebuilt, so the caller must do the rest.
// Returns null if the shape is not in the list.
PxShape* PxRigidActor::removeShapeInternal(PxShape& shape)
{
    auto it = std::find(m_shapes.begin(), m_shapes.end(), &shape);
    if (it == m_shapes.end())
        return nullptr;
    if (m_scene)
        m_scene->internals().dropShapePairs(&shape, true);
    m_shapes.erase(it);
    return &shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    if (m_scene && m_scene->isSimulating() && !isSteppingThread()) {
        PX_REPORT(eINVALID_OPERATION, "detachShape: not allowed while the scene is simulating");
        return;
    }
    // The actor leaves the world while the shape is still listed, because a static actor finds the
    // objects to remove by walking m_shapes.
    const bool inWorld = m_scene != nullptr;
    if (inWorld)
        removeFromWorld();
    // A shape that is not in this actor's list is left untouched, and the actor goes back into the
    // world as it was.
    if (!removeShapeInternal(shape)) {
        if (inWorld)
            addToWorld();
        return;
    }
    shape.setActorInternal(nullptr);
    delete &shape;
    // Either way the Bullet side is rebuilt from the remaining shapes. A body needs this even
    // outside a scene, because its btRigidBody may still point to the collision shape of the one
    // just deleted.
    if (inWorld)
        addToWorld();
    else
        shapesChanged();
}

// Copies a window of the list and returns how many were written: with 5 shapes, a buffer of 2 and
// startIndex 4, the result is 1. A start past the end gives 0.
PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 n = 0;
    for (PxU32 i = startIndex; i < m_shapes.size() && n < bufferSize; ++i)
        buffer[n++] = m_shapes[i];
    return n;
}

PxBounds3 PxRigidActor::getWorldBounds(PxReal inflation) const
{
    PxBounds3 b;
    const PxTransform pose = getGlobalPose();
    for (PxShape* s : m_shapes)
        b.include(bt::worldBounds(s->getGeometry().any(), pose * s->getLocalPose()));
    // Inflation is a factor on the half extents about the centre, not a margin: 1.01 turns a half
    // extent of 2 into 2.02. An actor without shapes keeps its empty bounds, which have no centre
    // to scale about.
    if (!b.isEmpty() && inflation != 1.0f) {
        const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
        b = PxBounds3(c - e, c + e);
    }
    return b;
}

// ---------------------------------------------------------------------------------------------
PxRigidStatic::PxRigidStatic(const PxTransform& pose) : PxRigidActor(PxConcreteType::eRIGID_STATIC), m_pose(pose) {}

PxRigidStatic::~PxRigidStatic() = default;

// Creates the missing collision objects and refreshes the existing ones, so it can run again after
// any change to shapes, flags, materials or pose.
void PxRigidStatic::syncShapeObjects()
{
    for (PxShape* s : m_shapes) {
        auto& obj = s->btObjectSlot();
        if (!obj) {
            obj = std::make_unique<btCollisionObject>();
            obj->setUserPointer(s);
            obj->setUserIndex(kStaticShape);
        }
        obj->setCollisionShape(s->btShape());
        obj->setWorldTransform(bt::toBt(m_pose * s->getLocalPose() * s->btOffset()));
        // A shape that does not simulate is still detected by Bullet, but contacts with it push
        // nothing.
        obj->setCollisionFlags(
            btCollisionObject::CF_STATIC_OBJECT
            | (s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE) ? 0 : btCollisionObject::CF_NO_CONTACT_RESPONSE));
        PxMaterial* m = nullptr;
        // Bullet keeps one friction value per object, so the first material's two are averaged:
        // 0.6 static and 0.4 dynamic give 0.5. Further materials of the shape have no effect here.
        if (s->getMaterials(&m, 1) && m) {
            obj->setFriction((m->getStaticFriction() + m->getDynamicFriction()) * 0.5f);
            obj->setRestitution(m->getRestitution());
        }
    }
}

void PxRigidStatic::addToWorld()
{
    syncShapeObjects();
    for (PxShape* s : m_shapes) {
        m_scene->internals().world->addCollisionObject(s->btObject());
        // Static objects never move by themselves; marking them at rest lets Bullet skip
        // pairs of a static object and a resting body.
        s->btObject()->forceActivationState(ISLAND_SLEEPING);
    }
}

void PxRigidStatic::removeFromWorld()
{
    // An object has a broadphase handle only while it is in a world, so shapes never added are
    // skipped and a second call does nothing.
    for (PxShape* s : m_shapes)
        if (s->btObject() && s->btObject()->getBroadphaseHandle())
            m_scene->internals().world->removeCollisionObject(s->btObject());
}

void PxRigidStatic::shapesChanged()
{
    if (!m_scene)
        return;
    // Shapes may have been added or replaced: put the whole set back into the world.
    btCollisionWorld& world = *m_scene->internals().world;
    // A newly attached shape may have no object yet. Those already in the world must leave first,
    // because addToWorld adds the whole set and Bullet does not accept the same object twice.
    for (PxShape* s : m_shapes)
        if (s->btObject() && s->btObject()->getBroadphaseHandle())
            world.removeCollisionObject(s->btObject());
    addToWorld();
}

void PxRigidStatic::refreshContactResponse()
{
    for (PxShape* s : m_shapes)
        if (s->btObject())
            s->btObject()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT
                                             | (s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE)
                                                    ? 0
                                                    : btCollisionObject::CF_NO_CONTACT_RESPONSE));
}

void PxRigidStatic::setGlobalPose(const PxTransform& pose, bool)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setGlobalPose: invalid pose");
        return;
    }
    // The step moves the broadphase's tree under the same objects: a pose set while a step
    // runs on a worker waits for it to end.
    const auto lock = lockAgainstStep();
    m_pose = pose.getNormalized();
    if (!m_scene)
        return;
    for (PxShape* s : m_shapes) {
        s->btObject()->setWorldTransform(bt::toBt(m_pose * s->getLocalPose() * s->btOffset()));
        // Refreshes the broadphase box at once, so that it matches the new pose without waiting
        // for a step.
        m_scene->internals().world->updateSingleAabb(s->btObject());
    }
}

// ---------------------------------------------------------------------------------------------
PxRigidBody::PxRigidBody(PxU16 type, const PxTransform& pose) : PxRigidActor(type)
{
    // Bullet works with a body's collision shape, so an empty compound fills the place until there
    // are shapes, and again whenever the last one goes.
    m_emptyShape = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(m_mass, nullptr, m_emptyShape.get(), bt::toBt(m_inertia));
    info.m_startWorldTransform = bt::toBt(pose);
    info.m_friction = 0.5f;
    m_body = std::make_unique<btRigidBody>(info);
    m_body->setUserPointer(this);
    m_body->setUserIndex(kRigidBody);
    // The real damping depends on the step length, so preStep sets it.
    m_body->setDamping(0, 0);
}

PxRigidBody::~PxRigidBody() = default;

// Bullet stores the pose of the centre of mass; multiplying by the inverse of m_cmass gives the
// actor's pose. With the centre of mass at (0,1,0) and an unrotated body at (0,5,0), the actor is
// at (0,4,0).
PxTransform PxRigidBody::getGlobalPose() const
{
    const auto lock = lockAgainstStep();
    return bt::fromBt(m_body->getWorldTransform()) * m_cmass.getInverse();
}

void PxRigidBody::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setGlobalPose: invalid pose");
        return;
    }
    const auto lock = lockAgainstStep();
    const btTransform t = bt::toBt(pose.getNormalized() * m_cmass);
    m_body->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms.
    // Setting both makes this a jump without velocity.
    m_body->setInterpolationWorldTransform(t);
    // A target still waiting would otherwise pull the body away from the new pose in the next
    // step.
    m_hasTarget = false;
    if (autowake && !isKinematic())
        m_body->activate(true);
    if (m_scene && m_body->getBroadphaseHandle())
        m_scene->internals().world->updateSingleAabb(m_body.get());
}

void PxRigidBody::rebuildCollisionShape()
{
    // A lone shape can be handed to Bullet directly only if it needs no placement relative to the
    // centre of mass. A compound carries that placement for its children; the body itself has no
    // room for it.
    const bool single = m_shapes.size() == 1 && m_cmass.p.isZero() && m_cmass.q.isIdentity()
                        && m_shapes[0]->getLocalPose().p.isZero() && m_shapes[0]->getLocalPose().q.isIdentity()
                        && m_shapes[0]->btOffset().p.isZero();
    // The body may still point to the compound released here, so each branch below has to give it
    // another shape.
    m_compound.reset();
    if (m_shapes.empty()) {
        m_body->setCollisionShape(m_emptyShape.get());
    } else if (single) {
        m_body->setCollisionShape(m_shapes[0]->btShape());
    } else {
        m_compound = std::make_unique<btCompoundShape>(true, int(m_shapes.size()));
        // Children are placed relative to the centre of mass: with it at (0,1,0), a shape at the
        // actor's origin becomes a child at (0,-1,0).
        const PxTransform toBody = m_cmass.getInverse();
        for (PxShape* s : m_shapes)
            m_compound->addChildShape(bt::toBt(toBody * s->getLocalPose() * s->btOffset()), s->btShape());
        m_body->setCollisionShape(m_compound.get());
    }
    PxMaterial* m = nullptr;
    // The body has a single friction and restitution, taken from the first material of the first
    // shape; the other shapes do not count.
    if (!m_shapes.empty() && m_shapes[0]->getMaterials(&m, 1) && m) {
        m_body->setFriction((m->getStaticFriction() + m->getDynamicFriction()) * 0.5f);
        m_body->setRestitution(m->getRestitution());
    }
    // Both calls come last because they depend on the result: the CCD sizes are measured on the
    // new collision shape, and the response on the current shape list.
    applyCcd();
    refreshContactResponse();
}

void PxRigidBody::refreshContactResponse()
{
    // The response flag covers the whole body, so one simulation shape is enough to keep it solid.
    // Without shapes the body gets no response.
    const bool anySimulation = std::any_of(m_shapes.begin(), m_shapes.end(), [](PxShape* s) {
        return s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE);
    });
    const int flags = m_body->getCollisionFlags();
    m_body->setCollisionFlags(anySimulation ? flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE
                                            : flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void PxRigidBody::applyCcd()
{
    const bool on = m_scene && m_scene->getFlags().isSet(PxSceneFlag::eENABLE_CCD)
                    && m_bodyFlags.isSet(PxRigidBodyFlag::eENABLE_CCD) && !isKinematic() && !m_shapes.empty();
    if (!on) {
        // A motion threshold of zero turns continuous detection off in Bullet.
        m_body->setCcdMotionThreshold(0);
        m_body->setCcdSweptSphereRadius(0);
        return;
    }
    btVector3 mn, mx;
    m_body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    // minAxis gives the index of the smallest axis, not its length, so 0 means that x is the
    // smallest. Both branches yield half the smallest side: bounds of 1 by 2 by 4 give r = 0.5, a
    // motion threshold of 0.25 and a sphere radius of 0.4.
    const btScalar r = (mx - mn).minAxis() == 0 ? (mx.x() - mn.x()) * 0.5f
                                                : std::min({mx.x() - mn.x(), mx.y() - mn.y(), mx.z() - mn.z()}) * 0.5f;
    m_body->setCcdMotionThreshold(r * 0.5f);
    m_body->setCcdSweptSphereRadius(r * 0.8f);
}

void PxRigidBody::addToWorld()
{
    // The collision shape must be current before the body is added, because Bullet computes the
    // broadphase box from it.
    rebuildCollisionShape();
    if (m_shapes.empty())
        return; // a body without shapes takes no part in the simulation
    LayerWorld& world = *m_scene->internals().world;
    world.addRigidBody(m_body.get());
    refreshMassProperties();
    // A kinematic body must not fall asleep, or Bullet would stop deriving its velocity from its
    // moves.
    if (isKinematic())
        m_body->forceActivationState(DISABLE_DEACTIVATION);
    // Gravity is set after addRigidBody, which may give the body the world's gravity itself and
    // would override an earlier zero.
    if (m_actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY) || isKinematic())
        m_body->setGravity(btVector3(0, 0, 0));
    else
        m_body->setGravity(world.getGravity());
}

void PxRigidBody::removeFromWorld()
{
    // A body without shapes was never added and has no handle.
    if (m_body->getBroadphaseHandle())
        m_scene->internals().world->removeRigidBody(m_body.get());
}

void PxRigidBody::shapesChanged()
{
    const auto lock = lockAgainstStep();
    if (!m_scene) {
        rebuildCollisionShape();
        return;
    }
    // The velocities are saved and put back, so that a change of shapes does not disturb the
    // motion.
    const btVector3 v = m_body->getLinearVelocity(), w = m_body->getAngularVelocity();
    removeFromWorld();
    addToWorld();
    m_body->setLinearVelocity(v);
    m_body->setAngularVelocity(w);
}

void PxRigidBody::refreshMassProperties()
{
    if (isKinematic()) {
        // Mass 0 makes Bullet mark the body as static, so the flags must be corrected after this
        // call, not before.
        m_body->setMassProps(0, btVector3(0, 0, 0));
        // Kinematic bodies move every step; Bullet must not treat them as fixed world geometry.
        m_body->setCollisionFlags((m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT)
                                  & ~btCollisionObject::CF_STATIC_OBJECT);
    } else {
        m_body->setCollisionFlags(m_body->getCollisionFlags()
                                  & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        m_body->setMassProps(m_mass, bt::toBt(m_inertia));
        // setMass accepts 0, and setMassProps would then mark the body as static; the flag is
        // cleared again so that it stays dynamic.
        m_body->setCollisionFlags(m_body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    }
    // The world inertia tensor depends on the values just set and on the body's rotation, and
    // setMassProps does not update it.
    m_body->updateInertiaTensor();
}

void PxRigidBody::setMass(PxReal mass)
{
    // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
    // false.
    if (!(mass >= 0) || !std::isfinite(mass)) {
        PX_REPORT(eINVALID_PARAMETER, "setMass: mass must be finite and not negative");
        return;
    }
    const auto lock = lockAgainstStep();
    m_mass = mass;
    refreshMassProperties();
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& m)
{
    // A zero component is allowed. Bullet turns it into a zero inverse, so torque does not turn
    // the body about that axis.
    if (!m.isFinite() || m.minElement() < 0) {
        PX_REPORT(eINVALID_PARAMETER, "setMassSpaceInertiaTensor: components must be finite and not negative");
        return;
    }
    const auto lock = lockAgainstStep();
    m_inertia = m;
    refreshMassProperties();
}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setCMassLocalPose: invalid pose");
        return;
    }
    const auto lock = lockAgainstStep();
    // The actor's pose must be read before m_cmass changes, since it is computed from it. The body
    // then moves instead of the actor: with the actor at the origin, a new centre at (0,1,0) puts
    // the body at (0,1,0).
    const PxTransform global = getGlobalPose();
    m_cmass = pose.getNormalized();
    const btTransform t = bt::toBt(global * m_cmass);
    m_body->setWorldTransform(t);
    m_body->setInterpolationWorldTransform(t);
    // Child poses are relative to the centre of mass, so they have to be rebuilt. The lock is
    // already held here and is taken again inside, which the recursive mutex permits.
    shapesChanged();
}

PxVec3 PxRigidBody::getLinearVelocity() const
{
    const auto lock = lockAgainstStep();
    return bt::fromBt(m_body->getLinearVelocity());
}

PxVec3 PxRigidBody::getAngularVelocity() const
{
    const auto lock = lockAgainstStep();
    return bt::fromBt(m_body->getAngularVelocity());
}

void PxRigidBody::setLinearDamping(PxReal d)
{
    const auto lock = lockAgainstStep();
    m_linearDamping = d;
    // No real step length equals -1, so the next preStep converts the damping again.
    m_dampingDt = -1;
}

void PxRigidBody::setAngularDamping(PxReal d)
{
    const auto lock = lockAgainstStep();
    m_angularDamping = d;
    m_dampingDt = -1;
}

void PxRigidBody::setMaxAngularVelocity(PxReal v)
{
    const auto lock = lockAgainstStep();
    // Only stored here; preStep cuts the body's spin down to it.
    m_maxAngularVelocity = v;
}

void PxRigidBody::setLinearVelocity(const PxVec3& v, bool autowake)
{
    const auto lock = lockAgainstStep();
    m_body->setLinearVelocity(bt::toBt(v));
    // A zero velocity does not wake the body, so stopping a sleeping body leaves it asleep.
    if (autowake && !v.isZero() && !isKinematic())
        m_body->activate(true);
}

void PxRigidBody::setAngularVelocity(const PxVec3& v, bool autowake)
{
    const auto lock = lockAgainstStep();
    m_body->setAngularVelocity(bt::toBt(v));
    if (autowake && !v.isZero() && !isKinematic())
        m_body->activate(true);
}

void PxRigidBody::addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake)
{
    if (isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "addForce: the body must not be kinematic");
        return;
    }
    if (!f.isFinite()) {
        PX_REPORT(eINVALID_PARAMETER, "addForce: force is not finite");
        return;
    }
    const auto lock = lockAgainstStep();
    // With mass 4 and f = (0,2,0), eFORCE accelerates by 0.5 during the step, eIMPULSE adds 0.5 to
    // the velocity at once, and eVELOCITY_CHANGE adds 2 whatever the mass. eACCELERATION applies a
    // force of 8, so the mass cancels out and the acceleration is 2.
    switch (mode) {
    case PxForceMode::eFORCE: m_body->applyCentralForce(bt::toBt(f)); break;
    case PxForceMode::eIMPULSE: m_body->applyCentralImpulse(bt::toBt(f)); break;
    case PxForceMode::eVELOCITY_CHANGE: m_body->setLinearVelocity(m_body->getLinearVelocity() + bt::toBt(f)); break;
    case PxForceMode::eACCELERATION: m_body->applyCentralForce(bt::toBt(f * m_mass)); break;
    }
    if (autowake)
        m_body->activate(true);
}

void PxRigidBody::addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake)
{
    if (isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "addTorque: the body must not be kinematic");
        return;
    }
    if (!t.isFinite()) {
        PX_REPORT(eINVALID_PARAMETER, "addTorque: torque is not finite");
        return;
    }
    const auto lock = lockAgainstStep();
    switch (mode) {
    case PxForceMode::eFORCE: m_body->applyTorque(bt::toBt(t)); break;
    case PxForceMode::eIMPULSE: m_body->applyTorqueImpulse(bt::toBt(t)); break;
    case PxForceMode::eVELOCITY_CHANGE: m_body->setAngularVelocity(m_body->getAngularVelocity() + bt::toBt(t)); break;
    case PxForceMode::eACCELERATION: {
        // Torque that gives this angular acceleration: the world inertia tensor times it.
        const btMatrix3x3& r = m_body->getWorldTransform().getBasis();
        // The inertia is diagonal only in the body's own axes, so the vector is turned into them,
        // scaled and turned back; the transpose of a rotation is its inverse. Unrotated with
        // inertia (2,1,1), an acceleration of (3,0,0) needs a torque of (6,0,0).
        const btVector3 local = r.transpose() * bt::toBt(t);
        m_body->applyTorque(r * (local * bt::toBt(m_inertia)));
        break;
    }
    }
    if (autowake)
        m_body->activate(true);
}

void PxRigidBody::clearForce(PxForceMode::Enum)
{
    const auto lock = lockAgainstStep();
    // Bullet clears force and torque together, so the torque is saved and applied again. The mode
    // is ignored: impulses and velocity changes are already part of the velocity and are not
    // undone.
    const btVector3 torque = m_body->getTotalTorque();
    m_body->clearForces();
    m_body->applyTorque(torque);
}

void PxRigidBody::clearTorque(PxForceMode::Enum)
{
    const auto lock = lockAgainstStep();
    const btVector3 force = m_body->getTotalForce();
    m_body->clearForces();
    m_body->applyCentralForce(force);
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    const auto lock = lockAgainstStep();
    const bool wasKinematic = isKinematic();
    if (value)
        m_bodyFlags.set(flag);
    else
        m_bodyFlags.clear(flag);
    // Runs only on a real change, so setting the flag to the value it already has neither drops a
    // target nor resets filtering.
    if (flag == PxRigidBodyFlag::eKINEMATIC && wasKinematic != value) {
        m_hasTarget = false;
        refreshMassProperties();
        if (value) {
            m_body->setLinearVelocity(btVector3(0, 0, 0));
            m_body->setAngularVelocity(btVector3(0, 0, 0));
            m_body->forceActivationState(DISABLE_DEACTIVATION);
            m_body->setGravity(btVector3(0, 0, 0));
        } else {
            // The state must be forced, because Bullet's ordinary setter does not leave
            // DISABLE_DEACTIVATION. The timer restarts at 0 so that the body does not fall asleep
            // on time counted earlier.
            m_body->forceActivationState(ACTIVE_TAG);
            m_body->setDeactivationTime(0);
            if (m_scene && !m_actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY))
                m_body->setGravity(bt::toBt(m_scene->getGravity()));
        }
        // Kinematic pairs are filtered differently.
        if (m_scene)
            m_scene->resetFiltering(*this);
    }
    applyCcd();
}

void PxRigidBody::setRigidBodyFlags(PxRigidBodyFlags flags)
{
    // Replaces the whole set, as setActorFlags does: a bit missing from flags is switched off with
    // its side effects.
    for (PxU8 bit = 1; bit; bit <<= 1)
        setRigidBodyFlag(PxRigidBodyFlag::Enum(bit), (flags.bits() & bit) != 0);
}

void PxRigidBody::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    const auto lock = lockAgainstStep();
    PxActor::setActorFlag(flag, value);
    if (flag == PxActorFlag::eDISABLE_GRAVITY) {
        if (value) {
            // Zero gravity alone would not last: without this flag Bullet gives the body the
            // world's gravity again when that is set or the body is added.
            m_body->setFlags(m_body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            m_body->setGravity(btVector3(0, 0, 0));
        } else {
            m_body->setFlags(m_body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            // A kinematic body keeps zero gravity; setRigidBodyFlag restores it when the body
            // becomes dynamic.
            if (m_scene && !isKinematic())
                m_body->setGravity(bt::toBt(m_scene->getGravity()));
        }
    }
}

void PxRigidBody::preStep(PxReal dt)
{
    if (isKinematic()) {
        if (m_hasTarget) {
            // Bullet derives the kinematic velocity from the move between the last pose and this one.
            m_body->setWorldTransform(bt::toBt(m_target * m_cmass));
        }
        return;
    }
    if (m_dampingDt != dt) {
        // v' = v / (1 + c dt) per step, expressed as Bullet's (1 - d)^dt. A strong damping
        // makes (1 - d) so small that d rounds to 1, which would stop the body dead in one
        // step: it is kept at the smallest fraction a float can tell from 1.
        auto convert = [dt](PxReal c) {
            // For c = 0.5 and dt = 0.02, the step factor is 1 / 1.01, about 0.990. Raising 1.01 to
            // the power -50 gives about 0.608, so d is about 0.392, and Bullet's 0.608^0.02 gives
            // 0.990 again.
            constexpr PxReal kMost = 1.0f - std::numeric_limits<PxReal>::epsilon();
            return c <= 0 ? 0.0f : std::clamp(1.0f - std::pow(1.0f + c * dt, -1.0f / dt), 0.0f, kMost);
        };
        m_body->setDamping(convert(m_linearDamping), convert(m_angularDamping));
        m_dampingDt = dt;
    }
    const btVector3 w = m_body->getAngularVelocity();
    const btScalar w2 = w.length2();
    // Keeps the axis and shortens only the speed: with a limit of 7, a spin of (0,14,0) becomes
    // (0,7,0). It acts before the step, so torque applied during the step can exceed the limit
    // until the next preStep.
    if (w2 > m_maxAngularVelocity * m_maxAngularVelocity)
        m_body->setAngularVelocity(w * (m_maxAngularVelocity / std::sqrt(w2)));
}

void PxRigidBody::postStep()
{
    // The velocity Bullet derived from the move stays readable after this step. Matching the two
    // transforms keeps the same move from being counted again, and the next step without a target
    // sets the velocity to zero.
    if (m_hasTarget) {
        m_hasTarget = false;
        m_body->setInterpolationWorldTransform(m_body->getWorldTransform());
    } else if (isKinematic()) {
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

// ---------------------------------------------------------------------------------------------
PxRigidDynamic::PxRigidDynamic(const PxTransform& pose) : PxRigidBody(PxConcreteType::eRIGID_DYNAMIC, pose)
{
    PxPhysics* p = PxGetPhysics();
    const PxReal speed = p ? p->getTolerancesScale().speed : 10.0f;
    // A speed scale of 10 gives a threshold of 0.005.
    setSleepThreshold(5e-5f * speed * speed);
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& destination)
{
    if (!isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "setKinematicTarget: the body must be kinematic");
        return;
    }
    if (!destination.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setKinematicTarget: invalid pose");
        return;
    }
    // The step's preStep moves the body to the target and clears it.
    const auto lock = lockAgainstStep();
    // Until the next step a later call replaces the target, so the last one wins.
    m_target = destination.getNormalized();
    m_hasTarget = true;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    const auto lock = lockAgainstStep();
    // The target exists only from setKinematicTarget until postStep; otherwise the output argument
    // is left unchanged.
    if (!m_hasTarget)
        return false;
    target = m_target;
    return true;
}

bool PxRigidDynamic::isSleeping() const
{
    const auto lock = lockAgainstStep();
    // A body outside the world, for lack of a scene or of shapes, counts as asleep unless it is
    // kinematic.
    return m_body->getActivationState() == ISLAND_SLEEPING || (!m_body->getBroadphaseHandle() && !isKinematic());
}

void PxRigidDynamic::wakeUp()
{
    const auto lock = lockAgainstStep();
    if (!isKinematic())
        m_body->activate(true);
}

void PxRigidDynamic::putToSleep()
{
    const auto lock = lockAgainstStep();
    if (isKinematic())
        return;
    // Velocities and pending forces are cleared so that the body does not resume its old motion
    // when it wakes.
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
    m_body->clearForces();
    m_body->forceActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold)
{
    const auto lock = lockAgainstStep();
    m_sleepThreshold = threshold;
    // The threshold is a kinetic energy per unit mass; Bullet compares speeds.
    const PxReal v = std::sqrt(std::max(0.0f, 2.0f * threshold));
    m_body->setSleepingThresholds(v, v);
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters)
{
    const auto lock = lockAgainstStep();
    // Out-of-range counts are clamped, not refused: 0 becomes 1 and 1000 becomes 255.
    m_positionIters = std::clamp<PxU32>(positionIters, 1, 255);
    m_velocityIters = std::clamp<PxU32>(velocityIters, 1, 255);
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const
{
    positionIters = m_positionIters;
    velocityIters = m_velocityIters;
}

} // namespace px
