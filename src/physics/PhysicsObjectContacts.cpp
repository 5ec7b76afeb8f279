// What a physics object collides with and what it keeps of its contacts: the collide list,
// the collidable switch and counter, the contact lists of this tick and of the touching
// objects, and temporary joints between touching objects. Every object kept in a list is held
// by handle, so a partner destroyed while touching simply drops out.

#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include <algorithm>
#include <cctype>

using namespace irr;
using namespace physics_object_detail;

namespace {

// Compares what the handles resolve to, and the handle of a destroyed object resolves to null. A
// null object would therefore match such an entry, which is why isTouching and recordContact rule
// out null before they ask.
bool contains(const std::vector<SceneObjectHandle>& list, const SceneObject* object)
{
    return std::any_of(list.begin(), list.end(), [&](const SceneObjectHandle& h) { return h.get() == object; });
}

void appendOnce(std::vector<SceneObjectHandle>& list, SceneObject* object)
{
    if (!contains(list, object))
        list.emplace_back(object);
}

void eraseObject(std::vector<SceneObjectHandle>& list, const SceneObject* object)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const SceneObjectHandle& h) { return h.get() == object; }),
               list.end());
}

// An entry whose object is gone stays in the list as a handle that resolves to null until this
// runs. clearContacts calls it for the two touching lists, which otherwise live on from tick to
// tick.
void dropDestroyed(std::vector<SceneObjectHandle>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const SceneObjectHandle& h) { return !h.get(); }),
               list.end());
}

// Makes a copy of plain pointers, so a caller may erase from the handle list while it walks the
// result, as setCollideIDsTags does through removeContactWith. The pointers hold only as long as
// none of the objects is destroyed during that walk.
std::vector<SceneObject*> living(const std::vector<SceneObjectHandle>& list)
{
    std::vector<SceneObject*> out;
    for (const SceneObjectHandle& h : list)
        if (SceneObject* object = h.get())
            out.push_back(object);
    return out;
}

// In collectContacts a candidate of one of these types has to be the contact itself; a candidate
// of another type leaves the contact unrestricted.
bool isPhysicsOrCharacter(const SceneObject* object)
{
    const s32 type = object->getTypeId();
    return type == SOT_PHYSICS || type == SOT_PHYSICS + 1 || (type >= 2027 && type <= 2030);
}

// The result is the square of the speed, so an object moving at 3 gives 9. Anything that is not a
// PhysicsObject gives 0, which recordContact takes as the sign to use its own speed instead.
float squaredSpeedOf(const SceneObject* object)
{
    const auto* physicsObject = dynamic_cast<const PhysicsObject*>(object);
    return physicsObject ? physicsObject->getLinearVelocity().getLengthSQ() : 0.0f;
}

// Both flags of the object's shapes: all of its body's, or for a physics child only those
// that carry its user data.
void switchShapes(px::PxRigidActor* actor, PhysicsUserData* record, bool onlyOwn, bool on)
{
    if (actor)
        for (px::PxShape* shape : actor->shapes()) {
            if (onlyOwn && shape->userData != record)
                continue;
            shape->setFlag(px::PxShapeFlag::eSIMULATION_SHAPE, on);
            shape->setFlag(px::PxShapeFlag::eSCENE_QUERY_SHAPE, on);
        }
    // Written even when there is no actor or no shape matched, so the record holds the last state
    // asked for.
    record->shapesEnabled = on;
}

// The physics objects of a class instance, not those of instances inside it.
std::vector<PhysicsObject*> classPhysicsObjects(SceneObject* classObject)
{
    std::vector<PhysicsObject*> out;
    if (!classObject)
        return out;
    SceneObjectIterator it(classObject);
    while (scene::ISceneNode* node = it.next())
        if (auto* object = dynamic_cast<PhysicsObject*>(node); object && object->getEnclosingClass() == classObject)
            out.push_back(object);
    return out;
}

// An object outside a class instance has no counter and is passed over. Each +1 from
// tempJointWithObject is paired with a -1 from releaseTempJoint, and both decide by the same rule
// which classes to count.
void countTempJoint(SceneObject* object, s32 delta)
{
    if (ClassObject* owner = object ? object->getEnclosingClassObject() : nullptr)
        owner->changeTempJointCount(delta);
}

} // namespace

// The closing null ends the list, as Irrlicht's enumeration attributes expect.
const c8* const collideModeLiterals[] = {"Ignore Collision", "Collide Only", nullptr};

// ---- collide list --------------------------------------------------------------------------

void PhysicsObject::setCollideMode(CollideMode mode)
{
    // A value outside the two modes, such as a bad number from a saved file, leaves the mode as it
    // was.
    if (mode == CM_IGNORE_COLLISION || mode == CM_COLLIDE_ONLY)
        m_collideMode = mode;
}

// The text is read twice. All of it goes through the tag parser, and the parts that start with a
// digit or '@' are also kept as object references: of "12", "Crate" and "@door", the first and the
// last become references.
void PhysicsObject::rebuildCollideTagIds()
{
    m_collideTagIds = parseTagList(m_collideIdsTags.c_str(), true);
    m_collideReferences.clear();
    // isdigit is undefined for negative values, and a plain char may be negative for letters
    // beyond ASCII, hence the cast.
    for (const core::stringc& part : splitTagText(m_collideIdsTags.c_str()))
        if (!part.empty() && (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '@'))
            m_collideReferences.emplace_back(part);
    resolveCollideList();
}

// A reference that finds no object is skipped quietly. An object that appears later is missing
// from the list until this runs again.
void PhysicsObject::resolveCollideList()
{
    m_collideObjects.clear();
    for (ObjectReference& reference : m_collideReferences)
        if (SceneObject* object = resolveObjectReferenceQuiet(this, reference, 0))
            m_collideObjects.emplace_back(object);
}

bool PhysicsObject::collideListNames(SceneObject* other)
{
    // Only what the main thread resolved: the pair test also runs on the stepping thread.
    return contains(m_collideObjects, other);
}

// Changes the list and then brings the running simulation in line with it: the pairs are filtered
// again, the actor gets its filter bit, and contacts the new list no longer allows are taken out
// on both sides. Without an actor only the parsed lists change.
void PhysicsObject::setCollideIDsTags(const c8* text)
{
    const core::stringc newText(text ? text : "");
    if (newText == m_collideIdsTags)
        return;
    m_collideIdsTags = newText;
    rebuildCollideTagIds();
    if (!m_actor)
        return;
    if (!m_readingAttributes && !isReadingAttributes()) {
        // The pairs are filtered again by switching the shapes off and on.
        const bool still = getLinearVelocity().getLengthSQ() == 0.0f || !hasDynamicAwakeBody();
        // Two switches bring the flag back to its old value but empty both touching lists on the
        // way and put the body to sleep in between. Sleep takes a body's velocity away in PhysX,
        // so a moving body goes the other way, where just the shape flags change.
        if (still) {
            setCollidable(!m_isCollidable);
            setCollidable(!m_isCollidable);
        } else {
            setShapesEnabled(false);
            setShapesEnabled(true);
        }
    }
    // The bit is looked up first, so later edits of the text do not touch the filter of an actor
    // that already carries it.
    if (PhysicsManager* physics = objectPhysicsManager())
        if (!m_raycastOnlyCollision && !(physics->getActorFilterWord1(m_actor) & kCollideListBit))
            physics->addActorFilterBits(m_actor, kCollideListBit);
    // This matters for the moving body, whose touching lists are still filled at this point; after
    // the two setCollidable calls they are already empty.
    for (SceneObject* other : living(m_touching))
        if (!shouldCollideWith(other)) {
            removeContactWith(other);
            if (auto* otherObject = dynamic_cast<PhysicsObject*>(other))
                otherObject->removeContactWith(this);
        }
    for (SceneObject* other : living(m_touchingCharacters))
        if (!shouldCollideWith(other)) {
            removeContactWith(other);
            if (auto* otherObject = dynamic_cast<PhysicsObject*>(other))
                otherObject->removeContactWith(this);
        }
}

// A named object is decided first, then the tags. With the tag list "Crate", the ignore mode gives
// false for a crate and true for the rest, and the collide-only mode gives the reverse. Without
// any tag ids the collide-only mode is not applied, and named objects are then the ones left out.
bool PhysicsObject::shouldCollideWith(SceneObject* other)
{
    const bool collideOnly = !m_collideTagIds.empty() && m_collideMode == CM_COLLIDE_ONLY;
    if (other && !m_collideIdsTags.empty() && collideListNames(other))
        return collideOnly;
    // True means that no tag matched. A null object matches nothing, so it collides in the ignore
    // mode and does not in the collide-only mode.
    bool answer = true;
    if (other)
        for (s32 tag : m_collideTagIds)
            if (other->hasTag(tag)) {
                answer = false;
                break;
            }
    return collideOnly ? !answer : answer;
}

// Puts functions into the service tables, so code that knows only SceneObject can reach these
// features. Each one casts to PhysicsObject itself and passes over objects of other kinds.
void PhysicsObject::installCollideHooks()
{
    physicsServices().shouldCollideWith = [](SceneObject* object, SceneObject* other) {
        auto* physicsObject = dynamic_cast<PhysicsObject*>(object);
        return !physicsObject || physicsObject->shouldCollideWith(other);
    };
    SceneServices& scene = sceneServices();
    // With reapply set, the collidable argument is not used and the object works from the state it
    // already has.
    scene.setPhysicsCollision = [](SceneObject* object, bool collidable, bool reapply) {
        if (auto* physicsObject = dynamic_cast<PhysicsObject*>(object))
            reapply ? physicsObject->reapplyCollidable() : physicsObject->setCollidable(collidable);
    };
    // Without the condition language down here, the class's filter text is read as a tag
    // list: a joined object carrying any of them matches.
    scene.releaseTempJoints = [](SceneObject* classObject, const c8* expression) {
        // Three cases follow from the expression: null releases every temporary joint of the
        // class's objects, a text with tags releases those whose partner carries one of them, and
        // a text that yields no tags releases none, since any_of over an empty list is false.
        std::function<bool(SceneObject*)> filter;
        if (expression) {
            const std::vector<s32> tags = parseTagList(expression, true);
            filter = [tags](SceneObject* partner) {
                return std::any_of(tags.begin(), tags.end(), [&](s32 tag) { return partner->hasTag(tag); });
            };
        }
        for (PhysicsObject* object : classPhysicsObjects(classObject))
            object->tempJointWith("0", expression ? &filter : nullptr);
    };
    // Appends to whatever the caller's text already holds. Partners tagged "Crate" and
    // "Metal,Heavy" give "Crate,Metal,Heavy"; a partner joined to two objects of the class is
    // listed twice.
    scene.getTempJointTags = [](SceneObject* classObject, core::stringc& tags) {
        for (PhysicsObject* object : classPhysicsObjects(classObject))
            for (PhysicsObject* partner : object->getTempJointPartners())
                if (const c8* text = partner->getTags(); text && *text) {
                    if (!tags.empty())
                        tags += ",";
                    tags += text;
                }
    };
}

// ---- collidable --------------------------------------------------------------------------------

bool PhysicsObject::hasDynamicAwakeBody() const
{
    px::PxRigidDynamic* body = getRigidDynamic();
    return body && !body->isKinematic() && !body->isSleeping();
}

// A change of the switch ends the contacts on both sides; a call with the same value keeps them
// and works out the shape flags, gravity and sleep again. changeCollidableCount relies on that
// second use.
void PhysicsObject::setCollidable(bool collidable)
{
    if (collidable != m_isCollidable) {
        // The partners are told while this object's lists still name them; once the lists are
        // cleared there is no way left to find them.
        for (SceneObject* other : living(m_touching))
            if (auto* otherObject = dynamic_cast<PhysicsObject*>(other))
                otherObject->removeContactWith(this);
        for (SceneObject* other : living(m_touchingCharacters))
            if (auto* otherObject = dynamic_cast<PhysicsObject*>(other))
                otherObject->removeContactWith(this);
        m_touching.clear();
        m_touchingCharacters.clear();
    }
    m_isCollidable = collidable;
    if (!m_actor)
        return;
    const ClassObject* owner = getEnclosingClassObject();
    const bool effective = collidable && (!owner || owner->getClassCollision());
    // The wish alone is not enough: the class must allow collision, the count of disables must be
    // below one and the shapes must not be forced off. With m_isCollidable true and a count of 1
    // the shapes stay off, and they return when the count is back at 0.
    const bool on = !m_shapesForcedOff && m_collidableCounter < 1 && effective;
    switchShapes(m_actor, m_userData.get(), getPhysicsParent() != nullptr, on);
    px::PxRigidDynamic* body = getRigidDynamic();
    // For a physics child its own shapes are switched, while gravity and sleep of the body are
    // left alone.
    if (!body || getPhysicsParent())
        return;
    // With its simulation shapes off nothing would hold the body up, so gravity is taken away too.
    // Once on again, it follows the object's own m_disableGravity.
    body->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, on ? m_disableGravity : true);
    // PhysX does not allow wakeUp or putToSleep on a kinematic body.
    if (body->isKinematic())
        return;
    if (on)
        body->wakeUp();
    else
        body->putToSleep();
}

// For the plain physics type this is the stored switch, which can be true while the counter or the
// class keeps the shapes off. Other types answer with the real flag of their first shape.
bool PhysicsObject::getIsCollidable() const
{
    return getTypeId() == SOT_PHYSICS ? m_isCollidable : hasSimulationShape();
}

bool PhysicsObject::hasSimulationShape() const
{
    return m_actor && m_actor->getNbShapes() > 0
           && m_actor->shapes()[0]->getFlags().isSet(px::PxShapeFlag::eSIMULATION_SHAPE);
}

// Disables nest: two calls with false make the count 2, one call with true makes it 1 and the
// shapes stay off, and the next makes it 0 and turns them on. A count below zero is logged but
// kept, and still reads as on.
void PhysicsObject::changeCollidableCount(bool enable)
{
    const int before = m_collidableCounter;
    m_collidableCounter += enable ? -1 : 1;
    if (m_collidableCounter < 0) {
        core::stringc text(getName());
        text += " collidableCounter uneven.";
        logWithObject(text.c_str(), this, false, ELL_ERROR);
    }
    if (m_collidableCounter != before)
        setCollidable(m_isCollidable);
}

// Touches the shapes alone: the collidable switch, the counter and the touching lists stay as they
// are, unlike in setCollidable.
void PhysicsObject::setShapesEnabled(bool enabled)
{
    switchShapes(m_actor, m_userData.get(), getPhysicsParent() != nullptr, enabled && !m_shapesForcedOff);
}

// ---- contacts ----------------------------------------------------------------------------------

void PhysicsObject::setCollisionReportMode(int mode)
{
    if (m_contactReportMode != 3 || mode == 3)
        return;
    clearContactsEachTick();
    m_contactReportMode = mode;
}

void PhysicsObject::clearContactsEachTick()
{
    // The handler must be registered once, or every further call would clear the lists one more
    // time per tick.
    if (m_clearingContacts)
        return;
    runState().runningTick.addHandler(this, &PhysicsObject::clearContacts);
    m_clearingContacts = true;
    constexpr std::size_t kContacts = 4;
    for (auto* list : {&m_contactsThisTick, &m_newContactsThisTick, &m_touching, &m_touchingCharacters,
                       &m_characterContacts})
        list->reserve(kContacts);
    m_impacts.reserve(kContacts);
}

// What belongs to one tick is emptied, along with the cached terrain layers. The touching lists
// and impacts last longer and lose only destroyed objects here; a touch otherwise ends through
// removeContactWith or setCollidable.
void PhysicsObject::clearContacts()
{
    m_contactsThisTick.clear();
    m_newContactsThisTick.clear();
    m_characterContacts.clear();
    m_terrainMaterialCache.clear();
    m_maxImpactThisTick = 0.0f;
    dropDestroyed(m_touching);
    dropDestroyed(m_touchingCharacters);
    m_impacts.erase(std::remove_if(m_impacts.begin(), m_impacts.end(),
                                   [](const ContactImpact& entry) { return !entry.object.get(); }),
                    m_impacts.end());
}

void PhysicsObject::removeContactWith(SceneObject* other)
{
    if (m_contactReportMode == 3)
        return;
    eraseObject(m_touching, other);
    eraseObject(m_touchingCharacters, other);
}

// Takes the character out of this tick's lists and notes it in m_characterContacts. That note
// keeps recordContact from putting it into the touching lists again until clearContacts empties
// the notes.
void PhysicsObject::forgetCharacterContact(SceneObject* character)
{
    if (m_contactReportMode == 3)
        return;
    eraseObject(m_contactsThisTick, character);
    eraseObject(m_newContactsThisTick, character);
    appendOnce(m_characterContacts, character);
}

std::vector<SceneObject*> PhysicsObject::getContactsThisTick() const { return living(m_contactsThisTick); }
std::vector<SceneObject*> PhysicsObject::getTouching() const { return living(m_touching); }
std::vector<SceneObject*> PhysicsObject::getTouchingCharacters() const { return living(m_touchingCharacters); }

// An invisible object with an actor is inactive whatever its class says. Without a class, or
// without a service that can answer for it, the object counts as shown.
bool PhysicsObject::isActive() const
{
    if (!IsVisible && m_actor)
        return false;
    const SceneServices& services = sceneServices();
    return !m_enclosingClass || !services.isClassShown || services.isClassShown(m_enclosingClass);
}

bool PhysicsObject::isTouching(SceneObject* other) const
{
    return other && (contains(m_touching, other) || contains(m_touchingCharacters, other));
}

// The pointer is into a vector and holds only until m_impacts next grows or shrinks.
PhysicsObject::ContactImpact* PhysicsObject::impactOf(SceneObject* other)
{
    for (ContactImpact& entry : m_impacts)
        if (entry.object.get() == other)
            return &entry;
    return nullptr;
}

const PhysicsObject::ContactImpact* PhysicsObject::impactOf(SceneObject* other) const
{
    return const_cast<PhysicsObject*>(this)->impactOf(other);
}

// Files one contact report. The first report of a tick enters the object into the lists and sets
// its impact values; further reports in the same tick can only raise m_maxImpactThisTick. A first
// report with a character puts it into both m_touching and m_touchingCharacters.
void PhysicsObject::recordContact(SceneObject* other, const CollisionInfo& info)
{
    if (m_contactReportMode == 3)
        setCollisionReportMode(2);
    // Stored before the null test, so a contact that names no object still counts as the latest
    // one.
    m_lastContact = info;
    m_lastContactObject.set(other);
    if (!other)
        return;
    const float impact = info.strength;
    const bool character = physics_object_detail::isCharacter(*this) || physics_object_detail::isCharacter(*other);
    // The other object's speed is used if it moves, else this object's. If the other rests and
    // this one moves at 4, speed is 16, and with a strength of 10 firstImpact becomes 16.
    float speed = squaredSpeedOf(other);
    if (speed == 0.0f)
        speed = getLinearVelocity().getLengthSQ();
    auto remember = [&] {
        ContactImpact* entry = impactOf(other);
        if (!entry) {
            // The pointer is fetched after push_back, which may move the whole vector.
            m_impacts.push_back({SceneObjectHandle(other), 0.0f, 0.0f});
            entry = &m_impacts.back();
        }
        entry->impactSpeed = speed;
        entry->firstImpact = std::max(impact, speed);
    };
    if (!contains(m_contactsThisTick, other)) {
        remember();
        m_contactsThisTick.emplace_back(other);
        if (!character || !contains(m_characterContacts, other))
            appendOnce(m_touching, other);
    }
    if (contains(m_newContactsThisTick, other)) {
        m_maxImpactThisTick = std::max(m_maxImpactThisTick, impact);
        return;
    }
    remember();
    m_newContactsThisTick.emplace_back(other);
    // The note in m_characterContacts comes last, because both touching lists take a character
    // only while it is not noted there.
    if (character && !contains(m_characterContacts, other)) {
        appendOnce(m_touchingCharacters, other);
        m_characterContacts.emplace_back(other);
    }
    m_maxImpactThisTick = std::max(m_maxImpactThisTick, impact);
}

// Needs query.accepts to be set, which collectContacts checks first. The surface's sound material
// is turned into a tag that goes along with the test, so a material of 5 lets a query for
// "MaterialWood" match.
bool PhysicsObject::acceptsWithSurfaceMaterial(const ContactQuery& query, SceneObject* object)
{
    auto* other = query.lendSurfaceMaterial ? dynamic_cast<PhysicsObject*>(object) : nullptr;
    if (!other)
        return query.accepts(object);
    // Terrain answers for the layer under the contact point, other objects with their first
    // material; the contact is known when it is this object's latest.
    const CollisionInfo* contact = m_lastContactObject.get() == object ? &m_lastContact : nullptr;
    // The text "Material" is passed so that getContactMaterialIndex does not stop at its test of
    // the query's tags.
    const s32 tag = soundMaterialTag(other->getSoundMaterial(getContactMaterialIndex(other, contact, "Material")));
    return acceptsWithLentTag(object, tag, [&](SceneObject* o) { return query.accepts(o); });
}

// Returns the first contact that passes every test and, when an output list is given, adds all the
// others to it without repeats. Since the lists are walked in place, query.accepts must not add or
// remove contacts of this object.
SceneObject* PhysicsObject::collectContacts(const ContactQuery& query)
{
    // Walks the kept lists in place: a condition asks every tick, and nothing is copied.
    const std::vector<SceneObjectHandle>& first = query.touchingLists ? m_touching : m_contactsThisTick;
    const std::vector<SceneObjectHandle>& second = query.touchingLists ? m_touchingCharacters : m_newContactsThisTick;
    SceneObject* found = nullptr;
    auto consider = [&](SceneObject* candidate, SceneObject* object) {
        if (!object)
            return;
        if (candidate && isPhysicsOrCharacter(candidate) && object != candidate)
            return;
        if (query.accepts && !acceptsWithSurfaceMaterial(query, object))
            return;
        if (std::find(query.excluded.begin(), query.excluded.end(), object) != query.excluded.end())
            return;
        if (query.minimumImpact != 0.0f) {
            auto valueOf = [&](const ContactImpact* entry) {
                return entry ? (query.bySpeed ? entry->impactSpeed : entry->firstImpact) : 0.0f;
            };
            // Either side may have recorded the stronger value, so both are asked. With a minimum
            // of 50, 30 here and 60 at the partner, the contact passes; an object with no record
            // counts as 0.
            float strongest = valueOf(impactOf(object));
            if (auto* other = dynamic_cast<PhysicsObject*>(object))
                strongest = std::max(strongest, valueOf(other->impactOf(this)));
            if (query.minimumImpact > strongest)
                return;
        }
        if (query.output && std::find(query.output->begin(), query.output->end(), object) == query.output->end())
            query.output->push_back(object);
        if (!found)
            found = object;
    };
    auto walk = [&](SceneObject* candidate) {
        // Mode 0 walks the first list, 1 the second and 2 both; another value finds nothing.
        if (query.mode == 0 || query.mode == 2)
            for (const SceneObjectHandle& h : first)
                consider(candidate, h.get());
        if (query.mode == 1 || query.mode == 2)
            for (const SceneObjectHandle& h : second)
                consider(candidate, h.get());
    };
    if (query.candidates.empty())
        walk(nullptr);
    for (SceneObject* candidate : query.candidates)
        walk(candidate);
    return found;
}

// Updates just what acceptsWithSurfaceMaterial reads to find the contact point; no list changes.
void PhysicsObject::setLastContact(SceneObject* other, const CollisionInfo& info)
{
    m_lastContact = info;
    m_lastContactObject.set(other);
}

void PhysicsObject::dispatchContactEvent(SceneObject* other, const CollisionInfo& info)
{
    if (info.touching)
        onCollision(other, info);
    else
        removeContactWith(other);
}

// Records the contact before it plays the sound, then may turn a kinematic object of the pair
// dynamic. A strength that is not finite is dropped at the start, since NaN would make the
// comparisons and maxima below meaningless.
void PhysicsObject::onCollision(SceneObject* other, const CollisionInfo& info)
{
    if (!m_actor)
        return;
    const float impact = info.strength;
    if (!std::isfinite(impact))
        return;
    recordContact(other, info);
    playCollisionSound(other, info);
    auto* otherObject = dynamic_cast<PhysicsObject*>(other);
    const core::vector3df push = isFinite(info.force) ? -info.force : core::vector3df();
    // With m_touchByPlayerOnly set, a contact passes here only when it names no object. The
    // partner is looked at only if this object did not switch, so one report frees at most one of
    // the two.
    if (m_turnDynamicOnTouch && getPhysicsState() == PS_KINEMATIC && impact >= m_touchForceRequired
        && (!m_touchByPlayerOnly || !other) && isTrulyVisible()) {
        setKinematicOnRoot(false);
        m_pendingForce = push;
    } else if (otherObject && otherObject->m_turnDynamicOnTouch && otherObject->getPhysicsState() == PS_KINEMATIC
               && !otherObject->m_touchByPlayerOnly && impact >= otherObject->m_touchForceRequired
               && isTrulyVisible()) {
        otherObject->setKinematicOnRoot(false);
        otherObject->m_pendingForce = push;
    }
}

// ---- temporary joints --------------------------------------------------------------------------

std::vector<PhysicsObject*> PhysicsObject::getTempJointPartners() const
{
    std::vector<PhysicsObject*> out;
    for (const TempJoint& entry : m_tempJoints)
        if (auto* partner = static_cast<PhysicsObject*>(entry.partner.get()))
            out.push_back(partner);
    return out;
}

// Both objects forget the joint before it is released, so neither list is left with a pointer to a
// freed joint. The entries after index move down by one, which is why tempJointWith walks
// backwards.
void PhysicsObject::releaseTempJoint(std::size_t index)
{
    if (index >= m_tempJoints.size())
        return;
    px::PxJoint* joint = m_tempJoints[index].joint;
    auto* partner = static_cast<PhysicsObject*>(m_tempJoints[index].partner.get());
    m_tempJoints.erase(m_tempJoints.begin() + static_cast<std::ptrdiff_t>(index));
    countTempJoint(this, -1);
    // One joint counts once per class: two partners in the same class lower its count by 1,
    // partners in different classes lower each count by 1.
    if (partner && partner->getEnclosingClassObject() != getEnclosingClassObject())
        countTempJoint(partner, -1);
    if (partner && partner != this)
        partner->m_tempJoints.erase(std::remove_if(partner->m_tempJoints.begin(), partner->m_tempJoints.end(),
                                                   [&](const TempJoint& entry) { return entry.joint == joint; }),
                                    partner->m_tempJoints.end());
    if (!joint)
        return;
    if (PhysicsManager* physics = objectPhysicsManager())
        physics->releaseJoint(joint);
    else
        joint->release();
}

// Searches depth first through joint group, physics root, children and temporary partners. The
// shared visited list stops it from running in circles. Besides a real path it also answers true
// for pairs that must not be joined because of joints, temporary joints or the "Tool" tag.
bool PhysicsObject::isConnectedTo(PhysicsObject* other, std::vector<const PhysicsObject*>& visited) const
{
    if (this == other)
        return true;
    if (std::find(visited.begin(), visited.end(), this) != visited.end())
        return false;
    visited.push_back(this);
    static TagRef toolTag("Tool");
    const s32 tool = toolTag.get("Tool");
    const bool temp = !m_tempJoints.empty(), joints = !m_joints.empty(), isTool = hasTag(tool);
    const bool otherTemp = !other->m_tempJoints.empty(), otherJoints = !other->m_joints.empty();
    const bool otherTool = other->hasTag(tool);
    // Tested at each object along the way, not just the first. For instance, an object with an
    // ordinary joint against one tagged "Tool" counts as connected, so tempJointWithObject makes
    // no joint between them.
    if (temp && (joints || otherJoints || isTool || otherTool))
        return true;
    if (joints && (otherJoints || otherTemp || otherTool))
        return true;
    if (isTool && (otherJoints || otherTemp || otherTool))
        return true;
    std::vector<PhysicsObject*> next = getJointGroup();
    auto* self = const_cast<PhysicsObject*>(this);
    next.push_back(self->getPhysicsRoot());
    self->forEachPhysicsChild([&](PhysicsObject* child) { next.push_back(child); });
    for (PhysicsObject* partner : getTempJointPartners())
        next.push_back(partner);
    for (PhysicsObject* object : next)
        if (object && object != this && object->isConnectedTo(other, visited))
            return true;
    return false;
}

// Welds two objects where they are. Nothing is made if either is hidden or has no actor, if both
// already have temporary joints, if they are connected in some way, or if both are static.
void PhysicsObject::tempJointWithObject(PhysicsObject* other)
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!other || other == this || !physics || !physics->getPhysics() || !m_actor || !other->m_actor)
        return;
    if (!isTrulyVisible() || !other->isTrulyVisible())
        return;
    if (!m_tempJoints.empty() && !other->m_tempJoints.empty())
        return;
    std::vector<const PhysicsObject*> visited;
    if (isConnectedTo(other, visited))
        return;
    if (getPhysicsState() == PS_STATIC && other->getPhysicsState() == PS_STATIC)
        return;
    // The other actor's pose seen from this one. With this at x = 10 and the other at x = 12, both
    // unturned, the frame lies at x = 2, so the two anchors already coincide and locking the axes
    // pulls neither object.
    const px::PxTransform frame = m_actor->getGlobalPose().getInverse() * other->m_actor->getGlobalPose();
    px::PxD6Joint* joint =
        px::PxD6JointCreate(*physics->getPhysics(), other->m_actor, px::PxTransform(), m_actor, frame);
    if (!joint)
        return;
    for (auto axis : {px::PxD6Axis::eX, px::PxD6Axis::eY, px::PxD6Axis::eZ, px::PxD6Axis::eTWIST, px::PxD6Axis::eSWING1,
                      px::PxD6Axis::eSWING2})
        joint->setMotion(axis, px::PxD6Motion::eLOCKED);
    joint->setConstraintFlag(px::PxConstraintFlag::eCOLLISION_ENABLED, false);
    // Both lists hold the same joint pointer, and releaseTempJoint uses it to find the partner's
    // entry.
    m_tempJoints.push_back({SceneObjectHandle(other), joint});
    other->m_tempJoints.push_back({SceneObjectHandle(this), joint});
    countTempJoint(this, 1);
    if (other->getEnclosingClassObject() != getEnclosingClassObject())
        countTempJoint(other, 1);
}

void PhysicsObject::tempJointWith(const c8* reference, const std::function<bool(SceneObject*)>* filter)
{
    if (!reference)
        return;
    if (core::stringc(reference) == "0") {
        // Goes from the end because each release erases an entry. With a filter, entries whose
        // partner is gone are kept and an empty function releases nothing; without one everything
        // goes.
        for (std::size_t i = m_tempJoints.size(); i-- > 0;) {
            SceneObject* partner = m_tempJoints[i].partner.get();
            if (filter && (!*filter || !partner || !(*filter)(partner)))
                continue;
            releaseTempJoint(i);
        }
        return;
    }
    ObjectReference parsed(reference);
    tempJointWithObject(dynamic_cast<PhysicsObject*>(resolveObjectReference(this, parsed, 0)));
}
