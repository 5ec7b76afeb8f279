// Cloth actors with their particle operations, particle systems, and poses back to nodes.
#include "PhysicsTestSupport.h"

#include "physics/PhysicsConversions.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxParticleBase.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>

using namespace phystest;
using irr::core::vector3df;
using px::PxVec3;

// Runs the physics manager's cloth, particle and pose calls in a scene and reads the results back
// from the actors. One cloth test pins a row of particles, ticks the simulation and then sets and
// transforms particles by hand, so its later checks rest on the pins made first. The other shoots
// rays at a cloth that has not been ticked, so the sheet is still flat. The last two cover the
// kinds and settings of particle actors, and the change from a world pose to a node transform
// relative to its parent.
TEST_F(PhysicsManagerTest, ClothIsMadeFromAMeshBufferAndItsParticlesCanBePinnedAndMoved)
{
    start();
    irr::scene::SMesh* sheet = makeGridMesh(4, 2.0f); // 25 particles over 2 x 2 in the xz plane
    px::PxCloth* cloth = m_physics->createCloth(sheet->getMeshBuffer(0), px::PxTransform(PxVec3(0, 10, 0)), {1, 1, 1});
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->getNbParticles(), 25u);
    EXPECT_FLOAT_EQ(cloth->getSolverFrequency(), 60.0f);
    EXPECT_EQ(cloth->getScene(), m_physics->getScene());

    // Pin the row along x = 0 to a thin box there.
    px::PxRigidStatic* post = m_physics->getPhysics()->createRigidStatic(px::PxTransform(PxVec3(0, 10, 1)));
    // The half extents reach from x -0.05 to 0.05 and from z -1 to 3. Grid columns are 2 / 4 = 0.5
    // apart, so the whole row at x 0 lies inside and the next column stays free.
    post->createShape(px::PxBoxGeometry(0.05f, 0.05f, 2), *m_physics->getDefaultMaterial(0));
    EXPECT_TRUE(PhysicsManager::pinClothParticlesInShape(cloth, post->shapes()[0], 0.1f));

    std::vector<vector3df> before;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, before));
    ASSERT_EQ(before.size(), 25u);
    warmUp();
    for (int i = 0; i < 20; ++i)
        tick(1);
    std::vector<vector3df> after;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, after));
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The start position tells pinned from free: x 0 is the row inside the box. Pinned
        // particles must match exactly, while free ones need only have sunk.
        if (before[i].X == 0.0f)
            EXPECT_EQ(after[i], before[i]) << "pinned particle " << i;
        else
            EXPECT_LT(after[i].Y, before[i].Y) << "free particle " << i;
    }

    // Positions go in only with one per particle; pinned ones stay when only free ones move.
    std::vector<vector3df> flat(25, vector3df(0, 0, 0));
    // Three positions for 25 particles must be refused as a whole, before the valid call below.
    EXPECT_FALSE(PhysicsManager::setClothParticlePositions(cloth, std::vector<vector3df>(3), false, false));
    ASSERT_TRUE(PhysicsManager::setClothParticlePositions(cloth, flat, true, false));
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, after));
    // Particle 0 lies in the pinned row and particle 1 does not, so this pair shows both outcomes
    // of the flags true, false.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], vector3df(0, 0, 0));

    // Moving only the pinned particles leaves the free ones where they are.
    PhysicsManager::transformClothParticles(cloth, px::PxTransform(PxVec3(0, 1, 0)), true, false);
    std::vector<vector3df> moved;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(cloth, moved));
    // The flags are swapped here: pinned particle 0 rises by the transform's 1, and free particle
    // 1 keeps the position set above.
    EXPECT_FLOAT_EQ(moved[0].Y, after[0].Y + 1.0f);
    EXPECT_EQ(moved[1], after[1]);
    post->release(); // never in the scene
    sheet->drop();
}

TEST_F(PhysicsManagerTest, ARayFindsTheNearestCrossingOfAClothFromEitherSide)
{
    start();
    irr::scene::SMesh* sheet = makeGridMesh(4, 2.0f); // 2 x 2 in the xz plane at y 10
    px::PxCloth* cloth = m_physics->createCloth(sheet->getMeshBuffer(0), px::PxTransform(PxVec3(0, 10, 0)), {1, 1, 1});
    ASSERT_NE(cloth, nullptr);
    // The expected normal faces the side the ray comes from, so the same point gives y 1 from
    // above and y -1 from below. Position and normal are left empty for a miss.
    const struct
    {
        PxVec3 origin, direction;
        // Greatest distance at which a crossing counts. The sheet is 15 - 10 = 5 below the first
        // origin, so 100 reaches it and 4.9 falls just short.
        float reach;
        bool hits;
        PxVec3 position, normal;
    } cases[] = {
        {{0.7f, 15, 1.3f}, {0, -1, 0}, 100, true, {0.7f, 10, 1.3f}, {0, 1, 0}},            // from above
        {{0.7f, 4, 1.3f}, {0, 1, 0}, 100, true, {0.7f, 10, 1.3f}, {0, -1, 0}},             // from below
        {{1, 11, -1}, PxVec3(0, -1, 1).getNormalized(), 100, true, {1, 10, 0}, {0, 1, 0}}, // on its edge
        {{3, 15, 1}, {0, -1, 0}, 100, false, {}, {}},                                      // beside it
        {{0.7f, 15, 1.3f}, {0, -1, 0}, 4.9f, false, {}, {}},                               // out of reach
        {{0.7f, 15, 1.3f}, {0, 1, 0}, 100, false, {}, {}},                                 // away from it
        {{-1, 10, 1}, {1, 0, 0}, 100, false, {}, {}},                                      // along its plane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.origin.y << " " << c.origin.z);
        px::PxRaycastHit hit;
        ASSERT_EQ(PhysicsManager::raycastCloth(cloth, c.origin, c.direction, c.reach, hit), c.hits);
        // A miss has no expected position or normal to compare.
        if (!c.hits)
            continue;
        EXPECT_LT((hit.position - c.position).magnitude(), 1e-4f);
        EXPECT_LT((hit.normal - c.normal).magnitude(), 1e-4f);
        // The directions have length 1, so the distance is the straight line from origin to hit,
        // such as 1.414 for the slanted ray to the edge.
        EXPECT_NEAR(hit.distance, (c.position - c.origin).magnitude(), 1e-4f);
    }
    sheet->drop();
}

TEST_F(PhysicsManagerTest, ParticleSystemsAndFluidsTakeTheirSettings)
{
    start();
    px::PxParticleBase* plain = m_physics->createParticleSystem(100, 0.1f, 0.5f, 0.2f, 0.3f, 2.0f, 0.0f, 0.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getType(), px::PxActorType::ePARTICLE_SYSTEM);
    EXPECT_EQ(plain->getSimulationFilterData().word1, 391u);
    EXPECT_TRUE(plain->getParticleReadDataFlags().isSet(px::PxParticleReadDataFlag::eVELOCITY_BUFFER));
    // Only the seventh argument differs from the plain system: 0 gave a particle system, 10 gives
    // a fluid.
    px::PxParticleBase* fluid = m_physics->createParticleSystem(100, 0.1f, 0.5f, 0.2f, 0.3f, 2.0f, 10.0f, 0.0f);
    ASSERT_NE(fluid, nullptr);
    EXPECT_EQ(fluid->getType(), px::PxActorType::ePARTICLE_FLUID);
    m_physics->releaseActor(plain);
    m_physics->releaseActor(fluid);
    // The filter joins both particle kinds, so one count of zero shows that both releases took
    // their actors out of the scene.
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::ePARTICLE_SYSTEM
                                                 | px::PxActorTypeSelectionFlag::ePARTICLE_FLUID),
              0u);
}

TEST_F(PhysicsManagerTest, AnActorPosePlacesItsNodeUnderItsParent)
{
    start();
    SceneObject* parent = makeObject(2001);
    parent->setPosition({10, 0, 0});
    // setPosition changes the relative transform alone; the absolute one must be brought up to
    // date before a child is placed against it.
    parent->updateAbsolutePosition();
    auto* child = new SceneObject(parent, smgr(), -1, 2013);
    // The parent holds its own reference to the child, so the one from new can go.
    child->drop();
    px::PxRigidActor* a = m_physics->createActor(px::PxTransform(PxVec3(12, 3, 0), rotationToPxQuat({0, 90, 0})),
                                                 px::PxTransform(), 1, 1, 0, 0.5f, true, false);
    PhysicsManager::applyActorPoseToNode(child, a);
    // The actor's world position (12, 3, 0) less the parent's (10, 0, 0) leaves (2, 3, 0).
    EXPECT_EQ(child->getPosition(), vector3df(2, 3, 0));
    // The expected angle is about 90.046 rather than 90, because the two degree factors differ
    // slightly; the tolerance of 0.05 covers both.
    EXPECT_NEAR(child->getRotation().Y, 90.0f * 57.32484f / 57.29578f, 0.05f);
}
