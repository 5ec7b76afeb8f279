/*
 * Checks that a mesh loader which refuses the file names offered to it, even an empty one, can sit
 * in the engine's scene manager without taking a real mesh file away from the loaders already
 * there.
 */
#include "content/mesh/NullMeshLoader.h"
#include "common/NullDeviceTest.h"

#include <IFileSystem.h>
#include <IMeshCache.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

namespace {

class NullMeshLoaderTest : public test::NullDeviceTest
{};

TEST_F(NullMeshLoaderTest, AcceptsNoFile)
{
    NullMeshLoader loader;
    for (const char* name : {"a.obj", "b.irrmesh", "c.b3d", "d", ""})
        EXPECT_FALSE(loader.isALoadableFileExtension(name)) << name;
    EXPECT_EQ(loader.createMesh(nullptr), nullptr);
}

// Registered first, it changes no load: files still reach the engine's own loaders.
TEST_F(NullMeshLoaderTest, RegisteredLoaderLeavesOtherLoadersInCharge)
{
    const std::string obj = tmp().write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const irr::u32 loadersBefore = smgr()->getMeshLoaderCount();
    auto* loader = new NullMeshLoader;
    smgr()->addExternalMeshLoader(loader);
    // The scene manager took its own reference when the loader was added, so this gives up just
    // the one from new.
    loader->drop();
    EXPECT_EQ(smgr()->getMeshLoaderCount(), loadersBefore + 1);
    irr::scene::IAnimatedMesh* mesh = smgr()->getMesh(obj.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMesh(0)->getMeshBufferCount(), 1u);
}

} // namespace
