#pragma once

#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "scene/SubLevelObject.h"
#include "scene/VariableObject.h"

#include <irrString.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ClassObject;

// The gameplay system a class instance may own (tools, lures, the day clock, the player). The
// instance owns it through one pointer and calls it every tick and on a few events; every
// operation does nothing here.
class ClassSystem
{
public:
    explicit ClassSystem(ClassObject* classObject);
    virtual ~ClassSystem() = default;
    ClassSystem(const ClassSystem&) = delete;
    ClassSystem& operator=(const ClassSystem&) = delete;

    // Every tick in game, before the instance animates its sub-level (time in milliseconds).
    virtual void update(irr::u32 /*timeMs*/) {}
    // Every tick in game, after the instance has animated its sub-level.
    virtual void postUpdate(irr::u32 /*timeMs*/) {}
    // After the class has been loaded or loaded again.
    virtual void reset() {}
    // The instance's temporary inventory changes by delta; count is the new count, before it
    // is stored (it may be negative; the stored count is never below 0).
    virtual void onInventoryChanged(const irr::c8* /*item*/, irr::s32 /*delta*/, irr::s32 /*count*/) {}

    // The owning instance (null once it has gone).
    ClassObject* getClassObject() const;

protected:
    SceneObjectHandle m_classObject;
};

struct VariableOverride
{
    ObjectReference reference;
    irr::core::stringw value;
    irr::s32 variableType = VT_FLOAT;
};

struct AttributeOverride
{
    ObjectReference reference;
    irr::core::stringw attributeName;
    irr::core::stringw value;
    irr::core::stringc narrowValue;
};

// An instance of a class file: a sub-level whose objects live in an id space of their own, so
// every instance reuses the ids stored in the file. Variables and attributes inside can be
// overridden per instance; the class's data object names its definition; a gameplay system
// may be attached. Held objects, temporary joints and a temporary inventory exist at run time.
class ClassObject : public SubLevelObject
{
public:
    ClassObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~ClassObject() override;

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void setVisible(bool visible) override;
    SCENE_OBJECT_CLASS(SOT_CLASS);
    void onLevelLoaded() override;
    SceneObject* getDataObject() override;
    irr::s32 getEditorState() const override;

    void loadIfNeeded() override;
    bool loadSubLevel() override;
    void beforeLoad() override { m_registry.clearObjectLists(); }
    void afterLoad() override;
    void onRevert() override { m_registry.clearObjectLists(); }

    // typeId 0 = any type.
    virtual SceneObject* findObject(ObjectReference& reference, irr::s32 typeId);
    virtual SceneObject* findChildById(irr::s32 id, irr::s32 typeId);
    SceneObject* findObjectInClass(ObjectReference& reference);
    VariableObject* findVariable(const irr::c8* name);

    // (Re)instantiates the class and applies the overrides.
    void loadClass();
    // The end of making an instance in code (a spawn pool's copy): its place in the level's
    // class registries, its own id space and its collision as its visibility asks.
    void finishSetup();
    // Loads the class file unless it is in already, and registers what arrived.
    void loadContent();
    // The overrides a spawner hands to its copies; they apply whenever the class loads.
    void setSpawnOverrides(const std::vector<VariableOverride>& rows, const ObjectReference& behaviorCharacter,
                           const irr::c8* behaviorValue, const irr::c8* defaultBehaviorValue);
    void applyOverrides();
    void startSystems();
    void findHeldVariables(bool skipWhenNested);
    void copyOverrides(const std::vector<VariableOverride>& rows, const ObjectReference& behaviorCharacter,
                       const irr::c8* behaviorValue, const irr::c8* defaultBehaviorValue);
    void rebuildRegistry() { m_registry.rebuildIds(this); }
    void refreshCollision();

    // Temporary inventory, items named by definition path.
    void addToTempInventory(const irr::c8* item, irr::s32 delta);
    void setTempInventoryCount(const irr::c8* item, irr::s32 count);
    void clearTempInventory() { m_tempInventory.clear(); }
    irr::s32 getTempInventoryCount(const irr::c8* item) const;
    const std::vector<std::pair<std::string, irr::s32>>& getTempInventory() const { return m_tempInventory; }
    // "Name 3; Other 1; " for the running editor.
    irr::core::stringc getTempInventoryText() const;

    void setDataObject(SceneObject* dataObject) { m_dataObject.set(dataObject); }
    ObjectRegistry& getRegistry() { return m_registry; }
    ClassSystem* getClassSystem() const { return m_classSystem.get(); }
    void setClassSystem(ClassSystem* system) { m_classSystem.reset(system); }
    bool areSystemsStarted() const { return m_systemsStarted; }
    bool isClassShown() const { return m_classShown; }
    void setClassShown(bool shown) { m_classShown = shown; }
    bool getClassCollision() const { return m_classCollision; }
    void setClassCollision(bool collision);
    bool getShouldStoreAttributes() const { return m_shouldStoreAttributes; }
    void setShouldStoreAttributes(bool store) { m_shouldStoreAttributes = store; }
    // Kept by the code that reuses spawned instances: a reserved instance that is shown is
    // not reused.
    bool isSpawnReserved() const { return m_spawnReserved; }
    void setSpawnReserved(bool reserved) { m_spawnReserved = reserved; }
    irr::s32 getTempJointCount() const { return m_tempJointCount; }
    // The physics objects raise and lower the count as they make and release joints.
    void changeTempJointCount(irr::s32 delta);
    void setTempJointCountCommand(irr::s32 count);
    const irr::c8* getRemoveTempJointsTagged() const { return ""; }
    void setRemoveTempJointsTagged(const irr::c8* text);
    const irr::c8* getTempJointTags();
    void setTempJointTags(const irr::c8* text) { m_tempJointTagsText = text ? text : ""; }
    const irr::c8* getDefinitionOverridePath() const { return m_definitionOverridePath.c_str(); }
    void setDefinitionOverridePath(const irr::c8* path);
    const std::vector<VariableOverride>& getVariableOverrides() const { return m_variableOverrides; }
    const std::vector<AttributeOverride>& getAttributeOverrides() const { return m_attributeOverrides; }
    irr::s32 getVariableOverrideCount() const { return m_variableOverrideCount; }
    irr::s32 getAttributeOverrideCount() const { return m_attributeOverrideCount; }
    VariableObject* getHeldObjectVariable() const;
    VariableObject* getHeldByClassVariable() const;
    ClassObject* getHeldObjectClass() const;
    ClassObject* getHoldingClass() const;
    const std::vector<SceneObjectHandle>& getNestedClasses() const { return m_nestedClasses; }

    // The first live instance whose file name is exactly the text.
    static ClassObject* findClassObjectByName(const irr::c8* fileName);
    // The instances made while running, in the order they were made.
    static const std::vector<ClassObject*>& getLiveClasses();
    // While false on this thread, look-ups inside a class do not go on to enclosing classes
    // or the level.
    static bool outwardSearch();
    static void setOutwardSearch(bool outward);

private:
    void applyDefinitionOverridePath();
    void reapplyClassCollision();
    void keepHeldObjectsInStep();
    static void setSubtreeCollision(irr::scene::ISceneNode* node, bool visible);
    static void stopSubtreeSounds(irr::scene::ISceneNode* node);
    void forEachOwnPhysicsObject(irr::scene::ISceneNode* node, const std::function<void(SceneObject*)>& visit);

    ObjectRegistry m_registry;
    SceneObjectHandle m_dataObject; // clears itself when the data object goes
    std::vector<SceneObjectHandle> m_nestedClasses;
    std::vector<SceneObjectHandle> m_classLights;
    std::vector<std::pair<std::string, irr::s32>> m_tempInventory; // in the order items came
    std::unique_ptr<ClassSystem> m_classSystem;                    // a replaced one is released
    std::vector<VariableOverride> m_variableOverrides;
    std::vector<AttributeOverride> m_attributeOverrides;
    ObjectReference m_behaviorCharacter;
    irr::core::stringc m_behaviorOverrideValue;
    irr::core::stringc m_defaultBehaviorOverrideValue;
    irr::core::stringc m_definitionOverridePath;
    bool m_systemsStarted = false;
    bool m_classShown = true;
    bool m_classCollision = true;
    bool m_spawnReserved = false;
    bool m_shouldStoreAttributes = true;
    irr::s32 m_tempJointCount = 0;
    SceneObjectHandle m_heldObjectVariable;
    SceneObjectHandle m_heldByClassVariable;
    SceneObjectHandle m_heldObjectClass;
    SceneObjectHandle m_holdingClass;
    irr::s32 m_variableOverrideCount = 10;
    irr::s32 m_attributeOverrideCount = 10;
    irr::core::stringc m_tempJointTagsText;
};

// Whether the instance (may be null) has a variable of that name (run mode only).
bool hasVariable(SceneObject* classObject, const irr::c8* name);

irr::scene::ISceneNode* createClassObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
