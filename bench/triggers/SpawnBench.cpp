// A spawner with a pool of 64 crates (real Bullet bodies) fired 10,000 times at new places, so
// that every spawn after the 64th recycles the crate farthest from the camera; against a plain
// loop that hides, moves and shows 64 nodes in turn. Reports the time per spawn of both, their
// ratio, and the allocations of the steady spawns.
#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "objects/SpawnObjectAction.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace irr;

namespace {

constexpr int kPoolSize = 64;
constexpr int kSpawns = 10000;

// Fills a 100 by 100 grid row by row: spawn 1234 goes to x -16 and z -38. The pattern repeats only
// after 10,000 places, so within one run no two spawns share a place.
core::vector3df placeOf(int i) { return core::vector3df(float(i % 100) - 50.f, 1.f, float((i / 100) % 100) - 50.f); }

// Holds the spawner with its crate and, beside it, 64 plain nodes for the comparison. The scene
// owns the nodes; the world owns the physics manager and the action.
class SpawnWorld
{
public:
    SpawnWorld()
    {
        sceneServices() = SceneServices();
        physicsServices() = PhysicsServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        scene::ISceneManager* smgr = m_device->getSceneManager();
        (new SceneObjectFactory(smgr))->drop();
        setGameDevice(m_device);
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        m_physics->init();
        registerPhysicsTypes(m_physics.get());
        registerSpawnObjectAction();
        runState().runtimeActive = true;
        sceneServices().getLevelRegistry = [this] { return &m_registry; };

        // The object the spawner refers to; its id 7 has to match the ObjectID given to the action
        // below.
        auto* crate = new PhysicsObject(smgr->getRootSceneNode(), smgr, 7);
        crate->drop();
        AttributeSet* a = createAttributeSet();
        a->addString("Name", "Crate");
        a->addString("PhysicsState", "Dynamic");
        a->addVector3d("BoxExtents", core::vector3df(1.f, 1.f, 1.f));
        a->addVector3d("Position", core::vector3df(0.f, 5.f, 0.f));
        crate->deserializeAttributes(a);
        a->drop();
        m_owner = new SceneObject(smgr->getRootSceneNode(), smgr, 900);
        m_owner->drop();
        for (int i = 0; i < kPoolSize; ++i) {
            // Ids 2000 to 2063 stay clear of the crate's 7, the owner's 900 and the BaseID of
            // 1000.
            auto* node = new SceneObject(smgr->getRootSceneNode(), smgr, 2000 + i);
            node->drop();
            m_plain.push_back(node);
        }
        // Done before the action is loaded and prepared, so that the registry can already resolve
        // the crate's id.
        m_registry.rebuildIds(smgr->getRootSceneNode());
        scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0.f, 10.f, -60.f));
        smgr->setActiveCamera(camera);
        // No frame is ever drawn here, so the camera's absolute position has to be updated by hand
        // before the recycling can measure distances from it.
        camera->updateAbsolutePosition();

        AttributeSet* in = createAttributeSet();
        in->addString("ObjectID", "7");
        in->addInt("PoolSize", kPoolSize);
        in->addInt("BaseID", 1000);
        // Spawns are to come from the direct spawnAt calls in spawnAll.
        in->addString("SpawnMode", "Manual");
        // The unique_ptr takes over the created action. The cast result is used without a check,
        // so registerSpawnObjectAction must have run before this point.
        m_action.reset(dynamic_cast<SpawnObjectAction*>(createAction(AT_SPAWN_OBJECT, m_owner)));
        m_action->deserializeAttributes(in, nullptr);
        in->drop();
        // Runs in the constructor, so its cost stays out of the time per spawn.
        m_action->prepare();
    }
    ~SpawnWorld()
    {
        // The action goes first, while its owner and the spawned crates still exist. The scene is
        // cleared next, so the physics objects are gone before their manager is destroyed.
        m_action.reset();
        m_device->getSceneManager()->clear();
        runState().runtimeActive = false;
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        sceneServices() = SceneServices();
        setGameDevice(nullptr);
        m_device->drop();
    }

    // Every spawn, timed; the allocations of the second half (the physics world's caches have
    // grown to the pool by then).
    double spawnAll(std::size_t& steadyAllocations, int& spawned)
    {
        const core::vector3df upright;
        double seconds = 0.0;
        // Each spawn is clocked by itself, which keeps the reading of the allocation counter out
        // of the sum.
        for (int i = 0; i < kSpawns; ++i) {
            const std::size_t before = countedAllocations();
            const auto start = std::chrono::steady_clock::now();
            // Adds 1 when spawnAt returned an object and 0 when it returned null.
            spawned += m_action->spawnAt(upright, placeOf(i)) != nullptr;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Spawns 5000 to 9999 count, 5,000 in all, which is the divisor used for the counter
            // at the end.
            if (i >= kSpawns / 2)
                steadyAllocations += countedAllocations() - before;
        }
        return seconds;
    }
    double plainAll()
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSpawns; ++i) {
            // Nodes are reused in strict turn, with no search for the farthest: step 64 takes node
            // 0 again.
            SceneObject* node = m_plain[static_cast<std::size_t>(i % kPoolSize)];
            node->setVisible(false);
            node->setPosition(placeOf(i));
            node->updateAbsolutePosition();
            node->setVisible(true);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Reported so that a run shows whether the pool kept to its 64 objects through all the spawns.
    std::size_t poolSize() const { return m_action->getOwnPool().size(); }

private:
    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<PhysicsManager> m_physics;
    ObjectRegistry m_registry;
    SceneObject* m_owner = nullptr;
    std::vector<SceneObject*> m_plain;
    std::unique_ptr<SpawnObjectAction> m_action;
};

void BM_SpawnRecycle(benchmark::State& state)
{
    double spawnSeconds = 0.0;
    double plainSeconds = 0.0;
    std::size_t steadyAllocations = 0;
    int spawned = 0;
    std::size_t pool = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<SpawnWorld>();
        state.ResumeTiming();
        const double round = world->spawnAll(steadyAllocations, spawned);
        state.SetIterationTime(round);
        spawnSeconds += round;
        // Works on its own nodes in the same world, so the crates left by spawnAll are not
        // touched.
        plainSeconds += world->plainAll();
        pool = world->poolSize();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double spawns = double(state.iterations()) * kSpawns;
    state.SetItemsProcessed(static_cast<int64_t>(spawns));
    state.counters["us_per_spawn"] = spawnSeconds * 1e6 / spawns;
    state.counters["us_per_plain_spawn"] = plainSeconds * 1e6 / spawns;
    state.counters["ratio_to_plain"] = plainSeconds > 0.0 ? spawnSeconds / plainSeconds : 0.0;
    state.counters["allocations_per_steady_spawn"] =
        double(steadyAllocations) / (double(state.iterations()) * (kSpawns - kSpawns / 2));
    // Comes to 10,000 per iteration when each call delivered an object; a lower value means that
    // some spawns failed and the time per spawn covers less work.
    state.counters["spawned"] = double(spawned) / double(state.iterations());
    state.counters["pool_size"] = double(pool);
}

} // namespace

BENCHMARK(BM_SpawnRecycle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
