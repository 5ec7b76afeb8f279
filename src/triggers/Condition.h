#pragma once

#include "scene/PropertyTable.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <map>
#include <vector>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
class AttributeFilter;
class ExpressionNode;
class SceneObject;
class TriggerObject;
struct TriggerEventInfo;

// The condition types of "TriggerCondition", by index.
enum ConditionType : irr::s32
{
    CT_MANUAL_ACTIVATION_ONLY = 0,
    CT_IMMEDIATELY = 1,
    CT_OBJECT_INSIDE = 2,
    CT_OBJECT_OUTSIDE = 3,
    CT_OBJECT_DISTANCE = 4,
    CT_OBJECT_VELOCITY = 5,
    CT_OBJECT_COLLISION = 6,
    CT_OBJECT_PHYSICS_STATE = 7,
    CT_OBJECT_ATTRIBUTE = 8,
    CT_VARIABLE_CONDITION = 9,
    CT_QUEST_CONDITION = 10,
    CT_GAME_SAVE_ATTRIBUTE = 11,
    CT_PLAYER_INPUT = 12,
    CT_EVENT = 13,
    CT_ACTIVE_VOICE = 14,
    CT_OBJECT_PICKED = 15,
    CT_ANIMATION = 16,
    CT_LEVEL_DESERIALIZATION = 17,
    CT_COUNT = 18,
};

// The display names of the condition types, index = type, then null.
extern const irr::c8* const conditionTypeLiterals[];

// One object's seconds in a condition's situation, for the conditions that time each object
// against the trigger's minimum time: -1 while out of it or never measured.
struct ObjectTimer
{
    SceneObjectHandle object;
    irr::f32 seconds = -1.f;
    bool inRange = false; // this update
    bool resetPending = false;

    // One update's step: while in, the seconds grow by the frame; out, they go back to -1, or,
    // with resetIfUnmet and a minimum time, only at the update's end unless it is back by then.
    void step(bool in, irr::f32 frameTime, bool resetIfUnmet, irr::f32 minimumTime);
    // The update's end.
    void settle();
};

// What decides, once per update, whether a trigger's situation holds. The base is the whole
// condition of "Manual Activation Only", "Immediately" and "On Level Deserialization"; the
// other types derive from it and register in the factory table.
class Condition
{
public:
    using PropertyOwner = Condition;

    explicit Condition(SceneObject* owner);
    virtual ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Once, at the trigger's first run-mode update.
    virtual void start() {}
    // At every evaluation: the base is met for "Manual Activation Only" and "Immediately".
    virtual void update();
    virtual void tick() {}
    virtual irr::f32 getWeight() { return 1.f; }
    virtual ExpressionNode* getObjectTree() { return nullptr; }
    virtual void reset();
    // While the trigger is inactive, for the contact conditions.
    virtual void onTriggerInactive() {}
    // The trigger drops contacts of objects the condition excludes.
    virtual bool excludesObject(SceneObject* /*object*/) { return false; }
    // The class's bound attributes; each class with its own overrides it with a static table.
    virtual const PropertyTable& getPropertyTable() const;
    virtual void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const;
    virtual void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options);
    virtual Condition* clone(SceneObject* newOwner) const;
    // Names the class leaves out of this write (after its base's choices).
    virtual void chooseAttributesToWrite(AttributeFilter& /*filter*/,
                                         irr::io::SAttributeReadWriteOptions* /*options*/) const
    {}

    bool isMet() const { return m_met; }
    void setMet(bool met) { m_met = met; }
    irr::s32 getTypeIndex() const { return m_typeIndex; }
    void setTypeIndex(irr::s32 index) { m_typeIndex = index; }
    SceneObject* getOwner() const { return m_owner.get(); }
    TriggerObject* getTrigger() const;
    void setOwner(SceneObject* owner);
    bool usesBoundShape() const { return m_usesBoundShape; }
    bool applyEventPerObject() const { return m_applyEventPerObject; }
    void setApplyEventPerObject(bool apply) { m_applyEventPerObject = apply; }
    SceneObject* getTriggeringObject() const { return m_triggeringObject.get(); }
    void setTriggeringObject(SceneObject* object) { m_triggeringObject.set(object); }
    SceneObject* getObjectFromParent() const { return m_objectFromParent.get(); }
    void setObjectFromParent(SceneObject* object) { m_objectFromParent.set(object); }
    const irr::core::stringc& getNamePrefix() const { return m_namePrefix; }
    void setNamePrefix(const irr::c8* prefix) { m_namePrefix = prefix ? prefix : ""; }
    // The attribute name with the prefix that character behaviours give their conditions.
    irr::core::stringc prefixedName(const irr::c8* name) const;

    // Writes this condition into a fresh attribute set and reads it into the other one, which it
    // hands back.
    Condition* copyAttributesTo(Condition* other) const;
    // Fires the trigger once for each queued object, then empties the queue.
    void queueEventObject(SceneObject* object);
    void fireQueuedEvents();
    // Adds the seconds to every running per-object timer (those above 0).
    void advanceTimers(irr::f32 seconds);
    std::map<const SceneObject*, irr::f32>& getObjectTimers() { return m_objectTimers; }
    // A tag id was added to / removed from the object: the tag-watching conditions hear it.
    static void notifyTagAdded(SceneObject* object, irr::s32 tagId);
    static void notifyTagRemoved(SceneObject* object, irr::s32 tagId);

    // "[Trigger] <name>_<id> - <type> - <message>", while trigger logging is on.
    void log(const irr::c8* message) const;

protected:
    // Runs the trigger's event from inside this condition's own work (its update walking its
    // lists, a tag it heard). The firing runs scripts, and one may replace the trigger's
    // condition, which destroys this one: the answer is then false, and the caller returns at
    // once without touching a member or a reference into one.
    bool fireTrigger(TriggerObject& trigger, TriggerEventInfo& event);
    // The same for the event of one object: at its position, the normal straight up.
    bool fireTriggerFor(TriggerObject& trigger, SceneObject& object);

    SceneObjectHandle m_owner;
    SceneObjectHandle m_triggeringObject;
    SceneObjectHandle m_objectFromParent;
    irr::s32 m_typeIndex = CT_IMMEDIATELY;
    // Keys are compared, never followed: entries of destroyed objects are never read.
    std::map<const SceneObject*, irr::f32> m_objectTimers;
    std::vector<SceneObjectHandle> m_queuedEventObjects;
    irr::core::stringc m_namePrefix;
    bool m_met = false;
    bool m_firedOnce = false;
    bool m_usesBoundShape = false;
    bool m_applyEventPerObject = false;
    bool m_logAdditionalInfo = false;

private:
    // One for each firing of this condition under way; the destructor clears them all.
    struct AliveMark
    {
        bool alive = true;
        AliveMark* outer = nullptr;
    };
    AliveMark* m_aliveMarks = nullptr;
};

// What every condition type declares alike, as action types do with ACTION_TYPE: the
// constructor, the file form and a clone through the attributes. Conditions whose attribute
// names carry a prefix copy the prefix first and declare these themselves.
#define CONDITION_TYPE(Type)                                                                                           \
    explicit Type(SceneObject* owner);                                                                                 \
    Condition* clone(SceneObject* newOwner) const override { return copyAttributesTo(new Type(newOwner)); }            \
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;  \
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override

// Makes a condition of a type; the caller owns it. Types not registered yet give a base
// condition of that type that is never met; an index outside the table gives "Immediately".
using ConditionCreateFn = Condition* (*)(SceneObject* owner);
Condition* createCondition(irr::s32 typeIndex, SceneObject* owner);
void registerConditionType(irr::s32 typeIndex, ConditionCreateFn create);
