#pragma once

#include "scene/AnimatedMeshSceneNode.h"

// The merged mesh of an instancing owner ("InstancedMeshNode", under the owner's "IgnoreNode").
// Right before it draws, the owner trims the draw call to the copies shown this frame; right
// after, the whole buffer is drawable again for the shadow and depth passes.
class InstancedMeshSceneNode : public AnimatedMeshSceneNode
{
public:
    using AnimatedMeshSceneNode::AnimatedMeshSceneNode;
    void render() override;
};
