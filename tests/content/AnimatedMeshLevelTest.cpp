#include "content/mesh/BinaryMeshLoader.h"
#include "scene/AnimatedMeshNodeFactory.h"
#include "scene/AnimatedMeshSceneNode.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

class AnimatedMeshLevelTest : public test::NullDeviceTest
{};

// A level places the demo stalk as an "animatedMesh" node naming the baked cache; loading the
// level makes the game's node with the skinned mesh, its joints and the range the level gives.
TEST_F(AnimatedMeshLevelTest, LevelNodeNamingTheBakedStalkLoadsOurSkinnedNode)
{
    registerBinaryMeshLoader(smgr());
    registerAnimatedMeshNodeFactory(smgr());
    const std::string level = tmp().write("Stalk.irr", R"(<?xml version="1.0"?>
<irr_scene>
  <attributes><string name="Name" value="root" /></attributes>
  <node type="animatedMesh">
    <attributes>
      <string name="Name" value="DemoStalk" />
      <vector3d name="Position" value="2.000000, 0.000000, 4.000000" />
      <string name="Mesh" value="Content/Models/Demo/Stalk.xcache" />
      <bool name="Looping" value="true" />
      <float name="FramesPerSecond" value="0.025000" />
    </attributes>
  </node>
</irr_scene>
)");
    ASSERT_TRUE(smgr()->loadScene(level.c_str()));
    auto* node = dynamic_cast<AnimatedMeshSceneNode*>(smgr()->getSceneNodeFromName("DemoStalk"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getMesh(), nullptr);
    EXPECT_EQ(node->getMesh()->getMeshType(), scene::EAMT_SKINNED);
    EXPECT_EQ(node->getEndFrame(), 59);
    EXPECT_FLOAT_EQ(node->getAnimationSpeed(), 25.f);
    ASSERT_NE(node->getJointNode("Top"), nullptr);
    EXPECT_EQ(node->getJointNode("Top")->getParent(), node->getJointNode("Mid"));

    // The sway range as a level script would start it.
    node->setFrameLoop(0, 40);
    node->OnAnimate(100);
    node->OnAnimate(500);
    EXPECT_NEAR(node->getFrameNr(), 10.f, 0.01f);
    EXPECT_GT(node->getJointNode("Top")->getAbsolutePosition().getDistanceFrom({2, 2, 4}), 0.1f);
}

} // namespace
