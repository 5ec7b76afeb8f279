// Loading the same generated level of 10,000 objects from its XML and its binary form.
#include "animators/AnimatorFactory.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = loader.loadScene(path.c_str(), nullptr, nullptr);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!loaded)
            state.SkipWithError("the level did not load");
        device->getSceneManager()->getRootSceneNode()->removeAll();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    setGameDevice(nullptr);
    device->drop();
}

void BM_LoadLevelXml(benchmark::State& state) { loadLevel(state, level().xmlPath); }
void BM_LoadLevelBinary(benchmark::State& state) { loadLevel(state, level().binaryPath); }

} // namespace

BENCHMARK(BM_LoadLevelXml)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLevelBinary)->Unit(benchmark::kMillisecond)->UseManualTime();
