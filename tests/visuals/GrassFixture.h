/*
 * Builds small terrains with grass objects on them and opens the grass object's private building
 * steps to tests. The free helpers also serve tests that bring their own device, while
 * GrassFixture adds the null driver, a fixed random seed and a fixed grass quality. A typical test
 * makes a ground mesh, hands it to addTerrain, puts grass on the result with addGrass, sets values
 * through readAttributes or GrassBuildAccess, and counts the outcome with quadCount. The scene
 * owns the objects, so the returned pointers are borrowed.
 */
#pragma once

// A terrain (a physics object with a mesh node of quads) under a grass object, on the null
// driver, with the random generator seeded.

#include "common/NullDeviceTest.h"
#include "core/Random.h"
#include "physics/PhysicsObject.h"
#include "visuals/GrassObject.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include "core/attributes/AttributeSet.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>

namespace test {
// Runs the scope in another working directory (content paths are relative).
struct WorkingDirectory
{
    // The old directory is saved in the initializer list, before the body changes it. The path
    // must exist, or the change throws.
    explicit WorkingDirectory(const std::filesystem::path& path) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

// A mesh of width x depth unit quads from (0, 0) whose height is height(x, z); texture
// coordinates run 0..1 over it.
inline irr::scene::SMesh* makeGrassGround(irr::u32 width, irr::u32 depth,
                                          const std::function<irr::f32(irr::f32, irr::f32)>& height)
{
    // Width and depth must be at least 1, because the texture coordinates divide by them. The
    // indices have 16 bits, so the vertices may number at most 65536, which 255 x 255 quads reach
    // exactly.
    auto* buffer = new irr::scene::SMeshBuffer;
    for (irr::u32 z = 0; z <= depth; ++z)
        for (irr::u32 x = 0; x <= width; ++x) {
            const irr::f32 fx = static_cast<irr::f32>(x), fz = static_cast<irr::f32>(z);
            buffer->Vertices.push_back(irr::video::S3DVertex(fx, height(fx, fz), fz, 0, 1, 0,
                                                             irr::video::SColor(0xFFFFFFFF), fx / width, fz / depth));
        }
    // A row has one vertex more than it has quads. With width 4 the row is 5, so the quad at x =
    // 1, z = 0 uses a = 1, b = 6, c = 2 and d = 7.
    const irr::u32 row = width + 1;
    for (irr::u32 z = 0; z < depth; ++z)
        for (irr::u32 x = 0; x < width; ++x) {
            const irr::u16 a = static_cast<irr::u16>(z * row + x), b = static_cast<irr::u16>(a + row);
            const irr::u16 c = static_cast<irr::u16>(a + 1), d = static_cast<irr::u16>(b + 1);
            // Wound so that the triangle normal (B - A) x (C - A) points up.
            const irr::u16 quad[6] = {a, b, c, c, b, d};
            for (irr::u16 i : quad)
                buffer->Indices.push_back(i);
        }
    // The buffer's box comes first, since the mesh's box is merged from the boxes of its buffers.
    buffer->recalculateBoundingBox();
    auto* mesh = new irr::scene::SMesh;
    mesh->addMeshBuffer(buffer);
    // The mesh has grabbed the buffer and is now its sole owner. The caller gets the mesh with one
    // reference and must drop it or pass it to addTerrain.
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

} // namespace test

// Reaches what the building keeps to itself.
struct GrassBuildAccess
{
    using Inputs = GrassObject::BuildInputs;
    using Grid = GrassObject::Grid;
    // The result comes in two parts: the return value and the density written through the
    // reference.
    static bool splatDensity(irr::u32 argb, irr::s32 layer, irr::f32& density)
    {
        return GrassObject::splatDensity(argb, layer, density);
    }
    static irr::u32 exportPixel(irr::u32 argb, irr::s32 layer) { return GrassObject::exportPixel(argb, layer); }
    static irr::core::stringc grassMapFileName(const irr::core::stringc& path)
    {
        return GrassObject::grassMapFileName(path);
    }
    // Builds from records handed in rather than from a grass object, so a test can choose each
    // tuft. The grid, height sum and count are outputs.
    static void buildStored(const Inputs& inputs, const std::vector<GrassTuftRecord>& records, Grid& grid,
                            irr::f32& heightSum, irr::u32& count)
    {
        GrassObject::buildStoredGrid(inputs, records, grid, heightSum, count, nullptr);
    }
    static void freeGrid(Grid& grid) { GrassObject::freeGridOf(grid); }
    // Takes the records by value and moves them in, so the caller's own vector stays untouched
    // unless it was moved here.
    static void setRecords(GrassObject& grass, std::vector<GrassTuftRecord> records)
    {
        grass.m_records = std::move(records);
    }
    // This setter and the two below write the fields directly, so nothing that
    // deserializeAttributes does besides storing values takes place.
    static void setPatchSize(GrassObject& grass, irr::s32 size) { grass.m_patchSize = size; }
    static void setSlope(GrassObject& grass, irr::f32 degrees) { grass.m_maxSlopeAngle = degrees; }
    static void setGrassMapPath(GrassObject& grass, const char* path) { grass.m_grassMapPath = path; }
};

class GrassFixture : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        // The fixed seed makes random placement repeat from run to run.
        seedRandom(7);
        // The quality is static and shared by all grass objects, so it is saved here and put back
        // in TearDown.
        m_savedQuality = GrassObject::grassQuality;
        GrassObject::grassQuality = 3;
    }
    void TearDown() override
    {
        GrassObject::grassQuality = m_savedQuality;
        test::NullDeviceTest::TearDown();
    }

    static irr::scene::SMesh* makeGround(irr::u32 width, irr::u32 depth,
                                         const std::function<irr::f32(irr::f32, irr::f32)>& height)
    {
        return test::makeGrassGround(width, depth, height);
    }

    // A terrain object holding the mesh, its box that of the mesh.
    PhysicsObject* addTerrain(irr::scene::SMesh* mesh, irr::core::vector3df scale = {1, 1, 1})
    {
        auto* terrain = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
        terrain->drop(); // the scene holds it
        terrain->setBoundType(BT_NONE);
        terrain->setScale(scale);
        irr::scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, terrain);
        node->setName("MeshNode");
        // Takes over the caller's reference; the scene node keeps the mesh alive, and the caller
        // must not drop it again.
        mesh->drop();
        // Must follow the adding of the mesh node, as the box is taken from it.
        terrain->updateBoundingBox();
        return terrain;
    }

    PhysicsObject* addFlatTerrain(irr::u32 width, irr::u32 depth)
    {
        return addTerrain(makeGround(width, depth, [](irr::f32, irr::f32) { return 0.0f; }));
    }

    // The parent keeps the object alive after the drop, so it must not be null.
    GrassObject* addGrass(irr::scene::ISceneNode* parent)
    {
        auto* grass = new GrassObject(parent, smgr());
        grass->drop();
        return grass;
    }

    // Reads the attributes (texts) as a level file would hand them over.
    static void readAttributes(GrassObject& grass, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // Every value goes in as a string, numbers and flags included; deserializeAttributes has
        // to convert them.
        AttributeSet* in = createAttributeSet();
        for (const auto& [name, value] : values)
            in->addString(name, value);
        grass.deserializeAttributes(in);
        in->drop();
    }

    // Adds up the blades of all patches, so patches with 3 and 5 blades give 8. Each grid cell
    // must hold a patch, as the pointers are followed unchecked.
    static irr::u32 quadCount(const GrassObject& grass)
    {
        irr::u32 quads = 0;
        for (const auto& row : grass.getPatchGrid())
            for (const GrassPatch* patch : row)
                quads += static_cast<irr::u32>(patch->blades.size());
        return quads;
    }

private:
    irr::s32 m_savedQuality = 0;
};
