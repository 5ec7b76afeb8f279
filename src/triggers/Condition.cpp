/*
 * Supplies the base of the trigger conditions: creation by type index, attribute copying,
 * per-object timers, queued events and logging. createCondition asks the factory table, which
 * registerConditionType fills, and falls back to the plain base. Firings go through fireTrigger,
 * which learns from a mark on its stack whether the scripts destroyed the condition; its callers
 * must stop when it answers false.
 */
#include "triggers/Condition.h"

#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/AttributeFilter.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <algorithm>

using namespace irr;

// log() picks the name by type index, so the order must follow ConditionType: 6 gives "On Object
// Collision".
const c8* const conditionTypeLiterals[] = {"Manual Activation Only",
                                           "Immediately",
                                           "On Object Inside",
                                           "On Object Outside",
                                           "On Object Distance",
                                           "On Object Velocity",
                                           "On Object Collision",
                                           "On Object Physics State",
                                           "On Object Attribute",
                                           "On Variable Condition",
                                           "On Quest Condition",
                                           "On Game Save Attribute",
                                           "On Player Input",
                                           "On Event",
                                           "On Active Voice",
                                           "On Object Picked",
                                           "On Animation",
                                           "On Level Deserialization",
                                           nullptr};

namespace {

// Zeroed before any dynamic initialiser runs, so types can register from one in whatever order
// their files are initialised.
ConditionCreateFn conditionFactory[CT_COUNT] = {};

} // namespace

TriggerEventInfo::TriggerEventInfo(SceneObject* object)
    : triggeringObject(object && isTypeDerived(object->getType(), SOT_PHYSICS) ? object : nullptr)
{}

void registerConditionType(s32 typeIndex, ConditionCreateFn create)
{
    if (typeIndex >= 0 && typeIndex < CT_COUNT)
        conditionFactory[typeIndex] = create;
}

Condition* createCondition(s32 typeIndex, SceneObject* owner)
{
    // A missing entry and a factory that returns null both fall through to the base condition
    // below.
    if (typeIndex >= 0 && typeIndex < CT_COUNT && conditionFactory[typeIndex])
        if (Condition* made = conditionFactory[typeIndex](owner))
            return made;
    auto* condition = new Condition(owner);
    condition->setTypeIndex(typeIndex >= 0 && typeIndex < CT_COUNT ? typeIndex : CT_IMMEDIATELY);
    return condition;
}

Condition::Condition(SceneObject* owner) { setOwner(owner); }

Condition::~Condition()
{
    // Firings can nest, so there may be several marks, each on the stack of its own fireTrigger
    // call; clearing the whole chain tells all of them.
    for (AliveMark* mark = m_aliveMarks; mark; mark = mark->outer)
        mark->alive = false;
}

bool Condition::fireTrigger(TriggerObject& trigger, TriggerEventInfo& event)
{
    AliveMark mark;
    mark.outer = m_aliveMarks;
    m_aliveMarks = &mark;
    // Only the local mark may be read after this call: if a script replaced the condition,
    // m_aliveMarks is gone too.
    trigger.runTriggerEvent(event);
    if (!mark.alive)
        return false; // this condition, its lists and its marks went with the firing
    m_aliveMarks = mark.outer;
    return true;
}

bool Condition::fireTriggerFor(TriggerObject& trigger, SceneObject& object)
{
    TriggerEventInfo event(&object);
    // The constructor drops objects without physics, so the object is set again.
    event.triggeringObject = &object;
    event.position = object.getAbsolutePosition();
    event.normal.set(0.f, 1.f, 0.f);
    return fireTrigger(trigger, event);
}

void Condition::setOwner(SceneObject* owner) { m_owner.set(owner); }

TriggerObject* Condition::getTrigger() const { return dynamic_cast<TriggerObject*>(m_owner.get()); }

void Condition::update()
{
    // Types without a class of their own yet keep their settings but never hold by themselves.
    m_met = m_typeIndex == CT_MANUAL_ACTIVATION_ONLY || m_typeIndex == CT_IMMEDIATELY;
}

void Condition::reset() { m_objectTimers.clear(); }

const PropertyTable& Condition::getPropertyTable() const
{
    static const PropertyTable none;
    return none;
}

void Condition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    getPropertyTable().write(this, out, &filter);
    if (m_typeIndex == CT_MANUAL_ACTIVATION_ONLY)
        out->addBool("ApplyEventPerObject", m_applyEventPerObject);
}

void Condition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    getPropertyTable().read(this, in);
    if (m_typeIndex == CT_MANUAL_ACTIVATION_ONLY && in->existsAttribute("ApplyEventPerObject"))
        m_applyEventPerObject = in->getAttributeAsBool("ApplyEventPerObject");
}

Condition* Condition::clone(SceneObject* newOwner) const
{
    auto* copy = new Condition(newOwner);
    // Set before the copy, because writing and reading ApplyEventPerObject both depend on the type
    // index of the condition doing it.
    copy->m_typeIndex = m_typeIndex;
    copyAttributesTo(copy);
    return copy;
}

Condition* Condition::copyAttributesTo(Condition* other) const
{
    AttributeSet* set = createAttributeSet();
    // Attributes that the writer leaves out keep the other condition's values, which for a fresh
    // clone are the defaults.
    serializeAttributes(set, nullptr);
    other->deserializeAttributes(set, nullptr);
    set->drop();
    return other;
}

void ObjectTimer::step(bool in, f32 frameTime, bool resetIfUnmet, f32 minimumTime)
{
    if (in) {
        // From -1 the count restarts at 0: with frames of 0.02 the seconds go -1, 0.02, 0.04.
        seconds = std::max(seconds, 0.f) + frameTime;
        inRange = true;
    } else if (resetIfUnmet && minimumTime != 0.f && seconds >= 0.f) {
        // Put off to settle(), since another step in the same update may still find the object in
        // range.
        resetPending = true;
    } else {
        seconds = -1.f;
    }
}

void ObjectTimer::settle()
{
    // With a reset pending, an object that was in range at another step of this update keeps its
    // seconds; otherwise it returns to -1.
    if (resetPending && !inRange)
        seconds = -1.f;
    resetPending = inRange = false;
}

core::stringc Condition::prefixedName(const c8* name) const
{
    if (m_namePrefix.empty())
        return name ? name : "";
    return m_namePrefix + (name ? name : "");
}

void Condition::queueEventObject(SceneObject* object)
{
    if (object)
        m_queuedEventObjects.emplace_back(object);
}

void Condition::fireQueuedEvents()
{
    std::vector<SceneObjectHandle> queued;
    // Swapped into a local list so that objects queued by a firing wait for the next call, and the
    // list outlives this condition if a firing destroys it.
    queued.swap(m_queuedEventObjects);
    TriggerObject* trigger = getTrigger();
    for (const SceneObjectHandle& handle : queued) {
        SceneObject* object = handle.get();
        if (!object || !trigger)
            continue;
        if (!fireTriggerFor(*trigger, *object))
            return;
    }
}

void Condition::advanceTimers(f32 seconds)
{
    for (auto& [object, timer] : m_objectTimers)
        if (timer > 0.f)
            timer += seconds;
}

void Condition::log(const c8* message) const
{
    TriggerObject* trigger = getTrigger();
    if (!triggerLoggingEnabled || (trigger && trigger->getSupressLogOutput()))
        return;
    core::stringc line;
    if (trigger) {
        line += "[Trigger] ";
        line += trigger->getName();
        // Ids 0 and -1 are left out: a trigger Door with id 12 gives "Door_12", with id 0 just
        // "Door".
        if (trigger->getID() != 0 && trigger->getID() != -1) {
            line += "_";
            line += core::stringc(trigger->getID());
        }
        line += " - ";
    }
    // An index outside the table would read past the names, so it is shown as "Immediately".
    const s32 index = m_typeIndex >= 0 && m_typeIndex < CT_COUNT ? m_typeIndex : CT_IMMEDIATELY;
    line += conditionTypeLiterals[index];
    if (message && *message) {
        line += " - ";
        line += message;
    }
    logWithObject(line.c_str(), trigger);
}
