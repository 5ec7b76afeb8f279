#include "triggers/PresenceConditions.h"

#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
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

bool inContacts(const TriggerContactList& list, const SceneObject* object)
{
    return std::any_of(list.begin(), list.end(),
                       [object](const TriggerContact& c) { return c.object.get() == object; });
}

TriggerEventInfo eventFor(SceneObject* object, const TriggerContact* contact)
{
    TriggerEventInfo event(object);
    if (contact) {
        event.position = contact->position;
        event.normal = contact->normal;
    }
    return event;
}

// Whether a per-object event is for the object: every object without ids, the first match of a
// plain value, else an object the expression refers to.
bool selectedBy(const Expression& ids, SceneObject* object)
{
    if (!ids.hasText())
        return true;
    if (ids.isPlainValue() && ids.firstMatch())
        return ids.firstMatch() == object;
    return ids.getTree() && ids.getTree()->refersTo(object);
}

void readIds(io::IAttributes* in, const c8* name, Expression& expression)
{
    if (in->existsAttribute(name))
        expression.setText(in->getAttributeAsString(name).c_str());
}

} // namespace

// ---- inside ------------------------------------------------------------------------------------

ObjectInsideCondition::ObjectInsideCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_INSIDE;
    m_usesBoundShape = true;
    m_insideTest = [this](SceneObject* candidate) { return insideTest(candidate); };
    m_objectIds.getContext().objectTest = &m_insideTest;
}

void ObjectInsideCondition::start()
{
    m_objectIds.compileFor(getOwner(), &m_objectIds.getContext());
    m_excludedIds.compileFor(getOwner(), &m_excludedIds.getContext());
}

bool ObjectInsideCondition::excluded(SceneObject* object) const { return contains(m_excludedIds.getMatches(), object); }

bool ObjectInsideCondition::excludesObject(SceneObject* object)
{
    if (!m_excludedIds.hasText())
        return false;
    m_excludedIds.collectMatches(getOwner());
    return excluded(object);
}

bool ObjectInsideCondition::rejectedByOnlyStatic(SceneObject* object) const
{
    const auto& moving = triggerServices().isMovingPhysicsObject;
    return m_onlyStatic && moving && moving(object);
}

bool ObjectInsideCondition::insideTest(SceneObject* candidate)
{
    TriggerObject* trigger = getTrigger();
    if (!trigger || !candidate || rejectedByOnlyStatic(candidate))
        return false;
    bool result = false;
    for (const TriggerContact& contact : trigger->getContactList()) {
        if (contact.object.get() != candidate || !candidate->isVisible() || !trigger->passesRequiredTags(candidate))
            continue;
        result = true;
        if (!contains(m_insideObjects, candidate))
            m_insideObjects.push_back(candidate);
    }
    return result;
}

bool ObjectInsideCondition::selects(SceneObject* object) const { return selectedBy(m_objectIds, object); }

void ObjectInsideCondition::update()
{
    TriggerObject* trigger = getTrigger();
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
    std::erase_if(m_deferredObjects,
                  [&](const SceneObjectHandle& h) { return !h.get() || !inContacts(contacts, h.get()); });
    if (m_excludedIds.hasText() && (!contacts.empty() || !previous.empty()))
        m_excludedIds.collectMatches(getOwner());
    if (m_objectIds.hasText()) {
        m_objectIds.collectMatches(getOwner());
        m_objectIds.getContext().testAll = m_applyEventPerObject;
        met = m_objectIds.evaluate(getOwner());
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
        for (const TriggerContact& c : contacts) {
            SceneObject* object = c.object.get();
            if (!object || !object->isVisible() || excluded(object) || rejectedByOnlyStatic(object)
                || !trigger->passesRequiredTags(object))
                continue;
            m_insideObjects.push_back(object);
            setTriggeringObject(TriggerEventInfo(object).triggeringObject);
            met = true;
        }
    }

    const bool once = trigger->getOnceCondMetAlwaysMet();
    if (m_applyEventPerObject && !(once && m_met)) {
        // Snapshots: firing may run scripts that change the trigger's contacts.
        const TriggerContactList now = contacts;
        const TriggerContactList before = previous;
        bool stopped = false;
        for (const TriggerContact& c : now) {
            SceneObject* object = c.object.get();
            if (!object || !object->isVisible() || excluded(object) || rejectedByOnlyStatic(object))
                continue;
            const bool deferred = std::any_of(m_deferredObjects.begin(), m_deferredObjects.end(),
                                              [object](const SceneObjectHandle& h) { return h.get() == object; });
            const bool eligible = deferred || wasReset || !inContacts(before, object);
            if (!eligible || !selects(object))
                continue;
            if (!trigger->passesRequiredTags(object)) {
                // Tags can still change while it stays inside: it is tried again each update.
                if (!deferred)
                    m_deferredObjects.emplace_back(object);
                continue;
            }
            std::erase_if(m_deferredObjects, [object](const SceneObjectHandle& h) { return h.get() == object; });
            TriggerEventInfo event = eventFor(object, &c);
            trigger->runTriggerEvent(event);
            if (once) {
                m_firedOnce = true;
                met = true;
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            for (const TriggerContact& c : before) {
                SceneObject* object = c.object.get();
                if (!object || !object->isVisible() || excluded(object) || inContacts(now, object) || !selects(object))
                    continue;
                TriggerEventInfo event = eventFor(object, nullptr);
                trigger->revertEvent(event);
                if (once) {
                    m_firedOnce = true;
                    met = true;
                    break;
                }
            }
        }
    }
    if (!met)
        setTriggeringObject(nullptr);
    if (m_listVariable.isSet())
        if (VariableObject* variable = m_listVariable.findVariable(getOwner()))
            variable->setObjectListValue(m_insideObjects);
    m_met = met || (m_firedOnce && once);
}

void ObjectInsideCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    const bool all = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addString("PhysicsObjectIDs", m_objectIds.getText());
    if (m_applyEventPerObject || !m_objectIds.hasText())
        out->addString("ExcludedObjectIDs", m_excludedIds.getText());
    out->addBool("ApplyEventPerObject", m_applyEventPerObject);
    if (m_onlyStatic || all)
        out->addBool("OnlyStatic", m_onlyStatic);
}

void ObjectInsideCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    readIds(in, "PhysicsObjectIDs", m_objectIds);
    readIds(in, "ExcludedObjectIDs", m_excludedIds);
    if (in->existsAttribute("ApplyEventPerObject"))
        m_applyEventPerObject = in->getAttributeAsBool("ApplyEventPerObject");
    if (in->existsAttribute("OnlyStatic"))
        m_onlyStatic = in->getAttributeAsBool("OnlyStatic");
}

Condition* ObjectInsideCondition::clone(SceneObject* newOwner) const
{
    auto* copy = new ObjectInsideCondition(newOwner);
    copyAttributesTo(*copy);
    return copy;
}

// ---- outside -----------------------------------------------------------------------------------

ObjectOutsideCondition::ObjectOutsideCondition(SceneObject* owner) : Condition(owner)
{
    m_typeIndex = CT_OBJECT_OUTSIDE;
    m_usesBoundShape = true;
    m_outsideTest = [this](SceneObject* candidate) { return outsideTest(candidate); };
    m_objectIds.getContext().objectTest = &m_outsideTest;
}

void ObjectOutsideCondition::start() { m_objectIds.compileFor(getOwner(), &m_objectIds.getContext()); }

bool ObjectOutsideCondition::outsideTest(SceneObject* candidate)
{
    TriggerObject* trigger = getTrigger();
    if (!trigger || !candidate)
        return true;
    const bool inside = inContacts(trigger->getContactList(), candidate) && candidate->isVisible()
                        && trigger->passesRequiredTags(candidate);
    return !inside;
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
    bool result = m_objectIds.hasText() ? m_objectIds.evaluate(getOwner()) : false;
    const bool once = trigger->getOnceCondMetAlwaysMet();
    if (!m_applyEventPerObject || (once && m_met)) {
        if (m_objectIds.hasText()) {
            m_met = result;
            return;
        }
        // Any-object mode tests the contacts first and then latches, rather than counting as
        // met before anything was ever measured.
        s32 count = 0;
        for (const TriggerContact& c : trigger->getContactList())
            count += trigger->passesRequiredTags(c.object.get()) ? 1 : 0;
        const bool empty = count == 0;
        if (once && empty)
            m_firedOnce = true;
        m_met = empty || (once && m_firedOnce);
        return;
    }
    const TriggerContactList now = trigger->getContactList();
    const TriggerContactList before = trigger->getPreviousContactList();
    for (const TriggerContact& c : before) {
        SceneObject* object = c.object.get();
        if (!object || inContacts(now, object))
            continue;
        if (!selectedBy(m_objectIds, object) || !trigger->passesRequiredTags(object))
            continue;
        TriggerEventInfo event(object);
        trigger->runTriggerEvent(event);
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
    readIds(in, "PhysicsObjectIDs", m_objectIds);
    if (in->existsAttribute("ApplyEventPerObject"))
        m_applyEventPerObject = in->getAttributeAsBool("ApplyEventPerObject");
}

Condition* ObjectOutsideCondition::clone(SceneObject* newOwner) const
{
    auto* copy = new ObjectOutsideCondition(newOwner);
    copyAttributesTo(*copy);
    return copy;
}

void registerPresenceConditions()
{
    registerConditionType(CT_OBJECT_INSIDE, [](SceneObject* o) -> Condition* { return new ObjectInsideCondition(o); });
    registerConditionType(CT_OBJECT_OUTSIDE,
                          [](SceneObject* o) -> Condition* { return new ObjectOutsideCondition(o); });
}
