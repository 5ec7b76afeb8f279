/*
 * Turns reports of the physics layer into queued records and later tells the game's objects about
 * them. The report methods filter what they receive, take a pooled record, put it on m_queue and
 * fill it. deliverEvents moves the queue to m_delivering, finds the owners behind the stored
 * pointers, calls the hooks in PhysicsServices and recycles each record. Since records hold raw
 * pointers between report and delivery, the forget methods must be called before an actor, shape
 * or controller goes away.
 */
#include "physics/PhysicsSimulationCallback.h"

#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxScene.h"

#include <algorithm>

using namespace px;

namespace {

irr::core::vector3df toIrr(const PxVec3& v) { return {v.x, v.y, v.z}; }

// The record that speaks for a shape: its own, else its actor's.
PhysicsUserData* recordOfShape(const PxShape* shape)
{
    if (!shape)
        return nullptr;
    if (PhysicsUserData* r = physicsRecordOf(shape))
        return r;
    return physicsRecordOf(shape->getActor());
}

} // namespace

PhysicsSimulationCallback::PhysicsSimulationCallback(PhysicsManager& manager) : m_manager(manager) {}

// recycleEvents goes first: it moves queued records into m_pool and their sets into m_freeSets, so
// the two loops then reach them all. m_delivering needs no loop because deliverEvents empties it
// before returning.
PhysicsSimulationCallback::~PhysicsSimulationCallback()
{
    recycleEvents();
    for (PhysicsContactEvent* e : m_pool)
        delete e;
    for (auto& list : m_freeSets)
        for (PhysicsContactSet* s : list)
            delete s;
}

// Picks the free list for a number of points: up to 1 gives 0, then 2, 3 and 4 give 1, 2 and 3, 5
// to 8 give 4, and more gives 5. m_freeSets therefore needs six lists.
int PhysicsSimulationCallback::setClass(int pointCount)
{
    if (pointCount <= 4)
        return std::max(pointCount, 1) - 1;
    return pointCount <= 8 ? 4 : 5;
}

void PhysicsSimulationCallback::fillPool()
{
    while (m_pool.size() < static_cast<std::size_t>(PoolSize))
        m_pool.push_back(new PhysicsContactEvent);
}

// The record is on m_queue before the caller has filled it, so callers fill it straight away.
// Fields they leave alone hold their defaults, since recycle resets a record before pooling it.
PhysicsContactEvent* PhysicsSimulationCallback::takeEventRecord(int type)
{
    PhysicsContactEvent* e;
    if (m_pool.empty()) {
        e = new PhysicsContactEvent;
    } else {
        e = m_pool.back();
        m_pool.pop_back();
    }
    e->type = type;
    m_queue.push_back(e);
    return e;
}

// A reused set still carries the shapes, flags and points of its last use, so the caller has to
// overwrite them.
PhysicsContactSet* PhysicsSimulationCallback::takeContactSet(int pointCount)
{
    std::vector<PhysicsContactSet*>& list = m_freeSets[setClass(pointCount)];
    PhysicsContactSet* s;
    if (list.empty()) {
        s = new PhysicsContactSet;
    } else {
        s = list.back();
        list.pop_back();
    }
    s->pointCount = pointCount;
    const std::size_t n = static_cast<std::size_t>(std::max(pointCount, 0));
    // The arrays are not cut back: a set last used for 8 points and taken for 5 still has 8
    // entries. Readers must loop to pointCount, not to the array size.
    if (s->positions.size() < n) {
        s->positions.resize(n);
        s->separations.resize(n);
        s->normals.resize(n);
        s->impulses.resize(n);
    }
    return s;
}

void PhysicsSimulationCallback::recycle(PhysicsContactEvent* e)
{
    // The sets go back to their lists before the assignment below clears e->sets, or their
    // pointers would be lost.
    for (PhysicsContactSet* s : e->sets)
        if (s)
            m_freeSets[setClass(s->pointCount)].push_back(s);
    *e = PhysicsContactEvent();
    m_pool.push_back(e);
}

void PhysicsSimulationCallback::recycleEvents()
{
    for (PhysicsContactEvent* e : m_queue)
        recycle(e);
    m_queue.clear();
}

// Clears the actor from the records so that delivery does not follow a dead pointer. Call it while
// the actor is alive and its shapes are still attached, because the cast and the walk over
// shapes() read the actor.
void PhysicsSimulationCallback::forgetActor(const PxActor* actor)
{
    const auto* rigid = dynamic_cast<const PxRigidActor*>(actor);
    // Records waiting, and those being delivered (an object told of one may release a body).
    for (std::vector<PhysicsContactEvent*>* list : {&m_queue, &m_delivering}) {
        for (PhysicsContactEvent* e : *list) {
            if (e->first == actor)
                e->first = nullptr;
            if (e->second == actor)
                e->second = nullptr;
        }
    }
    if (rigid)
        for (PxShape* s : rigid->shapes())
            forgetShape(s);
}

// Only the two hit types store controllers: a shape hit in second, a controller hit in both
// fields.
void PhysicsSimulationCallback::forgetController(const PxController* controller)
{
    // Records waiting, and those being delivered (an object told of one may release a body).
    for (std::vector<PhysicsContactEvent*>* list : {&m_queue, &m_delivering}) {
        for (PhysicsContactEvent* e : *list) {
            if (e->type != PhysicsContactEvent::ShapeHit && e->type != PhysicsContactEvent::ControllerHit)
                continue;
            if (e->first == controller)
                e->first = nullptr;
            if (e->second == controller)
                e->second = nullptr;
        }
    }
}

// Where a shape can sit depends on the type: both fields of a trigger pair, first in a shape hit,
// and the sets of a contact pair. deliverContact passes over a set that has lost a shape and tries
// the next.
void PhysicsSimulationCallback::forgetShape(const PxShape* shape)
{
    // Records waiting, and those being delivered (an object told of one may release a body).
    for (std::vector<PhysicsContactEvent*>* list : {&m_queue, &m_delivering}) {
        for (PhysicsContactEvent* e : *list) {
            if ((e->type == PhysicsContactEvent::TriggerPair || e->type == PhysicsContactEvent::ShapeHit)
                && e->first == shape)
                e->first = nullptr;
            if (e->type == PhysicsContactEvent::TriggerPair && e->second == shape)
                e->second = nullptr;
            for (PhysicsContactSet* s : e->sets) {
                if (s->shapeA == shape)
                    s->shapeA = nullptr;
                if (s->shapeB == shape)
                    s->shapeB = nullptr;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reports (dispatcher threads during a step, or the main thread in controller moves)

void PhysicsSimulationCallback::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    if (m_manager.isClearing())
        return;
    if (!header.actors[0] || !header.actors[1])
        return;
    if (header.flags.isSet(PxContactPairHeaderFlag::eREMOVED_ACTOR_0)
        || header.flags.isSet(PxContactPairHeaderFlag::eREMOVED_ACTOR_1))
        return;
    PhysicsUserData* r0 = physicsRecordOf(header.actors[0]);
    PhysicsUserData* r1 = physicsRecordOf(header.actors[1]);
    // Both sides must want contact reports and have an owner; one side with contactsReported off
    // silences the pair for both.
    if (!r0 || !r1 || !r0->contactsReported || !r1->contactsReported || !r0->owner || !r1->owner)
        return;

    PhysicsContactEvent* e = takeEventRecord(PhysicsContactEvent::ContactPair);
    e->first = header.actors[0];
    e->second = header.actors[1];
    e->sets.resize(count, nullptr);
    for (PxU32 i = 0; i < count; ++i) {
        const PxContactPair& pair = pairs[i];
        // m_points is one scratch buffer reused for each pair, so its points are copied into the
        // set before the next round. Points beyond PointBufferSize are left out.
        const PxU32 n = pair.extractContacts(m_points.data(), std::min<PxU32>(pair.contactCount, PointBufferSize));
        PhysicsContactSet* s = takeContactSet(static_cast<int>(n));
        // A removed shape is named for identity only; the delivery must not read it.
        s->shapeA = pair.flags.isSet(PxContactPairFlag::eREMOVED_SHAPE_0) ? nullptr : pair.shapes[0];
        s->shapeB = pair.flags.isSet(PxContactPairFlag::eREMOVED_SHAPE_1) ? nullptr : pair.shapes[1];
        s->pairFlags = static_cast<PxU16>(pair.flags);
        s->pairEvents = static_cast<PxU16>(pair.events);
        for (PxU32 k = 0; k < n; ++k) {
            s->positions[k] = toIrr(m_points[k].position);
            s->separations[k] = m_points[k].separation;
            s->normals[k] = toIrr(m_points[k].normal);
            s->impulses[k] = toIrr(m_points[k].impulse);
        }
        e->sets[i] = s;
    }
}

// Queues one record per trigger pair. Pairs with a removed shape are skipped, since delivery reads
// both shapes, so they bring no leave message from here.
void PhysicsSimulationCallback::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    if (m_manager.isClearing())
        return;
    for (PxU32 i = 0; i < count; ++i) {
        const PxTriggerPair& pair = pairs[i];
        if (pair.flags.isSet(PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER)
            || pair.flags.isSet(PxTriggerPairFlag::eREMOVED_SHAPE_OTHER))
            continue;
        PhysicsContactEvent* e = takeEventRecord(PhysicsContactEvent::TriggerPair);
        e->first = pair.triggerShape;
        e->second = pair.otherShape;
        e->triggerStatus = static_cast<int>(pair.status);
    }
}

// Acts on the contacts at once instead of queuing anything. If exactly one side is a character and
// the other a physics object with physicsState 2, the impulse limit of each contact becomes 0, so
// the contact itself cannot push the object; onShapeHit queues a push force instead.
void PhysicsSimulationCallback::onContactModify(PxContactModifyPair* const pairs, PxU32 count)
{
    if (m_manager.isClearing())
        return;
    for (PxU32 i = 0; i < count; ++i) {
        PxContactModifyPair& pair = pairs[i];
        PhysicsUserData* r0 = physicsRecordOf(pair.shape[0]);
        PhysicsUserData* r1 = physicsRecordOf(pair.shape[1]);
        if (!r0 || !r1)
            continue;
        const bool c0 = r0->characterObject != nullptr;
        const bool c1 = r1->characterObject != nullptr;
        if (c0 == c1)
            continue;
        const PhysicsUserData* other = c0 ? r1 : r0;
        if (!other->physicsObject || other->physicsState != 2)
            continue;
        for (PxU32 k = 0; k < pair.contacts.size(); ++k)
            pair.contacts.setMaxImpulse(k, 0.0f);
    }
}

// Handles a character's controller running into a shape: it may push the body, informs the
// character at once, and queues a record for the later messages. Either hit-mode bit stops the
// push; CharacterHitModeA also stops the queued record.
void PhysicsSimulationCallback::onShapeHit(const PxControllerShapeHit& hit)
{
    if (m_manager.isClearing() || !hit.shape || !hit.controller)
        return;
    PhysicsUserData* record = physicsRecordOf(hit.shape);
    if (!record || !record->owner)
        return;
    constexpr PxU32 kHitCategories = 1 | 2 | 4 | 16;
    const PxFilterData words = hit.shape->getSimulationFilterData();
    if (!(words.word0 & kHitCategories))
        return;
    PhysicsUserData* character = physicsRecord(hit.controller->getUserData());
    SceneObject* characterObject = character ? character->owner : nullptr;
    const PhysicsServices& services = physicsServices();

    const PxVec3 up = hit.controller->getUpDirection();
    // Judged by the direction of movement, not by the surface: with unit vectors, 0.9 means the
    // move points within about 26 degrees of straight down.
    const bool ground = -up.dot(hit.dir) >= 0.9f;
    const irr::core::vector3df point(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                                     static_cast<float>(hit.worldPos.z));
    const unsigned mode = services.characterHitMode && characterObject ? services.characterHitMode(characterObject) : 0;
    const bool dynamic = record->physicsState == 2;
    bool pushed = false;
    if (dynamic && !(mode & (CharacterHitModeA | CharacterHitModeB))) {
        const bool refused = (words.word1 & FilterOption::CharactersCantPush)
                             || (services.refusesPush && services.refusesPush(record->owner));
        if (!refused) {
            // A push by how fast the character moves, within bounds that keep light objects
            // from flying off and heavy ones from standing still.
            float delta = services.characterFrameDelta ? services.characterFrameDelta() : globalPhysicsStep;
            // The negated test catches NaN along with zero and negative values; the division below
            // needs a positive delta.
            if (!(delta > 0.0f))
                delta = globalPhysicsStep;
            // A move of 0.5 in 0.02 seconds is a speed of 25 and gives 750. A move of 0.1 gives
            // 150 and is raised to 500; a move of 2 gives 3000 and is cut to 2000.
            const float magnitude = std::clamp(hit.length / delta * 30.0f, 500.0f, 2000.0f);
            // Halfway between the direction of movement and the direction into the surface.
            const PxVec3 direction = ((hit.dir - hit.worldNormal) * 0.5f).getNormalized();
            m_manager.queueForce(direction * magnitude, PxForceMode::eFORCE, hit.actor, true,
                                 PxVec3(point.X, point.Y, point.Z));
            pushed = true;
        }
    }
    // The character's own ground and wall records.
    if (services.controllerShapeHit && characterObject)
        services.controllerShapeHit(characterObject, record->owner, ground, pushed, toIrr(hit.worldNormal), point,
                                    hit.shape, hit.triangleIndex);
    if (mode & CharacterHitModeA)
        return;
    PhysicsContactEvent* e = takeEventRecord(PhysicsContactEvent::ShapeHit);
    e->first = hit.shape;
    e->second = hit.controller;
    e->position = toIrr(hit.worldNormal);
    e->secondPosition = point;
}

// Queues a meeting of two controllers unless the moving character is in CharacterHitModeA; the
// other one's mode is not asked. A controller without a record is still queued, and deliverEvents
// then drops the pair.
void PhysicsSimulationCallback::onControllerHit(const PxControllersHit& hit)
{
    if (m_manager.isClearing() || !hit.controller || !hit.other)
        return;
    const PhysicsServices& services = physicsServices();
    PhysicsUserData* character = physicsRecord(hit.controller->getUserData());
    if (character && character->owner && services.characterHitMode
        && (services.characterHitMode(character->owner) & CharacterHitModeA))
        return;
    PhysicsContactEvent* e = takeEventRecord(PhysicsContactEvent::ControllerHit);
    e->first = hit.controller;
    e->second = hit.other;
}

// ---------------------------------------------------------------------------------------------
// Delivery (main thread)

void PhysicsSimulationCallback::deliverEvents()
{
    const PhysicsServices& services = physicsServices();
    // Delivery may queue nothing new (no step runs), but an object told of a contact may
    // release a body: the records are taken off the queue first.
    // Both lists keep their storage from tick to tick.
    m_delivering.swap(m_queue);
    for (PhysicsContactEvent* e : m_delivering) {
        switch (e->type) {
        case PhysicsContactEvent::ShapeHit:
        case PhysicsContactEvent::ControllerHit: {
            PhysicsUserData* a = nullptr;
            PhysicsUserData* b = nullptr;
            if (e->second)
                a = physicsRecord(static_cast<PxController*>(e->second)->getUserData());
            if (e->first)
                b = e->type == PhysicsContactEvent::ShapeHit
                        ? recordOfShape(static_cast<PxShape*>(e->first))
                        : physicsRecord(static_cast<PxController*>(e->first)->getUserData());
            // After this, a is the character that moved and b is what it met, for both types: a
            // shape hit keeps the moving controller in second, a controller hit keeps it in first.
            if (e->type == PhysicsContactEvent::ControllerHit)
                std::swap(a, b);
            if (a && b && a->owner && b->owner && services.dispatchContact) {
                CollisionInfo info;
                info.touching = true;
                services.dispatchContact(a->owner, b->owner, info);
                services.dispatchContact(b->owner, a->owner, info);
            }
            break;
        }
        case PhysicsContactEvent::ContactPair: deliverContact(*e); break;
        case PhysicsContactEvent::TriggerPair: deliverTrigger(*e); break;
        default: break;
        }
        // The record is reset here but stays listed in m_delivering until the loop ends, so a
        // forget call made during a later delivery finds empty fields in it.
        recycle(e);
    }
    m_delivering.clear();
}

// Tells the trigger object that something entered or left. The trigger is looked up on the actor,
// while for the other side the shape's own record comes before its actor's.
void PhysicsSimulationCallback::deliverTrigger(PhysicsContactEvent& e)
{
    auto* triggerShape = static_cast<PxShape*>(e.first);
    auto* otherShape = static_cast<PxShape*>(e.second);
    if (!triggerShape || !otherShape)
        return;
    PxRigidActor* triggerActor = triggerShape->getActor();
    PhysicsUserData* trigger = physicsRecordOf(triggerActor);
    PhysicsUserData* other = recordOfShape(otherShape);
    if (!trigger || !trigger->triggerObject || !other || !other->owner)
        return;
    const PhysicsServices& services = physicsServices();
    if (e.triggerStatus == PxPairFlag::eNOTIFY_TOUCH_FOUND) {
        if (services.triggerAddContact) {
            PxRigidActor* otherActor = otherShape->getActor();
            // This is the origin of the other body at delivery time, not a contact point.
            const PxVec3 p = otherActor ? otherActor->getGlobalPose().p : PxVec3(0, 0, 0);
            services.triggerAddContact(trigger->triggerObject, other->owner, toIrr(p), triggerActor, triggerShape);
        }
    } else if (e.triggerStatus == PxPairFlag::eNOTIFY_TOUCH_LOST) {
        if (services.triggerRemoveContact)
            services.triggerRemoveContact(trigger->triggerObject, other->owner, triggerActor, triggerShape);
    }
}

// Boils one actor pair down to a single report. Only the first usable set counts; the points and
// events of later sets are not merged in.
void PhysicsSimulationCallback::deliverContact(PhysicsContactEvent& e)
{
    const PhysicsServices& services = physicsServices();
    // The first set whose shapes are still there decides the two objects.
    PhysicsContactSet* set = nullptr;
    PhysicsUserData* first = nullptr;
    PhysicsUserData* second = nullptr;
    for (PhysicsContactSet* s : e.sets) {
        if (!s || !s->shapeA || !s->shapeB
            || (s->pairFlags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)))
            continue;
        first = recordOfShape(s->shapeA);
        second = recordOfShape(s->shapeB);
        set = s;
        break;
    }
    if (!set || !first || !second || !first->owner || !second->owner)
        return;

    CollisionInfo info;
    const int n = set->pointCount;
    irr::core::vector3df impulse;
    // Points are averaged but impulses are summed. Impulses of 1 and 3 along Y in a step of 0.02
    // make a force of 200, and with the factor 0.01 below a strength of 2; separations of -0.01
    // and -0.03 give -0.02.
    for (int k = 0; k < n; ++k) {
        impulse += set->impulses[k];
        info.position += set->positions[k];
        info.normal += set->normals[k];
        info.separation += set->separations[k];
    }
    if (n > 0) {
        info.position /= static_cast<float>(n);
        info.normal /= static_cast<float>(n);
        info.separation /= static_cast<float>(n);
    }
    const float stepDelta = m_manager.getStepDelta();
    info.force = stepDelta > 0.0f ? impulse / stepDelta : irr::core::vector3df();

    const bool found = set->pairEvents & PxPairFlag::eNOTIFY_TOUCH_FOUND;
    bool lost = set->pairEvents & PxPairFlag::eNOTIFY_TOUCH_LOST;
    const bool persists = set->pairEvents & PxPairFlag::eNOTIFY_TOUCH_PERSISTS;

    if (!first->physicsObject || !second->physicsObject || first->owner == second->owner) {
        // A trigger volume with simulation shapes takes the pair as a trigger would.
        PhysicsUserData* trigger = first->triggerObject ? first : (second->triggerObject ? second : nullptr);
        if (!trigger)
            return;
        PhysicsUserData* other = trigger == first ? second : first;
        // shapeA belongs to the actor in e.first and shapeB to the one in e.second, so actor and
        // shape must be picked with the same test.
        auto* triggerActor = static_cast<PxRigidActor*>(trigger == first ? e.first : e.second);
        PxShape* triggerShape = trigger == first ? set->shapeA : set->shapeB;
        if (found && services.triggerAddContact)
            services.triggerAddContact(trigger->triggerObject, other->owner, info.position, triggerActor, triggerShape);
        else if (lost && services.triggerRemoveContact)
            services.triggerRemoveContact(trigger->triggerObject, other->owner, triggerActor, triggerShape);
        return;
    }

    // The answer of the hook can change while two objects touch, so a lasting contact is asked
    // about again, in both directions. One refusal is enough to end it.
    if (persists
        && (!services.accepts(first->physicsObject, second->physicsObject)
            || !services.accepts(second->physicsObject, first->physicsObject))) {
        // The pair is filtered again, so that it stops colliding from the next step.
        if (auto* otherActor = static_cast<PxRigidActor*>(e.second))
            if (PxScene* scene = otherActor->getScene())
                scene->resetFiltering(*otherActor);
        lost = true;
    }
    // A lasting contact is passed on each time only if a character is involved; two crates resting
    // on each other are told at the start and at the end.
    if (persists && !lost && !first->characterObject && !second->characterObject)
        return;

    info.strength = info.force.getLength() * 0.01f;
    info.touching = !lost;
    if (services.dispatchContact) {
        // Both sides get the same info, so the normal is not turned round for either of them.
        services.dispatchContact(second->owner, first->owner, info);
        services.dispatchContact(first->owner, second->owner, info);
    }
}
