/*
 * Pushes, launches, floats or reflects physics objects when a trigger fires or while it stays
 * active. execute gathers the targets, then applyToObject builds a linear and an angular vector
 * for a body from the force source and hands them over. A push with a duration leaves a record
 * that update repeats until its time runs out; update also drives the continuous mode. With a
 * target as source, execute marks the launch as pending, and solveTargetVelocity turns the stored
 * vector into a ballistic velocity. collectTargets and refreshOwnerRotation come before
 * applyToObject, which reads the references and the rotation they cache.
 */
#include "gameplay/AddForceAction.h"

#include "animators/ParentToObjectAnimator.h"
#include "characters/CharacterObject.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeFilter.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "visuals/LaserLine.h"

#include <IAttributes.h>
#include <matrix4.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace irr;
using core::vector3df;

// Indexed by the force mode, so the order has to match the FM_ values; the closing null ends the
// list for the enum reader and writer.
const c8* const forceModeLiterals[] = {"Force", "Impulse", "Velocity Change", "Acceleration", nullptr};
const c8* const forceSourceLiterals[] = {"Default", "Range", "Target", nullptr};

namespace {

constexpr f32 kNearZero = 0.000001f;

// Every Add Force's per-object targets of one event, collected one event at a time.
std::vector<SceneObject*>& sharedEventTargets()
{
    // Kept between calls to reuse its storage. The entries are raw pointers, so a user clears it
    // before filling it and copies what it needs into handles before the next use.
    static std::vector<SceneObject*> scratch;
    return scratch;
}

PhysicsObject* asPhysics(SceneObject* object)
{
    // Null and other types drop out here, so callers can pass an expired handle's result straight
    // in.
    if (!object || !isTypeDerived(object->getTypeId(), SOT_PHYSICS))
        return nullptr;
    return dynamic_cast<PhysicsObject*>(object);
}

bool nearZero(const vector3df& v)
{
    // Tested per axis, not by length. A NaN component fails the comparison, so nearlyEqual treats
    // a NaN position as different.
    return std::fabs(v.X) <= kNearZero && std::fabs(v.Y) <= kNearZero && std::fabs(v.Z) <= kNearZero;
}

bool nearlyEqual(const vector3df& a, const vector3df& b) { return nearZero(a - b); }

// The vector's direction, computed in double precision; zero stays zero.
vector3df normalised(const vector3df& v)
{
    const double x = v.X, y = v.Y, z = v.Z;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length also ends here. In double precision the
    // squares of very small floats do not vanish: (3, 0, 4) gives (0.6, 0, 0.8), and so does the
    // same vector scaled by 1e-30.
    if (!(length > 0.0))
        return {};
    return vector3df(static_cast<f32>(x / length), static_cast<f32>(y / length), static_cast<f32>(z / length));
}

// Turns the pair (p, q) by a random angle within +-cone degrees.
void rotatePair(f32& p, f32& q, f32 coneDegrees)
{
    const double r = randomFloatBetween(0.f, 1.f);
    // Maps r from 0..1 to -cone..+cone and then to radians: with a cone of 30 degrees, r = 0.75
    // gives +15 degrees and r = 0.5 gives no turn.
    const double a = (r - 0.5) * 2.0 * coneDegrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double np = p * c - q * s;
    const double nq = p * s + q * c;
    // Both results are computed before either is stored, because the second needs the old p.
    p = static_cast<f32>(np);
    q = static_cast<f32>(nq);
}

// The direction times a random length between the range's ends, when its max is not 0.
void applyMagnitude(vector3df& v, const core::vector2df& range)
{
    // A max of 0 means that no range is set: the vector keeps its own length, whatever the min
    // says. With (5, 10) the old length is dropped and a random one from 5 to 10 takes its place;
    // a zero vector stays zero.
    if (range.Y == 0.f)
        return;
    v = normalised(v) * randomFloatBetween(range.X, range.Y);
}

bool finiteVector2(const core::vector2df& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

void readFiniteVector(io::IAttributes* in, const c8* name, SceneObject* owner, vector3df& value)
{
    // An absent attribute, like a rejected one, leaves the caller's value as it was.
    if (!in->existsAttribute(name))
        return;
    const vector3df read = in->getAttributeAsVector3d(name);
    if (acceptFiniteAttribute(owner, name, read))
        value = read;
}

void readFiniteRange(io::IAttributes* in, const c8* name, SceneObject* owner, core::vector2df& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector2df read = in->getAttributeAsVector2d(name);
    // The pair is taken whole or not at all, so a range never mixes a new end with an old one.
    if (finiteVector2(read) && acceptFiniteAttribute(owner, name, read.X) && acceptFiniteAttribute(owner, name, read.Y))
        value = read;
    else if (!finiteVector2(read))
        acceptFiniteAttribute(owner, name, std::isfinite(read.X) ? read.Y : read.X);
}

// A force mode: an unknown literal reads as the first, a negative index as 0.
void readForceMode(io::IAttributes* in, const c8* name, s32& mode)
{
    // Without the attribute the current mode stands; the reset below applies just to a mode that
    // is present but unknown.
    if (!in->existsAttribute(name))
        return;
    mode = FM_FORCE;
    readEnumLiteral(in, name, forceModeLiterals, mode);
    mode = std::clamp(mode, static_cast<s32>(FM_FORCE), static_cast<s32>(FM_ACCELERATION));
}

} // namespace

// Finds where the endless line through a and b first enters the sphere, as a signed distance from
// a along the direction to b. The point b gives the direction alone, so a hit may lie beyond it,
// and the distance is negative when the entry lies behind a. For a at the origin, b on +Z, a
// centre at (0, 0, 10) and radius 2, along is 10, disc is 4 and the distance is 8. On a miss the
// distance is left untouched.
bool intersectLineSphere(const vector3df& a, const vector3df& b, const vector3df& centre, f32 radius, f32& distance)
{
    const vector3df toCentre = centre - a;
    const f32 l2 = toCentre.getLengthSQ();
    const vector3df dir = normalised(b - a);
    const f32 along = dir.dotProduct(toCentre);
    // The bracket is the squared distance from the centre to the line, so disc is negative exactly
    // when the line passes outside the radius.
    const f32 disc = radius * radius - (l2 - along * along);
    if (disc < 0.f)
        return false;
    distance = along - std::sqrt(disc);
    return true;
}

// ---- set-up ---------------------------------------------------------------------------------------

AddForceAction::AddForceAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_ADD_FORCE;
    m_updatesPerFrame = true;
    // The three tag expressions hold tag names; the context has to say so before their text is
    // compiled.
    m_eventRequiredTags.getContext().tagNames = true;
    m_ignoreTags.getContext().tagNames = true;
    m_invalidTags.getContext().tagNames = true;
    m_aimMarkerReference.setSingleId(kAimMarkerId);
    // Reserves the room for the preview samples once, up front.
    m_previewPoints.reallocate(kPreviewSamples);
    // Captures this, so the test must not be called after the action is gone.
    m_ignoreTest = [this](SceneObject* object) { return m_ignoreTags.acceptObject(object); };
    runState().runningTick.addHandler(this, &AddForceAction::updatePreview);
}

AddForceAction::~AddForceAction()
{
    // The handler holds a plain pointer to this action; left registered, the next running tick
    // would call into a destroyed object.
    runState().runningTick.removeHandler(this, &AddForceAction::updatePreview);
    setRenderHookRegistered(false);
}

const PropertyTable& AddForceAction::properties()
{
    using P = AddForceAction;
    // Built once and shared by all Add Force actions. Entries with a setter refuse values that are
    // not finite; the others write straight to the field.
    static const PropertyTable table = makePropertyTable<P>(nullptr, [](auto& t) {
        t.add("MaxTargetDistance", &P::m_maxTargetDistance, &P::setMaxTargetDistance);
        t.add("MinMassToScaleForce", &P::m_minMassToScaleForce, &P::setMinMassToScaleForce);
        t.add("LinearForce", &P::m_linearForce, &P::setLinearForce);
        t.add("GlobalLinearForce", &P::m_globalLinearForce, &P::setGlobalLinearForce);
        t.add("VisualizeTrajectory", &P::m_visualizeTrajectory);
        t.add("ShowTrajectoryLine", &P::m_showTrajectoryLine);
        t.add("TrajectoryEndObjectID", &P::m_endObjectReference);
        t.add("TrajectoryInvalid", &P::m_trajectoryInvalid);
        t.add("AngularForce", &P::m_angularForce, &P::setAngularForce);
        t.add("ZeroOutPreviousVelocity", &P::m_zeroOutPreviousVelocity);
        t.add("SetDynamic", &P::m_setDynamic);
        // Switches a ready-made volume sets by name; written in their place among the action's own.
        t.add("AddContinuously", &P::m_addContinuously);
        t.add("ApplyLocally", &P::m_applyLocally);
    });
    return table;
}

void AddForceAction::setLinearForce(const vector3df& force)
{
    if (!acceptFiniteAttribute(getOwner(), "LinearForce", force))
        return;
    m_linearForce = force;
    // With a magnitude range set, the force serves as a direction alone, because applyMagnitude
    // picks the length for each push. This relies on the source and the range being known before
    // the force is set.
    if (m_forceSource == FS_RANGE && m_linearMagnitudeRange.Y != 0.f)
        m_linearForce = normalised(force);
}

void AddForceAction::setAngularForce(const vector3df& force)
{
    if (!acceptFiniteAttribute(getOwner(), "AngularForce", force))
        return;
    m_angularForce = force;
    if (m_forceSource == FS_RANGE && m_angularMagnitudeRange.Y != 0.f)
        m_angularForce = normalised(force);
}

void AddForceAction::setGlobalLinearForce(const vector3df& force)
{
    if (acceptFiniteAttribute(getOwner(), "GlobalLinearForce", force))
        m_globalLinearForce = force;
}

// A distance of 0 means no limit. The reach limit is worked out again only when the target seems
// to have moved, so a new limit has to make the cached position differ.
void AddForceAction::setMaxTargetDistance(f32 distance)
{
    if (!acceptFiniteAttribute(getOwner(), "MaxTargetDistance", distance))
        return;
    m_maxTargetDistance = distance;
    m_lastTargetPosition.Y += 100.f; // the next solve aims again
}

void AddForceAction::setMinMassToScaleForce(f32 mass)
{
    if (acceptFiniteAttribute(getOwner(), "MinMassToScaleForce", mass))
        m_minMassToScaleForce = mass;
}

// ---- firing ---------------------------------------------------------------------------------------

void AddForceAction::execute(TriggerEventInfo& event)
{
    logExecution("Force", nullptr);
    // In continuous mode update does the pushing and a firing adds nothing.
    if (m_addContinuously)
        return;
    collectTargets(event);
    if (m_forceSource == FS_TARGET) {
        // Launched at the next running tick, outside the trigger's own update.
        m_pendingApply = true;
        return;
    }
    // Read once for the whole batch: rotateToOwner uses the cached angles for all targets of this
    // firing.
    refreshOwnerRotation();
    // Handles may have emptied since they were collected; applyToObject ignores a null object.
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        applyToObject(m_targets[i].get(), event);
    // Reflection concerns the triggering body alone, so it runs once per firing and after the
    // pushes, on the velocity they leave behind.
    if (m_reflectObject)
        reflect(event);
    if (m_forceDuration == 0.f)
        return;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        SceneObject* object = m_targets[i].get();
        if (!object)
            continue;
        // A negative remaining time marks a free slot, which is reused before the list grows. An
        // object that already has a running record gets a second one, so overlapping firings add
        // up.
        auto slot = std::find_if(m_activeDurations.begin(), m_activeDurations.end(),
                                 [](const DurationRecord& r) { return r.remaining < 0.f; });
        if (slot == m_activeDurations.end())
            slot = m_activeDurations.insert(m_activeDurations.end(), DurationRecord());
        slot->object.set(object);
        slot->remaining = m_forceDuration;
        slot->duration = m_forceDuration;
    }
}

void AddForceAction::appendTarget(std::vector<SceneObjectHandle>& list, SceneObject* object)
{
    // Skips null and objects already in the list, so that one firing does not push the same body
    // twice.
    if (!object)
        return;
    for (const SceneObjectHandle& h : list)
        if (h.get() == object)
            return;
    list.emplace_back(object);
}

void AddForceAction::collectTargets(const TriggerEventInfo& event)
{
    // While a launch is waiting, a further firing collects into the second list and merges it at
    // the end. Clearing m_targets here would lose the objects of the earlier firing.
    std::vector<SceneObjectHandle>& list = m_pendingApply ? m_pendingTargets : m_targets;
    list.clear();
    SceneObject* owner = getOwner();
    if (m_objectIds.hasText()) {
        m_objectIds.collectMatches(getContextObject(event));
        m_objectIds.removeDuplicateMatches();
        // The list is empty and the matches distinct: no search per match.
        for (SceneObject* match : m_objectIds.getMatches())
            list.emplace_back(match);
    }
    TriggerObject* trigger = getTrigger();
    // Objects inside the trigger volume count just when no IDs are given; an explicit ID list
    // replaces them.
    if (trigger && trigger->getTriggerCondition() == CT_OBJECT_INSIDE && !m_objectIds.hasText()) {
        trigger->collectInsideObjects(m_inside);
        for (SceneObject* inside : m_inside)
            if (inside)
                list.emplace_back(inside);
    }
    // Looked up while the handle is empty and then kept, so a variable that appears later is still
    // found and one that goes away is sought again.
    if (m_multiplierReference.isSet() && !m_multiplierVariable.get())
        m_multiplierVariable.set(resolveObjectReference(owner, m_multiplierReference, SOT_VARIABLE));
    // The target is resolved again on each collection, as the object behind the reference can
    // change. The miss is logged once and re-armed when a new TargetID is read, otherwise
    // continuous mode would repeat the line each frame.
    if (m_targetReference.isSet()) {
        m_target.set(resolveObjectReferenceQuiet(owner, m_targetReference, 0));
        if (!m_target.get() && !m_targetMissLogged) {
            m_targetMissLogged = true;
            core::stringc line = "Warning: Add Force finds no object for TargetID \"";
            line += m_targetReference.getText();
            line += "\"; it pushes with its own vectors";
            logWithObject(line.c_str(), owner);
        }
    }
    if (event.triggeringObject) {
        std::vector<SceneObject*>& scratch = sharedEventTargets();
        scratch.clear();
        collectEventTargets(m_perObjectTransform.c_str(), event.triggeringObject, scratch, m_perObjectVisibleOnly);
        // The transform may yield objects of other kinds; just the physics ones join, and
        // appendTarget drops those already named by ID or found inside.
        for (SceneObject* object : scratch)
            if (isTypeDerived(object->getTypeId(), SOT_PHYSICS))
                appendTarget(list, object);
        // Emptied again so that no raw pointer outlives this call.
        scratch.clear();
    }
    if (m_pendingApply)
        for (const SceneObjectHandle& pending : m_pendingTargets)
            appendTarget(m_targets, pending.get());
}

void AddForceAction::refreshOwnerRotation()
{
    if (!m_applyLocally)
        return;
    SceneObject* owner = getOwner();
    if (!owner)
        return;
    // The absolute transformation is brought up to date first, since the owner may have been moved
    // since its last update.
    owner->updateAbsolutePosition();
    m_ownerRotation = owner->getAbsoluteTransformation().getRotationDegrees();
}

void AddForceAction::rotateToOwner(vector3df& v) const
{
    // A target launch is solved in world space, so turning it by the owner's rotation would spoil
    // the aim.
    if (!m_applyLocally || m_forceSource == FS_TARGET)
        return;
    // The length is saved and put back after the turn, so that rounding in the matrix cannot
    // change the strength. Zero is excluded because it has no direction to scale.
    const f32 length = v.getLength();
    core::matrix4 m;
    m.setRotationRadians(m_ownerRotation * core::DEGTORAD);
    m.rotateVect(v);
    if (length > 0.f)
        v.setLength(length);
}

void AddForceAction::sampleLinearCone(vector3df& v, bool previewOrder)
{
    // The two orders apply the cone's X, Y and Z to different axis pairs: X turns the X/Y pair in
    // preview order and the Y/Z pair otherwise. Three random numbers are drawn either way, and a
    // new call gives a new direction.
    if (previewOrder) {
        rotatePair(v.X, v.Y, m_linearConeDegrees.X);
        rotatePair(v.Y, v.Z, m_linearConeDegrees.Y);
        rotatePair(v.X, v.Z, m_linearConeDegrees.Z);
    } else {
        rotatePair(v.Y, v.Z, m_linearConeDegrees.X);
        rotatePair(v.X, v.Z, m_linearConeDegrees.Y);
        rotatePair(v.X, v.Y, m_linearConeDegrees.Z);
    }
    // The length comes last, as the turns keep it and applyMagnitude replaces it.
    applyMagnitude(v, m_linearMagnitudeRange);
}

void AddForceAction::sampleAngular(vector3df& v)
{
    rotatePair(v.X, v.Y, m_angularConeDegrees.X);
    rotatePair(v.Y, v.Z, m_angularConeDegrees.Y);
    rotatePair(v.X, v.Z, m_angularConeDegrees.Z);
    applyMagnitude(v, m_angularMagnitudeRange);
}

// Gives the physics body of an object that may be pushed, or null. Without required tags any
// physics object passes; with them the expression is compiled on first use and then tested against
// the object.
PhysicsObject* AddForceAction::passingTarget(SceneObject* object)
{
    PhysicsObject* body = asPhysics(object);
    if (!body || !m_eventRequiredTags.hasText())
        return body;
    if (!m_eventRequiredTags.getTree())
        m_eventRequiredTags.compileFor(getOwner(), &m_eventRequiredTags.getContext());
    return m_eventRequiredTags.acceptObject(object) ? body : nullptr;
}

void AddForceAction::applyToObject(SceneObject* object, const TriggerEventInfo& event)
{
    PhysicsObject* body = passingTarget(object);
    if (!body)
        return;
    // Works on copies, because the stored vectors serve the other targets and later firings.
    vector3df linear = m_linearForce;
    vector3df angular = m_angularForce;
    if (m_forceSource == FS_RANGE) {
        sampleLinearCone(linear, false);
        sampleAngular(angular);
    }
    // With the target source but no object found, the push falls through to the stored vectors
    // below.
    const bool launched = m_forceSource == FS_TARGET && m_target.get();
    if (launched) {
        solveTargetVelocity(linear, object->getAbsolutePosition(), true);
    } else {
        rotateToOwner(linear);
        // The global force is added after the turn and so keeps its world direction. Repelling is
        // left out here because that branch replaces the linear vector and adds the global force
        // itself.
        if (m_applyLocally && !m_repelObjects)
            linear += m_globalLinearForce;
        rotateToOwner(angular);
        if (m_repelObjects) {
            vector3df direction;
            TriggerObject* trigger = getTrigger();
            const vector3df at = body->getPhysicsPosition();
            // A collision with a usable normal pushes away from the contact point; otherwise the
            // push runs from the owner's position to the body. Without an owner the direction
            // stays zero and the global force alone is left.
            if (trigger && trigger->getTriggerCondition() == CT_OBJECT_COLLISION && !nearZero(event.normal))
                direction = normalised(at - event.position);
            else if (SceneObject* owner = getOwner())
                direction = normalised(at - owner->getAbsolutePosition());
            // A negative X or Z turns the push into a pull; a negative Y alone does not. The sign
            // is taken from the turned vector, the strength from the stored one: (0, 0, -5) with a
            // body on the owner's +X side gives (-5, 0, 0).
            const bool negate = linear.X < 0.f || linear.Z < 0.f;
            linear = direction * m_linearForce.getLength();
            if (negate)
                linear = -linear;
            // A force without height keeps the push level. The rest is not scaled up again, so a
            // body high above the owner gets a weaker push.
            if (m_linearForce.Y == 0.f)
                linear.Y = 0.f;
            linear += m_globalLinearForce;
        }
        // The cast relies on collectTargets resolving this reference as a variable type. The
        // factor also scales the global force, while a launch is not scaled because its speed is
        // fixed by the aim.
        if (auto* variable = static_cast<VariableObject*>(m_multiplierVariable.get())) {
            const f32 factor = variable->getValue();
            linear *= factor;
            angular *= factor;
        }
    }
    // Comes before the push, since a kinematic body does not respond to forces.
    if (m_setDynamic && isTypeDerived(object->getTypeId(), SOT_MUNCHKITS))
        body->setKinematic(false, true);
    // The solved launch velocity is the whole velocity needed to hit and is applied as a change,
    // so any motion left over would add to it and miss.
    if (m_zeroOutPreviousVelocity || launched) {
        body->setLinearVelocity(vector3df());
        body->setAngularVelocity(vector3df());
    }
    body->applyForce(linear, angular, m_linearForceMode, m_angularForceMode, m_addContinuously, launched);
}

// Picks the point to aim at: a character's position, the box centre of anything else, or an aim
// marker that belongs to the same enclosing class as the target.
vector3df AddForceAction::targetPoint(SceneObject* target)
{
    vector3df point;
    if (isTypeDerived(target->getTypeId(), SOT_CHARACTER))
        point = target->getAbsolutePosition();
    else
        point = target->getTransformedBoundingBox().getCenter();
    SceneObject* marker = resolveObjectReferenceQuiet(target, m_aimMarkerReference, 0);
    if (marker && marker != target && marker->getEnclosingClass() == target->getEnclosingClass()) {
        SceneObject* enclosing = marker->getEnclosingClass();
        SceneObject* eventObject = getEventObject();
        // The marker counts when the target's class differs from the event object's. If both sit
        // in the same class, or both in none, the body point stands; without an event object, any
        // enclosing class is enough.
        const bool aim = eventObject ? enclosing != eventObject->getEnclosingClass() : enclosing != nullptr;
        if (aim)
            point = marker->getAbsolutePosition();
    }
    return point;
}

// Turns the stored force into a launch velocity: on entry Z is the speed and Y raises the arc, on
// return v is a world velocity. Without a target v is unchanged. With lead set, the aim point is
// moved on by the target's travel during the flight.
void AddForceAction::solveTargetVelocity(vector3df& v, const vector3df& origin, bool lead)
{
    SceneObject* target = m_target.get();
    if (!target)
        return;
    const u32 now = runState().getTimeMs();
    // Runs these animators now and refreshes the absolute position, so that the aim uses this
    // frame's place rather than the last one.
    for (scene::ISceneNodeAnimator* animator : target->getAnimators())
        if (static_cast<s32>(animator->getType()) == 1008)
            animator->animateNode(target, now);
    target->updateAbsolutePosition();

    const vector3df p = targetPoint(target);
    const bool moved = !nearlyEqual(p, m_lastTargetPosition);
    // Without a reach limit nothing is cached: a target that came back to the cached spot is
    // aimed at where it stands.
    if (moved || m_maxTargetDistance == 0.f)
        m_aimPoint = p;
    vector3df d = m_aimPoint - origin;
    if (m_maxTargetDistance != 0.f && moved) {
        // Stored before the reach limit alters the aim point, because the next call compares it
        // with the target's unlimited position.
        m_lastTargetPosition = m_aimPoint;
        const f32 max = m_maxTargetDistance;
        if (d.getLength() > max) {
            bool placed = false;
            // Beyond reach, the aim point moves to where the line from player 0 through the target
            // crosses the sphere of radius max around the origin. With the player at 0, the origin
            // at Z = 2, the target at Z = 50 and max = 10, b is 2, disc is 100 and the aim point
            // lands at Z = 12. The sign of the root picks the crossing on the target's side.
            if (PlayerObject* player = runState().getPlayer(0)) {
                const vector3df c = player->getAbsolutePosition();
                const vector3df u = normalised(m_aimPoint - c);
                const vector3df w = origin - c;
                const f32 b = w.dotProduct(u);
                const f32 disc = max * max - (w.getLengthSQ() - b * b);
                if (disc >= 0.f) {
                    m_aimPoint = c + u * (u.dotProduct(d) > 0.f ? b + std::sqrt(disc) : b - std::sqrt(disc));
                    placed = true;
                }
            }
            // No player, or a line that misses the sphere: aim straight at the target, cut to the
            // reach.
            if (!placed)
                m_aimPoint = origin + normalised(d) * max;
        }
        d = m_aimPoint - origin;
    }

    PhysicsManager* physics = objectPhysicsManager();
    const vector3df g = physics ? physics->getGravity() : vector3df();
    f32 s = 1.f;
    // Heavy objects fly slower: with a limit of 10 and a mass of 40, speed and arc are scaled by
    // 0.25. The first target's mass decides for all of them.
    if (m_minMassToScaleForce > 0.f && !m_targets.empty())
        if (PhysicsObject* first = asPhysics(m_targets.front().get())) {
            const f32 m = first->getMass();
            if (m > 0.f && m > m_minMassToScaleForce && !std::isnan(m))
                s = m_minMassToScaleForce / m;
        }
    const f32 speed = s * v.Z;
    const f32 arc = s * v.Y;
    const f32 g2 = g.getLengthSQ();
    f32 d2 = d.getLengthSQ();
    // Also turns a NaN distance into 0, so that the tests below can rely on it.
    if (!(d2 > 0.f))
        d2 = 0.f;
    const vector3df dir = normalised(d);
    m_linearForceMode = FM_VELOCITY_CHANGE;

    if (!(g2 > 0.f)) {
        // No gravity: the object flies straight at the aim point.
        v = d2 > 0.f && std::isfinite(speed) ? dir * speed : vector3df();
        return;
    }
    const f32 s4 = speed * speed * speed * speed;
    // The discriminant for a shot at this speed over a level distance; below zero the speed cannot
    // carry that far.
    f32 disc = s4 - d2 * g2;
    if (disc <= 0.f) {
        if (s4 / g2 <= 0.f) {
            d = vector3df();
            disc = s4;
        } else {
            // Shortens the shot to the farthest point in reach, speed squared over gravity: speed
            // 10 under gravity 10 reaches 10 units, so a target 25 away is shot at 10 units in its
            // direction.
            d = dir * std::min(std::sqrt(s4 / g2), FLT_MAX);
            disc = std::max(0.f, s4 - (s4 / g2) * g2);
        }
    }
    const f32 r = disc > 0.f ? std::sqrt(disc) : 0.f;
    // The squared flight time of the flatter of the two possible arcs; a larger arc value
    // lengthens the flight and so raises the curve. With speed 10, gravity 10, no arc and 9.6
    // units of level distance, r is 28 and t2 is 1.44, so the flight takes 1.2 seconds.
    const f32 t2 = 2.f * (speed * speed - r + arc * arc) / g2;
    // No usable flight time, NaN included: dividing by it below would give an infinite velocity,
    // so the object is sent straight along the direction or not at all.
    if (!(t2 > 0.f)) {
        if (d2 > 0.f && !std::isnan(speed) && !std::isnan(arc))
            v = vector3df(dir.X * speed, dir.Y * arc, dir.Z * speed);
        else
            v = vector3df();
        return;
    }
    const f32 t = std::sqrt(t2);
    if (lead)
        if (PhysicsObject* moving = asPhysics(target)) {
            const vector3df velocity = moving->getLinearVelocity();
            if (velocity.X != 0.f || velocity.Y != 0.f || velocity.Z != 0.f) {
                auto* character = moving->isCharacter() ? dynamic_cast<CharacterObject*>(moving) : nullptr;
                // One step of prediction: the flight time is not solved again for the moved point.
                // A target moving at 5 units per second with t = 1.2 is aimed at 6 units ahead of
                // its present point.
                m_aimPoint = character ? character->predictPosition(t, p) : p + velocity * t;
                d = m_aimPoint - origin;
                // The lead can carry the aim point past the reach again, so the limit is applied a
                // second time.
                if (m_maxTargetDistance != 0.f && d.getLength() > m_maxTargetDistance) {
                    m_aimPoint = origin + normalised(d) * m_maxTargetDistance;
                    d = m_aimPoint - origin;
                }
            }
        }
    // Solves d = v * t + g * t * t / 2 for v. In the example above this gives 8 forward and 6 up,
    // a speed of 10.
    v = d / t - g * (t / 2.f);
}

void AddForceAction::reflect(const TriggerEventInfo& event)
{
    PhysicsObject* body = asPhysics(event.triggeringObject);
    if (!body || !body->getRigidDynamic())
        return;
    const vector3df n = normalised(event.normal);
    const vector3df v = body->getLinearVelocity();
    const f32 into = v.dotProduct(n);
    // Mirrors the part that runs into the surface: (3, -4, 0) on a normal of (0, 1, 0) becomes (3,
    // 4, 0). A body already moving away is left alone, so a repeated contact does not send it back
    // in.
    if (into < 0.f)
        body->setLinearVelocity(v - n * (2.f * into));
}

void AddForceAction::applyBuoyancy(SceneObject* object)
{
    TriggerObject* trigger = getTrigger();
    PhysicsObject* body = asPhysics(object);
    // Needs a trigger volume and a body that is either a rigid dynamic or a character.
    if (!m_applyBuoyancy || !trigger || !body || (!body->getRigidDynamic() && !body->isCharacter()))
        return;
    const core::aabbox3df bounds = trigger->getTransformedBoundingBox();
    // The surface is the top of the trigger's box, raised by one percent of its half height.
    const f32 top = bounds.getCenter().Y + bounds.getExtent().Y * 0.5f * 1.01f;
    const f32 bottom = object->getAbsolutePosition().Y - object->getBoundingBox().getExtent().Y * 0.5f;
    // Depth as a share from 0 to 1: with the bottom 2.2 units below the surface it is (2.2 + 0.3)
    // / 5 = 0.5, and from 4.7 units on it stays at 1.
    const f32 depth = std::clamp((std::fabs(bottom - top) + 0.3f) / 5.f, 0.f, 1.f);
    const vector3df v = body->getLinearVelocity();
    const f32 m = body->getMass();
    const f32 gy = objectPhysicsManager() ? objectPhysicsManager()->getGravity().Y : 0.f;
    const f32 drag = 0.1f * m * m;
    // The lift balances the weight where depth equals density / 1000, so an object of density 500
    // comes to rest at depth 0.5 whatever its mass. The drag opposes the velocity on all axes. The
    // density divides here, which is why reading refuses values not above 0.
    const vector3df force(-v.X * drag, depth * gy * -1000.f * (m / m_objectDensity) - v.Y * drag, -v.Z * drag);
    body->applyForce(force, vector3df(), FM_FORCE, FM_FORCE, true, false);
}

void AddForceAction::update()
{
    m_previewActive = runState().runtimeActive && m_visualizeTrajectory;
    setRenderHookRegistered(true);
    const f32 delta = runState().getDeltaTime();

    if (m_addContinuously) {
        TriggerObject* trigger = getTrigger();
        const bool firing = trigger && trigger->isActive() && trigger->isVisible() && trigger->isConditionMet();
        // Restarts the linger time on each frame in which the condition holds.
        if (firing)
            m_continuousTimer = 0.f;
        bool push = true;
        // A negative timer means that the linger is over. With a ForceDuration of 0 this branch is
        // always taken, so the push stops with the condition.
        if (m_continuousTimer < 0.f || m_continuousTimer >= m_forceDuration) {
            push = firing;
        } else {
            // The push lingers ForceDuration seconds after the condition stops.
            m_continuousTimer += delta;
            // The frame that passes the limit still pushes; the next one sees -1 and stops.
            if (m_continuousTimer > m_forceDuration)
                m_continuousTimer = -1.f;
        }
        if (push) {
            // Targets and rotation are refreshed for each pushing frame, so moved owners and new
            // arrivals count at once.
            collectTargets(m_frameEvent);
            refreshOwnerRotation();
            if (!m_targets.empty()) {
                for (std::size_t i = 0; i < m_targets.size(); ++i) {
                    SceneObject* object = m_targets[i].get();
                    applyToObject(object, m_frameEvent);
                    // applyToObject does not report whether it skipped the object, so the tag test
                    // is repeated to keep the lift from objects that the tags exclude.
                    if (passingTarget(object))
                        applyBuoyancy(object);
                }
            } else if (trigger) {
                // The trigger's contacts are used when no target was collected.
                const TriggerContactList& contacts = trigger->getContactList();
                for (std::size_t i = 0; i < contacts.size(); ++i) {
                    SceneObject* object = contacts[i].object.get();
                    applyToObject(object, m_frameEvent);
                    if (passingTarget(object))
                        applyBuoyancy(object);
                }
            }
        }
    }

    for (DurationRecord& record : m_activeDurations) {
        if (record.remaining < 0.f)
            continue;
        SceneObject* object = record.object.get();
        if (!object) {
            record.remaining = -1.f; // the object left the scene
            continue;
        }
        // Clamped at 0 so that the last step still pushes before the slot is freed. A duration of
        // 0.05 with frames of 0.02 leaves 0.03, 0.01 and 0: three pushes here, after the one made
        // by execute.
        record.remaining = record.remaining > 0.f ? std::max(0.f, record.remaining - delta) : 0.f;
        const bool last = record.remaining == 0.f;
        if (last)
            record.remaining = -1.f;
        // Builds the push anew, so a range source draws new random values on each frame. The
        // owner's rotation is whatever was last cached.
        applyToObject(object, m_frameEvent);
    }
}

// ---- attributes -----------------------------------------------------------------------------------

void AddForceAction::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions*) const
{
    // Leaves out what the current settings do not use; the global force has an effect only when
    // applied locally or repelling.
    if (m_forceSource != FS_TARGET)
        filter.skip("MaxTargetDistance");
    if (!m_applyLocally && !m_repelObjects)
        filter.skip("GlobalLinearForce");
    // These two are written by serializeAttributes in their own place, and the table would write
    // them a second time.
    filter.skip("AddContinuously");
    filter.skip("ApplyLocally");
}

void AddForceAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    // Some attributes are written for the editor even when unset, so that they can be edited
    // there; files leave them out.
    const bool forEditor = options && (options->Flags & 2);
    SceneObject* owner = getOwner();
    TriggerObject* trigger = getTrigger();
    out->addString("TrajectoryIgnoreTags", m_ignoreTags.getText());
    out->addString("TrajectoryInvalidTags", m_invalidTags.getText());
    if (!owner || owner->getTypeId() != SOT_FORCE_VOLUME)
        out->addString("ObjectIDs", m_objectIds.getText());
    if (m_eventRequiredTags.hasText() || forEditor)
        out->addString("EventRequiredTags", m_eventRequiredTags.getText());
    // The clamp keeps the index within the four literals and off the closing null.
    out->addEnum("LinearForceMode", forceModeLiterals[std::clamp(m_linearForceMode, 0, 3)], forceModeLiterals);
    out->addEnum("AngularForceMode", forceModeLiterals[std::clamp(m_angularForceMode, 0, 3)], forceModeLiterals);
    out->addString("VariableObjectMultID", m_multiplierReference.getText());
    out->addBool("AddContinuously", m_addContinuously);
    out->addBool("ApplyLocally", m_applyLocally);
    out->addEnum("ForceSource", forceSourceLiterals[std::clamp(m_forceSource, 0, 2)], forceSourceLiterals);
    // These switches work on the trigger's volume, contacts or event, so they are not written for
    // an action without one.
    if (trigger) {
        out->addBool("RepelObjects", m_repelObjects);
        out->addBool("ApplyBuoyancy", m_applyBuoyancy);
        if (m_applyBuoyancy)
            out->addFloat("ObjectDensity", m_objectDensity);
        if (!m_addContinuously && trigger->getAccurateContacts())
            out->addBool("ReflectObject", m_reflectObject);
    }
    out->addFloat("ForceDuration", m_forceDuration);
    if (m_forceSource == FS_TARGET) {
        out->addString("TargetID", m_targetReference.getText());
        out->addBool("ScaleYForceWithRotation", m_scaleYForceWithRotation);
    }
    if (m_forceSource == FS_RANGE) {
        out->addVector3d("LinearConeDegrees", m_linearConeDegrees);
        out->addVector3d("AngularConeDegrees", m_angularConeDegrees);
        out->addVector2d("LinearMagnitudeRange", m_linearMagnitudeRange);
        out->addVector2d("AngularMagnitudeRange", m_angularMagnitudeRange);
    }
    if (trigger && trigger->isApplyEventPerObject() && (!m_perObjectTransform.empty() || forEditor)) {
        out->addString("ApplyEventPerObjectTransform", m_perObjectTransform.c_str());
        out->addBool("ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
}

void AddForceAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The source first: the bound force setters normalise for Range.
    readEnumLiteral(in, "ForceSource", forceSourceLiterals, m_forceSource);
    m_forceSource = std::clamp(m_forceSource, static_cast<s32>(FS_DEFAULT), static_cast<s32>(FS_TARGET));
    if (m_forceSource == FS_RANGE) {
        SceneObject* owner = getOwner();
        // Read ahead of the base class as well, because the force setters normalise just when the
        // range's max is not 0.
        readFiniteRange(in, "LinearMagnitudeRange", owner, m_linearMagnitudeRange);
        readFiniteRange(in, "AngularMagnitudeRange", owner, m_angularMagnitudeRange);
    }
    const bool volume = getOwner() && getOwner()->getTypeId() == SOT_FORCE_VOLUME;
    // Remembered before the base class reads, since the property table binds both switches and may
    // change them.
    const bool wasContinuous = m_addContinuously;
    const bool wasLocal = m_applyLocally;
    Action::deserializeAttributes(in, options);
    SceneObject* owner = getOwner();
    readExpressionText(in, "TrajectoryIgnoreTags", m_ignoreTags);
    readExpressionText(in, "TrajectoryInvalidTags", m_invalidTags);
    if (in->existsAttribute("ObjectIDs")) {
        m_objectIds.setText(in->getAttributeAsString("ObjectIDs").c_str());
        m_objectIds.compile();
    }
    // Drops the targets of the earlier settings along with their storage.
    m_targets.clear();
    m_targets.shrink_to_fit();
    readExpressionText(in, "EventRequiredTags", m_eventRequiredTags);
    readForceMode(in, "LinearForceMode", m_linearForceMode);
    readForceMode(in, "AngularForceMode", m_angularForceMode);
    // Older files give velocities: a velocity change of that size.
    for (auto [name, force, mode] : {std::tuple{"LinearVelocity", &m_linearForce, &m_linearForceMode},
                                     std::tuple{"AngularVelocity", &m_angularForce, &m_angularForceMode}}) {
        if (!in->existsAttribute(name))
            continue;
        const vector3df v = in->getAttributeAsVector3d(name);
        // Read after the modes because it overrides them. A zero velocity is ignored, so it does
        // not wipe a force read before.
        if (!nearZero(v) && acceptFiniteAttribute(owner, name, v)) {
            *force = v;
            *mode = FM_VELOCITY_CHANGE;
        }
    }
    if (in->existsAttribute("VariableObjectMultID")) {
        m_multiplierReference.parse(in->getAttributeAsString("VariableObjectMultID").c_str());
        // An empty handle makes the next collectTargets resolve the new reference; a kept one
        // would go on using the old variable.
        m_multiplierVariable.reset();
    }
    readBool(in, "RepelObjects", m_repelObjects);
    // A ready-made volume keeps its own switches when the file leaves them out.
    m_addContinuously =
        in->existsAttribute("AddContinuously") ? in->getAttributeAsBool("AddContinuously") : volume && wasContinuous;
    m_applyLocally = in->existsAttribute("ApplyLocally") ? in->getAttributeAsBool("ApplyLocally") : volume && wasLocal;
    readBool(in, "ApplyBuoyancy", m_applyBuoyancy);
    // Falls back to false when absent, unlike RepelObjects, which keeps its value.
    m_reflectObject = in->existsAttribute("ReflectObject") && in->getAttributeAsBool("ReflectObject");
    if (m_applyBuoyancy && in->existsAttribute("ObjectDensity")) {
        // Read into a copy, so that a value of 0 or below leaves the old density in force.
        f32 density = m_objectDensity;
        readFiniteFloat(in, "ObjectDensity", owner, density);
        if (density > 0.f)
            m_objectDensity = density;
        else
            logWithObject("Warning: Add Force: attribute \"ObjectDensity\" is not above 0; the old value stands.",
                          owner);
    }
    // A missing duration means none, while one that is present but negative keeps the old value.
    if (!in->existsAttribute("ForceDuration"))
        m_forceDuration = 0.f;
    f32 duration = m_forceDuration;
    readFiniteFloat(in, "ForceDuration", owner, duration);
    if (acceptNonNegativeAttribute(owner, "ForceDuration", duration))
        m_forceDuration = duration;
    if (m_forceSource == FS_TARGET) {
        if (in->existsAttribute("TargetID")) {
            m_targetReference.parse(in->getAttributeAsString("TargetID").c_str());
            m_targetMissLogged = false;
        }
        // The solver yields a velocity, so this overrides whatever mode was read above.
        m_linearForceMode = FM_VELOCITY_CHANGE;
        readBool(in, "ScaleYForceWithRotation", m_scaleYForceWithRotation);
    }
    if (m_forceSource == FS_RANGE) {
        readFiniteVector(in, "LinearConeDegrees", owner, m_linearConeDegrees);
        readFiniteVector(in, "AngularConeDegrees", owner, m_angularConeDegrees);
    }
    if (in->existsAttribute("ApplyEventPerObjectTransform")) {
        m_perObjectTransform = in->getAttributeAsString("ApplyEventPerObjectTransform");
        readBool(in, "ApplyEventPerObjectVisibleOnly", m_perObjectVisibleOnly);
    }
    m_endObjectSought = false;
}

void registerAddForceAction()
{
    // Makes the type known to the action factory; it has to run before an Add Force action is
    // created by its type.
    registerActionType(AT_ADD_FORCE, [](SceneObject* owner) -> Action* { return new AddForceAction(owner); });
}
