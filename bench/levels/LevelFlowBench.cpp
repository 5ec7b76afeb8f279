// A level of 10,000 and one of 50,000 objects, every object carrying the same two tags and one
// in ten a trigger (5,000 in the large level), loaded from its binary form the way the game
// loads a level (LevelManager::loadLevel: the read, the registries, the events, the background
// parse) and unloaded again; beside it the loader alone reading the same file. The counters
// give each step's time per size and the ratios the level flow must keep: the large level
// within 6x of the small one (linear), and the game's load within 2x of the loader's.
#include "animators/AnimatorFactory.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneLoading.h"
#include "content/scene/ScenePreloads.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "levels/LevelManager.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 50000;

IrrlichtDevice* createDevice()
{
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    (new SceneObjectFactory(device->getSceneManager()))->drop();
    (new AnimatorFactory(device->getSceneManager(), true))->drop();
    return device;
}

// Groups of ten under one parent each; the sixth of every group is a trigger.
std::string writeLevel(int objects)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_levels";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("Flow" + std::to_string(objects) + ".irrblvl")).string();
    registerTriggerTypes();
    IrrlichtDevice* device = createDevice();
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ISceneNode* group = nullptr;
    for (int i = 0; i < objects; ++i) {
        scene::ISceneNode* parent = (i % 10 == 0) ? smgr->getRootSceneNode() : group;
        auto* object =
            static_cast<SceneObject*>(smgr->addSceneNode(i % 10 == 5 ? "TriggerObject" : "SceneObject", parent));
        if (i % 10 == 0)
            group = object;
        object->setName(("Object" + std::to_string(i)).c_str());
        object->setID(i + 1);
        object->setPosition(core::vector3df(static_cast<f32>(i % 100), 0, static_cast<f32>(i / 100)));
        object->setTags("bench, generated");
    }
    LevelSerializer(smgr).saveScene(path.c_str(), nullptr, true);
    smgr->clear();
    device->drop();
    return path;
}

const std::string& levelPath(int objects)
{
    static std::map<int, std::string> paths;
    auto it = paths.find(objects);
    if (it == paths.end())
        it = paths.emplace(objects, writeLevel(objects)).first;
    return it->second;
}

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Round
{
    double loader = 0, game = 0, unload = 0;
};

// The game's pieces that a level load reaches, on a null device: the scene-object and trigger
// types, the job threads with the background parse, the level manager; the game running.
class LevelFlow
{
public:
    LevelFlow()
    {
        sceneServices() = SceneServices();
        m_device = createDevice();
        setGameDevice(m_device);
        registerTriggerTypes();
        m_pool = std::make_unique<WorkerPool>();
        connectScenePreloads(*m_pool);
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        runState().runtimeActive = true;
    }
    ~LevelFlow()
    {
        m_levels->unloadLevel(true);
        runState().runtimeActive = false;
        m_levels.reset();
        disconnectScenePreloads(m_pool.get());
        m_pool.reset();
        releaseSceneLoader();
        setGameDevice(nullptr);
        m_device->drop();
        sceneServices() = SceneServices();
    }

    Round round(int objects, bool* ok)
    {
        const std::string& path = levelPath(objects);
        Round times;
        scene::ISceneManager* smgr = m_device->getSceneManager();
        {
            // The bare read: no registries, no trigger list, nothing parsed again.
            const SceneServices services = sceneServices();
            sceneServices() = SceneServices();
            const bool previous = runState().runtimeActive;
            runState().runtimeActive = false;
            SceneFileLoader loader(smgr);
            const Clock::time_point start = Clock::now();
            *ok = loader.loadScene(path.c_str(), nullptr, nullptr) && *ok;
            times.loader = millisecondsSince(start);
            smgr->getRootSceneNode()->removeAll();
            runState().runtimeActive = previous;
            sceneServices() = services;
        }
        const std::size_t before = smgr->getRootSceneNode()->getChildren().size();
        Clock::time_point start = Clock::now();
        *ok = m_levels->loadLevel(path.c_str(), false, false, true) == 0 && *ok;
        times.game = millisecondsSince(start);
        *ok = *ok && smgr->getRootSceneNode()->getChildren().size() > before
              && TriggerObject::getTriggers().size() >= static_cast<std::size_t>(objects / 10);
        start = Clock::now();
        m_levels->unloadLevel(true);
        times.unload = millisecondsSince(start);
        return times;
    }

private:
    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<LevelManager> m_levels;
};

void BM_LevelFlowScaling(benchmark::State& state)
{
    levelPath(kSmall);
    levelPath(kLarge);
    LevelFlow flow;
    bool ok = true;
    flow.round(kSmall, &ok); // the first round of a process pays for growing the heap
    Round small, large;
    for (auto _ : state) {
        const Round s = flow.round(kSmall, &ok);
        const Round l = flow.round(kLarge, &ok);
        small.loader += s.loader, small.game += s.game, small.unload += s.unload;
        large.loader += l.loader, large.game += l.game, large.unload += l.unload;
        state.SetIterationTime((s.game + s.unload + l.game + l.unload) / 1000.0);
    }
    if (!ok)
        state.SkipWithError("a level did not load whole");
    const double rounds = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["loader_10k_ms"] = small.loader / rounds;
    state.counters["game_load_10k_ms"] = small.game / rounds;
    state.counters["unload_10k_ms"] = small.unload / rounds;
    state.counters["loader_50k_ms"] = large.loader / rounds;
    state.counters["game_load_50k_ms"] = large.game / rounds;
    state.counters["unload_50k_ms"] = large.unload / rounds;
    // Linear: 5x the objects in at most 6x the time.
    state.counters["load_50k_vs_10k"] = small.game > 0 ? large.game / small.game : 0;
    state.counters["unload_50k_vs_10k"] = small.unload > 0 ? large.unload / small.unload : 0;
    // The game's load against the loader alone, at 50k: at most 2.
    state.counters["game_vs_loader_50k"] = large.loader > 0 ? large.game / large.loader : 0;
}

} // namespace

BENCHMARK(BM_LevelFlowScaling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
