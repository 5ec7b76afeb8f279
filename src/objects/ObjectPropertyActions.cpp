/*
 * Implements four trigger actions: setting an object property, changing materials, swapping a
 * mesh, and switching player controls. An action reads its settings from attributes, works on the
 * scene or the input map when its trigger fires, and writes the settings back on save. The two
 * object-wide actions first gather targets into a list of handles and then apply the change to
 * those still alive. Property changes and control switches can also be reversed, so they keep
 * state between firing and reverting: a previous number, or a count of held blocks. All held
 * blocks are tied to one file-wide reset counter, so a Reset Controls firing cancels the counts of
 * other actions without visiting them.
 */
#include "objects/ObjectPropertyActions.h"

#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "objects/JointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "triggers/AttributeReading.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include "core/util/FileUtils.h"
#include "scene/UserLevelPaths.h"
#include "triggers/GameStateConditions.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

// The four lists used with an action's stored enum are indexed directly by its value, so their
// order must follow the enum constants. The closing null ends the list for the attribute readers
// and writers and must stay last.
const c8* const objectPropertyLiterals[] = {"Visible", "Highlight",        "Kinematic",     "Pickable",
                                            "Parent",  "Physics Property", "Physics Joint", nullptr};
// Indexed by the physics property, both for saving and for the log line, so a new entry must take
// the same place here as in its enum.
const c8* const physicsPropertyLiterals[] = {"Collidable",       "Mass",          "Friction",         "Restitution",
                                             "Dynamic on Touch", "Blocks Vision", "Respawn Position", "Parent Relative",
                                             "Clone Velocity",   nullptr};
const c8* const materialActionLiterals[] = {"Set Texture",     "Set Diffuse Color", "Set Emissive Color",
                                            "Toggle Lighting", "Toggle ZWrite",     nullptr};
const c8* const toggleControlTypeLiterals[] = {"Gameplay Controls", "By Category",     "Specific Control",
                                               "Reset Controls",    "Trigger Effects", nullptr};
const c8* const triggerEffectLiterals[] = {"Feedback", "Weapon", "Vibration", nullptr};

namespace {

// Counts the Reset Controls firings: blocks held from before the last one were cleared by it.
u32 controlsResetGeneration = 0;

// Null when no input manager exists, so callers test the result before using it.
InputActionMap* playerActionMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

// The action's index in the map, its name matched ignoring case as the writer does; -1 when
// the map has no such action.
s32 findControl(InputActionMap* map, const core::stringc& name)
{
    if (!map)
        return -1;
    // The exact search goes first, so two actions whose names differ only in case are still told
    // apart; the looser search is the fallback.
    const s32 exact = map->findAction(name.c_str());
    if (exact >= 0)
        return exact;
    // The name list ends with a null entry. The matched spelling goes back through findAction, so
    // the result is the map's own index and not the position in this list.
    const c8* const* names = map->getActionNames();
    for (s32 i = 0; names[i]; ++i)
        if (name.equals_ignore_case(names[i]))
            return map->findAction(names[i]);
    return -1;
}

// A missing attribute leaves the value as it was, so defaults set earlier survive.
void readInt(io::IAttributes* in, const c8* name, s32& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsInt(name);
}

// Decides for logging, saving and loading alike whether the value is a float or a bool. A further
// numeric property must be added here and also in the switches of applyTo and undoOn, or it would
// be stored as a bool.
bool isNumberProperty(s32 physics)
{
    return physics == PPN_MASS || physics == PPN_FRICTION || physics == PPN_RESTITUTION;
}

// Whether the node is the object or lies below it.
bool isSelfOrDescendant(const scene::ISceneNode* node, const scene::ISceneNode* object)
{
    // Climbs from the node to the root, so the cost is the depth of the node and not the size of
    // the subtree. A null node gives false.
    for (; node; node = node->getParent())
        if (node == object)
            return true;
    return false;
}

// The on/off properties, as firing sets them and reverting sets them back: the object's
// switches (Highlight, Kinematic, Pickable), then the physics ones. False for a property that
// is not a switch.
bool setObjectSwitch(PhysicsObject& physics, s32 property, bool value)
{
    // The false result tells the caller that nothing was done and that it should try the next
    // group of properties.
    switch (property) {
    case OPN_HIGHLIGHT: physics.setIsHighlighted(value); return true;
    case OPN_KINEMATIC: physics.setKinematic(value, false); return true;
    case OPN_PICKABLE: physics.setIsPickable(value); return true;
    default: return false;
    }
}

bool setPhysicsSwitch(PhysicsObject& physics, s32 property, bool value)
{
    switch (property) {
    case PPN_COLLIDABLE: physics.setIsCollidable(value); return true;
    case PPN_DYNAMIC_ON_TOUCH: physics.setTurnDynamicOnTouch(value); return true;
    // Vision blocking is an enum on the object, so the bool is mapped to one of two of its values.
    case PPN_BLOCKS_VISION: physics.setCharacterVisionBlock(value ? CVB_BLOCKS_VISION : CVB_ALLOWS_VISION); return true;
    case PPN_PARENT_RELATIVE: physics.setFollowParent(value); return true;
    default: return false;
    }
}

} // namespace

// ---- Set Object Property --------------------------------------------------------------------------

SetObjectPropertyAction::SetObjectPropertyAction(SceneObject* owner) : Action(owner)
{
    // The type index must be the one this class is registered under at the end of the file.
    m_typeIndex = AT_SET_OBJECT_PROPERTY;
    m_canUndo = true;
}

// Rebuilds m_targets from scratch for each firing and each reversal. The expression's matches win;
// the triggering object is taken only when they come to nothing, which includes an expression that
// has text but matches no object. With neither, the list stays empty and the action has no effect.
void SetObjectPropertyAction::collectTargets(const TriggerEventInfo& event)
{
    m_targets.clear();
    SceneObject* context = getContextObject(event);
    if (m_targetExpression.hasText()) {
        // "Visible" must find hidden objects to show them.
        if (m_propertyName == OPN_VISIBLE && !m_targetExpression.isPlainValue() && !m_targetExpression.getTree()) {
            // The flag has to be set before compiling to have a part in it. Once the expression
            // has a tree this block is skipped, so compiling is not repeated on every firing.
            m_targetExpression.getContext().includeHidden = true;
            m_targetExpression.compileFor(context, &m_targetExpression.getContext());
        }
        m_targetExpression.collectMatches(context);
        for (SceneObject* match : m_targetExpression.getMatches())
            m_targets.emplace_back(match);
    }
    if (!m_targets.empty() || !event.triggeringObject)
        return;
    // Showing or hiding acts on the physics root of the triggering object, when it has one, and
    // not on the single part that set off the trigger. Other properties stay with that part.
    SceneObject* object = event.triggeringObject;
    if (m_propertyName == OPN_VISIBLE)
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            if (PhysicsObject* root = physics->getPhysicsRoot())
                object = root;
    m_targets.emplace_back(object);
}

void SetObjectPropertyAction::execute(TriggerEventInfo& event)
{
    // Held by handle and read again for every target, because changing one object may remove
    // another, the context included.
    const SceneObjectHandle context(getContextObject(event));
    collectTargets(event);
    TriggerObject* trigger = getTrigger();
    // With several targets the trigger collects their log lines in m_collectedLog, which is then
    // written as one text. A single target logs directly.
    const bool gather = trigger && m_targets.size() > 1;
    if (gather)
        trigger->setLogCollection(&m_collectedLog);
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (SceneObject* target = m_targets[i].get())
            applyTo(target, context.get());
    // The trigger must stop collecting before the text is written below; otherwise the collected
    // text could be sent back into the same buffer.
    if (gather)
        trigger->setLogCollection(nullptr);
    if (!m_collectedLog.empty()) {
        logText(m_collectedLog.c_str());
        m_collectedLog = "";
    }
}

void SetObjectPropertyAction::applyTo(SceneObject* object, SceneObject* context)
{
    // The text is built only while logging is on, since this runs for every target of every
    // firing. A mass change gives a line such as "Physics Property, Mass: " followed by the
    // number, a switch gives one ending in "True" or "False".
    if (triggerLoggingEnabled) {
        m_lineText = objectPropertyLiterals[m_propertyName];
        if (m_propertyName == OPN_PHYSICS_PROPERTY) {
            m_lineText += ", ";
            m_lineText += physicsPropertyLiterals[m_physicsPropertyName];
        }
        m_lineText += ": ";
        if (m_propertyName == OPN_PHYSICS_PROPERTY && isNumberProperty(m_physicsPropertyName)) {
            core::stringc number;
            formatFloat(number, m_numberValue, "%0.6f", true);
            m_lineText += number;
        } else {
            m_lineText += m_boolValue ? "True" : "False";
        }
        logExecution(m_lineText.c_str(), getSceneNodeLabel(object, true).c_str());
    }

    // Visible, Parent and Physics Joint are dealt with first and return, because they do not need
    // the target itself to be a PhysicsObject. Whatever passes the cast further down can rely on
    // having one.
    if (m_propertyName == OPN_VISIBLE) {
        object->setVisible(m_boolValue);
        return;
    }
    if (m_propertyName == OPN_PARENT) {
        reparent(object, context);
        return;
    }
    if (m_propertyName == OPN_PHYSICS_JOINT) {
        if (auto* joint = dynamic_cast<JointObject*>(object)) {
            if (m_boolValue)
                joint->enableJoint();
            else
                joint->disableJoint();
            joint->setBreakLimits(m_jointBreakForce, m_jointBreakTorque);
            if (m_boolValue)
                joint->enableJoint();
        } else if (auto* physics = dynamic_cast<PhysicsObject*>(object)) {
            physics->setJointsEnabled(m_boolValue);
        }
        return;
    }
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    if (!physics)
        return;
    // The order matters: Highlight, Kinematic and Pickable return in the first call, so the
    // physics property name, which may hold a value unrelated to them, is not looked at. Only
    // Physics Property gets as far as the second call.
    if (setObjectSwitch(*physics, m_propertyName, m_boolValue)
        || setPhysicsSwitch(*physics, m_physicsPropertyName, m_boolValue))
        return;
    switch (m_physicsPropertyName) {
    case PPN_MASS:
        // Read before the setter overwrites it, since undoOn writes this number back. Friction and
        // restitution do the same.
        m_previousNumber = physics->getMass();
        physics->setMass(m_numberValue);
        break;
    case PPN_FRICTION:
        m_previousNumber = physics->getFriction();
        physics->setFriction(m_numberValue);
        break;
    case PPN_RESTITUTION:
        m_previousNumber = physics->getRestitution();
        physics->setRestitution(m_numberValue);
        break;
    case PPN_RESPAWN_POSITION:
        // The spot's absolute position is read at the moment of firing. An unset or unresolved
        // reference leaves the respawn position alone.
        if (m_respawnReference.isSet())
            if (SceneObject* spot = resolveObjectReference(context, m_respawnReference, 0))
                physics->setRespawnPosition(spot->getAbsolutePosition());
        break;
    case PPN_CLONE_VELOCITY:
        // The velocity is taken once, at firing. A source that is not a physics object fails the
        // cast and nothing is copied.
        if (m_sourceReference.isSet())
            if (auto* source = dynamic_cast<PhysicsObject*>(resolveObjectReference(context, m_sourceReference, 0)))
                physics->copyVelocityFrom(source);
        break;
    default: break;
    }
}

// Picks the new parent in three steps: the referenced object, then the class object that owns the
// context, then the scene root. A reference that is set but cannot be resolved falls through to
// the later steps as well.
void SetObjectPropertyAction::reparent(SceneObject* object, SceneObject* context)
{
    scene::ISceneNode* parent = nullptr;
    if (m_parentReference.isSet())
        parent = resolveObjectReference(context, m_parentReference, 0);
    if (!parent && context && sceneServices().findOwningClassObject)
        parent = sceneServices().findOwningClassObject(context);
    if (!parent)
        parent = object->getSceneManager() ? object->getSceneManager()->getRootSceneNode() : nullptr;
    // Having the right parent already counts as done, which avoids detaching and attaching the
    // node again.
    if (!parent || parent == object->getParent())
        return;
    // The new parent under the target would cut both off the scene in a loop.
    if (isSelfOrDescendant(parent, object)) {
        logWithObject("Set Object Property: the new parent is the object itself or lies below it; "
                      "the object keeps its parent",
                      object, true, ELL_WARNING);
        return;
    }
    object->setParent(parent);
}

// Switches go to the opposite of the fired value, not to a remembered state: an action that set
// Visible to true hides the object on reversal, even if it was visible before. The numeric
// properties go back to the number saved by applyTo.
void SetObjectPropertyAction::undoOn(SceneObject* object)
{
    if (m_propertyName == OPN_VISIBLE) {
        object->setVisible(!m_boolValue);
        return;
    }
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    if (!physics)
        return;
    // The middle test is needed here, unlike in applyTo, because Parent and Physics Joint are not
    // handled above. Without it they would go on to change whatever physics property the action
    // happens to hold.
    if (setObjectSwitch(*physics, m_propertyName, !m_boolValue) || m_propertyName != OPN_PHYSICS_PROPERTY
        || setPhysicsSwitch(*physics, m_physicsPropertyName, !m_boolValue))
        return;
    switch (m_physicsPropertyName) {
    case PPN_MASS: physics->setMass(m_previousNumber); break;
    case PPN_FRICTION: physics->setFriction(m_previousNumber); break;
    case PPN_RESTITUTION: physics->setRestitution(m_previousNumber); break;
    default: break;
    }
}

// Targets are collected anew, so the reversal reaches the objects that match now, which may differ
// from those the firing changed.
void SetObjectPropertyAction::reverse(TriggerEventInfo& event)
{
    logExecution("Reversing Property", nullptr);
    collectTargets(event);
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (SceneObject* target = m_targets[i].get())
            undoOn(target);
}

// Writes just the attributes that the chosen property uses. The chain below picks a single form
// for the value: a float, an object reference, the joint's three attributes or a bool.
void SetObjectPropertyAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "ObjectIDs", m_targetExpression.getText(), TextKind::Ids);
    out->addEnum("PropertyName", objectPropertyLiterals[m_propertyName], objectPropertyLiterals);
    if (m_propertyName == OPN_PHYSICS_PROPERTY)
        out->addEnum("PhysicsPropertyName", physicsPropertyLiterals[m_physicsPropertyName], physicsPropertyLiterals);
    if (m_propertyName == OPN_PHYSICS_PROPERTY && isNumberProperty(m_physicsPropertyName))
        out->addFloat("PropertyValue", m_numberValue);
    else if (m_propertyName == OPN_PARENT)
        addTextOfKind(out, "ParentObjectID", m_parentReference.getText(), TextKind::Ids);
    else if (m_physicsPropertyName == PPN_RESPAWN_POSITION && m_propertyName == OPN_PHYSICS_PROPERTY)
        addTextOfKind(out, "RespawnPosObjectID", m_respawnReference.getText(), TextKind::Ids);
    else if (m_physicsPropertyName == PPN_CLONE_VELOCITY && m_propertyName == OPN_PHYSICS_PROPERTY)
        addTextOfKind(out, "SourceObjectID", m_sourceReference.getText(), TextKind::Ids);
    else if (m_propertyName == OPN_PHYSICS_JOINT) {
        out->addBool("JointEnabled", m_boolValue);
        out->addFloat("JointBreakForce", m_jointBreakForce);
        out->addFloat("JointBreakTorque", m_jointBreakTorque);
    } else {
        out->addBool("PropertyValue", m_boolValue);
    }
}

// The property names are read first because they decide which of the later attributes are looked
// at and whether PropertyValue is also read as a number.
void SetObjectPropertyAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readExpressionText(in, "ObjectIDs", m_targetExpression);
    readEnumLiteral(in, "PropertyName", objectPropertyLiterals, m_propertyName);
    if (m_propertyName == OPN_PHYSICS_PROPERTY) {
        readEnumLiteral(in, "PhysicsPropertyName", physicsPropertyLiterals, m_physicsPropertyName);
        readReference(in, "SourceObjectID", m_sourceReference);
    }
    if (in->existsAttribute("PropertyValue")) {
        // The switch properties store a bool; the numeric ones a float (a bool text reads 0).
        m_boolValue = in->getAttributeAsBool("PropertyValue");
        if (m_propertyName == OPN_PHYSICS_PROPERTY && isNumberProperty(m_physicsPropertyName))
            readFiniteFloat(in, "PropertyValue", getOwner(), m_numberValue);
    }
    if (m_propertyName == OPN_PARENT)
        readReference(in, "ParentObjectID", m_parentReference);
    if (m_physicsPropertyName == PPN_RESPAWN_POSITION)
        readReference(in, "RespawnPosObjectID", m_respawnReference);
    if (m_propertyName == OPN_PHYSICS_JOINT) {
        if (in->existsAttribute("JointEnabled"))
            m_boolValue = in->getAttributeAsBool("JointEnabled");
        readFiniteFloat(in, "JointBreakForce", getOwner(), m_jointBreakForce);
        readFiniteFloat(in, "JointBreakTorque", getOwner(), m_jointBreakTorque);
    }
    // Worked out again after every read, since the property may have changed. Joint changes,
    // respawn positions and copied velocities have no branch in undoOn that could restore them.
    m_canUndo = m_propertyName != OPN_PHYSICS_JOINT
                && !(m_propertyName == OPN_PHYSICS_PROPERTY
                     && (m_physicsPropertyName == PPN_RESPAWN_POSITION || m_physicsPropertyName == PPN_CLONE_VELOCITY));
}

// ---- Change Material ----------------------------------------------------------------------------

namespace {

const c8* const textureAttributeNames[3] = {"NewTextureFileName1", "NewTextureFileName2", "NewTextureFileName3"};

// A path attribute that follows the content-path rule: a refused path is logged and names nothing.
void readContentPath(io::IAttributes* in, const c8* name, SceneObject* owner, core::stringc& path)
{
    // A missing attribute keeps the present path, while a refused one clears it; callers then
    // treat the empty path as nothing to load.
    if (!in->existsAttribute(name))
        return;
    path = in->getAttributeAsString(name);
    core::stringc label;
    // The owner's label is passed to the path check, so its message can name the object that holds
    // the path.
    appendSceneNodeLabel(label, owner, true);
    if (!isAllowedLevelPath(path.c_str(), label.c_str(), name))
        path = "";
}

} // namespace

ChangeMaterialAction::ChangeMaterialAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_MATERIAL; }

// Fills all three slots each time. An empty file name, or having no driver, gives null, which
// applyTo takes to mean that the layer keeps its texture.
void ChangeMaterialAction::lookUpTextures()
{
    scene::ISceneManager* smgr = getSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    for (u32 i = 0; i < 3; ++i)
        m_textures[i] = driver && !m_textureFileNames[i].empty() ? driver->getTexture(m_textureFileNames[i]) : nullptr;
}

// Works on the half-open range from first to end. With five materials, index 2 gives the range 2
// to 3 and changes one material; index 5 or a negative index returns before anything is looked up.
void ChangeMaterialAction::applyTo(SceneObject* object)
{
    const u32 count = object->getMaterialCount();
    u32 first = 0;
    u32 end = count;
    if (!m_applyToAllMaterials) {
        if (m_materialIndex < 0 || static_cast<u32>(m_materialIndex) >= count)
            return;
        first = static_cast<u32>(m_materialIndex);
        end = first + 1;
    }
    // Done for each target, even after a preload. Irrlicht's driver keeps loaded textures by name,
    // so a preloaded one costs only a search here and not a file read.
    if (m_materialAction == MA_SET_TEXTURE)
        lookUpTextures();
    for (u32 m = first; m < end; ++m) {
        video::SMaterial& material = object->getMaterial(m);
        switch (m_materialAction) {
        case MA_SET_TEXTURE:
            // Null slots are skipped, so an action naming only the second texture leaves layers 0
            // and 2 as they are.
            for (u32 layer = 0; layer < 3; ++layer)
                if (m_textures[layer])
                    material.setTexture(layer, m_textures[layer]);
            break;
        case MA_SET_DIFFUSE_COLOR: material.DiffuseColor = m_newColor; break;
        case MA_SET_EMISSIVE_COLOR: material.EmissiveColor = m_newColor; break;
        // Despite the word toggle, this and the ZWrite case assign the configured value and do not
        // flip the current one, so firing twice gives the same result as firing once.
        case MA_TOGGLE_LIGHTING: material.Lighting = m_newValue; break;
        case MA_TOGGLE_ZWRITE: material.ZWriteEnable = m_newValue; break;
        default: break;
        }
    }
}

// The triggering object is always a target here and the expression's matches are added to it,
// whereas Set Object Property uses it only as a fallback. An object that is in the list twice is
// changed twice, with no harm, because each change assigns a fixed value.
void ChangeMaterialAction::execute(TriggerEventInfo& event)
{
    logExecution("Material", nullptr);
    m_targets.clear();
    if (event.triggeringObject)
        m_targets.emplace_back(event.triggeringObject);
    if (m_targetExpression.hasText()) {
        m_targetExpression.collectMatches(getContextObject(event));
        for (SceneObject* match : m_targetExpression.getMatches())
            m_targets.emplace_back(match);
    }
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (SceneObject* target = m_targets[i].get())
            applyTo(target);
}

void ChangeMaterialAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "ObjectIDs", m_targetExpression.getText(), TextKind::Ids);
    out->addBool("ApplyToAllMaterials", m_applyToAllMaterials);
    // The index has no meaning when all materials are changed, so it is left out then. The value
    // attributes below are likewise written only for the actions that use them.
    if (!m_applyToAllMaterials)
        out->addInt("MaterialIndex", m_materialIndex);
    out->addEnum("MaterialAction", materialActionLiterals[m_materialAction], materialActionLiterals);
    if (m_materialAction == MA_TOGGLE_LIGHTING || m_materialAction == MA_TOGGLE_ZWRITE)
        out->addBool("NewValue", m_newValue);
    if (m_materialAction == MA_SET_DIFFUSE_COLOR || m_materialAction == MA_SET_EMISSIVE_COLOR)
        out->addColor("NewColor", m_newColor);
    if (m_materialAction == MA_SET_TEXTURE) {
        out->addBool("PreloadAssets", m_preloadAssets);
        for (u32 i = 0; i < 3; ++i)
            addTextOfKind(out, textureAttributeNames[i], m_textureFileNames[i].c_str(), TextKind::Path);
    }
}

void ChangeMaterialAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readExpressionText(in, "ObjectIDs", m_targetExpression);
    readBool(in, "ApplyToAllMaterials", m_applyToAllMaterials);
    readInt(in, "MaterialIndex", m_materialIndex);
    readEnumLiteral(in, "MaterialAction", materialActionLiterals, m_materialAction);
    readBool(in, "NewValue", m_newValue);
    if (in->existsAttribute("NewColor"))
        m_newColor = in->getAttributeAsColor("NewColor");
    readBool(in, "PreloadAssets", m_preloadAssets);
    // The texture paths matter to one action only, so the other actions leave before any path is
    // checked or texture loaded.
    if (m_materialAction != MA_SET_TEXTURE)
        return;
    // The name without a number fills the first slot. The numbered names are read afterwards, so
    // NewTextureFileName1 replaces it when both are present.
    readContentPath(in, "NewTextureFileName", getOwner(), m_textureFileNames[0]);
    for (u32 i = 0; i < 3; ++i)
        readContentPath(in, textureAttributeNames[i], getOwner(), m_textureFileNames[i]);
    // Textures are loaded at once when preloading is asked for, or when the trigger's condition is
    // a variable condition that already holds. Otherwise the first firing loads them.
    bool lookUp = m_preloadAssets;
    if (!lookUp)
        if (TriggerObject* trigger = getTrigger())
            if (auto* variable = dynamic_cast<VariableCondition*>(trigger->getCondition())) {
                // The condition is started before it is evaluated, so reading this action's
                // settings has an effect on the trigger's condition too.
                variable->start();
                lookUp = variable->evaluate();
            }
    if (lookUp)
        lookUpTextures();
}

// ---- Change Mesh --------------------------------------------------------------------------------

ChangeMeshAction::ChangeMeshAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_MESH; }

// The returned mesh is ignored on purpose: Irrlicht's scene manager keeps it in its mesh cache,
// where a later request for the same file finds it.
void ChangeMeshAction::loadMesh() const
{
    if (scene::ISceneManager* smgr = getSceneManager(); smgr && !m_newMeshFileName.empty())
        smgr->getMesh(m_newMeshFileName);
}

void ChangeMeshAction::execute(TriggerEventInfo& event)
{
    logExecution("Change Mesh", nullptr);
    // There is no fallback to the triggering object: an unset or unresolved reference clears the
    // target and the firing ends after its log line.
    m_target.set(m_objectReference.isSet() ? resolveObjectReference(getContextObject(event), m_objectReference, 0)
                                           : nullptr);
    auto* physics = dynamic_cast<PhysicsObject*>(m_target.get());
    if (!physics)
        return;
    // With preloading on, the mesh was already requested when the settings were read, so the
    // request is not repeated.
    if (!m_preloadAssets)
        loadMesh();
    if (!m_newMeshFileName.empty())
        physics->setMeshFileName(m_newMeshFileName.c_str());
}

void ChangeMeshAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addTextOfKind(out, "ObjectID", m_objectReference.getText(), TextKind::Ids);
    addTextOfKind(out, "NewMeshFileName", m_newMeshFileName.c_str(), TextKind::Path);
    out->addBool("PreloadAssets", m_preloadAssets);
}

void ChangeMeshAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    readReference(in, "ObjectID", m_objectReference);
    readContentPath(in, "NewMeshFileName", getOwner(), m_newMeshFileName);
    readBool(in, "PreloadAssets", m_preloadAssets);
    // Comes last because loadMesh needs the path read above; a refused path is empty by now and
    // loads nothing.
    if (m_preloadAssets)
        loadMesh();
}

// ---- Player Controls ------------------------------------------------------------------------------

PlayerControlsAction::PlayerControlsAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_PLAYER_CONTROLS;
    m_canUndo = true;
}

// An action destroyed while holding blocks gives them back, so the player's controls do not stay
// blocked with no action left to free them.
PlayerControlsAction::~PlayerControlsAction() { releaseHeldBlocks(); }

// The count is valid only for the reset generation it was taken in. If this action holds 2 and
// another one fires Reset Controls, the generations differ and the result is 0, because the map's
// blocks are already cleared.
s32 PlayerControlsAction::getHeldBlocks() const
{
    return m_heldGeneration == controlsResetGeneration ? m_heldBlocks : 0;
}

// Shared by firing, reversing and releasing, so the held count follows every change made to the
// map. Cases that take no block return early and skip the counting at the end.
void PlayerControlsAction::apply(bool enable)
{
    InputActionMap* map = playerActionMap();
    if (!map)
        return;
    switch (m_toggleControlType) {
    case TCT_GAMEPLAY: map->setGameplayActionsBlocked(enable); break;
    case TCT_BY_CATEGORY: map->setActionsBlockedByCategory(m_controlCategory.c_str(), enable); break;
    case TCT_SPECIFIC:
        // An unknown control has index -1 and ends here. It returns instead of breaking, so a
        // firing that changed nothing is not counted as a held block.
        if (m_controlIndex < 0 || m_controlIndex >= map->getActionCount())
            return;
        map->setActionBlocked(m_controlIndex, enable);
        break;
    case TCT_RESET:
        map->clearBlocks();
        // Makes the counts of all actions out of date at once, this one's included, so none of
        // them later releases a block that the reset has removed.
        ++controlsResetGeneration;
        return;
    case TCT_TRIGGER_EFFECTS:
        // The binding is found; the effect itself has no output in this system.
        if (m_controlIndex >= 0 && m_controlIndex < map->getActionCount())
            (void)map->findBinding(m_controlIndex, map->getCurrentDevice());
        return;
    default: return;
    }
    // Only the blocks this action took are counted; an enabling firing with none held lowers
    // another action's counters, which is the level's own balance to keep.
    if (m_heldGeneration != controlsResetGeneration) {
        m_heldGeneration = controlsResetGeneration;
        m_heldBlocks = 0;
    }
    // Two firings with false followed by one with true leave a count of 1. The count stops at
    // zero, so surplus enabling firings do not build up a credit against later blocks.
    if (!enable)
        ++m_heldBlocks;
    else if (m_heldBlocks > 0)
        --m_heldBlocks;
}

void PlayerControlsAction::releaseHeldBlocks()
{
    // The number is copied and the field zeroed before the loop, because apply changes the field
    // itself. The loop uses the current control type, category and index, so those must still be
    // the ones the blocks were taken with.
    const s32 held = getHeldBlocks();
    m_heldBlocks = 0;
    for (s32 i = 0; i < held; ++i)
        apply(true);
    m_heldBlocks = 0;
}

void PlayerControlsAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("Controls", nullptr);
    apply(m_controlEnabled);
}

void PlayerControlsAction::reverse(TriggerEventInfo& /*event*/)
{
    logExecution("Undo Controls", nullptr);
    // Reset Controls and Trigger Effects have nothing to revert. For the other three the opposite
    // call goes through apply, which also corrects the held count.
    if (m_toggleControlType == TCT_GAMEPLAY || m_toggleControlType == TCT_BY_CATEGORY
        || m_toggleControlType == TCT_SPECIFIC)
        apply(!m_controlEnabled);
}

// Ends the action's hold on the controls in the same way as its destruction does.
void PlayerControlsAction::abandon() { releaseHeldBlocks(); }

void PlayerControlsAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addEnum("ToggleControlType", toggleControlTypeLiterals[m_toggleControlType], toggleControlTypeLiterals);
    if (m_toggleControlType == TCT_SPECIFIC || m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        // The valid names come from the live action map, so without a map, or with an empty one,
        // no ControlName is written.
        if (InputActionMap* map = playerActionMap(); map && map->getActionCount() > 0) {
            const c8* const* names = map->getActionNames();
            // Starts with the first action, so the written value is always one of the listed
            // names; a match ignoring case replaces it with the map's own spelling.
            const c8* chosen = names[0];
            for (const c8* const* name = names; *name; ++name)
                if (m_controlName.equals_ignore_case(*name)) {
                    chosen = *name;
                    break;
                }
            if (chosen)
                out->addEnum("ControlName", chosen, names);
        }
    }
    if (m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        out->addEnum("TriggerEffect", triggerEffectLiterals[m_triggerEffect], triggerEffectLiterals);
        out->addInt("Param1", m_param1);
        out->addInt("Param2", m_param2);
        out->addInt("Param3", m_param3);
    }
    if (m_toggleControlType == TCT_BY_CATEGORY)
        out->addString("ControlCategory", m_controlCategory.c_str());
    // Reset Controls ignores the flag, so it is not saved for that type.
    if (m_toggleControlType != TCT_RESET)
        out->addBool("ControlEnabled", m_controlEnabled);
}

void PlayerControlsAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Blocks held under the old settings are given back before the new ones are read.
    releaseHeldBlocks();
    Action::deserializeAttributes(in, options);
    readEnumLiteral(in, "ToggleControlType", toggleControlTypeLiterals, m_toggleControlType);
    readBool(in, "ControlEnabled", m_controlEnabled);
    // Unlike the other settings, a missing category is cleared and does not keep its earlier
    // value.
    m_controlCategory = in->existsAttribute("ControlCategory") ? in->getAttributeAsString("ControlCategory") : "";
    if (m_toggleControlType == TCT_SPECIFIC && in->existsAttribute("ControlName")) {
        m_controlName = in->getAttributeAsString("ControlName");
        InputActionMap* map = playerActionMap();
        // The name is turned into an index once, at reading, and firings use only the index. With
        // no input map yet, or an unknown name, it is -1 and firing leaves the controls alone.
        m_controlIndex = findControl(map, m_controlName);
    }
    if (m_toggleControlType == TCT_TRIGGER_EFFECTS) {
        readEnumLiteral(in, "TriggerEffect", triggerEffectLiterals, m_triggerEffect);
        readInt(in, "Param1", m_param1);
        readInt(in, "Param2", m_param2);
        readInt(in, "Param3", m_param3);
    }
}

// Has to run before actions of these types can be created by their type number. Each entry pairs
// the number that the class's constructor stores with a function returning a new action for the
// given owner.
void registerObjectPropertyActions()
{
    registerActionType(AT_CHANGE_MATERIAL,
                       [](SceneObject* owner) -> Action* { return new ChangeMaterialAction(owner); });
    registerActionType(AT_CHANGE_MESH, [](SceneObject* owner) -> Action* { return new ChangeMeshAction(owner); });
    registerActionType(AT_SET_OBJECT_PROPERTY,
                       [](SceneObject* owner) -> Action* { return new SetObjectPropertyAction(owner); });
    registerActionType(AT_PLAYER_CONTROLS,
                       [](SceneObject* owner) -> Action* { return new PlayerControlsAction(owner); });
}
