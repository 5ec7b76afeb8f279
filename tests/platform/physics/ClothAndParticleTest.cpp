/*
 * Drives cloth and particles through a real scene: each test builds its input arrays, creates the
 * object, adds it to the scene, steps, and then reads the result under a lock that must be given
 * back before the next one. Refused input is checked through the error list of the shared SDK
 * object, which is cleared first so that the count belongs to the call under test. Expected
 * positions come from the geometry, with tolerances for the solver.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/PxCloth.h"
#include "platform/physics/PxParticleBase.h"

#include <limits>
#include <vector>

namespace pxtest {
namespace {

class ClothTest : public PhysicsTest
{};

TEST_F(ClothTest, ClothPinnedAtTwoCornersHangs)
{
    makeScene();
    constexpr int n = 10;
    constexpr PxReal spacing = 0.2f;
    std::vector<PxClothParticle> particles;
    // Lays out a flat 10 by 10 sheet, 1.8 long on each side. A particle's index is z * n + x, so 0
    // and 9 are the two corners of the edge at z = 0.
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            particles.emplace_back(PxVec3(x * spacing, 0, z * spacing), 1.0f);
    // An inverse weight of zero stands for infinite mass, so the solver cannot move the particle.
    particles[0].invWeight = 0;
    particles[n - 1].invWeight = 0;
    std::vector<PxU32> tris;
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            // Corners of one grid square. For x = z = 0 they are 0, 1, 10 and 11, giving the
            // triangles (0, 10, 1) and (1, 10, 11), both wound the same way; the whole sheet has 9
            // * 9 * 2 = 162.
            const PxU32 a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            tris.insert(tris.end(), {a, c, b, b, c, d});
        }
    PxClothMeshDesc desc;
    desc.points = {PxU32(particles.size()), sizeof(PxClothParticle), particles.data()};
    desc.triangles = {PxU32(tris.size() / 3), 3 * sizeof(PxU32), tris.data()};
    PxClothFabric* fabric = PxClothFabricCreate(physics(), desc, PxVec3(0, -1, 0), true);
    ASSERT_NE(fabric, nullptr);
    PxCloth* cloth = physics().createCloth(PxTransform(PxVec3(0, 5, 0)), *fabric, particles.data(), 0);
    ASSERT_NE(cloth, nullptr);
    // Gives up only the test's own reference; the cloth goes on using the fabric through the steps
    // below.
    fabric->release();
    cloth->setSolverFrequency(60);
    m_scene->addActor(*cloth);
    step(180);
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cloth->lockParticleData(), nullptr); // one lock at a time
    // The pinned corners stay; the free edge hangs below them, not much longer than the cloth.
    EXPECT_NEAR(data->particles[0].pos.y, 0, 1e-4f);
    // Particle positions are relative to the cloth's pose: the actor stands at height 5, yet a
    // pinned corner reads y = 0.
    EXPECT_NEAR(data->particles[n - 1].pos.x, (n - 1) * spacing, 1e-4f);
    EXPECT_EQ(data->particles[0].invWeight, 0.0f);
    const PxVec3 freeCorner = data->particles[n * n - 1].pos;
    // The sheet is 1.8 long, so the free corner must have dropped by more than 1.2 but by less
    // than 1.8 * 1.3 = 2.34, which allows 30 percent of stretch.
    EXPECT_LT(freeCorner.y, -1.2f);
    EXPECT_GT(freeCorner.y, -(n - 1) * spacing * 1.3f);
    data->unlock();
    // Writing through a lock moves particles; a zero weight pins.
    PxClothParticleData* w = cloth->lockParticleData(PxDataAccessFlag::eREADABLE | PxDataAccessFlag::eWRITABLE);
    w->particles[n * n - 1].invWeight = 0;
    w->particles[n * n - 1].pos = PxVec3(1, 0, 1);
    // The solver takes velocity from the difference between current and previous positions.
    // Writing the same value to both moves the particle without giving it speed.
    w->previousParticles[n * n - 1].pos = PxVec3(1, 0, 1);
    w->unlock();
    step(30);
    PxClothParticleData* r = cloth->lockParticleData();
    EXPECT_NEAR(r->particles[n * n - 1].pos.y, 0, 1e-4f);
    r->unlock();
    EXPECT_EQ(cloth->getNbParticles(), PxU32(n * n));
}

TEST_F(ClothTest, ValuesBeyondRangeAreRefusedOrClampedBeforeTheSolverSeesThem)
{
    makeScene();
    // The smallest cloth possible: one triangle with its third particle pinned, so the other two
    // can fall around it.
    std::vector<PxClothParticle> particles = {{PxVec3(0, 0, 0), 1}, {PxVec3(1, 0, 0), 1}, {PxVec3(0, 0, 1), 0}};
    const PxU32 tri[] = {0, 2, 1};
    PxClothMeshDesc desc;
    desc.points = {3, sizeof(PxClothParticle), particles.data()};
    desc.triangles = {1, 3 * sizeof(PxU32), tri};
    PxClothFabric* fabric = PxClothFabricCreate(physics(), desc, PxVec3(0, -1, 0));
    ASSERT_NE(fabric, nullptr);
    struct Case
    {
        const char* name;
        PxClothParticle particle;
    };
    const Case cases[] = {
        {"NaN position", {PxVec3(0, std::numeric_limits<PxReal>::quiet_NaN(), 0), 1}},
        {"position beyond the world", {PxVec3(2e5f, 0, 0), 1}},
        {"infinite inverse weight", {PxVec3(1, 0, 0), std::numeric_limits<PxReal>::infinity()}},
        {"negative inverse weight", {PxVec3(1, 0, 0), -1}},
    };
    for (const Case& c : cases) {
        std::vector<PxClothParticle> bad = particles;
        // Only this particle differs from the valid set, so the refusal and its single error must
        // come from it.
        bad[1] = c.particle;
        Sdk::get().errors.messages.clear();
        EXPECT_EQ(physics().createCloth(PxTransform(), *fabric, bad.data(), 0), nullptr) << c.name;
        EXPECT_EQ(Sdk::get().errors.messages.size(), 1u) << c.name;
    }
    PxCloth* cloth = physics().createCloth(PxTransform(PxVec3(0, 2, 0)), *fabric, particles.data(), 0);
    ASSERT_NE(cloth, nullptr);
    fabric->release();
    Sdk::get().errors.messages.clear();
    // Infinity is refused with an error and the cloth stays usable, while the next value is
    // finite, just under the largest float, and is accepted.
    cloth->setSolverFrequency(std::numeric_limits<PxReal>::infinity());
    EXPECT_EQ(Sdk::get().errors.messages.size(), 1u);
    // Finite but huge: the iteration count it asks for is beyond int, and is held to the most.
    cloth->setSolverFrequency(3e38f);
    m_scene->addActor(*cloth);
    step(5);
    PxClothParticleData* data = cloth->lockParticleData();
    EXPECT_TRUE(data->particles[0].pos.isFinite());
    EXPECT_LT(data->particles[0].pos.y, 0.0f); // falling
    data->unlock();
}

class ParticleTest : public PhysicsTest
{};

TEST_F(ParticleTest, ParticlesFallAndComeToRestOnGround)
{
    // Plain particles and fluid must settle alike. Each round makes its own scene and releases it
    // at the end, so nothing carries over to the second.
    for (bool fluid : {false, true}) {
        makeScene();
        addGround();
        PxRigidDynamic* box = addBox({3, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
        PxParticleBase* ps = fluid ? static_cast<PxParticleBase*>(physics().createParticleFluid(100))
                                   : static_cast<PxParticleBase*>(physics().createParticleSystem(100));
        ASSERT_NE(ps, nullptr);
        // Sets the height at which particles come to rest above a surface: 0.05 over the ground,
        // and 1.05 over the box, whose top is at 0.5 + 0.5 = 1.0.
        ps->setRestOffset(0.05f);
        ps->setMaxMotionDistance(0.5f);
        // Velocities are handed out only on request; without this flag the velocity buffer read
        // below would not be there.
        ps->setParticleReadDataFlag(PxParticleReadDataFlag::eVELOCITY_BUFFER, true);
        m_scene->addActor(*ps);
        std::vector<PxU32> idx;
        std::vector<PxVec3> pos;
        for (PxU32 i = 0; i < 20; ++i) {
            idx.push_back(i * 2); // sparse indices
            // Four rows of five: i = 7 gets x = 0.6 and y = 2.3.
            pos.emplace_back((i % 5) * 0.3f, 2.0f + (i / 5) * 0.3f, 0);
        }
        // The last particle moves from index 38 to 99, the highest a system of 100 can hold, which
        // leaves a wide gap after 36.
        idx.back() = 99;
        pos.back() = PxVec3(3, 3, 0); // lands on the box
        PxParticleCreationData data;
        data.numParticles = PxU32(idx.size());
        data.indexBuffer = PxStrideIterator<const PxU32>(idx.data());
        data.positionBuffer = PxStrideIterator<const PxVec3>(pos.data());
        ASSERT_TRUE(ps->createParticles(data));
        EXPECT_FALSE(ps->createParticles(data)); // indices in use
        step(180);
        PxParticleReadData* rd = ps->lockParticleReadData();
        ASSERT_NE(rd, nullptr);
        EXPECT_EQ(rd->numValidParticles, 20u);
        EXPECT_EQ(rd->validParticleRange, 100u);
        // The range is the highest index in use plus one, so with index 99 it is 100 although only
        // 20 particles exist. Entries in the gaps hold no particle and have to be skipped by their
        // flag.
        for (PxU32 i = 0; i < rd->validParticleRange; ++i) {
            if (!(rd->flagsBuffer[i] & PxParticleFlag::eVALID))
                continue;
            const bool onBox = i == 99;
            EXPECT_NEAR(rd->positionBuffer[i].y, onBox ? 1.05f : 0.05f, 0.03f)
                << "particle " << i << (fluid ? " fluid" : "");
            EXPECT_LT(rd->velocityBuffer[i].magnitude(), 0.2f) << i;
            EXPECT_TRUE(rd->flagsBuffer[i]
                        & (onBox ? PxParticleFlag::eCOLLISION_WITH_DYNAMIC : PxParticleFlag::eCOLLISION_WITH_STATIC))
                << i;
        }
        rd->unlock();
        // Takes away both ends. The hole at index 0 does not shift the others; only the top of the
        // range comes down.
        const PxU32 gone[] = {0, 99};
        ps->releaseParticles(2, PxStrideIterator<const PxU32>(gone));
        rd = ps->lockParticleReadData();
        EXPECT_EQ(rd->numValidParticles, 18u);
        EXPECT_EQ(rd->validParticleRange, 37u); // highest remaining index is 36
        rd->unlock();
        (void)box;
        m_scene->release();
        m_scene = nullptr;
    }
}

TEST_F(ParticleTest, FluidLeavesOutParticlesBeyondItsCellRange)
{
    makeScene();
    PxParticleFluid* fluid = physics().createParticleFluid(8);
    ASSERT_NE(fluid, nullptr);
    // The neighbours start 0.05 apart, half the rest distance, so pressure has to separate them.
    // With gravity off, it is the fluid's own force that does it.
    fluid->setRestParticleDistance(0.1f);
    fluid->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    m_scene->addActor(*fluid);
    // Two close neighbours, and one so far out that its cell number is beyond any integer.
    const PxU32 idx[] = {0, 1, 2};
    const PxVec3 pos[] = {{0, 0, 0}, {0.05f, 0, 0}, {3e37f, 0, 0}};
    PxParticleCreationData data;
    data.numParticles = 3;
    data.indexBuffer = PxStrideIterator<const PxU32>(idx);
    data.positionBuffer = PxStrideIterator<const PxVec3>(pos);
    ASSERT_TRUE(fluid->createParticles(data));
    step(10);
    PxParticleReadData* rd = fluid->lockParticleReadData();
    EXPECT_GT((rd->positionBuffer[1] - rd->positionBuffer[0]).magnitude(), 0.05f); // pushed apart
    EXPECT_EQ(rd->positionBuffer[2].x, 3e37f);
    rd->unlock();
    // A particle that is not finite is refused whole.
    const PxU32 more[] = {3};
    // Index 3 is free and within the capacity of 8, so only the position can be the reason for the
    // refusal.
    const PxVec3 nan[] = {{std::numeric_limits<PxReal>::quiet_NaN(), 0, 0}};
    data.numParticles = 1;
    data.indexBuffer = PxStrideIterator<const PxU32>(more);
    data.positionBuffer = PxStrideIterator<const PxVec3>(nan);
    Sdk::get().errors.messages.clear();
    EXPECT_FALSE(fluid->createParticles(data));
    EXPECT_EQ(Sdk::get().errors.messages.size(), 1u);
}

// Particles packed into one cell (born at one point) cost each a bounded look at its neighbours,
// not every pair, and still push each other apart.
TEST_F(ParticleTest, FluidPackedIntoOneCellLooksAtBoundedNeighbours)
{
    makeScene();
    constexpr PxU32 n = 2000;
    PxParticleFluid* fluid = physics().createParticleFluid(n);
    ASSERT_NE(fluid, nullptr);
    fluid->setRestParticleDistance(0.1f);
    fluid->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    m_scene->addActor(*fluid);
    std::vector<PxU32> idx(n);
    std::vector<PxVec3> pos(n);
    for (PxU32 i = 0; i < n; ++i) {
        idx[i] = i;
        // Puts the particles in a row along x from 0.01 to just under 0.09. They are distinct, so
        // each pair has a direction to be pushed in, and the row is shorter than the 0.1 that the
        // last check demands.
        pos[i] = PxVec3(0.01f + 0.00004f * PxReal(i), 0.05f, 0.05f);
    }
    PxParticleCreationData data;
    data.numParticles = n;
    data.indexBuffer = PxStrideIterator<const PxU32>(idx.data());
    data.positionBuffer = PxStrideIterator<const PxVec3>(pos.data());
    ASSERT_TRUE(fluid->createParticles(data));
    // A single step, so the count read next belongs to the packed state, before the particles have
    // spread.
    step(1);
    EXPECT_GT(fluid->getLastNeighbourChecks(), 0u);
    // Each particle may look at no more than a fixed number of others, so the work grows with n
    // and not with its square; all pairs would be 1,999,000. The check above keeps a search that
    // looks at nobody from passing.
    EXPECT_LE(fluid->getLastNeighbourChecks(), PxU64(n) * PxParticleFluid::kMaxNeighbourChecks)
        << "every pair would be " << PxU64(n) * (n - 1) / 2;
    step(20);
    PxParticleReadData* rd = fluid->lockParticleReadData();
    EXPECT_GT((rd->positionBuffer[n - 1] - rd->positionBuffer[0]).magnitude(), 0.1f) << "spread apart";
    rd->unlock();
}

} // namespace
} // namespace pxtest
