// 1000 boxes falling onto a triangle-mesh ground for 600 steps, through the physics layer and
// through Bullet directly on the same scene, single-threaded.
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxScene.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Times the same scene in two engines: each benchmark takes its ground from one grid builder and
// its start positions from one placement function, so the inputs match. Both rebuild the world
// with the timer paused, time only the stepping loop, then pause again for teardown. Mass,
// friction, gravity, box size and step length are written out separately in each benchmark, so a
// change to one has to be repeated in the other or the timings stop being comparable.
constexpr int kBoxes = 1000;
constexpr int kSteps = 600;
constexpr int kCells = 40;
constexpr float kCell = 1.0f;

// Appends 41 x 41 = 1681 vertices, centred on the origin at y = 0, and two triangles per cell,
// 3200 in all. Both arrays are tightly packed triples, which is why the callers pass a stride of
// 12 bytes.
void groundGrid(std::vector<float>& v, std::vector<int>& idx)
{
    const float half = kCells * kCell * 0.5f;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            v.insert(v.end(), {x * kCell - half, 0.0f, z * kCell - half});
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            // A row holds kCells + 1 vertices, so the first cell has a = 0, b = 1, c = 41, d = 42.
            // Both triangles are wound so that their normals point up, towards the falling boxes.
            const int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
}

// Stacks the boxes in layers of 10 x 10. Box 237 lands at x = 7 * 1.5 - 7 = 3.5, y = 1 + 2 * 1.2 =
// 3.4, z = 3 * 1.5 - 7 = -2.5. The spacing exceeds the box side of 1, so no boxes overlap at the
// start.
btVector3 boxPosition(int i)
{
    return btVector3(float(i % 10) * 1.5f - 7, 1.0f + float(i / 100) * 1.2f, float((i / 10) % 10) * 1.5f - 7);
}

struct Errors : px::PxErrorCallback
{
    void reportError(px::PxErrorCode::Enum, const char*, const char*, int) override {}
};
struct Alloc : px::PxAllocatorCallback
{
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20
        // bytes become 32.
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

void BM_LayerFallingBoxes(benchmark::State& state)
{
    using namespace px;
    static Errors errors;
    static Alloc alloc;
    static PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, alloc, errors);
    static PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    static PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    std::vector<float> v;
    std::vector<int> idx;
    groundGrid(v, idx);
    PxTriangleMeshDesc desc;
    desc.points = {PxU32(v.size() / 3), 12, v.data()};
    desc.triangles = {PxU32(idx.size() / 3), 12, idx.data()};
    PxDefaultMemoryOutputStream out;
    cooking->cookTriangleMesh(desc, out);
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    PxTriangleMesh* mesh = physics->createTriangleMesh(in);
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0);
    for (auto _ : state) {
        state.PauseTiming();
        PxSceneDesc sd(physics->getTolerancesScale());
        sd.gravity = PxVec3(0, -9.81f, 0);
        sd.filterShader = PxDefaultSimulationFilterShader;
        PxScene* scene = physics->createScene(sd);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
        ground->createShape(PxTriangleMeshGeometry(mesh), *material);
        scene->addActor(*ground);
        for (int i = 0; i < kBoxes; ++i) {
            const btVector3 p = boxPosition(i);
            PxRigidDynamic* b = physics->createRigidDynamic(PxTransform(PxVec3(p.x(), p.y(), p.z())));
            b->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
            // Comes after createShape because the inertia is worked out from the attached shape.
            PxRigidBodyExt::setMassAndUpdateInertia(*b, 1.0f);
            scene->addActor(*b);
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) {
            scene->simulate(1.0f / 60.0f);
            // Waits for the step to finish, so the next simulate never starts on a running one.
            scene->fetchResults(true);
        }
        state.PauseTiming();
        scene->release();
        state.ResumeTiming();
    }
    // Released only after the loop, since every iteration's scene uses the same material and mesh.
    material->release();
    mesh->release();
}

void BM_BulletFallingBoxes(benchmark::State& state)
{
    std::vector<float> v;
    std::vector<int> idx;
    groundGrid(v, idx);
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        auto* world = new btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        // Refers to the vectors' memory without copying it, so v and idx must stay unchanged while
        // the shape is in use.
        btTriangleIndexVertexArray arrays(int(idx.size() / 3), idx.data(), 12, int(v.size() / 3), v.data(), 12);
        btBvhTriangleMeshShape groundShape(&arrays, true);
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.setFriction(0.5f);
        world->addCollisionObject(&ground);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        box.calculateLocalInertia(1, inertia);
        std::vector<btRigidBody*> bodies;
        for (int i = 0; i < kBoxes; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &box, inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(boxPosition(i));
            info.m_friction = 0.5f;
            auto* b = new btRigidBody(info);
            // The same body settings the layer gives by default: sleep below 0.1 units per
            // second, angular damping 0.05 per second.
            b->setSleepingThresholds(0.1f, 0.1f);
            // Bullet scales angular velocity by (1 - damping)^dt. This value, about 0.0488, makes
            // a 1/60 second step divide it by exactly 1 + 0.05 / 60.
            b->setDamping(0, 1.0f - std::pow(1.0f + 0.05f / 60.0f, -60.0f));
            world->addRigidBody(b);
            bodies.push_back(b);
        }
        state.ResumeTiming();
        // Zero substeps turns off Bullet's own time accumulation, so each call advances one step
        // of the length given.
        for (int s = 0; s < kSteps; ++s)
            world->stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
        state.PauseTiming();
        for (btRigidBody* b : bodies) {
            world->removeRigidBody(b);
            delete b;
        }
        world->removeCollisionObject(&ground);
        // The world goes before the solver, broadphase and dispatcher it points to, which are
        // locals destroyed at the end of the iteration.
        delete world;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_LayerFallingBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletFallingBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);
