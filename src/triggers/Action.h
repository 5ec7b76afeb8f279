#pragma once

#include "scene/PropertyTable.h"
#include "scene/SceneObjectHandle.h"

#include <SMaterial.h>
#include <aabbox3d.h>
#include <irrString.h>

#include <vector>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
namespace irr::scene {
class ISceneManager;
}
class AttributeFilter;
class SceneObject;
class TriggerObject;
struct TriggerEventInfo;

// The action types of "OnTriggerEvent", by index.
enum ActionType : irr::s32
{
    AT_NOTHING = 0,
    AT_SET_OBJECT_PROPERTY,
    AT_CHANGE_ATTRIBUTE,
    AT_CHANGE_ANIMATION,
    AT_CHANGE_MATERIAL,
    AT_CHANGE_MESH,
    AT_CHANGE_CHARACTER_STATE,
    AT_PLAY_SOUND,
    AT_CHANGE_MUSIC,
    AT_MOVE_OBJECT,
    AT_SPAWN_OBJECT,
    AT_ADD_FORCE,
    AT_RUN_TRIGGER,
    AT_RESET_TRIGGER,
    AT_CANCEL_TRIGGER,
    AT_CHANGE_INVENTORY,
    AT_LEVEL_CHECKPOINT,
    AT_CHANGE_VARIABLE,
    AT_CHANGE_QUEST,
    AT_CHANGE_GAME_ATTRIBUTE,
    AT_PLAYER_CONTROLS,
    AT_SEND_EVENT,
    AT_CUSTOM_LOGIC,
    AT_SET_CAMERA,
    AT_CHANGE_UI,
    AT_RUN_TRANSITION,
    AT_CHANGE_NOTIFICATION,
    AT_CHANGE_TIME_SCALE,
    AT_END_LEVEL,
    AT_UNLOCK_ACHIEVEMENT,
    AT_COUNT,
};

// The display names of the action types, index = type, then null.
extern const irr::c8* const actionTypeLiterals[];

// What a trigger (or a trigger event object) does when it fires. The base is the action
// "Nothing"; the other types derive from it and register in the factory table.
class Action
{
public:
    using PropertyOwner = Action;

    explicit Action(SceneObject* owner);
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    virtual void prepare() {}
    virtual void update() {}
    virtual void execute(TriggerEventInfo& /*event*/) {}
    virtual void reverse(TriggerEventInfo& /*event*/) {}
    virtual void cancel() {}
    // Drops running work without finishing it (the owner went back to its loaded state).
    virtual void abandon() {}
    virtual irr::core::stringc getLabel() const { return {}; }
    // Whether execute writes its own log line; otherwise the firing trigger writes one for it.
    virtual bool logsItself() const { return false; }
    virtual const PropertyTable& getPropertyTable() const;
    virtual void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const;
    virtual void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options);
    virtual Action* clone(SceneObject* newOwner) const;
    // A throw's trajectory preview (actions that push an object along a path show one): whether
    // it is drawn, how far it reaches, and whether its line shows. Other actions show none.
    virtual bool isPreviewShown() const { return false; }
    virtual irr::f32 getPreviewEndDistance() const { return 0.f; }
    virtual void setShowTrajectoryLine(bool /*show*/) {}
    // The action's part in its holder's scene-node queries (a drawn preview takes part in the
    // holder's material and culling queries): none, the identity material and an empty box.
    virtual irr::u32 getMaterialCount() const { return 0; }
    virtual irr::video::SMaterial& getMaterial(irr::u32 index);
    virtual const irr::core::aabbox3df& getBoundingBox() const;
    virtual void chooseAttributesToWrite(AttributeFilter& /*filter*/,
                                         irr::io::SAttributeReadWriteOptions* /*options*/) const
    {}

    irr::s32 getTypeIndex() const { return m_typeIndex; }
    SceneObject* getOwner() const { return m_owner.get(); }
    TriggerObject* getTrigger() const;
    void setTypeIndex(irr::s32 index) { m_typeIndex = index; }
    void setOwner(SceneObject* owner) { m_owner.set(owner); }
    SceneObject* getEventObject() const { return m_eventObject.get(); }
    void setEventObject(SceneObject* eventObject) { m_eventObject.set(eventObject); }
    bool canUndo() const { return m_canUndo; }
    bool getUndoOnRevert() const { return m_undoOnRevert; }
    void setUndoOnRevert(bool undo) { m_undoOnRevert = undo; }
    bool updatesPerFrame() const { return m_updatesPerFrame; }

    // The event's context object when set, else the owner: references resolve from it.
    SceneObject* getContextObject(const TriggerEventInfo& event) const;
    irr::scene::ISceneManager* getSceneManager() const;
    SceneObject* getLogObject() const;
    // Writes this action into a fresh attribute set and reads it into the other one, which it
    // hands back.
    Action* copyAttributesTo(Action* other) const;
    // The execution log line, while trigger logging is on and the trigger does not suppress it.
    void logExecution(const irr::c8* message, const irr::c8* detail) const;
    void logText(const irr::c8* text) const;
    // The objects a per-object firing acts on (see the definition).
    void collectEventTargets(const irr::c8* transform, SceneObject* triggeringObject,
                             std::vector<SceneObject*>& targets, bool visibleOnly) const;

protected:
    SceneObjectHandle m_owner;
    SceneObjectHandle m_eventObject;
    irr::s32 m_typeIndex = AT_NOTHING;
    bool m_canUndo = false;
    bool m_undoOnRevert = false;
    bool m_updatesPerFrame = false;
};

// What every action type declares alike, in its class's public part: the constructor the
// factory calls, its file form, and a clone that copies it through its attributes. A type whose
// copy needs more declares these itself.
#define ACTION_TYPE(Type)                                                                                              \
    explicit Type(SceneObject* owner);                                                                                 \
    Action* clone(SceneObject* newOwner) const override { return copyAttributesTo(new Type(newOwner)); }               \
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;  \
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override

// Makes an action of a type; the caller owns it. A type not registered yet gives a base action
// that keeps its type (so the level's value survives a write) and does nothing; an index
// outside the table gives the working "Nothing" action.
using ActionCreateFn = Action* (*)(SceneObject* owner);
Action* createAction(irr::s32 typeIndex, SceneObject* owner);
void registerActionType(irr::s32 typeIndex, ActionCreateFn create);
