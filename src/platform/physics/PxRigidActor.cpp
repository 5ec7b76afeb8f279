#include "platform/physics/PxRigidActor.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>

namespace px {

namespace {
PxReal defaultContactOffset() {
    PxPhysics* p = PxGetPhysics();
    return 0.02f * (p ? p->getTolerancesScale().length : 1.0f);
}
} // namespace

void PxActor::release() {
    if (scene_) scene_->removeActor(*this);
    if (scene_) return; // refused while the scene steps
    delete this;
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value) {
    if (value) actorFlags_.set(flag);
    else actorFlags_.clear(flag);
}

void PxActor::setActorFlags(PxActorFlags flags) {
    for (PxU8 bit = 1; bit; bit <<= 1) setActorFlag(PxActorFlag::Enum(bit), (flags.bits() & bit) != 0);
}

// ---------------------------------------------------------------------------------------------
PxRigidActor::~PxRigidActor() {
    for (PxShape* s : shapes_) {
        s->setActorInternal(nullptr);
        delete s;
    }
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags) {
    PxMaterial* m = const_cast<PxMaterial*>(&material);
    return createShape(geometry, &m, 1, flags);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, PxShapeFlags flags) {
    char why[256];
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
    if (getType() == PxActorType::eRIGID_DYNAMIC && (t == PxGeometryType::ePLANE || t == PxGeometryType::eHEIGHTFIELD) &&
        !static_cast<PxRigidBody*>(this)->isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "createShape: planes and height fields need a static or kinematic actor");
        return nullptr;
    }
    auto* shape = new PxShape(geometry, materials, materialCount, flags, defaultContactOffset());
    attachShape(*shape);
    return shape;
}

bool PxRigidActor::attachShape(PxShape& shape) {
    if (shape.getActor()) {
        PX_REPORT(eINVALID_OPERATION, "attachShape: the shape belongs to another actor");
        return false;
    }
    shape.setActorInternal(this);
    shapes_.push_back(&shape);
    shapesChanged();
    return true;
}

PxShape* PxRigidActor::removeShapeInternal(PxShape& shape) {
    auto it = std::find(shapes_.begin(), shapes_.end(), &shape);
    if (it == shapes_.end()) return nullptr;
    if (scene_) scene_->internals().dropShapePairs(&shape, true);
    shapes_.erase(it);
    return &shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch) {
    if (scene_ && scene_->isSimulating() && !isSteppingThread()) {
        PX_REPORT(eINVALID_OPERATION, "detachShape: not allowed while the scene is simulating");
        return;
    }
    const bool inWorld = scene_ != nullptr;
    if (inWorld) removeFromWorld();
    if (!removeShapeInternal(shape)) {
        if (inWorld) addToWorld();
        return;
    }
    shape.setActorInternal(nullptr);
    delete &shape;
    if (inWorld) addToWorld();
    else shapesChanged();
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const {
    PxU32 n = 0;
    for (PxU32 i = startIndex; i < shapes_.size() && n < bufferSize; ++i) buffer[n++] = shapes_[i];
    return n;
}

PxBounds3 PxRigidActor::getWorldBounds(PxReal inflation) const {
    PxBounds3 b;
    const PxTransform pose = getGlobalPose();
    for (PxShape* s : shapes_) b.include(bt::worldBounds(s->getGeometry().any(), pose * s->getLocalPose()));
    if (!b.isEmpty() && inflation != 1.0f) {
        const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
        b = PxBounds3(c - e, c + e);
    }
    return b;
}

// ---------------------------------------------------------------------------------------------
PxRigidStatic::PxRigidStatic(const PxTransform& pose) : PxRigidActor(PxConcreteType::eRIGID_STATIC), pose_(pose) {}

PxRigidStatic::~PxRigidStatic() = default;

void PxRigidStatic::syncShapeObjects() {
    for (PxShape* s : shapes_) {
        auto& obj = s->btObjectSlot();
        if (!obj) {
            obj = std::make_unique<btCollisionObject>();
            obj->setUserPointer(s);
            obj->setUserIndex(kStaticShape);
        }
        obj->setCollisionShape(s->btShape());
        obj->setWorldTransform(bt::toBt(pose_ * s->getLocalPose() * s->btOffset()));
        obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                               (s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE) ? 0 : btCollisionObject::CF_NO_CONTACT_RESPONSE));
        PxMaterial* m = nullptr;
        if (s->getMaterials(&m, 1) && m) {
            obj->setFriction((m->getStaticFriction() + m->getDynamicFriction()) * 0.5f);
            obj->setRestitution(m->getRestitution());
        }
    }
}

void PxRigidStatic::addToWorld() {
    syncShapeObjects();
    for (PxShape* s : shapes_) {
        scene_->internals().world->addCollisionObject(s->btObject());
        // Static objects never move by themselves; marking them at rest lets Bullet skip
        // pairs of a static object and a resting body.
        s->btObject()->forceActivationState(ISLAND_SLEEPING);
    }
}

void PxRigidStatic::removeFromWorld() {
    for (PxShape* s : shapes_)
        if (s->btObject() && s->btObject()->getBroadphaseHandle()) scene_->internals().world->removeCollisionObject(s->btObject());
}

void PxRigidStatic::shapesChanged() {
    if (!scene_) return;
    // Shapes may have been added or replaced: put the whole set back into the world.
    btCollisionWorld& world = *scene_->internals().world;
    for (PxShape* s : shapes_)
        if (s->btObject() && s->btObject()->getBroadphaseHandle()) world.removeCollisionObject(s->btObject());
    addToWorld();
}

void PxRigidStatic::refreshContactResponse() {
    for (PxShape* s : shapes_)
        if (s->btObject())
            s->btObject()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                             (s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE) ? 0 : btCollisionObject::CF_NO_CONTACT_RESPONSE));
}

void PxRigidStatic::setGlobalPose(const PxTransform& pose, bool) {
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setGlobalPose: invalid pose");
        return;
    }
    pose_ = pose.getNormalized();
    if (!scene_) return;
    for (PxShape* s : shapes_) {
        s->btObject()->setWorldTransform(bt::toBt(pose_ * s->getLocalPose() * s->btOffset()));
        scene_->internals().world->updateSingleAabb(s->btObject());
    }
}

// ---------------------------------------------------------------------------------------------
PxRigidBody::PxRigidBody(PxU16 type, const PxTransform& pose) : PxRigidActor(type) {
    emptyShape_ = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, emptyShape_.get(), bt::toBt(inertia_));
    info.m_startWorldTransform = bt::toBt(pose);
    info.m_friction = 0.5f;
    body_ = std::make_unique<btRigidBody>(info);
    body_->setUserPointer(this);
    body_->setUserIndex(kRigidBody);
    body_->setDamping(0, 0);
}

PxRigidBody::~PxRigidBody() = default;

PxTransform PxRigidBody::getGlobalPose() const {
    return bt::fromBt(body_->getWorldTransform()) * cmass_.getInverse();
}

void PxRigidBody::setGlobalPose(const PxTransform& pose, bool autowake) {
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setGlobalPose: invalid pose");
        return;
    }
    const btTransform t = bt::toBt(pose.getNormalized() * cmass_);
    body_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
    hasTarget_ = false;
    if (autowake && !isKinematic()) body_->activate(true);
    if (scene_ && body_->getBroadphaseHandle()) scene_->internals().world->updateSingleAabb(body_.get());
}

void PxRigidBody::rebuildCollisionShape() {
    const bool single = shapes_.size() == 1 && cmass_.p.isZero() && cmass_.q.isIdentity() &&
                        shapes_[0]->getLocalPose().p.isZero() && shapes_[0]->getLocalPose().q.isIdentity() &&
                        shapes_[0]->btOffset().p.isZero();
    compound_.reset();
    if (shapes_.empty()) {
        body_->setCollisionShape(emptyShape_.get());
    } else if (single) {
        body_->setCollisionShape(shapes_[0]->btShape());
    } else {
        compound_ = std::make_unique<btCompoundShape>(true, int(shapes_.size()));
        const PxTransform toBody = cmass_.getInverse();
        for (PxShape* s : shapes_) compound_->addChildShape(bt::toBt(toBody * s->getLocalPose() * s->btOffset()), s->btShape());
        body_->setCollisionShape(compound_.get());
    }
    PxMaterial* m = nullptr;
    if (!shapes_.empty() && shapes_[0]->getMaterials(&m, 1) && m) {
        body_->setFriction((m->getStaticFriction() + m->getDynamicFriction()) * 0.5f);
        body_->setRestitution(m->getRestitution());
    }
    applyCcd();
    refreshContactResponse();
}

void PxRigidBody::refreshContactResponse() {
    const bool anySimulation = std::any_of(shapes_.begin(), shapes_.end(),
                                           [](PxShape* s) { return s->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE); });
    const int flags = body_->getCollisionFlags();
    body_->setCollisionFlags(anySimulation ? flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE : flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void PxRigidBody::applyCcd() {
    const bool on = scene_ && scene_->getFlags().isSet(PxSceneFlag::eENABLE_CCD) && bodyFlags_.isSet(PxRigidBodyFlag::eENABLE_CCD) &&
                    !isKinematic() && !shapes_.empty();
    if (!on) {
        body_->setCcdMotionThreshold(0);
        body_->setCcdSweptSphereRadius(0);
        return;
    }
    btVector3 mn, mx;
    body_->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btScalar r = (mx - mn).minAxis() == 0 ? (mx.x() - mn.x()) * 0.5f
                                                 : std::min({mx.x() - mn.x(), mx.y() - mn.y(), mx.z() - mn.z()}) * 0.5f;
    body_->setCcdMotionThreshold(r * 0.5f);
    body_->setCcdSweptSphereRadius(r * 0.8f);
}

void PxRigidBody::addToWorld() {
    rebuildCollisionShape();
    if (shapes_.empty()) return; // a body without shapes takes no part in the simulation
    LayerWorld& world = *scene_->internals().world;
    world.addRigidBody(body_.get());
    refreshMassProperties();
    if (isKinematic()) body_->forceActivationState(DISABLE_DEACTIVATION);
    if (actorFlags_.isSet(PxActorFlag::eDISABLE_GRAVITY) || isKinematic()) body_->setGravity(btVector3(0, 0, 0));
    else body_->setGravity(world.getGravity());
}

void PxRigidBody::removeFromWorld() {
    if (body_->getBroadphaseHandle()) scene_->internals().world->removeRigidBody(body_.get());
}

void PxRigidBody::shapesChanged() {
    if (!scene_) {
        rebuildCollisionShape();
        return;
    }
    const btVector3 v = body_->getLinearVelocity(), w = body_->getAngularVelocity();
    removeFromWorld();
    addToWorld();
    body_->setLinearVelocity(v);
    body_->setAngularVelocity(w);
}

void PxRigidBody::refreshMassProperties() {
    if (isKinematic()) {
        body_->setMassProps(0, btVector3(0, 0, 0));
        // Kinematic bodies move every step; Bullet must not treat them as fixed world geometry.
        body_->setCollisionFlags((body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
    } else {
        body_->setCollisionFlags(body_->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        body_->setMassProps(mass_, bt::toBt(inertia_));
        body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    }
    body_->updateInertiaTensor();
}

void PxRigidBody::setMass(PxReal mass) {
    if (!(mass >= 0) || !std::isfinite(mass)) {
        PX_REPORT(eINVALID_PARAMETER, "setMass: mass must be finite and not negative");
        return;
    }
    mass_ = mass;
    refreshMassProperties();
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& m) {
    if (!m.isFinite() || m.minElement() < 0) {
        PX_REPORT(eINVALID_PARAMETER, "setMassSpaceInertiaTensor: components must be finite and not negative");
        return;
    }
    inertia_ = m;
    refreshMassProperties();
}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose) {
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setCMassLocalPose: invalid pose");
        return;
    }
    const PxTransform global = getGlobalPose();
    cmass_ = pose.getNormalized();
    const btTransform t = bt::toBt(global * cmass_);
    body_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
    shapesChanged();
}

PxVec3 PxRigidBody::getLinearVelocity() const { return bt::fromBt(body_->getLinearVelocity()); }
PxVec3 PxRigidBody::getAngularVelocity() const { return bt::fromBt(body_->getAngularVelocity()); }

void PxRigidBody::setLinearVelocity(const PxVec3& v, bool autowake) {
    body_->setLinearVelocity(bt::toBt(v));
    if (autowake && !v.isZero() && !isKinematic()) body_->activate(true);
}

void PxRigidBody::setAngularVelocity(const PxVec3& v, bool autowake) {
    body_->setAngularVelocity(bt::toBt(v));
    if (autowake && !v.isZero() && !isKinematic()) body_->activate(true);
}

void PxRigidBody::addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake) {
    if (isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "addForce: the body must not be kinematic");
        return;
    }
    if (!f.isFinite()) {
        PX_REPORT(eINVALID_PARAMETER, "addForce: force is not finite");
        return;
    }
    switch (mode) {
    case PxForceMode::eFORCE: body_->applyCentralForce(bt::toBt(f)); break;
    case PxForceMode::eIMPULSE: body_->applyCentralImpulse(bt::toBt(f)); break;
    case PxForceMode::eVELOCITY_CHANGE: body_->setLinearVelocity(body_->getLinearVelocity() + bt::toBt(f)); break;
    case PxForceMode::eACCELERATION: body_->applyCentralForce(bt::toBt(f * mass_)); break;
    }
    if (autowake) body_->activate(true);
}

void PxRigidBody::addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake) {
    if (isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "addTorque: the body must not be kinematic");
        return;
    }
    if (!t.isFinite()) {
        PX_REPORT(eINVALID_PARAMETER, "addTorque: torque is not finite");
        return;
    }
    switch (mode) {
    case PxForceMode::eFORCE: body_->applyTorque(bt::toBt(t)); break;
    case PxForceMode::eIMPULSE: body_->applyTorqueImpulse(bt::toBt(t)); break;
    case PxForceMode::eVELOCITY_CHANGE: body_->setAngularVelocity(body_->getAngularVelocity() + bt::toBt(t)); break;
    case PxForceMode::eACCELERATION: {
        // Torque that gives this angular acceleration: the world inertia tensor times it.
        const btMatrix3x3& r = body_->getWorldTransform().getBasis();
        const btVector3 local = r.transpose() * bt::toBt(t);
        body_->applyTorque(r * (local * bt::toBt(inertia_)));
        break;
    }
    }
    if (autowake) body_->activate(true);
}

void PxRigidBody::clearForce(PxForceMode::Enum) {
    const btVector3 torque = body_->getTotalTorque();
    body_->clearForces();
    body_->applyTorque(torque);
}

void PxRigidBody::clearTorque(PxForceMode::Enum) {
    const btVector3 force = body_->getTotalForce();
    body_->clearForces();
    body_->applyCentralForce(force);
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) {
    const bool wasKinematic = isKinematic();
    if (value) bodyFlags_.set(flag);
    else bodyFlags_.clear(flag);
    if (flag == PxRigidBodyFlag::eKINEMATIC && wasKinematic != value) {
        hasTarget_ = false;
        refreshMassProperties();
        if (value) {
            body_->setLinearVelocity(btVector3(0, 0, 0));
            body_->setAngularVelocity(btVector3(0, 0, 0));
            body_->forceActivationState(DISABLE_DEACTIVATION);
            body_->setGravity(btVector3(0, 0, 0));
        } else {
            body_->forceActivationState(ACTIVE_TAG);
            body_->setDeactivationTime(0);
            if (scene_ && !actorFlags_.isSet(PxActorFlag::eDISABLE_GRAVITY)) body_->setGravity(bt::toBt(scene_->getGravity()));
        }
        // Kinematic pairs are filtered differently.
        if (scene_) scene_->resetFiltering(*this);
    }
    applyCcd();
}

void PxRigidBody::setRigidBodyFlags(PxRigidBodyFlags flags) {
    for (PxU8 bit = 1; bit; bit <<= 1) setRigidBodyFlag(PxRigidBodyFlag::Enum(bit), (flags.bits() & bit) != 0);
}

void PxRigidBody::setActorFlag(PxActorFlag::Enum flag, bool value) {
    PxActor::setActorFlag(flag, value);
    if (flag == PxActorFlag::eDISABLE_GRAVITY) {
        if (value) {
            body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body_->setGravity(btVector3(0, 0, 0));
        } else {
            body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            if (scene_ && !isKinematic()) body_->setGravity(bt::toBt(scene_->getGravity()));
        }
    }
}

void PxRigidBody::preStep(PxReal dt) {
    if (isKinematic()) {
        if (hasTarget_) {
            // Bullet derives the kinematic velocity from the move between the last pose and this one.
            body_->setWorldTransform(bt::toBt(target_ * cmass_));
        }
        return;
    }
    if (dampingDt_ != dt) {
        // v' = v / (1 + c dt) per step, expressed as Bullet's (1 - d)^dt.
        auto convert = [dt](PxReal c) { return c <= 0 ? 0.0f : std::clamp(1.0f - std::pow(1.0f + c * dt, -1.0f / dt), 0.0f, 1.0f); };
        body_->setDamping(convert(linearDamping_), convert(angularDamping_));
        dampingDt_ = dt;
    }
    const btVector3 w = body_->getAngularVelocity();
    const btScalar w2 = w.length2();
    if (w2 > maxAngularVelocity_ * maxAngularVelocity_) body_->setAngularVelocity(w * (maxAngularVelocity_ / std::sqrt(w2)));
}

void PxRigidBody::postStep() {
    if (hasTarget_) {
        hasTarget_ = false;
        body_->setInterpolationWorldTransform(body_->getWorldTransform());
    } else if (isKinematic()) {
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    }
}

// ---------------------------------------------------------------------------------------------
PxRigidDynamic::PxRigidDynamic(const PxTransform& pose) : PxRigidBody(PxConcreteType::eRIGID_DYNAMIC, pose) {
    PxPhysics* p = PxGetPhysics();
    const PxReal speed = p ? p->getTolerancesScale().speed : 10.0f;
    setSleepThreshold(5e-5f * speed * speed);
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& destination) {
    if (!isKinematic()) {
        PX_REPORT(eINVALID_OPERATION, "setKinematicTarget: the body must be kinematic");
        return;
    }
    if (!destination.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "setKinematicTarget: invalid pose");
        return;
    }
    target_ = destination.getNormalized();
    hasTarget_ = true;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const {
    if (!hasTarget_) return false;
    target = target_;
    return true;
}

bool PxRigidDynamic::isSleeping() const {
    return body_->getActivationState() == ISLAND_SLEEPING || (!body_->getBroadphaseHandle() && !isKinematic());
}

void PxRigidDynamic::wakeUp() {
    if (!isKinematic()) body_->activate(true);
}

void PxRigidDynamic::putToSleep() {
    if (isKinematic()) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    body_->forceActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold) {
    sleepThreshold_ = threshold;
    // The threshold is a kinetic energy per unit mass; Bullet compares speeds.
    const PxReal v = std::sqrt(std::max(0.0f, 2.0f * threshold));
    body_->setSleepingThresholds(v, v);
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters) {
    positionIters_ = std::clamp<PxU32>(positionIters, 1, 255);
    velocityIters_ = std::clamp<PxU32>(velocityIters, 1, 255);
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const {
    positionIters = positionIters_;
    velocityIters = velocityIters_;
}

} // namespace px
