#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"

#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"

#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Triangles as given, standard vertices, each triangle's corners its own.
scene::SMesh* meshOfTriangles(const std::vector<core::triangle3df>& triangles)
{
    auto* buffer = new scene::SMeshBuffer;
    for (const core::triangle3df& t : triangles)
        for (const vector3df& p : {t.pointA, t.pointB, t.pointC}) {
            buffer->Indices.push_back(u16(buffer->Vertices.size()));
            buffer->Vertices.push_back(video::S3DVertex(p, vector3df(0, 1, 0), 0xFFFFFFFF, {0, 0}));
        }
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

// A triangle through the origin facing n (unit), about the given size.
core::triangle3df facing(const vector3df& n, f32 size)
{
    vector3df t1 = std::fabs(n.Y) < 0.9f ? vector3df(0, 1, 0).crossProduct(n) : vector3df(1, 0, 0).crossProduct(n);
    t1.normalize();
    const vector3df t2 = n.crossProduct(t1);
    core::triangle3df t(t1 * -size, t1 * size, t2 * size);
    if ((t.pointB - t.pointA).crossProduct(t.pointC - t.pointA).dotProduct(n) < 0)
        std::swap(t.pointB, t.pointC);
    return t;
}

class DecalMeshTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        manager = std::make_unique<DecalManager>(smgr());
        manager->prepareForLevel();
    }
    void TearDown() override
    {
        manager.reset();
        smgr()->getRootSceneNode()->removeAll();
        NullDeviceTest::TearDown();
    }

    void receive(scene::IMesh* mesh, scene::ISceneNode* parent = nullptr)
    {
        scene::ISceneNode* node = smgr()->addMeshSceneNode(mesh, parent);
        manager->addReceiverMesh(mesh, node);
        mesh->drop();
    }

    scene::IMeshBuffer* spawn(const vector3df& at, const vector3df& size, bool upFacingOnly = false,
                              const vector3df& normal = {0, 1, 0})
    {
        DecalObject* decal =
            manager->spawnDecal(nullptr, at, 0xFF102030, size, normal, 0, nullptr, 0, 0, false, upFacingOnly);
        if (!decal || !decal->getMesh() || decal->getMesh()->getMeshBufferCount() == 0)
            return nullptr;
        return decal->getMesh()->getMeshBuffer(0);
    }

    std::unique_ptr<DecalManager> manager;
};

// A floor quad on the box's extent: the diagonal's corners weld, the texture runs 0 to 1
// across X and 1 to 0 across Z, and every vertex lifts 0.01 off the floor.
TEST_F(DecalMeshTest, FloorQuadWeldsMapsAndLifts)
{
    receive(meshOfTriangles({{{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}}, {{1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}));
    scene::IMeshBuffer* buffer = spawn({0, 0, 0}, {2, 2, 2});
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getVertexCount(), 4u);
    ASSERT_EQ(buffer->getIndexCount(), 6u);
    EXPECT_EQ(buffer->getVertexType(), video::EVT_STANDARD);
    for (u32 i = 0; i < 4; ++i) {
        const auto& v = static_cast<const video::S3DVertex*>(buffer->getVertices())[i];
        EXPECT_NEAR(v.Pos.Y, 0.01f, 1e-5f);
        EXPECT_NEAR(v.TCoords.X, (v.Pos.X + 1) / 2, 1e-5f);
        EXPECT_NEAR(v.TCoords.Y, 1 - (v.Pos.Z + 1) / 2, 1e-5f);
        EXPECT_EQ(v.Color.color, 0xFF102030u);
    }
}

// Which receiver triangles a decal keeps (box (-1..1)^3, decal normal up unless said).
TEST_F(DecalMeshTest, TrianglesKeptByFacingAndPlace)
{
    const f32 slopeX = std::sqrt(1 - 0.45f * 0.45f);
    struct Case
    {
        const char* what;
        core::triangle3df triangle;
        bool upFacingOnly;
        u32 indices;
    } cases[] = {
        {"a wall at 80 degrees", facing({std::sin(80 * core::DEGTORAD), std::cos(80 * core::DEGTORAD), 0}, 0.5f), false,
         0},
        {"a floor larger than the box, whole", {{-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}}, false, 3},
        {"a slope of normal Y 0.45", facing({slopeX, 0.45f, 0}, 0.5f), false, 3},
        {"the same slope, up-facing only", facing({slopeX, 0.45f, 0}, 0.5f), true, 0},
        {"a floor facing down", {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->clear();
        manager->prepareForLevel();
        receive(meshOfTriangles({c.triangle}));
        scene::IMeshBuffer* buffer = spawn({0, 0, 0}, {2, 2, 2}, c.upFacingOnly);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getIndexCount(), c.indices);
    }
    // The whole large floor is kept: its corners reach past the box.
    manager->clear();
    manager->prepareForLevel();
    receive(meshOfTriangles({{{-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}}}));
    scene::IMeshBuffer* buffer = spawn({0, 0, 0}, {2, 2, 2});
    ASSERT_NE(buffer, nullptr);
    EXPECT_NEAR(buffer->getBoundingBox().MinEdge.X, -5, 1e-4f);
}

// A decal normal along +X turns onto decal-space up: the wall facing it passes the up-facing
// test, takes the texture across its own plane and lifts along its normal.
TEST_F(DecalMeshTest, TiltedDecalNormalTakesTheWallItFaces)
{
    const core::triangle3df wall = facing({1, 0, 0}, 0.5f);
    receive(meshOfTriangles({wall, facing({0, 1, 0}, 0.5f)}));
    scene::IMeshBuffer* buffer = spawn({0, 0, 0}, {2, 2, 2}, true, {1, 0, 0});
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getIndexCount(), 3u);
    const auto* v = static_cast<const video::S3DVertex*>(buffer->getVertices());
    EXPECT_NEAR(v[0].Pos.X, 0.01f, 1e-4f);
    // The texture spans the wall: its area in texture space is the wall's over the box's face.
    const core::vector2df a = v[0].TCoords, b = v[1].TCoords, c = v[2].TCoords;
    const f32 uvArea = std::fabs((b - a).X * (c - a).Y - (b - a).Y * (c - a).X) / 2;
    EXPECT_NEAR(uvArea, wall.getArea() / 4, 1e-4f);
}

// Only the first 10,000 gathered triangles count: the indices stay within 16 bits.
TEST_F(DecalMeshTest, GatherStopsAtTenThousandTriangles)
{
    std::vector<core::triangle3df> floor;
    for (int i = 0; i < 12000; ++i) {
        const f32 x = f32(i % 100) * 0.01f, z = f32(i / 100) * 0.01f;
        floor.push_back({{x, 0, z}, {x, 0, z + 0.01f}, {x + 0.01f, 0, z}});
    }
    receive(meshOfTriangles(floor));
    scene::IMeshBuffer* buffer = spawn({0.5f, 0, 0.6f}, {2, 2, 2});
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getIndexCount(), 30000u);
}

// A wind receiver gives tangent vertices carrying its position and its source vertices'
// binormals, read at 32-bit index positions past 65,535; a plain receiver's triangles in the
// same box carry tangent (0,0,0) and binormal (0,0,1).
TEST_F(DecalMeshTest, WindReceiverCarriesItsPositionAndSourceBinormalsPastSixteenBits)
{
    constexpr u32 cells = 140; // 117,600 indices
    auto* grid = new scene::SMeshBufferTangents;
    for (u32 z = 0; z <= cells; ++z)
        for (u32 x = 0; x <= cells; ++x) {
            video::S3DVertexTangents v(f32(x), 0, f32(z));
            v.Normal.set(0, 1, 0);
            v.Binormal.set(0, f32(x), f32(z)); // Y and Z name the vertex
            grid->Vertices.push_back(v);
        }
    for (u32 z = 0; z < cells; ++z)
        for (u32 x = 0; x < cells; ++x) {
            const u16 a = u16(z * (cells + 1) + x), b = u16(a + 1), c = u16(a + cells + 1), d = u16(c + 1);
            for (u16 i : {a, c, b, b, c, d})
                grid->Indices.push_back(i);
        }
    grid->recalculateBoundingBox();
    auto* gridMesh = new scene::SMesh;
    gridMesh->addMeshBuffer(grid);
    grid->drop();

    auto* tree = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    tree->drop();
    tree->setPosition(vector3df(0, -3, 0));
    tree->setMaterialOverride(MO_WIND);
    tree->updateAbsolutePosition();
    scene::ISceneNode* treeMesh = smgr()->addMeshSceneNode(gridMesh, tree, -1, vector3df(0, 3, 0));
    treeMesh->updateAbsolutePosition();
    manager->addReceiverMesh(gridMesh, treeMesh);
    gridMesh->drop();
    // A plain step beside it, inside the same box.
    receive(meshOfTriangles({{{139.6f, 0.2f, 139.1f}, {139.6f, 0.2f, 139.3f}, {139.8f, 0.2f, 139.1f}}}));

    scene::IMeshBuffer* buffer = spawn({139.5f, 0, 139.5f}, {0.8f, 2, 0.8f});
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getVertexType(), video::EVT_TANGENTS);
    ASSERT_EQ(buffer->getIndexCount(), 9u);
    const auto* v = static_cast<const video::S3DVertexTangents*>(buffer->getVertices());
    u32 windVertices = 0, plainVertices = 0;
    for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
        if (v[i].Tangent == vector3df(0, 0, 0)) {
            ++plainVertices;
            EXPECT_EQ(v[i].Binormal, vector3df(0, 0, 1));
            continue;
        }
        ++windVertices;
        EXPECT_EQ(v[i].Tangent, vector3df(0, -3, 0));
        // The first corners of the corner cell's two triangles: (139, 139) and (140, 139).
        const std::pair<f32, f32> source(v[i].Binormal.Y, v[i].Binormal.Z);
        EXPECT_TRUE(source == std::make_pair(139.0f, 139.0f) || source == std::make_pair(140.0f, 139.0f))
            << source.first << ", " << source.second;
    }
    EXPECT_EQ(windVertices, 4u);
    EXPECT_EQ(plainVertices, 3u);
}

} // namespace
