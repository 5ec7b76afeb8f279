/*
 * Checks the geometry and material of a laser line on a null device, without looking at pixels.
 * Each point gives four vertices, a pair on each of two strips, and both vertices of a pair sit on
 * the point itself, with opposite offsets stored as normals. The tests set points, then read the
 * mesh buffer back through vertex(), which relies on strip 1 following directly after the 2n
 * vertices of strip 0. The game device and the DDS loader have to be in place before a line is
 * constructed, because construction already fetches the texture.
 */
#include "visuals/LaserLine.h"
#include "common/NullDeviceTest.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "visuals/VisualsServices.h"

#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

using namespace irr;
using core::vector3df;

namespace {

class LaserLineTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(driver());
    }
    // The shader hook is global and may capture a test's locals, so it is cleared here whether or
    // not the test set it. The game device is reset before the base class tears its own down.
    void TearDown() override
    {
        visualsServices().shaderMaterial = nullptr;
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }

    static core::array<vector3df> points(std::initializer_list<vector3df> list)
    {
        core::array<vector3df> out;
        for (const vector3df& p : list)
            out.push_back(p);
        return out;
    }
    // Vertex a (or b) of point m on strip s, for n points.
    static const video::S3DVertex& vertex(const LaserLine& line, u32 n, u32 s, u32 m, bool b = false)
    {
        return line.getMeshBuffer()->Vertices[s * 2 * n + 2 * m + (b ? 1 : 0)];
    }
};

// A failure is reported at the line in this helper, not at the caller's, so the text in what has
// to tell which vertex was meant. A NaN component fails the comparison too.
void expectNear(const vector3df& actual, const vector3df& expected, const char* what)
{
    EXPECT_TRUE(actual.equals(expected, 1e-5f))
        << what << ": (" << actual.X << ", " << actual.Y << ", " << actual.Z << ") expected (" << expected.X << ", "
        << expected.Y << ", " << expected.Z << ")";
}

TEST_F(LaserLineTest, ConstructionSetsUpTheBeamMaterialAndTheCapacitysGeometry)
{
    const int lineMaterial = static_cast<int>(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    // Answers for the line shader's index alone, so the material check below also proves which
    // index the line asked for.
    visualsServices().shaderMaterial = [&](int index) { return index == LaserLine::LineShader ? lineMaterial : -1; };
    LaserLine line(4);
    const video::SMaterial& m = line.getMaterial();
    EXPECT_FALSE(m.Lighting);
    EXPECT_FALSE(m.BackfaceCulling);
    EXPECT_FALSE(m.ZWriteEnable);
    EXPECT_EQ(m.BlendOperation, video::EBO_ADD);
    EXPECT_EQ(static_cast<int>(m.MaterialType), lineMaterial);
    EXPECT_EQ(m.DiffuseColor, video::SColor(0xFFFFFFFF));
    ASSERT_NE(m.getTexture(0), nullptr);
    // The driver caches textures by name, so asking again yields the same pointer and comparing
    // pointers is enough.
    EXPECT_EQ(m.getTexture(0), driver()->getTexture("Content/Models/Editor/Laser.dds"));

    const scene::SMeshBuffer* buffer = line.getMeshBuffer();
    EXPECT_EQ(buffer->getHardwareMappingHint_Vertex(), scene::EHM_DYNAMIC);
    EXPECT_EQ(buffer->getHardwareMappingHint_Index(), scene::EHM_DYNAMIC);
    EXPECT_EQ(buffer->getVertexCount(), 4u * 2 * 2);
    // Six indices for each of the n - 1 segments, on two strips: (4 * 6 - 6) * 2 = 36.
    ASSERT_EQ(buffer->getIndexCount(), (4u * 6 - 6) * 2);
    // Each strip zig-zags along its own vertices, every other triangle turned round.
    const u16 expected[] = {0, 1, 2,  1, 3,  2,  2,  3,  4,  3,  5,  4,  4,  5,  6,  5,  7,  6,
                            8, 9, 10, 9, 11, 10, 10, 11, 12, 11, 13, 12, 12, 13, 14, 13, 15, 14};
    for (u32 i = 0; i < buffer->getIndexCount(); ++i)
        EXPECT_EQ(buffer->Indices[i], expected[i]) << "index " << i;
}

TEST_F(LaserLineTest, WithoutTheLineShaderItFallsBackToAnAdditiveEngineMaterial)
{
    LaserLine line(2);
    EXPECT_EQ(line.getMaterial().MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    // A material type the driver does not have is not handed to it either.
    visualsServices().shaderMaterial = [](int) { return 100000; };
    line.setPoints(points({{0, 0, 0}, {1, 0, 0}}));
    line.render();
    EXPECT_EQ(line.getMaterial().MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
}

TEST_F(LaserLineTest, NoCapacityOrOnePointMakesNoTriangles)
{
    LaserLine empty(0);
    EXPECT_EQ(empty.getMeshBuffer()->getVertexCount(), 0u);
    EXPECT_EQ(empty.getMeshBuffer()->getIndexCount(), 0u);
    empty.render(); // nothing to draw, no crash

    LaserLine line(8);
    line.setPoints(points({{1, 2, 3}}));
    // A single point still gets its four vertices, but there is no segment to span: (1 * 6 - 6) *
    // 2 = 0 indices. With no points the same unsigned sum would wrap round, so the zero below is a
    // case of its own.
    EXPECT_EQ(line.getMeshBuffer()->getVertexCount(), 4u);
    EXPECT_EQ(line.getMeshBuffer()->getIndexCount(), 0u);
    line.setPoints(points({}));
    EXPECT_EQ(line.getMeshBuffer()->getVertexCount(), 0u);
    EXPECT_EQ(line.getMeshBuffer()->getIndexCount(), 0u);
}

TEST_F(LaserLineTest, TwoPointsAlongXOffsetSidewaysOnOneStripAndUpOnTheOther)
{
    LaserLine line(2);
    line.setPoints(points({{0, 0, 0}, {2, 0, 0}}));
    for (u32 m = 0; m < 2; ++m) {
        // The expected offsets match direction x up, (1, 0, 0) x (0, 1, 0) = (0, 0, 1), for strip
        // 0, and that side crossed with the direction, (0, 1, 0), for strip 1. They have unit
        // length although the segment is 2 long.
        expectNear(vertex(line, 2, 0, m).Normal, {0, 0, 1}, "strip 0 a");
        expectNear(vertex(line, 2, 0, m, true).Normal, {0, 0, -1}, "strip 0 b");
        expectNear(vertex(line, 2, 1, m).Normal, {0, 1, 0}, "strip 1 a");
        expectNear(vertex(line, 2, 1, m, true).Normal, {0, -1, 0}, "strip 1 b");
        for (u32 s = 0; s < 2; ++s) {
            // Both vertices of a pair share the position, so the mesh itself has no width. The
            // texture's u runs across the ribbon from 0 to 1 and its v counts points.
            EXPECT_EQ(vertex(line, 2, s, m).Pos, vertex(line, 2, s, m, true).Pos);
            EXPECT_EQ(vertex(line, 2, s, m).TCoords, core::vector2df(0.0f, static_cast<f32>(m)));
            EXPECT_EQ(vertex(line, 2, s, m, true).TCoords, core::vector2df(1.0f, static_cast<f32>(m)));
        }
    }
    // The box encloses the bare points; the width added by the shader is not in it.
    const core::aabbox3df& box = line.getMeshBuffer()->getBoundingBox();
    EXPECT_EQ(box.MinEdge, vector3df(0, 0, 0));
    EXPECT_EQ(box.MaxEdge, vector3df(2, 0, 0));
}

// A direction parallel to the up axis has a zero cross product, which leaves both strips without a
// side to widen to. The offsets must come out as plain zeros, not as the NaN of a zero vector
// divided by its length.
TEST_F(LaserLineTest, AVerticalSegmentHasNoOffsets)
{
    LaserLine line(2);
    line.setPoints(points({{1, 0, 1}, {1, 5, 1}}));
    for (u32 i = 0; i < line.getMeshBuffer()->getVertexCount(); ++i)
        expectNear(line.getMeshBuffer()->Vertices[i].Normal, {0, 0, 0}, "vertical");
}

TEST_F(LaserLineTest, InnerPointsCarryTheMitreOfTheirTwoSegments)
{
    LaserLine line(3);
    // +X, then +Z: a right angle at the middle point.
    line.setPoints(points({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}));
    // Sides of the +X and the +Z segment. End points carry the side of their one segment; the
    // middle point carries the sum, (-1, 0, 1), which is deliberately not scaled back to unit
    // length: it measures the square root of 2.
    const vector3df firstSide(0, 0, 1), secondSide(-1, 0, 0);
    expectNear(vertex(line, 3, 0, 0).Normal, firstSide, "first point");
    expectNear(vertex(line, 3, 0, 1).Normal, firstSide + secondSide, "middle point");
    expectNear(vertex(line, 3, 0, 1, true).Normal, -(firstSide + secondSide), "middle point b");
    expectNear(vertex(line, 3, 0, 2).Normal, secondSide, "last point");
    EXPECT_NEAR(vertex(line, 3, 0, 1).Normal.getLength(), 1.41421f, 1e-4f);
    // Both segments are level, so the upright strip's offsets add up straight.
    expectNear(vertex(line, 3, 1, 1).Normal, {0, 2, 0}, "strip 1 middle");
    EXPECT_EQ(line.getMeshBuffer()->getIndexCount(), (3u * 6 - 6) * 2);
    // The 24 indices split evenly, so number 12 is the first of strip 1.
    EXPECT_EQ(line.getMeshBuffer()->Indices[12], 6u); // strip 1 starts after 2n vertices
}

TEST_F(LaserLineTest, ColourReachesTheVerticesInUseAndLaterPoints)
{
    LaserLine line(4);
    line.setPoints(points({{0, 0, 0}, {1, 0, 0}}));
    line.setColor(0x80FF2000);
    EXPECT_EQ(line.getMaterial().DiffuseColor, video::SColor(0x80FF2000));
    for (u32 i = 0; i < line.getMeshBuffer()->getVertexCount(); ++i)
        EXPECT_EQ(line.getMeshBuffer()->Vertices[i].Color, video::SColor(0x80FF2000)) << i;
    // Four points use 16 vertices where two used 8, so this also covers vertices that were not in
    // use when the colour was set.
    line.setPoints(points({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}));
    for (u32 i = 0; i < line.getMeshBuffer()->getVertexCount(); ++i)
        EXPECT_EQ(line.getMeshBuffer()->Vertices[i].Color, video::SColor(0x80FF2000)) << i;
}

TEST_F(LaserLineTest, FewerPointsShrinkInPlaceAndMorePointsGrowTheBuffer)
{
    LaserLine line(4);
    // Room for four points is allocated at construction; the unchanged address shows that three
    // points reuse it.
    const video::S3DVertex* storage = line.getMeshBuffer()->Vertices.const_pointer();
    line.setPoints(points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(line.getMeshBuffer()->Vertices.const_pointer(), storage);
    EXPECT_EQ(line.getMeshBuffer()->getVertexCount(), 12u);
    // Strip 1 moved down to its new first vertex: its triangles follow.
    EXPECT_EQ(line.getMeshBuffer()->Indices[12], 6u);

    core::array<vector3df> many;
    for (int i = 0; i < 10; ++i)
        many.push_back(vector3df(static_cast<f32>(i), 0, 0));
    line.setPoints(many);
    EXPECT_EQ(line.getMeshBuffer()->getVertexCount(), 40u);
    EXPECT_EQ(line.getMeshBuffer()->getIndexCount(), (10u * 6 - 6) * 2);
    // Strip 1 holds vertices 20 to 39 and its last triangle is 37, 39, 38, so the final index is
    // one below the highest vertex.
    EXPECT_EQ(line.getMeshBuffer()->Indices.getLast(), 38u);
}

TEST_F(LaserLineTest, PointsBeyondWhat16BitIndicesReachAreLeftOut)
{
    LaserLine line(2);
    core::array<vector3df> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(vector3df(static_cast<f32>(i), 0, 0));
    line.setPoints(many);
    const scene::SMeshBuffer* buffer = line.getMeshBuffer();
    // At four vertices a point, 65536 / 4 = 16384 points fit, and the remaining 3616 of the 20000
    // are dropped. The count matters beside the highest index, since a wrapped 16-bit index would
    // still look valid.
    EXPECT_EQ(buffer->getVertexCount(), 65536u);
    u32 highest = 0;
    for (u32 i = 0; i < buffer->getIndexCount(); ++i)
        highest = std::max<u32>(highest, buffer->Indices[i]);
    EXPECT_EQ(highest, 65535u);

    // The same limit applies to a capacity asked for at construction.
    LaserLine huge(100000);
    EXPECT_EQ(huge.getPointCapacity(), 16384u);
    EXPECT_EQ(huge.getMeshBuffer()->getVertexCount(), 65536u);
}

} // namespace
