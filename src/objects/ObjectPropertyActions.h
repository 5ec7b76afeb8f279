#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <SColor.h>
#include <irrString.h>

#include <vector>

namespace irr::video {
class ITexture;
}

extern const irr::c8* const objectPropertyLiterals[];
extern const irr::c8* const physicsPropertyLiterals[];
extern const irr::c8* const materialActionLiterals[];
extern const irr::c8* const toggleControlTypeLiterals[];
extern const irr::c8* const triggerEffectLiterals[];

enum ObjectPropertyName : irr::s32
{
    OPN_VISIBLE = 0,
    OPN_HIGHLIGHT,
    OPN_KINEMATIC,
    OPN_PICKABLE,
    OPN_PARENT,
    OPN_PHYSICS_PROPERTY,
    OPN_PHYSICS_JOINT,
    OPN_COUNT,
};

enum PhysicsPropertyName : irr::s32
{
    PPN_COLLIDABLE = 0,
    PPN_MASS,
    PPN_FRICTION,
    PPN_RESTITUTION,
    PPN_DYNAMIC_ON_TOUCH,
    PPN_BLOCKS_VISION,
    PPN_RESPAWN_POSITION,
    PPN_PARENT_RELATIVE,
    PPN_CLONE_VELOCITY,
    PPN_COUNT,
};

// "Set Object Property": switches a visibility, physics or parenting property of its targets
// (the triggering object when the expression names none) and can undo it. Mass, Friction and
// Restitution remember one number, the value the last change replaced, for the undo. "Visible"
// also finds hidden objects, so that they can be shown. A new parent that is the target itself
// or one of its descendants is refused with a log line.
class SetObjectPropertyAction : public Action
{
public:
    ACTION_TYPE(SetObjectPropertyAction);

    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;

    irr::s32 getPropertyName() const { return m_propertyName; }
    irr::s32 getPhysicsPropertyName() const { return m_physicsPropertyName; }
    irr::f32 getPreviousNumber() const { return m_previousNumber; }

private:
    void collectTargets(const TriggerEventInfo& event);
    void applyTo(SceneObject* object, SceneObject* context);
    void undoOn(SceneObject* object);
    void reparent(SceneObject* object, SceneObject* context);

    Expression m_targetExpression;
    irr::s32 m_propertyName = OPN_VISIBLE;
    irr::s32 m_physicsPropertyName = PPN_MASS;
    irr::f32 m_numberValue = 0.f;
    irr::f32 m_previousNumber = 0.f;
    ObjectReference m_respawnReference;
    irr::f32 m_jointBreakForce = -1.f;
    irr::f32 m_jointBreakTorque = -1.f;
    bool m_boolValue = true;
    ObjectReference m_sourceReference;
    ObjectReference m_parentReference;
    irr::core::stringc m_collectedLog;
    // One firing's targets, held: applying a property may run code that removes an object.
    std::vector<SceneObjectHandle> m_targets;
    irr::core::stringc m_lineText;
};

enum MaterialAction : irr::s32
{
    MA_SET_TEXTURE = 0,
    MA_SET_DIFFUSE_COLOR,
    MA_SET_EMISSIVE_COLOR,
    MA_TOGGLE_LIGHTING,
    MA_TOGGLE_ZWRITE,
    MA_COUNT,
};

// "Change Material": changes textures, colours, lighting or depth writing of every material of
// its targets (and of the triggering object), or of the one at "MaterialIndex". An index
// outside the object's materials, negative or past the count, changes nothing. Texture paths
// follow the content-path rule; a refused path names no texture.
class ChangeMaterialAction : public Action
{
public:
    ACTION_TYPE(ChangeMaterialAction);

    void execute(TriggerEventInfo& event) override;

    const irr::core::stringc& getTextureFileName(irr::u32 layer) const { return m_textureFileNames[layer]; }
    irr::video::ITexture* getTexture(irr::u32 layer) const { return m_textures[layer]; }

private:
    void lookUpTextures();
    void applyTo(SceneObject* object);

    Expression m_targetExpression;
    irr::s32 m_materialAction = MA_TOGGLE_LIGHTING;
    irr::core::stringc m_textureFileNames[3];
    irr::video::ITexture* m_textures[3] = {nullptr, nullptr, nullptr}; // the driver's cache owns them
    irr::s32 m_materialIndex = 0;
    irr::video::SColor m_newColor{0};
    bool m_newValue = false;
    bool m_applyToAllMaterials = true;
    bool m_preloadAssets = true;
    std::vector<SceneObjectHandle> m_targets;
};

// "Change Mesh": gives one physics object another mesh file (a content path).
class ChangeMeshAction : public Action
{
public:
    ACTION_TYPE(ChangeMeshAction);

    void execute(TriggerEventInfo& event) override;

    const irr::core::stringc& getNewMeshFileName() const { return m_newMeshFileName; }
    SceneObject* getTarget() const { return m_target.get(); }

private:
    void loadMesh() const;

    irr::core::stringc m_newMeshFileName;
    SceneObjectHandle m_target;
    ObjectReference m_objectReference;
    bool m_preloadAssets = true;
};

enum ToggleControlType : irr::s32
{
    TCT_GAMEPLAY = 0,
    TCT_BY_CATEGORY,
    TCT_SPECIFIC,
    TCT_RESET,
    TCT_TRIGGER_EFFECTS,
};

// "Player Controls": blocks and unblocks player 0's input actions (every gameplay action, a
// category, or one named action), or clears every block. Disabling raises the actions' block
// counters, enabling lowers them, so two disabling firings need two enabling ones.
//
// The blocks a firing took and no firing of this action gave back are counted; when the action
// is abandoned or destroyed it gives them back, so a level that ends with controls off does
// not lock the next one. A Reset Controls firing anywhere forgets every held block.
class PlayerControlsAction : public Action
{
public:
    ACTION_TYPE(PlayerControlsAction);
    ~PlayerControlsAction() override;

    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;
    void abandon() override;

    irr::s32 getToggleControlType() const { return m_toggleControlType; }
    irr::s32 getControlIndex() const { return m_controlIndex; }
    // The blocks this action holds now.
    irr::s32 getHeldBlocks() const;

private:
    void apply(bool enable);
    void releaseHeldBlocks();

    irr::s32 m_toggleControlType = TCT_GAMEPLAY;
    bool m_controlEnabled = false;
    irr::core::stringc m_controlCategory;
    irr::core::stringc m_controlName;
    irr::s32 m_controlIndex = 16;
    irr::s32 m_triggerEffect = 0;
    irr::s32 m_param1 = 0;
    irr::s32 m_param2 = 0;
    irr::s32 m_param3 = 0;
    irr::s32 m_heldBlocks = 0;
    irr::u32 m_heldGeneration = 0;
};

// The actions that change objects' properties and the player's controls.
void registerObjectPropertyActions();
