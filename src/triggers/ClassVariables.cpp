/*
 * Looks up variables and triggers inside one class instance, then reads, writes or runs what it
 * finds. Lookups by name pass through findVariableObject and lookups by id through findInClass;
 * both answer null for a null class, and the callers test that before acting. getVariableFloat and
 * getObjectFloatById share readVariableFloat, so object-id variables read alike by name and by id.
 */
#include "triggers/ClassVariables.h"

#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

using namespace irr;

namespace {

// The object of that id inside the class alone (nothing logged for a miss), of the type or derived.
// Straight from the class's registry: gameplay asks on every tick, and a reference built for the
// one id would allocate each time.
SceneObject* findInClass(ClassObject* owner, s32 id, s32 type)
{
    return owner ? sceneObjectCast(owner->findChildById(id, 0), type) : nullptr;
}

TriggerObject* findTrigger(ClassObject* owner, s32 id)
{
    // The static cast holds because findInClass has already filtered by SOT_TRIGGER; an id naming
    // another kind of object gives null.
    return static_cast<TriggerObject*>(findInClass(owner, id, SOT_TRIGGER));
}

} // namespace

f32 readVariableFloat(VariableObject* variable)
{
    if (!variable)
        return 0.f;
    if (variable->getVariableType() == VT_OBJECT_ID)
        return variable->isTrue() ? 1.f : 0.f;
    return variable->getValue();
}

VariableObject* findVariableObject(ClassObject* owner, const c8* name)
{
    return owner && name ? owner->findVariable(name) : nullptr;
}

f32 getVariableFloat(ClassObject* owner, const c8* name) { return readVariableFloat(findVariableObject(owner, name)); }

f32 getObjectFloatById(ClassObject* owner, s32 id)
{
    return readVariableFloat(static_cast<VariableObject*>(findInClass(owner, id, SOT_VARIABLE)));
}

void setVariableFloat(ClassObject* owner, const c8* name, f32 value)
{
    if (VariableObject* variable = findVariableObject(owner, name))
        variable->setValue(value);
}

void updateVariable(ClassObject* owner, const c8* name)
{
    if (VariableObject* variable = findVariableObject(owner, name))
        variable->updateComputedValue();
}

bool isVariableEqual(ClassObject* owner, const c8* name, f32 value)
{
    VariableObject* variable = findVariableObject(owner, name);
    // Compares getValue() itself, not the 1-or-0 reading of object-id variables. A variable
    // resting at 3 since five ticks ago gives false for 3: only a recent change counts.
    return variable && variable->getValue() == value && (variable->isChanged() || variable->wasChangedLastUpdate());
}

bool isTriggerFlagSet(ClassObject* owner, s32 id)
{
    TriggerObject* trigger = findTrigger(owner, id);
    return trigger && trigger->isConditionMet();
}

bool isTriggerConditionJustMet(ClassObject* owner, s32 id)
{
    TriggerObject* trigger = findTrigger(owner, id);
    // For a condition met in ticks 5, 6 and 7, this is true in tick 5 alone.
    return trigger && trigger->isConditionMet() && !trigger->wasMetLastFrame();
}

void runTriggerById(ClassObject* owner, s32 id)
{
    if (TriggerObject* trigger = findTrigger(owner, id))
        trigger->runTrigger();
}
