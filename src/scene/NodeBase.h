#pragma once

#include "scene/NodeExtensions.h"

#include <utility>

// The game's node base, put between an engine node interface and each node class of the game
// (NodeBase<ISceneNode>, NodeBase<IAnimatedMeshSceneNode> ...). It keeps the relative
// transformation cached behind dirty flags, passes visibility down to children, inserts
// children at a position and clones members without the id. The member definitions live in
// NodeBaseImpl.h; NodeBase.cpp instantiates the plain node, and a folder that needs another
// interface instantiates it in one of its own .cpp files.
template <typename Interface>
class NodeBase : public Interface, public NodeExtensions
{
public:
    // Interface is built without a parent; the node then joins its parent through the game's
    // own addChild, so the parent sees a complete node.
    template <typename... Rest>
    NodeBase(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, Rest&&... rest)
        : Interface(nullptr, manager, std::forward<Rest>(rest)...)
    {
        attachToParent(parent);
    }

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    irr::core::matrix4 getRelativeTransformation() const override;
    void setVisible(bool visible) override;
    void addChild(irr::scene::ISceneNode* child) override { addChildAt(child, -1); }
    void setParent(irr::scene::ISceneNode* newParent) override { setParentAt(newParent, -1); }
    void setPosition(const irr::core::vector3df& position) override;
    void setRotation(const irr::core::vector3df& rotation) override;
    void setScale(const irr::core::vector3df& scale) override;
    void updateAbsolutePosition() override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    void setParentVisible(bool visible) override;
    bool isParentVisible() const override { return m_parentVisible; }
    void setAbsoluteTransformDirty() override;
    bool isAbsoluteTransformDirty() const override { return m_absoluteTransformDirty; }
    bool isRelativeTransformDirty() const override { return m_relativeTransformDirty; }
    const irr::core::matrix4& getParentAbsoluteTransformation() const override;
    bool isTransformed() const override;
    void addChildAt(irr::scene::ISceneNode* child, irr::s32 index) override;
    void setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index) override;
    void cloneMembers(irr::scene::ISceneNode* source, irr::scene::ISceneManager* newManager) override;
    irr::scene::ISceneNode* asSceneNode() override { return this; }

protected:
    // The node's own computation, for classes that replace updateAbsolutePosition.
    void updateAbsolutePositionOfNode();
    void runAnimators(irr::u32 timeMs);

    bool m_parentVisible = true;
    bool m_absoluteTransformDirty = true;
    mutable bool m_relativeTransformDirty = true;
    mutable irr::core::matrix4 m_relativeTransformation;

private:
    void attachToParent(irr::scene::ISceneNode* parent);
};

extern template class NodeBase<irr::scene::ISceneNode>;
using SceneNodeBase = NodeBase<irr::scene::ISceneNode>;
