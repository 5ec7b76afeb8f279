/*
 * Builds trigger actions by type index and gives them their shared behaviour: saving, loading,
 * copying, logging and finding the objects to act on. Creation goes through a table that
 * registration fills; a type without a usable entry becomes a plain base action. Copying runs
 * through the attribute form, so a value that serialization leaves out does not reach the copy by
 * that way. The owner and the event object sit in handles that may come back null, so the lookups
 * built on them either fall back to another source or return null.
 */
#include "triggers/Action.h"

#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectReference.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cstring>

using namespace irr;

// Indexed by ActionType, so a new type needs its name at the same position as its enumerator:
// entry 10 is "Spawn Object" for AT_SPAWN_OBJECT. logExecution reads it by index, and the closing
// null marks the end of the list.
const c8* const actionTypeLiterals[] = {"Nothing",
                                        "Set Object Property",
                                        "Change Attribute",
                                        "Change Animation",
                                        "Change Material",
                                        "Change Mesh",
                                        "Change Character State",
                                        "Play Sound",
                                        "Change Music",
                                        "Move Object",
                                        "Spawn Object",
                                        "Add Force",
                                        "Run Trigger",
                                        "Reset Trigger",
                                        "Cancel Trigger",
                                        "Change Inventory",
                                        "Level CheckPoint",
                                        "Change Variable",
                                        "Change Quest",
                                        "Change Game Attribute",
                                        "Player Controls",
                                        "Send Event",
                                        "Custom Logic",
                                        "Set Camera",
                                        "Change UI",
                                        "Run Transition",
                                        "Change Notification",
                                        "Change Time Scale",
                                        "End Level",
                                        "Unlock Achievement",
                                        nullptr};

namespace {

// A null entry means "not registered" to createAction. The table is constant-initialized, so
// registration may also run from another static initializer.
ActionCreateFn actionFactory[AT_COUNT] = {};

// "[Trigger] " or "[Conditional] ", the trigger's label and " - ".
void appendTriggerPrefix(core::stringc& line, TriggerObject* trigger, bool outermost)
{
    line += trigger->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_CONDITIONAL_TRIGGER) ? "[Conditional] "
                                                                                                : "[Trigger] ";
    if (outermost)
        appendSceneNodeLabelWithClasses(line, trigger, false);
    else
        appendSceneNodeLabel(line, trigger, false);
    line += " - ";
}

} // namespace

void registerActionType(s32 typeIndex, ActionCreateFn create)
{
    // An index outside the table is ignored; registering a type twice keeps the later function.
    if (typeIndex >= 0 && typeIndex < AT_COUNT)
        actionFactory[typeIndex] = create;
}

Action* createAction(s32 typeIndex, SceneObject* owner)
{
    // A factory that returns null ends in the same fallback as an empty entry, so the caller gets
    // an object either way.
    if (typeIndex >= 0 && typeIndex < AT_COUNT && actionFactory[typeIndex])
        if (Action* made = actionFactory[typeIndex](owner))
            return made;
    auto* action = new Action(owner);
    // Without a factory, index 10 stays 10, while -1 or AT_COUNT becomes AT_NOTHING.
    action->setTypeIndex(typeIndex >= 0 && typeIndex < AT_COUNT ? typeIndex : AT_NOTHING);
    return action;
}

Action::Action(SceneObject* owner) : m_owner(owner) {}

Action::~Action() = default;

video::SMaterial& Action::getMaterial(u32 /*index*/)
{
    // Handed out by reference to callers that may write to it: reset on every call.
    static video::SMaterial identity;
    // One material serves every call of this base version, so a reference kept from an earlier
    // call loses its changes here.
    identity = video::SMaterial();
    return identity;
}

const core::aabbox3df& Action::getBoundingBox() const
{
    static const core::aabbox3df empty(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    return empty;
}

TriggerObject* Action::getTrigger() const { return dynamic_cast<TriggerObject*>(m_owner.get()); }

const PropertyTable& Action::getPropertyTable() const
{
    static const PropertyTable none;
    return none;
}

void Action::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    getPropertyTable().write(this, out, &filter);
    if (m_canUndo)
        out->addBool("UndoOnTriggerRevert", m_undoOnRevert);
}

void Action::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    getPropertyTable().read(this, in);
    // A missing attribute turns the flag off rather than keeping the old value.
    if (m_canUndo)
        m_undoOnRevert = in->existsAttribute("UndoOnTriggerRevert") && in->getAttributeAsBool("UndoOnTriggerRevert");
}

Action* Action::clone(SceneObject* newOwner) const
{
    auto* copy = new Action(newOwner);
    // The type index is not among the base attributes, so it is copied by hand; an unregistered
    // type would otherwise turn into "Nothing" in the copy.
    copy->m_typeIndex = m_typeIndex;
    copyAttributesTo(copy);
    return copy;
}

Action* Action::copyAttributesTo(Action* other) const
{
    AttributeSet* set = createAttributeSet();
    serializeAttributes(set, nullptr);
    other->deserializeAttributes(set, nullptr);
    // The set is reference counted, and this gives back the reference held here once both passes
    // are done.
    set->drop();
    return other;
}

SceneObject* Action::getContextObject(const TriggerEventInfo& event) const
{
    return event.contextObject ? event.contextObject : m_owner.get();
}

scene::ISceneManager* Action::getSceneManager() const
{
    // An existing owner decides, even if it has no scene manager to give; the event object and
    // then the device are asked when the handles before them are empty.
    if (SceneObject* owner = m_owner.get())
        return owner->getSceneManager();
    if (SceneObject* eventObject = m_eventObject.get())
        return eventObject->getSceneManager();
    IrrlichtDevice* device = getGameDevice();
    return device ? sceneManagerOf(device) : nullptr;
}

SceneObject* Action::getLogObject() const { return m_eventObject.get() ? m_eventObject.get() : m_owner.get(); }

void Action::logText(const c8* text) const { logWithObject(text, getLogObject(), true); }

void Action::logExecution(const c8* message, const c8* detail) const
{
    TriggerObject* trigger = getTrigger();
    if (!triggerLoggingEnabled || (trigger && trigger->getSupressLogOutput()))
        return;
    thread_local core::stringc line;
    // The buffer outlives the call, so the text of the previous line has to go first.
    line = "";
    if (trigger) {
        // Enclosing triggers are gathered from the inside out, up to the first parent that is no
        // trigger, and printed backwards. For a trigger Latch inside a trigger Gate the line
        // starts "[Trigger] Gate - [Trigger] Latch - ", and Gate, the outermost, gets the label
        // with classes.
        std::vector<TriggerObject*> chain;
        for (scene::ISceneNode* p = trigger->getParent(); auto* outer = dynamic_cast<TriggerObject*>(p);
             p = p->getParent())
            chain.push_back(outer);
        for (size_t i = chain.size(); i-- > 0;)
            appendTriggerPrefix(line, chain[i], i + 1 == chain.size());
        appendTriggerPrefix(line, trigger, chain.empty());
    }
    if (m_typeIndex != AT_NOTHING)
        line += "[Event] ";
    SceneObject* eventObject = m_eventObject.get();
    if (eventObject) {
        // The event object keeps its delay as a plain member, not a bound property.
        const auto* event = dynamic_cast<TriggerEventObject*>(eventObject);
        const f32 seconds = event ? event->getEventDelay() : 0.f;
        if (seconds != 0.f) {
            line += "{";
            formatFloat(line, seconds, "%0.6f", true);
            line += "} ";
        }
        appendSceneNodeLabel(line, eventObject, false);
    } else {
        // setTypeIndex takes any number, so the index is checked before the name lookup.
        const s32 index = m_typeIndex >= 0 && m_typeIndex < AT_COUNT ? m_typeIndex : AT_NOTHING;
        line += "(";
        line += actionTypeLiterals[index];
        line += ")";
    }
    // A trigger with a collection gathers several calls into one text: the first call stores its
    // line without the detail, later ones add just their details. A stored "line" followed by the
    // details a and b reads "line a, b,". Nothing is logged from here in that case.
    core::stringc* collection = trigger ? trigger->getLogCollection() : nullptr;
    if (detail && *detail && !collection) {
        line += " - ";
        line += detail;
    }
    if (message && *message) {
        line += " - ";
        line += message;
    }
    if (collection) {
        if (collection->empty()) {
            *collection = line;
        } else if (detail && *detail) {
            *collection += " ";
            *collection += detail;
            *collection += ",";
        }
        return;
    }
    logWithObject(line.c_str(), getLogObject(), false);
}

// Adds the objects of one firing to targets, skipping null and those already listed. Without
// per-object mode or without a transform, that is the triggering object itself; with both, the
// transform is appended to the object's reference text and evaluated as an expression. Per-object
// mode without a triggering object adds nothing.
void Action::collectEventTargets(const c8* transform, SceneObject* triggeringObject, std::vector<SceneObject*>& targets,
                                 bool visibleOnly) const
{
    auto appendOnce = [&](SceneObject* object) {
        if (object && std::find(targets.begin(), targets.end(), object) == targets.end())
            targets.push_back(object);
    };
    TriggerObject* trigger = getTrigger();
    const bool perObject = trigger && trigger->isApplyEventPerObject() && transform && *transform;
    if (!perObject) {
        appendOnce(triggeringObject);
    } else if (triggeringObject) {
        // An object outside a class instance has nothing for ".class" to lead to, so it stands for
        // itself.
        if (std::strstr(transform, ".class") && !triggeringObject->getEnclosingClass()) {
            appendOnce(triggeringObject);
        } else {
            // The reference is borrowed, so an early return added to this block would have to
            // release it too.
            ObjectReference* reference = acquireObjectReference();
            reference->setObject(triggeringObject);
            if (reference->isSet()) {
                // A reference text X and the transform ".class" make the expression "X.class". The
                // text is a copy, so the reference stays as it was.
                core::stringc text = reference->getText();
                text += transform;
                Expression expression;
                expression.setText(text.c_str());
                expression.collectMatches(triggeringObject);
                for (SceneObject* match : expression.getMatches())
                    appendOnce(match);
            }
            releaseObjectReference(reference);
        }
    }
    // This filters the whole list, including objects the caller had put in before the call.
    if (visibleOnly)
        std::erase_if(targets, [](SceneObject* object) { return !object->isTrulyVisible(); });
}
