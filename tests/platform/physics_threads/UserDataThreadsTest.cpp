// The user data of actors and shapes is read by the pair filter on the stepping thread while
// the main thread lets objects go. Built with GAME_SANITIZER=thread, this test shows any
// access to it that is not synchronised (build test_platform_physics_threads alone there).
#include "../physics/PhysicsTestWorld.h"

#include "platform/physics/PxFiltering.h"

#include <atomic>
#include <vector>

namespace {

using namespace pxtest;

PxFilterFlags askEveryPair(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                           PxPairFlags& flags, const void*, PxU32)
{
    flags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eCALLBACK;
}

// Reads the owners of both sides of each new pair, as the game's filter does.
struct OwnerReadingFilter : PxSimulationFilterCallback
{
    PxFilterFlags pairFound(PxU32, PxFilterObjectAttributes, PxFilterData, const PxActor* a0, const PxShape* s0,
                            PxFilterObjectAttributes, PxFilterData, const PxActor* a1, const PxShape* s1,
                            PxPairFlags&) override
    {
        ++pairs;
        if (a0->userData && a1->userData && s0->userData && s1->userData)
            ++owned;
        return PxFilterFlags();
    }
    std::atomic<int> pairs{0};
    std::atomic<int> owned{0};
};

TEST_F(PhysicsTest, PairsFormOnTheStepThreadWhileOwnersLetGoOfTheirObjects)
{
    PxDefaultCpuDispatcher* workers = PxDefaultCpuDispatcherCreate(1);
    ASSERT_NE(workers, nullptr);
    ASSERT_EQ(workers->getWorkerCount(), 1u);
    OwnerReadingFilter filter;
    PxSceneDesc desc(physics().getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = askEveryPair;
    desc.filterCallback = &filter;
    desc.cpuDispatcher = workers;
    m_scene = physics().createScene(desc);
    ASSERT_NE(m_scene, nullptr);

    static int owner = 0;
    PxRigidStatic* ground = addStaticBox({0, -0.5f, 0}, {50, 0.5f, 50});
    ground->userData = &owner;
    for (PxShape* shape : ground->shapes())
        shape->userData = &owner;

    constexpr int kRounds = 40;
    constexpr int kBoxes = 16;
    auto own = [](PxRigidActor* actor, void* owner) {
        actor->userData = owner;
        for (PxShape* shape : actor->shapes())
            shape->userData = owner;
    };
    for (int round = 0; round < kRounds; ++round) {
        // New boxes just above the ground, falling fast: they meet it during the next steps,
        // on the stepping thread (added, they touch nothing yet).
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < kBoxes; ++i) {
            PxRigidDynamic* box =
                addBox({float(i % 4) * 3.f - 4.5f, 0.6f, float(i / 4) * 3.f - 4.5f}, {0.5f, 0.5f, 0.5f});
            box->setLinearVelocity(PxVec3(0, -60.f, 0));
            own(box, &owner);
            boxes.push_back(box);
        }
        // The owners let go while each step runs: the pointers go at once, the objects after.
        for (int step = 0; step < 2; ++step) {
            m_scene->simulate(1.0f / 60.0f);
            for (PxRigidDynamic* box : boxes)
                own(box, nullptr);
            ASSERT_TRUE(m_scene->fetchResults(true));
            for (PxRigidDynamic* box : boxes)
                own(box, &owner);
        }
        for (PxRigidDynamic* box : boxes)
            box->release();
    }
    EXPECT_GE(filter.pairs.load(), kRounds * kBoxes) << "every box met the ground on the step thread";
    EXPECT_LE(filter.owned.load(), filter.pairs.load());

    m_scene->release();
    m_scene = nullptr;
    workers->release();
}

} // namespace
