// The parented compound of the physics demo level, read through the game's scene loader in
// run mode: one body with the shapes of the root and of both nested objects, which falls,
// lands on the floor and carries its parts along.
#include "PhysicsObjectFixture.h"

#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "platform/physics/PxShape.h"
#include "scene/SceneObjectFactory.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class PhysicsDemoCompoundTest : public phystest::PhysicsObjectFixture
{
protected:
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
    }
    void TearDown() override
    {
        smgr()->clear();
        setGameDevice(nullptr);
        PhysicsObjectFixture::TearDown();
    }

    PhysicsObject* object(const char* name) { return dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName(name)); }
};

TEST_F(PhysicsDemoCompoundTest, TheCompoundIsOneBodyWithTheShapesOfItsParts)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    PhysicsObject* root = object("Compound");
    PhysicsObject* arm = object("CompoundArm");
    PhysicsObject* knob = object("CompoundKnob");
    ASSERT_TRUE(root && arm && knob);
    ASSERT_NE(root->getRigidDynamic(), nullptr);
    EXPECT_EQ(arm->getActor(), root->getActor());
    EXPECT_EQ(knob->getActor(), root->getActor());
    ASSERT_EQ(root->getActor()->getNbShapes(), 3u);
    int owned[3] = {0, 0, 0};
    for (px::PxShape* shape : root->getActor()->shapes()) {
        const PhysicsObject* parts[3] = {root, arm, knob};
        for (int i = 0; i < 3; ++i)
            owned[i] += shape->userData == parts[i]->getPhysicsUserData();
    }
    EXPECT_EQ(owned[0], 1);
    EXPECT_EQ(owned[1], 1);
    EXPECT_EQ(owned[2], 1);

    warmUp();
    for (int i = 0; i < 360; ++i) {
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(i * 17));
    }
    // Landed on the floor (its top at 0) and not through it; the parts stayed in place.
    const core::vector3df at = root->getAbsolutePosition();
    EXPECT_GT(at.Y, 0.2f);
    EXPECT_LT(at.Y, 2.0f);
    EXPECT_LT(root->getRigidDynamic()->getLinearVelocity().magnitude(), 0.1f);
    EXPECT_NEAR(arm->getAbsolutePosition().getDistanceFrom(at), 1.2f, 1e-3f);
    EXPECT_NEAR(knob->getAbsolutePosition().getDistanceFrom(at), 0.8f, 1e-3f);
}

} // namespace
