/*
 * Turns type ids and names into scene nodes by way of the shared type table in SceneObjectTypes. A
 * name is first resolved to an id, the id to a table row, and the row's create function builds the
 * node. The table is read afresh on each call, so a class can be made as soon as its subsystem has
 * registered it. The placeholder count can swap the row for the plain object's just before
 * creation.
 */
#include "scene/SceneObjectFactory.h"

#include "core/log/Log.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>

#include <cstring>

using namespace irr;

SceneObjectFactory::SceneObjectFactory(scene::ISceneManager* manager) : m_sceneManager(manager)
{
    if (m_sceneManager)
        m_sceneManager->registerSceneNodeFactory(this);
}

scene::ISceneNode* SceneObjectFactory::addSceneNode(scene::ESCENE_NODE_TYPE type, scene::ISceneNode* parent)
{
    if (!m_sceneManager)
        return nullptr;
    if (!parent)
        parent = m_sceneManager->getRootSceneNode();
    const s32 id = static_cast<s32>(type);

    const SceneObjectTypeInfo* info = nullptr;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i)
        if (creatableSceneObjectType(i).id == id)
            info = &creatableSceneObjectType(i);
    // This comes before the placeholder swap, so an id without a row gives null even while
    // placeholders are on.
    if (!info)
        return nullptr; // 2019, 2040-2045 and unknown ids are never made here

    // With a placeholder count of 1, id 2027 is switched to row 0 and comes out as a plain
    // SceneObject, while 2037 keeps its own row. The swap also means that a type with no class
    // registered can still be made as a placeholder.
    if (id != SOT_CLASS && (id == SOT_SCENE_OBJECT || m_placeholderCount > 0))
        info = &creatableSceneObjectType(0);

    if (!info->create) {
        logFormat("Warning: scene object type \"%s\" has no class registered; node not created.", info->name);
        return nullptr;
    }
    scene::ISceneNode* node = info->create(parent, m_sceneManager);
    // The create function hands over its creation reference. Dropping it leaves the parent as
    // owner, so the returned pointer is borrowed and the caller must not drop it.
    if (node)
        node->drop(); // the parent holds it
    return node;
}

scene::ISceneNode* SceneObjectFactory::addSceneNode(const c8* typeName, scene::ISceneNode* parent)
{
    // An unknown or null name becomes ESNT_UNKNOWN, which has no row, so the result is null.
    return addSceneNode(getTypeFromName(typeName), parent);
}

u32 SceneObjectFactory::getCreatableSceneNodeTypeCount() const { return kCreatableSceneObjectTypeCount; }

scene::ESCENE_NODE_TYPE SceneObjectFactory::getCreateableSceneNodeType(u32 idx) const
{
    if (idx >= kCreatableSceneObjectTypeCount)
        return scene::ESNT_UNKNOWN;
    return static_cast<scene::ESCENE_NODE_TYPE>(creatableSceneObjectType(idx).id);
}

const c8* SceneObjectFactory::getCreateableSceneNodeTypeName(u32 idx) const
{
    if (idx >= kCreatableSceneObjectTypeCount)
        return nullptr;
    return creatableSceneObjectType(idx).name;
}

const c8* SceneObjectFactory::getCreateableSceneNodeTypeName(scene::ESCENE_NODE_TYPE type) const
{
    const s32 id = static_cast<s32>(type);
    // The engine's own sky box and light codes have no row in the table, so they are mapped here
    // to the names that the game's classes use.
    if (id == SOT_SKYBOX || type == scene::ESNT_SKY_BOX)
        return "SkyboxObject";
    if (id == SOT_LIGHT || type == scene::ESNT_LIGHT)
        return "light";
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i)
        if (creatableSceneObjectType(i).id == id)
            return creatableSceneObjectType(i).name;
    if (m_sceneManager && m_sceneManager->getRegisteredSceneNodeFactoryCount() > 0) {
        scene::ISceneNodeFactory* builtIn = m_sceneManager->getSceneNodeFactory(0);
        // Factory 0 is the engine's default one, registered by the scene manager itself. The
        // comparison with this keeps the call from recursing into itself without end.
        if (builtIn && builtIn != static_cast<const scene::ISceneNodeFactory*>(this))
            return builtIn->getCreateableSceneNodeTypeName(type);
    }
    return nullptr;
}

scene::ESCENE_NODE_TYPE SceneObjectFactory::getTypeFromName(const c8* name) const
{
    if (!name)
        return scene::ESNT_UNKNOWN;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i)
        if (std::strcmp(name, creatableSceneObjectType(i).name) == 0)
            return static_cast<scene::ESCENE_NODE_TYPE>(creatableSceneObjectType(i).id);
    // Two engine names are accepted beside the table's: "empty" gives the plain object's id and
    // "skyBox" gives 2001. Matching is case-sensitive.
    if (std::strcmp(name, "empty") == 0)
        return scene::ESNT_EMPTY;
    if (std::strcmp(name, "skyBox") == 0)
        return static_cast<scene::ESCENE_NODE_TYPE>(SOT_SKYBOX);
    return scene::ESNT_UNKNOWN;
}
