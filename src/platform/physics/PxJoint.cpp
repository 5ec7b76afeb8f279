/*
 * Implements joints between two actors, or an actor and the world, on top of Bullet constraints. A
 * joint keeps its settings itself and treats the Bullet constraint as disposable: changes to
 * actors, frames, limits or motions go through rebuild, which drops the old constraint and asks
 * the subclass's makeConstraint for a new one. The scene's internals hold the list of joints, the
 * filter that keeps joined actors from colliding and the list of breaks. After a step, afterStep
 * reads the load from the constraint's feedback, breaks the joint if a threshold is passed, and
 * applies projection.
 */
#include "platform/physics/PxJoint.h"

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxSceneInternals.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>

namespace px {

namespace {

// False for NaN and infinity as well as for negative values.
bool finiteNonNegative(PxReal v) { return std::isfinite(v) && v >= 0; }

// Keeps two points of two bodies within [min, max] of each other (either end optional), as a
// spring when stiffness is given.
class DistanceConstraint : public btTypedConstraint
{
public:
    // The pivots are in the frames of the Bullet bodies, whose origin is the centre of mass, as
    // bodyFrame delivers them.
    DistanceConstraint(btRigidBody& a, const btVector3& pivotA, btRigidBody& b, const btVector3& pivotB)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_pivotA(pivotA), m_pivotB(pivotB)
    {}
    bool minOn = false, maxOn = false, spring = false;
    btScalar minDistance = 0, maxDistance = 0, stiffness = 0, damping = 0, tolerance = 0.025f;

    // Tells the solver how many rows to reserve. With both ends out of reach it asks for none, so
    // the constraint costs nothing and getInfo2 has nothing to fill.
    void getInfo1(btConstraintInfo1* info) override
    {
        info->m_numConstraintRows = rowNeeded() ? 1 : 0;
        info->nub = info->m_numConstraintRows ? 5 : 6;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        const btVector3 pa = m_rbA.getCenterOfMassTransform() * m_pivotA,
                        pb = m_rbB.getCenterOfMassTransform() * m_pivotB;
        btVector3 delta = pb - pa;
        const btScalar d = delta.length();
        // Coincident points have no direction between them; an arbitrary unit axis avoids a
        // division by zero.
        const btVector3 n = d > SIMD_EPSILON ? delta / d : btVector3(0, 1, 0);
        const btVector3 ra = pa - m_rbA.getCenterOfMassPosition(), rb = pb - m_rbB.getCenterOfMassPosition();
        // Row velocity is the rate of change of the distance.
        for (int i = 0; i < 3; ++i) {
            info->m_J1linearAxis[i] = -n[i];
            info->m_J2linearAxis[i] = n[i];
        }
        // Lever arms times direction: a body's spin changes the distance only through the velocity
        // it gives its pivot along n.
        const btVector3 ja = -ra.cross(n), jb = rb.cross(n);
        for (int i = 0; i < 3; ++i) {
            info->m_J1angularAxis[i] = ja[i];
            info->m_J2angularAxis[i] = jb[i];
        }
        // One row serves both ends. If the points are within the tolerance of both limits, the
        // maximum wins and the minimum waits.
        const bool over = maxOn && d > maxDistance - tolerance;
        const btScalar target = over ? maxDistance : minDistance;
        // Within the tolerance band the row only limits the approach speed, so the limit is met
        // without an impulse spike.
        const bool inside = over ? d < maxDistance : d > minDistance;
        btScalar erp = info->erp;
        if (spring && stiffness > 0) {
            const btScalar h = 1.0f / info->fps;
            // The usual conversion of a spring and damper to Bullet's error reduction and softness
            // for a step h. Stiffness 1000 and damping 10 at 60 steps a second give h * stiffness
            // = 16.67, so erp = 16.67 / 26.67 = 0.625 and cfm = 60 / 26.67 = 2.25.
            erp = h * stiffness / (h * stiffness + damping);
            info->cfm[0] = 1.0f / (h * (h * stiffness + damping));
        }
        // The target speed along the row. With a maximum of 2, a distance of 1.99 and 60 steps a
        // second it is 0.6: the points may part just fast enough to reach the limit in one step.
        // At 2.1 with an erp of 0.2 it is -1.2, which draws them together.
        info->m_constraintError[0] = info->fps * (inside ? 1.0f : erp) * (target - d);
        // The impulse is one-sided, so the maximum can only pull and the minimum can only push.
        // Opening both bounds would turn the limit into a rigid rod.
        info->m_lowerLimit[0] = over ? -SIMD_INFINITY : 0;
        info->m_upperLimit[0] = over ? 0 : SIMD_INFINITY;
    }
    // Bullet declares these two pure virtual, so they must exist; this constraint is set up
    // through its public fields instead.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    // Must agree with the choice made in getInfo2: when this is true and the maximum is not within
    // reach, the row there serves the minimum.
    bool rowNeeded() const
    {
        const btVector3 pa = m_rbA.getCenterOfMassTransform() * m_pivotA,
                        pb = m_rbB.getCenterOfMassTransform() * m_pivotB;
        const btScalar d = (pb - pa).length();
        return (maxOn && d > maxDistance - tolerance) || (minOn && d < minDistance + tolerance);
    }
    btVector3 m_pivotA, m_pivotB;
};

// Null for the world and for an actor that is not a PxRigidBody; buildConstraint puts Bullet's
// fixed body in that place.
btRigidBody* bodyOf(PxRigidActor* a)
{
    auto* b = dynamic_cast<PxRigidBody*>(a);
    return b ? b->btBody() : nullptr;
}

// A joint frame in the Bullet body's frame (centre of mass), or in world space for the world.
PxTransform bodyFrame(PxRigidActor* a, const PxTransform& local)
{
    if (!a)
        return local;
    // With the centre of mass at (0,1,0) in the actor and the joint frame at (0,3,0), both
    // unrotated, the body sees the frame at (0,2,0).
    if (auto* b = dynamic_cast<PxRigidBody*>(a))
        return b->getCMassLocalPose().getInverse() * local;
    // An actor without a Bullet body is represented by the fixed body at the world origin, so its
    // frame has to be given in world space.
    return a->getGlobalPose() * local;
}

// A limit with stiffness is a spring past its bound, not a hard stop.
void softenLimit(btGeneric6DofSpring2Constraint& c, int axis, const PxJointLimitParameters& p)
{
    if (!p.isSoft())
        return;
    // No step length is passed in here, so the conversion takes a sixtieth of a second. Stiffness
    // 100 and damping 5 give an erp of 1.667 / 6.667 = 0.25 and a cfm of 60 / 6.667 = 9.
    const btScalar h = 1.0f / 60.0f;
    c.setParam(BT_CONSTRAINT_STOP_ERP, h * p.stiffness / (h * p.stiffness + p.damping), axis);
    c.setParam(BT_CONSTRAINT_STOP_CFM, 1.0f / (h * (h * p.stiffness + p.damping)), axis);
}

// Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5. Equal bounds lock an axis,
// and a lower bound above the upper one, written 1, -1 in this code, frees it.
void lockAll(btGeneric6DofSpring2Constraint& c)
{
    for (int i = 0; i < 3; ++i) {
        c.setLimit(i, 0, 0);
        c.setLimit(i + 3, 0, 0);
    }
}

// Checks the actors of a joint that already exists and takes it over on failure: the joint is
// deleted, and its destructor takes it off the scene's list again. Two null actors fail the first
// condition, so the equality test only has to deal with real ones.
template <typename T>
T* finishCreate(T* j, PxRigidActor* a0, PxRigidActor* a1)
{
    auto* b0 = dynamic_cast<PxRigidBody*>(a0);
    auto* b1 = dynamic_cast<PxRigidBody*>(a1);
    if ((!b0 && !b1) || (a0 && a0 == a1)) {
        PX_REPORT(eINVALID_PARAMETER,
                  "joint create: at least one actor must be a dynamic body, and the actors must differ");
        delete j;
        return nullptr;
    }
    return j;
}

} // namespace

bool PxJointLimitParameters::isValid() const
{
    return std::isfinite(restitution) && restitution >= 0 && restitution <= 1 && finiteNonNegative(stiffness)
           && finiteNonNegative(damping) && finiteNonNegative(bounceThreshold) && finiteNonNegative(contactDistance);
}

PxJointLinearLimit::PxJointLinearLimit(const PxTolerancesScale& scale, PxReal extent, PxReal contactDist)
    : value(extent)
{
    // A contact distance of exactly -1 asks for the default, here 1% of the length scale.
    contactDistance = contactDist == -1 ? 0.01f * scale.length : contactDist;
}
bool PxJointLinearLimit::isValid() const
{
    return PxJointLimitParameters::isValid() && std::isfinite(value) && value > 0;
}

PxJointLinearLimitPair::PxJointLinearLimitPair(const PxTolerancesScale& scale, PxReal lowerLimit, PxReal upperLimit,
                                               PxReal contactDist)
    : upper(upperLimit), lower(lowerLimit)
{
    // The default is capped just below half the range so that a narrow limit still passes isValid:
    // bounds of -0.005 and 0.005 with a length scale of 1 give 0.0049 instead of 0.01.
    contactDistance =
        contactDist == -1 ? std::min(0.01f * scale.length, 0.49f * (upperLimit - lowerLimit)) : contactDist;
    bounceThreshold = 2.0f * scale.length;
}
bool PxJointLinearLimitPair::isValid() const
{
    // Equal bounds are allowed and then need a contact distance of 0, which is what the
    // constructor's default yields for them.
    return PxJointLimitParameters::isValid() && std::isfinite(upper) && std::isfinite(lower) && upper >= lower
           && contactDistance <= upper - lower;
}

PxJointAngularLimitPair::PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist)
    : upper(upperLimit), lower(lowerLimit)
{
    // In radians: 0.1, or less for a narrow range, so that bounds 0.1 apart get 0.049.
    contactDistance = contactDist == -1 ? std::min(0.1f, 0.49f * (upperLimit - lowerLimit)) : contactDist;
    bounceThreshold = 0.5f;
}
bool PxJointAngularLimitPair::isValid() const
{
    return PxJointLimitParameters::isValid() && std::isfinite(upper) && std::isfinite(lower) && upper >= lower
           && contactDistance <= upper - lower;
}

PxJointLimitCone::PxJointLimitCone(PxReal yLimitAngle, PxReal zLimitAngle, PxReal contactDist)
    : yAngle(yLimitAngle), zAngle(zLimitAngle)
{
    // The smaller of the two angles sets the cap, since one contact distance serves both swing
    // axes.
    contactDistance = contactDist == -1 ? std::min(0.1f, 0.49f * std::min(yLimitAngle, zLimitAngle)) : contactDist;
    bounceThreshold = 0.5f;
}
bool PxJointLimitCone::isValid() const
{
    // Both angles must lie strictly between 0 and half a turn; the comparisons also turn NaN away.
    return PxJointLimitParameters::isValid() && yAngle > 0 && yAngle < PxPi && zAngle > 0 && zAngle < PxPi;
}

// ---------------------------------------------------------------------------------------------
void PxConstraint::getForce(PxVec3& linear, PxVec3& angular) const
{
    // These are the values afterStep stored last, not a live reading. The load that broke a joint
    // stays readable until the next afterStep sets it to zero.
    linear = m_joint.lastForce;
    angular = m_joint.lastTorque;
}
PxConstraintFlags PxConstraint::getFlags() const { return m_joint.getConstraintFlags(); }
void PxConstraint::setFlags(PxConstraintFlags flags) { m_joint.setConstraintFlags(flags); }
void PxConstraint::setFlag(PxConstraintFlag::Enum flag, bool value) { m_joint.setConstraintFlag(flag, value); }

// Frames are normalised on entry so that later products start from unit rotations. The constraint
// cannot be built yet: makeConstraint is virtual and the derived part does not exist during this
// constructor, so create triggers the build afterwards.
PxJoint::PxJoint(PxU16 type, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxBase(type), m_actors{a0, a1}, m_local{f0.getNormalized(), f1.getNormalized()}
{
    // The first actor's scene is preferred and the second's used if there is none. Without a scene
    // the joint is on no list and buildConstraint gives up early.
    m_scene = a0 && a0->getScene() ? a0->getScene() : a1 ? a1->getScene() : nullptr;
    if (m_scene)
        m_scene->internals().joints.push_back(this);
}

PxJoint::~PxJoint()
{
    // The world holds a bare pointer to the constraint, so it has to let go before the object is
    // destroyed.
    if (m_bt && m_scene)
        m_scene->internals().world->removeConstraint(m_bt.get());
    m_bt.reset();
    // With m_bt gone the pair no longer counts as apart, so this call gives the actors back their
    // collisions. It needs the constraint reset first and m_scene still set.
    updateKeptApart(true);
    if (m_scene) {
        auto& js = m_scene->internals().joints;
        js.erase(std::remove(js.begin(), js.end(), this), js.end());
    }
}

void PxJoint::release() { delete this; }

// The order matters: updateKeptApart judges by whether buildConstraint left a constraint in m_bt.
void PxJoint::rebuild()
{
    buildConstraint();
    updateKeptApart(true);
}

// Brings the scene's pair filter in line with the joint's present state. m_keptApart remembers the
// pair that was actually registered, which may differ from m_actors after setActors or actorGone,
// so that the right pair is released. The refind argument is handed on to letTogether; in this
// code only actorGone passes false.
void PxJoint::updateKeptApart(bool refind)
{
    const bool apart =
        m_bt && m_scene && m_actors[0] && m_actors[1] && !m_flags.isSet(PxConstraintFlag::eCOLLISION_ENABLED);
    // The same pair is already registered; releasing and adding it again on every rebuild would be
    // wasted work.
    if (apart && m_keptApart[0] == m_actors[0] && m_keptApart[1] == m_actors[1])
        return;
    // A pair is recorded only when there was a scene, so m_scene can be used here without another
    // test.
    if (m_keptApart[0]) {
        m_scene->internals().letTogether(m_keptApart[0], m_keptApart[1], refind);
        m_keptApart[0] = m_keptApart[1] = nullptr;
    }
    if (apart) {
        m_scene->internals().keepApart(m_actors[0], m_actors[1]);
        m_keptApart[0] = m_actors[0];
        m_keptApart[1] = m_actors[1];
    }
}

void PxJoint::buildConstraint()
{
    if (m_bt && m_scene)
        m_scene->internals().world->removeConstraint(m_bt.get());
    m_bt.reset();
    // A broken joint stays without a constraint through later rebuilds for as long as eBROKEN is
    // set.
    if (!m_scene || m_flags.isSet(PxConstraintFlag::eBROKEN))
        return;
    btRigidBody* a = bodyOf(m_actors[0]);
    btRigidBody* b = bodyOf(m_actors[1]);
    // A body without a broadphase handle is not in the Bullet world, and a constraint on it would
    // have nothing to act on. One real body is enough, as the fixed body can take the other side.
    if ((!a && !b) || (a && !a->getBroadphaseHandle()) || (b && !b->getBroadphaseHandle()))
        return;
    PxTransform fa = bodyFrame(m_actors[0], m_local[0]), fb = bodyFrame(m_actors[1], m_local[1]);
    btRigidBody& ra = a ? *a : btTypedConstraint::getFixedBody();
    btRigidBody& rb = b ? *b : btTypedConstraint::getFixedBody();
    m_bt = makeConstraint(ra, fa, rb, fb);
    // Allocated once and reused by later constraints. Bullet writes the loads through this bare
    // pointer during a step, so the feedback has to live as long as the constraint does.
    if (!m_feedback)
        m_feedback = std::make_unique<btJointFeedback>();
    m_bt->setJointFeedback(m_feedback.get());
    m_bt->enableFeedback(true);
    // Bullet's own switch for this only parts two bodies it holds each other's constraint on,
    // never a body and a static actor: the scene's pair filter keeps the actors apart instead.
    m_scene->internals().world->addConstraint(m_bt.get(), false);
    // A sleeping body would ignore the new constraint until something else woke it.
    if (a)
        a->activate(true);
    if (b)
        b->activate(true);
}

void PxJoint::setActors(PxRigidActor* a0, PxRigidActor* a1)
{
    m_actors[0] = a0;
    m_actors[1] = a1;
    rebuild();
}

void PxJoint::setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose)
{
    if (!localPose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxJoint::setLocalPose: invalid pose");
        return;
    }
    // Stored normalised, as in the constructor. A refused pose leaves both the old frame and the
    // running constraint in place.
    m_local[actor] = localPose.getNormalized();
    rebuild();
}

// Frame 1 as seen from frame 0; the frame of a missing actor counts as a world pose. Unrotated
// frames at x = 1 and x = 3 give a position of (2,0,0). The angle, position and distance getters
// of the joint types all read from this.
PxTransform PxJoint::getRelativeTransform() const
{
    const PxTransform w0 = m_actors[0] ? m_actors[0]->getGlobalPose() * m_local[0] : m_local[0];
    const PxTransform w1 = m_actors[1] ? m_actors[1]->getGlobalPose() * m_local[1] : m_local[1];
    return w0.getInverse() * w1;
}

void PxJoint::setBreakForce(PxReal force, PxReal torque)
{
    // Negated comparisons refuse NaN too. No rebuild follows, because afterStep compares the
    // thresholds itself.
    if (!(force >= 0) || !(torque >= 0)) {
        PX_REPORT(eINVALID_PARAMETER, "PxJoint::setBreakForce: values must not be negative");
        return;
    }
    m_breakForce = force;
    m_breakTorque = torque;
}

void PxJoint::setConstraintFlags(PxConstraintFlags flags)
{
    // Compared before m_flags is overwritten. Only the collision flag changes the pair filter and
    // so calls for a rebuild; ePROJECTION is simply read in the next afterStep.
    const bool collisionChanged =
        flags.isSet(PxConstraintFlag::eCOLLISION_ENABLED) != m_flags.isSet(PxConstraintFlag::eCOLLISION_ENABLED);
    m_flags = flags;
    if (collisionChanged)
        rebuild();
}

void PxJoint::setConstraintFlag(PxConstraintFlag::Enum flag, bool value)
{
    // Works on a copy, so that setConstraintFlags can still see the old value and notice a change.
    PxConstraintFlags f = m_flags;
    if (value)
        f.set(flag);
    else
        f.clear(flag);
    setConstraintFlags(f);
}

void PxJoint::actorGone(PxRigidActor& actor)
{
    // The constraint refers to the departing actor's body, so it goes first. No rebuild follows: a
    // null actor stands for the world, and rebuilding would pin the remaining body to it.
    if (m_bt && m_scene)
        m_scene->internals().world->removeConstraint(m_bt.get());
    m_bt.reset();
    if (m_actors[0] == &actor)
        m_actors[0] = nullptr;
    if (m_actors[1] == &actor)
        m_actors[1] = nullptr;
    // m_keptApart still names the departing actor at this point, which lets the registered pair be
    // released although m_actors no longer holds it.
    updateKeptApart(false);
}

void PxJoint::afterStep(PxReal)
{
    if (!m_bt) {
        lastForce = lastTorque = PxVec3(0);
        return;
    }
    // Force and torque at the joint frame, as applied to body 1 (Bullet reports them at body A's
    // centre of mass, for body A).
    const PxVec3 f = bt::fromBt(m_feedback->m_appliedForceBodyA);
    PxVec3 t = bt::fromBt(m_feedback->m_appliedTorqueBodyA);
    const btRigidBody& a = m_bt->getRigidBodyA();
    const PxTransform anchor = m_actors[0] ? m_actors[0]->getGlobalPose() * m_local[0] : m_local[0];
    // Moves the torque from A's centre of mass to the joint frame by taking off lever arm times
    // force. A force of (0,10,0) with the frame 2 along x from the centre accounts for a torque of
    // 20 about z.
    t -= (anchor.p - bt::fromBt(a.getCenterOfMassPosition())).cross(f);
    // The force on body 1 is the opposite of the one on body A.
    lastForce = -f;
    lastTorque = -t;
    // Either threshold is enough, and a load exactly equal to it still holds.
    if (lastForce.magnitude() > m_breakForce || lastTorque.magnitude() > m_breakTorque) {
        m_flags.set(PxConstraintFlag::eBROKEN);
        m_scene->internals().world->removeConstraint(m_bt.get());
        m_bt.reset();
        // Comes after the reset of m_bt, so the two actors may collide again from here on.
        updateKeptApart(true);
        PxConstraintInfo info;
        info.constraint = &m_constraint;
        info.externalReference = this;
        info.type = getConcreteType();
        // The break is queued in the scene's internals, not reported from here.
        m_scene->internals().breaks.push_back(info);
        return;
    }
    // Projection: a body that strays beyond the linear tolerance is moved back onto the joint.
    if (m_flags & PxConstraintFlag::ePROJECTION) {
        const PxTransform w1 = m_actors[1] ? m_actors[1]->getGlobalPose() * m_local[1] : m_local[1];
        const PxVec3 error = w1.p - anchor.p;
        const PxReal e = error.magnitude();
        if (e > m_projectionLinear) {
            auto* b1 = dynamic_cast<PxRigidBody*>(m_actors[1]);
            auto* b0 = dynamic_cast<PxRigidBody*>(m_actors[0]);
            // Only the part beyond the tolerance is corrected: an error of 0.5 with a tolerance of
            // 0.1 is scaled by 0.8, which moves the body 0.4 and leaves 0.1.
            const PxVec3 fix = error * ((e - m_projectionLinear) / e);
            // Body 1 is moved back by preference, and body 0 forward only if body 1 is missing,
            // static or kinematic. With no movable body nothing happens.
            if (b1 && !b1->isKinematic()) {
                PxTransform p = b1->getGlobalPose();
                p.p -= fix;
                b1->setGlobalPose(p, false);
            } else if (b0 && !b0->isKinematic()) {
                PxTransform p = b0->getGlobalPose();
                p.p += fix;
                b0->setGlobalPose(p, false);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
PxFixedJoint::PxFixedJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::eFIXED, a0, f0, a1, f1)
{}

std::unique_ptr<btTypedConstraint> PxFixedJoint::makeConstraint(btRigidBody& a, const PxTransform& fa, btRigidBody& b,
                                                                const PxTransform& fb)
{
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, bt::toBt(fa), bt::toBt(fb));
    // A fixed joint is the six-axis constraint with no axis left open.
    lockAll(*c);
    return c;
}

PxSphericalJoint::PxSphericalJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::eSPHERICAL, a0, f0, a1, f1)
{}

void PxSphericalJoint::setLimitCone(const PxJointLimitCone& limit)
{
    // A refused limit leaves the earlier cone and the running constraint untouched.
    if (!limit.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxSphericalJoint::setLimitCone: invalid limit");
        return;
    }
    m_cone = limit;
    rebuild();
}

void PxSphericalJoint::setSphericalJointFlag(PxSphericalJointFlag::Enum flag, bool value)
{
    setKindFlag(m_jflags, flag, value);
}

std::unique_ptr<btTypedConstraint> PxSphericalJoint::makeConstraint(btRigidBody& a, const PxTransform& fa,
                                                                    btRigidBody& b, const PxTransform& fb)
{
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, bt::toBt(fa), bt::toBt(fb));
    for (int i = 0; i < 3; ++i)
        c->setLimit(i, 0, 0);
    c->setLimit(3, 1, -1); // twist free
    if (m_jflags.isSet(PxSphericalJointFlag::eLIMIT_ENABLED)) {
        // The cone is bounded per swing axis.
        c->setLimit(4, -m_cone.yAngle, m_cone.yAngle);
        c->setLimit(5, -m_cone.zAngle, m_cone.zAngle);
        softenLimit(*c, 4, m_cone);
        softenLimit(*c, 5, m_cone);
    } else {
        c->setLimit(4, 1, -1);
        c->setLimit(5, 1, -1);
    }
    return c;
}

PxRevoluteJoint::PxRevoluteJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::eREVOLUTE, a0, f0, a1, f1)
{}

void PxRevoluteJoint::setLimit(const PxJointAngularLimitPair& limit)
{
    if (!limit.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxRevoluteJoint::setLimit: invalid limit");
        return;
    }
    m_limit = limit;
    rebuild();
}

void PxRevoluteJoint::setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value)
{
    setKindFlag(m_jflags, flag, value);
}

PxReal PxRevoluteJoint::getAngle() const
{
    const PxQuat q = getRelativeTransform().q;
    // A turn by t about x has q.x = sin(t/2) and q.w = cos(t/2). For a quarter turn both are
    // 0.7071, atan2 gives pi/4, and doubling it gives pi/2.
    return 2.0f * std::atan2(q.x, q.w);
}

std::unique_ptr<btTypedConstraint> PxRevoluteJoint::makeConstraint(btRigidBody& a, const PxTransform& fa,
                                                                   btRigidBody& b, const PxTransform& fb)
{
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, bt::toBt(fa), bt::toBt(fb));
    // Everything is locked first and the hinge axis, rotation about x, is then opened by the limit
    // calls below.
    lockAll(*c);
    if (m_jflags.isSet(PxRevoluteJointFlag::eLIMIT_ENABLED)) {
        c->setLimit(3, m_limit.lower, m_limit.upper);
        softenLimit(*c, 3, m_limit);
    } else {
        c->setLimit(3, 1, -1);
    }
    if (m_jflags.isSet(PxRevoluteJointFlag::eDRIVE_ENABLED)) {
        c->enableMotor(3, true);
        c->setTargetVelocity(3, m_driveVelocity);
        // An unbounded force limit such as PX_MAX_F32 is cut to 1e30, which leaves room below
        // float overflow in later arithmetic.
        c->setMaxMotorForce(3, std::min(m_driveForceLimit, 1e30f));
    }
    return c;
}

PxPrismaticJoint::PxPrismaticJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::ePRISMATIC, a0, f0, a1, f1),
      m_limit(PxTolerancesScale(), -PX_MAX_F32 / 3, PX_MAX_F32 / 3)
{}

void PxPrismaticJoint::setLimit(const PxJointLinearLimitPair& limit)
{
    if (!limit.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxPrismaticJoint::setLimit: invalid limit");
        return;
    }
    m_limit = limit;
    rebuild();
}

void PxPrismaticJoint::setPrismaticJointFlag(PxPrismaticJointFlag::Enum flag, bool value)
{
    setKindFlag(m_jflags, flag, value);
}

// The slide runs along x of frame 0, so the offset on that axis is the position.
PxReal PxPrismaticJoint::getPosition() const { return getRelativeTransform().p.x; }

std::unique_ptr<btTypedConstraint> PxPrismaticJoint::makeConstraint(btRigidBody& a, const PxTransform& fa,
                                                                    btRigidBody& b, const PxTransform& fb)
{
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, bt::toBt(fa), bt::toBt(fb));
    // As with the hinge, all axes are locked before one is opened, here the translation along x.
    lockAll(*c);
    if (m_jflags.isSet(PxPrismaticJointFlag::eLIMIT_ENABLED)) {
        c->setLimit(0, m_limit.lower, m_limit.upper);
        softenLimit(*c, 0, m_limit);
    } else {
        c->setLimit(0, 1, -1);
    }
    return c;
}

PxDistanceJoint::PxDistanceJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::eDISTANCE, a0, f0, a1, f1)
{}

PxReal PxDistanceJoint::getDistance() const { return getRelativeTransform().p.magnitude(); }

void PxDistanceJoint::setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value)
{
    setKindFlag(m_jflags, flag, value);
}

std::unique_ptr<btTypedConstraint> PxDistanceJoint::makeConstraint(btRigidBody& a, const PxTransform& fa,
                                                                   btRigidBody& b, const PxTransform& fb)
{
    // Only the positions of the frames are used, so both bodies can turn freely about their
    // attachment points. With neither distance flag set the constraint never asks for a row.
    auto c = std::make_unique<DistanceConstraint>(a, bt::toBt(fa.p), b, bt::toBt(fb.p));
    c->minOn = m_jflags.isSet(PxDistanceJointFlag::eMIN_DISTANCE_ENABLED);
    c->maxOn = m_jflags.isSet(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED);
    c->spring = m_jflags.isSet(PxDistanceJointFlag::eSPRING_ENABLED);
    // The constraint works on copies, so a later change to these settings reaches it only through
    // a rebuild.
    c->minDistance = m_min;
    c->maxDistance = m_max;
    c->tolerance = m_tolerance;
    c->stiffness = m_stiffness;
    c->damping = m_damping;
    return c;
}

PxD6Joint::PxD6Joint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
    : PxJoint(PxJointConcreteType::eD6, a0, f0, a1, f1)
{}

void PxD6Joint::setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type)
{
    // An axis out of range is ignored, as it would index past m_motion.
    if (axis < 0 || axis >= PxD6Axis::eCOUNT)
        return;
    m_motion[axis] = type;
    rebuild();
}

std::unique_ptr<btTypedConstraint> PxD6Joint::makeConstraint(btRigidBody& a, const PxTransform& fa, btRigidBody& b,
                                                             const PxTransform& fb)
{
    // The constraint reads its rotation as three angles taken in turn, and the middle one only
    // spans a quarter turn either way: past it the other two flip by half a turn, and locked
    // ones then throw the body back. A swing1 (y) axis that may turn (a hinge, a door) must not
    // be that middle one: a locked twist or swing2 axis takes the middle instead.
    RotateOrder order = RO_XYZ;
    // RO_YXZ puts x in the middle and RO_YZX puts z there. A door with swing1 free and the other
    // two locked gets RO_YXZ. If twist and swing2 may both turn as well, no locked axis is
    // available and the default order stays.
    if (m_motion[PxD6Axis::eSWING1] != PxD6Motion::eLOCKED) {
        if (m_motion[PxD6Axis::eTWIST] == PxD6Motion::eLOCKED)
            order = RO_YXZ;
        else if (m_motion[PxD6Axis::eSWING2] == PxD6Motion::eLOCKED)
            order = RO_YZX;
    }
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, bt::toBt(fa), bt::toBt(fb), order);
    // The loop index serves both as a PxD6Axis and as a Bullet axis, so the two numberings must
    // agree: 0 to 2 linear, 3 twist, 4 and 5 swing.
    for (int i = 0; i < 6; ++i) {
        const PxD6Motion::Enum m = m_motion[i];
        if (m == PxD6Motion::eFREE) {
            c->setLimit(i, 1, -1);
        } else if (m == PxD6Motion::eLOCKED) {
            c->setLimit(i, 0, 0);
        } else if (i < 3) {
            // All limited linear axes share one value, applied to both sides of zero: 0.5 allows
            // -0.5 to 0.5 on each of them.
            c->setLimit(i, -m_linear.value, m_linear.value);
            softenLimit(*c, i, m_linear);
        } else if (i == 3) {
            c->setLimit(i, m_twist.lower, m_twist.upper);
            softenLimit(*c, i, m_twist);
        } else {
            const PxReal angle = i == 4 ? m_swing.yAngle : m_swing.zAngle;
            c->setLimit(i, -angle, angle);
            softenLimit(*c, i, m_swing);
        }
    }
    // Drives: X, Y, Z on the linear axes; twist on X rotation; swing on the two swing axes;
    // slerp on all three rotations.
    auto drive = [&](int axis, const PxD6JointDrive& d, PxReal targetPos, PxReal targetVel) {
        // A drive with neither stiffness nor damping is off, even if a target velocity is set.
        if (d.stiffness <= 0 && d.damping <= 0)
            return;
        // Stiffness brings a spring towards the target position. Damping or a target velocity
        // brings a motor towards that velocity, so a drive may switch on either or both.
        if (d.stiffness > 0) {
            c->enableSpring(axis, true);
            c->setStiffness(axis, d.stiffness);
            c->setDamping(axis, d.damping);
            c->setEquilibriumPoint(axis, targetPos);
        }
        if (targetVel != 0 || d.damping > 0) {
            c->enableMotor(axis, true);
            c->setTargetVelocity(axis, targetVel);
            c->setMaxMotorForce(axis, std::min(d.forceLimit, 1e30f));
        }
    };
    const PxVec3 p = m_drivePose.p;
    drive(0, m_drives[PxD6Drive::eX], p.x, m_driveLinear.x);
    drive(1, m_drives[PxD6Drive::eY], p.y, m_driveLinear.y);
    drive(2, m_drives[PxD6Drive::eZ], p.z, m_driveLinear.z);
    const PxQuat q = m_drivePose.q;
    // The same half-angle formula as in PxRevoluteJoint::getAngle.
    const PxReal twist = 2.0f * std::atan2(q.x, q.w);
    // The slerp drive replaces the twist and swing drives only when its own stiffness is above
    // zero.
    const PxD6JointDrive& twistDrive =
        m_drives[PxD6Drive::eSLERP].stiffness > 0 ? m_drives[PxD6Drive::eSLERP] : m_drives[PxD6Drive::eTWIST];
    const PxD6JointDrive& swingDrive =
        m_drives[PxD6Drive::eSLERP].stiffness > 0 ? m_drives[PxD6Drive::eSLERP] : m_drives[PxD6Drive::eSWING];
    drive(3, twistDrive, twist, m_driveAngular.x);
    // For a turn about y alone q.y is the sine of half the angle: 60 degrees gives 0.5, asin
    // 0.5236, doubled 1.0472. Rounding can push a component slightly past 1, where asin would
    // return NaN, hence the clamp.
    drive(4, swingDrive, 2.0f * std::asin(std::clamp(q.y, -1.0f, 1.0f)), m_driveAngular.y);
    drive(5, swingDrive, 2.0f * std::asin(std::clamp(q.z, -1.0f, 1.0f)), m_driveAngular.z);
    return c;
}

// ---------------------------------------------------------------------------------------------
template <typename T>
static T* create(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
{
    // Checked before anything is allocated, so a bad frame leaves nothing to undo.
    if (!f0.isValid() || !f1.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "joint create: invalid local frame");
        return nullptr;
    }
    // The constructor has already put the joint on the scene's list; if the actors are refused,
    // finishCreate deletes it and null is returned.
    auto* j = finishCreate(new T(a0, f0, a1, f1), a0, a1);
    if (j) {
        if (!j->getScene())
            PX_REPORT(eDEBUG_WARNING, "joint create: the actors are in no scene; the joint does nothing");
        // The frame is the one the constructor already stored; the call is made for its rebuild,
        // which can reach T's makeConstraint now that the object is complete.
        j->setLocalPose(PxJointActorIndex::eACTOR0, f0); // builds the constraint
    }
    return j;
}

// Like the other creators below, returns null for an invalid frame or unsuitable actors. The scene
// comes from the actors, not from the PxPhysics argument, and release() deletes the joint.
PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                 const PxTransform& f1)
{
    return create<PxFixedJoint>(a0, f0, a1, f1);
}
PxSphericalJoint* PxSphericalJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                         const PxTransform& f1)
{
    return create<PxSphericalJoint>(a0, f0, a1, f1);
}
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    return create<PxRevoluteJoint>(a0, f0, a1, f1);
}
PxPrismaticJoint* PxPrismaticJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                         const PxTransform& f1)
{
    return create<PxPrismaticJoint>(a0, f0, a1, f1);
}
PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    return create<PxDistanceJoint>(a0, f0, a1, f1);
}
// The first constraint uses the joint's initial motions; a later setMotion builds a new one, so
// setting several axes rebuilds once per call.
PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)
{
    return create<PxD6Joint>(a0, f0, a1, f1);
}

} // namespace px
