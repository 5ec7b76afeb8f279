#include "visuals/BoundShapeMesh.h"

#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

struct MeshRef
{
    scene::SMesh* mesh;
    ~MeshRef() { mesh->drop(); }
    const scene::SMeshBuffer& buffer() const { return *static_cast<scene::SMeshBuffer*>(mesh->getMeshBuffer(0)); }
};

TEST(BoundShapeMeshTest, CountsFollowTheGridAndEveryIndexNamesAVertex)
{
    struct Case
    {
        u32 segments, rings;
        u32 s, r; // the grid built
    };
    const Case cases[] = {
        {8, 16, 8, 16},       // what trigger volumes ask for
        {0, 1, 2, 2},         // raised to the least grid
        {200, 200, 100, 100}, // halved once
        {1000, 1000, 125, 125},
        // Few enough segments x rings, too many vertices for 16-bit indices: halved on.
        {100, 300, 50, 150},
        // One count already at the least: it stays there while the other halves.
        {2, 100000, 2, 6250},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " x " << c.rings);
        u32 s = 0, r = 0;
        boundShapeGrid(c.segments, c.rings, s, r);
        if (c.segments != 0xFFFFFFFFu) {
            EXPECT_EQ(s, c.s);
            EXPECT_EQ(r, c.r);
        }
        EXPECT_GE(s, 2u);
        EXPECT_GE(r, 2u);
        MeshRef ref{createBoundShapeMesh(1.0f, 2.0f, c.segments, c.rings)};
        ASSERT_EQ(ref.mesh->getMeshBufferCount(), 1u);
        const scene::SMeshBuffer& b = ref.buffer();
        const u32 g = (2 * s + 1) * (r + 1);
        EXPECT_EQ(b.getVertexCount(), 2 * g + 2 * (2 * s + 1));
        EXPECT_LE(b.getVertexCount(), 65536u);
        ASSERT_EQ(b.getIndexCount(), 24 * s * r + 12 * s);
        u32 highest = 0;
        for (u32 i = 0; i < b.getIndexCount(); ++i)
            highest = std::max<u32>(highest, b.Indices[i]);
        EXPECT_EQ(highest, b.getVertexCount() - 1) << "every index names a vertex and all are used";
    }
    MeshRef ref{createBoundShapeMesh(1.0f, 2.0f, 8, 16)};
    EXPECT_EQ(ref.buffer().getVertexCount(), 612u);
    EXPECT_EQ(ref.buffer().getIndexCount(), 3168u);
}

TEST(BoundShapeMeshTest, SpheresAndSideSitAtTheCapsulesEnds)
{
    const f32 radius = 0.5f, height = 3.0f;
    MeshRef ref{createBoundShapeMesh(radius, height, 8, 16)};
    const scene::SMeshBuffer& b = ref.buffer();
    const u32 s = 8, columns = 17, g = columns * 17;
    // The first grid position is the pole: the top sphere's top, the bottom sphere's top.
    EXPECT_TRUE(b.Vertices[0].Pos.equals(vector3df(0, 2.0f, 0)));
    EXPECT_TRUE(b.Vertices[g].Pos.equals(vector3df(0, -1.0f, 0)));
    EXPECT_TRUE(b.Vertices[0].Normal.equals(vector3df(0, 1, 0)));
    // The rings: at the seam theta = 0, pointing out along x.
    EXPECT_TRUE(b.Vertices[2 * g].Pos.equals(vector3df(radius, 1.5f, 0)));
    EXPECT_TRUE(b.Vertices[2 * g].Normal.equals(vector3df(1, 0, 0)));
    EXPECT_TRUE(b.Vertices[2 * g + columns].Pos.equals(vector3df(radius, -1.5f, 0)));
    for (u32 i = 0; i < b.getVertexCount(); ++i) {
        ASSERT_EQ(b.Vertices[i].Color.color, 0xFFFFFFFFu);
        ASSERT_NEAR(b.Vertices[i].Normal.getLength(), 1.0f, 1e-5f) << "vertex " << i;
    }
    // First triangles of the top grid, the bottom grid (offset by G) and the side.
    const u32 firstGrid[6] = {0, columns, columns + 1, columns + 1, 1, 0};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(b.Indices[i], firstGrid[i]);
        EXPECT_EQ(b.Indices[12 * s * 16 + i], firstGrid[i] + g);
        EXPECT_EQ(b.Indices[24 * s * 16 + i], firstGrid[i] + 2 * g);
    }
    const core::aabbox3df& box = b.getBoundingBox();
    EXPECT_TRUE(box.MinEdge.equals(vector3df(-radius, -2.0f, -radius), 1e-5f));
    EXPECT_TRUE(box.MaxEdge.equals(vector3df(radius, 2.0f, radius), 1e-5f));
}

TEST(BoundShapeMeshTest, ZeroHeightCollapsesTheSideAndNonFiniteMeasuresCountAsZero)
{
    MeshRef flat{createBoundShapeMesh(1.0f, 0.0f, 8, 16)};
    const scene::SMeshBuffer& b = flat.buffer();
    const u32 g = 17 * 17;
    for (u32 i = 0; i < g; ++i)
        ASSERT_EQ(b.Vertices[i].Pos, b.Vertices[g + i].Pos) << "both spheres at the origin";
    for (u32 i = 2 * g; i < b.getVertexCount(); ++i)
        ASSERT_EQ(b.Vertices[i].Pos.Y, 0.0f);

    MeshRef bad{createBoundShapeMesh(std::nanf(""), INFINITY, 8, 16)};
    const core::aabbox3df& box = bad.buffer().getBoundingBox();
    EXPECT_TRUE(box.MinEdge.equals(vector3df(0, 0, 0)));
    EXPECT_TRUE(box.MaxEdge.equals(vector3df(0, 0, 0)));
}

} // namespace
