#include "common/NullDeviceTest.h"
#include "common/BmpImage.h"
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"
#include "content/mesh/ContentJobDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureLayerRecords.h"
#include "content/texture/TextureRegistry.h"
#include "core/DeviceAccess.h"
#include "core/jobs/ContentJobs.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"

#include <IAnimatedMesh.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace irr;

namespace {

constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class ThreadedContentTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(driver());
        setBinaryMeshCacheEnabled(true);
        m_pool = std::make_unique<WorkerPool>();
        m_decoder = std::make_unique<ContentJobDecoder>(smgr());
        m_pool->setContentDecoder(m_decoder.get());
    }
    void TearDown() override
    {
        m_pool.reset();
        m_decoder.reset();
        TextureLayerRecords::clear();
        setGameDevice(nullptr);
        test::NullDeviceTest::TearDown();
    }

    // A source mesh and, beside it, its cache.
    std::string writeMeshWithCache(const std::string& name)
    {
        const std::string source = tmp().write(name + ".obj", kTriangle);
        scene::IAnimatedMesh* mesh = smgr()->getMesh(source.c_str());
        BinaryMeshWriter writer(smgr());
        std::string bytes;
        EXPECT_TRUE(writer.encodeMesh(mesh, source + "cache", bytes));
        tmp().write(name + ".objcache", bytes);
        smgr()->getMeshCache()->removeMesh(mesh);
        return source;
    }

    // Runs the pool's ticks until the predicate holds (or a generous time has passed).
    template <typename Predicate>
    void tickUntil(Predicate done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            m_pool->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<ContentJobDecoder> m_decoder;
};

struct Completion
{
    std::string path;
    scene::IAnimatedMesh* mesh;
    bool foundInCache;
    bool onMainThread;
};

MeshRequestJob* makeRequest(const std::string& path)
{
    auto* job = new MeshRequestJob;
    job->meshPath = path;
    return job;
}

// Jobs read and decode; the main thread builds, enters the mesh cache and runs the callbacks,
// in request order.
TEST_F(ThreadedContentTest, MeshRequestsCompleteInOrderOnTheMainThread)
{
    const std::string first = writeMeshWithCache("First");
    const std::string second = writeMeshWithCache("Second");
    std::vector<Completion> done;
    auto record = [&done](WorkerJob* job) {
        auto* request = static_cast<MeshRequestJob*>(job);
        done.push_back({request->meshPath, request->mesh, request->foundInCache, isMainThread()});
    };
    m_pool->requestMeshLoad(makeRequest(first), record);
    m_pool->requestMeshLoad(makeRequest(second), record);
    EXPECT_TRUE(done.empty()); // nothing completes before a tick
    tickUntil([&done] { return done.size() == 2; });
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].path, first);
    EXPECT_EQ(done[1].path, second);
    for (const Completion& c : done) {
        ASSERT_NE(c.mesh, nullptr);
        EXPECT_FALSE(c.foundInCache);
        EXPECT_TRUE(c.onMainThread);
        EXPECT_EQ(smgr()->getMeshCache()->getMeshByName(c.path.c_str()), c.mesh);
        EXPECT_EQ(c.mesh->getMesh(0)->getMeshBuffer(0)->getVertexCount(), 3u);
    }
    // Asked again, the mesh comes from the engine's mesh cache, untouched by any job.
    std::filesystem::remove(first + "cache");
    done.clear();
    m_pool->requestMeshLoad(makeRequest(first), record);
    tickUntil([&done] { return done.size() == 1; });
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].foundInCache);
    EXPECT_EQ(done[0].mesh, smgr()->getMeshCache()->getMeshByName(first.c_str()));
}

TEST_F(ThreadedContentTest, BadOrMissingCacheFallsBackToTheSourceMesh)
{
    const std::string broken = tmp().write("Broken.obj", kTriangle);
    tmp().write("Broken.objcache", "SEMS but not much else");
    const std::string uncached = tmp().write("Uncached.obj", kTriangle);
    const std::string missing = tmp().file("Missing.obj");
    std::vector<scene::IAnimatedMesh*> meshes;
    auto record = [&meshes](WorkerJob* job) { meshes.push_back(static_cast<MeshRequestJob*>(job)->mesh); };
    for (const std::string& path : {broken, uncached, missing})
        m_pool->requestMeshLoad(makeRequest(path), record);
    tickUntil([&meshes] { return meshes.size() == 3; });
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_NE(meshes[0], nullptr);
    EXPECT_NE(meshes[1], nullptr);
    EXPECT_EQ(meshes[2], nullptr); // the callback still runs and sees no mesh
    EXPECT_EQ(smgr()->getMeshCache()->getMeshByName(broken.c_str()), meshes[0]);
}

// A texture asked for through the registry shows the placeholder at the file's size until its
// job has run; the same object then holds the file's image.
TEST_F(ThreadedContentTest, ThreadedTexturesBecomeReadyAfterTheirJob)
{
    TextureRegistry& registry = m_decoder->textures();
    video::ITexture* stone = registry.request("Content/Textures/Demo/Stone.dds");
    video::ITexture* leaf = registry.request("Content/Textures/Demo/Leaf.dds");
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(m_decoder->isTextureReady(stone));
    EXPECT_EQ(registry.request("Content/Textures/Demo/Stone.dds"), stone); // one texture per name
    EXPECT_EQ(driver()->getTexture("Content/Textures/Demo/Stone.dds"), stone);

    // A gate ahead of them on the texture queue keeps both jobs listed until they are looked
    // for, however fast the worker is.
    std::atomic<bool> open{false};
    auto* gate = new WorkerJob();
    gate->work = [&open](WorkerJob*) {
        while (!open.load())
            std::this_thread::yield();
    };
    m_pool->post(gate, JobQueueId::TextureReload);
    m_pool->update(); // the texture count changed: both are posted, in request order
    WorkerJob* stoneJob = m_pool->findTextureJob(stone);
    WorkerJob* leafJob = m_pool->findTextureJob(leaf);
    open = true;
    ASSERT_NE(stoneJob, nullptr);
    ASSERT_NE(leafJob, nullptr);
    m_pool->waitForJob(stone);
    m_pool->waitForJob(leaf);
    EXPECT_TRUE(m_decoder->isTextureReady(stone));
    EXPECT_TRUE(m_decoder->isTextureReady(leaf));
    EXPECT_EQ(m_pool->findTextureJob(stone), nullptr);

    // Textures the registry did not make, and files it cannot size, load at once.
    video::ITexture* direct = driver()->getTexture("Content/Models/Editor/Transparent.dds");
    EXPECT_TRUE(m_decoder->isTextureReady(direct));
    m_pool->waitForJob(direct); // no job: returns at once
    EXPECT_EQ(registry.request("Content/Nowhere/Missing.dds"), nullptr);
}

// A DDS header: 128 bytes declaring a size and a pixel format (FourCC or bits and masks).
std::string ddsHeader(u32 width, u32 height, const char* fourCc, u32 bits, u32 redMask)
{
    std::string h(128, '\0');
    const auto put = [&h](std::size_t at, u32 v) {
        for (int b = 0; b < 4; ++b)
            h[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    h.replace(0, 4, "DDS ");
    put(4, 124);
    put(12, height);
    put(16, width);
    put(76, 32);
    if (fourCc) {
        put(80, 0x4);
        h.replace(84, 4, fourCc);
    } else {
        put(80, 0x40);
        put(88, bits);
        put(92, redMask);
    }
    return h;
}


// The registry sizes a stand-in only from a header the decoder accepts and a file long enough
// for the image it declares; anything else named ".dds" is refused and never guessed at by the
// engine's other readers. A file that passes those checks and still fails to decode keeps the
// stand-in and stops being pending.
TEST_F(ThreadedContentTest, DdsFilesAreSizedByTheirDataOrRefused)
{
    TextureRegistry& registry = m_decoder->textures();
    const struct
    {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"four bytes a PCX reader takes", std::string("\x0a\x05\x01\x08", 4)},
        {"a BMP under a DDS name", test::bmpImage()},
        {"a header alone asking for the largest side", ddsHeader(16384, 16384, nullptr, 32, 0xFF0000).substr(0, 20)},
        {"a whole header asking for the largest side", ddsHeader(16384, 16384, nullptr, 32, 0xFF0000)},
        {"compressed data cut short", ddsHeader(64, 64, "DXT1", 0, 0) + std::string(64 * 64 / 2 - 1, '\0')},
        {"unknown compression", ddsHeader(4, 4, "ATI2", 0, 0) + std::string(64, '\0')},
    };
    int n = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const u32 textures = driver()->getTextureCount();
        const std::string path = tmp().write("refused" + std::to_string(n++) + ".dds", c.bytes);
        EXPECT_EQ(registry.request(path), nullptr);
        EXPECT_EQ(driver()->getTextureCount(), textures);
    }

    // Long enough and of a known format, but without a colour channel the decoder can read.
    const std::string path =
        tmp().write("nochannels.dds", ddsHeader(8, 8, nullptr, 32, 0) + std::string(8 * 8 * 4, '\0'));
    video::ITexture* stub = registry.request(path);
    ASSERT_NE(stub, nullptr);
    EXPECT_FALSE(m_decoder->isTextureReady(stub));
    tickUntil([&] { return m_decoder->isTextureReady(stub); });
    EXPECT_TRUE(m_decoder->isTextureReady(stub));
    EXPECT_EQ(m_pool->findTextureJob(stub), nullptr);
}

TEST_F(ThreadedContentTest, FileExistenceIsRememberedUntilAToolWritesFiles)
{
    const std::string path = tmp().file("Later.txt");
    EXPECT_FALSE(fileExists(path.c_str()));
    tmp().write("Later.txt", "now here");
    EXPECT_FALSE(fileExists(path.c_str())); // remembered as first seen
    int bakes = 0;
    m_pool->bakeMeshes = [&bakes](bool all) {
        EXPECT_FALSE(all);
        ++bakes;
        return ToolCounts{};
    };
    m_pool->init(device(), "console-writeBinaryMeshesNew");
    EXPECT_EQ(bakes, 1);
    EXPECT_TRUE(fileExists(path.c_str()));
    m_pool->init(device(), "");
    EXPECT_EQ(bakes, 1);

    // The low-detail pick asks through the same remembered answers.
    irr::core::stringc rock = tmp().file("Rock.obj").c_str();
    EXPECT_FALSE(selectLowDetailVariant(rock));
    tmp().write("RockLow.obj", kTriangle);
    EXPECT_FALSE(selectLowDetailVariant(rock));
    m_pool->forgetFileExistence();
    EXPECT_TRUE(selectLowDetailVariant(rock));
    EXPECT_EQ(rock, irr::core::stringc(tmp().file("RockLow.obj").c_str()));
}

TEST_F(ThreadedContentTest, MeshCacheIsFoundOnlyWhileTheSwitchIsOn)
{
    const std::string source = writeMeshWithCache("Cached");
    EXPECT_TRUE(m_pool->hasMeshCache(source.c_str()));
    EXPECT_FALSE(m_pool->hasMeshCache(tmp().file("Other.obj").c_str()));
    setBinaryMeshCacheEnabled(false);
    EXPECT_FALSE(m_pool->hasMeshCache(source.c_str()));
    setBinaryMeshCacheEnabled(true);
}

} // namespace
