#pragma once

#include "scene/PropertyDescriptor.h"

#include <aabbox3d.h>
#include <irrString.h>
#include <irrTypes.h>

#include <functional>
#include <vector>

namespace irr {
namespace io {
class IAttributes;
}
namespace scene {
class ISceneNode;
class ISceneNodeAnimator;
} // namespace scene
} // namespace irr
class SceneObject;
class ObjectRegistry;
class ClassSystem;
class AttributeValue;

// What scene objects need from the libraries above them: the level manager and its registries,
// the save manager, the trigger conditions and the content loader. Each of those fills in its hooks when it starts and
// clears them when it goes; an empty hook means that service does not exist (start-up,
// shutdown, tools and tests), and the object then does without it.
struct SceneServices
{
    // Id registration while binary levels are baked, and removal of the attribute animators
    // that scripts added.
    std::function<irr::s32(SceneObject* object, irr::s32 requestedId)> registerObjectId;
    std::function<void(irr::scene::ISceneNode* node)> removeScriptAttributeAnimators;

    // Level manager: set exactly while a LevelManager exists.
    std::function<void(SceneObject* object, irr::s32 typeId)> addToTypeLists;
    std::function<void(SceneObject* object, irr::s32 typeId)> removeFromTypeLists;
    // Removes the object from every tag list of the level-wide registry.
    std::function<void(SceneObject* object)> removeFromLevelTagLists;
    // One tag list entry in the level-wide registry and, when registryOwner is set, in that
    // class instance's registry.
    std::function<void(SceneObject* object, irr::s32 tagId, SceneObject* registryOwner)> addToTagList;
    std::function<void(SceneObject* object, irr::s32 tagId, SceneObject* registryOwner)> removeFromTagList;
    std::function<SceneObject*(SceneObject* object)> findOwningClassObject;
    std::function<void(SceneObject* object, SceneObject* classObject)> setOwningClassObject;
    // A class instance's registry: the object with its ids and tag lists.
    std::function<void(SceneObject* classObject, SceneObject* object)> addToClassRegistry;
    std::function<void(SceneObject* classObject, SceneObject* object)> removeFromClassRegistry;
    // The level-wide id registry, and a class instance's own one.
    std::function<ObjectRegistry*()> getLevelRegistry;
    std::function<ObjectRegistry*(SceneObject* classObject)> getClassRegistry;
    // Gives an object created at run time its place in the id and class registries.
    std::function<void(SceneObject* object)> registerSpawnedObject;
    // The objects tagged "Elements" need collecting again.
    std::function<void()> setElementsDirty;
    // The current level: its file name, whether it is loading, whether a player made it.
    std::function<irr::core::stringc()> getLevelFileName;
    // The current level's path as it was loaded.
    std::function<irr::core::stringc()> getLevelPath;
    std::function<bool()> isLevelLoading;
    std::function<bool()> isUserLevel;

    // Save manager: set exactly while one exists. A save category's attribute set of the
    // active slot (null when the slot has none); a number that changes whenever the active
    // slot or its progress is replaced, so that kept sets and indices are fetched again.
    std::function<irr::io::IAttributes*(irr::s32 category)> getSaveCategory;
    std::function<irr::u32()> getSaveGeneration;
    std::function<void()> queueSave;
    std::function<void(irr::s32 category)> rerunChallengeChecks;
    // False when the item is not in the inventory.
    std::function<bool(const irr::c8* item, irr::s32& count)> getInventoryCount;
    std::function<void(const irr::c8* item, irr::s32 count)> setInventoryCount;

    // Trigger expressions: the objects an expression text matches, seen from the context.
    std::function<void(const irr::c8* text, SceneObject* context, bool includeHidden, std::vector<SceneObject*>& out)>
        evaluateExpression;

    // Trigger expressions: whether the expression text holds, seen from the context ("!12",
    // "$Quest.Com", "#Tag & 40"). Sub-level load conditions ask it.
    std::function<bool(const irr::c8* text, SceneObject* context)> isExpressionTrue;

    // Trigger conditions that watch tags.
    std::function<void(SceneObject* object, irr::s32 tagId)> notifyTagAdded;
    std::function<void(SceneObject* object, irr::s32 tagId)> notifyTagRemoved;

    // Content loader: the attribute sets kept from a sub-level's file.
    std::function<irr::io::IAttributes*(SceneObject* subLevel, irr::s32 index)> getPreloadedSceneItem;
    std::function<irr::io::IAttributes*(SceneObject* subLevel, irr::s32 index, irr::s32 animatorIndex)>
        getPreloadedSceneEntry;
    // The animator's own position in its loaded file, -1 for one made at run time.
    std::function<irr::s32(irr::scene::ISceneNodeAnimator* animator)> getAnimatorLoadIndex;

    // Animators and materials, for Object Attribute variables: the attribute of the object's
    // animator with that id (none when no animator of the game's carries the id and the name),
    // and the field of its material at index read into value, answering the field's kind (-1
    // for a name that is no material field or an index past the object's materials).
    std::function<PropertyRef(SceneObject* object, irr::s32 animatorId, const irr::c8* name)> findAnimatorAttribute;
    std::function<irr::s32(SceneObject* object, irr::s32 materialIndex, const irr::c8* name, AttributeValue& value)>
        readMaterialAttribute;

    // Class instances: whether an instance is shown.
    std::function<bool(SceneObject* classObject)> isClassShown;

    // Content loader: reads a level, sub-level or class file into the scene below root.
    std::function<bool(const irr::c8* path, irr::scene::ISceneNode* root)> loadSceneFile;
    // Level manager: the attributes of a definition file from its cache (null when missing),
    // and whether a checkpoint is being written.
    std::function<irr::io::IAttributes*(const irr::c8* path)> getDefinitionAttributes;
    std::function<bool()> isSavingCheckpoint;
    // Save manager (through the level manager): the player has come across the definition.
    std::function<void(const irr::c8* definitionPath)> markSensed;
    // Physics, for hidden sub-levels and class collision: whether a physics object of a
    // sub-level stays in play while the sub-level is hidden (its world box given), its contact
    // flag, and its collision (collidable, or its own stored setting again when reapply).
    std::function<bool(SceneObject* physicsObject, const irr::core::aabbox3df& subLevelBox)> isSubLevelOutlier;
    std::function<void(SceneObject* physicsObject, bool contacts)> setPhysicsContacts;
    // Animators: whether the object follows a mesh bone through an enabled animator of its
    // own; a hidden sub-level keeps such objects animated and drawn.
    std::function<bool(SceneObject* object)> isAttachedToBone;
    std::function<void(SceneObject* physicsObject, bool collidable, bool reapply)> setPhysicsCollision;
    // The objects inside a trigger's "On Object Inside" condition (out emptied first), the
    // object `forget` taken out of the trigger first; nothing for an object that is no trigger.
    std::function<void(SceneObject* trigger, SceneObject* forget, std::vector<SceneObject*>& out)>
        collectTriggerInsideObjects;
    // Temporary joints of a class instance's physics objects: releases those whose joined
    // object the expression matches (all of them for null); appends the joined objects' tags.
    std::function<void(SceneObject* classObject, const irr::c8* expression)> releaseTempJoints;
    std::function<void(SceneObject* classObject, irr::core::stringc& tags)> getTempJointTags;
    // Characters: a class instance's behaviour override (texts may be empty).
    std::function<void(SceneObject* character, const irr::c8* defaultBehavior, const irr::c8* behavior)>
        applyBehaviorOverride;
    // Characters and navigation, for computed variables: whether a character can reach a
    // target (radius below 0: unlimited), and the length of the walk between two points on a
    // navigation mesh (null: the character's own), negative when there is no path.
    std::function<bool(SceneObject* character, SceneObject* target, irr::f32 radius, bool useBoundingRadius)>
        isTargetReachable;
    std::function<irr::f32(SceneObject* navMesh, SceneObject* character, const irr::core::vector3df& from,
                           const irr::core::vector3df& to)>
        navigationPathLength;
    // Trigger tag expressions: whether the object's tags match the text.
    std::function<bool(const irr::c8* text, SceneObject* object)> matchesTagExpression;
    // Sounds: stops what the object plays, as a hidden class instance does.
    std::function<void(SceneObject* object)> stopObjectSounds;
    // Gameplay: the system a class instance owns for its kind ("Tool", "Lure", "TimeManager",
    // "FlavorAndElementsSystem", "Player"), or null. placeable is the definition's "Placeable".
    std::function<ClassSystem*(const irr::c8* kind, SceneObject* classObject, bool placeable)> createClassSystem;
    // Gameplay: player 0's absolute position; false when there is no player 0.
    std::function<bool(irr::core::vector3df& position)> getPlayerPosition;
    // Gameplay, for closest-object variables of a fleeing creature: appends the shelters that
    // the fleeing creatures listed before it in the level have chosen, one entry per creature
    // (nothing when the reference is no fleeing creature).
    std::function<void(SceneObject* creature, std::vector<SceneObject*>& shelters)> collectClaimedShelters;
};

SceneServices& sceneServices();
