/*
 * Moves scene objects to a node, a fixed pose or a contact point, at once or over a duration, or
 * sends physics objects to respawn. Execution picks the objects, builds one record per moved
 * object with its start and target pose, and takes the first step immediately; the frame update
 * then steps the stored records until their time is used up. A record's remaining time is its
 * state: above 0 it runs, at exactly 0 it takes its finishing step, below 0 its slot is free.
 * Collision taken from a body at the start is handed back by the finishing step or by the release
 * of all records. The target node is shared by the records.
 */
#include "objects/MoveObjectAction.h"

#include "animators/Easing.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SubLevelObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"

#include <IAttributes.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using namespace irr;

// The position in this list is the mode number that serializeAttributes writes by name, so the
// order has to match the MM_ constants. The null ends the list.
const c8* const moveModeLiterals[] = {"Reference Node", "Manual", "Contact", "Reset", nullptr};

namespace {

constexpr f32 DegToRad = 3.14159265358979f / 180.f;
constexpr f32 RadToDeg = 57.295776f;

// Gives null for a null object as well as for one of another type, so callers use the result both
// as the cast and as the test for a physics object.
PhysicsObject* asPhysics(SceneObject* object)
{
    if (!object || !isTypeDerived(static_cast<s32>(object->getType()), SOT_PHYSICS))
        return nullptr;
    return dynamic_cast<PhysicsObject*>(object);
}

// A physics object of the types that share their parent's body.
bool isBodyType(SceneObject* object)
{
    if (!object)
        return false;
    // Exact type numbers are compared here, whereas asPhysics also accepts types derived from
    // SOT_PHYSICS.
    const s32 type = static_cast<s32>(object->getType());
    return type == SOT_PHYSICS || type == 2014 || (type >= 2027 && type <= 2030);
}

// A vector that is finite in every component; anything else is logged and the old one stays.
void readFiniteVector(io::IAttributes* in, const c8* name, SceneObject* owner, core::vector3df& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector3df read = in->getAttributeAsVector3d(name);
    if (acceptFiniteAttribute(owner, name, read))
        value = read;
}

// The rotation (degrees) and position of a node's absolute transformation as a matrix
// without scale.
core::matrix4 poseMatrix(const core::vector3df& position, const core::vector3df& rotationDegrees)
{
    core::matrix4 m;
    m.setRotationDegrees(rotationDegrees);
    m.setTranslation(position);
    return m;
}

// Reads the stored absolute matrix, so the answer is as fresh as the object's last
// updateAbsolutePosition.
core::vector3df absoluteRotation(SceneObject* object)
{
    return object->getAbsoluteTransformation().getRotationDegrees();
}

void appendVector(core::stringc& line, const core::vector3df& v)
{
    // The casts cut the fraction off: 12.7 is logged as 12 and -0.9 as 0. Three ints with their
    // punctuation fit well inside the buffer.
    c8 buffer[96];
    std::snprintf(buffer, sizeof(buffer), "{%d, %d, %d}", static_cast<int>(v.X), static_cast<int>(v.Y),
                  static_cast<int>(v.Z));
    line += buffer;
}

// The point where a ray from the moved object towards the contact meets the triggering
// object's own shapes, and the facing of its surface there. Shapes that collide with nothing
// the object could rest on are passed over; the last shape that qualifies wins.
bool contactOnShapes(PhysicsObject* surface, SceneObject* moved, const core::vector3df& from,
                     const core::vector3df& contact, core::vector3df& position, core::vector3df& rotation)
{
    // On false, position and rotation are left untouched, so the caller's defaults stand.
    px::PxRigidActor* actor = surface->getActor();
    if (!actor)
        return false;
    core::vector3df dir = contact - from;
    dir.normalize();
    bool found = false;
    const px::PxU32 count = actor->getNbShapes();
    for (px::PxU32 i = 0; i < count; ++i) {
        px::PxShape* shape = nullptr;
        actor->getShapes(&shape, 1, i);
        if (!shape)
            continue;
        // The owner is taken from the shape, not from the surface, because several physics objects
        // can share one body. A shape without an owner is not filtered and still takes part in the
        // ray test.
        const PhysicsUserData* record = physicsRecordOf(shape);
        auto* owner = record ? dynamic_cast<PhysicsObject*>(record->physicsObject) : nullptr;
        if (owner
            && (owner->getIgnoreRaycastCollision() || owner->getCollideOnlyTriggers() || owner->getCollideOnlyPlayer()
                || owner->getRaycastOnlyCollision() || !owner->shouldCollideWith(moved)))
            continue;
        // The ray ends after 1000 units. A distance of 0 means the ray began inside the shape,
        // which gives no entry point on its surface, so such a hit is passed over.
        px::PxRaycastHit hit;
        const px::PxTransform pose = px::PxShapeExt::getGlobalPose(*shape, *actor);
        if (px::PxGeometryQuery::raycast(convertVec3(from), convertVec3(dir), shape->getGeometry().any(), pose, 1000.f,
                                         px::PxHitFlag::eDEFAULT, 1, &hit)
                == 0
            || !(hit.distance > 0.f))
            continue;
        const core::vector3df point = convertVec3(hit.position);
        // Rejects a hit on some other part of the surface: a point 9 units from the reported
        // contact is used, one 12 units away is not.
        if (point.getDistanceFrom(contact) >= 10.f)
            continue;
        core::vector3df normal = convertVec3(hit.normal);
        normal.normalize();
        position = point;
        // The angles turn the +Z axis onto the normal, with no roll. A floor normal of (0, 1, 0)
        // gives (270, 0, 0).
        rotation = normal.getHorizontalAngle();
        core::vector3df onMesh;
        f32 distance = 0.f;
        // Looks for the mesh against the normal, from the shape's hit point. A mesh hit replaces
        // the position alone; the rotation still comes from the collision shape, and without a
        // mesh hit the shape's point stays.
        core::vector3df down = -normal;
        if (surface->intersectMesh(point, onMesh, distance, down))
            position = onMesh;
        found = true;
    }
    return found;
}

} // namespace

MoveObjectAction::MoveObjectAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_MOVE_OBJECT;
    // startMove takes just the first step of a move; a timed one depends on update being called
    // for the rest.
    m_updatesPerFrame = true;
    m_eventRequiredTags.getContext().tagNames = true;
}

// Destroying the action in mid-move leaves the objects where their last step put them, with their
// collision restored.
MoveObjectAction::~MoveObjectAction() { releaseAll(); }

// Finished records stay in the vector as free slots, so its size is not the number of running
// moves.
u32 MoveObjectAction::getRunningMoveCount() const
{
    return static_cast<u32>(
        std::count_if(m_moves.begin(), m_moves.end(), [](const MoveRecord& r) { return r.remaining >= 0.f; }));
}

// Undoes exactly what startMove did: the saved trigger flag is put back, or the collidable count
// is raised by the one it was lowered. Clearing both flags makes a second call harmless, which
// matters because an extra changeCollidableCount would unbalance the count. If the object is gone,
// only the flags are cleared.
void MoveObjectAction::giveBackCollision(MoveRecord& record)
{
    PhysicsObject* body = asPhysics(record.object.get());
    if (body) {
        if (record.triggersSwitched)
            body->setCollideOnlyTriggers(record.savedCollideOnlyTriggers);
        else if (record.collisionDisabled)
            body->changeCollidableCount(true);
    }
    record.triggersSwitched = false;
    record.collisionDisabled = false;
}

void MoveObjectAction::releaseAll()
{
    // A move stopped before its finishing step still hands back what it took: otherwise the
    // object stays without collision for good.
    for (MoveRecord& record : m_moves)
        if (record.remaining >= 0.f)
            giveBackCollision(record);
    m_moves.clear();
}

void MoveObjectAction::abandon() { releaseAll(); }

void MoveObjectAction::update()
{
    for (MoveRecord& record : m_moves)
        stepMove(record);
}

// With the stop flag set, running moves end where they are, by way of the normal finishing step,
// so collision, velocity and respawn point are handled as for a completed move. Without it, this
// is one more ordinary step and the records stay.
void MoveObjectAction::cancel()
{
    if (m_stopOnTriggerCancelled)
        for (MoveRecord& record : m_moves)
            if (record.remaining > 0.f) {
                // No time left makes the next step the last one. Manual mode keeps that step from
                // reading the target node again and overwriting the pose set below.
                record.remaining = 0.f;
                record.mode = MM_MANUAL;
                record.targetPosition = record.currentPosition;
                // stepMove adds the local rotation to the target, so it is taken off first: at 90
                // degrees with a local rotation of 30, the target becomes 60 and the step arrives
                // at 90 again.
                record.targetRotation = record.currentRotation - m_localRotation;
            }
    update();
    if (m_stopOnTriggerCancelled)
        releaseAll();
}

// An empty filter accepts every object but null. The expression is compiled at its first use,
// against the action's owner, and the tree is kept for later calls.
bool MoveObjectAction::passesFilter(SceneObject* object)
{
    if (!object)
        return false;
    if (!m_eventRequiredTags.hasText())
        return true;
    if (!m_eventRequiredTags.getTree())
        m_eventRequiredTags.compileFor(getOwner(), &m_eventRequiredTags.getContext());
    return m_eventRequiredTags.acceptObject(object);
}

void MoveObjectAction::execute(TriggerEventInfo& event)
{
    SceneObject* context = getContextObject(event);
    // Without this an object named twice would get two records, both writing its pose and both
    // taking its collision.
    m_objectIds.collectMatches(context);
    m_objectIds.removeDuplicateMatches();
    const std::vector<SceneObject*>& matches = m_objectIds.getMatches();

    // Respawning needs no record and ends here. The triggering object takes precedence and the
    // named objects are used only without one, the reverse of the order for moves below.
    if (m_moveMode == MM_RESET) {
        auto respawn = [this](SceneObject* object) {
            PhysicsObject* body = asPhysics(object);
            // A body with an attachment is left alone unless the action may drop it.
            if (body && passesFilter(object) && (m_dropIfGrabbed || !body->hasAttachment()))
                body->beginRespawn();
        };
        if (event.triggeringObject)
            respawn(event.triggeringObject);
        else
            for (SceneObject* object : matches)
                respawn(object);
        return;
    }

    // With no named object found, the triggering object moves alone, without a group reference.
    if (matches.empty()) {
        if (event.triggeringObject && passesFilter(event.triggeringObject))
            startMove(event.triggeringObject, event, nullptr);
        return;
    }
    // The first match that passes the filter leads the group; the other members are placed
    // relative to it.
    SceneObject* reference = nullptr;
    for (SceneObject* match : matches)
        if (passesFilter(match)) {
            reference = match;
            break;
        }
    if (!reference)
        return;
    // Has to be taken before the loop, because startMove already changes the leader's pose and
    // later members measure their offset from this matrix.
    m_referenceTransform = poseMatrix(reference->getAbsolutePosition(), absoluteRotation(reference));
    // The list may be collected again by a nested execution: walk it by index.
    for (std::size_t i = 0; i < m_objectIds.getMatches().size(); ++i) {
        SceneObject* match = m_objectIds.getMatches()[i];
        if (!passesFilter(match))
            continue;
        // A body without its own actor whose parent body is also moved goes with the parent.
        auto* parent = dynamic_cast<SceneObject*>(match->getParent());
        PhysicsObject* body = asPhysics(match);
        if (isBodyType(match) && body && !body->getActor() && isBodyType(parent)
            && std::find(m_objectIds.getMatches().begin(), m_objectIds.getMatches().end(), parent)
                   != m_objectIds.getMatches().end())
            continue;
        startMove(match, event, reference);
    }
}

// Gives the shift from the target point to the object's centre that puts its bottom or top on the
// target. Bottom wins if both flags are set, and with neither the shift is zero.
core::vector3df MoveObjectAction::verticalOffset(SceneObject* object, const core::vector3df& rotation,
                                                 bool ownAxis) const
{
    if (!m_moveBottomNotCenter && !m_moveTopNotCenter)
        return {};
    const core::aabbox3df& box = object->getBoundingBox();
    // Half the box height times the object's own scale: a box 2 high with scale 3 gives 3, so the
    // centre goes 3 above the target for the bottom and 3 below it for the top.
    const f32 h = box.getExtent().Y * 0.5f * object->getScale().Y;
    core::vector3df offset;
    if (ownAxis) {
        // Elements 4 to 6 are the object's up axis in world space. Normalizing removes the scale,
        // which h already contains.
        const core::matrix4& m = object->getAbsoluteTransformation();
        offset = core::vector3df(m[4], m[5], m[6]);
        offset.normalize();
        offset *= h;
    } else {
        offset = rotation.rotationToDirection(core::vector3df(0.f, h, 0.f));
    }
    return m_moveBottomNotCenter ? offset : -offset;
}

void MoveObjectAction::startMove(SceneObject* object, const TriggerEventInfo& event, SceneObject* reference)
{
    PhysicsObject* body = asPhysics(object);
    // A body moved inside a hidden sub-level stays animated and in contact there.
    if (body)
        if (auto* subLevel = dynamic_cast<SubLevelObject*>(findEnclosingSubLevel(object)))
            if (!subLevel->isVisible())
                subLevel->addLoadedObject(object);
    // A held body is refused unless it may be dropped or is kinematic and moved over time: a held
    // kinematic body with a duration of 2 goes ahead, with a duration of 0 it does not.
    if (body && body->hasAttachment() && !m_dropIfGrabbed
        && (body->getPhysicsState() != PS_KINEMATIC || !(m_moveDuration > 0.f)))
        return;

    MoveRecord record;
    record.mode = m_moveMode;
    record.object.set(object);
    // The target belongs to the action, not to the record, so a new start also redirects earlier
    // moves that still follow it. If nothing is found, the record runs out its time without its
    // pose being written.
    if (m_moveMode == MM_REFERENCE_NODE)
        m_target.set(resolveObjectReferenceQuiet(getContextObject(event), m_targetReference, 0));

    record.targetPosition = m_targetPosition;
    record.targetRotation = m_targetRotation;
    if (m_moveMode == MM_CONTACT) {
        // The contact normal and point are the defaults; contactOnShapes replaces them when it
        // finds a better place on the surface.
        core::vector3df n = event.normal;
        n.normalize();
        record.targetRotation = n.getHorizontalAngle();
        record.targetPosition = event.position;
        if (event.triggeringObject) {
            const core::vector3df from = body ? body->getPhysicsPosition() : object->getAbsolutePosition();
            // If the other object has no usable shape, the contact point is corrected along the
            // normal by the separation. At height 5 with an upward normal and a separation of
            // -0.2, the target is 5.2, which lifts the object out of the overlap.
            auto* surface = asPhysics(event.triggeringObject);
            if (!surface
                || !contactOnShapes(surface, object, from, event.position, record.targetPosition,
                                    record.targetRotation))
                record.targetPosition = event.position - n * event.separation;
        }
    }
    // If the rotation is ignored the object keeps its present tilt, so its own up axis counts;
    // otherwise the target rotation's does. With a target node, stepMove computes this again from
    // the node.
    if (m_moveBottomNotCenter || m_moveTopNotCenter)
        record.targetPosition += verticalOffset(object, record.targetRotation, m_ignoreRotation);

    // The start pose is read from the absolute matrix, which may lag behind a change made earlier
    // in the frame.
    object->updateAbsolutePosition();
    record.startPosition = object->getAbsolutePosition();
    record.startRotation = absoluteRotation(object);
    // For a dynamic body with an actor the simulation holds the pose, so the start is taken from
    // there and not from the node.
    if (body && body->getPhysicsState() == PS_DYNAMIC && body->getActor()) {
        record.startPosition = body->getPhysicsPosition();
        record.startRotation = body->getPhysicsRotation();
    }
    // If no target node is found, stepMove leaves these values alone, so a cancelled move holds
    // the object at its start pose.
    record.currentPosition = record.startPosition;
    record.currentRotation = record.startRotation;
    record.remaining = record.duration = m_moveDuration;

    if (body) {
        // At most one of the two is taken, and the record notes which. The old trigger flag is
        // saved because the body may have had it set before the move.
        if (m_collideTriggersWhileMoving) {
            record.savedCollideOnlyTriggers = body->getCollideOnlyTriggers();
            record.triggersSwitched = true;
            body->setCollideOnlyTriggers(true);
        } else if (m_disableColWhileMoving) {
            record.collisionDisabled = true;
            body->changeCollidableCount(false);
        }
    }

    if (reference) {
        record.referenceOffset = object->getAbsolutePosition() - reference->getAbsolutePosition();
        if (reference != object) {
            record.reference.set(reference);
            // The group keeps the layout it had before this execution: the reference has
            // already taken its first step when the others start.
            core::matrix4 inverse;
            m_referenceTransform.getInverse(inverse);
            // The member's pose in the leader's space. With an unrotated leader at (10, 0, 0) and
            // a member at (12, 0, 0) the offset is (2, 0, 0); once the leader is at (50, 0, 0),
            // stepMove puts the member at (52, 0, 0).
            record.relativeTransform = inverse * poseMatrix(record.startPosition, record.startRotation);
            record.referenceOffset = record.startPosition - m_referenceTransform.getTranslation();
        }
    }

    // Stepping before storing lets an instant move finish on the local record, so it never takes a
    // slot.
    stepMove(record);
    addMove(record);

    if (!triggerLoggingEnabled)
        return;
    // Builds a line such as "door_12 - Position: {1, 2, 3}, Rotation: {0, 90, 0}". It comes after
    // the first step so that a target node's pose is already in the record.
    m_logLine = object->getName();
    m_logLine += "_";
    m_logLine += object->getID();
    if (!m_ignorePosition) {
        m_logLine += " - Position: ";
        appendVector(m_logLine, record.targetPosition);
    }
    if (!m_ignoreRotation) {
        m_logLine += ", Rotation: ";
        appendVector(m_logLine, record.targetRotation);
    }
    logExecution(m_logLine.c_str(), nullptr);
}

void MoveObjectAction::addMove(const MoveRecord& record)
{
    if (record.remaining < 0.f)
        return; // finished in its first step: nothing left to run
    // Reusing finished slots keeps the vector no longer than the largest number of moves that ran
    // at the same time.
    for (MoveRecord& slot : m_moves)
        if (slot.remaining < 0.f) {
            slot = record;
            return;
        }
    m_moves.push_back(record);
}

void MoveObjectAction::stepMove(MoveRecord& record)
{
    SceneObject* object = record.object.get();
    if (record.remaining < 0.f)
        return;
    // The object was removed during its move: there is no body left to give collision back to, so
    // the slot is simply freed.
    if (!object) {
        record.remaining = -1.f;
        return;
    }
    PhysicsObject* body = asPhysics(object);
    SceneObject* target = m_target.get();

    // The target node is read in the first step, and in later steps only when the move follows it.
    // Otherwise the object heads for where the node was at the start.
    if (record.mode == MM_REFERENCE_NODE && target && (m_followTarget || !record.stepped)) {
        record.targetPosition = target->getAbsolutePosition();
        record.targetRotation = absoluteRotation(target);
        if (m_moveBottomNotCenter || m_moveTopNotCenter)
            record.targetPosition += verticalOffset(object, record.targetRotation, true);
    }

    record.stepped = true;
    // Clamping to exactly 0 is what the finishing test below relies on. A duration of 1 with
    // frames of 0.3 leaves 0.7, 0.4, 0.1 and then 0. The step taken at the start already uses up
    // one frame's time.
    record.remaining = record.remaining > 0.f ? std::max(0.f, record.remaining - runState().getDeltaTime()) : 0.f;

    if (record.mode != MM_REFERENCE_NODE || target) {
        f32 e = 1.f;
        // The elapsed share goes into the easing: with a duration of 2 and 0.5 left it is 0.75. An
        // instant move keeps 1 and lands on the target.
        if (m_moveDuration > 0.f)
            e = applyEasing(1.f - record.remaining / m_moveDuration, m_easeCurve, m_easeType);
        record.currentPosition = record.startPosition * (1.f - e) + record.targetPosition * e;
        record.currentRotation = core::vector3df();
        if (!m_ignoreRotation) {
            // Interpolating quaternions turns the short way: from 350 to 10 degrees the object
            // passes through 0 and covers 20 degrees, where blending the angles would sweep back
            // through 340.
            const core::quaternion from(record.startRotation * DegToRad);
            const core::quaternion to((record.targetRotation + m_localRotation) * DegToRad);
            core::quaternion q;
            q.slerp(from, to, e, 0.05f);
            q.toEuler(record.currentRotation);
            record.currentRotation *= RadToDeg;
        }
        SceneObject* reference = record.reference.get();
        // A group member takes its pose from the leader's current one, replacing the blend above,
        // so the group moves as a rigid whole. When collapsing, or without a target node, each
        // object keeps its own blended pose.
        if (reference && target && !m_collapseToTarget) {
            const core::matrix4 pose =
                poseMatrix(reference->getAbsolutePosition(), absoluteRotation(reference)) * record.relativeTransform;
            record.currentPosition = pose.getTranslation();
            record.currentRotation = pose.getRotationDegrees();
        }

        // A null pointer leaves that part of the pose as it is. Characters take the branch below
        // even for an instant move, since teleportMoving carries their collision and gravity
        // options.
        if (body && !body->isCharacter() && !(record.duration > 0.f)) {
            // An instant move sets the body's pose once and takes its subtree along at once.
            body->teleportPose(m_ignorePosition ? nullptr : &record.currentPosition,
                               m_ignoreRotation ? nullptr : &record.currentRotation);
            updateAbsolutePositionTree(body);
        } else if (body) {
            if (!m_ignoreRotation)
                body->teleportRotation(record.currentRotation);
            if (!m_ignorePosition)
                body->teleportMoving(record.currentPosition, record.duration,
                                     m_resolveCharacterColWhileMoving && body->isCharacter(),
                                     m_applyGravityToCharacters);
            body->updateAbsolutePosition();
        } else {
            if (!m_ignoreRotation)
                object->setRotation(record.currentRotation);
            if (!m_ignorePosition) {
                // The record holds world positions but setPosition expects the parent's space:
                // under an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) becomes (2,
                // 0, 0).
                core::vector3df local = record.currentPosition;
                if (scene::ISceneNode* parent = object->getParent()) {
                    core::matrix4 inverse;
                    parent->getAbsoluteTransformation().getInverse(inverse);
                    inverse.transformVect(local);
                }
                // Rounding in the inverse matrix can shift a resting object by a tiny amount;
                // differences up to 0.000001 on every axis are not written.
                const core::vector3df difference = local - object->getPosition();
                if (std::fabs(difference.X) > 0.000001f || std::fabs(difference.Y) > 0.000001f
                    || std::fabs(difference.Z) > 0.000001f)
                    object->setPosition(local);
            }
            object->updateAbsolutePosition();
        }
    }

    // Only the finishing step goes further. Setting -1 below frees the slot and keeps later
    // updates from finishing the move twice.
    if (record.remaining != 0.f)
        return;
    record.remaining = -1.f;
    // The moved subtree catches up now rather than in the next frame: bodies below the object
    // follow it at once.
    forEachSceneNode(
        [](scene::ISceneNode* node, int) {
            if (auto* physics = dynamic_cast<PhysicsObject*>(node))
                physics->refreshAfterMove();
            else
                node->updateAbsolutePosition();
        },
        0, object);
    if (body) {
        giveBackCollision(record);
        // Speed the body had before or picked up during the move would otherwise carry it away
        // from the target.
        if (body->getPhysicsState() == PS_DYNAMIC) {
            body->setLinearVelocity(core::vector3df());
            body->setAngularVelocity(core::vector3df());
        }
        // Read after the subtree update above, so the stored respawn pose is the final one.
        if (m_setAsNewRespawnPoint) {
            body->setRespawnPosition(object->getAbsolutePosition());
            body->setRespawnRotation(absoluteRotation(object));
        }
        // A kinematic body that jumped has not moved in the simulation's sense: turned
        // dynamic later, it must not take the jump as its velocity.
        if (!(record.duration > 0.f))
            body->storePhysicsPosition();
    }
}

// ---- attributes ------------------------------------------------------------------------------

void MoveObjectAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    Action::serializeAttributes(out, options);
    // Flag 2 is Irrlicht's EARWF_FOR_EDITOR: the editor is also given the tag filter when empty
    // and the character option when off, which a file leaves out.
    const bool forEditor = options && (options->Flags & 2);
    const bool reset = m_moveMode == MM_RESET;
    out->addString("ObjectIDs", m_objectIds.getText());
    if (m_eventRequiredTags.hasText() || forEditor)
        out->addString("EventRequiredTags", m_eventRequiredTags.getText());
    // The clamp keeps the index inside the four names.
    out->addEnum("MoveMode", moveModeLiterals[std::clamp(m_moveMode, 0, 3)], moveModeLiterals);
    if (m_moveMode == MM_REFERENCE_NODE) {
        out->addString("TargetID", m_targetReference.getText());
        out->addBool("FollowTarget", m_followTarget);
    }
    if (m_moveMode == MM_MANUAL) {
        out->addVector3d("TargetPosition", m_targetPosition);
        out->addVector3d("TargetRotation", m_targetRotation);
    }
    // A reset moves nothing over time, so the motion attributes are left out for it.
    if (!reset) {
        out->addFloat("MoveDuration", m_moveDuration);
        out->addBool("IgnorePosition", m_ignorePosition);
        out->addBool("IgnoreRotation", m_ignoreRotation);
        out->addBool("DisableColWhileMoving", m_disableColWhileMoving);
        if (m_moveDuration != 0.f) {
            // The animators' naming: "EaseCurve" is the function (easeTypeLiterals, 12
            // entries), "EaseType" the direction (easeCurveLiterals, 3 entries).
            out->addEnum("EaseCurve", easeTypeLiterals[std::clamp<s32>(m_easeCurve, EASE_NONE, EASE_SINE)],
                         easeTypeLiterals);
            out->addEnum("EaseType", easeCurveLiterals[std::clamp<s32>(m_easeType, EASE_IN_OUT, EASE_OUT)],
                         easeCurveLiterals);
        }
        if (m_disableColWhileMoving)
            out->addBool("CollideTriggersWhileMoving", m_collideTriggersWhileMoving);
        if (!m_objectIds.isPlainValue())
            out->addBool("CollapseToTarget", m_collapseToTarget);
    }
    if (m_moveDuration > 0.f)
        out->addBool("StopOnTriggerCancelled", m_stopOnTriggerCancelled);
    out->addBool("DropIfGrabbed", m_dropIfGrabbed);
    out->addBool("SetAsNewRespawnPoint", m_setAsNewRespawnPoint);
    if (!m_moveTopNotCenter)
        out->addBool("MoveBottomNotCenter", m_moveBottomNotCenter);
    if (!m_moveBottomNotCenter)
        out->addBool("MoveTopNotCenter", m_moveTopNotCenter);
    if (m_resolveCharacterColWhileMoving || forEditor)
        out->addBool("ResolveCharacterColWhileMoving", m_resolveCharacterColWhileMoving);
    if (m_resolveCharacterColWhileMoving)
        out->addBool("ApplyGravityToCharacters", m_applyGravityToCharacters);
    out->addVector3d("LocalRotation", m_localRotation);
}

void MoveObjectAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Action::deserializeAttributes(in, options);
    SceneObject* owner = getOwner();
    // The mode is read first because it decides which target attributes are read below.
    readEnumLiteral(in, "MoveMode", moveModeLiterals, m_moveMode);
    if (m_moveMode < MM_REFERENCE_NODE || m_moveMode > MM_RESET)
        m_moveMode = MM_REFERENCE_NODE;
    // If both spellings are present, "ObjectIDs" is read last and wins.
    for (const c8* name : {"ObjectID", "ObjectIDs"})
        if (in->existsAttribute(name)) {
            m_objectIds.setText(in->getAttributeAsString(name).c_str());
            m_objectIds.compile();
        }
    if (m_moveMode == MM_REFERENCE_NODE) {
        if (in->existsAttribute("TargetID"))
            m_targetReference.parse(in->getAttributeAsString("TargetID").c_str());
        readBool(in, "FollowTarget", m_followTarget);
    }
    if (m_moveMode == MM_MANUAL) {
        readFiniteVector(in, "TargetPosition", owner, m_targetPosition);
        readFiniteVector(in, "TargetRotation", owner, m_targetRotation);
    }
    // An absent duration reads 0 (an instant move); a non-finite or negative one is refused.
    if (!in->existsAttribute("MoveDuration"))
        m_moveDuration = 0.f;
    // The value is read into a copy, so a refused one such as -1 never reaches the member.
    f32 duration = m_moveDuration;
    readFiniteFloat(in, "MoveDuration", owner, duration);
    if (acceptNonNegativeAttribute(owner, "MoveDuration", duration))
        m_moveDuration = duration;
    if (m_moveDuration > 0.f)
        readBool(in, "StopOnTriggerCancelled", m_stopOnTriggerCancelled);
    // A literal not found reads as the first.
    if (in->existsAttribute("EaseCurve")) {
        m_easeCurve = 0;
        readEnumLiteral(in, "EaseCurve", easeTypeLiterals, m_easeCurve);
    }
    if (in->existsAttribute("EaseType")) {
        m_easeType = 0;
        readEnumLiteral(in, "EaseType", easeCurveLiterals, m_easeType);
    }
    readExpressionText(in, "EventRequiredTags", m_eventRequiredTags);
    // A flag missing from the attributes becomes false here instead of keeping its earlier value.
    for (auto [name, value] :
         {std::pair{"IgnorePosition", &m_ignorePosition}, std::pair{"IgnoreRotation", &m_ignoreRotation},
          std::pair{"DisableColWhileMoving", &m_disableColWhileMoving},
          std::pair{"CollideTriggersWhileMoving", &m_collideTriggersWhileMoving},
          std::pair{"DropIfGrabbed", &m_dropIfGrabbed}, std::pair{"SetAsNewRespawnPoint", &m_setAsNewRespawnPoint},
          std::pair{"CollapseToTarget", &m_collapseToTarget}})
        *value = in->existsAttribute(name) && in->getAttributeAsBool(name);
    readBool(in, "MoveBottomNotCenter", m_moveBottomNotCenter);
    readBool(in, "MoveTopNotCenter", m_moveTopNotCenter);
    readBool(in, "ResolveCharacterColWhileMoving", m_resolveCharacterColWhileMoving);
    readBool(in, "ApplyGravityToCharacters", m_applyGravityToCharacters);
    // Cleared first, so a missing or refused rotation means none.
    m_localRotation = core::vector3df();
    readFiniteVector(in, "LocalRotation", owner, m_localRotation);
}

void registerMoveObjectAction()
{
    // Registered under the same number that the constructor stores in m_typeIndex.
    registerActionType(AT_MOVE_OBJECT, [](SceneObject* owner) -> Action* { return new MoveObjectAction(owner); });
}
