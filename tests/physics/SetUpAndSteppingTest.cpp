// Set-up, level rebuild and shutdown of the physics manager, and its fixed stepping.
#include "PhysicsTestSupport.h"

#include "platform/physics/PxController.h"
#include "platform/physics/PxTask.h"

#include "CountingNew.h"

#include <atomic>
#include <cstddef>
#include <thread>

using namespace phystest;
using px::PxVec3;

namespace {

struct Recorder
{
    void fetched()
    {
        ++count;
        thread = std::this_thread::get_id();
    }
    int count = 0;
    std::thread::id thread;
};

// Counts its runs; the first run waits while the gate is shut.
struct CountingTask : px::PxBaseTask
{
    void run() override
    {
        while (gateShut)
            std::this_thread::yield();
        ++runs;
    }
    const char* getName() const override { return "counting"; }
    void release() override {}
    std::atomic<bool> gateShut{false};
    std::atomic<int> runs{0};
};

} // namespace

TEST_F(PhysicsManagerTest, StartsWithTheWorldValuesAndThreeDefaultMaterials)
{
    PhysicsManager before;
    EXPECT_EQ(before.getGravity(), irr::core::vector3df(0, -55, 0));

    start();
    px::PxPhysics* physics = m_physics->getPhysics();
    ASSERT_NE(physics, nullptr);
    EXPECT_FLOAT_EQ(physics->getTolerancesScale().length, 5.0f);
    EXPECT_FLOAT_EQ(physics->getTolerancesScale().mass, 5000.0f);
    EXPECT_FLOAT_EQ(physics->getTolerancesScale().speed, 55.0f);
    EXPECT_EQ(m_physics->getGravity(), irr::core::vector3df(0, -55, 0));
    EXPECT_TRUE(m_physics->getScene()->getFlags().isSet(px::PxSceneFlag::eENABLE_CCD));
    EXPECT_EQ(m_physics->getScene()->getDesc().dynamicTreeRebuildRateHint, 1000u);
    EXPECT_EQ(m_physics->getScene()->getDesc().nbContactDataBlocks, 1024u);
    EXPECT_NE(m_physics->getControllerManager(), nullptr);
    EXPECT_NE(m_physics->getCooking(), nullptr);

    const float expected[3][3] = {{0.5f, 0.5f, 0.1f}, {0, 0, 0}, {8000, 8000, 0}};
    for (int i = 0; i < 3; ++i) {
        px::PxMaterial* m = m_physics->getDefaultMaterial(i);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_FLOAT_EQ(m->getStaticFriction(), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(m->getDynamicFriction(), expected[i][1]) << i;
        EXPECT_FLOAT_EQ(m->getRestitution(), expected[i][2]) << i;
    }

    m_physics->setGravity({0, -10, 0});
    EXPECT_EQ(m_physics->getGravity(), irr::core::vector3df(0, -10, 0));
}

TEST_F(PhysicsManagerTest, TheProductionDispatcherHasTwoWorkers)
{
    start(PhysicsManager::DispatcherThreads);
    ASSERT_NE(m_physics->getDispatcher(), nullptr);
    EXPECT_EQ(m_physics->getDispatcher()->getWorkerCount(), 2u);
}

// A worker's queue takes the steps' tasks frame after frame without allocating, once it has
// held as many as wait at one time.
TEST(PxDispatcherTest, AStreamOfTasksAllocatesNothingOnceTheQueueHasGrown)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    constexpr int kBurst = 200;
    px::PxDefaultCpuDispatcher* dispatcher = px::PxDefaultCpuDispatcherCreate(1);
    CountingTask task;
    int submitted = 0;
    const auto burst = [&] {
        for (int i = 0; i < kBurst; ++i, ++submitted)
            dispatcher->submitTask(task);
    };
    const auto drained = [&] {
        while (task.runs < submitted)
            std::this_thread::yield();
    };
    // The worker is held in the first task while the rest of the burst queues behind it.
    task.gateShut = true;
    burst();
    task.gateShut = false;
    drained();
    const std::size_t before = countedAllocations();
    for (int round = 0; round < 4; ++round) {
        burst();
        drained();
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_EQ(task.runs, 5 * kBurst);
    dispatcher->release();
}

TEST_F(PhysicsManagerTest, InitTwiceKeepsOneSetAndShutdownIsRepeatable)
{
    start();
    ASSERT_TRUE(m_physics->init()); // the layer allows one foundation: the first set must be gone
    EXPECT_NE(m_physics->getScene(), nullptr);
    m_physics->shutdown();
    m_physics->shutdown();
    EXPECT_EQ(m_physics->getScene(), nullptr);
    EXPECT_EQ(m_physics->getGravity(), irr::core::vector3df(0, -55, 0));
    ASSERT_TRUE(m_physics->init());
}

TEST_F(PhysicsManagerTest, ALevelUnloadBringsAFreshSceneUnlessTheGameQuits)
{
    start();
    addBall(PxVec3(0, 5, 0));
    px::PxScene* old = m_physics->getScene();
    ASSERT_EQ(old->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    warmUp();
    tick(1);
    EXPECT_EQ(m_physics->getTickCounter(), 3);

    bool quitting = true;
    physicsServices().isQuitting = [&] { return quitting; };
    m_physics->onLevelUnloaded();
    EXPECT_EQ(m_physics->getScene(), old);
    EXPECT_EQ(m_physics->getTickCounter(), 3);

    quitting = false;
    m_physics->onLevelUnloaded();
    ASSERT_NE(m_physics->getScene(), nullptr);
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    EXPECT_NE(m_physics->getControllerManager(), nullptr);
    // The next level again runs no step in its first two ticks.
    EXPECT_EQ(m_physics->getTickCounter(), 0);
    m_physics->accumulateStep(3 * step());
    EXPECT_EQ(m_physics->getPendingSteps(), 0);
}

// Frame times in steps, tick by tick from a load: the steps each tick runs and the time left.
TEST_F(PhysicsManagerTest, StepAccountingAtDifferentFrameTimes)
{
    struct Case
    {
        const char* name;
        std::vector<float> frames; // frame times, in steps
        std::vector<int> steps;    // steps due at each tick
        float leftOver;            // accumulator after the last tick, in steps
    };
    const Case cases[] = {
        {"60 fps", {1, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, 0.0f},
        {"30 fps", {2, 2, 2, 2}, {0, 0, 2, 2}, 0.0f},
        {"144 fps", {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f}, {0, 0, 0, 0, 1, 0, 1}, 0.0f},
        {"five steps over a small backlog", {1, 1, 0.3f, 5}, {0, 0, 0, 5}, 0.3f},
        {"catch-up limit", {1, 1, 12.5f}, {0, 0, 10}, 2.5f},
        {"backlog over the limit is dropped", {1, 1, 12.5f, 0.5f}, {0, 0, 10, 0}, 0.5f},
        {"a long load runs nothing", {40, 40, 1}, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        start();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            m_physics->accumulateStep(c.frames[i] * step());
            EXPECT_EQ(m_physics->getPendingSteps(), c.steps[i]) << c.name << ", tick " << i + 1;
            m_physics->beginSimulation();
            m_physics->fetchSimulation(true);
            if (c.steps[i] > 0)
                EXPECT_EQ(m_physics->getStatistics().size(), std::size_t(c.steps[i])) << c.name << ", tick " << i + 1;
        }
        EXPECT_NEAR(m_physics->getAccumulator(), c.leftOver * step(), 1e-4f) << c.name;
        m_physics.reset();
    }
}

TEST_F(PhysicsManagerTest, AChainOfStepsSignalsOnceAndFetchTellsTheCharactersOnTheMainThread)
{
    start();
    Recorder recorder;
    m_physics->simulationFetched.addHandler(&recorder, &Recorder::fetched);
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 100, 0));
    warmUp();
    recorder.count = 0;
    // A step runs at the end of every tick, the first two included.
    EXPECT_NEAR(ball->getLinearVelocity().y, -55.0f * 2 * step(), 0.05f);

    m_physics->accumulateStep(5.5f * step());
    m_physics->beginSimulation();
    EXPECT_FALSE(m_physics->isSimulating());
    m_physics->fetchSimulation(true);
    EXPECT_EQ(recorder.count, 1);
    EXPECT_EQ(m_physics->getStatistics().size(), 5u);
    // Five steps of falling from rest: v = g t.
    EXPECT_NEAR(ball->getLinearVelocity().y, -55.0f * 7 * step(), 0.05f);
    // Nothing more is fetched until a new chain starts.
    m_physics->fetchSimulation(true);
    EXPECT_EQ(recorder.count, 1);
}

TEST_F(PhysicsManagerTest, AThreadedChainGivesTheSameWorldAsTheSameStepsOnOneThread)
{
    auto run = [this](int threads, PxVec3& position, Recorder& recorder) {
        start(threads);
        m_physics->simulationFetched.addHandler(&recorder, &Recorder::fetched);
        addGround();
        std::vector<px::PxRigidDynamic*> balls;
        for (int i = 0; i < 20; ++i)
            balls.push_back(addBall(PxVec3(float(i % 5) * 1.2f, 1.0f + float(i) * 1.1f, float(i / 5) * 1.2f)));
        warmUp();
        for (int frame = 0; frame < 30; ++frame) {
            m_physics->accumulateStep(3.0f * step());
            m_physics->beginSimulation();
            // The main thread goes on while the chain runs; the fetch waits for its end.
            m_physics->fetchSimulation(true);
            EXPECT_FALSE(m_physics->isSimulating());
            EXPECT_EQ(m_physics->getStatistics().size(), 3u);
        }
        position = balls.back()->getGlobalPose().p;
        m_physics.reset();
    };
    PxVec3 threaded, serial;
    Recorder threadedRecorder, serialRecorder;
    run(2, threaded, threadedRecorder);
    run(0, serial, serialRecorder);
    EXPECT_EQ(threadedRecorder.thread, std::this_thread::get_id());
    EXPECT_EQ(threadedRecorder.count, serialRecorder.count);
    EXPECT_NEAR(threaded.x, serial.x, 1e-4f);
    EXPECT_NEAR(threaded.y, serial.y, 1e-4f);
    EXPECT_NEAR(threaded.z, serial.z, 1e-4f);
    EXPECT_LT(serial.y, 20.0f);
}

TEST_F(PhysicsManagerTest, ShutdownDuringAChainWaitsForItAndFetchesIt)
{
    for (int round = 0; round < 20; ++round) {
        start(2);
        addGround();
        for (int i = 0; i < 50; ++i)
            addBall(PxVec3(float(i % 7), 1.0f + float(i), float(i / 7)));
        warmUp();
        m_physics->accumulateStep(10.0f * step());
        m_physics->beginSimulation();
        // Straight into shutdown while the chain runs.
        m_physics->shutdown();
        EXPECT_FALSE(m_physics->isSimulating());
        EXPECT_EQ(m_physics->getScene(), nullptr);
        m_physics.reset();
    }
}

TEST_F(PhysicsManagerTest, ALevelUnloadDuringAChainWaitsForIt)
{
    start(2);
    for (int i = 0; i < 30; ++i)
        addBall(PxVec3(0, float(i) * 2.0f, 0));
    warmUp();
    m_physics->accumulateStep(10.0f * step());
    m_physics->beginSimulation();
    m_physics->onLevelUnloaded();
    EXPECT_FALSE(m_physics->isSimulating());
    ASSERT_NE(m_physics->getScene(), nullptr);
    tick(1);
    tick(1);
    tick(1);
    EXPECT_EQ(m_physics->getStatistics().size(), 1u);
}

TEST_F(PhysicsManagerTest, ARestartFinishesAChainLeftRunning)
{
    start(2);
    for (int i = 0; i < 30; ++i)
        addBall(PxVec3(0, float(i) * 2.0f, 0));
    warmUp();
    m_physics->accumulateStep(6.0f * step());
    m_physics->beginSimulation();
    // The restart path calls this on the main thread while the chain may still run.
    m_physics->finishSimulation();
    m_physics->fetchSimulation(true);
    EXPECT_FALSE(m_physics->isSimulating());
    EXPECT_EQ(m_physics->getStatistics().size(), 6u);
}

TEST_F(PhysicsManagerTest, QueuedForcesFollowTheTicksAndSkipWhatCannotMove)
{
    start();
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 50, 0));
    m_physics->setGravity({0, 0, 0});

    // Per-step forces queued in the first two ticks are dropped.
    m_physics->queueForce(PxVec3(100, 0, 0), px::PxForceMode::eFORCE, ball, true);
    m_physics->accumulateStep(step());
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
    m_physics->beginSimulation();
    m_physics->fetchSimulation(true);
    m_physics->accumulateStep(step());
    m_physics->beginSimulation();
    m_physics->fetchSimulation(true);
    EXPECT_FLOAT_EQ(ball->getLinearVelocity().x, 0.0f);

    // Zero velocity changes and zero torques are never queued; a kinematic body takes none.
    m_physics->queueForce(PxVec3(0, 0, 0), px::PxForceMode::eVELOCITY_CHANGE, ball, false);
    m_physics->queueTorque(PxVec3(0, 0, 0), px::PxForceMode::eIMPULSE, ball, false);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
    px::PxRigidActor* kinematic =
        m_physics->createActor(px::PxTransform(PxVec3(5, 0, 0)), px::PxTransform(), 1, 1, 0, 0.5f, false, true);
    m_physics->queueForce(PxVec3(1, 0, 0), px::PxForceMode::eIMPULSE, kinematic, false);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);

    // A one-shot velocity change acts once; a per-step one at every step of the chain.
    m_physics->queueForce(PxVec3(1, 0, 0), px::PxForceMode::eVELOCITY_CHANGE, ball, false);
    m_physics->queueForce(PxVec3(0, 0, 2), px::PxForceMode::eVELOCITY_CHANGE, ball, true);
    tick(3.2f);
    EXPECT_NEAR(ball->getLinearVelocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(ball->getLinearVelocity().z, 6.0f, 1e-4f);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);

    // Gameplay that does not run queues nothing.
    physicsServices().canGameplayUpdate = [] { return false; };
    m_physics->queueForce(PxVec3(1, 0, 0), px::PxForceMode::eIMPULSE, ball, false);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
}

TEST_F(PhysicsManagerTest, AReleasedActorTakesItsQueuedForcesWithIt)
{
    start();
    warmUp();
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 50, 0));
    m_physics->queueForce(PxVec3(1, 0, 0), px::PxForceMode::eIMPULSE, ball, true);
    m_physics->queueTorque(PxVec3(1, 0, 0), px::PxForceMode::eIMPULSE, ball, false);
    m_physics->releaseActor(ball);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
    tick(1); // would touch the freed body
}

TEST_F(PhysicsManagerTest, DeferredReleasesClearUserDataAtOnceAndReleaseAfterTheFetch)
{
    start();
    warmUp();
    PhysicsUserData* record = nullptr;
    makeObject(2013, &record);
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 5, 0));
    own(ball, record);
    px::PxShape* shape = ball->shapes()[0];

    m_physics->releaseActor(ball, false, true);
    m_physics->releaseActor(ball, false, true);
    // Nothing reaches the owner through the body from the moment it is given up.
    EXPECT_EQ(ball->userData, nullptr);
    EXPECT_EQ(shape->userData, nullptr);
    EXPECT_EQ(PhysicsManager::getPhysicsObject(ball), nullptr);
    EXPECT_EQ(m_physics->getDeferredCount(), 1u);
    // With no step running it is out of the scene at once; it is freed after the fetch.
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    EXPECT_EQ(ball->getScene(), nullptr);

    tick(1);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

TEST_F(PhysicsManagerTest, ADeferredReleaseDuringAChainLeavesTheSceneAtTheFetch)
{
    start(2);
    addGround();
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 5, 0));
    warmUp();
    m_physics->accumulateStep(3.0f * step());
    m_physics->beginSimulation();
    // The running step owns the scene: the body stays listed until the chain is fetched.
    m_physics->releaseActor(ball, false, true);
    EXPECT_EQ(m_physics->getDeferredCount(), 1u);
    m_physics->fetchSimulation(true);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

// A body rebuilt where its old one was given up (a class reloaded in place): the old body,
// kinematic and still waiting to be freed, must not push the new one out of the world.
TEST_F(PhysicsManagerTest, ABodyRebuiltInPlaceOfADeferredOneStaysWhereItIs)
{
    start();
    addGround();
    warmUp();
    for (const bool kinematic : {true, false}) {
        const PxVec3 at(kinematic ? 0.0f : 5.0f, 0.5f, 0.0f);
        px::PxRigidDynamic* old = addBall(at);
        old->setRigidBodyFlag(px::PxRigidBodyFlag::eKINEMATIC, kinematic);
        m_physics->releaseActor(old, false, true);
        px::PxRigidDynamic* fresh = addBall(at);
        for (int i = 0; i < 10; ++i)
            tick(1);
        EXPECT_LT((fresh->getGlobalPose().p - at).magnitude(), 0.05f) << (kinematic ? "kinematic" : "dynamic");
        EXPECT_LT(fresh->getLinearVelocity().magnitude(), 1.0f) << (kinematic ? "kinematic" : "dynamic");
        m_physics->releaseActor(fresh);
    }
}

TEST_F(PhysicsManagerTest, ControllersAndShapesAreReleasedTheSameWay)
{
    start();
    warmUp();
    PhysicsUserData* record = nullptr;
    makeObject(2030, &record);
    px::PxController* controller = m_physics->createController(record, {0, 5, 0}, {1, 2, 1}, 1);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getUserData(), record);
    EXPECT_EQ(m_physics->createController(record, {0, 5, 0}, {1, 2, 1}, 7), nullptr);

    // The owner hangs its record on the controller's actor and shape too.
    px::PxRigidDynamic* controllerActor = controller->getActor();
    ASSERT_NE(controllerActor, nullptr);
    controllerActor->userData = record;
    for (px::PxShape* s : controllerActor->shapes())
        s->userData = record;

    px::PxRigidDynamic* ball = addBall(PxVec3(10, 5, 0));
    ball->createShape(px::PxSphereGeometry(0.2f), *m_physics->getDefaultMaterial(0));
    px::PxShape* extra = ball->shapes()[1];
    extra->userData = record;

    m_physics->releaseController(controller, false, true);
    m_physics->detachShape(extra, false, true);
    EXPECT_EQ(controller->getUserData(), nullptr);
    EXPECT_EQ(controllerActor->userData, nullptr);
    for (px::PxShape* s : controllerActor->shapes())
        EXPECT_EQ(s->userData, nullptr) << "a hit on the going controller's shape must not reach its owner";
    EXPECT_EQ(extra->userData, nullptr);
    EXPECT_EQ(m_physics->getDeferredCount(), 2u);
    tick(1);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    EXPECT_EQ(m_physics->getControllerManager()->getNbControllers(), 0u);
    EXPECT_EQ(ball->getNbShapes(), 1u);
}

TEST_F(PhysicsManagerTest, AForcedReleaseOfADeferredActorReleasesItOnce)
{
    start();
    warmUp();
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 5, 0));
    ball->createShape(px::PxSphereGeometry(0.2f), *m_physics->getDefaultMaterial(0));
    m_physics->detachShape(ball->shapes()[1], false, true);
    m_physics->releaseActor(ball, false, true);
    EXPECT_EQ(m_physics->getDeferredCount(), 2u);
    // The later forced release takes the actor and its listed shape off the lists; the flush
    // must not release them again.
    m_physics->releaseActor(ball, true);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    tick(1);
}

TEST_F(PhysicsManagerTest, AForcedReleaseDuringAChainWaitsForIt)
{
    start(2);
    addGround();
    std::vector<px::PxRigidDynamic*> balls;
    for (int i = 0; i < 40; ++i)
        balls.push_back(addBall(PxVec3(float(i % 6), 1.0f + float(i), float(i / 6))));
    warmUp();
    m_physics->accumulateStep(10.0f * step());
    m_physics->beginSimulation();
    m_physics->releaseActor(balls.back(), true);
    EXPECT_FALSE(m_physics->isSimulating());
    EXPECT_EQ(m_physics->getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 39u);
    m_physics->fetchSimulation(true);
    EXPECT_EQ(m_physics->getStatistics().size(), 10u);
}
