#include "PhysicsTestWorld.h"

#include "platform/physics/PxCloth.h"
#include "platform/physics/PxParticleBase.h"

namespace pxtest {
namespace {

class ClothTest : public PhysicsTest {};

TEST_F(ClothTest, ClothPinnedAtTwoCornersHangs) {
    makeScene();
    constexpr int n = 10;
    constexpr PxReal spacing = 0.2f;
    std::vector<PxClothParticle> particles;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) particles.emplace_back(PxVec3(x * spacing, 0, z * spacing), 1.0f);
    particles[0].invWeight = 0;
    particles[n - 1].invWeight = 0;
    std::vector<PxU32> tris;
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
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
    fabric->release();
    cloth->setSolverFrequency(60);
    scene->addActor(*cloth);
    step(180);
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cloth->lockParticleData(), nullptr); // one lock at a time
    // The pinned corners stay; the free edge hangs below them, not much longer than the cloth.
    EXPECT_NEAR(data->particles[0].pos.y, 0, 1e-4f);
    EXPECT_NEAR(data->particles[n - 1].pos.x, (n - 1) * spacing, 1e-4f);
    EXPECT_EQ(data->particles[0].invWeight, 0.0f);
    const PxVec3 freeCorner = data->particles[n * n - 1].pos;
    EXPECT_LT(freeCorner.y, -1.2f);
    EXPECT_GT(freeCorner.y, -(n - 1) * spacing * 1.3f);
    data->unlock();
    // Writing through a lock moves particles; a zero weight pins.
    PxClothParticleData* w = cloth->lockParticleData(PxDataAccessFlag::eREADABLE | PxDataAccessFlag::eWRITABLE);
    w->particles[n * n - 1].invWeight = 0;
    w->particles[n * n - 1].pos = PxVec3(1, 0, 1);
    w->previousParticles[n * n - 1].pos = PxVec3(1, 0, 1);
    w->unlock();
    step(30);
    PxClothParticleData* r = cloth->lockParticleData();
    EXPECT_NEAR(r->particles[n * n - 1].pos.y, 0, 1e-4f);
    r->unlock();
    EXPECT_EQ(cloth->getNbParticles(), PxU32(n * n));
}

class ParticleTest : public PhysicsTest {};

TEST_F(ParticleTest, ParticlesFallAndComeToRestOnGround) {
    for (bool fluid : {false, true}) {
        makeScene();
        addGround();
        PxRigidDynamic* box = addBox({3, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
        PxParticleBase* ps = fluid ? static_cast<PxParticleBase*>(physics().createParticleFluid(100))
                                   : static_cast<PxParticleBase*>(physics().createParticleSystem(100));
        ASSERT_NE(ps, nullptr);
        ps->setRestOffset(0.05f);
        ps->setMaxMotionDistance(0.5f);
        ps->setParticleReadDataFlag(PxParticleReadDataFlag::eVELOCITY_BUFFER, true);
        scene->addActor(*ps);
        std::vector<PxU32> idx;
        std::vector<PxVec3> pos;
        for (PxU32 i = 0; i < 20; ++i) {
            idx.push_back(i * 2); // sparse indices
            pos.emplace_back((i % 5) * 0.3f, 2.0f + (i / 5) * 0.3f, 0);
        }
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
        for (PxU32 i = 0; i < rd->validParticleRange; ++i) {
            if (!(rd->flagsBuffer[i] & PxParticleFlag::eVALID)) continue;
            const bool onBox = i == 99;
            EXPECT_NEAR(rd->positionBuffer[i].y, onBox ? 1.05f : 0.05f, 0.03f) << "particle " << i << (fluid ? " fluid" : "");
            EXPECT_LT(rd->velocityBuffer[i].magnitude(), 0.2f) << i;
            EXPECT_TRUE(rd->flagsBuffer[i] & (onBox ? PxParticleFlag::eCOLLISION_WITH_DYNAMIC : PxParticleFlag::eCOLLISION_WITH_STATIC)) << i;
        }
        rd->unlock();
        const PxU32 gone[] = {0, 99};
        ps->releaseParticles(2, PxStrideIterator<const PxU32>(gone));
        rd = ps->lockParticleReadData();
        EXPECT_EQ(rd->numValidParticles, 18u);
        EXPECT_EQ(rd->validParticleRange, 37u); // highest remaining index is 36
        rd->unlock();
        (void)box;
        scene->release();
        scene = nullptr;
    }
}

} // namespace
} // namespace pxtest
