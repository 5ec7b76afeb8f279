#pragma once

#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "triggers/TriggerEventInfo.h"

#include <memory>
#include <vector>

class Action;
class TriggerObject;

// One more action for its owner's firing, optionally after a delay. It has no condition and no
// shape: the owner's child runner hands it each firing, and it runs the action at once or keeps
// a copy of the event in a slot until "EventDelay" seconds have passed.
class TriggerEventObject : public SceneObject
{
public:
    TriggerEventObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~TriggerEventObject() override;

    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    void updateAbsolutePosition() override {}
    irr::scene::ESCENE_NODE_TYPE getType() const override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    void resetToLoadedState() override;
    // A move finds the owner again: the action serves the new one, and waiting events move
    // their animation requests to it.
    void setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index) override;
    irr::s32 getEditorState() const override { return IsVisible ? 0 : 1; }
    // The action's answers (a drawn preview culls and sorts with its holder).
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    irr::u32 getMaterialCount() const override;
    irr::video::SMaterial& getMaterial(irr::u32 index) override;

    void runEvent(TriggerEventInfo& event);
    void reverseEvent(TriggerEventInfo& event);
    void cancel();
    // Drops every waiting event without running it.
    void cancelPending();
    // Makes every waiting event due and runs it now.
    void completePending();
    void setPendingTimers(irr::f32 seconds);
    bool hasPendingEvent() const;
    irr::s32 getSlotCount() const { return static_cast<irr::s32>(m_slots.size()); }

    irr::f32 getEventDelay() const { return m_eventDelay; }
    void setEventDelay(irr::f32 seconds) { m_eventDelay = seconds; }
    irr::s32 getOnTriggerEvent() const { return m_onTriggerEvent; }
    void setOnTriggerEvent(irr::s32 type);
    Action* getAction() const { return m_action.get(); }
    // The nearest ancestor that can own event objects, and the object the action acts for.
    SceneObject* getOwner();
    SceneObject* getActionOwner();
    TriggerObject* getOwnerTrigger();

private:
    // A queued event keeps its objects as handles, so a deleted object reads as null when the
    // event finally runs instead of as a dangling pointer.
    struct Slot
    {
        TriggerEventInfo event;
        SceneObjectHandle triggering;
        SceneObjectHandle other;
        SceneObjectHandle context;
        bool waiting() const { return event.delayTimer >= 0.f; }
    };

    void resolveOwner();
    void makeAction();
    void processPending();
    void queue(TriggerEventInfo& event, bool reverse);
    void fire(Slot& slot);
    void release(Slot& slot);

    irr::s32 m_onTriggerEvent = 0;
    std::unique_ptr<Action> m_action;
    SceneObjectHandle m_owner;
    bool m_ownerValid = false;
    // The trigger that holds one animation request per waiting slot; kept to release them.
    SceneObjectHandle m_requestHolder;
    std::vector<Slot> m_slots; // the first is the inline slot; never shrunk
    irr::f32 m_eventDelay = 0.f;
    bool m_actionUpdatesPerFrame = false;
};

irr::scene::ISceneNode* createTriggerEventObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);

// Runs the event-object children of a node (folders looked into) as its firing would: used by
// a level info at its start.
void runEventObjectChildren(irr::scene::ISceneNode* node);
// Fires the event objects and conditional triggers below a group node (folders looked into,
// other objects not) with one event: what a waypoint runs when a character reaches it.
void runEventGroup(irr::scene::ISceneNode* group, TriggerEventInfo& event);
// Cancels the delayed events of the event objects below a group and resets the time windows
// of its conditional triggers (folders looked into): what a branch's break does to its host.
void resetEventGroup(irr::scene::ISceneNode* group);
// The same walk for a trigger's children: false when `stop` (if given) was set by one of them,
// which ends the walk there.
bool runEventChildren(irr::scene::ISceneNode* group, TriggerEventInfo& event, const bool* stop);
