#include "content/mesh/MeshBatcher.h"

#include <CMeshBuffer.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

// A buffer of n vertices and m indices (all 0 but the first triangle) with a material
// told apart by its shininess.
scene::SMeshBuffer* buffer(u32 vertices, u32 indices, f32 shininess = 0.0f)
{
    auto* b = new scene::SMeshBuffer;
    b->Vertices.set_used(vertices);
    for (u32 i = 0; i < vertices; ++i)
        b->Vertices[i] = video::S3DVertex(static_cast<f32>(i), 0, 0, 0, 1, 0, video::SColor(255, 1, 2, 3), 0, 0);
    b->Indices.set_used(indices);
    for (u32 i = 0; i < indices; ++i)
        b->Indices[i] = static_cast<u16>(i < 3 && i < vertices ? i : 0);
    b->Material.Shininess = shininess;
    return b;
}

TEST(MeshBatcher, DestinationsFillPerMaterialUpToTheIndexLimit)
{
    const struct
    {
        u32 vertices, indices;
        f32 shininess;
        s32 destination; // expected, or -1 for refused
    } cases[] = {
        {40000, 60000, 0, 0}, {40000, 60000, 0, 1}, // 80,000 vertices is not below 65,536
        {20000, 30000, 0, 0},                       // fits the first: 60,000 and 90,000
        {100, 300, 5, 2},                           // another material, its own destination
        {65536, 3, 0, 3},                           // alone at the limit: a destination of its own
        {65537, 3, 0, -1},                          // past what 16-bit indices reach: refused, never wrapped
    };
    MeshBatcher* batcher = new MeshBatcher;
    core::matrix4 identity;
    for (const auto& c : cases) {
        scene::SMeshBuffer* source = buffer(c.vertices, c.indices, c.shininess);
        const s32 instance = batcher->addMeshBuffer(source, identity);
        source->drop();
        if (c.destination < 0) {
            EXPECT_EQ(instance, -1) << c.vertices;
            continue;
        }
        ASSERT_GE(instance, 0) << c.vertices;
    }
    batcher->finalize();
    ASSERT_EQ(batcher->getMeshBufferCount(), 4u);
    EXPECT_EQ(batcher->getMeshBuffer(0)->getVertexCount(), 60000u);
    EXPECT_EQ(batcher->getMeshBuffer(0)->getIndexCount(), 90000u);
    EXPECT_EQ(batcher->getMeshBuffer(1)->getVertexCount(), 40000u);
    EXPECT_EQ(batcher->getMeshBuffer(2)->getMaterial().Shininess, 5.0f);
    EXPECT_EQ(batcher->getMeshBuffer(3)->getVertexCount(), 65536u);
    EXPECT_EQ(batcher->getMeshBuffer(4), nullptr);
    // The third source landed after the first: its indices are shifted by 40,000.
    EXPECT_EQ(batcher->getMeshBuffer(0)->getIndices()[60001], 40001);
    EXPECT_EQ(batcher->getMeshBuffer(batcher->getMeshBuffer(0)->getMaterial()), nullptr);
    batcher->drop();
}

TEST(MeshBatcher, TransformsCopiesAndReleasesSources)
{
    scene::SMeshBuffer* source = buffer(3, 3);
    MeshBatcher* batcher = new MeshBatcher;
    core::matrix4 moved;
    moved.setTranslation({10, 0, 0});
    core::matrix4 scaled;
    scaled.setScale({2, 2, 2});
    EXPECT_EQ(batcher->addMeshBuffer(source, moved), 0);
    EXPECT_EQ(batcher->addMeshBuffer(source, scaled), 1);
    EXPECT_EQ(batcher->addMeshBuffer(nullptr, moved), -1);
    EXPECT_EQ(source->getReferenceCount(), 2); // one reference however often it was added
    batcher->finalize();
    EXPECT_EQ(source->getReferenceCount(), 1);
    EXPECT_EQ(batcher->addMeshBuffer(source, moved), -1);

    ASSERT_EQ(batcher->getMeshBufferCount(), 1u);
    const scene::IMeshBuffer* out = batcher->getMeshBuffer(0);
    ASSERT_EQ(out->getVertexCount(), 6u);
    const auto* v = static_cast<const video::S3DVertex*>(out->getVertices());
    EXPECT_EQ(v[1].Pos, core::vector3df(11, 0, 0));
    EXPECT_EQ(v[1].Normal, core::vector3df(0, 1, 0)); // a translation leaves directions alone
    EXPECT_EQ(v[4].Pos, core::vector3df(2, 0, 0));
    EXPECT_EQ(v[4].Normal, core::vector3df(0, 2, 0)); // scaled, not renormalized
    EXPECT_EQ(v[4].Color, video::SColor(255, 1, 2, 3));
    const u16 expected[] = {0, 1, 2, 3, 4, 5};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(out->getIndices()[i], expected[i]);
    EXPECT_EQ(batcher->getBoundingBox(), core::aabbox3df(0, 0, 0, 12, 0, 0));
    batcher->drop();
    source->drop();
}

} // namespace
