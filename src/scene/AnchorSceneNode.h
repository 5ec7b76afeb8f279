#pragma once

#include "scene/NodeBase.h"

// A node that can keep a world-space transform of its own below a moving parent: while
// anchored, its absolute transformation is its relative one, and its children are placed
// relative to that.
class AnchorSceneNode : public SceneNodeBase
{
public:
    AnchorSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    const irr::core::matrix4& getAbsoluteTransformation() const override;
    void updateAbsolutePosition() override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;

    const irr::core::matrix4& getAnchorParentTransformation() const;
    void setAnchored(bool anchored);
    bool isAnchored() const { return m_anchored; }

private:
    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    bool m_anchored = true;
};
