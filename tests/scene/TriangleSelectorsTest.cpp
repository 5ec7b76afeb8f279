#include "scene/TriangleSelectors.h"

#include "common/NullDeviceTest.h"

#include <CDynamicMeshBuffer.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

using namespace irr;

namespace {

// A flat grid of cells x cells unit quads on y = 0, two triangles each, 16-bit indexed.
scene::SMeshBuffer* makeGrid(u32 cells)
{
    auto* buffer = new scene::SMeshBuffer;
    const u32 row = cells + 1;
    for (u32 z = 0; z <= cells; ++z)
        for (u32 x = 0; x <= cells; ++x)
            buffer->Vertices.push_back(video::S3DVertex(f32(x), 0, f32(z), 0, 1, 0, 0xFFFFFFFF, 0, 0));
    for (u32 z = 0; z < cells; ++z)
        for (u32 x = 0; x < cells; ++x) {
            const u16 a = u16(z * row + x), b = u16(a + 1), c = u16(a + row), d = u16(c + 1);
            for (u16 i : {a, c, b, b, c, d})
                buffer->Indices.push_back(i);
        }
    buffer->recalculateBoundingBox();
    return buffer;
}

scene::SMesh* meshOf(scene::IMeshBuffer* buffer)
{
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

using Key = std::tuple<f32, f32, f32, u32>;

std::set<Key> keysOf(const std::vector<SourcedTriangle>& triangles, s32 count)
{
    std::set<Key> keys;
    for (s32 i = 0; i < count; ++i) {
        const SourcedTriangle& t = triangles[size_t(i)];
        keys.insert({t.triangle.pointA.X, t.triangle.pointA.Z, t.triangle.pointB.X, t.source.firstIndex});
    }
    return keys;
}

class TriangleSelectorsTest : public test::NullDeviceTest
{};

// A terrain past 65,535 indices: every triangle's source names its own first corner by a
// 32-bit position, and the corners at that position are the triangle's, also at the far end.
TEST_F(TriangleSelectorsTest, SourcesPastSixteenBitsNameTheTrianglesOwnCorners)
{
    scene::SMesh* mesh = meshOf(makeGrid(140)); // 39,200 triangles, 117,600 indices
    for (bool octree : {false, true}) {
        IndexedTriangleSelector* selector =
            octree ? new OctreeTriangleSelector(mesh, nullptr) : new IndexedTriangleSelector(mesh, nullptr);
        ASSERT_EQ(selector->getTriangleCount(), 39200);
        std::vector<SourcedTriangle> out(64);
        s32 count = 0;
        // The far corner cell: its triangles stand last in the index list.
        selector->getSourcedTriangles(out.data(), 64, count, core::aabbox3df(139.2f, -1, 139.2f, 139.8f, 1, 139.8f));
        ASSERT_EQ(count, 2);
        for (s32 i = 0; i < count; ++i) {
            const SourcedTriangle& t = out[size_t(i)];
            scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
            EXPECT_EQ(t.source.buffer, buffer);
            EXPECT_GT(t.source.firstIndex, 65535u);
            EXPECT_EQ(t.source.firstIndex % 3, 0u);
            const u16* indices = buffer->getIndices();
            EXPECT_EQ(buffer->getPosition(indices[t.source.firstIndex]), t.triangle.pointA);
            EXPECT_EQ(buffer->getPosition(indices[t.source.firstIndex + 1]), t.triangle.pointB);
            EXPECT_EQ(buffer->getPosition(indices[t.source.firstIndex + 2]), t.triangle.pointC);
        }
        selector->drop();
    }
    mesh->drop();
}

// The octree answers exactly what the plain list answers, for boxes inside, across and
// outside the terrain, and stops at the caller's capacity.
TEST_F(TriangleSelectorsTest, OctreeAnswersAsThePlainListDoes)
{
    scene::SMesh* mesh = meshOf(makeGrid(60));
    IndexedTriangleSelector plain(mesh, nullptr);
    OctreeTriangleSelector octree(mesh, nullptr, 16);
    const core::aabbox3df boxes[] = {
        {10.5f, -1, 10.5f, 12.5f, 1, 11.5f}, {-5, -1, -5, 0.5f, 1, 0.5f}, {29.5f, 0, 0, 30.5f, 0, 60},
        {-10, -10, -10, -1, -1, -1},         {-1, -1, -1, 61, 1, 61},
    };
    std::vector<SourcedTriangle> a(8000), b(8000);
    for (const core::aabbox3df& box : boxes) {
        s32 na = 0, nb = 0;
        plain.getSourcedTriangles(a.data(), 8000, na, box);
        octree.getSourcedTriangles(b.data(), 8000, nb, box);
        EXPECT_EQ(na, nb);
        EXPECT_EQ(keysOf(a, na), keysOf(b, nb));
    }
    s32 capped = 0;
    octree.getSourcedTriangles(b.data(), 100, capped, core::aabbox3df(-1, -1, -1, 61, 1, 61));
    EXPECT_EQ(capped, 100);
    mesh->drop();
}

// 32-bit indexed buffers are read as such; the world copy follows the node only when the
// main thread refreshes it, and out-of-range indices are skipped rather than read.
TEST_F(TriangleSelectorsTest, ThirtyTwoBitIndicesAndTheNodeTransform)
{
    auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    for (int i = 0; i < 3; ++i)
        buffer->getVertexBuffer().push_back(video::S3DVertex(f32(i == 1), 0, f32(i == 2), 0, 1, 0, 0, 0, 0));
    for (u32 i : {0u, 2u, 1u, 0u, 7u, 1u})
        buffer->getIndexBuffer().push_back(i);
    scene::SMesh* mesh = meshOf(buffer);
    scene::ISceneNode* node = smgr()->addEmptySceneNode();
    node->setPosition(core::vector3df(10, 0, 0));
    node->updateAbsolutePosition();

    IndexedTriangleSelector selector(mesh, node);
    ASSERT_EQ(selector.getTriangleCount(), 1);
    EXPECT_EQ(selector.getWorldTriangle(0).pointB, core::vector3df(10, 0, 1));
    EXPECT_EQ(selector.getSceneNodeForTriangle(0), node);

    node->setPosition(core::vector3df(0, 5, 0));
    node->updateAbsolutePosition();
    core::triangle3df t;
    s32 count = 0;
    selector.getTriangles(&t, 1, count);
    EXPECT_EQ(t.pointA, core::vector3df(10, 0, 0)); // not refreshed yet
    EXPECT_TRUE(selector.refreshTransform());
    EXPECT_FALSE(selector.refreshTransform());
    selector.getTriangles(&t, 1, count, core::line3df(0, 10, 0, 0, 0, 0));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(t.pointA, core::vector3df(0, 5, 0));
    mesh->drop();
}

// The meta selector holds what it lists and lets go when it is removed, and names the node
// of each triangle across its sub-selectors.
TEST_F(TriangleSelectorsTest, MetaSelectorHoldsItsSelectorsAndNamesTheirNodes)
{
    scene::SMesh* mesh = meshOf(makeGrid(2));
    scene::ISceneNode* first = smgr()->addEmptySceneNode();
    scene::ISceneNode* second = smgr()->addEmptySceneNode();
    IndexedTriangleSelector* a = createReceiverSelector(mesh, first);
    IndexedTriangleSelector* b = createReceiverSelector(mesh, second);
    auto* meta = new MetaTriangleSelector;
    meta->addTriangleSelector(a);
    meta->addTriangleSelector(b);
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(meta->getTriangleCount(), 16);
    EXPECT_EQ(meta->getSceneNodeForTriangle(7), first);
    EXPECT_EQ(meta->getSceneNodeForTriangle(8), second);
    std::vector<SourcedTriangle> out(32);
    s32 count = 0;
    meta->getSourcedTriangles(out.data(), 12, count, core::aabbox3df(-1, -1, -1, 3, 1, 3));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(out[11].node, second);

    EXPECT_TRUE(meta->removeTriangleSelector(a));
    EXPECT_FALSE(meta->removeTriangleSelector(a));
    EXPECT_EQ(a->getReferenceCount(), 1);
    meta->drop(); // lets go of b
    EXPECT_EQ(b->getReferenceCount(), 1);
    a->drop();
    b->drop();
    mesh->drop();
}

} // namespace
