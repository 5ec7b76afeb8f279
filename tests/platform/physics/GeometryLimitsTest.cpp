// Sizes and scales at the edge of what geometry may be: refused with a report naming the value,
// never passed on to Bullet, where they aborted or made a ray walk for ever.
#include "PhysicsTestWorld.h"

#include "platform/physics/PxGeometryQuery.h"

#include <cmath>
#include <limits>

namespace pxtest {
namespace {

constexpr PxReal kInf = std::numeric_limits<PxReal>::infinity();
constexpr PxReal kNaN = std::numeric_limits<PxReal>::quiet_NaN();

class GeometryLimitsTest : public PhysicsTest
{
protected:
    // A square field of 5 x 5 samples, every one at the given height.
    PxHeightField* flatField(PxI16 height, PxI16 tallest)
    {
        std::vector<PxHeightFieldSample> samples(25);
        for (auto& s : samples)
            s.height = height;
        samples[24].height = tallest;
        PxHeightFieldDesc d;
        d.nbRows = 5;
        d.nbColumns = 5;
        d.samples = {sizeof(PxHeightFieldSample), samples.data()};
        return physics().createHeightField(d);
    }
    // Whether a shape of the geometry is refused with one report, and the queries outside a
    // scene refuse it quietly.
    void expectRefused(const PxGeometry& g, const char* name, const char* report)
    {
        Sdk::get().errors.messages.clear();
        PxRigidStatic* actor = physics().createRigidStatic(PxTransform());
        EXPECT_EQ(actor->createShape(g, material()), nullptr) << name;
        ASSERT_EQ(Sdk::get().errors.messages.size(), 1u) << name;
        EXPECT_NE(Sdk::get().errors.messages[0].find(report), std::string::npos)
            << name << ": " << Sdk::get().errors.messages[0];
        actor->release();
        EXPECT_FALSE(isGeometryValid(g)) << name;
        PxRaycastHit hit;
        EXPECT_EQ(PxGeometryQuery::raycast({0, 5, 0}, {0, -1, 0}, g, PxTransform(), 10, PxHitFlag::eDEFAULT, 1, &hit),
                  0u)
            << name;
        EXPECT_FALSE(PxGeometryQuery::overlap(PxSphereGeometry(1), PxTransform(), g, PxTransform())) << name;
        EXPECT_TRUE(PxGeometryQuery::getWorldBounds(g, PxTransform()).isEmpty()) << name;
    }
};

TEST_F(GeometryLimitsTest, HeightFieldScalesBeyondTheLimitsAreRefused)
{
    struct Case
    {
        const char* name;
        PxReal heightScale, rowScale, columnScale;
        PxI16 tallest;
        const char* report;
    };
    const Case cases[] = {
        // Each of the first four aborted on an infinite pose; the cells too fine hung the ray walk.
        {"infinite height scale", kInf, 1, 1, 10, "height scale inf"},
        {"infinite row scale", 1, kInf, 1, 10, "row scale inf"},
        {"height scale overflowing the samples", 1e36f, 1, 1, 32767, "height scale 1e+36"},
        {"huge column scale", 1, 1, 1e30f, 10, "column scale 1e+30"},
        {"cells too fine", 1, 1e-30f, 1, 10, "row scale 1e-30"},
        {"NaN column scale", 1, 1, kNaN, 10, "column scale nan"},
        {"heights beyond the world", 4, 1, 1, 32767, "height scale 4"},
        {"field wider than the world", 1, 1, 3e4f, 10, "column scale 30000"},
        {"negative row scale", 1, -1, 1, 10, "row scale -1"},
        {"zero height scale", 0, 1, 1, 10, "height scale 0"},
    };
    for (const Case& c : cases) {
        PxHeightField* hf = flatField(10, c.tallest);
        ASSERT_NE(hf, nullptr);
        expectRefused(PxHeightFieldGeometry(hf, c.heightScale, c.rowScale, c.columnScale), c.name, c.report);
        // A shape that has a valid field keeps it when offered the bad scales.
        PxRigidStatic* actor = physics().createRigidStatic(PxTransform());
        PxShape* shape = actor->createShape(PxHeightFieldGeometry(hf, 0.1f, 1, 1), material());
        ASSERT_NE(shape, nullptr);
        shape->setGeometry(PxHeightFieldGeometry(hf, c.heightScale, c.rowScale, c.columnScale));
        PxHeightFieldGeometry kept;
        ASSERT_TRUE(shape->getHeightFieldGeometry(kept));
        EXPECT_EQ(kept.heightScale, 0.1f) << c.name;
        EXPECT_EQ(kept.rowScale, 1.0f) << c.name;
        actor->release();
        hf->release();
    }
    // The limits themselves are allowed.
    PxHeightField* hf = flatField(10, 32767);
    EXPECT_TRUE(isGeometryValid(PxHeightFieldGeometry(hf, 3, PX_MIN_HEIGHTFIELD_CELL_SIZE, 2.5e4f)));
    // A NaN sample position reads the first sample instead of converting NaN to a cell index.
    EXPECT_EQ(hf->getHeight(kNaN, kNaN), 10.0f);
    hf->release();
}

TEST_F(GeometryLimitsTest, RaysFromAfarFindAHeightFieldWithoutWalkingTheWholeWay)
{
    // Bullet walked every cell along these rays, on the field or not: 1e12 cells for the longest.
    makeScene();
    struct Case
    {
        const char* name;
        PxReal cell, approach;
    };
    const Case cases[] = {{"two-metre cells", 2, 1e4f}, {"the finest cells", PX_MIN_HEIGHTFIELD_CELL_SIZE, 1e3f}};
    for (const Case& c : cases) {
        PxHeightField* hf = flatField(10, 10);
        PxRigidStatic* ground = physics().createRigidStatic(PxTransform());
        PxShape* shape = ground->createShape(PxHeightFieldGeometry(hf, 0.1f, c.cell, c.cell), material());
        ASSERT_NE(shape, nullptr) << c.name;
        hf->release();
        m_scene->addActor(*ground);
        // Down a shallow slope onto the middle of the field, which lies flat at height 1.
        const PxVec3 target(2 * c.cell, 1, 2 * c.cell);
        const PxVec3 dir = PxVec3(1, -0.001f, 0).getNormalized();
        const PxVec3 origin = target - dir * c.approach;
        PxRaycastBuffer hit;
        ASSERT_TRUE(m_scene->raycast(origin, dir, 1e12f, hit)) << c.name;
        EXPECT_NEAR(hit.block.position.y, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(hit.block.distance, c.approach, c.approach * 1e-5f + 4 * c.cell) << c.name;
        PxRaycastHit direct;
        ASSERT_EQ(PxGeometryQuery::raycast(origin, dir, shape->getGeometry().any(), PxTransform(), kInf,
                                           PxHitFlag::eDEFAULT, 1, &direct),
                  1u)
            << c.name;
        EXPECT_NEAR(direct.distance, hit.block.distance, 1e-2f) << c.name;
        // Passing high over the field, the same ray misses.
        EXPECT_FALSE(m_scene->raycast(origin + PxVec3(0, 1, 0), PxVec3(1, 0, 0), 1e12f, hit)) << c.name;
        m_scene->removeActor(*ground);
        ground->release();
    }
}

TEST_F(GeometryLimitsTest, MeshScalesAndSizesBeyondTheLimitsAreRefused)
{
    PxConvexMesh* cube = cookCube(1);
    PxTriangleMesh* grid = cookGrid(2, 1);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(grid, nullptr);
    struct Case
    {
        const char* name;
        PxGeometryHolder geometry;
        const char* report;
    };
    const Case cases[] = {
        {"huge convex scale", PxConvexMeshGeometry(cube, PxMeshScale(1e30f)), "convex mesh scale (1e+30"},
        {"infinite convex scale", PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(1, kInf, 1))),
         "convex mesh scale (1, inf"},
        {"vanishing convex scale", PxConvexMeshGeometry(cube, PxMeshScale(1e-30f)), "convex mesh scale (1e-30"},
        {"convex scaled beyond the world", PxConvexMeshGeometry(cube, PxMeshScale(2e5f)), "convex mesh scale (200000"},
        {"huge triangle mesh scale", PxTriangleMeshGeometry(grid, PxMeshScale(1e20f)), "triangle mesh scale (1e+20"},
        {"flattened triangle mesh", PxTriangleMeshGeometry(grid, PxMeshScale(PxVec3(1, 0, 1))),
         "triangle mesh scale (1, 0, 1)"},
        {"no mesh", PxTriangleMeshGeometry(nullptr), "without a mesh"},
        {"huge box", PxBoxGeometry(1e30f, 1, 1), "box half extents (1e+30"},
        {"infinite sphere", PxSphereGeometry(kInf), "sphere radius inf"},
        {"capsule longer than the world", PxCapsuleGeometry(1, 1e30f), "half height 1e+30"},
    };
    for (const Case& c : cases)
        expectRefused(c.geometry.any(), c.name, c.report);
    // Large but within the limits.
    EXPECT_TRUE(isGeometryValid(PxConvexMeshGeometry(cube, PxMeshScale(PxVec3(5e4f, PX_MIN_MESH_SCALE, 1)))));
    EXPECT_TRUE(isGeometryValid(PxBoxGeometry(PxVec3(PX_MAX_GEOMETRY_EXTENT))));
    cube->release();
    grid->release();
}

} // namespace
} // namespace pxtest
