/*
 * Tests the motion and the physics state of named objects on each update and leaves the answer in
 * m_met. Both conditions let m_objectIds collect the matching scene objects and skip those without
 * a dynamic rigid body. The velocity test only reads the bodies. The physics state test can also
 * fire the trigger from inside its loop, so it works on handles and has to cope with being entered
 * again before it has finished.
 */
#include "triggers/MotionConditions.h"

#include "core/util/TextUtils.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/CollisionCondition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

using namespace irr;

namespace {

// The order follows ObjectVelocityCondition::CompareMode, and that of the next table
// ObjectPhysicsStateCondition::State, because the enum values serve as indices when saving.
const c8* const compareModeLiterals[] = {"Greater Than", "Less Than", nullptr};
const c8* const physicsStateConditionLiterals[] = {"Dynamic", "Kinematic", nullptr};

// The body of a physics object that has a dynamic rigid body, else null.
px::PxRigidDynamic* dynamicBodyOf(SceneObject* object)
{
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    return physics ? physics->getRigidDynamic() : nullptr;
}

core::vector3df posePosition(px::PxRigidDynamic* body)
{
    const px::PxVec3 p = body->getGlobalPose().p;
    return core::vector3df(p.x, p.y, p.z);
}

// The position a trigger fires at without a contact of its own.
void setFallbackPosition(TriggerObject* trigger, const core::vector3df& position)
{
    trigger->setLastContactPosition(position);
}

// Compares squares, which spares a square root: a threshold of 3 gives a limit of 9, so a squared
// speed of 16 passes "Greater Than". A value equal to the limit passes neither mode.
bool passes(s32 mode, f32 squared, f32 threshold)
{
    // Must come before the squaring, which would turn the "off" value -1 into a limit of 1.
    if (threshold < 0.f)
        return false;
    const f32 limit = threshold * threshold;
    return mode == ObjectVelocityCondition::LessThan ? squared < limit : squared > limit;
}

} // namespace

// ---- velocity ----------------------------------------------------------------------------------

ObjectVelocityCondition::ObjectVelocityCondition(SceneObject* owner) : ObjectIdsCondition(owner)
{
    m_typeIndex = CT_OBJECT_VELOCITY;
}

void ObjectVelocityCondition::update()
{
    bool met = false;
    // With both thresholds negative no object could pass, so the search for matches is skipped.
    if (m_linearVelocity >= 0.f || m_angularVelocity >= 0.f) {
        m_objectIds.collectMatches(getOwner());
        for (SceneObject* object : m_objectIds.getMatches()) {
            px::PxRigidDynamic* body = dynamicBodyOf(object);
            if (!body)
                continue;
            // Either test is enough, and one passing object settles the answer. An object that is
            // slow but spins fast enough still counts.
            if (passes(m_linearCompareMode, body->getLinearVelocity().magnitudeSquared(), m_linearVelocity)
                || passes(m_angularCompareMode, body->getAngularVelocity().magnitudeSquared(), m_angularVelocity)) {
                met = true;
                break;
            }
        }
    }
    m_met = met;
}

void ObjectVelocityCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addString("PhysicsObjectIDs", m_objectIds.getText());
    out->addEnum("LinearCompareMode", m_linearCompareMode, compareModeLiterals);
    out->addFloat("LinearVelocity", m_linearVelocity);
    out->addEnum("AngularCompareMode", m_angularCompareMode, compareModeLiterals);
    out->addFloat("AngularVelocity", m_angularVelocity);
}

void ObjectVelocityCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readExpressionText(in, "PhysicsObjectIDs", m_objectIds);
    readFiniteFloat(in, "LinearVelocity", getOwner(), m_linearVelocity);
    readFiniteFloat(in, "AngularVelocity", getOwner(), m_angularVelocity);
    readEnumLiteral(in, "LinearCompareMode", compareModeLiterals, m_linearCompareMode);
    readEnumLiteral(in, "AngularCompareMode", compareModeLiterals, m_angularCompareMode);
}

// ---- physics state -----------------------------------------------------------------------------

ObjectPhysicsStateCondition::ObjectPhysicsStateCondition(SceneObject* owner) : ObjectIdsCondition(owner)
{
    m_typeIndex = CT_OBJECT_PHYSICS_STATE;
}

void ObjectPhysicsStateCondition::update()
{
    TriggerObject* trigger = getTrigger();
    m_objectIds.collectMatches(getOwner());
    // Firing runs scripts, which may collect again or update this condition again.
    std::vector<SceneObjectHandle> nestedObjects;
    // If an outer update is still walking m_objects, this one fills a local list instead; resizing
    // the shared one would invalidate the outer loop's iterators.
    const bool nested = m_objectsInUse;
    std::vector<SceneObjectHandle>& objects = nested ? nestedObjects : m_objects;
    const std::vector<SceneObject*>& matches = m_objectIds.getMatches();
    objects.resize(matches.size());
    // All matches are copied before the first firing, since a nested collectMatches() may rewrite
    // the list that `matches` refers to.
    for (std::size_t i = 0; i < matches.size(); ++i)
        objects[i].set(matches[i]);
    m_objectsInUse = true;

    const PhysicsState wanted = m_physicsState == Kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    bool met = false;
    for (const SceneObjectHandle& handle : objects) {
        // Looked up again for each step, because an earlier firing may have destroyed the object;
        // a null result is skipped below.
        auto* object = dynamic_cast<PhysicsObject*>(handle.get());
        px::PxRigidDynamic* body = object ? object->getRigidDynamic() : nullptr;
        if (!body)
            continue;
        const bool kinematic = object->getPhysicsState() == PS_KINEMATIC;
        // "Dynamic" accepts every state other than PS_KINEMATIC, not just PS_DYNAMIC.
        if (kinematic == (m_physicsState == Kinematic)) {
            met = true;
            // With several matching objects, the position of the last one remains.
            if (trigger)
                setFallbackPosition(trigger, posePosition(body));
        }
        // Being in the state is enough for m_met, but a firing of its own needs the switch into
        // it. An object that stays kinematic keeps the condition met without firing again.
        if (m_applyEventPerObject && trigger && object->stateBecame(wanted)) {
            TriggerEventInfo event;
            event.triggeringObject = object;
            event.position = posePosition(body);
            // There is no contact to take a normal from, so straight up is passed.
            event.normal.set(0.f, 1.f, 0.f);
            // When fireTrigger() returns false the update ends at once and writes no member
            // afterwards, m_met included.
            if (!fireTrigger(*trigger, event))
                return;
        }
    }
    // Restores the value found on entry instead of false, so that a nested update leaves the list
    // marked as in use for the outer one.
    m_objectsInUse = nested;
    // Stored after the loop: scripts run by a firing still see the earlier answer, and the outer
    // update has the last word over a nested one.
    m_met = met;
}

void ObjectPhysicsStateCondition::serializeAttributes(io::IAttributes* out,
                                                      io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addString("PhysicsObjectIDs", m_objectIds.getText());
    out->addEnum("PhysicsState", m_physicsState, physicsStateConditionLiterals);
    out->addBool("ApplyEventPerObject", m_applyEventPerObject);
}

void ObjectPhysicsStateCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readExpressionText(in, "PhysicsObjectIDs", m_objectIds);
    readBoolAttribute("ApplyEventPerObject", in, m_applyEventPerObject);
    readEnumLiteral(in, "PhysicsState", physicsStateConditionLiterals, m_physicsState);
}

// The type given for the velocity and physics state conditions must be the one their constructors
// store in m_typeIndex.
void registerMotionConditions()
{
    registerConditionType(CT_OBJECT_VELOCITY,
                          [](SceneObject* o) -> Condition* { return new ObjectVelocityCondition(o); });
    registerConditionType(CT_OBJECT_COLLISION,
                          [](SceneObject* o) -> Condition* { return new ObjectCollisionCondition(o); });
    registerConditionType(CT_OBJECT_PHYSICS_STATE,
                          [](SceneObject* o) -> Condition* { return new ObjectPhysicsStateCondition(o); });
}
