/*
 * Casts occlusionRaycast through walls that stand in a real PhysicsManager. wall() makes a tagged
 * scene object, a user data record and an actor, and links them by raw userData pointers; level()
 * then casts along the x axis and returns the strongest level found. The fixture owns both the
 * physics and the records, and their order of destruction matters.
 */
#include "common/NullDeviceTest.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/SceneObject.h"
#include "sound/AudioOcclusion.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

// Walls across the x axis in a real physics scene, each owned by a tagged scene object.
class OcclusionRaycastTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        // A fatal failure in SetUp keeps the test body from running, so no test works on physics
        // that did not start.
        ASSERT_TRUE(m_physics->init());
    }
    void TearDown() override
    {
        // The physics goes first because its actors and shapes still point into m_records.
        m_physics.reset();
        m_records.clear();
        physicsServices() = PhysicsServices();
        NullDeviceTest::TearDown();
    }
    void wall(float x, const c8* tags, int physicsState = 0)
    {
        auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1, PhysicsObjectTypeId);
        owner->drop(); // the root holds it
        owner->setTags(tags);
        // Each record lives in its own allocation, so its address holds when the vector grows and
        // the userData pointers stay good.
        m_records.push_back(std::make_unique<PhysicsUserData>(owner));
        PhysicsUserData* record = m_records.back().get();
        record->physicsState = physicsState;
        px::PxRigidActor* actor = m_physics->createActor(px::PxTransform(px::PxVec3(x, 0, 0)), px::PxTransform(), 0.5f,
                                                         1, 0, 0.5f, true, false);
        m_physics->setActorFilterData(actor, 2, 397);
        actor->userData = record;
        for (px::PxShape* shape : actor->shapes())
            shape->userData = record;
    }
    int level(float fromX, float toX) { return occlusionRaycast(*m_physics, {fromX, 0, 0}, {toX, 0, 0}); }

    std::unique_ptr<PhysicsManager> m_physics;
    std::vector<std::unique_ptr<PhysicsUserData>> m_records;
};

TEST_F(OcclusionRaycastTest, TheStrongestOccluderBetweenListenerAndSoundCounts)
{
    wall(0, "Plant");
    EXPECT_EQ(level(-10, 10), 0) << "an untagged wall does not muffle";
    wall(5, "AudioOccluder");
    EXPECT_EQ(level(-10, 10), 1);
    // The ray ends at 3, short of the wall at 5; it still crosses the plant wall at 0, which
    // counts for nothing.
    EXPECT_EQ(level(-10, 3), 0) << "an occluder beyond the sound does not count";
    wall(-5, "SuperOccluder");
    EXPECT_EQ(level(-10, 10), 2);
    EXPECT_EQ(level(10, -10), 2) << "whatever the order of the hits";
    EXPECT_EQ(level(1, 1), 0) << "a sound at the listener";
}

TEST_F(OcclusionRaycastTest, MovingOccludersDoNotMuffle)
{
    wall(0, "SuperOccluder", 2);
    EXPECT_EQ(level(-10, 10), 0);
}

} // namespace
