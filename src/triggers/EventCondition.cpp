/*
 * Turns a named event into a met condition: the handler sets m_received, and the next update moves
 * that flag into m_met and clears it. With immediate resolving, the handler latches and runs the
 * trigger itself and leaves m_received alone. Whether the condition listens at all is settled
 * once, by the run flag at construction.
 */
#include "triggers/EventCondition.h"

#include "core/RunState.h"
#include "scene/NamedEvent.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

using namespace irr;

EventCondition::EventCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_EVENT;
    if (runState().runtimeActive) {
        namedEvent().addHandler(this, &EventCondition::onNamedEvent);
        m_listening = true;
    }
}

EventCondition::~EventCondition()
{
    // A condition that outlives the run (a level unloaded after the game stopped) still
    // leaves: the Event must never call a destroyed condition.
    if (m_listening)
        namedEvent().removeHandler(this, &EventCondition::onNamedEvent);
}

void EventCondition::onNamedEvent(const NamedEvent& event)
{
    if (event.name != m_eventName)
        return;
    TriggerObject* trigger = getTrigger();
    if (trigger && !trigger->isActive())
        return; // lost: the trigger was not listening
    // With no trigger there is nothing to run, so even an immediate condition waits for its
    // update.
    if (!m_resolveImmediately || !trigger) {
        m_received = true;
        return;
    }
    // Latched first, so that the run already finds the condition met.
    trigger->latchConditionMet();
    trigger->runTrigger();
}

void EventCondition::update()
{
    m_met = m_received;
    m_received = false;
}

void EventCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addString(prefixedName("EventName").c_str(), m_eventName.c_str());
    out->addBool(prefixedName("ResolveImmediately").c_str(), m_resolveImmediately);
}

void EventCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    const core::stringc name = prefixedName("EventName");
    // Missing attributes reset the name and the flag instead of keeping old values.
    m_eventName = in->existsAttribute(name.c_str()) ? in->getAttributeAsString(name.c_str()) : core::stringc();
    const core::stringc resolve = prefixedName("ResolveImmediately");
    m_resolveImmediately = in->existsAttribute(resolve.c_str()) && in->getAttributeAsBool(resolve.c_str());
}

Condition* EventCondition::clone(SceneObject* newOwner) const
{
    auto* copy = new EventCondition(newOwner);
    // Comes before the copying because attribute names carry the prefix, and both sides must use
    // the same names.
    copy->setNamePrefix(m_namePrefix.c_str());
    copyAttributesTo(copy);
    return copy;
}

void registerEventCondition()
{
    registerConditionType(CT_EVENT, [](SceneObject* owner) -> Condition* { return new EventCondition(owner); });
}
