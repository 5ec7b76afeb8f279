/*
 * Checks collision geometry from raw input to contact: convex hulls and triangle meshes are cooked
 * into a byte stream and read back, height fields are created straight from samples, and capsules
 * from two sizes. Raycasts, or a body left to come to rest, then confirm where the surface lies.
 * Tests that use m_scene call makeScene first, and a cooked stream has to outlive the reader over
 * it.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/PxGeometryQuery.h"

#include <cstring>

namespace pxtest {
namespace {

using ShapeTest = PhysicsTest;

TEST_F(ShapeTest, ConvexHullDropsInteriorPointsAndRests)
{
    makeScene();
    addGround();
    PxConvexMesh* hull = cookCube(0.5f, true);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    PxRigidDynamic* body = physics().createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    // The scale doubles y only, so a cube with half size 0.5 becomes 1 x 2 x 1 and its resting
    // centre lies at y = 1.
    ASSERT_NE(body->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1, 2, 1))), material()), nullptr);
    // The body goes on using the hull after this release, so its shape has to hold a reference of
    // its own.
    hull->release();
    PxRigidBodyExt::updateMassAndInertia(*body, 1);
    EXPECT_NEAR(body->getMass(), 2.0f, 0.05f); // volume of a 1 x 2 x 1 box
    m_scene->addActor(*body);
    step(200);
    EXPECT_NEAR(body->getGlobalPose().p.y, 1.0f, 0.03f);
}

TEST_F(ShapeTest, ConvexHullKeepsToItsVertexLimit)
{
    // Points on a sphere: every one is a hull corner.
    std::vector<PxVec3> pts;
    for (int i = 0; i < 600; ++i) {
        // Equal steps in y with r = sqrt(1 - y * y) keep each point on the unit sphere; i = 0
        // gives y = 1 - 1/600, just short of the pole.
        const PxReal y = 1.0f - 2.0f * (i + 0.5f) / 600, r = std::sqrt(1 - y * y), phi = i * 2.39996323f;
        pts.emplace_back(r * std::cos(phi), y, r * std::sin(phi));
    }
    PxConvexMeshDesc d;
    d.points = {PxU32(pts.size()), sizeof(PxVec3), pts.data()};
    d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    d.vertexLimit = 64;
    PxDefaultMemoryOutputStream out;
    ASSERT_TRUE(Sdk::get().cooking->cookConvexMesh(d, out));
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    PxConvexMesh* hull = physics().createConvexMesh(in);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 64u);
    // The lower bound catches a reduction that throws away far more corners than the limit of 64
    // asks for; the bounds below check that the corners kept still span the sphere.
    EXPECT_GE(hull->getNbVertices(), 32u);
    const PxBounds3 b = hull->getLocalBounds();
    EXPECT_NEAR(b.maximum.y, 1.0f, 0.05f);
    EXPECT_NEAR(b.minimum.x, -1.0f, 0.05f);
    hull->release();
}

TEST_F(ShapeTest, BadCookedBytesAreRefusedWithAReport)
{
    PxConvexMesh* hull = cookCube(1, false);
    ASSERT_NE(hull, nullptr);
    hull->release();
    PxConvexMeshDesc d;
    std::vector<PxVec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    d.points = {4, sizeof(PxVec3), flat.data()};
    d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxDefaultMemoryOutputStream sink;
    EXPECT_FALSE(Sdk::get().cooking->cookConvexMesh(d, sink)); // no volume
    struct Case
    {
        const char* name;
        std::vector<PxU8> bytes;
    };
    // Builds only a 12-byte header of three words in the machine's own byte order, with no data
    // behind it, so a count of 8 already promises more than the stream holds.
    auto header = [](PxU32 tag, PxU32 count) {
        std::vector<PxU8> b(12);
        const PxU32 words[3] = {tag, 1, count};
        std::memcpy(b.data(), words, 12);
        return b;
    };
    const Case cases[] = {
        {"empty", {}},
        {"wrong tag", header(0x12345678, 8)},
        {"huge count", header(0x58435850, 0xffffffffu)},
        {"truncated", header(0x58435850, 8)},
    };
    for (const Case& c : cases) {
        Sdk::get().errors.messages.clear();
        PxDefaultMemoryInputData in(c.bytes.data(), PxU32(c.bytes.size()));
        EXPECT_EQ(physics().createConvexMesh(in), nullptr) << c.name;
        // The first reader has been used by the convex attempt, so the triangle attempt gets a
        // fresh one starting at byte 0.
        PxDefaultMemoryInputData in2(c.bytes.data(), PxU32(c.bytes.size()));
        EXPECT_EQ(physics().createTriangleMesh(in2), nullptr) << c.name;
        EXPECT_EQ(Sdk::get().errors.messages.size(), 2u) << c.name;
    }
}

TEST_F(ShapeTest, TriangleMaterialsAndFaceIndexFromRaycast)
{
    makeScene();
    // Two triangles side by side, material index 0 on the left, 1 on the right.
    const PxVec3 v[] = {{-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {0, 0, 1}, {1, 0, 1}};
    // Both triangles wind so that their normals point up: (0, 0, 2) x (1, 0, 0) = (0, 2, 0) for
    // the first. Rays from above then meet front faces; swapping two indices would turn a face
    // away from them.
    const PxU16 idx[] = {0, 3, 1, 2, 1, 5};
    const PxU16 mats[] = {0, 1};
    PxTriangleMeshDesc d;
    d.points = {6, sizeof(PxVec3), v};
    d.triangles = {2, 3 * sizeof(PxU16), idx};
    d.flags = PxMeshFlag::e16_BIT_INDICES;
    d.materialIndices = {sizeof(PxU16), mats};
    PxDefaultMemoryOutputStream out;
    ASSERT_TRUE(Sdk::get().cooking->cookTriangleMesh(d, out));
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    PxTriangleMesh* mesh = physics().createTriangleMesh(in);
    ASSERT_NE(mesh, nullptr);
    PxMaterial* left = physics().createMaterial(0.1f, 0.1f, 0);
    PxMaterial* right = physics().createMaterial(0.9f, 0.9f, 0);
    PxMaterial* both[] = {left, right};
    PxRigidStatic* ground = physics().createRigidStatic(PxTransform());
    PxShape* shape = ground->createShape(PxTriangleMeshGeometry(mesh), both, 2);
    ASSERT_NE(shape, nullptr);
    m_scene->addActor(*ground);
    PxRaycastBuffer hit;
    ASSERT_TRUE(m_scene->raycast({-0.8f, 1, -0.5f}, {0, -1, 0}, 5, hit));
    EXPECT_EQ(hit.block.faceIndex, 0u);
    EXPECT_EQ(shape->getMaterialFromInternalFaceIndex(hit.block.faceIndex), left);
    EXPECT_TRUE(hit.block.flags.isSet(PxHitFlag::eUV));
    ASSERT_TRUE(m_scene->raycast({0.8f, 1, 0.5f}, {0, -1, 0}, 5, hit));
    EXPECT_EQ(hit.block.faceIndex, 1u);
    EXPECT_EQ(shape->getMaterialFromInternalFaceIndex(hit.block.faceIndex), right);
    EXPECT_NEAR(hit.block.distance, 1.0f, 1e-4f);
    mesh->release();
    left->release();
    right->release();
}

TEST_F(ShapeTest, HeightFieldCarriesBodiesAtItsSampleHeights)
{
    makeScene();
    // 3 x 3 samples, every height 10 units of 0.1 (1.0), rows along x, two units apart.
    std::vector<PxHeightFieldSample> samples(9);
    for (auto& s : samples)
        s.height = 10;
    // Index 4 is row 1, column 1, which lands at x = 2, z = 2 with a height of 20 * 0.1 = 2.0.
    samples[4].height = 20; // a bump in the middle
    PxHeightFieldDesc d;
    d.nbRows = 3;
    d.nbColumns = 3;
    d.samples = {sizeof(PxHeightFieldSample), samples.data()};
    PxHeightField* hf = physics().createHeightField(d);
    ASSERT_NE(hf, nullptr);
    PxRigidStatic* ground = physics().createRigidStatic(PxTransform());
    ASSERT_NE(ground->createShape(PxHeightFieldGeometry(hf, 0.1f, 2, 2), material()), nullptr);
    hf->release();
    m_scene->addActor(*ground);
    PxRaycastBuffer hit;
    ASSERT_TRUE(m_scene->raycast({2, 5, 2}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.block.position.y, 2.0f, 1e-3f);
    // Three corners of this cell are at 1.0 and only (2, 2) is at 2.0. The cell has to be split
    // from (2, 0) to (0, 2) to give 1.0 here; split the other way, the height would be 1.25.
    ASSERT_TRUE(m_scene->raycast({0.5f, 5, 0.5f}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.block.position.y, 1.0f, 1e-3f);
    PxRigidDynamic* b = addBox({2, 3, 2}, {0.2f, 0.2f, 0.2f}); // onto the top of the bump
    step(120);
    EXPECT_NEAR(b->getGlobalPose().p.y, 2.2f, 0.03f);
}

TEST_F(ShapeTest, CapsuleLiesAlongLocalX)
{
    makeScene();
    PxRigidStatic* s = physics().createRigidStatic(PxTransform());
    s->createShape(PxCapsuleGeometry(0.5f, 1), material());
    m_scene->addActor(*s);
    PxRaycastBuffer hit;
    ASSERT_TRUE(m_scene->raycast({5, 0, 0}, {-1, 0, 0}, 10, hit));
    // Half height 1 plus radius 0.5 reaches x = 1.5, so 5 - 1.5 = 3.5; across the axis only the
    // radius counts, which gives 4.5 below.
    EXPECT_NEAR(hit.block.distance, 3.5f, 1e-3f);
    ASSERT_TRUE(m_scene->raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.block.distance, 4.5f, 0.01f);
    // A ray starting inside a solid hits it at once.
    ASSERT_TRUE(m_scene->raycast({0.2f, 0, 0}, {0, 1, 0}, 10, hit));
    EXPECT_EQ(hit.block.distance, 0.0f);
}

} // namespace
} // namespace pxtest
