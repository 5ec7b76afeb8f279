/*
 * Builds lines from spline paths on a null video device and checks their points, quads, material,
 * snapping and animation. Control runs from a spline through sampling and optional snapping to the
 * vertices and indices of a mesh buffer, which later updates and draws rewrite. Snapping asks the
 * ground query in the shared visualsServices(), so the tests swap in planes with known answers and
 * take them out again afterwards. The fixture must have run its set-up before a spline is made.
 */
#include "visuals/LineMesh.h"
#include "common/NullDeviceTest.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "scene/SplineObject.h"
#include "visuals/VisualsServices.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// A flat surface for the rays: a plane through a point, hit from its front side, with an
// optional hole (hits whose x lies in [holeFrom, holeTo] miss).
struct Plane
{
    vector3df point;
    vector3df normal;
    // The default range is empty, since no x is both at least 1 and at most 0, so a plane has a
    // hole only when both ends are given.
    f32 holeFrom = 1.0f;
    f32 holeTo = 0.0f;
};

// The nearest front-side hit among the planes, as the decal receivers answer a ray.
LineMesh::SurfaceQuery surfaces(std::vector<Plane> planes, int* rays = nullptr)
{
    // The planes are copied into the query, which may outlive the argument, but rays stays a
    // pointer: the counter must live as long as each copy of the query.
    return [planes, rays](const core::line3df& ray, vector3df& hit) {
        if (rays)
            ++*rays;
        // Stays zero when nothing is hit, and a zero normal is how the caller learns of a miss;
        // hit is then left unwritten.
        vector3df normal;
        // Hits have t between 0 and 1, so the first one found is below this start value.
        f32 nearest = 2.0f;
        for (const Plane& plane : planes) {
            const f32 a = (ray.start - plane.point).dotProduct(plane.normal);
            const f32 b = (ray.end - plane.point).dotProduct(plane.normal);
            // The ray must start strictly in front of the plane and end on or behind it. That also
            // makes a - b positive, so the division below never meets zero.
            if (!(a > 0.0f && b <= 0.0f))
                continue;
            // The fraction of the ray travelled before the plane: starting 2 above a floor and
            // ending 1 below it gives 2 / (2 + 1), two thirds of the way.
            const f32 t = a / (a - b);
            const vector3df at = ray.start + (ray.end - ray.start) * t;
            // With equal distances the plane listed first is kept, because a later one has to be
            // strictly nearer.
            if (t >= nearest || (at.X >= plane.holeFrom && at.X <= plane.holeTo))
                continue;
            nearest = t;
            hit = at;
            normal = plane.normal;
        }
        return normal;
    };
}

// The ground query of the visuals services for one scope.
struct ScopedSurfaces
{
    explicit ScopedSurfaces(LineMesh::SurfaceQuery query) : previous(visualsServices().surfaceNormal)
    {
        visualsServices().surfaceNormal = std::move(query);
    }
    // Runs on an early return from a failed ASSERT too, so a test's planes don't reach the next
    // test.
    ~ScopedSurfaces() { visualsServices().surfaceNormal = previous; }
    LineMesh::SurfaceQuery previous;
};

void expectNear(const vector3df& actual, const vector3df& expected, const char* what, f32 tolerance = 1e-4f)
{
    EXPECT_TRUE(actual.equals(expected, tolerance))
        << what << ": (" << actual.X << ", " << actual.Y << ", " << actual.Z << ") expected (" << expected.X << ", "
        << expected.Y << ", " << expected.Z << ")";
}

// Gives each test a null device, registered as the game device and with the DDS loader added, plus
// helpers that put splines into its scene.
class LineMeshTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // Comes first because device() and driver() are used right after it.
        NullDeviceTest::SetUp();
        setGameDevice(device());
        registerDdsImageLoader(driver());
    }
    void TearDown() override
    {
        // The services outlive the test, and a query installed by a test may refer to its local
        // variables, so both are cleared here.
        visualsServices().shaderMaterial = nullptr;
        visualsServices().surfaceNormal = nullptr;
        // Unset while the device still exists, before the base class tears down, so the global
        // never points at a destroyed device.
        setGameDevice(nullptr);
        NullDeviceTest::TearDown();
    }

    // A path through the corners at evenly spaced times, straight between them.
    SplineObject* spline(const std::vector<vector3df>& corners)
    {
        auto* head = new SplineObject(smgr()->getRootSceneNode(), smgr());
        // The parent node holds its own reference, so dropping the creator's leaves the scene as
        // the owner. Callers use the returned pointer without dropping it.
        head->drop();
        head->setPosition(corners[0]);
        head->setUseLinearInterpolation(true);
        // No scene pass runs here to refresh transforms. The head goes first because each child
        // works out its absolute position from the parent's.
        head->updateAbsolutePosition();
        for (size_t k = 1; k < corners.size(); ++k) {
            auto* point = new SplineObject(head, smgr());
            point->drop();
            // Times run up to 1 at the last corner: five corners give 0.25, 0.5, 0.75 and 1 after
            // the head. A single corner never enters the loop, so the divisor is at least 1.
            point->setTime(static_cast<f32>(k) / static_cast<f32>(corners.size() - 1));
            // The points are children of the head, so their positions are relative to the first
            // corner.
            point->setPosition(corners[k] - corners[0]);
            point->updateAbsolutePosition();
        }
        return head;
    }
    SplineObject* straight(f32 length, f32 height = 0.0f)
    {
        return spline({vector3df(0, height, 0), vector3df(length, height, 0)});
    }
};

TEST_F(LineMeshTest, SamplesFallEveryThreeUnitsAndShortPathsHaveNone)
{
    struct Case
    {
        f32 length;
        u32 points;
    };
    const Case cases[] = {{0.5f, 0}, {2.0f, 0} /* one sample: emptied */, {6.0f, 3}, {30.0f, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        LineMesh line;
        // The three flags turn on, in order, snapping to the ground, the second crossed quad and
        // the search for the nearest surface in other directions.
        line.buildPath(straight(c.length, 2.0f), 0x80FF00FF, 1.5f, false, false, false);
        const auto& points = line.getPoints();
        ASSERT_EQ(points.size(), c.points);
        // One quad of 4 vertices and 6 indices for each point: the 30-unit path has samples at 0,
        // 3, ... 30, so 11 points, 44 vertices and 66 indices.
        EXPECT_EQ(line.getMeshBuffer()->getVertexCount(), 4 * c.points);
        EXPECT_EQ(line.getMeshBuffer()->getIndexCount(), 6 * c.points);
        for (u32 k = 0; k < points.size(); ++k) {
            expectNear(points[k].position, vector3df(3.0f * k, 2.0f, 0), "sample");
            EXPECT_EQ(points[k].surfacePosition, points[k].position) << "unsnapped points rest where sampled";
            EXPECT_EQ(points[k].normal, vector3df(0, 1, 0));
            EXPECT_EQ(points[k].width, 1.5f);
            EXPECT_EQ(points[k].length, 1.5f);
        }
        // Building leaves the texture to the first update, even for a path that ended up empty.
        EXPECT_TRUE(line.isTexturePending());
    }
}

TEST_F(LineMeshTest, AClosedLoopStopsShortOfItsStart)
{
    // A 40-unit square that ends where it began: the last samples would land on the first.
    LineMesh line;
    line.buildPath(spline({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}}), 0xFFFFFFFF, 1.0f, false, false,
                   false);
    const auto& points = line.getPoints();
    ASSERT_GE(points.size(), 10u);
    for (u32 k = 1; k < points.size(); ++k) {
        EXPECT_GE(points[k].position.getDistanceFrom(points[0].position), 3.0f - 1e-3f) << "point " << k;
        const f32 step = points[k].position.getDistanceFrom(points[k - 1].position);
        // Neighbours are measured in a straight line, so a step may come out shorter than 3 units
        // but not below 2.25.
        EXPECT_GE(step, 2.25f - 1e-3f) << "point " << k;
        EXPECT_LE(step, 3.0f + 1e-3f) << "point " << k;
    }
}

TEST_F(LineMeshTest, QuadsFrameEachPointAndIndicesStayWithin16Bits)
{
    const int pathMaterial = static_cast<int>(video::EMT_TRANSPARENT_ADD_COLOR);
    // Only the path shader index gets a material type; any other gets -1. The type is there to be
    // recognised in the material check below.
    visualsServices().shaderMaterial = [&](int index) { return index == LineMesh::PathShader ? pathMaterial : -1; };
    LineMesh line;
    line.buildPath(straight(30.0f), 0x80FF00FF, 1.5f, false, true, false);
    const scene::SMeshBuffer* buffer = line.getMeshBuffer();
    ASSERT_EQ(buffer->getVertexCount(), 11u * 8);
    ASSERT_EQ(buffer->getIndexCount(), 11u * 12);
    // Each quad is two triangles sharing the diagonal from its vertex 0 to 2, and the crossed quad
    // repeats the pattern 4 vertices further on.
    const u16 firstTwo[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(buffer->Indices[i], firstTwo[i]) << "index " << i;

    // A flat path along x: a 1.5-wide square around the point, the crossed one standing up
    // with a half-extent of 0.75 x 0.75 along the normal.
    const video::S3DVertex* v = &buffer->Vertices[8];
    const vector3df p(3, 0, 0);
    const vector3df expected[8] = {p + vector3df(-0.75f, 0, -0.75f),  p + vector3df(0.75f, 0, -0.75f),
                                   p + vector3df(0.75f, 0, 0.75f),    p + vector3df(-0.75f, 0, 0.75f),
                                   p + vector3df(-0.75f, 0.5625f, 0), p + vector3df(0.75f, 0.5625f, 0),
                                   p + vector3df(0.75f, -0.5625f, 0), p + vector3df(-0.75f, -0.5625f, 0)};
    // V falls from 1 to 0 in the direction of the path, so the top of the texture points ahead; U
    // falls from 1 to 0 from the -z side to the +z side.
    const core::vector2df corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (u32 i = 0; i < 8; ++i) {
        expectNear(v[i].Pos, expected[i], "vertex");
        EXPECT_EQ(v[i].TCoords, corners[i % 4]) << "vertex " << i;
        // The upright quad carries the point's normal as well, not one of its own.
        EXPECT_EQ(v[i].Normal, vector3df(0, 1, 0));
        EXPECT_EQ(v[i].Color.color, 0x80FF00FFu);
    }

    const video::SMaterial& m = buffer->Material;
    EXPECT_EQ(static_cast<int>(m.MaterialType), pathMaterial);
    EXPECT_FALSE(m.Lighting);
    EXPECT_FALSE(m.ZWriteEnable);
    // The flat quads have to show from both sides.
    EXPECT_FALSE(m.BackfaceCulling);
    EXPECT_EQ(m.ZBuffer, video::ECFN_NEVER);
    EXPECT_EQ(m.BlendOperation, video::EBO_ADD);
    EXPECT_EQ(m.TextureLayer[2].TextureWrapU, video::ETC_CLAMP);
    EXPECT_EQ(m.DiffuseColor.color, 0xFFFF8040u);

    // A path far longer than 16-bit indices reach keeps to them, crossed or not.
    for (const bool cross : {false, true}) {
        LineMesh longLine;
        // At 3 units a step this path would need over 33,000 points, or 133,000 vertices, while a
        // 16-bit index reaches 65,536. That leaves room for at most 16,384 plain or 8,192 crossed
        // points, hence two limits.
        longLine.buildPath(straight(100000.0f), 0xFFFFFFFF, 1.0f, false, cross, false);
        const scene::SMeshBuffer* b = longLine.getMeshBuffer();
        EXPECT_EQ(longLine.getPoints().size(), cross ? LineMesh::MaxCrossedPoints : LineMesh::MaxPoints);
        EXPECT_LE(b->getVertexCount(), 65536u);
        u32 highest = 0;
        for (u32 i = 0; i < b->getIndexCount(); ++i)
            highest = std::max<u32>(highest, b->Indices[i]);
        // The last vertex is referenced and no index has wrapped round to a small number.
        EXPECT_EQ(highest, b->getVertexCount() - 1);
    }
}

TEST_F(LineMeshTest, GroundSnapRestsOnTheSurfaceAndKeepsTheSampleOverAGap)
{
    // Of the samples every 3 units only x = 9 and x = 12 fall into the hole from 8 to 13; 6 and 15
    // still hit the ground.
    const LineMesh::SurfaceQuery ground = surfaces({{vector3df(0, 0, 0), vector3df(0, 1, 0), 8.0f, 13.0f}});
    const ScopedSurfaces scoped(ground);
    LineMesh line;
    line.buildPath(straight(30.0f, 2.0f), 0x80FF00FF, 1.5f, true, false, false);
    // Sampled first and built by a later call without the spline, as a worker builds it.
    LineMesh later;
    later.samplePath(straight(30.0f, 2.0f), 1.5f, false);
    // With no spline given, the points kept by samplePath are used, and the loop below expects the
    // same result from both lines.
    later.buildPath(nullptr, 0x80FF00FF, 1.5f, true, false, false);
    for (const LineMesh* built : {&line, &later}) {
        const auto& points = built->getPoints();
        ASSERT_EQ(points.size(), 11u);
        for (u32 k = 0; k < points.size(); ++k) {
            const bool overGap = k == 3 || k == 4; // x = 9 and 12
            SCOPED_TRACE(testing::Message() << "point " << k);
            // A snapped point rests 0.05 above the surface, while one over the hole keeps its
            // height of 2.
            expectNear(points[k].position, vector3df(3.0f * k, overGap ? 2.0f : 0.05f, 0), "position");
            EXPECT_EQ(points[k].surfacePosition, points[k].position);
            EXPECT_EQ(points[k].normal, vector3df(0, 1, 0));
        }
    }

    // An unset service: every ray misses, nothing moves.
    visualsServices().surfaceNormal = nullptr;
    LineMesh unset;
    unset.buildPath(straight(30.0f, 2.0f), 0x80FF00FF, 1.5f, true, false, false);
    for (u32 k = 0; k < unset.getPoints().size(); ++k)
        expectNear(unset.getPoints()[k].position, vector3df(3.0f * k, 2.0f, 0), "unsnapped");
}

TEST_F(LineMeshTest, SearchSnapTakesTheNearestSurfaceAndATieFallsBackToUp)
{
    struct Case
    {
        f32 wallDistance; // the wall z = 1 - distance faces +z; the floor is 1 below the path
        vector3df normal;
        vector3df offset; // of the resting point from the sample
    };
    // The path runs at y = 1, z = 1, and a snapped point rests 0.05 off its surface: 0.5 - 0.05 =
    // 0.45 towards the wall, or 1 - 0.05 = 0.95 down to the floor. In the tie the point only rises
    // by 0.05.
    const Case cases[] = {
        {0.5f, {0, 0, 1}, {0, 0, -0.45f}}, // the wall is nearer: the path clings to it
        {1.0f, {0, 1, 0}, {0, 0.05f, 0}},  // wall and floor equally near: up, where it was
        {3.0f, {0, 1, 0}, {0, -0.95f, 0}}, // the floor is nearer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wall at " << c.wallDistance);
        // Declared before the scoped query, which counts into it through a pointer, so the counter
        // outlives the query.
        int rays = 0;
        const ScopedSurfaces scoped(surfaces(
            {{vector3df(0, 0, 0), vector3df(0, 1, 0)}, {vector3df(0, 0, 1.0f - c.wallDistance), vector3df(0, 0, 1)}},
            &rays));
        LineMesh line;
        line.buildPath(spline({{0, 1, 1}, {30, 1, 1}}), 0x80FF00FF, 1.5f, true, false, true);
        const auto& points = line.getPoints();
        ASSERT_EQ(points.size(), 11u);
        for (u32 k = 0; k < points.size(); ++k) {
            expectNear(points[k].normal, c.normal, "normal");
            expectNear(points[k].position, vector3df(3.0f * k, 1, 1) + c.offset, "position");
        }
        // Once a surface is found, each later point first tries the one its neighbour rests on.
        if (c.wallDistance != 1.0f)
            EXPECT_EQ(rays, 7 + 10);
    }
}

TEST_F(LineMeshTest, UpdateBobsTheQuadsInAWaveAndAttachesTheArrowOnce)
{
    LineMesh line;
    line.buildPath(straight(30.0f), 0x80FF00FF, 1.5f, false, false, false);
    ASSERT_EQ(line.getPoints().size(), 11u);
    line.update(0.4f);
    // The phase advances by 2 for each unit of time passed to update.
    EXPECT_FLOAT_EQ(line.getPhase(), 0.8f);
    EXPECT_FALSE(line.isTexturePending());
    EXPECT_EQ(line.getMeshBuffer()->Material.getTexture(0), driver()->getTexture(LineMesh::ArrowTexture));
    // Needed beside the comparison above, which two null textures would pass as well.
    EXPECT_NE(line.getMeshBuffer()->Material.getTexture(0), nullptr);

    const auto& points = line.getPoints();
    for (u32 k = 0; k < points.size(); ++k) {
        const f32 h = points[k].position.Y - points[k].surfacePosition.Y;
        // The wave runs between 0 and 0.5 above the resting point. Each point lags the one before
        // by 1.2566371, a fifth of a full turn, so the first stands at sin(0.8) * 0.25 + 0.25,
        // about 0.43, and the second at about 0.14.
        EXPECT_NEAR(h, std::sin(0.8f - k * 1.2566371f) * 0.25f + 0.25f, 1e-5f) << "point " << k;
        if (k + 5 < points.size())
            EXPECT_NEAR(points[k + 5].position.Y, points[k].position.Y, 1e-4f) << "points " << k << ", " << k + 5;
        // The quad moves with its point.
        expectNear(line.getMeshBuffer()->Vertices[4 * k].Pos, points[k].position + vector3df(-0.75f, 0, -0.75f),
                   "vertex 0");
    }
    const core::aabbox3df& box = line.getBoundingBox();
    EXPECT_NEAR(box.MinEdge.X, 0.0f, 1e-4f);
    // The box spans the points, not the quads, whose corners reach 0.75 further at both ends.
    EXPECT_NEAR(box.MaxEdge.X, 30.0f, 1e-4f);
    EXPECT_GE(box.MinEdge.Y, 0.0f);
    EXPECT_LE(box.MaxEdge.Y, 0.5f);

    // Drawing with and without a material of the caller's gives every vertex the line colour.
    line.getMeshBuffer()->Vertices[0].Color = video::SColor(0);
    line.draw();
    EXPECT_EQ(line.getMeshBuffer()->Vertices[0].Color.color, 0x80FF00FFu);
    video::SMaterial own;
    line.setColour(0x40FF00FF);
    line.draw(&own);
    // The last of the 11 * 4 = 44 vertices, so the new colour reached the whole buffer.
    EXPECT_EQ(line.getMeshBuffer()->Vertices[43].Color.color, 0x40FF00FFu);
}

} // namespace
