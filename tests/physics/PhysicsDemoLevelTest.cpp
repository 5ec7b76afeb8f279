// The physics demo level read through the game's scene loader in run mode: its crates and
// ball fall onto the floor and come to rest stacked.
#include "PhysicsTestSupport.h"

#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectFactory.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class PhysicsDemoLevelTest : public phystest::PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        (new SceneObjectFactory(smgr()))->drop();
        registerPhysicsTypes(m_physics.get());
        setGameDevice(device());
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        smgr()->clear();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }

    PhysicsObject* object(const char* name) { return dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName(name)); }
};

TEST_F(PhysicsDemoLevelTest, CratesAndTheBallFallAndRestOnTheFloor)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    PhysicsObject* floor = object("Floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->getActor(), nullptr);
    EXPECT_EQ(floor->getRigidDynamic(), nullptr);
    warmUp();
    for (int i = 0; i < 360; ++i) {
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(i * 17));
    }
    // Stacked one on the other in the order they were dropped; the ball beside them.
    const struct
    {
        const char* name;
        float restingY;
    } expected[] = {{"CrateA", 0.5f}, {"CrateB", 1.5f}, {"CrateC", 2.5f}, {"Ball", 0.5f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        PhysicsObject* body = object(e.name);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->getRigidDynamic(), nullptr);
        const core::vector3df at = body->getAbsolutePosition();
        EXPECT_NEAR(at.Y, e.restingY, 0.1f) << at.X << " " << at.Z;
        EXPECT_LT(body->getRigidDynamic()->getLinearVelocity().magnitude(), 0.1f);
    }
}

} // namespace
