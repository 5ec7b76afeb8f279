/*
 * Holds one action and runs it, forward or reversed, when its trigger fires, at once or after a
 * delay. A delayed firing is copied into a slot, whose timer the animation pass advances until it
 * reaches the delay and the action runs. Each waiting slot keeps one animation request on the
 * owning trigger, so whatever starts or ends a wait must also add or return that request. The
 * action depends on the owner found among the ancestors. The free functions at the end fire the
 * event objects below a node, going into folders.
 */
#include "triggers/TriggerEventObject.h"

#include "core/RunState.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "triggers/Action.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>
#include <ISceneManager.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

bool runMode() { return runState().runtimeActive; }

bool canOwnEventObjects(s32 type)
{
    return isTypeDerived(type, SOT_TRIGGER) || isTypeDerived(type, SOT_LEVEL_INFO) || isTypeDerived(type, SOT_CUTSCENE)
           || isTypeDerived(type, SOT_BEHAVIOR_GROUP);
}

// Compares exactly, case included, and walks up to the table's closing null entry; an unknown name
// gives -1.
s32 actionIndexOf(const core::stringc& name)
{
    for (s32 i = 0; actionTypeLiterals[i]; ++i)
        if (name == actionTypeLiterals[i])
            return i;
    return -1;
}

} // namespace

TriggerEventObject::TriggerEventObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_TRIGGER_EVENT)
{
    // The first slot exists from the start, because saving and loading a timer use it without
    // checking the count.
    m_slots.resize(1);
    makeAction();
}

TriggerEventObject::~TriggerEventObject()
{
    // Waiting slots hold animation requests on the owner; a deleted event object gives them back.
    cancelPending();
}

const core::aabbox3df& TriggerEventObject::getBoundingBox() const
{
    static const core::aabbox3df empty(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    return m_action ? m_action->getBoundingBox() : empty;
}

u32 TriggerEventObject::getMaterialCount() const { return m_action ? m_action->getMaterialCount() : 0; }

video::SMaterial& TriggerEventObject::getMaterial(u32 index)
{
    if (m_action)
        return m_action->getMaterial(index);
    return SceneObject::getMaterial(index);
}

scene::ESCENE_NODE_TYPE TriggerEventObject::getType() const
{
    return static_cast<scene::ESCENE_NODE_TYPE>(SOT_TRIGGER_EVENT);
}

// Takes the nearest ancestor that can own events, passing over folders and stopping before the
// scene root. The valid flag is set even when none is found.
void TriggerEventObject::resolveOwner()
{
    m_owner.reset();
    scene::ISceneNode* root = SceneManager ? SceneManager->getRootSceneNode() : nullptr;
    for (scene::ISceneNode* n = Parent; n && n != root; n = n->getParent()) {
        SceneObject* object = isSceneObjectType(n);
        if (object && canOwnEventObjects(static_cast<s32>(n->getType()))) {
            m_owner.set(object);
            break;
        }
    }
    m_ownerValid = true;
}

void TriggerEventObject::setParentAt(scene::ISceneNode* newParent, s32 index)
{
    SceneObject::setParentAt(newParent, index);
    resolveOwner();
    auto* holder = static_cast<TriggerObject*>(m_requestHolder.get());
    TriggerObject* trigger = getOwnerTrigger();
    // With two slots waiting, a move to another trigger takes two requests from the old holder and
    // adds two to the new one. Either side may be null, as when the object leaves or enters a
    // trigger.
    if (holder != trigger) {
        for (const Slot& slot : m_slots) {
            if (!slot.waiting())
                continue;
            if (holder)
                holder->removeAnimatingChild();
            if (trigger)
                trigger->addAnimatingChild();
        }
        m_requestHolder.set(trigger);
    }
    if (m_action)
        m_action->setOwner(getActionOwner());
}

SceneObject* TriggerEventObject::getOwner()
{
    // The handle is checked besides the flag, so an owner that was missing or has gone is searched
    // for again at the next call.
    if (!m_ownerValid || !m_owner.get())
        resolveOwner();
    return m_owner.get();
}

// Chooses the object the action works for: an owning trigger itself, the hidden trigger of a level
// info, or this object for the other owners. Null means no owner, or a level info without its
// hidden trigger.
SceneObject* TriggerEventObject::getActionOwner()
{
    SceneObject* owner = getOwner();
    if (!owner)
        return nullptr;
    const s32 type = static_cast<s32>(owner->getType());
    if (isTypeDerived(type, SOT_TRIGGER))
        return owner;
    if (isTypeDerived(type, SOT_LEVEL_INFO)) {
        // The level info's own trigger, a hidden debug child made with it.
        for (scene::ISceneNode* child : owner->getChildren())
            if (child->isDebugObject() && static_cast<s32>(child->getType()) == SOT_TRIGGER)
                return isSceneObjectType(child);
        return nullptr;
    }
    return this; // a cutscene, a waypoint or a character behaviour: the object acts for itself
}

TriggerObject* TriggerEventObject::getOwnerTrigger()
{
    SceneObject* owner = getOwner();
    if (owner && isTypeDerived(static_cast<s32>(owner->getType()), SOT_TRIGGER))
        return static_cast<TriggerObject*>(owner);
    return nullptr;
}

// Replaces the action and with it any state it held. Without an owner a do-nothing action stands
// in, so the other methods still have one to call.
void TriggerEventObject::makeAction()
{
    m_action.reset();
    SceneObject* owner = getActionOwner();
    m_action.reset(owner ? createAction(m_onTriggerEvent, owner) : createAction(AT_NOTHING, nullptr));
    if (!m_action)
        return;
    m_action->setEventObject(this);
    m_actionUpdatesPerFrame = m_action->updatesPerFrame();
}

void TriggerEventObject::setOnTriggerEvent(s32 type)
{
    // A number outside the known types becomes the do-nothing type, which keeps the value usable
    // as an index into the name table when saving.
    m_onTriggerEvent = type >= 0 && type < AT_COUNT ? type : AT_NOTHING;
    makeAction();
}

// ---- events -----------------------------------------------------------------------------------

void TriggerEventObject::runEvent(TriggerEventInfo& event)
{
    // An invisible event object drops the firing; it is not kept for later.
    if (!m_action || !IsVisible)
        return;
    // Without a delay the action runs inside this call and gets the caller's own event, not a
    // copy.
    if (m_eventDelay == 0.f) {
        m_action->execute(event);
        return;
    }
    queue(event, false);
}

void TriggerEventObject::reverseEvent(TriggerEventInfo& event)
{
    if (!m_action || !IsVisible)
        return;
    if (m_eventDelay == 0.f) {
        m_action->reverse(event);
        return;
    }
    queue(event, true);
}

// Stores a copy of the firing in the first free slot, or in a new one when all are waiting, so
// overlapping firings each keep their own timer. Adding a slot can move the others in memory:
// references to slots must not be held across a call that may queue.
void TriggerEventObject::queue(TriggerEventInfo& event, bool reverse)
{
    Slot* slot = nullptr;
    for (Slot& s : m_slots)
        if (!s.waiting()) {
            slot = &s;
            break;
        }
    if (!slot)
        slot = &m_slots.emplace_back();
    slot->event = event;
    slot->triggering.set(event.triggeringObject);
    slot->other.set(event.otherObject);
    slot->context.set(event.contextObject);
    // The objects may be deleted during the delay, so only the handles keep them and the raw
    // pointers are cleared.
    slot->event.triggeringObject = slot->event.otherObject = slot->event.contextObject = nullptr;
    slot->event.delayTimer = 0.f;
    slot->event.reverse = reverse;
    if (TriggerObject* trigger = getOwnerTrigger()) {
        trigger->addAnimatingChild();
        m_requestHolder.set(trigger);
    }
}

void TriggerEventObject::release(Slot& slot)
{
    // A timer of -1 marks the slot as free. The request goes back to the trigger that holds it,
    // which need not be asked for through the present owner. Call this for waiting slots only, or
    // a request is returned twice.
    slot.event.delayTimer = -1.f;
    if (auto* holder = static_cast<TriggerObject*>(m_requestHolder.get()))
        holder->removeAnimatingChild();
}

void TriggerEventObject::fire(Slot& slot)
{
    // The slot may be reused by the action's own firing; run a copy.
    TriggerEventInfo event = slot.event;
    event.triggeringObject = slot.triggering.get();
    event.otherObject = slot.other.get();
    event.contextObject = slot.context.get();
    const bool reverse = slot.event.reverse;
    // Released before the action runs, so the action may queue on this object again; the slot
    // reference is not used after this point.
    release(slot);
    if (!m_action)
        return;
    if (reverse)
        m_action->reverse(event);
    else
        m_action->execute(event);
}

// Reaches only the action itself; firings that still wait in slots stay there and are dropped by
// cancelPending.
void TriggerEventObject::cancel()
{
    if (m_action)
        m_action->cancel();
}

void TriggerEventObject::cancelPending()
{
    for (Slot& slot : m_slots)
        if (slot.waiting())
            release(slot);
}

void TriggerEventObject::completePending()
{
    // Raising the timers to the delay makes each waiting slot due, and the pass below fires it in
    // its own direction. This works while the trigger is held too, as a hold stops only the
    // counting.
    for (Slot& slot : m_slots)
        if (slot.waiting())
            slot.event.delayTimer = m_eventDelay;
    processPending();
}

void TriggerEventObject::setPendingTimers(f32 seconds)
{
    for (Slot& slot : m_slots) {
        // Requests change only for slots that cross between idle and waiting; one that was waiting
        // and still is already has its request.
        const bool was = slot.waiting();
        slot.event.delayTimer = seconds;
        if (was && !slot.waiting())
            release(slot);
        else if (!was && slot.waiting())
            if (TriggerObject* trigger = getOwnerTrigger()) {
                trigger->addAnimatingChild();
                m_requestHolder.set(trigger);
            }
    }
}

bool TriggerEventObject::hasPendingEvent() const
{
    for (const Slot& slot : m_slots)
        if (slot.waiting())
            return true;
    return false;
}

// Advances the waiting slots by one frame and fires those that are due. With a delay of 0.5 and
// frames of 0.2 the timer reads 0.2, 0.4, 0.6 and the action runs in the third pass. A hold on the
// trigger freezes the timers.
void TriggerEventObject::processPending()
{
    TriggerObject* trigger = getOwnerTrigger();
    const bool held = trigger && trigger->getHoldCount() > 0;
    const f32 frame = runState().getDeltaTime();
    // An action fired here may queue again and add slots. The count taken beforehand leaves added
    // ones for the next pass, and indexing stays valid when the vector moves.
    const size_t count = m_slots.size();
    for (size_t i = 0; i < count && i < m_slots.size(); ++i) {
        if (m_slots[i].waiting() && !held)
            m_slots[i].event.delayTimer += frame;
        const bool due = m_slots[i].event.delayTimer >= m_eventDelay;
        // For an action that wants updates, each idle or due slot gives one; a slot still counting
        // down gives none. A due slot updates the action before firing it.
        if (m_actionUpdatesPerFrame && m_action && (!m_slots[i].waiting() || due))
            m_action->update();
        if (m_slots[i].waiting() && due)
            fire(m_slots[i]);
    }
}

void TriggerEventObject::OnAnimate(u32 timeMs)
{
    if (!m_ownerValid)
        resolveOwner();
    // While invisible, timers stand still; waiting firings go on from the same time once the
    // object is visible again.
    if (IsVisible) {
        if (!m_action)
            makeAction();
        if (m_action)
            processPending();
    }
    SceneObject::OnAnimate(timeMs);
}

// ---- attributes -------------------------------------------------------------------------------

void TriggerEventObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out || !m_action)
        return;
    SceneObject::serializeAttributes(out, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (m_eventDelay != 0.f || forEditor)
        out->addFloat("EventDelay", m_eventDelay);
    out->addEnum("OnTriggerEvent", actionTypeLiterals[m_onTriggerEvent], actionTypeLiterals);
    m_action->serializeAttributes(out, options);
    // Only the first slot's timer is saved, and only in the running game.
    if (runMode() && m_slots[0].waiting())
        out->addFloat("Timer", m_slots[0].event.delayTimer);
}

void TriggerEventObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    setVisible(true);
    SceneObject::deserializeAttributes(in, options);
    // The owner must be known before an action is made, since the action is created for it.
    resolveOwner();
    if (getOwner()) {
        readFloatAttribute("EventDelay", in, m_eventDelay);
        if (in->existsAttribute("OnTriggerEvent")) {
            const core::stringc name = in->getAttributeAsString("OnTriggerEvent");
            s32 index = actionIndexOf(name);
            if (index < 0) {
                logWithObject(
                    (core::stringc("Warning: unknown OnTriggerEvent \"") + name + "\"; the event does nothing.")
                        .c_str(),
                    this);
                index = AT_NOTHING;
            }
            // An action of the same type is kept and merely reads its attributes again; only a
            // change of type replaces it.
            if (!m_action || m_action->getTypeIndex() != index)
                setOnTriggerEvent(index);
        }
    }
    if (m_action) {
        // Read after the type is settled, because the attributes belong to the chosen action. The
        // per-frame flag is then asked for again, as the new values may change it.
        m_action->deserializeAttributes(in, options);
        m_actionUpdatesPerFrame = m_action->updatesPerFrame();
    }
    // A checkpoint keeps a delay that was under way: the inline slot waits on from where it was.
    f32 timer = -1.f;
    if (runMode() && readFloatAttribute("Timer", in, timer) && timer >= 0.f && !m_slots[0].waiting()) {
        // The restored firing names no objects and runs forward; it takes a request like a queued
        // one.
        m_slots[0].event = TriggerEventInfo();
        m_slots[0].event.delayTimer = timer;
        if (TriggerObject* trigger = getOwnerTrigger()) {
            trigger->addAnimatingChild();
            m_requestHolder.set(trigger);
        }
    }
}

void TriggerEventObject::resetToLoadedState()
{
    SceneObject::resetToLoadedState();
    if (m_action)
        m_action->abandon();
}

// The copy finds its owner from its own place in the tree before the action is cloned for it, and
// stands in itself when there is none. Waiting firings are not handed over here.
scene::ISceneNode* TriggerEventObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](TriggerEventObject& copy) {
        copy.m_eventDelay = m_eventDelay;
        copy.m_onTriggerEvent = m_onTriggerEvent;
        copy.resolveOwner();
        if (m_action) {
            SceneObject* owner = copy.getActionOwner();
            copy.m_action.reset(m_action->clone(owner ? owner : &copy));
            if (copy.m_action) {
                copy.m_action->setEventObject(&copy);
                copy.m_actionUpdatesPerFrame = copy.m_action->updatesPerFrame();
            }
        }
    });
}

scene::ISceneNode* createTriggerEventObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new TriggerEventObject(parent, manager);
}

// Gives each event object a fresh, empty event, so nothing passes from one to the next.
// Conditional triggers are not run here, unlike in runEventChildren.
void runEventObjectChildren(scene::ISceneNode* node)
{
    if (!node)
        return;
    for (scene::ISceneNode* child : node->getChildren()) {
        const s32 type = static_cast<s32>(child->getType());
        if (type == SOT_TRIGGER_EVENT) {
            TriggerEventInfo event;
            static_cast<TriggerEventObject*>(child)->runEvent(event);
        } else if (type == SOT_SCENE_OBJECT) {
            runEventObjectChildren(child); // a folder
        }
    }
}

namespace {

// The handles of the groups firing now, one list for each depth of groups fired from within a
// group (a folder, or a trigger that an event runs): a trigger that fires again and again keeps
// the room of its lists. Each list stays where it is while deeper ones are added.
class FiringLists
{
public:
    std::vector<SceneObjectHandle>& enter()
    {
        // A list is made only when a depth is reached for the first time; later groups at that
        // depth use it again. Each enter needs its leave, in reverse order.
        if (m_depth == m_lists.size())
            m_lists.push_back(std::make_unique<std::vector<SceneObjectHandle>>());
        return *m_lists[m_depth++];
    }
    void leave()
    {
        m_lists[--m_depth]->clear();
    }

private:
    std::vector<std::unique_ptr<std::vector<SceneObjectHandle>>> m_lists;
    std::size_t m_depth = 0;
};

} // namespace

bool runEventChildren(scene::ISceneNode* group, TriggerEventInfo& event, const bool* stop)
{
    // An action may delete or add nodes while the group fires, so the pass walks handles.
    thread_local FiringLists lists;
    std::vector<SceneObjectHandle>& children = lists.enter();
    // Leaves the list on every way out, the early returns included, so the depth cannot drift.
    struct Leave
    {
        FiringLists& lists;
        ~Leave() { lists.leave(); }
    } leave{lists};
    // The children are gathered before the first one fires: nodes added by an action wait for the
    // next firing, and deleted ones come back as null below and are skipped.
    for (scene::ISceneNode* child : group->getChildren())
        if (SceneObject* object = isSceneObjectType(child))
            children.emplace_back(object);
    for (std::size_t i = 0; i < children.size(); ++i) {
        SceneObject* child = children[i].get();
        if (!child)
            continue;
        const s32 type = static_cast<s32>(child->getType());
        if (type == SOT_SCENE_OBJECT) { // a folder
            // A stop inside a folder ends the outer pass too: with A, a folder of B and C, then D,
            // a stop set by B leaves out both C and D.
            if (!runEventChildren(child, event, stop))
                return false;
            continue;
        }
        // The children share one event by reference, so what an undelayed action changes in it is
        // seen by those after it.
        if (type == SOT_TRIGGER_EVENT)
            static_cast<TriggerEventObject*>(child)->runEvent(event);
        else if (type == SOT_CONDITIONAL_TRIGGER)
            static_cast<ConditionalTrigger*>(child)->runEvent(event);
        // Looked at after a child has run, so a flag already set on entry still lets the first one
        // fire.
        if (stop && *stop)
            return false;
    }
    return true;
}

void runEventGroup(scene::ISceneNode* group, TriggerEventInfo& event)
{
    if (group)
        runEventChildren(group, event, nullptr);
}
