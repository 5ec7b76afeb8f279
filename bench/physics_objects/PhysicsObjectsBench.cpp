// Physics objects in bulk: a binary level of 2,000 mixed bodies loaded in run mode (every
// body built from its attributes), and 2,000 dynamic objects falling onto a floor for 600
// ticks (the steps and each object's tick). Both report the time per object.
#include "common/NullPhysicsWorld.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr int kObjects = 2000;
constexpr int kTicks = 600;

// The bounds of the mixed level, in turn; the convex ones from the demo's rock.
void fillBody(io::IAttributes* a, int i, const char* state)
{
    static const char* const bounds[] = {"Box", "Sphere", "Capsule", "Cylinder", "Convex"};
    const char* bound = bounds[i % 5];
    a->addString("Name", ("Body" + std::to_string(i)).c_str());
    a->addInt("Id", 1000 + i);
    // A grid of 40 x 50 columns, two metres apart, stacked in layers.
    a->addVector3d("Position", core::vector3df(float(i % 40) * 2.0f - 40.0f, 1.0f + float(i / 400) * 2.0f,
                                               float((i / 40) % 10) * 2.0f));
    a->addEnum("BoundType", bound, boundTypeLiterals);
    a->addEnum("PhysicsState", state, physicsStateLiterals);
    a->addFloat("Radius", 0.4f);
    a->addFloat("Height", 0.8f);
    a->addVector3d("BoxExtents", core::vector3df(0.8f, 0.8f, 0.8f));
    if (bound[0] == 'C' && bound[1] == 'o')
        a->addString("ColMeshFileName", "Content/Meshes/Rock.obj");
    a->addFloat("Mass", 5.0f);
}

class World
{
public:
    scene::ISceneManager* smgr() const { return m_world.smgr(); }
    PhysicsManager& physics() { return m_world.physics(); }

    PhysicsObject* add(scene::ISceneNode* parent, const std::function<void(io::IAttributes*)>& fill)
    {
        return m_world.addPhysicsObject(parent, fill);
    }
    void addFloor()
    {
        add(smgr()->getRootSceneNode(), [](io::IAttributes* a) {
            a->addString("Name", "Floor");
            a->addVector3d("Position", core::vector3df(0, -0.5f, 10));
            a->addVector3d("BoxExtents", core::vector3df(200, 1, 200));
        });
    }
    // One tick as the game runs it: steps, then every object's tick.
    void tick(u32 timeMs)
    {
        physics().accumulateStep(globalPhysicsStep);
        physics().beginSimulation();
        physics().fetchSimulation(true);
        smgr()->getRootSceneNode()->OnAnimate(timeMs);
    }

private:
    bench::NullPhysicsWorld m_world;
};

// Written once per process, as the level baker writes it: outside run mode.
const std::string& mixedLevel()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_physics_objects";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "Mixed.irrblvl").string();
        World world;
        runState().runtimeActive = false;
        scene::ISceneNode* root = world.smgr()->getRootSceneNode();
        for (int i = 0; i < kObjects; ++i)
            world.add(root, [i](io::IAttributes* a) { fillBody(a, i, i % 3 == 0 ? "Static" : "Dynamic"); });
        LevelSerializer(world.smgr()).saveScene(file.c_str(), nullptr, true);
        return file;
    }();
    return path;
}

void BM_LoadPhysicsObjects(benchmark::State& state)
{
    const std::string& path = mixedLevel();
    World world;
    SceneFileLoader loader(world.smgr());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = loader.loadScene(path.c_str(), nullptr, nullptr);
        const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(round);
        seconds += round;
        if (!loaded
            || world.physics().getScene()->getNbActors(px::PxActorTypeSelectionFlag::eRIGID_STATIC
                                                       | px::PxActorTypeSelectionFlag::eRIGID_DYNAMIC)
                   < kObjects)
            state.SkipWithError("the level did not load with every body");
        // Emptying the scene and freeing the bodies is not timed.
        world.smgr()->getRootSceneNode()->removeAll();
        world.tick(0);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["us_per_object"] = seconds * 1e6 / (double(state.iterations()) * kObjects);
}

void BM_TickPhysicsObjects(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->addFloor();
        for (int i = 0; i < kObjects; ++i)
            world->add(world->smgr()->getRootSceneNode(), [i](io::IAttributes* a) { fillBody(a, i, "Dynamic"); });
        world->tick(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicks; ++t)
            world->tick(static_cast<u32>(t * 17));
        const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(round);
        seconds += round;
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kTicks);
    // The time of one object's share of one tick.
    state.counters["us_per_object_tick"] = seconds * 1e6 / (double(state.iterations()) * kObjects * kTicks);
}

} // namespace

BENCHMARK(BM_LoadPhysicsObjects)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TickPhysicsObjects)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
