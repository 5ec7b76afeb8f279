/*
 * Decides whether objects are in a trigger's contacts, out of them, or within a range of distances
 * from centre objects. Each update collects the expressions' matches and stores the settings of
 * the moment, then evaluates the id expression, which calls back into a per-object test hooked up
 * in the constructor. That test reads what the update stored and records its findings (inside
 * list, timers, triggering object), so collecting and storing must come before evaluating. With
 * events per object, the update also fires the trigger; firing may run scripts that come back into
 * the same condition, so it walks copies of the lists.
 */
#include "triggers/PresenceConditions.h"

#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/ExpressionNode.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <algorithm>

using namespace irr;

namespace {

bool contains(const std::vector<SceneObject*>& list, const SceneObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

// A contact whose object is gone yields null and would match a null object, so callers check the
// object for null first.
bool inContacts(const TriggerContactList& list, const SceneObject* object)
{
    return std::any_of(list.begin(), list.end(),
                       [object](const TriggerContact& c) { return c.object.get() == object; });
}

// Leaving objects have no contact any more: null is passed for them, and position and normal stay
// as the event's constructor set them.
TriggerEventInfo eventFor(SceneObject* object, const TriggerContact* contact)
{
    TriggerEventInfo event(object);
    if (contact) {
        event.position = contact->position;
        event.normal = contact->normal;
    }
    return event;
}

// Whether the body in a trigger's contacts stands for the object named: the object itself, or,
// when a class instance is named (the player's, say), one of the bodies inside that instance.
bool standsFor(const SceneObject* body, const SceneObject* named)
{
    if (!body || !named)
        return false;
    if (body == named)
        return true;
    // Only a class instance can be stood for by another object; for anything else the address
    // comparison above is the whole answer.
    if (static_cast<s32>(named->getType()) != SOT_CLASS)
        return false;
    // Climbs through every enclosing level: for a body in instance B, itself inside instance A, a
    // named A is found on the second step.
    for (const SceneObject* cls = body->getEnclosingClass(); cls; cls = cls->getEnclosingClass())
        if (cls == named)
            return true;
    return false;
}

bool namedBy(const Expression& ids, SceneObject* object)
{
    // A plain value that has found its object is settled by comparing addresses. With no match, or
    // with a real expression, the compiled tree is asked instead, and without a tree nothing is
    // named.
    if (ids.isPlainValue() && ids.firstMatch())
        return ids.firstMatch() == object;
    return ids.getTree() && ids.getTree()->refersTo(object);
}

// Whether a per-object event is for the object: every object without ids, the first match of a
// plain value, else an object the expression refers to; a body inside a class instance the ids
// name is for that instance too.
bool selectedBy(const Expression& ids, SceneObject* object)
{
    if (!ids.hasText())
        return true;
    if (!object)
        return false;
    if (namedBy(ids, object))
        return true;
    // Goes outward from the object, so naming the outer of two nested instances also selects
    // bodies of the inner one.
    for (SceneObject* cls = object->getEnclosingClass(); cls; cls = cls->getEnclosingClass())
        if (static_cast<s32>(cls->getType()) == SOT_CLASS && namedBy(ids, cls))
            return true;
    return false;
}

// A variable named by a reference: by its name first, else by its ids.
VariableObject* findVariableBy(ObjectReference& reference, SceneObject* from)
{
    if (VariableObject* variable = reference.findVariable(from))
        return variable;
    // The cast relies on the type passed to resolve, which restricts the search to variables; a
    // null result stays null.
    return static_cast<VariableObject*>(reference.resolve(from, SOT_VARIABLE));
}

} // namespace

// ---- inside ------------------------------------------------------------------------------------

ObjectInsideCondition::ObjectInsideCondition(SceneObject* owner) : ObjectIdsCondition(owner)
{
    m_typeIndex = CT_OBJECT_INSIDE;
    m_usesBoundShape = true;
    // The function captures this, and the expression's context keeps a pointer to the member
    // holding it. Both tie the expression to this very instance, so a copy of the condition would
    // still call back into the first one.
    m_insideTest = [this](SceneObject* candidate) { return insideTest(candidate); };
    m_objectIds.getContext().objectTest = &m_insideTest;
}

// Replaces the base's start because there is a second expression to compile; the base's own
// compile step is therefore repeated here. Each expression gets its own context, so the object
// test stays with the named ids only.
void ObjectInsideCondition::start()
{
    m_objectIds.compileFor(getOwner(), &m_objectIds.getContext());
    m_excludedIds.compileFor(getOwner(), &m_excludedIds.getContext());
}

// Reads the matches of the last collection, so collectMatches must have run before the answer
// means anything.
bool ObjectInsideCondition::excluded(SceneObject* object) const { return contains(m_excludedIds.getMatches(), object); }

// Can be asked at any time, not just during an update, and so collects the excluded ids afresh
// before looking.
bool ObjectInsideCondition::excludesObject(SceneObject* object)
{
    if (!m_excludedIds.hasText())
        return false;
    m_excludedIds.collectMatches(getOwner());
    return excluded(object);
}

// The service is optional: when none is installed, the setting rejects nothing.
bool ObjectInsideCondition::rejectedByOnlyStatic(SceneObject* object) const
{
    const auto& moving = triggerServices().isMovingPhysicsObject;
    return m_onlyStatic && moving && moving(object);
}

// Runs while the id expression is evaluated. It does not stop at the first hit, because it also
// fills the inside list: a named class instance with two bodies in contact returns true once but
// adds both bodies.
bool ObjectInsideCondition::insideTest(SceneObject* candidate)
{
    TriggerObject* trigger = getTrigger();
    if (!trigger || !candidate || rejectedByOnlyStatic(candidate))
        return false;
    bool result = false;
    for (const TriggerContact& contact : trigger->getContactList()) {
        SceneObject* body = contact.object.get();
        // standsFor must come first, as it turns down a null body before isVisible is called on
        // it.
        if (!standsFor(body, candidate) || !body->isVisible() || !trigger->passesFilters(body))
            continue;
        result = true;
        // One body can be reached twice, as itself and through a named instance around it; the
        // check keeps it in the list once.
        if (!contains(m_insideObjects, body))
            m_insideObjects.push_back(body);
    }
    return result;
}

bool ObjectInsideCondition::selects(SceneObject* object) const { return selectedBy(m_objectIds, object); }

void ObjectInsideCondition::update()
{
    TriggerObject* trigger = getTrigger();
    // Taken and cleared up front, so a reset makes the objects already inside count as new for a
    // single update, even if that update ends early.
    const bool wasReset = m_resetPending;
    m_resetPending = false;
    bool met = false;
    m_insideObjects.clear();
    if (!trigger) {
        m_met = false;
        return;
    }
    const TriggerContactList& contacts = trigger->getContactList();
    const TriggerContactList& previous = trigger->getPreviousContactList();
    // An object that left or was deleted loses its second chance; if it comes back, it counts as a
    // new entry by way of the previous contacts.
    std::erase_if(m_deferredObjects,
                  [&](const SceneObjectHandle& h) { return !h.get() || !inContacts(contacts, h.get()); });
    // With both lists empty there is no object to exclude, so the collection is spared.
    if (m_excludedIds.hasText() && (!contacts.empty() || !previous.empty()))
        m_excludedIds.collectMatches(getOwner());
    if (m_objectIds.hasText()) {
        m_objectIds.collectMatches(getOwner());
        m_objectIds.getContext().testAll = m_applyEventPerObject;
        met = m_objectIds.evaluate(getOwner());
        // Reports the first inside object in contact order, whatever order the expression tested
        // them in. After a once-only trigger has latched, no new object is picked here.
        if (met && !m_firedOnce) {
            SceneObject* first = nullptr;
            for (const TriggerContact& c : contacts)
                if (contains(m_insideObjects, c.object.get())) {
                    first = c.object.get();
                    break;
                }
            if (!first && !m_insideObjects.empty())
                first = m_insideObjects.front();
            setTriggeringObject(TriggerEventInfo(first).triggeringObject);
        }
    } else {
        // Without ids, any contact that passes the tests is enough. Each one overwrites the
        // triggering object, so the last in contact order is the one reported.
        for (const TriggerContact& c : contacts) {
            SceneObject* object = c.object.get();
            if (!object || !object->isVisible() || excluded(object) || rejectedByOnlyStatic(object)
                || !trigger->passesFilters(object))
                continue;
            m_insideObjects.push_back(object);
            setTriggeringObject(TriggerEventInfo(object).triggeringObject);
            met = true;
        }
    }

    const bool once = trigger->getOnceCondMetAlwaysMet();
    // m_met still holds the result of the previous update here, so a trigger that stays met once
    // met does not fire again.
    if (m_applyEventPerObject && !(once && m_met)) {
        // Snapshots: firing may run scripts that change the trigger's contacts. A firing that
        // updates this condition again takes copies of its own.
        TriggerContactList nestedNow, nestedBefore;
        // True when an update further up the call stack is still walking the member snapshots.
        // This one then uses its local lists, since refilling the members would pull them from
        // under that loop.
        const bool nested = m_snapshotInUse;
        TriggerContactList& now = nested ? nestedNow : m_contactSnapshot;
        TriggerContactList& before = nested ? nestedBefore : m_previousSnapshot;
        now = contacts;
        before = previous;
        m_snapshotInUse = true;
        bool stopped = false;
        for (const TriggerContact& c : now) {
            SceneObject* object = c.object.get();
            if (!object || !object->isVisible() || excluded(object) || rejectedByOnlyStatic(object))
                continue;
            const bool deferred = std::any_of(m_deferredObjects.begin(), m_deferredObjects.end(),
                                              [object](const SceneObjectHandle& h) { return h.get() == object; });
            // Entering means being absent from the previous contacts. Say an object enters but
            // fails the filters: it is deferred. On the next update it is in the previous
            // contacts, yet being deferred keeps it eligible. Once it passes it fires and leaves
            // the deferred list, and on later updates it is neither new nor deferred.
            const bool eligible = deferred || wasReset || !inContacts(before, object);
            if (!eligible || !selects(object))
                continue;
            if (!trigger->passesFilters(object)) {
                // Tags and heights can still change while it stays inside: it is tried again each update.
                if (!deferred)
                    m_deferredObjects.emplace_back(object);
                continue;
            }
            // Removed before firing, so that an update started by the firing does not find it
            // still deferred.
            std::erase_if(m_deferredObjects, [object](const SceneObjectHandle& h) { return h.get() == object; });
            TriggerEventInfo event = eventFor(object, &c);
            // After a false result the update ends at once and no member of the condition is
            // touched again.
            if (!fireTrigger(*trigger, event))
                return;
            // One event is enough for a once-only trigger: the remaining entries are skipped and
            // so is the pass over leaving objects.
            if (once) {
                m_firedOnce = true;
                met = true;
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            // Objects in the previous contacts but not in the current ones have left. They revert
            // the trigger's event instead of firing it.
            for (const TriggerContact& c : before) {
                SceneObject* object = c.object.get();
                if (!object || !object->isVisible() || excluded(object) || inContacts(now, object) || !selects(object))
                    continue;
                TriggerEventInfo event = eventFor(object, nullptr);
                trigger->revertEvent(event);
                // Leaving latches a once-only trigger just as entering does.
                if (once) {
                    m_firedOnce = true;
                    met = true;
                    break;
                }
            }
        }
        // Puts back the value found on entry: an inner update leaves it true for the outer one
        // still walking, and the outermost sets it to false.
        m_snapshotInUse = nested;
    }
    // Goes by this update's finding alone; a latched condition can stay met below with no
    // triggering object.
    if (!met)
        setTriggeringObject(nullptr);
    // Written on every update that gets this far, so the variable's list is emptied too when
    // nothing is inside.
    if (m_listVariable.isSet())
        if (VariableObject* variable = findVariableBy(m_listVariable, getOwner()))
            variable->setObjectListValue(m_insideObjects);
    m_met = met || (m_firedOnce && once);
}

void ObjectInsideCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    addObjectSet(out, "PhysicsObjectIDs", m_objectIds, m_excludedIds, m_applyEventPerObject);
    // Written when set, or for the editor, which shows every setting. A file without it thus
    // stands for the default, false.
    if (m_onlyStatic || all)
        out->addBool("OnlyStatic", m_onlyStatic);
}

void ObjectInsideCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readObjectSet(in, "PhysicsObjectIDs", m_objectIds, m_excludedIds, m_applyEventPerObject);
    if (in->existsAttribute("OnlyStatic"))
        m_onlyStatic = in->getAttributeAsBool("OnlyStatic");
}

// ---- outside -----------------------------------------------------------------------------------

ObjectOutsideCondition::ObjectOutsideCondition(SceneObject* owner) : ObjectIdsCondition(owner)
{
    m_typeIndex = CT_OBJECT_OUTSIDE;
    m_usesBoundShape = true;
    m_outsideTest = [this](SceneObject* candidate) { return outsideTest(candidate); };
    m_objectIds.getContext().objectTest = &m_outsideTest;
}

// The counterpart of insideTest: one visible body in contact that passes the filters is enough for
// false. A missing trigger or candidate counts as outside, where insideTest says not inside.
bool ObjectOutsideCondition::outsideTest(SceneObject* candidate)
{
    TriggerObject* trigger = getTrigger();
    if (!trigger || !candidate)
        return true;
    for (const TriggerContact& contact : trigger->getContactList()) {
        SceneObject* body = contact.object.get();
        if (standsFor(body, candidate) && body->isVisible() && trigger->passesFilters(body))
            return false;
    }
    return true;
}

void ObjectOutsideCondition::update()
{
    TriggerObject* trigger = getTrigger();
    if (!trigger) {
        m_met = false;
        return;
    }
    m_objectIds.collectMatches(getOwner());
    m_objectIds.getContext().testAll = m_applyEventPerObject;
    // Without ids the result starts as false, and only a leaving object in the loop below can make
    // it true.
    bool result = m_objectIds.hasText() ? m_objectIds.evaluate(getOwner()) : false;
    const bool once = trigger->getOnceCondMetAlwaysMet();
    // The path that fires nothing. A once-only trigger that is already met takes it too, even with
    // events per object.
    if (!m_applyEventPerObject || (once && m_met)) {
        if (m_objectIds.hasText()) {
            m_met = result;
            return;
        }
        // Any-object mode tests the contacts first and then latches, rather than counting as
        // met before anything was ever measured.
        s32 count = 0;
        // Contacts without the required tags do not count. With two contacts of which one has the
        // tags, the count is 1 and the condition is unmet; when that one leaves, the count is 0
        // and it is met. A once-only trigger then stays met when something enters again.
        for (const TriggerContact& c : trigger->getContactList())
            count += trigger->passesRequiredTags(c.object.get()) ? 1 : 0;
        const bool empty = count == 0;
        if (once && empty)
            m_firedOnce = true;
        m_met = empty || (once && m_firedOnce);
        return;
    }
    // Copies, because firing can change the trigger's own lists during the loop. Being local, they
    // need no guard against a nested update.
    const TriggerContactList now = trigger->getContactList();
    const TriggerContactList before = trigger->getPreviousContactList();
    for (const TriggerContact& c : before) {
        SceneObject* object = c.object.get();
        // Only a change from inside to outside fires; an object that was never in contact is not
        // seen here.
        if (!object || inContacts(now, object))
            continue;
        if (!selectedBy(m_objectIds, object) || !trigger->passesRequiredTags(object))
            continue;
        TriggerEventInfo event(object);
        if (!fireTrigger(*trigger, event))
            return;
        // A single leaving object makes this update met, whatever the expression gave.
        result = true;
        if (once) {
            m_met = true;
            m_firedOnce = true;
            return;
        }
    }
    m_met = result;
}

void ObjectOutsideCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addString("PhysicsObjectIDs", m_objectIds.getText());
    out->addBool("ApplyEventPerObject", m_applyEventPerObject);
}

void ObjectOutsideCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readExpressionText(in, "PhysicsObjectIDs", m_objectIds);
    if (in->existsAttribute("ApplyEventPerObject"))
        m_applyEventPerObject = in->getAttributeAsBool("ApplyEventPerObject");
}

// ---- distance ----------------------------------------------------------------------------------

namespace {
// Indexed by m_attributeAction: 0 is "On Condition", 1 is "Is Condition". The null ends the list
// for addEnum.
const c8* const distanceActionLiterals[] = {"On Condition", "Is Condition", nullptr};
}

ObjectDistanceCondition::ObjectDistanceCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_DISTANCE;
    m_distanceTest = [this](SceneObject* candidate) { return distanceTest(candidate); };
    m_compareIds.getContext().objectTest = &m_distanceTest;
    m_centerRequiredTags.getContext().tagNames = true;
}

// The centre's required tags are missing here because they are compiled when they are read from
// attributes.
void ObjectDistanceCondition::start()
{
    m_compareIds.compileFor(getOwner(), &m_compareIds.getContext());
    m_excludedIds.compileFor(getOwner(), &m_excludedIds.getContext());
    m_centerIds.compileFor(getOwner(), &m_centerIds.getContext());
}

// The returned reference points into m_timers and holds only until the next call, which may remove
// entries or grow the vector.
ObjectTimer& ObjectDistanceCondition::timerFor(SceneObject* object, bool inRange)
{
    std::erase_if(m_timers, [](const ObjectTimer& t) { return !t.object.get(); });
    for (ObjectTimer& t : m_timers)
        if (t.object.get() == object)
            return t;
    ObjectTimer& t = m_timers.emplace_back();
    t.object.set(object);
    // Objects already in range when first measured start at 0, others at -1, the mark for out of
    // range.
    t.seconds = inRange ? 0.f : -1.f;
    return t;
}

// Looks without adding, so asking about an object does not start a timer for it.
f32 ObjectDistanceCondition::timeInRange(const SceneObject* object) const
{
    for (const ObjectTimer& t : m_timers)
        if (t.object.get() == object)
            return t.seconds;
    return -1.f;
}

// Called for a candidate once per centre. The centre itself and excluded objects leave before any
// timer is touched, whereas a hidden or untagged candidate goes on and has its timer stepped as
// out of range.
bool ObjectDistanceCondition::distanceTest(SceneObject* candidate)
{
    if (!candidate || candidate == m_currentCenter.get() || contains(m_excludedIds.getMatches(), candidate))
        return false;
    TriggerObject* trigger = getTrigger();
    bool inRange = false;
    if (candidate->isVisible() && (!trigger || trigger->passesRequiredTags(candidate))) {
        f32 d2 = 0.f;
        // Half the box diagonal serves as the object's radius. At distance 28 with a diagonal of
        // 10 the gap is 23, squared 529, which is within the default end of 25 squared, 625;
        // measured to its position alone, 784 would be out of range.
        if (m_useBoundingRadius) {
            const f32 d = candidate->getAbsolutePosition().getDistanceFrom(m_centerPosition);
            const f32 s = candidate->getBoundingBox().getExtent().getLength();
            // An object that covers the centre is at distance 0, not far away.
            const f32 gap = std::max(0.f, d - s * 0.5f);
            d2 = gap * gap;
        } else {
            d2 = candidate->getAbsolutePosition().getDistanceFromSQ(m_centerPosition);
        }
        // Both ends of the range are included, and squares are compared to avoid a root. The
        // visibility test comes last, so it is asked only for objects in range.
        inRange = m_rangeStartSquared <= d2 && d2 <= m_rangeEndSquared
                  && (!m_requireTrueVisibility || candidate->isTrulyVisible());
    }
    ObjectTimer& timer = timerFor(candidate, inRange);
    // Kept from before the step, as "On Condition" needs the change. With a minimum of 2 it is
    // true on the update that takes the timer from below 2 to 2 or more. With a minimum of 0, an
    // object first measured in range starts at 0, counts as met before, and so does not count as
    // coming in.
    const f32 before = timer.seconds;
    timer.step(inRange, m_frameTime, m_resetTimerIfUnmet, m_minimumTime);
    // The test against 0 keeps out-of-range timers out even for a negative minimum, where -1 could
    // otherwise pass.
    const bool met = timer.seconds >= m_minimumTime && timer.seconds >= 0.f;
    const bool wasMet = before >= m_minimumTime && before >= 0.f;
    const bool result = m_attributeAction == 0 ? met && !wasMet : met;
    if (result) {
        setTriggeringObject(TriggerEventInfo(candidate).triggeringObject);
        // Queued on the change to met under either action, so an object that stays in range is not
        // queued again on each update.
        if (m_applyEventPerObject && !wasMet)
            queueEventObject(candidate);
    }
    return result;
}

void ObjectDistanceCondition::update()
{
    TriggerObject* trigger = getTrigger();
    // The fields set from here to the loop are the input of distanceTest, which takes nothing but
    // the candidate; they must be in place before the first evaluate.
    m_minimumTime = trigger ? trigger->getMinimumTimeUntilMet() : 0.f;
    m_resetTimerIfUnmet = trigger && trigger->getResetTimerIfUnmet();
    m_frameTime = runState().getDeltaTime();
    m_queuedEventObjects.clear();
    m_compareIds.getContext().testAll = m_applyEventPerObject;
    m_compareIds.collectMatches(getOwner());
    m_excludedIds.collectMatches(getOwner());
    m_centerIds.collectMatches(getOwner());
    f32 a = m_rangeStart;
    f32 b = m_rangeEnd;
    // Scales both ends: 0 to 25 with a variable at 2 becomes 0 to 50, stored as 0 and 2500. If the
    // variable is not found, the range stays as set.
    if (m_multiplierVariable.isSet()) {
        if (VariableObject* variable = findVariableBy(m_multiplierVariable, getOwner())) {
            a *= variable->getValue();
            b *= variable->getValue();
        }
    }
    m_rangeStartSquared = a * a;
    m_rangeEndSquared = b * b;
    bool met = false;
    if (m_compareIds.hasText()) {
        // A copy: evaluating may run scripts that collect again, or update this condition
        // again (which then copies into its own list).
        std::vector<SceneObjectHandle> nestedCenters;
        const bool nested = m_centersInUse;
        std::vector<SceneObjectHandle>& centers = nested ? nestedCenters : m_centerSnapshot;
        const std::vector<SceneObject*>& matches = m_centerIds.getMatches();
        centers.resize(matches.size());
        for (size_t i = 0; i < matches.size(); ++i)
            centers[i].set(matches[i]);
        m_centersInUse = true;
        for (const SceneObjectHandle& handle : centers) {
            SceneObject* center = handle.get();
            // With required tags a missing centre is skipped; without them it goes on and is
            // measured as far away.
            if (m_centerRequiredTags.hasText() && !(center && m_centerRequiredTags.evaluateObject(center)))
                continue;
            // distanceTest compares candidates with this, so that a centre that is also a compared
            // object is not measured against itself.
            m_currentCenter.set(center);
            // A physics object that is out of the world (hidden, or in a hidden class
            // instance) is measured as far away.
            auto* physical = dynamic_cast<PhysicsObject*>(center);
            const bool present = center && (!physical || physical->isActive());
            // The far-off point has -100000 on each axis. Evaluating from there, rather than
            // skipping the centre, still lets the candidates be tested.
            m_centerPosition = trigger && present ? center->getAbsolutePosition() : core::vector3df(-100000.f);
            // evaluate stands before the "or" on purpose: the other way round, the first centre
            // that is met would stop the rest from being evaluated, and their timers and events
            // would be missed.
            met = m_compareIds.evaluate(getOwner()) || met;
        }
        m_centersInUse = nested;
        m_currentCenter.reset();
    }
    // Done once after all the centres, since one timer may have been stepped for several of them.
    for (ObjectTimer& t : m_timers)
        t.settle();
    // Events queued by distanceTest fire only after the last centre. If nothing was met, the
    // triggering object is cleared instead.
    if (met)
        fireQueuedEvents();
    else
        setTriggeringObject(nullptr);
    m_met = met;
}

void ObjectDistanceCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addEnum("AttributeAction", distanceActionLiterals[m_attributeAction], distanceActionLiterals);
    addObjectSet(out, "CompareObjectIDs", m_compareIds, m_excludedIds, m_applyEventPerObject);
    out->addFloat("DistanceRangeStart", m_rangeStart);
    out->addFloat("DistanceRangeEnd", m_rangeEnd);
    out->addString("CenterObjectIDs", m_centerIds.getText());
    if (m_centerRequiredTags.hasText() || all)
        out->addString("CenterRequiredTags", m_centerRequiredTags.getText());
    out->addString("VariableMultiplierID", m_multiplierVariable.getText());
    if (m_useBoundingRadius || all)
        out->addBool("UseBoundingRadius", m_useBoundingRadius);
    if (m_requireTrueVisibility || all)
        out->addBool("RequireTrueVisibility", m_requireTrueVisibility);
}

void ObjectDistanceCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    // Files from before the setting existed meant "Is Condition".
    m_attributeAction = 1;
    // Any text other than "On Condition" reads as "Is Condition". A condition that was never read
    // from attributes keeps the field's own default, "On Condition".
    if (in->existsAttribute("AttributeAction"))
        m_attributeAction = in->getAttributeAsString("AttributeAction") == "On Condition" ? 0 : 1;
    // Older names first, so that the current ones win.
    readExpressionText(in, "CompareObjectID", m_centerIds);
    // The singular "CompareObjectID" just above fills the centres, while the plural
    // "CompareObjectIDs" below fills the compared objects.
    readExpressionText(in, "CenterObjectID", m_centerIds);
    readExpressionText(in, "PhysicsObjectIDs", m_compareIds);
    readObjectSet(in, "CompareObjectIDs", m_compareIds, m_excludedIds, m_applyEventPerObject);
    readExpressionText(in, "CenterObjectIDs", m_centerIds);
    readFloatAttribute("DistanceRangeStart", in, m_rangeStart);
    readFloatAttribute("DistanceRangeEnd", in, m_rangeEnd);
    if (in->existsAttribute("CenterRequiredTags")) {
        m_centerRequiredTags.setText(in->getAttributeAsString("CenterRequiredTags").c_str());
        // Compiled on the spot because start leaves this expression out; update evaluates it
        // directly against each centre.
        m_centerRequiredTags.compileFor(getOwner(), nullptr);
    }
    if (in->existsAttribute("VariableMultiplierID"))
        m_multiplierVariable.parse(in->getAttributeAsString("VariableMultiplierID").c_str());
    readBoolAttribute("UseBoundingRadius", in, m_useBoundingRadius);
    readBoolAttribute("RequireTrueVisibility", in, m_requireTrueVisibility);
}

// Conditions of these three types can be made by type only after this has run. Each factory
// returns a plain new object, which its caller then has to own.
void registerPresenceConditions()
{
    registerConditionType(CT_OBJECT_DISTANCE,
                          [](SceneObject* o) -> Condition* { return new ObjectDistanceCondition(o); });
    registerConditionType(CT_OBJECT_INSIDE, [](SceneObject* o) -> Condition* { return new ObjectInsideCondition(o); });
    registerConditionType(CT_OBJECT_OUTSIDE,
                          [](SceneObject* o) -> Condition* { return new ObjectOutsideCondition(o); });
}
