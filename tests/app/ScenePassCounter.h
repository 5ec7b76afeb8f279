#pragma once
// A scene node that draws nothing and counts how often a scene drawing registers the scene: the
// number of scene passes a run of frames drew, for tests that weigh a frame's work by it.
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <aabbox3d.h>

#include <cstddef>

namespace test {

class ScenePassCounter : public irr::scene::ISceneNode
{
public:
    ScenePassCounter(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager)
        : ISceneNode(parent, manager, -1)
    {}
    void OnRegisterSceneNode() override { ++passes; }
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return m_box; }

    std::size_t passes = 0;

private:
    irr::core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
};

} // namespace test
