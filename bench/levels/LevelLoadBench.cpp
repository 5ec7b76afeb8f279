// Loading the same generated level of 10,000 objects from its XML and its binary form, and
// only reading and decoding the binary form, with every allocation of the timed part counted;
// and the passes the game runs over a loaded level.
#include "animators/AnimatorFactory.h"
#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/EmptyGroups.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"
#include "physics/InstancePairing.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "scene/RenderSubtrees.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <CMeshBuffer.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

using namespace irr;

namespace {

constexpr int kObjectCount = 10000;

// The null driver opens no window and draws nothing, so timings taken on this device hold CPU work
// only. The caller owns the returned device and must drop it.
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

    // Builds the scene on a device of its own, saves it in both forms and drops the device, so
    // only the two files and their paths outlive the constructor.
    GeneratedLevel()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_levels";
        std::filesystem::create_directories(folder);
        xmlPath = (folder / "Generated.irr").string();
        binaryPath = (folder / "Generated.irrblvl").string();

        IrrlichtDevice* device = createDevice();
        scene::ISceneManager* smgr = device->getSceneManager();
        scene::ISceneNode* group = nullptr;
        // Every tenth object becomes a group under the root and the next nine hang from it: object
        // 20 goes under the root, 21 to 29 under object 20. The groups count towards the 10,000
        // objects.
        for (int i = 0; i < kObjectCount; ++i) {
            scene::ISceneNode* parent = (i % 10 == 0) ? smgr->getRootSceneNode() : group;
            auto* object = static_cast<SceneObject*>(smgr->addSceneNode("SceneObject", parent));
            if (i % 10 == 0)
                group = object;
            object->setName(("Object" + std::to_string(i)).c_str());
            object->setID(i);
            // Positions are relative to the parent and spread over a grid: object 1234 gets x 34
            // and z 12, and its rotation about y is 154 degrees.
            object->setPosition(core::vector3df(static_cast<f32>(i % 100), 0, static_cast<f32>(i / 100)));
            object->setRotation(core::vector3df(0, static_cast<f32>(i % 360), 0));
            object->setTags("bench, generated");
        }
        LevelSerializer serializer(smgr);
        // Both files come from the same scene, and only the last argument picks the form, so the
        // XML and binary timings compare equal content.
        serializer.saveScene(xmlPath.c_str(), nullptr, false);
        serializer.saveScene(binaryPath.c_str(), nullptr, true);
        device->drop();
    }
};

// The static is built on the first call, so the files are written once per process, by whichever
// benchmark asks first. Callers ask before their timed loop, which keeps the generation out of the
// figures.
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
        // The counter is read before the clock starts, and end() reads the clock before anything
        // else, so the bookkeeping stays outside the measured time.
        m_allocations = countedAllocations();
        m_start = std::chrono::steady_clock::now();
    }
    void end()
    {
        const auto end = std::chrono::steady_clock::now();
        m_state.SetIterationTime(std::chrono::duration<double>(end - m_start).count());
        s_allocations += countedAllocations() - m_allocations;
    }
    // Allocations per object over every timed round so far.
    static void report(benchmark::State& state)
    {
        state.SetItemsProcessed(state.iterations() * kObjectCount);
        // With 3 rounds and 60,000 counted allocations this gives 60,000 / (3 * 10,000) = 2 per
        // object. Without any iteration it gives 0 instead of dividing by zero.
        state.counters["allocs_per_object"] =
            state.iterations()
                ? static_cast<double>(s_allocations) / (static_cast<double>(state.iterations()) * kObjectCount)
                : 0;
        // The library may run a benchmark function several times while it looks for an iteration
        // count, and the other benchmarks share this sum. Without the reset, earlier allocations
        // would be counted again.
        s_allocations = 0;
    }

private:
    benchmark::State& m_state;
    std::size_t m_allocations;
    std::chrono::steady_clock::time_point m_start;
    static inline std::size_t s_allocations = 0;
};

// Shared by the XML and binary benchmarks, which differ only in the path. It starts from fresh
// scene services and its own device, and takes the global device pointer back before dropping that
// device.
void loadLevel(benchmark::State& state, const std::string& path)
{
    sceneServices() = SceneServices();
    IrrlichtDevice* device = createDevice();
    setGameDevice(device);
    SceneFileLoader loader(device->getSceneManager());
    // One untimed load first: the first one in a process pays for growing the heap.
    loader.loadScene(path.c_str(), nullptr, nullptr);
    // Empties the scene so the first timed load starts from a bare root, as the later rounds do.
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
        // The buffer is made inside the round, so its allocations count. It is destroyed after
        // end(), as is the step, so freeing them is not timed.
        std::string bytes;
        bool read = readWholeFile(path, bytes, binlevel::kMaxLevelFileBytes, "level");
        LevelNodeStep step(options);
        // Decoding runs only if the file was read; either failure ends in the error below.
        read = read && binlevel::readLevel(bytes.data(), bytes.size(), step);
        round.end();
        if (!read)
            state.SkipWithError("the level did not read");
    }
    TimedRound::report(state);
}

// A loaded level of 10,000 objects for the after-load passes: 1,000 groups, half of them at
// the origin without an id (which the collapse removes), each holding six plain objects with
// ids and two physics objects; the 2,000 physics objects show 20 meshes of 200 vertices.
constexpr int kGroupCount = 1000;
// With 2,000 physics objects, each mesh is shown by 100 of them.
constexpr int kMeshCount = 20;

// Puts the meshes in the cache under the same names that buildPassLevel() gives its objects, so
// the two name patterns must stay alike.
void cachePassMeshes(scene::ISceneManager* smgr)
{
    for (int m = 0; m < kMeshCount; ++m) {
        auto* buffer = new scene::SMeshBuffer();
        for (u32 i = 0; i < 200; ++i)
            buffer->Vertices.push_back(video::S3DVertex(static_cast<f32>(i % 10), static_cast<f32>(i / 10),
                                                        static_cast<f32>(m), 0, 0, -1, 0xFFFFFFFF, 0, 0));
        // Takes the vertices three at a time without sharing. The last start is 195, which makes
        // 66 triangles and leaves vertices 198 and 199 unused.
        for (u32 i = 0; i + 2 < 200; i += 3)
            for (u32 k = 0; k < 3; ++k)
                buffer->Indices.push_back(static_cast<u16>(i + k));
        // The mesh's box is computed from the boxes of its buffers, so the buffer's box has to be
        // brought up to date first.
        buffer->recalculateBoundingBox();
        auto* mesh = new scene::SMesh();
        mesh->addMeshBuffer(buffer);
        // The mesh took its own reference in addMeshBuffer(), so the one from new is given up
        // here. The same handover follows for the mesh and the animated mesh.
        buffer->drop();
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        smgr->getMeshCache()->addMesh(("Content/Bench/Mesh" + std::to_string(m) + ".obj").c_str(), animated);
        animated->drop();
    }
}

void buildPassLevel(scene::ISceneManager* smgr)
{
    int physics = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        auto* group = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
        // The parent holds a reference to its child, so the pointer stays usable after this drop.
        // The same goes for the objects below.
        group->drop();
        // Odd groups are moved away from the origin and so are kept; even ones stay there and are
        // the 500 that can be collapsed.
        if (g % 2)
            group->setPosition(core::vector3df(static_cast<f32>(g), 0, 0));
        for (int i = 0; i < 6; ++i) {
            // The ids run from 1 to 6,000 without repeats: group 2 gets 13 to 18.
            auto* plain = new SceneObject(group, smgr, 1 + g * 6 + i);
            plain->drop();
        }
        for (int i = 0; i < 2; ++i, ++physics) {
            auto* object = new PhysicsObject(group, smgr, -1);
            object->drop();
            object->setBoundType(BT_NONE);
            object->setPosition(core::vector3df(static_cast<f32>(physics), 0, 1));
            // The running number picks the mesh, so object 45 shows Mesh5 and neighbouring objects
            // show different meshes.
            object->setMeshFileName(("Content/Bench/Mesh" + std::to_string(physics % kMeshCount) + ".obj").c_str());
        }
    }
}

// Times four passes in a row on a scene that is built anew each round, because the passes change
// it. The building and the clearing are not timed.
void BM_AfterLoadPasses(benchmark::State& state)
{
    sceneServices() = SceneServices();
    IrrlichtDevice* device = createDevice();
    setGameDevice(device);
    scene::ISceneManager* smgr = device->getSceneManager();
    runState().runtimeActive = true;
    // Stands in for the game's material lookup; different flags give different numbers, for
    // example 5 gives 35.
    objectLookServices().materialTypeForFlags = [](u32 flags) { return static_cast<int>(flags) + 30; };
    // Once is enough: clearing the scene manager removes nodes but leaves the mesh cache alone.
    cachePassMeshes(smgr);
    double seconds[4] = {};
    int pairs = 0, groups = 0;
    {
        // The inner block destroys the pool before the services are reset and the device is
        // dropped.
        WorkerPool pool;
        for (auto _ : state) {
            buildPassLevel(smgr);
            using Clock = std::chrono::steady_clock;
            const Clock::time_point start = Clock::now();
            pairs = mergeInstancedObjects();
            const Clock::time_point merged = Clock::now();
            groups = collapseEmptyGroups(smgr);
            const Clock::time_point collapsed = Clock::now();
            markRenderSubtrees(smgr->getRootSceneNode());
            const Clock::time_point marked = Clock::now();
            pool.preloadUiTextures();
            const Clock::time_point textured = Clock::now();
            // Five points bound four spans, and each span starts where the one before it ended, so
            // the four add up to the iteration time set below.
            const Clock::time_point points[] = {start, merged, collapsed, marked, textured};
            for (int i = 0; i < 4; ++i)
                seconds[i] += std::chrono::duration<double>(points[i + 1] - points[i]).count();
            state.SetIterationTime(std::chrono::duration<double>(textured - start).count());
            smgr->clear();
        }
    }
    const double rounds = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    const char* names[] = {"merge_ms", "collapse_ms", "mark_ms", "ui_textures_ms"};
    // Averages per round: 0.05 s summed over 5 rounds is reported as 10 ms. The pairs and removed
    // groups below come from the last round alone.
    for (int i = 0; i < 4; ++i)
        state.counters[names[i]] = seconds[i] * 1000.0 / rounds;
    state.counters["pairs"] = pairs;
    state.counters["groups_removed"] = groups;
    // Resets the global state set above, so the replaced material lookup does not reach the
    // benchmarks that run later.
    objectLookServices() = ObjectLookServices();
    runState().runtimeActive = false;
    setGameDevice(nullptr);
    device->drop();
}

} // namespace

// The count is fixed at five rounds. Otherwise the library would pick it from the manual time,
// which leaves out the building of each level.
BENCHMARK(BM_AfterLoadPasses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReadLevelBytes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLevelXml)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLevelBinary)->Unit(benchmark::kMillisecond)->UseManualTime();
