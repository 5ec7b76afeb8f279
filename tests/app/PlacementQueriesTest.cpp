// The placement hooks the Game fills, on the real physics: rays, box sweeps with and without
// minimum translation, overlaps, and the step's query filter switches.
#include "physics/PhysicsTestSupport.h"

#include "animators/AnimatorServices.h"
#include "app/PlacementQueries.h"
#include "core/RunState.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObject.h"

#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

using irr::core::vector3df;

namespace {

// Each test reaches the hooks through animatorServices(), which the fixture connects to its own
// physics manager, and builds its scene from real actors.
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
        // Disconnected before the base teardown, because the hooks were given a raw pointer to a
        // manager that the fixture owns.
        disconnectPlacementQueries();
        PhysicsManagerTest::TearDown();
    }
    // A static box of an object, words (2, 397).
    SceneObject* box(const px::PxVec3& centre, const px::PxVec3& halfExtents)
    {
        PhysicsUserData* record = nullptr;
        SceneObject* object = makeObject(2013, &record);
        px::PxRigidStatic* actor = m_physics->getPhysics()->createRigidStatic(px::PxTransform(centre));
        // PhysX box geometry takes half extents, so a value of 0.5 gives a one-unit cube. The
        // shape is made before the filter words are set, as PhysX keeps filter data on shapes.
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
    // Centred at y = -1 with a half height of 1, the ground has its top at y = 0. The player's
    // cube above it spans y = 2.5 to 3.5.
    SceneObject* ground = box(px::PxVec3(0, -1, 0), px::PxVec3(50, 1, 50));
    SceneObject* player = box(px::PxVec3(0, 3, 0), px::PxVec3(0.5f, 0.5f, 0.5f));

    // Changes the shared default query filter, which stays changed until endPlacementQueries().
    s.beginPlacementQueries(player);
    EXPECT_TRUE(getDefaultQueryFilter().acceptDynamic);
    EXPECT_TRUE(getDefaultQueryFilter().acceptCharacters);
    EXPECT_TRUE(getDefaultQueryFilter().rejectRaycastOnly);

    PlacementHit hit;
    // The ray would meet the player's top at y = 3.5 first; with the player passed as the object
    // to ignore, it reaches the ground 5 units down.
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
    // With no length to travel, the sweep reports the overlap itself: the cube's foot is at 0.25 -
    // 0.5 = -0.25, and the depth comes back as a negative distance along the way out.
    ASSERT_TRUE(s.placementSweep(sunk, {0, 1, 0}, 0.f, true, sweep));
    EXPECT_NEAR(sweep.distance, -0.25f, 0.02f);
    EXPECT_TRUE(sweep.normal.equals(vector3df(0, 1, 0), 0.02f));
    EXPECT_TRUE(s.placementOverlap(sunk));

    const PlacementBox high{{10, 5, 0}, {0.5f, 2.5f, 0.5f}, {0, 45, 0}};
    EXPECT_FALSE(s.placementOverlap(high));
    // The foot starts at 5 - 2.5 = 2.5, and the turn about Y doesn't change that height, so 10
    // units reach the ground and 2 don't.
    ASSERT_TRUE(s.placementSweep(high, {0, -1, 0}, 10.f, false, sweep));
    EXPECT_NEAR(sweep.distance, 2.5f, 0.02f) << "the box's foot stops on the ground";
    EXPECT_FALSE(s.placementSweep(high, {0, -1, 0}, 2.f, false, sweep));
    const PlacementBox overPlayer{{0, 6, 0}, {0.5f, 0.5f, 0.5f}, {}};
    // No object to ignore is passed here; the player given to beginPlacementQueries() is what
    // counts. Stopping on its top would give 5.5 - 3.5 = 2 instead of 5.5.
    ASSERT_TRUE(s.placementSweep(overPlayer, {0, -1, 0}, 10.f, false, sweep));
    EXPECT_NEAR(sweep.distance, 5.5f, 0.02f) << "the step's sweeps pass through the player too";
    EXPECT_FALSE(s.physicsQueriesSuspended());

    s.endPlacementQueries();
    EXPECT_FALSE(getDefaultQueryFilter().acceptDynamic);
    EXPECT_FALSE(getDefaultQueryFilter().acceptCharacters);
    EXPECT_FALSE(getDefaultQueryFilter().rejectRaycastOnly);
    EXPECT_EQ(getDefaultQueryFilter().ignoreObject, nullptr);
}

// Raycast placement looks where the level's picker looks.
TEST_F(PlacementQueriesTest, ThePlacementViewIsThePickersRayAndHoveredPoint)
{
    const AnimatorServices& s = animatorServices();
    PlacementView view;
    EXPECT_FALSE(s.getPlacementView(view)) << "no picker: Raycast mode does nothing";

    // Shared state, like the run state below: set before the crate and picker are made, and put
    // back at the end for later tests.
    setObjectPhysicsManager(m_physics.get());
    runState().runtimeActive = true;
    // Without a mouse the picker aims at the centre of the screen.
    const int width = runState().screenWidth, height = runState().screenHeight;
    // Matched to the driver's size so that the screen's centre lies on the camera's axis.
    runState().screenWidth = static_cast<int>(driver()->getScreenSize().Width);
    runState().screenHeight = static_cast<int>(driver()->getScreenSize().Height);
    irr::scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0, 2, 0}, {0, 2, 100});
    camera->render(); // the view the rays go through
    auto* crate = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
    // The scene root holds its own reference, so the pointer stays good until removeAll().
    crate->drop();
    irr::io::IAttributes* in = fileSystem()->createEmptyAttributes(driver());
    in->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
    // Full extents here, unlike box(): centred at z = 10, the crate has its near face at 9.5,
    // where the hovered point is expected.
    in->addVector3d("BoxExtents", vector3df(1, 1, 1));
    in->addVector3d("Position", vector3df(0, 2, 10));
    in->addBool("IsPickable", true);
    crate->deserializeAttributes(in);
    in->drop();
    auto* picker = new NodePickObject(smgr()->getRootSceneNode(), smgr(), -1);
    picker->drop();
    // No game loop runs here, so the picking is updated by hand once the camera and crate are in
    // place.
    picker->updatePicking(0);

    ASSERT_TRUE(s.getPlacementView(view));
    EXPECT_TRUE(view.rayStart.equals(vector3df(0, 2, 0), 1e-3f));
    EXPECT_TRUE(view.rayEnd.equals(vector3df(0, 2, 1000), 1e-2f)) << view.rayEnd.X << " " << view.rayEnd.Y;
    EXPECT_EQ(view.hovered, crate);
    EXPECT_NEAR(view.hoveredPoint.Z, 9.5f, 0.05f);
    EXPECT_EQ(view.player, nullptr) << "no player 0 yet";

    // Removing the nodes ends the picker, so the view query fails again as it did at the start.
    smgr()->getRootSceneNode()->removeAll();
    runState().runtimeActive = false;
    runState().screenWidth = width;
    runState().screenHeight = height;
    setObjectPhysicsManager(nullptr);
    EXPECT_FALSE(s.getPlacementView(view)) << "the picker went";
}

} // namespace
