/*
 * Moves scene nodes frame by frame: along a line, around a circle, by a steady turn, or by
 * queueing a force for a physics object. The line and the turn advance by a scaled delta, while
 * the circle works out its angle from the time since m_startTime. The line keeps its state in
 * m_progress and m_direction, which wrapProgress holds in range. Settings arrive through the
 * property tables, and the deserializeAttributes overrides then replace values the motion can't
 * use. Clones take the same route through copyAnimatorAttributes, which carries settings but not
 * running state.
 */
#include "animators/MotionAnimators.h"

#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"

#include <IAttributes.h>
#include <ISceneNode.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <cmath>

using namespace irr;

namespace {

// Answers 0 without a device or timer, so an animator can still be created then.
u32 deviceTimeMs()
{
    IrrlichtDevice* device = getGameDevice();
    return device && device->getTimer() ? device->getTimer()->getTime() : 0;
}

bool nearZero(const core::vector3df& v)
{
    return std::fabs(v.X) <= 0.000001f && std::fabs(v.Y) <= 0.000001f && std::fabs(v.Z) <= 0.000001f;
}

} // namespace

// The target's own deserializeAttributes runs here, so its range checks and derived values, such
// as the circle's axes, are applied to the copy as well. The set belongs to this function and is
// dropped once both sides are done.
void copyAnimatorAttributes(const scene::ISceneNodeAnimator& source, scene::ISceneNodeAnimator& target)
{
    AttributeSet* set = createAttributeSet();
    source.serializeAttributes(set);
    target.deserializeAttributes(set);
    set->drop();
}

// At most one wrap or reflection is made per call. A step that overshoots by more than a whole
// length ends at a limit through the final clamp: looping from 2.5 gives 1.5, then 1.
void wrapProgress(f32& p, f32& direction, bool loop, bool pingPong)
{
    // Looping alone keeps the overshoot, so speed stays even across the seam: 1.2 becomes 0.2 and
    // -0.2 becomes 0.8. Exactly 0 or 1 is left alone, so the end point itself can be shown.
    if (loop && !pingPong) {
        if (p < 0.f)
            p += 1.f;
        else if (p > 1.f)
            p -= 1.f;
    } else if (pingPong && loop) {
        // With both flags the overshoot is reflected and the direction flips at either end: 1.2
        // becomes 0.8 and moves down, -0.2 becomes 0.2 and moves up.
        if (p < 0.f) {
            p = -p;
            direction = -direction;
        } else if (p > 1.f) {
            p = 2.f - p;
            direction = -direction;
        }
    } else if (pingPong && p > 1.f) {
        // Ping-pong without loop turns round only at the far end. Back below 0 no branch applies,
        // so the clamp holds the node at the start after one round trip.
        p = 2.f - p;
        direction = -direction;
    }
    p = p < 0.f ? 0.f : (p > 1.f ? 1.f : p);
}

// ---- moveStraight ----------------------------------------------------------------------------

MoveStraightAnimator::MoveStraightAnimator(const core::vector3df& s, const core::vector3df& e) : start(s), end(e)
{
    m_speedReferenceSupported = true;
}

const PropertyTable& MoveStraightAnimator::properties()
{
    using M = MoveStraightAnimator;
    static const PropertyTable table = makePropertyTable<M>(&Animator::properties(), [](auto& t) {
        t.add("Start", &M::start);
        t.add("End", &M::end);
        t.add("TimeToComplete", &M::timeToComplete);
        t.add("Loop", &M::loop);
        t.add("PingPong", &M::pingPong);
        t.add("EaseInOut", &M::easeInOut);
        t.add("ResetOnDisable", &M::resetOnDisable);
    });
    return table;
}

// "TimeForWay" holds whole milliseconds and, being read after the table, wins over
// "TimeToComplete": 4000 gives 4. A negative or non-finite time falls back to 3, while zero passes
// here and is replaced in animateNode before the division.
void MoveStraightAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Animator::deserializeAttributes(in, options);
    if (in && in->existsAttribute("TimeForWay"))
        timeToComplete = static_cast<f32>(in->getAttributeAsInt("TimeForWay")) * 0.001f;
    if (!std::isfinite(timeToComplete) || timeToComplete < 0.f)
        timeToComplete = 3.f;
}

void MoveStraightAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    switch (beginTimedStep(node, m_direction, resetOnDisable)) {
    case TimedStep::Restore: node->setPosition(start); return;
    case TimedStep::Skip: return;
    case TimedStep::Go: break;
    }
    if (timeToComplete == 0.f)
        timeToComplete = 1.f;
    // Two signs combine here: m_direction is the ping-pong leg, which wrapProgress may flip, and
    // m_reversed is an outside switch that leaves m_direction untouched.
    const f32 step = m_direction * getScaledDelta(node) / timeToComplete;
    m_progress += m_reversed ? -step : step;
    wrapProgress(m_progress, m_direction, loop, pingPong);
    // Easing works on a copy, so m_progress stays linear and the next step isn't distorted. A
    // progress of 0.25 eases to 0.15625; 0, 0.5 and 1 map to themselves.
    f32 t = m_progress;
    if (easeInOut)
        t = 3.f * t * t - 2.f * t * t * t;
    node->setPosition(start * (1.f - t) + end * t);
    // Recorded only after a full step; the Restore and Skip exits above leave the field as it was.
    m_previousEnabled = m_enabled;
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* MoveStraightAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new MoveStraightAnimator(start, end);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- moveFlyCircle ---------------------------------------------------------------------------

FlyCircleAnimator::FlyCircleAnimator(u32 startTimeMs, const core::vector3df& c, f32 r, f32 s, const core::vector3df& d,
                                     f32 re)
    : center(c), radius(r), speed(s), direction(d), radiusEllipsoid(re), m_startTime(startTimeMs),
      m_lastTime(startTimeMs)
{
    computeAxes();
}

const PropertyTable& FlyCircleAnimator::properties()
{
    using F = FlyCircleAnimator;
    static const PropertyTable table = makePropertyTable<F>(&Animator::properties(), [](auto& t) {
        t.add("Center", &F::center);
        t.add("Radius", &F::radius);
        t.add("Speed", &F::speed);
        t.add("Direction", &F::direction);
        t.add("RadiusEllipsoid", &F::radiusEllipsoid);
        t.add("ResetOnDisable", &F::resetOnDisable);
    });
    return table;
}

// Builds two unit vectors at right angles to the direction, spanning the plane of the circle. Must
// run again whenever direction changes, because animateNode reads only the axes.
void FlyCircleAnimator::computeAxes()
{
    direction.normalize();
    // The helper vector must not be parallel to the direction, or the cross product would be zero.
    // Its length of 50 drops out in the normalizing. Direction (0,1,0) gives V = (0,0,1) and U =
    // (-1,0,0), so angle 0 lies on the negative X side of the centre.
    const core::vector3df w = direction.Y != 0.f ? core::vector3df(50.f, 0.f, 0.f) : core::vector3df(0.f, 50.f, 0.f);
    m_axisV = w.crossProduct(direction).normalize();
    m_axisU = m_axisV.crossProduct(direction).normalize();
}

void FlyCircleAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Kept from before the read, so the axes are rebuilt only when the direction really changed. A
    // zero or non-finite direction spans no plane and is replaced by straight up first.
    const core::vector3df previous = direction;
    Animator::deserializeAttributes(in, options);
    if (nearZero(direction) || !std::isfinite(direction.X) || !std::isfinite(direction.Y)
        || !std::isfinite(direction.Z))
        direction.set(0.f, 1.f, 0.f);
    if (!direction.equals(previous, 0.000001f))
        computeAxes();
}

void FlyCircleAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    const u32 previous = m_lastTime;
    // The elapsed time below still grows by the frame's length, so taking off twice that length
    // makes the angle run backwards: over 16 ms, 16 - 32 = -16.
    if (m_reversed)
        m_reverseOffset += 2.f * static_cast<f32>(static_cast<s32>(timeMs - previous));
    // Updated before the disabled exit, so that each paused frame pushes m_startTime on by its own
    // length only and the elapsed time stands still.
    m_lastTime = timeMs;
    if (!m_enabled) {
        m_startTime += timeMs - previous; // the circle pauses
        return;
    }
    if (!node)
        return;
    // Signed: a factory-made circle starts ahead of the clock.
    const f32 elapsed = static_cast<f32>(static_cast<s32>(timeMs - m_startTime));
    const f32 angle = elapsed * speed - m_reverseOffset * speed;
    // A second radius of 0 means a plain circle; otherwise it is the half-axis along m_axisV.
    const f32 r2 = radiusEllipsoid == 0.f ? radius : radiusEllipsoid;
    node->setPosition(center + m_axisU * (radius * std::cos(angle)) + m_axisV * (r2 * std::sin(angle)));
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* FlyCircleAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    // The start time is not in the property table, so it goes through the constructor to keep the
    // clone on the same time base.
    auto* copy = new FlyCircleAnimator(m_startTime, center, radius, speed, direction, radiusEllipsoid);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- moveRotation ----------------------------------------------------------------------------

RotationAnimator::RotationAnimator(const core::vector3df& r) : rotation(r) { m_speedReferenceSupported = true; }

const PropertyTable& RotationAnimator::properties()
{
    using R = RotationAnimator;
    static const PropertyTable table =
        makePropertyTable<R>(&Animator::properties(), [](auto& t) { t.add("Rotation", &R::rotation); });
    return table;
}

void RotationAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (node && m_enabled) {
        // The factor 100 turns seconds into units of 10 ms: a rotation of 0.5 over 0.016 s adds
        // 0.8 degrees.
        core::vector3df delta = rotation * (getScaledDelta(node) * 100.f);
        if (m_reversed)
            delta = -delta;
        core::vector3df turned = node->getRotation() + delta;
        // Keeps the angles from growing without bound and losing float precision. fmod keeps the
        // sign, so 370 becomes 10 and -370 becomes -10.
        for (f32* axis : {&turned.X, &turned.Y, &turned.Z})
            if (*axis > 360.f || *axis < 0.f)
                *axis = std::fmod(*axis, 360.f);
        node->setRotation(turned);
    }
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* RotationAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new RotationAnimator(rotation);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- physicsForce ----------------------------------------------------------------------------

const c8* const PhysicsForceAnimator::forceModeLiterals[] = {"Force", "Impulse", "Velocity Change", "Acceleration",
                                                             nullptr};

const PropertyTable& PhysicsForceAnimator::properties()
{
    using P = PhysicsForceAnimator;
    static const PropertyTable table = makePropertyTable<P>(&Animator::properties(), [](auto& t) {
        t.add("Force", &P::force);
        t.add("ForceMode", &P::forceMode).enumeration(forceModeLiterals);
    });
    return table;
}

void PhysicsForceAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    // Forces are queued only while the runtime is active. The queueing repeats on every enabled
    // frame, and a node that is no physics object gets none.
    if (!m_enabled || !runState().runtimeActive)
        return;
    const AnimatorServices& services = animatorServices();
    if (SceneObject* object = sceneObjectCast(node, SOT_PHYSICS))
        if (services.queuePhysicsForce)
            services.queuePhysicsForce(object, force, forceMode);
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* PhysicsForceAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new PhysicsForceAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- factory defaults ------------------------------------------------------------------------

scene::ISceneNodeAnimator* createMoveStraightAnimator(scene::ISceneNode* node, scene::ISceneManager*)
{
    // The default path rises 10 units along Y from where the node stands, or from the origin
    // without a node.
    const core::vector3df from = node ? node->getPosition() : core::vector3df();
    return new MoveStraightAnimator(from, from + core::vector3df(0.f, 10.f, 0.f));
}

scene::ISceneNodeAnimator* createFlyCircleAnimator(scene::ISceneNode* node, scene::ISceneManager*)
{
    // Starting 6283 ms ahead at speed 0.001 gives a first angle of -6.283, almost exactly one full
    // turn before angle 0.
    return new FlyCircleAnimator(deviceTimeMs() + 6283, node ? node->getPosition() : core::vector3df(), 10.f, 0.001f,
                                 core::vector3df(0.f, 1.f, 0.f), 0.f);
}

scene::ISceneNodeAnimator* createRotationAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new RotationAnimator(core::vector3df(0.f, 0.f, 0.f));
}

scene::ISceneNodeAnimator* createPhysicsForceAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new PhysicsForceAnimator();
}
