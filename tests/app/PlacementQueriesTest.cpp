// The placement hooks the Game fills, on the real physics: rays, box sweeps with and without
// minimum translation, overlaps, and the step's query filter switches.
#include "physics/PhysicsTestSupport.h"

#include "animators/AnimatorServices.h"
#include "app/PlacementQueries.h"
#include "physics/PhysicsFilter.h"
#include "scene/SceneObject.h"

#include <gtest/gtest.h>

using irr::core::vector3df;

namespace {

class PlacementQueriesTest : public phystest::PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        connectPlacementQueries(m_physics.get());
    }
    void TearDown() override
    {
        disconnectPlacementQueries();
        PhysicsManagerTest::TearDown();
    }
    // A static box of an object, words (2, 397).
    SceneObject* box(const px::PxVec3& centre, const px::PxVec3& halfExtents)
    {
        PhysicsUserData* record = nullptr;
        SceneObject* object = makeObject(2013, &record);
        px::PxRigidStatic* actor = m_physics->getPhysics()->createRigidStatic(px::PxTransform(centre));
        actor->createShape(px::PxBoxGeometry(halfExtents), *m_physics->getDefaultMaterial(0));
        m_physics->setActorFilterData(actor, 2, 397);
        m_physics->getScene()->addActor(*actor);
        own(actor, record);
        return object;
    }
};

TEST_F(PlacementQueriesTest, RaysSweepsAndOverlapsAnswerFromTheScene)
{
    const AnimatorServices& s = animatorServices();
    SceneObject* ground = box(px::PxVec3(0, -1, 0), px::PxVec3(50, 1, 50));
    SceneObject* player = box(px::PxVec3(0, 3, 0), px::PxVec3(0.5f, 0.5f, 0.5f));

    s.beginPlacementQueries(player);
    EXPECT_TRUE(getDefaultQueryFilter().acceptDynamic);
    EXPECT_TRUE(getDefaultQueryFilter().acceptCharacters);
    EXPECT_TRUE(getDefaultQueryFilter().rejectRaycastOnly);

    PlacementHit hit;
    ASSERT_TRUE(s.placementCast({0, 5, 0}, {0, -1, 0}, 20.f, player, "", hit)) << "through the player";
    EXPECT_EQ(hit.object, ground);
    EXPECT_TRUE(hit.point.equals(vector3df(0, 0, 0), 1e-3f));
    EXPECT_TRUE(hit.normal.equals(vector3df(0, 1, 0), 1e-3f));
    EXPECT_TRUE(hit.hasActor);
    EXPECT_TRUE(hit.simpleShape);
    EXPECT_FALSE(s.placementCast({0, 5, 0}, {0, -1, 0}, 4.f, player, "", hit)) << "too short";

    // A half-unit cube sunk a quarter into the ground is pushed up by a quarter.
    PlacementSweep sweep;
    const PlacementBox sunk{{10, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, {}};
    ASSERT_TRUE(s.placementSweep(sunk, {0, 1, 0}, 0.f, true, sweep));
    EXPECT_NEAR(sweep.distance, -0.25f, 0.02f);
    EXPECT_TRUE(sweep.normal.equals(vector3df(0, 1, 0), 0.02f));
    EXPECT_TRUE(s.placementOverlap(sunk));

    const PlacementBox high{{10, 5, 0}, {0.5f, 2.5f, 0.5f}, {0, 45, 0}};
    EXPECT_FALSE(s.placementOverlap(high));
    ASSERT_TRUE(s.placementSweep(high, {0, -1, 0}, 10.f, false, sweep));
    EXPECT_NEAR(sweep.distance, 2.5f, 0.02f) << "the box's foot stops on the ground";
    EXPECT_FALSE(s.placementSweep(high, {0, -1, 0}, 2.f, false, sweep));
    const PlacementBox overPlayer{{0, 6, 0}, {0.5f, 0.5f, 0.5f}, {}};
    ASSERT_TRUE(s.placementSweep(overPlayer, {0, -1, 0}, 10.f, false, sweep));
    EXPECT_NEAR(sweep.distance, 5.5f, 0.02f) << "the step's sweeps pass through the player too";
    EXPECT_FALSE(s.physicsQueriesSuspended());

    s.endPlacementQueries();
    EXPECT_FALSE(getDefaultQueryFilter().acceptDynamic);
    EXPECT_FALSE(getDefaultQueryFilter().acceptCharacters);
    EXPECT_FALSE(getDefaultQueryFilter().rejectRaycastOnly);
    EXPECT_EQ(getDefaultQueryFilter().ignoreObject, nullptr);
}

} // namespace
