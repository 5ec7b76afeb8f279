/*
 * Checks how grass gets from data to drawable patches, first in the free functions and pixel
 * rules, then in whole builds. A build needs a terrain as the grass's parent and the attributes
 * read first. buildPatches then turns records set beforehand into tufts or, with none set, places
 * tufts itself and keeps them as records. A full tuft is three quads in the patch of its grid
 * cell, and they end up in that patch's buffer. The static grassQuality is shared by the grass
 * objects, so it must be set before the build that is to use it.
 */
#include "GrassFixture.h"

#include "core/util/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using namespace irr;

namespace {

// The encoder hands back a malloc'd buffer and reports its length separately, so the text is
// copied by length and then released with free, not delete.
std::string base64Of(const void* bytes, int n)
{
    int length = 0;
    char* text = base64Encode(static_cast<const unsigned char*>(bytes), n, &length);
    std::string result(text, static_cast<std::size_t>(length));
    std::free(text);
    return result;
}

std::vector<GrassTuftRecord> recordsInRow(u32 count, f32 z = 10.0f)
{
    std::vector<GrassTuftRecord> records;
    for (u32 i = 0; i < count; ++i)
        records.push_back({5.0f + 7.0f * static_cast<f32>(i), -0.1f, z, 1.0f});
    return records;
}

} // namespace

// The result holds no point or two, so both can be indexed once it is not empty. Points are
// checked by their distance to both centres, which holds for either order of the two.
TEST(GrassGeometry, CirclesMeetInNoneOrTwoPoints)
{
    struct Case
    {
        core::vector2df a;
        f32 ra;
        core::vector2df b;
        f32 rb;
        std::size_t points;
    } cases[] = {
        {{0, 0}, 1, {5, 0}, 2, 0},  // apart
        {{0, 0}, 5, {1, 0}, 1, 0},  // one inside the other
        {{0, 0}, 2, {0, 0}, 2, 0},  // the same circle
        {{0, 0}, 3, {0, 0}, 1, 0},  // concentric
        {{0, 0}, 2, {4, 0}, 2, 2},  // touching: one point twice
        {{1, 2}, 5, {7, -3}, 4, 2}, // crossing
    };
    for (const Case& c : cases) {
        const auto points = intersectCircles(c.a, c.ra, c.b, c.rb);
        ASSERT_EQ(points.size(), c.points) << c.a.X << "," << c.ra;
        for (const core::vector2df& p : points) {
            EXPECT_NEAR((p - c.a).getLength(), c.ra, 1e-4f);
            EXPECT_NEAR((p - c.b).getLength(), c.rb, 1e-4f);
        }
    }
    const auto touching = intersectCircles({0, 0}, 2, {4, 0}, 2);
    EXPECT_NEAR(touching[0].X, 2.0f, 1e-5f);
    EXPECT_NEAR(touching[0].X, touching[1].X, 1e-5f);
    EXPECT_NEAR(touching[0].Y, touching[1].Y, 1e-5f);
}

// The class is a draw distance picked by the tuft's index. The samples repeat every four tufts: 0,
// 4 and 8 reach farthest, odd ones are near, 2 and 6 lie between, so grass thins out with distance
// instead of ending at one line. Qualities 0 and 9 give the values of quality 1.
TEST(GrassGeometry, DistanceClassesByTuftAndQuality)
{
    struct Case
    {
        s32 quality;
        f32 nearDistance, midDistance;
    } cases[] = {{1, 80, 100}, {2, 120, 200}, {3, 150, 250}, {4, 1000, 1000}, {0, 80, 100}, {9, 80, 100}};
    for (const Case& c : cases) {
        for (u32 t : {0u, 4u, 8u})
            EXPECT_EQ(grassDistanceClass(t, c.quality), 1000.0f);
        for (u32 t : {1u, 3u, 5u})
            EXPECT_EQ(grassDistanceClass(t, c.quality), c.nearDistance) << c.quality;
        for (u32 t : {2u, 6u})
            EXPECT_EQ(grassDistanceClass(t, c.quality), c.midDistance) << c.quality;
    }
}

// Decoding replaces what the output vector held and reports the byte count apart from the records,
// so data too short for a record still shows.
TEST(GrassData, DecodesWholeRecordsAndSkipsWhatIsNoNumber)
{
    std::vector<GrassTuftRecord> records;
    std::size_t bytes = 0;

    // 37 bytes: two records, five bytes left over.
    unsigned char raw[37] = {};
    const GrassTuftRecord two[2] = {{1, 2, 3, 1}, {4, 5, 6, 0.5f}};
    std::memcpy(raw, two, sizeof(two));
    EXPECT_TRUE(decodeGrassData(base64Of(raw, 37).c_str(), "grass", records, bytes));
    // The count includes the five leftover bytes, not only the 32 that made records.
    EXPECT_EQ(bytes, 37u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].z, 6.0f);
    EXPECT_EQ(records[1].density, 0.5f);

    // The text form round-trips.
    std::vector<GrassTuftRecord> again;
    EXPECT_TRUE(decodeGrassData(encodeGrassData(records).c_str(), "grass", again, bytes));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].x, 1.0f);
    EXPECT_EQ(encodeGrassData({}), "");

    // A few bytes: decoded, but no record (a placement follows).
    EXPECT_TRUE(decodeGrassData(base64Of(raw, 7).c_str(), "grass", records, bytes));
    EXPECT_EQ(bytes, 7u);
    EXPECT_TRUE(records.empty());

    // No base64 at all, or nothing: no records.
    EXPECT_FALSE(decodeGrassData("not base64 !", "grass", records, bytes));
    EXPECT_FALSE(decodeGrassData("", "grass", records, bytes));
    EXPECT_EQ(bytes, 0u);

    // Records that are no numbers go; the rest stay in order.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    // One bad field is enough to drop a record, be it NaN or infinite, in x or in y. Records 0 and
    // 3 close up to places 0 and 1.
    const GrassTuftRecord mixed[4] = {{1, 0, 1, 1}, {nan, 0, 0, 1}, {2, inf, 2, 1}, {3, 0, 3, 1}};
    EXPECT_TRUE(decodeGrassData(base64Of(mixed, sizeof(mixed)).c_str(), "grass", records, bytes));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].x, 1.0f);
    EXPECT_EQ(records[1].x, 3.0f);
}

// The two rules read a pixel differently. splatDensity knows layers 1 (red) and 2 (green), passes
// 128 but not 127, and refuses a tie. exportPixel also knows layer 3 (blue) and needs more than
// 150; it answers with opaque grey for grass and opaque black for none.
TEST(GrassData, DensityFromSplatPixelsAndExportedPixels)
{
    struct Case
    {
        u32 argb;
        s32 layer;
        bool grass;
    } splat[] = {
        {0x40C80A0A, 1, true},                          // alpha 64, red 200
        {0x41C80A0A, 1, false},                         // alpha 65
        {0x00807F00, 1, true},                          // red 128 over green 127
        {0x007F0000, 1, false},                         // red 127
        {0x000AC814, 2, true},                          // the green layer
        {0x000AC814, 3, false}, {0x00FF0000, 0, false}, // no grass layer
        {0x00808000, 1, false},                         // a tie is no majority
    };
    for (const Case& c : splat) {
        f32 density = 0.0f;
        EXPECT_EQ(GrassBuildAccess::splatDensity(c.argb, c.layer, density), c.grass) << std::hex << c.argb;
        if (c.grass)
            EXPECT_EQ(density, 1.0f);
    }
    struct Export
    {
        u32 argb;
        s32 layer;
        u32 pixel;
    } exported[] = {
        {0x000AC814, 2, 0xFF808080}, // green 200
        {0x000A9614, 2, 0xFF000000}, // green 150 is not above 150
        {0x410AC814, 2, 0xFF000000}, // alpha above 64
        {0x00C80A0A, 1, 0xFF808080}, {0x000A0AC8, 3, 0xFF808080}, {0x000A0AC8, 2, 0xFF000000},
    };
    for (const Export& e : exported)
        EXPECT_EQ(GrassBuildAccess::exportPixel(e.argb, e.layer), e.pixel) << std::hex << e.argb;

    // A name ending in Splat.dds has that ending exchanged for Grass.png; the other name keeps its
    // extension and gets Grass.png added behind it.
    EXPECT_EQ(GrassBuildAccess::grassMapFileName("Content/Levels/Farm/FarmSplat.dds"),
              "Content/Levels/Farm/FarmGrass.png");
    EXPECT_EQ(GrassBuildAccess::grassMapFileName("Content/Levels/Farm/Ground.dds"),
              "Content/Levels/Farm/Ground.ddsGrass.png");
}

// The stored path: the grid over the terrain box, every other record below quality 3, the
// vertex layout the shader reads, and the mean tuft height.
TEST_F(GrassFixture, StoredBuildFillsTheGridAndVertices)
{
    PhysicsObject* terrain = addFlatTerrain(300, 200);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {});
    GrassBuildAccess::setRecords(*grass, recordsInRow(10));

    // Ten records make 30 quads; below quality 3 five of them are used, which makes 15. Getting 30
    // again after 15 shows that thinning leaves the records whole and that a rebuild replaces the
    // old quads. Quality 4 comes last because the checks after the loop look at that build.
    struct Case
    {
        s32 quality;
        u32 quads;
    } cases[] = {{2, 15}, {3, 30}, {1, 15}, {4, 30}};
    for (const Case& c : cases) {
        GrassObject::grassQuality = c.quality;
        ASSERT_TRUE(grass->buildPatches());
        ASSERT_EQ(grass->getPatchGrid().size(), 5u); // 300 / 80 -> 3, plus 2
        EXPECT_EQ(grass->getPatchGrid()[0].size(), 5u);
        EXPECT_EQ(quadCount(*grass), c.quads) << c.quality;
    }
    // A tuft of density 1 is 3.75 to 5 high: the mean stays within, a sum would not.
    EXPECT_GE(grass->getAverageHeight(), 3.75f);
    EXPECT_LE(grass->getAverageHeight(), 5.0f);
    EXPECT_EQ(grass->getTuftRecords().size(), 10u); // the records stay

    // Records at x 5..68, z 10 all lie in cell (0, 0).
    const GrassPatch& patch = *grass->getPatchGrid()[0][0];
    ASSERT_NE(patch.buffer, nullptr);
    EXPECT_TRUE(patch.vertices.empty()); // moved into the buffer
    ASSERT_EQ(patch.buffer->getVertexCount(), 4u * 30u);
    ASSERT_EQ(patch.buffer->getIndexCount(), 6u * 30u) << "one pair of triangles a blade, drawn unculled";
    EXPECT_EQ(patch.buffer->getHardwareMappingHint_Vertex(), scene::EHM_STATIC);
    // The two triangles share corners 0 and 2. Quad 7 starts at vertex 28 and index 42, so its
    // indices are 28, 30, 29, 28, 31, 30.
    const u16 expected[6] = {0, 2, 1, 0, 3, 2};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(patch.buffer->Indices[6 * 7 + i], 4 * 7 + expected[i]);
    // Corners run bottom left, top left, top right, bottom right. The tangent repeats the blade's
    // root in all four; the binormal holds the corner's place in the quad (X across, Y up) and the
    // distance class in Z. A tuft has three quads in a row, so quads 0 to 2 belong to tuft 0,
    // hence q / 3.
    for (u32 q = 0; q < 30; ++q) {
        const GrassBlade& blade = patch.blades[q];
        const video::S3DVertexTangents* v = &patch.buffer->Vertices[4 * q];
        EXPECT_EQ(v[0].Pos, blade.bottom1);
        EXPECT_EQ(v[1].Pos, blade.top1);
        EXPECT_EQ(v[2].Pos, blade.top2);
        EXPECT_EQ(v[3].Pos, blade.bottom2);
        for (u32 c = 0; c < 4; ++c) {
            EXPECT_EQ(v[c].Tangent, blade.root);
            EXPECT_EQ(v[c].Color.color, 0x00FFFFFFu);
            EXPECT_NEAR(v[c].Normal.Y, 1.0f, 1e-5f);
            EXPECT_EQ(v[c].Binormal.Z, grassDistanceClass(q / 3, 4));
        }
        EXPECT_EQ(v[0].Binormal.X, 0.0f);
        EXPECT_EQ(v[1].Binormal.Y, 1.0f);
        EXPECT_EQ(v[2].Binormal.X, 1.0f);
        EXPECT_EQ(v[3].Binormal.Y, 0.0f);
        // One image: every quad spans the whole texture.
        EXPECT_EQ(v[0].TCoords, core::vector2df(0, 1));
        EXPECT_EQ(v[2].TCoords, core::vector2df(1, 0));
        EXPECT_TRUE(patch.box.isPointInside(v[1].Pos));
    }
    // The three quads of a tuft stand 60 degrees apart, each as wide as the others.
    const core::vector3df h0 = patch.blades[0].bottom1 - patch.blades[0].root;
    const core::vector3df h1 = patch.blades[1].bottom1 - patch.blades[1].root;
    EXPECT_NEAR(h0.getLength(), h1.getLength(), 1e-4f);
    EXPECT_NEAR(h0.dotProduct(h1) / (h0.getLength() * h1.getLength()), 0.5f, 1e-4f);
}

// Records are sorted out before they reach a cell: with cells 80 wide, a z of 1e9 would index
// millions of cells past the grid.
TEST_F(GrassFixture, StoredBuildKeepsOutsideRecordsAndFullPatchesOut)
{
    PhysicsObject* terrain = addFlatTerrain(100, 100);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {});
    std::vector<GrassTuftRecord> records = {{-5, 0, 5, 1}, {5, 0, 1e9f, 1}, {5, 0, 5, 0.05f}, {5, 0, 5, 2}};
    // More than a patch takes in one cell.
    for (u32 i = 0; i < GrassLimits::MaxQuadsPerPatch / 3 + 10; ++i)
        records.push_back({10, 0, 10, 1});
    GrassBuildAccess::setRecords(*grass, records);
    ASSERT_TRUE(grass->buildPatches());
    EXPECT_EQ(grass->getPatchGrid()[0][0]->blades.size(), GrassLimits::MaxQuadsPerPatch);
    // Indices are 16 bits wide and end at vertex 65535, so four vertices a quad allow at most
    // 16384 quads.
    EXPECT_LE(grass->getPatchGrid()[0][0]->buffer->getVertexCount(), 65536u);
}

// Images are numbered row by row. With 4 columns and 2 rows, image 5 is row 1, column 1: u runs
// from 0.25 to 0.5 and v from 0.5 to 1.
TEST_F(GrassFixture, AtlasImagesAndTheirCoordinates)
{
    GrassObject* grass = addGrass(smgr()->getRootSceneNode());
    grass->setImageCount(4, 2);
    const GrassAtlas& atlas = grass->getAtlas();
    ASSERT_EQ(atlas.leftU.size(), 8u);
    EXPECT_FLOAT_EQ(atlas.leftU[5], 0.25f);
    EXPECT_FLOAT_EQ(atlas.rightU[5], 0.5f);
    EXPECT_FLOAT_EQ(atlas.topV[5], 0.5f);
    EXPECT_FLOAT_EQ(atlas.bottomV[5], 1.0f);

    // Quads take their corners from one of the eight images.
    GrassPatch patch;
    GrassBlade blade;
    blade.top1 = blade.top2 = {0, 1, 0};
    for (int i = 0; i < 60; ++i)
        patch.blades.push_back(blade);
    GrassPatch::appendQuads(patch, atlas, 3);
    ASSERT_EQ(patch.vertices.size(), 240u);
    bool secondRow = false;
    for (u32 q = 0; q < 60; ++q) {
        const core::vector2df corner = patch.vertices[4 * q + 1].TCoords; // left u, top v
        // Scaled by the column and row counts, an image's corner is a whole number; a fraction
        // would mean a quad that cuts across two images.
        const f32 column = corner.X * 4.0f, row = corner.Y * 2.0f;
        EXPECT_FLOAT_EQ(column, std::floor(column));
        EXPECT_FLOAT_EQ(row, std::floor(row));
        EXPECT_FLOAT_EQ(patch.vertices[4 * q + 2].TCoords.X - corner.X, 0.25f);
        secondRow = secondRow || row == 1.0f;
    }
    EXPECT_TRUE(secondRow);
    // Nothing new: nothing written.
    GrassPatch::appendQuads(patch, atlas, 3);
    // The second call finds its blades already written, so calling again does not double the
    // vertices.
    EXPECT_EQ(patch.vertices.size(), 240u);
}

// A placement over a flat terrain puts grass everywhere, records it, and writes GrassData
// that a stored build reads back into the same tufts.
TEST_F(GrassFixture, PlacementRecordsTuftsThatAStoredBuildRepeats)
{
    PhysicsObject* terrain = addFlatTerrain(40, 40);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {});
    ASSERT_TRUE(grass->buildPatches());
    // A copy, because the stored build further down gives the object a new list.
    const std::vector<GrassTuftRecord> placed = grass->getTuftRecords();
    ASSERT_GT(placed.size(), 100u);
    for (const GrassTuftRecord& r : placed) {
        EXPECT_FLOAT_EQ(r.y, -0.1f);
        EXPECT_EQ(r.density, 1.0f);
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x, 40.0f);
    }
    EXPECT_EQ(quadCount(*grass), 3 * placed.size());
    EXPECT_GE(grass->getAverageHeight(), 3.75f);
    EXPECT_LE(grass->getAverageHeight(), 5.0f);

    std::vector<GrassTuftRecord> decoded;
    std::size_t bytes = 0;
    ASSERT_TRUE(decodeGrassData(grass->getGrassData().c_str(), "grass", decoded, bytes));
    ASSERT_EQ(decoded.size(), placed.size());
    EXPECT_EQ(decoded.back().x, placed.back().x);

    GrassBuildAccess::setRecords(*grass, decoded);
    ASSERT_TRUE(grass->buildPatches());
    EXPECT_EQ(quadCount(*grass), 3 * placed.size());
    // A terrain of 40 fits into one cell and the order is kept, so blade 0 stands on record 0,
    // with exactly the same float.
    EXPECT_EQ(grass->getPatchGrid()[0][0]->blades[0].root.X, placed[0].x);
}

// The cosine of 45 degrees is about 0.7071, so a normal Y of 0.70 (45.6 degrees) is too steep and
// 0.71 (44.8 degrees) is not. The ground's fall is the matching tangent, about 1.02 and 0.99.
TEST_F(GrassFixture, PlacementLeavesSteepGroundBare)
{
    struct Case
    {
        f32 normalY;
        bool grass;
    } cases[] = {{0.70f, false}, {0.71f, true}};
    for (const Case& c : cases) {
        const f32 slope = std::sqrt(1.0f - c.normalY * c.normalY) / c.normalY;
        PhysicsObject* terrain = addTerrain(makeGround(20, 20, [slope](f32 x, f32) { return -slope * x; }));
        GrassObject* grass = addGrass(terrain);
        readAttributes(*grass, {{"MaxSlopeAngle", "45"}});
        ASSERT_TRUE(grass->buildPatches());
        EXPECT_EQ(!grass->getTuftRecords().empty(), c.grass) << c.normalY;
        terrain->remove();
    }
}

// The grass map's green steers the density: 12 is stored but too thin for a tuft, 255 makes
// the densest grass. A path outside the content is refused and the grass grows everywhere.
TEST_F(GrassFixture, GrassMapSetsTheDensity)
{
    const test::WorkingDirectory inside(tmp().path());
    std::filesystem::create_directories(tmp().path() / "Content");
    // Density is green over 128: 12 gives 0.09375, 255 gives 1.9921875. Dividing by a power of two
    // is exact, so no tolerance is needed.
    struct Case
    {
        u8 green;
        f32 density;
        bool tufts;
    } cases[] = {{12, 0.09375f, false}, {255, 1.9921875f, true}};
    for (const Case& c : cases) {
        video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, {8, 8});
        image->fill(video::SColor(255, 0, c.green, 0));
        ASSERT_TRUE(driver()->writeImageToFile(image, "Content/Map.png"));
        image->drop();
        PhysicsObject* terrain = addFlatTerrain(20, 20);
        GrassObject* grass = addGrass(terrain);
        readAttributes(*grass, {{"GrassMapPath", "Content/Map.png"}});
        ASSERT_TRUE(grass->buildPatches());
        // Records tell what the map gave, quads what is drawn, so the thin case has records and
        // still no quads.
        ASSERT_FALSE(grass->getTuftRecords().empty());
        EXPECT_EQ(grass->getTuftRecords()[0].density, c.density);
        EXPECT_EQ(quadCount(*grass) > 0, c.tufts);
        terrain->remove();
    }
    PhysicsObject* terrain = addFlatTerrain(20, 20);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {{"GrassMapPath", "../Map.png"}});
    ASSERT_TRUE(grass->buildPatches());
    ASSERT_FALSE(grass->getTuftRecords().empty());
    EXPECT_EQ(grass->getTuftRecords()[0].density, 1.0f);
}

// Two outcomes to keep apart: grass whose parent is no terrain fails to build, while a terrain
// without a mesh counts as built and simply has no quads.
TEST_F(GrassFixture, NoTerrainOrNoMeshBuildsNothing)
{
    GrassObject* loose = addGrass(smgr()->getRootSceneNode());
    readAttributes(*loose, {});
    EXPECT_FALSE(loose->buildPatches());
    EXPECT_TRUE(loose->getPatchGrid().empty());

    auto* bare = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    bare->drop();
    GrassObject* grass = addGrass(bare);
    readAttributes(*grass, {});
    EXPECT_TRUE(grass->buildPatches());
    EXPECT_EQ(quadCount(*grass), 0u);
    EXPECT_EQ(grass->getGrassData(), "");
}
