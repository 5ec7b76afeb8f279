// Loading the same generated level of 10,000 objects from its XML and its binary form, and
// only reading and decoding the binary form, with every allocation of the timed part counted.
#include "animators/AnimatorFactory.h"
#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "core/util/FileUtils.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include "../common/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

using namespace irr;

namespace {

constexpr int kObjectCount = 10000;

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

// Groups of ten objects under 1,000 parents, each with a name, tags and a transform.
struct GeneratedLevel
{
    std::string xmlPath;
    std::string binaryPath;

    GeneratedLevel()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_levels";
        std::filesystem::create_directories(folder);
        xmlPath = (folder / "Generated.irr").string();
        binaryPath = (folder / "Generated.irrblvl").string();

        IrrlichtDevice* device = createDevice();
        scene::ISceneManager* smgr = device->getSceneManager();
        scene::ISceneNode* group = nullptr;
        for (int i = 0; i < kObjectCount; ++i) {
            scene::ISceneNode* parent = (i % 10 == 0) ? smgr->getRootSceneNode() : group;
            auto* object = static_cast<SceneObject*>(smgr->addSceneNode("SceneObject", parent));
            if (i % 10 == 0)
                group = object;
            object->setName(("Object" + std::to_string(i)).c_str());
            object->setID(i);
            object->setPosition(core::vector3df(static_cast<f32>(i % 100), 0, static_cast<f32>(i / 100)));
            object->setRotation(core::vector3df(0, static_cast<f32>(i % 360), 0));
            object->setTags("bench, generated");
        }
        LevelSerializer serializer(smgr);
        serializer.saveScene(xmlPath.c_str(), nullptr, false);
        serializer.saveScene(binaryPath.c_str(), nullptr, true);
        device->drop();
    }
};

const GeneratedLevel& level()
{
    static const GeneratedLevel generated;
    return generated;
}

// Times one round of work and counts its allocations; the rest of the round is not timed.
class TimedRound
{
public:
    explicit TimedRound(benchmark::State& state) : m_state(state)
    {
        m_allocations = allocationCount();
        m_start = std::chrono::steady_clock::now();
    }
    void end()
    {
        const auto end = std::chrono::steady_clock::now();
        m_state.SetIterationTime(std::chrono::duration<double>(end - m_start).count());
        s_allocations += allocationCount() - m_allocations;
    }
    // Allocations per object over every timed round so far.
    static void report(benchmark::State& state)
    {
        state.SetItemsProcessed(state.iterations() * kObjectCount);
        state.counters["allocs_per_object"] =
            state.iterations()
                ? static_cast<double>(s_allocations) / (static_cast<double>(state.iterations()) * kObjectCount)
                : 0;
        s_allocations = 0;
    }

private:
    benchmark::State& m_state;
    std::size_t m_allocations;
    std::chrono::steady_clock::time_point m_start;
    static inline std::size_t s_allocations = 0;
};

void loadLevel(benchmark::State& state, const std::string& path)
{
    sceneServices() = SceneServices();
    IrrlichtDevice* device = createDevice();
    setGameDevice(device);
    SceneFileLoader loader(device->getSceneManager());
    // One untimed load first: the first one in a process pays for growing the heap.
    loader.loadScene(path.c_str(), nullptr, nullptr);
    device->getSceneManager()->getRootSceneNode()->removeAll();
    // Only the load is timed; emptying the scene for the next round is not.
    for (auto _ : state) {
        TimedRound round(state);
        const bool loaded = loader.loadScene(path.c_str(), nullptr, nullptr);
        round.end();
        if (!loaded)
            state.SkipWithError("the level did not load");
        device->getSceneManager()->getRootSceneNode()->removeAll();
    }
    TimedRound::report(state);
    setGameDevice(nullptr);
    device->drop();
}

void BM_LoadLevelXml(benchmark::State& state) { loadLevel(state, level().xmlPath); }
void BM_LoadLevelBinary(benchmark::State& state) { loadLevel(state, level().binaryPath); }

// What loading the binary form costs before anything is made: the file read, checked, and
// every record and value decoded.
void BM_ReadLevelBytes(benchmark::State& state)
{
    const std::string& path = level().binaryPath;
    LevelNodeOptions options;
    options.fileName = path.c_str();
    for (auto _ : state) {
        TimedRound round(state);
        std::string bytes;
        bool read = readWholeFile(path, bytes, binlevel::kMaxLevelFileBytes, "level");
        LevelNodeStep step(options);
        read = read && binlevel::readLevel(bytes.data(), bytes.size(), step);
        round.end();
        if (!read)
            state.SkipWithError("the level did not read");
    }
    TimedRound::report(state);
}

} // namespace

BENCHMARK(BM_ReadLevelBytes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLevelXml)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLevelBinary)->Unit(benchmark::kMillisecond)->UseManualTime();
