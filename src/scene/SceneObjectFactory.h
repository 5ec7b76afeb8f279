#pragma once

#include <ISceneNodeFactory.h>

namespace irr::scene {
class ISceneManager;
}

// Makes the game's scene objects from the type names stored in level files. Registered with
// the scene manager, which asks it before the engine's own node factory.
class SceneObjectFactory : public irr::scene::ISceneNodeFactory
{
public:
    // Registers itself with the manager (which keeps a reference of its own).
    explicit SceneObjectFactory(irr::scene::ISceneManager* manager);

    irr::scene::ISceneNode* addSceneNode(irr::scene::ESCENE_NODE_TYPE type,
                                         irr::scene::ISceneNode* parent = 0) override;
    irr::scene::ISceneNode* addSceneNode(const irr::c8* typeName, irr::scene::ISceneNode* parent = 0) override;
    irr::u32 getCreatableSceneNodeTypeCount() const override;
    irr::scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(irr::u32 idx) const override;
    const irr::c8* getCreateableSceneNodeTypeName(irr::u32 idx) const override;
    const irr::c8* getCreateableSceneNodeTypeName(irr::scene::ESCENE_NODE_TYPE type) const override;

    irr::scene::ESCENE_NODE_TYPE getTypeFromName(const irr::c8* name) const;

    // While above 0, every type but class instances is made as a plain SceneObject (sub-levels
    // whose load condition is false keep their structure without their behaviour).
    void addPlaceholder() { ++m_placeholderCount; }
    void removePlaceholder()
    {
        if (m_placeholderCount > 0)
            --m_placeholderCount;
    }
    irr::s32 getPlaceholderCount() const { return m_placeholderCount; }

private:
    irr::scene::ISceneManager* m_sceneManager; // not held: the manager holds this factory
    irr::s32 m_placeholderCount = 0;
};
