/*
 * Tests a particle node whose particles are moved by the physics engine while the node keeps a
 * parallel array of records. A test queues records on an emitter, and doPhysicsParticleSystem,
 * called with a time in milliseconds, hands them to the physics system and copies simulated state
 * back. Between those calls tick runs the simulation, so the records show the results of a tick
 * only after the next node update. The checks compare both sides by index, because record i and
 * physics particle i must stay the same particle through births and deaths. The manager is
 * registered globally, so it has to be in place before a system is made.
 */
#include "ParticleNodeFixture.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxParticleBase.h"
#include "visuals/ParticleAffectors.h"

#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace irr;
using core::vector3df;
using namespace particletest;

namespace {

// A flat grid of cells × cells squares of the given size centred on the origin at height 0.
scene::SMesh* makeGround(int cells, f32 size)
{
    // The caller owns the returned mesh and must drop it. Vertex indices are 16 bit, so cells may
    // be at most 255, which gives 256 × 256 = 65536 vertices.
    auto* buffer = new scene::SMeshBuffer;
    const f32 half = cells * size * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            buffer->Vertices.push_back(
                video::S3DVertex(x * size - half, 0.0f, z * size - half, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Vertices lie row by row with cells + 1 per row, so a + cells + 1 is the same corner
            // one row further along z. With 20 cells, the square at x = 3, z = 2 has a = 45, b =
            // 46, c = 66 and d = 67.
            const u16 a = static_cast<u16>(z * (cells + 1) + x);
            const u16 b = static_cast<u16>(a + 1);
            const u16 c = static_cast<u16>(a + cells + 1);
            const u16 d = static_cast<u16>(c + 1);
            // Both triangles share the edge b-c and have the same winding, so their (v1 - v0) ×
            // (v2 - v0) normals point up, like the vertex normals.
            for (u16 i : {a, c, b, b, c, d})
                buffer->Indices.push_back(i);
        }
    // The buffer's box must be right before the mesh's, which is built from the boxes of its
    // buffers.
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    // The mesh took its own reference when the buffer was added; this releases the one from new.
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

class ParticlePhysicsTest : public ParticleNodeTest
{
protected:
    void SetUp() override
    {
        ParticleNodeTest::SetUp();
        globalPhysicsStep = 0.0167f;
        m_physics = std::make_unique<PhysicsManager>();
        // A failure here ends SetUp early and skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_physics->init());
        setObjectPhysicsManager(m_physics.get());
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        // Nodes release their physics particles while the manager still exists.
        smgr()->getRootSceneNode()->removeAll();
        // The global pointer is cleared before the manager is destroyed, so it never points at a
        // dead object.
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        ParticleNodeTest::TearDown();
    }
    void tick()
    {
        // The fetch completes the step begun just before it, so tests can read and move particles
        // between ticks.
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
    }
    void addMeshGround()
    {
        scene::SMesh* ground = makeGround(20, 2.0f);
        px::PxRigidActor* actor =
            m_physics->createTriangleMeshActor(px::PxTransform(), ground, {1, 1, 1}, 1, 0, 0.5f, true);
        ground->drop();
        ASSERT_NE(actor, nullptr);
        m_physics->setActorFilterData(actor, 2, 397); // static level geometry
    }
    System makePhysicsSystem(bool fluid = false)
    {
        // The result is not checked here, since one test needs creation to fail. Other tests find
        // out through usesPhysics or the physics pointer.
        System s = makeSystem(1);
        s.node->createPhysicsParticles(0.1f, 0.0f, 0.0f, 0.5f, 1.0f, 60.0f, 45.0f, fluid);
        return s;
    }
    // The physics particle's position and velocity; false when the index is not valid.
    static bool physicsParticle(px::PxParticleBase* system, u32 index, vector3df& position, vector3df& velocity)
    {
        px::PxParticleReadData* data = system->lockParticleReadData();
        if (!data)
            return false;
        // The valid range is only an upper bound: slots below it can be empty, so the flag of the
        // slot must be tested too. On false, position and velocity stay untouched.
        const bool valid = index < data->validParticleRange && (data->flagsBuffer[index] & px::PxParticleFlag::eVALID);
        if (valid) {
            const px::PxVec3 p = data->positionBuffer[index];
            const px::PxVec3 v = data->velocityBuffer[index];
            position.set(p.x, p.y, p.z);
            velocity.set(v.x, v.y, v.z);
        }
        // The values are copied out before this, as the buffers may be read only while locked.
        data->unlock();
        return valid;
    }

    std::unique_ptr<PhysicsManager> m_physics;
};

} // namespace

TEST_F(ParticlePhysicsTest, TheSystemIsAFluidOnlyWhenAskedAndTakesViscosityAndStiffnessByName)
{
    for (bool fluid : {false, true}) {
        SCOPED_TRACE(fluid);
        System s = makePhysicsSystem(fluid);
        ASSERT_TRUE(s.node->usesPhysics());
        px::PxParticleBase* system = s.node->getPhysicsParticles();
        ASSERT_NE(system, nullptr);
        // The base pointer has the same static type in both cases, so the cast at run time tells a
        // fluid from plain particles.
        auto* asFluid = dynamic_cast<px::PxParticleFluid*>(system);
        ASSERT_EQ(asFluid != nullptr, fluid);
        if (asFluid) {
            EXPECT_EQ(asFluid->getViscosity(), 60.0f);
            EXPECT_EQ(asFluid->getStiffness(), 45.0f);
        }
        // Gravity comes from the physics system, not from an affector.
        EXPECT_FALSE(system->getActorFlags().isSet(px::PxActorFlag::eDISABLE_GRAVITY));
        auto* gravity = new ParticleGravityAffector(vector3df(0, -1, 0), 0);
        s.node->addAffector(gravity);
        gravity->drop();
        EXPECT_TRUE(s.node->getAffectors().empty());
        s.object->remove(); // releases the physics system
    }
}

TEST_F(ParticlePhysicsTest, WithoutAManagerOrOutsideARunTheNodeKeepsItsOwnUpdate)
{
    setObjectPhysicsManager(nullptr);
    System failed = makePhysicsSystem();
    EXPECT_FALSE(failed.node->usesPhysics());
    EXPECT_EQ(failed.node->getPhysicsParticles(), nullptr);
    failed.node->createPhysicsParticles(0.1f, 0, 0, 0.5f, 1, 0, 0, false); // logs no second line
    EXPECT_FALSE(failed.node->usesPhysics());

    // With the manager back, the inactive run is the only thing left that can prevent physics.
    setObjectPhysicsManager(m_physics.get());
    runState().runtimeActive = false;
    System baking = makePhysicsSystem();
    EXPECT_FALSE(baking.node->usesPhysics());
    EXPECT_EQ(baking.node->getPhysicsParticles(), nullptr);
}

TEST_F(ParticlePhysicsTest, NewRecordsAreHandedOverInPlaceInUnitsPerSecond)
{
    System s = makePhysicsSystem();
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    s.object->setPosition(vector3df(0, 0, 10));
    // Parent first: the node's absolute position is computed from its parent's.
    s.object->updateAbsolutePosition();
    s.node->updateAbsolutePosition();
    s.node->doPhysicsParticleSystem(1000); // starts the clock
    EXPECT_EQ(emitter->calls, 0u);
    for (u32 i = 0; i < 3; ++i)
        emitter->queued.push_back(
            record(vector3df(static_cast<f32>(i), 5, 0), vector3df(0.001f * static_cast<f32>(i + 1), 0, 0), 0, 100000));
    // The interval is 1016 - 1000 = 16 ms. No tick follows, so the physics particles still hold
    // exactly what was handed over: velocities of 0.001, 0.002 and 0.003 per ms become 1, 2 and 3
    // per second.
    s.node->doPhysicsParticleSystem(1016);
    EXPECT_EQ(emitter->lastInterval, 16u);
    const auto& ps = s.node->getParticles();
    ASSERT_EQ(ps.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        vector3df position, velocity;
        ASSERT_TRUE(physicsParticle(s.node->getPhysicsParticles(), i, position, velocity));
        EXPECT_EQ(position, vector3df(static_cast<f32>(i), 5, 10)); // moved into the world
        EXPECT_NEAR(velocity.X, static_cast<f32>(i + 1), 1e-4f);    // per ms to per s
        EXPECT_EQ(ps[i].velocity, velocity);
    }
}

// Particles fall onto a mesh ground and rest on it; the dead ones leave the physics system so
// that record i and physics particle i stay the same particle, moving on as they were.
TEST_F(ParticlePhysicsTest, ParticlesFallRestAndDieIndexAligned)
{
    addMeshGround();
    System s = makePhysicsSystem();
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    u32 now = 1000;
    s.node->doPhysicsParticleSystem(now);
    // Record 0 dies first; records 1 and 2 fall from different heights.
    emitter->queued = {record(vector3df(0, 1, 0), vector3df(), 0, 1500),
                       record(vector3df(1, 3, 0), vector3df(), 0, 100000),
                       record(vector3df(2, 8, 0), vector3df(), 0, 100000)};
    // The clock reaches 1000 + 24 × 17 = 1408, still short of record 0's end at 1500.
    for (int frame = 0; frame < 24; ++frame) {
        now += 17;
        s.node->doPhysicsParticleSystem(now);
        tick();
    }
    ASSERT_EQ(s.node->getParticles().size(), 3u);
    vector3df position, fallingVelocity;
    ASSERT_TRUE(physicsParticle(s.node->getPhysicsParticles(), 2, position, fallingVelocity));
    // All records are born at rest, so a clear falling speed is needed here for the later check to
    // tell a kept velocity from one reset to the birth value.
    ASSERT_LT(fallingVelocity.Y, -1.0f); // still falling

    now = 1501; // record 0 dies: the last record (the falling one) takes its slot
    s.node->doPhysicsParticleSystem(now);
    const auto& ps = s.node->getParticles();
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].position.X, 2.0f);
    vector3df moved, movedVelocity;
    // No tick ran since the last reading, so the particle in slot 0 must match what slot 2 held
    // before.
    ASSERT_TRUE(physicsParticle(s.node->getPhysicsParticles(), 0, moved, movedVelocity));
    EXPECT_EQ(moved, ps[0].position);
    EXPECT_NEAR(movedVelocity.Y, fallingVelocity.Y, 1e-3f); // not its birth velocity
    EXPECT_FALSE(physicsParticle(s.node->getPhysicsParticles(), 2, position, fallingVelocity));

    for (int frame = 0; frame < 150; ++frame) {
        now += 17;
        s.node->doPhysicsParticleSystem(now);
        tick();
    }
    // One more update without a tick copies the last simulated state into the records, which lets
    // the positions be compared exactly.
    s.node->doPhysicsParticleSystem(now + 17);
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        vector3df p, v;
        ASSERT_TRUE(physicsParticle(s.node->getPhysicsParticles(), i, p, v));
        EXPECT_EQ(ps[i].position, p);
        EXPECT_NEAR(p.Y, 0.0f, 0.2f); // resting on the ground
        EXPECT_NEAR(v.getLength(), 0.0f, 0.5f);
    }
    // The x values identify the particles: the one moved into slot 0 started at 2, the one in slot
    // 1 at 1.
    EXPECT_NEAR(ps[0].position.X, 2.0f, 0.1f);
    EXPECT_NEAR(ps[1].position.X, 1.0f, 0.1f);
    EXPECT_TRUE(s.node->getBoundingBox().isPointInside(ps[1].position));
}

// Particles at rest on level geometry skip the contact query; one that is put elsewhere must
// fall again, not hang where it was put.
TEST_F(ParticlePhysicsTest, ARestingParticleThatIsMovedFallsAgain)
{
    addMeshGround();
    System s = makePhysicsSystem();
    QueuedEmitter* emitter = giveQueuedEmitter(s.node);
    u32 now = 1000;
    s.node->doPhysicsParticleSystem(now);
    emitter->queued = {record(vector3df(0, 0.5f, 0), vector3df(), 0, 100000)};
    for (int frame = 0; frame < 90; ++frame) {
        now += 17;
        s.node->doPhysicsParticleSystem(now);
        tick();
    }
    px::PxParticleBase* system = s.node->getPhysicsParticles();
    vector3df p, v;
    ASSERT_TRUE(physicsParticle(system, 0, p, v));
    // It must really be at rest before it is lifted, and it rests slightly above the ground, not
    // at 0.
    ASSERT_NEAR(p.Y, 0.05f, 0.03f);
    const px::PxU32 index = 0;
    const px::PxVec3 lifted(0, 3, 0);
    // Only the position is written. The iterators point at the two locals, which hold one element
    // each, matching the count of 1.
    system->setPositions(1, px::PxStrideIterator<const px::PxU32>(&index),
                         px::PxStrideIterator<const px::PxVec3>(&lifted));
    // Ten steps make 0.167 s. At 9.81 units per second squared that gives a speed of about 1.6 and
    // a drop of about 0.15, enough to pass both limits below.
    for (int frame = 0; frame < 10; ++frame)
        tick();
    ASSERT_TRUE(physicsParticle(system, 0, p, v));
    EXPECT_LT(p.Y, 2.9f);
    EXPECT_LT(v.Y, -1.0f);
}
