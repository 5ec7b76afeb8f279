// Grass built from stored tufts, as a level load does it.
//
// BM_GrassBuildStored: a terrain 800 units on a side at grass quality 3 and a GrassData text of
// about 100,000 tufts; each iteration reads the text as the level file hands it over (decode,
// the grid of patches, three quads per tuft, the buffers filled). The baseline decodes the same
// text and appends the same vertex and index data (three crossed quads per tuft, with their
// sine and cosine) into one plain std::vector each.
#include "CountingNew.h"

#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/Base64.h"
#include "physics/PhysicsObject.h"
#include "visuals/GrassObject.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Length of the terrain's side, from 0 to 800 on x and z. The stored tufts are scattered over the
// same square, so their roots fall within the terrain.
constexpr f32 kSize = 800.0f;
constexpr u32 kTufts = 100000;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Holds the input of both builds: the terrain, the grass node on it, and the encoded text inside
// an attribute set. It is constructed once before the timed loop, so generating and encoding the
// tufts is never measured.
class BuildWorld
{
public:
    BuildWorld()
    {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_NONE;
        m_device = createDeviceEx(params);
        scene::ISceneManager* smgr = m_device->getSceneManager();
        terrain = new PhysicsObject(smgr->getRootSceneNode(), smgr);
        terrain->setBoundType(BT_NONE);
        auto* buffer = new scene::SMeshBuffer;
        const vector3df corners[4] = {{0, 0, 0}, {0, 0, kSize}, {kSize, 0, 0}, {kSize, 0, kSize}};
        for (const vector3df& c : corners)
            buffer->Vertices.push_back(video::S3DVertex(c, {0, 1, 0}, video::SColor(0xFFFFFFFF), {0, 0}));
        // The two triangles share the edge 1-2 and wind the same way, so both face up along +y, as
        // the vertex normals do.
        for (u16 i : {0, 1, 2, 2, 1, 3})
            buffer->Indices.push_back(i);
        // Vertices pushed straight into the array do not update the buffer's box. It must be
        // computed before the mesh's own box, which is merged from the boxes of its buffers.
        buffer->recalculateBoundingBox();
        auto* mesh = new scene::SMesh;
        mesh->addMeshBuffer(buffer);
        // The mesh took its own reference in addMeshBuffer, so the one from new is given up here.
        // The mesh is dropped the same way once its scene node holds it.
        buffer->drop();
        mesh->recalculateBoundingBox();
        smgr->addMeshSceneNode(mesh, terrain)->setName("MeshNode");
        mesh->drop();
        terrain->updateBoundingBox();
        grass = new GrassObject(terrain, smgr);
        GrassObject::grassQuality = 3;
        seedRandom(11);

        // A fixed seed gives the same tufts on every run, so results can be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
        records.reserve(kTufts);
        for (u32 i = 0; i < kTufts; ++i)
            records.push_back({unit(random) * kSize, -0.1f, unit(random) * kSize, 0.5f + unit(random)});
        text = encodeGrassData(records);
        attributes = createAttributeSet();
        attributes->addString("GrassData", text.c_str());
    }
    ~BuildWorld()
    {
        // The grass goes before the terrain it hangs under, and the device last, as the nodes live
        // in its scene. For each node, remove() gives up the parent's reference and drop() the one
        // from new.
        attributes->drop();
        grass->remove();
        grass->drop();
        terrain->remove();
        terrain->drop();
        m_device->drop();
    }
    // The destructor drops raw pointers, so a copy would release them twice.
    BuildWorld(const BuildWorld&) = delete;
    BuildWorld& operator=(const BuildWorld&) = delete;

    PhysicsObject* terrain = nullptr;
    GrassObject* grass = nullptr;
    std::vector<GrassTuftRecord> records;
    std::string text;
    AttributeSet* attributes = nullptr;

private:
    IrrlichtDevice* m_device = nullptr;
};

// The same work done plainly: decode, then three crossed quads per tuft into two vectors.
void plainBuild(const std::string& text, std::vector<video::S3DVertexTangents>& vertices, std::vector<u16>& indices)
{
    int size = 0;
    unsigned char* bytes = base64Decode(text.c_str(), static_cast<int>(text.size()), &size);
    // Whole records only: the integer division ignores trailing bytes too few for a record.
    const std::size_t count = static_cast<std::size_t>(size) / sizeof(GrassTuftRecord);
    // clear() keeps the capacity, so after the first call the pushes reuse storage already
    // allocated.
    vertices.clear();
    indices.clear();
    for (std::size_t i = 0; i < count; ++i) {
        GrassTuftRecord r;
        // Copying the bytes out avoids reading a record through a pointer that may not be aligned
        // for it.
        std::memcpy(&r, bytes + i * sizeof(r), sizeof(r));
        const vector3df root(r.x, r.y, r.z);
        // A density of 1 gives a height between 3.75 and 5 units; densities under 0.25 count as
        // 0.25. The width below lies between 4 and 6.
        const f32 height = std::max(0.25f, r.density) * randomFloatBetween(75.0f, 100.0f) * 0.05f;
        const f32 width = randomFloatBetween(80.0f, 120.0f) * 0.05f;
        // A turn in tenths of a degree, from 0.0 to 359.9.
        const f32 theta = static_cast<f32>(randomNext() % 3600u) / 10.0f;
        for (int k = 0; k < 3; ++k) {
            const f32 a = (theta + 60.0f * static_cast<f32>(k)) * core::DEGTORAD;
            const vector3df h(std::cos(a) * width / 2, 0, -std::sin(a) * width / 2);
            const vector3df corners[4] = {root + h, root + h + vector3df(0, height, 0),
                                          root - h + vector3df(0, height, 0), root - h};
            // 100,000 tufts make 1,200,000 vertices, more than 16 bits can number, so the base
            // wraps: quad 16,384 starts at 0 again. The indices are only written for the timing
            // and never drawn.
            const u16 first = static_cast<u16>(vertices.size() & 0xFFFF);
            for (int c = 0; c < 4; ++c)
                vertices.push_back(video::S3DVertexTangents(corners[c], {0, 1, 0}, video::SColor(0x00FFFFFF),
                                                            {c < 2 ? 0.0f : 1.0f, c == 0 || c == 3 ? 1.0f : 0.0f}, root,
                                                            {c == 1 || c == 2 ? 1.0f : 0.0f, 0, 1000.0f}));
            // The last six indices repeat the first two triangles with reversed winding, which
            // makes the quad visible from both sides. A tuft thus takes 12 vertices and 36
            // indices.
            for (u16 j : {0, 2, 1, 0, 3, 2, 1, 2, 0, 2, 3, 0})
                indices.push_back(static_cast<u16>(first + j));
        }
    }
    std::free(bytes);
}

void BM_GrassBuildStored(benchmark::State& state)
{
    BuildWorld world;
    world.grass->deserializeAttributes(world.attributes); // warm
    // Without this check a failed build would be timed as a very fast one.
    if (!world.grass->isBuilt() || world.grass->getTuftRecords().size() != kTufts) {
        state.SkipWithError("the stored tufts were not built");
        return;
    }
    std::vector<video::S3DVertexTangents> vertices;
    std::vector<u16> indices;
    // An untimed first pass, so the vectors have grown to full size before the baseline is
    // measured.
    plainBuild(world.text, vertices, indices);

    double buildSeconds = 0.0, plainSeconds = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::size_t before = countedAllocations();
        world.grass->deserializeAttributes(world.attributes);
        // Assigned, not summed: the counter reports the last iteration's build alone.
        allocations = countedAllocations() - before;
        buildSeconds += secondsSince(start);
        benchmark::DoNotOptimize(world.grass->getPatchGrid().data());

        start = std::chrono::steady_clock::now();
        plainBuild(world.text, vertices, indices);
        plainSeconds += secondsSince(start);
        benchmark::DoNotOptimize(vertices.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = buildSeconds / n * 1000.0;
    state.counters["plain_ms"] = plainSeconds / n * 1000.0;
    state.counters["ratio"] = plainSeconds > 0.0 ? buildSeconds / plainSeconds : 0.0;
    state.counters["tufts"] = static_cast<double>(kTufts);
    // A build allocates per patch and per grid row, never per tuft.
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["patches"] =
        static_cast<double>(world.grass->getPatchGrid().size() * world.grass->getPatchGrid().size());
}
// The time the library prints covers the whole loop body, build and baseline together. Read
// build_ms and plain_ms for the separate figures.
BENCHMARK(BM_GrassBuildStored)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
