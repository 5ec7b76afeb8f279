/*
 * Builds a trigger whose condition and action types are fixed by the constructor, leaving the
 * shape, the affected objects and the force settings to vary. Loading writes the two fixed types
 * into the attribute set before the base class reads it, so a level file cannot turn the volume
 * into another kind of trigger. The two id lists are kept here beside the base's settings, so
 * loading, saving and cloning each handle them separately.
 */
#include "triggers/ForceVolume.h"

#include "scene/PropertyDescriptor.h"
#include "scene/SceneObjectClone.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/PresenceConditions.h"

#include <IAttributes.h>
#include <ISceneManager.h>

using namespace irr;

namespace {
// Sets one of the action's switches when the action has it.
void setActionSwitch(Action* action, const c8* name)
{
    if (!action)
        return;
    // The switch is looked up by name in the action's property table; a name the table lacks is
    // skipped without a message.
    if (const PropertyDescriptor* d = action->getPropertyTable().find(name))
        PropertyRef(d, action).set(true);
}
} // namespace

ForceVolume::ForceVolume(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : TriggerObject(parent, manager, id, SOT_FORCE_VOLUME)
{
    replaceCondition(CT_OBJECT_INSIDE);
    replaceAction(AT_ADD_FORCE);
    // Has to follow replaceAction, because the switches are set on the action that m_action holds
    // by then.
    setUpAction();
    makeVolumeScale();
}

void ForceVolume::setUpAction()
{
    setActionSwitch(m_action.get(), "AddContinuously");
    setActionSwitch(m_action.get(), "ApplyLocally");
}

void ForceVolume::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The condition and action types are fixed, whatever the file names.
    if (in->existsAttribute("TriggerCondition"))
        in->setAttribute("TriggerCondition", conditionTypeLiterals[CT_OBJECT_INSIDE]);
    else
        in->addEnum("TriggerCondition", conditionTypeLiterals[CT_OBJECT_INSIDE], conditionTypeLiterals);
    if (in->existsAttribute("OnTriggerEvent"))
        in->setAttribute("OnTriggerEvent", actionTypeLiterals[AT_ADD_FORCE]);
    else
        in->addEnum("OnTriggerEvent", actionTypeLiterals[AT_ADD_FORCE], actionTypeLiterals);
    TriggerObject::deserializeAttributes(in, options);
    // An absent list leaves the member as it was, so a partial attribute set changes only what it
    // names.
    if (in->existsAttribute("PhysicsObjectIDs"))
        m_physicsObjectIds = in->getAttributeAsString("PhysicsObjectIDs");
    if (in->existsAttribute("ExcludedObjectIDs"))
        m_excludedObjectIds = in->getAttributeAsString("ExcludedObjectIDs");
}

void ForceVolume::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    writeVolumeAttributes(out, options);
    out->addString("PhysicsObjectIDs", m_physicsObjectIds.c_str());
    out->addString("ExcludedObjectIDs", m_excludedObjectIds.c_str());
    out->addString("RequiredTags", m_requiredTags.getText());
}

scene::ISceneNode* ForceVolume::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](ForceVolume& copy) {
        // The condition and action come over with the attributes they read.
        copy.copyTriggerSettings(*this);
        // These lists belong to this class, so copyTriggerSettings of the base cannot reach them.
        copy.m_physicsObjectIds = m_physicsObjectIds;
        copy.m_excludedObjectIds = m_excludedObjectIds;
        // Comes last, once the copy has its settings.
        copy.renewDebugMesh();
    });
}

scene::ISceneNode* createForceVolume(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ForceVolume(parent, manager);
}
