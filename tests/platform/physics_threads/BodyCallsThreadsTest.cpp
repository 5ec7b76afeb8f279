// Game code moves kinematic bodies, sets velocities and reads poses and the statistics while a
// step runs on a worker, as the frame does between starting a step and fetching it. Every such
// call waits for the step; built with GAME_SANITIZER=thread, this test shows one that does not.
#include "../physics/PhysicsTestWorld.h"

#include <vector>

namespace {

using namespace pxtest;

TEST_F(PhysicsTest, BodyCallsDuringAStepOnAWorkerWaitForIt)
{
    PxDefaultCpuDispatcher* workers = PxDefaultCpuDispatcherCreate(1);
    ASSERT_NE(workers, nullptr);
    makeScene(nullptr, nullptr, workers);
    addGround();

    PxRigidDynamic* mover = addBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    std::vector<PxRigidDynamic*> crates;
    for (int i = 0; i < 4; ++i)
        crates.push_back(addBox({float(i) * 2.f + 2.f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}));

    constexpr int kSteps = 30;
    PxSimulationStatistics stats;
    for (int step = 0; step < kSteps; ++step) {
        m_scene->simulate(1.0f / 60.0f);
        // The step's preStep reads the target and clamps the spin while these run.
        mover->setKinematicTarget(PxTransform(PxVec3(0.05f * float(step + 1), 0.5f, 0)));
        for (PxRigidDynamic* crate : crates) {
            crate->setLinearVelocity(PxVec3(0, 0, 1.f));
            crate->setAngularVelocity(PxVec3(0, 20.f, 0));
            EXPECT_TRUE(crate->getGlobalPose().isValid());
        }
        m_scene->getSimulationStatistics(stats);
        ASSERT_TRUE(m_scene->fetchResults(true));
    }
    // A call may land before its step starts or after it ends, never inside it: one more step
    // settles the last target whichever it was.
    step();
    m_scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 5u);
    EXPECT_NEAR(mover->getGlobalPose().p.x, 0.05f * kSteps, 1e-4f);

    m_scene->release();
    m_scene = nullptr;
    workers->release();
}

} // namespace
