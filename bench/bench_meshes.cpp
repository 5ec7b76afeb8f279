// Loading the same generated mesh of 200,000 triangles from its source file (the engine's OBJ
// loader) and from its binary cache (our loader): the cache exists to make this several times
// faster.
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"

#include <IFileSystem.h>
#include <ILogger.h>
#include <IMeshCache.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace irr;

namespace {

// Writes a grid mesh as OBJ text, loads it once and encodes it into a cache file, then times
// loading the one and the other. Both benchmarks share a fixture that is built on first use,
// outside the timed loops. An iteration loads the mesh, checks that all 200,000 triangles arrived
// and releases it, so the next one starts from the file again.
constexpr int kGroups = 8;
constexpr int kColumns = 125;
constexpr int kRows = 100; // 8 groups x 125 x 100 quads x 2 = 200,000 triangles

struct Fixture
{
    IrrlichtDevice* device = nullptr;
    std::filesystem::path folder;
    std::string source;
    std::string cache;

    Fixture()
    {
        device = createDevice(video::EDT_NULL);
        device->getLogger()->setLogLevel(ELL_NONE);
        // The process id keeps runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench_meshes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        source = (folder / "Grid.obj").string();
        cache = (folder / "Grid.objcache").string();
        writeSource();
        scene::ISceneManager* smgr = device->getSceneManager();
        scene::IAnimatedMesh* mesh = smgr->getMesh(source.c_str());
        BinaryMeshWriter writer(smgr);
        std::string bytes;
        // Without the cache file there is nothing to compare, so the program stops here.
        if (!mesh || !writer.encodeMesh(mesh, cache, bytes))
            std::abort();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a loader opens it.
        std::ofstream(cache, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Otherwise the scene manager would answer the first timed source load from memory.
        smgr->getMeshCache()->removeMesh(mesh);
    }
    ~Fixture()
    {
        device->drop();
        std::filesystem::remove_all(folder);
    }

    // Each group is its own grid and material, so every buffer stays within 16-bit indices.
    void writeSource() const
    {
        std::ofstream mtl(folder / "Grid.mtl");
        for (int g = 0; g < kGroups; ++g)
            mtl << "newmtl m" << g << "\nKd " << g / 8.0 << " 0.5 0.5\n";
        std::ofstream obj(source);
        obj << "mtllib Grid.mtl\nvn 0 1 0\n";
        // OBJ indices start at 1 and run on through the whole file, so each group needs its own
        // offset.
        int base = 1;
        for (int g = 0; g < kGroups; ++g) {
            for (int y = 0; y <= kRows; ++y)
                for (int x = 0; x <= kColumns; ++x)
                    obj << "v " << x + g * (kColumns + 2) << " " << ((x * 7 + y * 3) % 5) * 0.1 << " " << y << "\n"
                        << "vt " << x / double(kColumns) << " " << y / double(kRows) << "\n";
            obj << "usemtl m" << g << "\n";
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kColumns; ++x) {
                    // The corners of one quad: the first has a=1, b=2, c=127 and d=128, as a row
                    // holds 126 vertices. Its triangles are 1, 127, 2 and 2, 127, 128, sharing the
                    // edge from b to c.
                    const int a = base + y * (kColumns + 1) + x, b = a + 1, c = a + kColumns + 1, d = c + 1;
                    obj << "f " << a << "/" << a << "/1 " << c << "/" << c << "/1 " << b << "/" << b << "/1\n"
                        << "f " << b << "/" << b << "/1 " << c << "/" << c << "/1 " << d << "/" << d << "/1\n";
                }
            }
            // A group has 101 x 126 = 12,726 vertices, so the second one starts at index 12,727.
            base += (kRows + 1) * (kColumns + 1);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

u32 triangles(scene::IAnimatedMesh* mesh)
{
    u32 n = 0;
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        n += mesh->getMeshBuffer(i)->getIndexCount() / 3;
    return n;
}

void BM_LoadMeshSource(benchmark::State& state)
{
    Fixture& f = fixture();
    scene::ISceneManager* smgr = f.device->getSceneManager();
    for (auto _ : state) {
        scene::IAnimatedMesh* mesh = smgr->getMesh(f.source.c_str());
        if (!mesh || triangles(mesh) != 200000)
            state.SkipWithError("source mesh did not load whole");
        // The mesh belongs to the engine's mesh cache, so it is removed there and not dropped. If
        // it stayed, the next getMesh would return it without reading the file.
        smgr->getMeshCache()->removeMesh(mesh);
    }
}

void BM_LoadMeshCache(benchmark::State& state)
{
    Fixture& f = fixture();
    // Called directly, past the engine's mesh cache, so the loop owns the mesh it gets and drops
    // it itself.
    BinaryMeshLoader loader(f.device->getSceneManager());
    for (auto _ : state) {
        // Opening the file is part of the timed work, as it is inside getMesh for the source.
        io::IReadFile* file = f.device->getFileSystem()->createAndOpenFile(f.cache.c_str());
        scene::IAnimatedMesh* mesh = file ? loader.createMesh(file) : nullptr;
        if (file)
            file->drop();
        if (!mesh || triangles(mesh) != 200000)
            state.SkipWithError("cache did not load whole");
        if (mesh)
            mesh->drop();
    }
}

} // namespace

BENCHMARK(BM_LoadMeshSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMeshCache)->Unit(benchmark::kMillisecond);
