/*
 * Bakes small flat floors and checks the build numbers, the plug-ins and how obstacles change the
 * mesh. Most tests call LoadedNav::bake, which builds the bytes and decodes them into a mesh and a
 * tile cache, and then queue obstacles on that cache. A queued request has no effect until the
 * cache is updated, so settle or update must run before flags, counters or tile pointers are read.
 * Mesh content is probed with flagsAt, while tile identity is checked by comparing data pointers.
 */
#include "NavTestSupport.h"

#include "navigation/NavTileCache.h"

#include <DetourAlloc.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using navtest::floor;
using navtest::LoadedNav;

namespace {

// The flags of the polygon under a point (any polygon, disabled ones too).
unsigned short flagsAt(const dtNavMesh* mesh, float x, float z, bool* found = nullptr)
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 256);
    // A default filter accepts a polygon with at least one flag bit set and excludes none, so the
    // disabled bit does not hide a polygon from the probe.
    dtQueryFilter all;
    const float p[3] = {x, 0, z};
    // These are half sizes: the search reaches 0.3 to each side, which keeps it inside a hole of
    // radius 2, and 2 up and down from height 0.
    const float ext[3] = {0.3f, 2, 0.3f};
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(p, ext, &all, &ref, nearest);
    // The result stays 0 when no polygon is near. A caller that must tell that from a polygon
    // whose flags are 0 has to pass found.
    unsigned short flags = 0;
    if (ref)
        mesh->getPolyFlags(ref, &flags);
    if (found)
        *found = ref != 0;
    dtFreeNavMeshQuery(query);
    return flags;
}

// A packed layer that connects a walkable cell to a cell with no ground is damaged: the
// tile-cache builder would walk it into polygons naming corners the tile does not hold. The
// data is refused on load, and nothing of it reaches the mesh.
TEST(NavTileCacheTest, ALayerConnectedToEmptyCellsIsRefused)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(20, 20)));
    const std::string& bytes = nav.built.bytes;
    const NavCompressedTile* tile = nav.cache()->getTile(0);
    ASSERT_NE(tile->header, nullptr);
    // The packed tile is looked up in the baked file byte for byte, which gives the place where
    // the damaged one is spliced in.
    const std::string packed(reinterpret_cast<const char*>(tile->data), static_cast<std::size_t>(tile->dataSize));
    const std::size_t at = bytes.find(packed);
    ASSERT_NE(at, std::string::npos);

    dtTileCacheLayer* layer = nullptr;
    // Unpacking takes a pointer to mutable bytes, so it works on a copy and packed keeps its value
    // and length for the splice below.
    std::string copy = packed;
    ASSERT_TRUE(dtStatusSucceed(dtDecompressTileCacheLayer(&nav.allocator, &nav.compressor,
                                                           reinterpret_cast<unsigned char*>(copy.data()),
                                                           static_cast<int>(copy.size()), &layer)));
    const int w = layer->header->width;
    // The cell right of the middle one loses its ground; the middle one still links to it.
    const int middle = w / 2 + (layer->header->height / 2) * w;
    // A cell holds one connection bit per direction, and 0x04 is direction 2, toward +x. Cells lie
    // row by row, so that neighbour is at middle + 1. Without this link the damage below would
    // contradict nothing.
    ASSERT_NE(layer->cons[middle] & 0x04, 0);
    layer->areas[middle + 1] = DT_TILECACHE_NULL_AREA;
    layer->cons[middle + 1] = 0;
    dtTileCacheLayerHeader header = *layer->header;
    unsigned char* damaged = nullptr;
    int damagedSize = 0;
    // The repacked buffer is allocated by Detour and belongs to the test, which is why it ends in
    // dtFree once its bytes are copied. The layer can be freed only after this call, since the
    // call reads the layer's three grids.
    ASSERT_TRUE(dtStatusSucceed(dtBuildTileCacheLayer(&nav.compressor, &header, layer->heights, layer->areas,
                                                      layer->cons, &damaged, &damagedSize)));
    dtFreeTileCacheLayer(&nav.allocator, layer);

    // The four bytes ahead of the packed tile hold its size. They are cut off too and written
    // anew, because the damaged tile may pack to another length.
    std::string file = bytes.substr(0, at - 4);
    const std::int32_t size = damagedSize;
    file.append(reinterpret_cast<const char*>(&size), 4);
    file.append(reinterpret_cast<const char*>(damaged), static_cast<std::size_t>(damagedSize));
    file += bytes.substr(at + packed.size());
    dtFree(damaged);

    NavLoadedData loaded;
    std::string error;
    EXPECT_FALSE(decodeNavigationData(reinterpret_cast<const unsigned char*>(file.data()), file.size(), nav.plugins(),
                                      loaded, error));
    // The text pins the refusal to the unpack and build step. A wrong size or a broken splice
    // would fail the decode as well, but for another reason.
    EXPECT_NE(error.find("could not be unpacked or built"), std::string::npos) << error;
}

// The area of a polygon counts only the corners its tile holds.
TEST(NavTileCacheTest, PolygonAreaIgnoresCornersOutsideTheTile)
{
    // A square of 4 by 4 on the ground plane, so its area is 16.
    float verts[] = {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4};
    dtMeshHeader header{};
    header.vertCount = 4;
    // Detour makes its tiles itself; a zeroed one stands in, with the fields the area reads.
    alignas(dtMeshTile) unsigned char storage[sizeof(dtMeshTile)] = {};
    dtMeshTile& tile = *reinterpret_cast<dtMeshTile*>(storage);
    tile.header = &header;
    tile.verts = verts;
    dtPoly poly{};
    poly.vertCount = 4;
    const unsigned short inside[] = {0, 1, 2, 3};
    std::copy(inside, inside + 4, poly.verts);
    EXPECT_FLOAT_EQ(navPolygonArea(&tile, &poly), 16.0f);
    // Index 4000 lies past the four vertices. The whole area becomes 0, not the 8 that the
    // triangle of the other three corners would give.
    poly.verts[2] = 4000;
    EXPECT_EQ(navPolygonArea(&tile, &poly), 0.0f);
    poly.verts[2] = 2;
    // The indices are valid again, so only the count is tested: it is one more than poly.verts has
    // room for.
    poly.vertCount = DT_VERTS_PER_POLYGON + 1;
    EXPECT_EQ(navPolygonArea(&tile, &poly), 0.0f);
}

} // namespace

// The expected values fit a cell of one ninth of the radius, kept when the tile then has 40 to 80
// cells. Radius 3 gives 20 / 0.333 = 60 and stays. Radius 1.5 gives 120 and radius 30 gives 6, so
// both fall back to a cell of 0.4 and 50 cells. The cell height is 0.6 of the cell size in all
// three rows.
TEST(NavBuildConfigTest, CellSizesFollowAgentRadiusWithinFortyToEightyCells)
{
    struct Case
    {
        float radius, tileSize, cellSize, cellHeight, tileCells;
    };
    const Case cases[] = {
        {1.5f, 20, 0.4f, 0.24f, 50},    // 120 cells would be too many
        {3.0f, 20, 3.0f / 9, 0.2f, 60}, // inside the band
        {30.0f, 20, 0.4f, 0.24f, 50},   // too few
    };
    for (const Case& c : cases) {
        NavBuildConfig config;
        config.agentRadius = c.radius;
        config.tileSize = c.tileSize;
        config.deriveCellSizes();
        EXPECT_NEAR(config.cellSize, c.cellSize, 1e-4f) << c.radius;
        EXPECT_NEAR(config.cellHeight, c.cellHeight, 1e-4f) << c.radius;
        EXPECT_NEAR(config.tileCells, c.tileCells, 1e-3f) << c.radius;
    }
}

TEST(NavBuildTest, FlatQuadGivesFiftyCellsOneTileAndTwoTileBits)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(20, 20)));
    EXPECT_EQ(nav.built.gridWidth, 50);
    EXPECT_EQ(nav.built.gridHeight, 50);
    // Four slots for a single tile position, the same factor that turns 70 x 70 positions into
    // 19,600 slots in the next test.
    EXPECT_EQ(nav.built.cacheMaxTiles, 4);
    // Two bits number four tiles. Together with the 20 bits behind maxPolysPerTile they make 22,
    // so a change to one of these two values has to be matched in the other.
    EXPECT_EQ(nav.built.tileBits, 2);
    EXPECT_EQ(nav.built.maxPolysPerTile, 1 << 20);
    EXPECT_EQ(nav.built.tileCount, 1);
    const dtMeshTile* tile = nav.mesh()->getTileAt(0, 0, 0);
    // getTileAt gives null for an empty position, so this must hold before the header is read.
    ASSERT_NE(tile, nullptr);
    EXPECT_GT(tile->header->polyCount, 0);
}

TEST(NavBuildTest, NonFiniteVertexAndTooManyTilesFailTheBuild)
{
    NavBuildGeometry bad = floor(20, 20);
    // With three floats to a corner, index 4 is the height of the second corner. One bad number is
    // enough to fail the build.
    bad.verts[4] = std::numeric_limits<float>::quiet_NaN();
    // Both builds share this configuration, so the geometry alone makes the difference between
    // them and a build that works.
    NavBuildConfig config;
    config.deriveCellSizes();
    NavBuildResult result;
    EXPECT_FALSE(buildNavigationData(bad, config, nullptr, result));

    // 70 x 70 tiles of 20 units need 19,600 cache slots; the mesh addresses 16,384 tiles.
    NavBuildGeometry huge = floor(1400, 1400);
    EXPECT_FALSE(buildNavigationData(huge, config, nullptr, result));
}

TEST(NavPluginsTest, CompressorReportsFailuresAndInsistsOnTheExactGridSize)
{
    LZ4TileCompressor lz4;
    // Three byte grids of 50 x 50 cells, 7,500 bytes, the amount a packed layer has to unpack to.
    std::vector<unsigned char> grid(3 * 50 * 50);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<unsigned char>(i * 7919 % 251); // little to gain
    std::vector<unsigned char> packed(static_cast<std::size_t>(lz4.maxCompressedSize(static_cast<int>(grid.size()))));
    int packedSize = 0;
    // The bound holds even for data that does not compress.
    ASSERT_TRUE(dtStatusSucceed(lz4.compress(grid.data(), static_cast<int>(grid.size()), packed.data(),
                                             static_cast<int>(packed.size()), &packedSize)));
    // An output buffer that is too small has to come back as a failed status, not as a shortened
    // result that looks complete.
    std::vector<unsigned char> small(16);
    int smallSize = 0;
    EXPECT_TRUE(dtStatusFailed(lz4.compress(grid.data(), static_cast<int>(grid.size()), small.data(), 16, &smallSize)));

    // The layer's buffer holds four grids; the packed data must fill exactly three.
    const int fourGrids = 4 * 50 * 50;
    // The offered size stands for four grids and three quarters of it must be filled. An offer of
    // 10,000 expects 7,500, which fits. An offer of 10,400 expects 7,800, so the same data is
    // refused. The vector really has 10,400 bytes, so that refusal is not about missing memory.
    std::vector<unsigned char> out(fourGrids + 400);
    int outSize = 0;
    EXPECT_TRUE(dtStatusSucceed(lz4.decompress(packed.data(), packedSize, out.data(), fourGrids, &outSize)));
    EXPECT_EQ(outSize, static_cast<int>(grid.size()));
    // A layer that promises more cells than the data unpacks to is refused, as is cut data.
    EXPECT_TRUE(dtStatusFailed(lz4.decompress(packed.data(), packedSize, out.data(), fourGrids + 400, &outSize)));
    EXPECT_TRUE(dtStatusFailed(lz4.decompress(packed.data(), packedSize / 2, out.data(), fourGrids, &outSize)));
}

TEST(NavPluginsTest, AllocatorHoldsAnEightyCellTileAndAlignsBlocks)
{
    TileCacheLinearAllocator allocator(TileCacheLinearAllocator::capacityForTile(80, 80));
    // Four grids of 80 x 80 plus 100 bytes make 25,700, which is no multiple of 16. The next block
    // is aligned only if the allocator rounds up.
    void* layer = allocator.alloc(80 * 80 * 4 + 100);
    ASSERT_NE(layer, nullptr);
    void* next = allocator.alloc(3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % 16, 0u);
    // Part of the buffer is in use, so a request for the full capacity no longer fits and gives
    // null.
    EXPECT_EQ(allocator.alloc(allocator.capacity()), nullptr);
    allocator.reset();
    // The high-water mark must outlast reset, although the space itself can be handed out again.
    EXPECT_GE(allocator.highWater(), 80u * 80u * 4u);
    EXPECT_NE(allocator.alloc(80 * 80 * 4), nullptr);
}

TEST(NavTileCacheTest, RequestQueueAndObstaclePoolRefuseBeyondTheirSize)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(40, 40)));
    NavTileCache* cache = nav.cache();
    // A place far off the 40 x 40 floor, where an obstacle takes a request and a slot but touches
    // no tile.
    const float far[3] = {500, 0, 500};
    NavObstacleRef ref = 0;
    for (int i = 0; i < NavTileCache::MaxRequests; ++i)
        ASSERT_TRUE(dtStatusSucceed(cache->addObstacle(far, 1, 2, &ref))) << i;
    EXPECT_EQ(cache->addObstacle(far, 1, 2, &ref), DT_FAILURE | DT_BUFFER_TOO_SMALL);
    // A removal needs a place in the same queue, so a full queue refuses it even for a valid
    // reference.
    EXPECT_EQ(cache->removeObstacle(ref), DT_FAILURE | DT_BUFFER_TOO_SMALL);
    nav.settle();
    // The first settle empties the queue but the obstacles keep their slots. This second round
    // fills the pool, so the next add fails for lack of a slot and not for lack of queue space.
    for (int i = 0; i < NavTileCache::MaxRequests; ++i)
        ASSERT_TRUE(dtStatusSucceed(cache->addObstacle(far, 1, 2, &ref))) << i;
    nav.settle();
    EXPECT_EQ(cache->addObstacle(far, 1, 2, &ref), DT_FAILURE | DT_OUT_OF_MEMORY);
    // Reference 0 names no obstacle, and removing it counts as success.
    EXPECT_EQ(cache->removeObstacle(0), DT_SUCCESS);
    // Shapes no level holds are refused before they take a slot.
    const float beyond[3] = {3e20f, 0, 0};
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    // The pool is still full here, so an invalid-parameter status instead of out-of-memory shows
    // that the shape is judged first.
    EXPECT_EQ(cache->addBoxObstacle(beyond, far, &ref), DT_FAILURE | DT_INVALID_PARAM);
    EXPECT_EQ(cache->addObstacle(nan, 1, 2, &ref), DT_FAILURE | DT_INVALID_PARAM);
}

TEST(NavTileCacheTest, AddThenRemoveRebuildsTwiceAndPutsTheKeptTileBack)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(20, 20)));
    NavTileCache* cache = nav.cache();
    // The data pointer serves as the tile's identity: equal pointers mean the very same tile, not
    // one rebuilt with equal content.
    const unsigned char* original = nav.mesh()->getTileAt(0, 0, 0)->data;
    const int rebuilds = cache->getRebuildCount();

    // The cylinder starts at -1 and is 4 high, so it reaches from below the floor to 3 above it.
    const float pos[3] = {10, -1, 10};
    NavObstacleRef ref = 0;
    ASSERT_TRUE(dtStatusSucceed(cache->addObstacle(pos, 2, 4, &ref)));
    nav.settle();
    EXPECT_EQ(cache->getRebuildCount(), rebuilds + 1);
    EXPECT_EQ(cache->getKeptTileCount(), 1);
    const unsigned char* cut = nav.mesh()->getTileAt(0, 0, 0)->data;
    EXPECT_NE(cut, original);
    EXPECT_EQ(cache->getObstacleByRef(ref)->state, NAV_OBSTACLE_PROCESSED);
    // Starts as true so that the probe itself has to report the miss.
    bool found = true;
    flagsAt(nav.mesh(), 10, 10, &found);
    EXPECT_FALSE(found) << "the cylinder cuts a hole";

    // Suspending swaps the obstacle-free tile in; twice restores the cut one.
    cache->swapKeptTiles(nav.mesh());
    EXPECT_EQ(nav.mesh()->getTileAt(0, 0, 0)->data, original);
    cache->swapKeptTiles(nav.mesh());
    EXPECT_EQ(nav.mesh()->getTileAt(0, 0, 0)->data, cut);

    ASSERT_TRUE(dtStatusSucceed(cache->removeObstacle(ref)));
    nav.settle();
    // The removal counts as a rebuild too, although the mesh ends up with the original tile's own
    // data.
    EXPECT_EQ(cache->getRebuildCount(), rebuilds + 2);
    EXPECT_EQ(cache->getKeptTileCount(), 0);
    EXPECT_EQ(nav.mesh()->getTileAt(0, 0, 0)->data, original);
    EXPECT_EQ(cache->getObstacleByRef(ref), nullptr) << "the slot's salt moved on";
}

TEST(NavTileCacheTest, RemovedObstacleSaltWrapsPastZeroToOne)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(20, 20)));
    NavTileCache* cache = nav.cache();
    const float far[3] = {500, 0, 500};
    NavObstacleRef ref = 0;
    // The slot's salt starts at 1 and goes up with each removal, so the last of the 65,535 rounds
    // hands out 65,535. The updates inside the loop keep the request queue from filling up.
    for (int i = 0; i < 65535; ++i) {
        ASSERT_TRUE(dtStatusSucceed(cache->addObstacle(far, 1, 2, &ref)));
        cache->update(0, nav.mesh());
        cache->removeObstacle(ref);
        cache->update(0, nav.mesh());
    }
    EXPECT_EQ(NavTileCache::decodeObstacleIdSalt(ref), 65535u);
    // Adding one to 65,535 would wrap a 16-bit salt to 0. That value is skipped and the slot goes
    // on with 1.
    ASSERT_TRUE(dtStatusSucceed(cache->addObstacle(far, 1, 2, &ref)));
    EXPECT_EQ(NavTileCache::decodeObstacleIdSalt(ref), 1u);
}

TEST(NavTileCacheTest, CutOffIslandsUnderSixtyFourSquareUnitsAreDisabled)
{
    struct Box
    {
        float min[3], max[3];
    };
    struct Case
    {
        const char* what;
        float floorX; // the floor runs from 0 to floorX along x and 0 to 20 along z
        std::vector<Box> walls;
        float probeX, probeZ;
        bool disabled;
    };
    // The walls start at -1, outside the floor, to leave no gap at its edge. The small corner
    // keeps at most 6 x 6 = 36 square units, the large one up to 13 x 13 = 169. The third pocket
    // runs from x 14 to 26, and the tile edge at 20 splits it into halves of at most 36 each.
    const Case cases[] = {
        {"small corner", 20, {{{-1, -1, 6}, {7, 3, 7}}, {{6, -1, -1}, {7, 3, 7}}}, 3.5f, 3.5f, true},
        {"large corner", 20, {{{-1, -1, 13}, {14, 3, 14}}, {{13, -1, -1}, {14, 3, 14}}}, 6, 6, false},
        // Under 64 in all, but the pocket reaches on into the next tile's enabled ground.
        {"pocket across the tile edge",
         40,
         {{{13, -1, 6}, {27, 3, 7}}, {{13, -1, -1}, {14, 3, 7}}, {{26, -1, -1}, {27, 3, 7}}},
         17,
         3.5f,
         false},
    };
    for (const Case& c : cases) {
        LoadedNav nav;
        ASSERT_TRUE(nav.bake(floor(c.floorX, 20)));
        NavTileCache* cache = nav.cache();
        // Checked before the walls go up, so that a disabled bit seen later comes from them.
        ASSERT_EQ(flagsAt(nav.mesh(), c.probeX, c.probeZ) & kNavPolyDisabled, 0) << c.what;
        for (const Box& wall : c.walls) {
            NavObstacleRef ref = 0;
            ASSERT_TRUE(dtStatusSucceed(cache->addBoxObstacle(wall.min, wall.max, &ref)));
        }
        nav.settle();
        bool found = false;
        const unsigned short flags = flagsAt(nav.mesh(), c.probeX, c.probeZ, &found);
        // A disabled island stays in the mesh and can still be found, unlike the hole an obstacle
        // cuts.
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ((flags & kNavPolyDisabled) != 0, c.disabled) << c.what;
    }
}

TEST(NavTileCacheTest, FarOrHugeBoxesQueryOnlyTheStoredTiles)
{
    LoadedNav nav;
    ASSERT_TRUE(nav.bake(floor(40, 40)));
    struct Case
    {
        // Used for both x and z. A column is 20 units wide, so -3e12 lies some 1.5e11 columns out,
        // while 1e9 is column 50,000,000, which fits an int but holds no tile. The 40 x 40 floor
        // has 2 x 2 = 4 tiles.
        float min, max;
        int tiles;
    };
    // Far beyond an int of columns, and a box over every column there could be.
    for (const Case& c : {Case{-3e12f, -2e12f, 0}, Case{-1e30f, 1e30f, 4}, Case{1e9f, 1e9f, 0}}) {
        const float bmin[3] = {c.min, -1, c.min};
        const float bmax[3] = {c.max, 1, c.max};
        NavCompressedTileRef found[8];
        // Starts at -1 to show that the query writes the count itself, down to 0 when it fails.
        int n = -1;
        EXPECT_TRUE(dtStatusSucceed(nav.cache()->queryTiles(bmin, bmax, found, &n, 8)));
        EXPECT_EQ(n, c.tiles) << c.min;
    }
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    NavCompressedTileRef found[8];
    int n = -1;
    EXPECT_TRUE(dtStatusFailed(nav.cache()->queryTiles(nan, nan, found, &n, 8)));
    EXPECT_EQ(n, 0);
}
