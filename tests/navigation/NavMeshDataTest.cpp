/*
 * Checks the byte form of navigation data and the passes that run over a loaded mesh. Some tests
 * take valid bytes, damage them and expect the decoder to refuse the result; others load a mesh
 * and look at flood filling and at which polygons end up disabled. The bytes come either from a
 * bake, which gives a tile cache of packed layers, or from makeDetourTile, which gives one
 * finished Detour tile, and the decoder takes both forms. The flood and the disabling pass work on
 * polygon marks that have to be initialised for the mesh first.
 */
#include "NavTestSupport.h"

#include "core/util/ByteWriter.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using navtest::floor;
using navtest::LoadedNav;

namespace {

// One Detour tile of separate rectangles (in whole units, at height 0), as Detour writes it.
std::string makeDetourTile(const std::vector<std::array<unsigned short, 4>>& rects, float top = 1.0f)
{
    std::vector<unsigned short> verts;
    std::vector<unsigned short> polys;
    for (const auto& r : rects) {
        // Three numbers make a vertex and each rectangle adds four vertices, so the second
        // rectangle starts at 12 / 3 = 4. Corners are not shared between rectangles.
        const unsigned short base = static_cast<unsigned short>(verts.size() / 3);
        const unsigned short v[] = {r[0], 0, r[1], r[0], 0, r[3], r[2], 0, r[3], r[2], 0, r[1]};
        verts.insert(verts.end(), v, v + 12);
        for (int k = 0; k < 4; ++k)
            polys.push_back(static_cast<unsigned short>(base + k));
        // Detour polygons have a fixed number of corner slots, and 0xffff marks those a rectangle
        // leaves unused.
        for (int k = 4; k < DT_VERTS_PER_POLYGON; ++k)
            polys.push_back(0xffff);
        for (int k = 0; k < DT_VERTS_PER_POLYGON; ++k)
            polys.push_back(0);
    }
    std::vector<unsigned char> areas(rects.size(), 0);
    std::vector<unsigned short> flags(rects.size(), 1);
    dtNavMeshCreateParams p;
    // Zeroed fields carry meaning: the lower bound is the origin, there are no off-mesh
    // connections, and without a detail mesh Detour makes the detail triangles itself from the
    // polygon corners.
    std::memset(&p, 0, sizeof(p));
    p.verts = verts.data();
    p.vertCount = static_cast<int>(verts.size() / 3);
    p.polys = polys.data();
    p.polyAreas = areas.data();
    p.polyFlags = flags.data();
    p.polyCount = static_cast<int>(rects.size());
    p.nvp = DT_VERTS_PER_POLYGON;
    p.walkableHeight = 2;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.5f;
    // With cells of 1 and the lower bound at the origin, the whole-number corners are world
    // positions as they stand.
    p.cs = 1;
    p.ch = 1;
    p.bmax[0] = 100;
    // The tile's top matters to the disabled-position test, which measures its vertical reach from
    // here.
    p.bmax[1] = top;
    p.bmax[2] = 100;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size))
        return {};
    std::string bytes(reinterpret_cast<char*>(data), static_cast<std::size_t>(size));
    // Detour allocated the buffer, so it goes back through dtFree, after the bytes have been
    // copied out.
    dtFree(data);
    return bytes;
}

std::uint32_t readU32(const std::string& b, std::size_t at)
{
    // Copied rather than read through a cast pointer, since the offset need not be aligned for a
    // 32-bit value. The four bytes at the offset must lie inside the string.
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void writeU32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Runs the decoder with helpers of its own on each call, so one damaged input cannot affect the
// next. Success without a mesh counts as a refusal, and the caller's error text is overwritten
// either way.
bool decodes(const std::string& bytes, std::string* error = nullptr)
{
    TileCacheLinearAllocator allocator(TileCacheLinearAllocator::capacityForTile(80, 80));
    LZ4TileCompressor compressor;
    NavMeshProcess process;
    NavLoadedData out;
    std::string e;
    const bool ok = decodeNavigationData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                         {&allocator, &compressor, &process}, out, e);
    if (error)
        *error = e;
    return ok && out.mesh;
}

bool polyDisabledAt(dtNavMesh* mesh, float x, float z)
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 64);
    // A default filter takes polygons with any flag and excludes none, so a disabled polygon is
    // still found and its flags can be read.
    dtQueryFilter all;
    const float p[3] = {x, 0, z};
    const float ext[3] = {0.1f, 1, 0.1f};
    // If no polygon lies within 0.1 of the point, the reference stays 0, the flag lookup fails and
    // the answer is false. A false result therefore does not prove that there is a polygon.
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(p, ext, &all, &ref, nearest);
    unsigned short flags = 0;
    mesh->getPolyFlags(ref, &flags);
    dtFreeNavMeshQuery(query);
    return (flags & kNavPolyDisabled) != 0;
}

} // namespace

TEST(NavMeshDataTest, BakedCacheRoundTripsByteForByte)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(45, 30)));
    // A floor of 45 by 30 needs three columns and two rows of 20-unit tiles.
    EXPECT_EQ(nav.built.tileCount, 6);
    EXPECT_EQ(nav.data.tileCount, 6);
    const std::string again = serializeNavTileCache(*nav.cache(), *nav.mesh()->getParams(), nullptr);
    EXPECT_EQ(again, nav.built.bytes);
}

TEST(NavMeshDataTest, DamagedDataIsRefusedWithoutTouchingDetour)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(20, 20)));
    const std::string good = nav.built.bytes;
    ASSERT_TRUE(decodes(good));
    const std::size_t tile0 = kNavDataHeaderSize; // reference, size, then the layer
    // The tile record opens with two 32-bit fields, so the layer starts eight bytes in. The floor
    // fits a single tile, which makes these offsets enough for every case below.
    const std::size_t layer0 = tile0 + 8;

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        bool accepted;
    };
    const Case cases[] = {
        {"cut inside the header", [](std::string& b) { b.resize(60); }, false},
        {"version 2 is read as a Detour tile", [](std::string& b) { writeU32(b, 4, 2); }, false},
        {"more tiles than bytes", [](std::string& b) { writeU32(b, 8, 1000); }, false},
        {"tile count above the cache's maximum",
         [](std::string& b) {
             // One real tile and four claimed ones. The padding gives each extra record room for
             // its eight bytes, so that the refusal is not simply one for running out of data.
             writeU32(b, 8, 5);
             b.append(64, '\1');
         },
         false},
        {"tile size past the end", [&](std::string& b) { writeU32(b, tile0 + 4, 1u << 30); }, false},
        {"negative tile size", [&](std::string& b) { writeU32(b, tile0 + 4, 0x80000000u); }, false},
        {"layer wider than a tile", [&](std::string& b) { b[layer0 + 48] = static_cast<char>(200); }, false},
        {"layer used range outside it", [&](std::string& b) { b[layer0 + 51] = static_cast<char>(60); }, false},
        {"layer magic", [&](std::string& b) { b[layer0] ^= 1; }, false},
        {"packed grids cut short",
         [&](std::string& b) {
             // The size field and the string shrink by the same five bytes, so the record still
             // agrees with its length and only the packed contents are short.
             writeU32(b, tile0 + 4, readU32(b, tile0 + 4) - 5);
             b.resize(b.size() - 5);
         },
         false},
        {"packed grids garbled", [&](std::string& b) { std::memset(&b[layer0 + 56], 0xFF, 8); }, false},
        {"non-finite cell size", [](std::string& b) { writeU32(b, 52, 0x7FC00000u); }, false},
        {"walkable climb beyond any level", [](std::string& b) { writeU32(b, 76, 0x68AD78EBu); }, false},
        {"obstacle pool too large", [](std::string& b) { writeU32(b, 88, 1u << 20); }, false},
        {"mesh tile count too large", [](std::string& b) { writeU32(b, 32, 1u << 20); }, false},
        // Each within its own limit, together past the 22 bits a 32-bit reference leaves them.
        {"tile and polygon bits past a reference",
         [](std::string& b) {
             // 2^14 tiles need 14 bits and 2^20 polygons need 20, and 34 is more than the 22 there
             // are.
             writeU32(b, 32, 1u << 14);
             writeU32(b, 36, 1u << 20);
         },
         false},
        // A list cut by a zero record ends there; the tiles before it stand.
        {"zero record ends the list",
         [](std::string& b) {
             // The count promises a second tile, but its record is eight zero bytes: no reference
             // and no size.
             writeU32(b, 8, 2);
             b.append(8, '\0');
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the cases do not build on one another.
        std::string bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_EQ(decodes(bytes, &error), c.accepted) << c.what << ": " << error;
    }
}

TEST(NavMeshDataTest, SingleDetourTileLoadsOnlyWhenItsCountsFitItsSize)
{
    const std::string tile = makeDetourTile({{0, 0, 10, 10}});
    ASSERT_FALSE(tile.empty());
    EXPECT_TRUE(decodes(tile));
    // The bytes must be used up exactly: four spare zeros at the end are enough for a refusal.
    std::string longer = tile + std::string(4, '\0');
    EXPECT_FALSE(decodes(longer));
    std::string moreVerts = tile;
    writeU32(moreVerts, offsetof(dtMeshHeader, vertCount), readU32(tile, offsetof(dtMeshHeader, vertCount)) + 100);
    EXPECT_FALSE(decodes(moreVerts));
    std::string badIndex = tile;
    // The first polygon's first corner, after the header and the vertices.
    const std::size_t polyAt = (sizeof(dtMeshHeader) + 3) / 4 * 4 + 4 * 3 * sizeof(float);
    // The tile has four vertices, so the valid indices are 0 to 3, and 40 would read far past
    // them.
    badIndex[polyAt + offsetof(dtPoly, verts)] = 40;
    EXPECT_FALSE(decodes(badIndex));
    // A ground polygon without detail triangles leaves Detour nothing to measure it by.
    std::string noDetail = tile;
    // The links lie between the polygons and the detail records, so their number, taken from the
    // header, is needed to step over them.
    const std::size_t linkCount = readU32(tile, offsetof(dtMeshHeader, maxLinkCount));
    const std::size_t detailAt = polyAt + sizeof(dtPoly) + linkCount * sizeof(dtLink);
    noDetail[detailAt + offsetof(dtPolyDetail, triCount)] = 0;
    EXPECT_FALSE(decodes(noDetail));
    // Nor can it move a point beside the polygon onto an outline that no edge marks.
    std::string noOutline = tile;
    const std::size_t detailVerts = readU32(tile, offsetof(dtMeshHeader, detailVertCount));
    const std::size_t triCount = readU32(tile, offsetof(dtMeshHeader, detailTriCount));
    // One detail record, then its extra vertices of three floats each, then the triangles.
    const std::size_t trisAt = detailAt + sizeof(dtPolyDetail) + detailVerts * 3 * sizeof(float);
    // A detail triangle takes four bytes: three corner indices and, in the last, the flags of the
    // edges that lie on the polygon's outline.
    for (std::size_t t = 0; t < triCount; ++t)
        noOutline[trisAt + t * 4 + 3] = 0;
    EXPECT_FALSE(decodes(noOutline));
}

TEST(NavMeshDataTest, IslandsUnderMinRegionSquaredAreDisabledAndTheLargestIsKept)
{
    // 5 x 10 = 50 and 7 x 10 = 70 square units, apart; MinRegion 8 asks for 64.
    LoadedNav nav;
    ASSERT_TRUE(nav.load(makeDetourTile({{0, 0, 5, 10}, {20, 0, 27, 10}})));
    NavPolyMarks marks;
    marks.init(*nav.mesh());
    // The limit is 8 x 8 = 64: the island of 50 falls below it and is disabled, the one of 70
    // stays. The returned area is the larger island's.
    const float largest = disableNavRegions(*nav.mesh(), marks, {}, 0.9f, 8.0f);
    EXPECT_FLOAT_EQ(largest, 70.0f);
    EXPECT_TRUE(polyDisabledAt(nav.mesh(), 2, 5));
    EXPECT_FALSE(polyDisabledAt(nav.mesh(), 23, 5));
    // Counted in tiles of 20 by 20, the largest island is 70 / 400 = 0.175, which is cut to 0.
    EXPECT_EQ(static_cast<int>(largest / (20.0f * 20.0f)), 0);
}

TEST(NavMeshDataTest, FloodListsTheStartOnceAndStopsAtMarkedPolygons)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(40, 20)));
    NavPolyMarks marks;
    marks.init(*nav.mesh());
    const dtMeshTile* tile = nav.mesh()->getTileAt(0, 0, 0);
    // The base reference of a tile is also that of its first polygon, which serves as the start.
    const dtPolyRef start = nav.mesh()->getPolyRefBase(tile);
    std::vector<dtPolyRef> list;
    floodNavMesh(*nav.mesh(), marks, start, 1, list);
    int total = 0;
    for (int t = 0; t < 2; ++t)
        total += nav.mesh()->getTileAt(t, 0, 0)->header->polyCount;
    // The list holds as many entries as both tiles have polygons, so the flood crossed the border
    // between them.
    EXPECT_EQ(static_cast<int>(list.size()), total);
    EXPECT_EQ(std::count(list.begin(), list.end(), start), 1);
    // The marks from the first flood are kept, so the start itself is already taken. The list
    // still holds the earlier result here, so an empty one also shows that the call clears it.
    floodNavMesh(*nav.mesh(), marks, start, 1, list);
    EXPECT_TRUE(list.empty());
}

TEST(NavMeshDataTest, DisabledPositionReachesFourStepsAboveATile)
{
    struct Case
    {
        float above;
        bool disabled;
    };
    // The tile's top is at 1; StepHeight 3 widens it by 12.
    for (const Case& c : {Case{10, true}, Case{12, true}, Case{13, false}}) {
        // Disabling changes the polygon flags, so each height gets a mesh of its own.
        LoadedNav nav;
        ASSERT_TRUE(nav.load(makeDetourTile({{0, 0, 10, 10}})));
        NavPolyMarks marks;
        marks.init(*nav.mesh());
        // The reach ends at 1 + 4 x 3 = 13. Heights of 11 and 13 fall inside, the limit included,
        // and 14 does not. A MinRegion of 0 keeps the region size out of it, as no area is below
        // 0.
        disableNavRegions(*nav.mesh(), marks, {5, 1 + c.above, 5}, 3.0f, 0.0f);
        EXPECT_EQ(polyDisabledAt(nav.mesh(), 5, 5), c.disabled) << c.above;
    }
}

// A layer whose connections and region heights disagree (made by hand: one tile of 17 by 47
// cells) sends the library's outline walk round in circles until it gives up with no corner,
// and its contour pass then divides by that count. The walk is checked first: the tile is
// refused with a reason and nothing reaches Detour.
TEST(NavMeshDataTest, LayerWhoseRegionOutlineNeverClosesIsRefused)
{
    // The path is relative, so the test has to run from the folder that holds "fuzz".
    std::ifstream in("fuzz/regressions/navmesh/region-outline-that-never-closes", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string, and an empty string would be
    // refused as well. The size check keeps that from passing as a success.
    ASSERT_EQ(bytes.size(), 2564u);
    std::string error;
    EXPECT_FALSE(decodes(bytes, &error));
    // The exact text shows that the refusal comes from the layer and not from an earlier check of
    // the header.
    EXPECT_EQ(error, "tile layer could not be unpacked or built");
}
