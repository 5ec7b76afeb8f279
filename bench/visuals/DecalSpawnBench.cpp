// Decal spawns against the 16.7 ms frame.
//
// BM_DecalSpawn: decals of 3 x 3 x 3 units laid one after another on a flat terrain of 100,352
// triangles (one receiver, an octree), each handed back to the pool at once as a faded decal
// would be, so every spawn after the first reuses a pooled decal and its mesh's storage. The
// baseline asks the engine's own octree selector over the same mesh for the triangles in the
// same boxes (the raw gather a decal starts from) into a ready array. Reported: the time of
// one spawn and of one raw gather, their ratio, and the allocations of the timed spawns (none
// once steady).
#include "CountingNew.h"

#include "core/RunState.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"

#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

constexpr u32 kTiles = 224; // 224 x 224 quads: 100,352 triangles
constexpr int kSpawnsPerRound = 200;
constexpr f32 kDecalSize = 3.0f;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecalSpawn(benchmark::State& state)
{
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    scene::ISceneManager* smgr = device->getSceneManager();
    runState().runtimeActive = false; // decals neither age nor fade: the pool is fed by hand

    scene::IMesh* terrain = smgr->getGeometryCreator()->createPlaneMesh({1, 1}, {kTiles, kTiles});
    u32 triangles = 0;
    for (u32 b = 0; b < terrain->getMeshBufferCount(); ++b)
        triangles += terrain->getMeshBuffer(b)->getIndexCount() / 3;
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(terrain);
    node->updateAbsolutePosition();

    {
        DecalManager decals(smgr);
        setDecalManager(&decals);
        decals.prepareForLevel();
        if (!decals.addReceiver(node)) {
            state.SkipWithError("the terrain was not taken as a receiver");
            return;
        }
        scene::ITriangleSelector* plain = smgr->createOctreeTriangleSelector(terrain, node, 128);
        std::vector<core::triangle3df> gathered(DecalManager::MaxGatheredTriangles);

        // Spots spread over the terrain, well inside its edges.
        std::vector<vector3df> spots;
        for (int i = 0; i < kSpawnsPerRound; ++i) {
            const f32 x = -100.0f + static_cast<f32>((i * 37) % 200) + 0.37f;
            const f32 z = -100.0f + static_cast<f32>((i * 91) % 200) + 0.61f;
            spots.emplace_back(x, 0.0f, z);
        }
        auto spawnRound = [&](u32& indices) {
            for (int i = 0; i < kSpawnsPerRound; ++i) {
                DecalObject* decal =
                    decals.spawnDecal(nullptr, spots[static_cast<std::size_t>(i)], 0xFFFFFFFF,
                                      vector3df(kDecalSize, kDecalSize, kDecalSize), vector3df(0, 1, 0),
                                      static_cast<f32>(i * 13 % 360), nullptr, 1.0f, 0.0f, false, true);
                if (!decal)
                    return false;
                indices += decal->getMesh()->getMeshBuffer(0)->getIndexCount();
                decals.returnToPool(decal); // as a faded decal goes back
            }
            return true;
        };
        u32 warmIndices = 0;
        if (!spawnRound(warmIndices) || warmIndices == 0) {
            state.SkipWithError("no decal was laid on the terrain");
            plain->drop();
            return;
        }

        double spawnSeconds = 0.0, gatherSeconds = 0.0;
        std::size_t allocations = 0;
        u32 indices = 0;
        s32 rawTriangles = 0;
        int rounds = 0;
        for (auto _ : state) {
            const std::size_t before = countedAllocations();
            auto start = std::chrono::steady_clock::now();
            spawnRound(indices);
            const double spawn = secondsSince(start);
            allocations += countedAllocations() - before;

            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kSpawnsPerRound; ++i) {
                const vector3df half(kDecalSize * 0.5f, kDecalSize * 0.5f, kDecalSize * 0.5f);
                const vector3df& at = spots[static_cast<std::size_t>(i)];
                s32 count = 0;
                plain->getTriangles(gathered.data(), static_cast<s32>(gathered.size()), count,
                                    core::aabbox3df(at - half, at + half));
                rawTriangles += count;
            }
            const double gather = secondsSince(start);
            benchmark::DoNotOptimize(rawTriangles);
            spawnSeconds += spawn;
            gatherSeconds += gather;
            state.SetIterationTime(spawn + gather);
            ++rounds;
        }
        const double spawns = static_cast<double>(rounds) * kSpawnsPerRound;
        state.counters["terrain_triangles"] = triangles;
        state.counters["ms_per_spawn"] = spawns > 0 ? spawnSeconds * 1e3 / spawns : 0.0;
        state.counters["baseline_ms_per_gather"] = spawns > 0 ? gatherSeconds * 1e3 / spawns : 0.0;
        state.counters["ratio_spawn_to_gather"] = gatherSeconds > 0.0 ? spawnSeconds / gatherSeconds : 0.0;
        state.counters["indices_per_decal"] = spawns > 0 ? indices / spawns : 0.0;
        state.counters["raw_triangles_per_box"] = spawns > 0 ? rawTriangles / spawns : 0.0;
        state.counters["allocations_per_spawn"] = spawns > 0 ? static_cast<double>(allocations) / spawns : 0.0;
        state.counters["pooled_decals"] = decals.getPoolSize();
        plain->drop();
        smgr->getRootSceneNode()->removeAll();
        decals.clear();
        setDecalManager(nullptr);
    }
    terrain->drop();
    device->drop();
}

} // namespace

BENCHMARK(BM_DecalSpawn)->UseManualTime()->Unit(benchmark::kMillisecond);
