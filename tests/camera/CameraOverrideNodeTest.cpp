// The camera's target override by node: a marker or joint under an object, counted only while
// that object lives.
#include "CameraFixture.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;
using camtest::CameraTest;

TEST_F(CameraTest, ATargetNodeTurnsTheCameraAndGoesWithItsOwner)
{
    CameraObject* camera = makeCamera(CM_STATIONARY, CTM_DEFAULT, {});
    frames(2);
    SceneObject* owner = makeObject({0, 0, 30});
    // The node stands well apart from its owner: the camera must turn to the node itself.
    scene::ISceneNode* marker = smgr()->addEmptySceneNode(owner);
    marker->setPosition({20, 0, 0});
    marker->updateAbsolutePosition();
    camera->setOverrideTargetNode(owner, marker);
    EXPECT_EQ(camera->getOverrideTargetNode(), marker);
    frames(90);
    EXPECT_EQ(camera->getOverrideProgress(), 1.0f);
    const core::vector3df node = camera->getCameraNode()->getAbsolutePosition();
    const core::vector3df look = camera->getCameraNode()->getTarget() - node;
    EXPECT_LT(camtest::angleBetween(look, marker->getAbsolutePosition() - node), 0.1f);

    // An object override replaces the node; clearing it clears both.
    camera->setOverrideTargetObject(owner);
    EXPECT_EQ(camera->getOverrideTargetNode(), nullptr);
    camera->setOverrideTargetNode(owner, marker);
    EXPECT_EQ(camera->getOverrideTargetObject(), nullptr);
    camera->setOverrideTargetObject(nullptr);
    EXPECT_EQ(camera->getOverrideTargetNode(), nullptr);

    // The owner's death ends the override without touching the freed node.
    camera->setOverrideTargetNode(owner, marker);
    owner->remove();
    EXPECT_EQ(camera->getOverrideTargetNode(), nullptr);
    frame();
    EXPECT_EQ(camera->getOverrideProgress(), 0.0f);
}

} // namespace
