#pragma once

#include <irrTypes.h>

#include <functional>

namespace irr {
namespace io { class IAttributes; }
namespace scene { class ISceneNode; class ISceneNodeAnimator; }
}
class SceneObject;

// What scene objects need from the Game, the level manager and its registries, the trigger
// conditions and the content loader. Each of those fills in its hooks when it starts and
// clears them when it goes; an empty hook means that service does not exist (start-up,
// shutdown, tools and tests), and the object then does without it.
struct SceneServices
{
    // Game: the runtime flag, the device timer, id registration while binary levels are baked,
    // and removal of the attribute animators that scripts added.
    std::function<bool()> isRuntimeActive;
    std::function<irr::u32()> getTimeMs;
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

    // Trigger conditions that watch tags.
    std::function<void(SceneObject* object, irr::s32 tagId)> notifyTagAdded;
    std::function<void(SceneObject* object, irr::s32 tagId)> notifyTagRemoved;

    // Content loader: the attribute sets kept from a sub-level's file.
    std::function<irr::io::IAttributes*(SceneObject* subLevel, irr::s32 index)> getPreloadedSceneItem;
    std::function<irr::io::IAttributes*(SceneObject* subLevel, irr::s32 index, irr::s32 animatorIndex)> getPreloadedSceneEntry;
    // The animator's own position in its loaded file, -1 for one made at run time.
    std::function<irr::s32(irr::scene::ISceneNodeAnimator* animator)> getAnimatorLoadIndex;

    // Class instances: whether an instance is shown.
    std::function<bool(SceneObject* classObject)> isClassShown;
};

SceneServices& sceneServices();
