/*
 * Lets the scene manager build animated mesh nodes by engine type or by type name. Both creation
 * calls end in the same code, which hangs the new node under the given parent, or under the scene
 * root when there is none, and returns a pointer that the parent keeps alive. Other types and
 * names are answered with null.
 */
#include "scene/AnimatedMeshNodeFactory.h"

#include "scene/AnimatedMeshSceneNode.h"

#include <ISceneManager.h>
#include <ISceneNodeFactory.h>

#include <cstring>

using namespace irr;

namespace {

constexpr const c8* kTypeName = "animatedMesh";

class AnimatedMeshNodeFactory : public scene::ISceneNodeFactory
{
public:
    explicit AnimatedMeshNodeFactory(scene::ISceneManager* manager) : m_manager(manager) {}

    scene::ISceneNode* addSceneNode(scene::ESCENE_NODE_TYPE type, scene::ISceneNode* parent = 0) override
    {
        // Null tells the manager that this factory does not make the type, so it can ask the next
        // one.
        if (type != scene::ESNT_ANIMATED_MESH || !m_manager)
            return nullptr;
        // The mesh comes with the node's attributes ("Mesh"); until then it draws nothing.
        auto* node = new AnimatedMeshSceneNode(nullptr, parent ? parent : m_manager->getRootSceneNode(), m_manager);
        node->drop(); // the parent holds it
        return node;
    }
    scene::ISceneNode* addSceneNode(const c8* typeName, scene::ISceneNode* parent = 0) override
    {
        if (!typeName || std::strcmp(typeName, kTypeName) != 0)
            return nullptr;
        return addSceneNode(scene::ESNT_ANIMATED_MESH, parent);
    }
    u32 getCreatableSceneNodeTypeCount() const override { return 1; }
    scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(u32 idx) const override
    {
        return idx == 0 ? scene::ESNT_ANIMATED_MESH : scene::ESNT_UNKNOWN;
    }
    const c8* getCreateableSceneNodeTypeName(u32 idx) const override { return idx == 0 ? kTypeName : nullptr; }
    const c8* getCreateableSceneNodeTypeName(scene::ESCENE_NODE_TYPE type) const override
    {
        return type == scene::ESNT_ANIMATED_MESH ? kTypeName : nullptr;
    }

private:
    scene::ISceneManager* m_manager; // not held: the manager holds this factory
};

} // namespace

void registerAnimatedMeshNodeFactory(scene::ISceneManager* manager)
{
    if (!manager)
        return;
    // Created with one reference, which may be dropped only after the manager has taken its own;
    // the other way round the factory would be deleted before it is registered.
    auto* factory = new AnimatedMeshNodeFactory(manager);
    manager->registerSceneNodeFactory(factory);
    factory->drop();
}
