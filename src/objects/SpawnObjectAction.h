#pragma once

#include "core/Event.h"
#include "platform/sound/EventInstance.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"

#include <irrString.h>
#include <vector3d.h>

#include <list>
#include <vector>

namespace irr::io {
class IAttributes;
}
namespace irr::scene {
class ISceneNode;
}
class ClassObject;
class InstancedObject;
class PhysicsObject;
struct VariableOverride;

extern const irr::c8* const spawnTypeLiterals[];
extern const irr::c8* const spawnModeLiterals[];

enum SpawnType : irr::s32
{
    ST_OBJECT = 0,
    ST_CLASS_OBJECT,
    ST_SOUND,
    ST_DECAL,
};

enum SpawnMode : irr::s32
{
    SM_REFERENCE_NODE = 0,
    SM_MANUAL,
    SM_CONTACT_POINT,
};

// "Spawn Object": puts a copy of an object or of a class file, a positional sound or a decal
// into the world when its trigger fires. Nothing is made while the game plays: once the level
// has loaded, a pool of hidden copies is filled, and every spawn takes the least recently used
// free copy, or recycles the one farthest from the camera when all are out. Pools of actions
// that ask for the global pool are shared per template, sized for the largest user.
class SpawnObjectAction : public Action
{
public:
    // Copies are held by handle: something else may delete one, and it then leaves the pool.
    using Pool = std::list<SceneObjectHandle>;

    static constexpr irr::s32 kFirstAutomaticBaseId = 50607080;
    static constexpr irr::s32 kMaxPoolSize = 1024;

    ACTION_TYPE(SpawnObjectAction);
    ~SpawnObjectAction() override;

    void prepare() override;
    void update() override;
    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    // Places a pool copy at the pose (rotation in degrees); the copy, or null when none was free
    // or recyclable.
    SceneObject* spawnAt(const irr::core::vector3df& rotation, const irr::core::vector3df& position);
    // Fills the pool (once per level load, while the game runs).
    void createPool();
    // The pool this action spawns from: its own, or a global one another action filled.
    Pool& getPool();
    const Pool& getOwnPool() const { return m_pool; }
    // The number of copies whose own visible flag is set.
    irr::u32 countVisibleCopies();

    irr::s32 getSpawnType() const { return m_spawnType; }
    irr::s32 getSpawnMode() const { return m_spawnMode; }
    irr::s32 getBaseId() const { return m_baseId; }
    irr::s32 getPoolSize() const { return m_poolSize; }
    bool needsPrepare() const { return m_needsPrepare; }
    const irr::core::stringc& getClassPath() const { return m_classPath; }
    const std::vector<VariableOverride>& getVariableOverrides() const { return m_variableOverrides; }
    SceneObject* getDestination() const { return m_destination.get(); }
    SceneObject* getTransitionObject() const { return m_transitionObject.get(); }
    // The pool's first copy when its other copies are instances of it, else null.
    SceneObject* getFirstSpawn() const { return m_firstSpawn.get(); }
    // The last sound spawned (released: it plays to its end, then the handle answers no more).
    const snd::EventInstance& getLastSound() const { return m_lastSound; }

    // Every live action made while the game runs, in the order they were made.
    static const std::vector<SpawnObjectAction*>& registry();
    // The next automatic base id (for a new run of the game, and tests).
    static void resetAutomaticBaseId(irr::s32 next = kFirstAutomaticBaseId);
    static irr::s32 peekAutomaticBaseId();

private:
    void onLevelLoaded() { prepare(); }
    bool sharesPoolWith(const SpawnObjectAction& other) const;
    irr::scene::ISceneNode* createPoolNode();
    SceneObject* createClassCopy(irr::scene::ISceneNode* parent);
    void createTransitionObject(SceneObject* templateObject, irr::io::IAttributes* attributes, bool instancing);
    // A hidden instanced object of the source under the parent, built; null without a parent.
    InstancedObject* createInstancedCopy(irr::scene::ISceneNode* parent, irr::s32 id, const irr::c8* source);
    // Hidden at the place where pool copies wait.
    static void park(PhysicsObject* copy);
    void playTransition(SceneObject* copy);
    SceneObject* chooseCopy(Pool& pool);
    void placeCopy(SceneObject* copy, const irr::core::vector3df& rotation, const irr::core::vector3df& position);
    void storeSpawned(SceneObject* copy);
    VariableObject* findNamedVariable(ObjectReference& reference);
    void spawnSound(const TriggerEventInfo& event, const irr::core::vector3df& position);
    void spawnDecal(const TriggerEventInfo& event);
    void readContentPath(irr::io::IAttributes* in, const irr::c8* name, irr::core::stringc& path);

    Pool m_pool;
    SceneObjectHandle m_transitionObject;
    irr::core::vector3df m_targetPosition;
    irr::core::vector3df m_targetRotation;
    irr::core::vector3df m_destinationRotation;
    irr::s32 m_spawnType = ST_OBJECT;
    irr::s32 m_spawnMode = SM_REFERENCE_NODE;
    SceneObjectHandle m_firstSpawn;
    SceneObjectHandle m_destination;
    irr::s32 m_baseId = 0;
    ObjectReference m_objectReference;
    ObjectReference m_targetReference;
    irr::s32 m_poolSize = 1;
    bool m_needsPrepare = true;
    bool m_findExistingNodes = false;
    bool m_scaleTransition = false;
    bool m_createAtRootLevel = false;
    bool m_useGlobalPool = false;
    bool m_recycleSpawns = true;
    bool m_highPriority = false;
    bool m_useInstancing = true;
    ObjectReference m_storeIdVariable;
    ObjectReference m_visibleCountVariable;
    irr::core::stringc m_soundEventName;
    irr::core::stringc m_classPath;
    irr::core::stringc m_definitionPath;
    irr::core::stringc m_addTagOnSpawn;
    irr::core::stringc m_decalTexturePath;
    irr::core::vector3df m_decalDimension{3.f, 3.f, 3.f};
    irr::f32 m_decalLifetime = 0.f;
    std::vector<VariableOverride> m_variableOverrides;
    ObjectReference m_behaviorCharacter;
    irr::core::stringc m_behaviorOverride;
    irr::core::stringc m_defaultBehaviorOverride;
    snd::EventInstance m_lastSound;
    // Our handler on the level manager's after-load event goes with the action.
    OwnerLinkList m_handlerLinks;
};

void registerSpawnObjectAction();
