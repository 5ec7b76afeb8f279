/*
 * Keeps the compressed layers of a tiled level and rebuilds single Detour tiles from them as
 * obstacles come and go. Obstacle calls only queue requests; update turns these into a queue of
 * touched tiles, rebuilds one tile a call and settles the obstacles that waited for it. A rebuild
 * unpacks the layer, marks the obstacles, checks the data between stages and swaps the new tile
 * into the mesh. The uncut tile is kept aside and goes back once no obstacle touches it. init must
 * come before tiles or obstacles are added, and refs carry a salt that tells a reused slot from
 * the old one.
 */
#include "navigation/NavTileCache.h"

#include "navigation/NavMeshData.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Beyond any tile a file may hold (their columns are checked against 2^14 each way).
constexpr float kColumnLimit = 1 << 20;

bool contains(const NavCompressedTileRef* refs, int n, NavCompressedTileRef ref)
{
    return std::find(refs, refs + n, ref) != refs + n;
}

// Works in unsigned arithmetic, so negative columns wrap without signed overflow. The mask is the
// table size less one and the size a power of two. Different columns can share a bucket, which is
// why getTilesAt compares the coordinates again.
int tileHash(int x, int y, int mask)
{
    const std::uint32_t n = 0x8DA6B343u * static_cast<std::uint32_t>(x) + 0xD8163841u * static_cast<std::uint32_t>(y);
    return static_cast<int>(n & static_cast<std::uint32_t>(mask));
}

// Boxes that only touch count as overlapping: one ending at x = 5 meets one starting at x = 5.
bool overlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] || amin[2] > bmax[2]
             || amax[2] < bmin[2]);
}

// Detour stores off-mesh connections as polygons too; this keeps them out of area sums and of the
// test for disabled ground.
bool isGround(const dtPoly& poly) { return poly.getType() == DT_POLYTYPE_GROUND; }

// Everything a rebuild allocates from the cache's allocator, freed on every way out.
struct TileBuild
{
    explicit TileBuild(dtTileCacheAlloc* a) : alloc(a) {}
    ~TileBuild()
    {
        dtFreeTileCacheLayer(alloc, layer);
        dtFreeTileCacheContourSet(alloc, contours);
        dtFreeTileCachePolyMesh(alloc, mesh);
    }
    dtTileCacheAlloc* alloc;
    dtTileCacheLayer* layer = nullptr;
    dtTileCacheContourSet* contours = nullptr;
    dtTileCachePolyMesh* mesh = nullptr;
};

// A connection bit that points out of the grid would send the region walk outside it;
// packed data from a file is not trusted to have none.
void clearOutwardConnections(dtTileCacheLayer& layer)
{
    const int w = layer.header->width;
    const int h = layer.header->height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char& c = layer.cons[x + y * w];
            // Bits 0..3 link to the cell at -x, +z, +x, -z; the high nibble marks portals to
            // the neighbouring tiles and stays.
            if (x == 0)
                c &= static_cast<unsigned char>(~0x01);
            if (y == h - 1)
                c &= static_cast<unsigned char>(~0x02);
            // In a layer 4 cells wide, a cell at x = 3 with connections 0x05 is left with 0x01,
            // since bit 0x04 would lead to column 4.
            if (x == w - 1)
                c &= static_cast<unsigned char>(~0x04);
            if (y == 0)
                c &= static_cast<unsigned char>(~0x08);
        }
}

// A layer as the builder makes it connects a walkable cell only to walkable cells; packed data
// from a file is checked for that before anything is built from it, since the region and
// contour walks follow the connections without looking.
bool layerCellsAreConsistent(const dtTileCacheLayer& layer)
{
    // Has to run before obstacles are marked. Marking turns a cell's area to null but leaves its
    // connections, and this test would then refuse a good layer.
    const int w = layer.header->width;
    const int h = layer.header->height;
    static constexpr int dx[4] = {-1, 0, 1, 0};
    static constexpr int dy[4] = {0, 1, 0, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = x + y * w;
            // Only the low nibble counts; a cell with nothing but portal bits has no neighbour in
            // this layer to check.
            const unsigned char con = layer.cons[i] & 0x0F;
            if (!con)
                continue;
            if (layer.areas[i] == DT_TILECACHE_NULL_AREA)
                return false;
            for (int dir = 0; dir < 4; ++dir) {
                if (!(con & (1 << dir)))
                    continue;
                const int nx = x + dx[dir], ny = y + dy[dir];
                // The grid test comes first so that the area lookup stays inside the array,
                // whatever order the callers work in. Whether the neighbour links back is not
                // tested here; regionOutlinesClose catches the walks that go astray.
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || layer.areas[nx + ny * w] == DT_TILECACHE_NULL_AREA)
                    return false;
            }
        }
    return true;
}

// The region ids the region pass gave: each cell's is "none" (0xff) or one of the layer's
// regions, of which there are fewer than 0xff.
bool layerRegionsAreValid(const dtTileCacheLayer& layer)
{
    if (layer.regCount >= 0xff)
        return false;
    const int cells = layer.header->width * layer.header->height;
    // A cell that belongs to a region must also be walkable, so cells blocked by an obstacle have
    // to be "none" by now.
    for (int i = 0; i < cells; ++i)
        if (layer.regs[i] != 0xff && (layer.regs[i] >= layer.regCount || layer.areas[i] == DT_TILECACHE_NULL_AREA))
            return false;
    return true;
}

// The contour pass walks each region's outline from the region's first cell in row order,
// turning at edges to other regions and stepping through connections into its own, for at most
// width times height steps, and keeps a corner at each turn (merging corners along a straight
// edge). On a layer whose connections and regions disagree the walk can circle without coming
// back to its start, or close with a corner or none; the pass then divides by the count or
// hands the poly-mesh builder an outline of fewer than three corners. The walk is made here
// first, the same way, and such a layer refused.
bool regionOutlinesClose(const dtTileCacheLayer& layer)
{
    const int w = layer.header->width;
    const int h = layer.header->height;
    static constexpr int dx[4] = {-1, 0, 1, 0};
    static constexpr int dy[4] = {0, 1, 0, -1};
    // What lies across one side of a cell: the neighbour's region where they are connected, 0xf8 +
    // dir for a portal to the next tile, 0xff for a closed edge. A cell with 0x20 and no low bits
    // gives 0xf9 for direction 1 and 0xff for the other three.
    const auto neighbourRegion = [&](int x, int y, int dir) -> int {
        const unsigned char cell = layer.cons[x + y * w];
        if (!(cell & (1 << dir)))
            return (cell >> 4) & (1 << dir) ? 0xf8 + dir : 0xff;
        return layer.regs[(x + dx[dir]) + (y + dy[dir]) * w];
    };
    bool seen[256] = {};
    struct Corner
    {
        int x, z, region;
    };
    std::vector<Corner> corners;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            // A region is traced once, from its first cell in row order; later cells of the same
            // region are skipped.
            const int region = layer.regs[x0 + y0 * w];
            if (region == 0xff || seen[region])
                continue;
            seen[region] = true;
            int startDir = -1;
            // The directions are tried in the order 3, 0, 1, 2, and the first side facing
            // something other than the region starts the walk. The order matters, because the
            // outline has to begin where the contour pass begins its own.
            for (int i = 0; i < 4 && startDir < 0; ++i)
                if (neighbourRegion(x0, y0, (i + 3) & 3) != region)
                    startDir = (i + 3) & 3;
            if (startDir < 0)
                continue; // no edge here: the pass makes no outline either
            corners.clear();
            int x = x0, y = y0, dir = startDir;
            bool closed = false;
            for (int iter = 0; iter < w * h; ++iter) {
                const int other = neighbourRegion(x, y, dir);
                int nx = x, ny = y, ndir;
                if (other != layer.regs[x + y * w]) {
                    // The grid point at the end of the side being walked. For cell (4, 7)
                    // directions 0, 1, 2 and 3 give (4, 8), (5, 8), (5, 7) and (4, 7), so corners
                    // run from 0 up to and including the width and height.
                    const int px = x + (dir == 1 || dir == 2 ? 1 : 0);
                    const int pz = y + (dir == 0 || dir == 1 ? 1 : 0);
                    const std::size_t n = corners.size();
                    // The last corner is moved instead of a new one added when the side faces the
                    // same region and the three points share an x or a z. A straight wall of five
                    // cells therefore gives one corner at its end, not five.
                    const bool merged = n > 1 && corners[n - 1].region == other
                                        && ((corners[n - 2].x == corners[n - 1].x && corners[n - 1].x == px)
                                            || (corners[n - 2].z == corners[n - 1].z && corners[n - 1].z == pz));
                    if (merged) {
                        corners[n - 1].x = px;
                        corners[n - 1].z = pz;
                    } else {
                        corners.push_back({px, pz, other});
                    }
                    // At an edge the walk stays in the cell and turns to the next side; after a
                    // step into its own region it turns the other way, which keeps the edge on the
                    // same hand.
                    ndir = (dir + 1) & 3;
                } else {
                    nx = x + dx[dir];
                    ny = y + dy[dir];
                    ndir = (dir + 3) & 3;
                }
                // Cell and direction must both match, since an outline may pass through its first
                // cell more than once. The test comes after the corner is stored, so the first
                // corner can be in the list twice when the walk closes.
                if (iter > 0 && x == x0 && y == y0 && dir == startDir) {
                    closed = true;
                    break;
                }
                x = nx;
                y = ny;
                dir = ndir;
            }
            std::size_t count = corners.size();
            // Drops that repeated corner. A lone cell at the origin stores (0,0), (0,1), (1,1),
            // (1,0) and (0,0) again: five entries, four real corners.
            if (count > 1 && corners.back().x == corners.front().x && corners.back().z == corners.front().z)
                --count;
            if (!closed || count < 3)
                return false;
        }
    return true;
}

// The poly-mesh builder trusts its contours: one per region, under that region's id, their
// corners inside the layer's grid and, in all, fewer than its 16-bit vertex indices can name
// (0xffff means "none"). It turns every contour of three corners or more into polygons and
// skips shorter ones. Contours traced from damaged layer data can break any of these, and the
// builder then reads vertices and polygon slots it never wrote.
bool contoursFitPolyMesh(const dtTileCacheLayer& layer, const dtTileCacheContourSet& contours)
{
    if (contours.nconts != layer.regCount)
        return false;
    const int w = layer.header->width;
    const int h = layer.header->height;
    long total = 0;
    for (int i = 0; i < contours.nconts; ++i) {
        const dtTileCacheContour& contour = contours.conts[i];
        if (contour.nverts == 0)
            continue;
        if (contour.nverts < 0 || contour.reg != i || !contour.verts)
            return false;
        if (contour.nverts < 3)
            continue;
        total += contour.nverts;
        // prev starts at the last corner, so the closing edge from last to first is checked as
        // well.
        for (int k = 0, prev = contour.nverts - 1; k < contour.nverts; prev = k++) {
            const unsigned char* v = &contour.verts[k * 4];
            const unsigned char* p = &contour.verts[prev * 4];
            // Corners lie on cell borders, not in cells, so a value equal to the width or height
            // is still inside.
            if (v[0] > w || v[2] > h)
                return false;
            // Two corners in one place make a polygon of fewer than three.
            if (v[0] == p[0] && v[2] == p[2])
                return false;
        }
    }
    return total < 0xffff;
}

// Shapes beyond this are outside any level; the library's cell arithmetic would overflow.
bool inRange(const float* v, int n)
{
    // Written as a negated comparison so that a NaN is refused along with values too large.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= 1.0e7f))
            return false;
    return true;
}

// Removes a tile from the mesh and hands its data to the caller. Detour frees the data of a
// tile it owns on removal, so the ownership flag is taken back first.
void removeTileKeepingData(dtNavMesh* navmesh, dtTileRef ref, unsigned char** data, int* size)
{
    if (const dtMeshTile* tile = navmesh->getTileByRef(ref))
        const_cast<dtMeshTile*>(tile)->flags &= ~DT_TILE_FREE_DATA;
    // From here the caller owns the data: it must either free it with dtFree or give it back to a
    // mesh with DT_TILE_FREE_DATA.
    navmesh->removeTile(ref, data, size);
}

} // namespace

// Sums a fan of triangles around corner 0, each half the length of its edges' cross product.
// Slopes therefore count with their true surface, not their footprint. A flat 2 by 3 rectangle
// gives two triangles of 3, so 6.
float navPolygonArea(const dtMeshTile* tile, const dtPoly* poly)
{
    // Tiles are validated when they are added; a polygon that still names a corner the tile
    // does not hold counts for nothing rather than read past the corners.
    if (!tile || !poly || !tile->header || poly->vertCount < 3 || poly->vertCount > DT_VERTS_PER_POLYGON)
        return 0.0f;
    for (int k = 0; k < poly->vertCount; ++k)
        if (poly->verts[k] >= tile->header->vertCount)
            return 0.0f;
    float sum = 0.0f;
    const float* v0 = &tile->verts[poly->verts[0] * 3];
    for (int k = 2; k < poly->vertCount; ++k) {
        const float* v1 = &tile->verts[poly->verts[k - 1] * 3];
        const float* v2 = &tile->verts[poly->verts[k] * 3];
        float e0[3], e1[3], n[3];
        dtVsub(e0, v1, v0);
        dtVsub(e1, v2, v0);
        dtVcross(n, e0, e1);
        const float area = 0.5f * dtMathSqrtf(dtVdot(n, n));
        // Also keeps a NaN area out of the sum, where it would spoil every later comparison.
        if (area > 0.0f)
            sum += area;
    }
    return sum;
}

NavTileCache::~NavTileCache() { release(); }

// Compressed tiles are freed only when they were added with the ownership flag. Kept mesh tiles
// are freed without asking, because their data was taken away from the mesh and belongs to the
// cache.
void NavTileCache::release()
{
    for (NavCompressedTile& tile : m_tiles)
        if (tile.flags & DT_COMPRESSEDTILE_FREE_DATA) {
            dtFree(tile.data);
            tile.data = nullptr;
        }
    for (KeptTile& kept : m_kept)
        dtFree(kept.data);
    m_kept.clear();
    m_tiles.clear();
    m_lookup.clear();
    m_obstacles.clear();
    // The free lists point into the arrays just cleared, so they must not outlive them.
    m_nextFreeTile = nullptr;
    m_nextFreeObstacle = nullptr;
}

dtStatus NavTileCache::init(const dtTileCacheParams& params, dtTileCacheAlloc* allocator,
                            dtTileCacheCompressor* compressor, dtTileCacheMeshProcess* meshProcess)
{
    release();
    // The negated comparisons refuse a NaN cell size as well as zero and negative ones, which the
    // column arithmetic later divides by.
    if (params.maxTiles < 1 || params.maxObstacles < 1 || params.maxObstacles > 0xffff || params.width < 1
        || params.height < 1 || !(params.cs > 0.0f) || !(params.ch > 0.0f))
        return DT_FAILURE | DT_INVALID_PARAM;
    m_params = params;
    m_allocator = allocator;
    m_compressor = compressor;
    m_meshProcess = meshProcess;
    m_requestCount = 0;
    m_updateCount = 0;

    // A tile ref is 32 bits shared by index and salt. For 1000 tiles the count is rounded up to
    // 1024, which takes 10 bits and leaves 22 for the salt; with a single tile the salt is capped
    // at 31. More than 2^22 tiles would leave fewer than 10 salt bits and is refused.
    const std::uint32_t pow2Tiles = dtNextPow2(static_cast<std::uint32_t>(params.maxTiles));
    m_tileBits = static_cast<int>(dtIlog2(pow2Tiles));
    m_saltBits = std::min(31, 32 - m_tileBits);
    if (m_saltBits < 10)
        return DT_FAILURE | DT_INVALID_PARAM;

    // The arrays get their full size here and must not grow afterwards: the free lists and the
    // lookup chains hold raw pointers into them. The loop runs backwards so that slot 0 is handed
    // out first. Salts start at 1 because a ref of 0 means "none".
    m_obstacles.assign(static_cast<std::size_t>(params.maxObstacles), NavTileCacheObstacle{});
    for (int i = params.maxObstacles - 1; i >= 0; --i) {
        m_obstacles[i].salt = 1;
        m_obstacles[i].next = m_nextFreeObstacle;
        m_nextFreeObstacle = &m_obstacles[i];
    }

    // About four tiles share a bucket: 1000 tiles give 250, rounded up to 256. With fewer than 4
    // tiles the division gives 0, and the maximum keeps one bucket so that the mask stays valid.
    m_lookupSize = static_cast<int>(std::max(1u, dtNextPow2(static_cast<std::uint32_t>(params.maxTiles / 4))));
    m_lookupMask = m_lookupSize - 1;
    m_lookup.assign(static_cast<std::size_t>(m_lookupSize), nullptr);
    m_tiles.assign(static_cast<std::size_t>(params.maxTiles), NavCompressedTile{});
    for (int i = params.maxTiles - 1; i >= 0; --i) {
        m_tiles[i].salt = 1;
        m_tiles[i].next = m_nextFreeTile;
        m_nextFreeTile = &m_tiles[i];
    }
    return DT_SUCCESS;
}

NavCompressedTileRef NavTileCache::getTileRef(const NavCompressedTile* tile) const
{
    if (!tile)
        return 0;
    // The index is the distance from the start of m_tiles, so the pointer must be to an element of
    // that array.
    return encodeTileId(tile->salt, static_cast<std::uint32_t>(tile - m_tiles.data()));
}

// Gives null for 0, for an index outside the array and for a salt that does not match. A slot that
// has not been filled yet can still match its first salt, so code that did not get its ref from
// getTilesAt should look at the header too.
const NavCompressedTile* NavTileCache::getTileByRef(NavCompressedTileRef ref) const
{
    if (!ref)
        return nullptr;
    const std::uint32_t index = decodeTileIdTile(ref);
    if (index >= m_tiles.size())
        return nullptr;
    const NavCompressedTile* tile = &m_tiles[index];
    return tile->salt == decodeTileIdSalt(ref) ? tile : nullptr;
}

// Takes a free slot and links it into its column's bucket. The header pointer leads into the data
// itself, so the buffer must stay alive as long as the tile does. With DT_COMPRESSEDTILE_FREE_DATA
// release frees it; when adding fails nothing is taken over and the buffer remains the caller's.
dtStatus NavTileCache::addTile(unsigned char* data, int size, std::uint32_t flags, NavCompressedTileRef* result)
{
    if (!data || size < static_cast<int>(dtAlign4(sizeof(dtTileCacheLayerHeader))))
        return DT_FAILURE | DT_INVALID_PARAM;
    auto* header = reinterpret_cast<dtTileCacheLayerHeader*>(data);
    if (header->magic != DT_TILECACHE_MAGIC)
        return DT_FAILURE | DT_WRONG_MAGIC;
    if (header->version != DT_TILECACHE_VERSION)
        return DT_FAILURE | DT_WRONG_VERSION;

    NavCompressedTileRef same[MaxLayersPerColumn];
    const int n = getTilesAt(header->tx, header->ty, same, MaxLayersPerColumn);
    // A column holds one tile per layer; a second one with the same layer number is refused before
    // a slot is used.
    for (int i = 0; i < n; ++i)
        if (getTileByRef(same[i])->header->tlayer == header->tlayer)
            return DT_FAILURE;

    NavCompressedTile* tile = m_nextFreeTile;
    if (!tile)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    // The same next field links the free list and the bucket chain, so the list has to move on
    // before the field is overwritten below.
    m_nextFreeTile = tile->next;

    const int h = tileHash(header->tx, header->ty, m_lookupMask);
    tile->next = m_lookup[h];
    m_lookup[h] = tile;

    const int headerSize = static_cast<int>(dtAlign4(sizeof(dtTileCacheLayerHeader)));
    tile->header = header;
    tile->data = data;
    tile->dataSize = size;
    tile->compressed = data + headerSize;
    tile->compressedSize = size - headerSize;
    tile->flags = flags;
    if (result)
        *result = getTileRef(tile);
    return DT_SUCCESS;
}

// Walks one bucket, newest tile first, and stops once maxTiles refs are written; further layers
// are then left out.
int NavTileCache::getTilesAt(int tx, int ty, NavCompressedTileRef* tiles, int maxTiles) const
{
    if (m_lookup.empty())
        return 0;
    int n = 0;
    for (const NavCompressedTile* tile = m_lookup[tileHash(tx, ty, m_lookupMask)]; tile && n < maxTiles;
         tile = tile->next)
        if (tile->header && tile->header->tx == tx && tile->header->ty == ty)
            tiles[n++] = getTileRef(tile);
    return n;
}

// Narrows the layer's box to the cells it uses. The maximum cell is included, hence the + 1: from
// an origin of 40 with cells of 0.5, cells 4 to 9 span 42 to 45.
void NavTileCache::calcTightTileBounds(const dtTileCacheLayerHeader* header, float* bmin, float* bmax) const
{
    const float cs = m_params.cs;
    bmin[0] = header->bmin[0] + header->minx * cs;
    bmin[1] = header->bmin[1];
    bmin[2] = header->bmin[2] + header->miny * cs;
    bmax[0] = header->bmin[0] + (header->maxx + 1) * cs;
    bmax[1] = header->bmax[1];
    bmax[2] = header->bmin[2] + (header->maxy + 1) * cs;
}

void NavTileCache::getObstacleBounds(const NavTileCacheObstacle* ob, float* bmin, float* bmax) const
{
    if (ob->type == NAV_OBSTACLE_CYLINDER) {
        // A cylinder stands on its position: the height goes upwards from there.
        const dtObstacleCylinder& c = ob->cylinder;
        bmin[0] = c.pos[0] - c.radius;
        bmin[1] = c.pos[1];
        bmin[2] = c.pos[2] - c.radius;
        bmax[0] = c.pos[0] + c.radius;
        bmax[1] = c.pos[1] + c.height;
        bmax[2] = c.pos[2] + c.radius;
    } else if (ob->type == NAV_OBSTACLE_BOX) {
        dtVcopy(bmin, ob->box.bmin);
        dtVcopy(bmax, ob->box.bmax);
    } else {
        const dtObstacleOrientedBox& b = ob->orientedBox;
        // The angle is not looked at; about the square root of 2 times the longer half side serves
        // for every turn. Half sides 2 and 1 give 2.82, while the corners lie about 2.24 from the
        // centre.
        const float m = 1.41f * std::max(b.halfExtents[0], b.halfExtents[2]);
        bmin[0] = b.center[0] - m;
        bmax[0] = b.center[0] + m;
        bmin[1] = b.center[1] - b.halfExtents[1];
        bmax[1] = b.center[1] + b.halfExtents[1];
        bmin[2] = b.center[2] - m;
        bmax[2] = b.center[2] + m;
    }
}

// Finds the tiles whose tight bounds meet the box. Hits beyond maxResults are dropped and the
// status is still success, so a full result may not be the whole answer. A box with a NaN or
// infinity fails with a count of 0.
dtStatus NavTileCache::queryTiles(const float* bmin, const float* bmax, NavCompressedTileRef* results, int* resultCount,
                                  int maxResults) const
{
    int n = 0;
    *resultCount = 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(bmin[i]) || !std::isfinite(bmax[i]))
            return DT_FAILURE | DT_INVALID_PARAM;
    const float tw = m_params.width * m_params.cs;
    const float th = m_params.height * m_params.cs;
    // Tile columns as floats first: a far box must neither overflow an int nor make a loop
    // over more columns than there are tiles.
    auto column = [](float v, float origin, float size) {
        // Clamped before the conversion to int below, where a value out of range would be
        // undefined.
        return std::clamp(dtMathFloorf((v - origin) / size), -kColumnLimit, kColumnLimit);
    };
    const float fx0 = column(bmin[0], m_params.orig[0], tw);
    const float fx1 = column(bmax[0], m_params.orig[0], tw);
    const float fy0 = column(bmin[2], m_params.orig[2], th);
    const float fy1 = column(bmax[2], m_params.orig[2], th);
    auto report = [&](NavCompressedTileRef ref) {
        float tbmin[3], tbmax[3];
        calcTightTileBounds(getTileByRef(ref)->header, tbmin, tbmax);
        if (overlapBounds(bmin, bmax, tbmin, tbmax) && n < maxResults)
            results[n++] = ref;
    };
    const double columns = (static_cast<double>(fx1) - fx0 + 1.0) * (static_cast<double>(fy1) - fy0 + 1.0);
    // With more columns than tile slots it is cheaper to go over the tiles: a box of 10 by 10
    // columns against 64 slots takes 64 checks instead of 100 lookups. The order of the results
    // then differs from the column loop's.
    if (columns > static_cast<double>(m_tiles.size())) {
        for (const NavCompressedTile& tile : m_tiles)
            if (tile.header && tile.header->tx >= fx0 && tile.header->tx <= fx1 && tile.header->ty >= fy0
                && tile.header->ty <= fy1)
                report(getTileRef(&tile));
        *resultCount = n;
        return DT_SUCCESS;
    }
    for (int ty = static_cast<int>(fy0); ty <= static_cast<int>(fy1); ++ty)
        for (int tx = static_cast<int>(fx0); tx <= static_cast<int>(fx1); ++tx) {
            NavCompressedTileRef tiles[MaxLayersPerColumn];
            const int nt = getTilesAt(tx, ty, tiles, MaxLayersPerColumn);
            for (int i = 0; i < nt; ++i)
                report(tiles[i]);
        }
    *resultCount = n;
    return DT_SUCCESS;
}

// Takes a free slot and queues the request to add it. The caller fills in the shape afterwards,
// which is soon enough because the shape is first read in update. The queue is checked before the
// free list, so a full queue costs no slot.
NavTileCacheObstacle* NavTileCache::takeObstacle(dtStatus& status, NavObstacleRef* result)
{
    if (m_requestCount >= MaxRequests) {
        status = DT_FAILURE | DT_BUFFER_TOO_SMALL;
        return nullptr;
    }
    NavTileCacheObstacle* ob = m_nextFreeObstacle;
    if (!ob) {
        status = DT_FAILURE | DT_OUT_OF_MEMORY;
        return nullptr;
    }
    m_nextFreeObstacle = ob->next;
    // The salt has to survive the reset of the slot, or refs to its former obstacle would match
    // again.
    const std::uint16_t salt = ob->salt;
    *ob = NavTileCacheObstacle{};
    ob->salt = salt;
    ob->state = NAV_OBSTACLE_PROCESSING;

    Request& req = m_requests[m_requestCount++];
    req.action = 0;
    req.ref = encodeObstacleId(salt, static_cast<std::uint32_t>(ob - m_obstacles.data()));
    if (result)
        *result = req.ref;
    status = DT_SUCCESS;
    return ob;
}

// The shape is checked before a slot is taken, so a refused one leaves nothing to undo. Success
// means only that the request is queued: the mesh changes during later calls to update.
dtStatus NavTileCache::addObstacle(const float* pos, float radius, float height, NavObstacleRef* result)
{
    const float size[2] = {radius, height};
    if (!inRange(pos, 3) || !inRange(size, 2))
        return DT_FAILURE | DT_INVALID_PARAM;
    dtStatus status;
    NavTileCacheObstacle* ob = takeObstacle(status, result);
    if (!ob)
        return status;
    ob->type = NAV_OBSTACLE_CYLINDER;
    dtVcopy(ob->cylinder.pos, pos);
    ob->cylinder.radius = radius;
    ob->cylinder.height = height;
    return status;
}

dtStatus NavTileCache::addBoxObstacle(const float* bmin, const float* bmax, NavObstacleRef* result)
{
    if (!inRange(bmin, 3) || !inRange(bmax, 3))
        return DT_FAILURE | DT_INVALID_PARAM;
    dtStatus status;
    NavTileCacheObstacle* ob = takeObstacle(status, result);
    if (!ob)
        return status;
    ob->type = NAV_OBSTACLE_BOX;
    dtVcopy(ob->box.bmin, bmin);
    dtVcopy(ob->box.bmax, bmax);
    return status;
}

dtStatus NavTileCache::addBoxObstacle(const float* center, const float* halfExtents, float yRadians,
                                      NavObstacleRef* result)
{
    if (!inRange(center, 3) || !inRange(halfExtents, 3) || !inRange(&yRadians, 1))
        return DT_FAILURE | DT_INVALID_PARAM;
    dtStatus status;
    NavTileCacheObstacle* ob = takeObstacle(status, result);
    if (!ob)
        return status;
    ob->type = NAV_OBSTACLE_ORIENTED_BOX;
    dtVcopy(ob->orientedBox.center, center);
    dtVcopy(ob->orientedBox.halfExtents, halfExtents);
    // With half angles these products come to minus half the sine and half the cosine of the full
    // angle, the form dtMarkBoxArea expects. A quarter turn gives -0.5 and 0, no turn gives 0 and
    // 0.5.
    const float c = std::cos(0.5f * yRadians);
    const float s = std::sin(-0.5f * yRadians);
    ob->orientedBox.rotAux[0] = c * s;
    ob->orientedBox.rotAux[1] = c * c - 0.5f;
    return status;
}

// Only queues the removal; a stale ref is accepted here and skipped by update. The slot is free
// again when the tiles the obstacle touched have been rebuilt, not on return.
dtStatus NavTileCache::removeObstacle(NavObstacleRef ref)
{
    if (!ref)
        return DT_SUCCESS;
    if (m_requestCount >= MaxRequests)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    Request& req = m_requests[m_requestCount++];
    req.action = 1;
    req.ref = ref;
    return DT_SUCCESS;
}

const NavTileCacheObstacle* NavTileCache::getObstacleByRef(NavObstacleRef ref) const
{
    if (!ref)
        return nullptr;
    const std::uint32_t index = decodeObstacleIdObstacle(ref);
    if (index >= m_obstacles.size())
        return nullptr;
    const NavTileCacheObstacle* ob = &m_obstacles[index];
    return ob->salt == decodeObstacleIdSalt(ref) ? ob : nullptr;
}

// Puts the obstacle's tiles in the rebuild queue and notes them as the ones it waits for. A tile
// already queued is not queued twice but is still waited for: two obstacles over one tile share
// one rebuild, and that rebuild settles both.
void NavTileCache::queueTouchedTiles(NavTileCacheObstacle& ob)
{
    ob.pendingCount = 0;
    for (int j = 0; j < ob.touchedCount; ++j) {
        if (m_updateCount >= MaxUpdates)
            break;
        // update takes requests only when the queue has run empty, so a tile found here was queued
        // by an earlier request of the same batch and has not been rebuilt yet.
        if (!contains(m_updates, m_updateCount, ob.touched[j]))
            m_updates[m_updateCount++] = ob.touched[j];
        ob.pending[ob.pendingCount++] = ob.touched[j];
    }
}

// Strikes the rebuilt tile off the waiting lists and moves on the obstacles that wait for nothing
// more: an added one becomes processed, a removed one gives its slot back. A ref of 0 strikes
// nothing and only settles those with an empty list.
void NavTileCache::settleObstacles(NavCompressedTileRef rebuilt)
{
    for (NavTileCacheObstacle& ob : m_obstacles) {
        if (ob.state != NAV_OBSTACLE_PROCESSING && ob.state != NAV_OBSTACLE_REMOVING)
            continue;
        if (rebuilt)
            for (int j = 0; j < ob.pendingCount; ++j)
                if (ob.pending[j] == rebuilt) {
                    // Order does not matter in the list, so the last entry fills the gap.
                    ob.pending[j] = ob.pending[ob.pendingCount - 1];
                    --ob.pendingCount;
                    break;
                }
        if (ob.pendingCount != 0)
            continue;
        if (ob.state == NAV_OBSTACLE_PROCESSING) {
            ob.state = NAV_OBSTACLE_PROCESSED;
        } else {
            ob.state = NAV_OBSTACLE_EMPTY;
            // The new salt makes refs to the removed obstacle stale. After 0xffff it wraps to 0,
            // which is skipped so that no ref becomes 0.
            ob.salt = static_cast<std::uint16_t>(ob.salt + 1);
            if (ob.salt == 0)
                ob.salt = 1;
            ob.next = m_nextFreeObstacle;
            m_nextFreeObstacle = &ob;
        }
    }
}

// Callers repeat this until upToDate is true: an obstacle over three tiles takes three calls, the
// first of which also handles the request. The time argument is not used.
dtStatus NavTileCache::update(float, dtNavMesh* navmesh, bool* upToDate)
{
    dtStatus status = DT_SUCCESS;
    // New requests wait until the queue is empty. Handling one earlier would refill an obstacle's
    // waiting list while rebuilds from the previous batch still count against it.
    if (m_updateCount == 0) {
        for (int i = 0; i < m_requestCount; ++i) {
            const Request& req = m_requests[i];
            const std::uint32_t index = decodeObstacleIdObstacle(req.ref);
            if (index >= m_obstacles.size())
                continue;
            NavTileCacheObstacle& ob = m_obstacles[index];
            // The slot has been freed or reused since the request was made, so the request no
            // longer means this obstacle.
            if (ob.salt != decodeObstacleIdSalt(req.ref))
                continue;
            if (req.action == 0) {
                float bmin[3], bmax[3];
                getObstacleBounds(&ob, bmin, bmax);
                // The touched tiles are worked out only when an obstacle is added. Its removal
                // queues the same list again, and so reaches the tiles that were cut. An obstacle
                // added and removed in one batch is already marked as removing when its tiles are
                // rebuilt, and cuts nothing.
                queryTiles(bmin, bmax, ob.touched, &ob.touchedCount, NavTileCacheObstacle::MaxTiles);
            } else {
                ob.state = NAV_OBSTACLE_REMOVING;
            }
            queueTouchedTiles(ob);
        }
        const bool hadRequests = m_requestCount > 0;
        m_requestCount = 0;
        // An obstacle over no stored tile has nothing to wait for: settle it now, so that
        // removing it frees its slot even when no other tile is rebuilt.
        if (hadRequests && m_updateCount == 0)
            settleObstacles(0);
    }

    if (m_updateCount > 0) {
        const NavCompressedTileRef ref = m_updates[0];
        status = buildNavMeshTile(ref, navmesh);
        --m_updateCount;
        // Moved down rather than swapped, so tiles are rebuilt in the order they were queued.
        if (m_updateCount > 0)
            std::memmove(m_updates, m_updates + 1, sizeof(NavCompressedTileRef) * m_updateCount);
        // Done whatever the status: an obstacle over a tile that cannot be built would otherwise
        // wait for good and its slot would not come free.
        settleObstacles(ref);
    }

    if (upToDate)
        *upToDate = m_updateCount == 0 && m_requestCount == 0;
    return status;
}

// Builds the layers of one column and stops at the first failure, leaving the layers before it in
// the mesh. A column without tiles is a success.
dtStatus NavTileCache::buildNavMeshTilesAt(int tx, int ty, dtNavMesh* navmesh)
{
    NavCompressedTileRef tiles[MaxLayersPerColumn];
    const int n = getTilesAt(tx, ty, tiles, MaxLayersPerColumn);
    for (int i = 0; i < n; ++i) {
        const dtStatus status = buildNavMeshTile(tiles[i], navmesh);
        if (dtStatusFailed(status))
            return status;
    }
    return DT_SUCCESS;
}

// Rebuilds one mesh tile from its compressed layer and the obstacles over it. The failures up to
// the swap near the end leave the mesh as it was; only from there on is the old tile taken out.
dtStatus NavTileCache::buildNavMeshTile(NavCompressedTileRef ref, dtNavMesh* navmesh)
{
    const std::uint32_t index = decodeTileIdTile(ref);
    if (!navmesh || index >= m_tiles.size())
        return DT_FAILURE | DT_INVALID_PARAM;
    NavCompressedTile* tile = &m_tiles[index];
    if (tile->salt != decodeTileIdSalt(ref) || !tile->header)
        return DT_FAILURE | DT_INVALID_PARAM;
    ++m_rebuildCount;

    // The reset comes before anything is allocated, and TileBuild after it, so its destructor
    // frees only what this rebuild made.
    m_allocator->reset();
    TileBuild build(m_allocator);
    // The climb in whole cells, rounded down: 0.9 over a cell height of 0.2 gives 4.
    const int walkableClimbVx = static_cast<int>(m_params.walkableClimb / m_params.ch);
    dtStatus status = dtDecompressTileCacheLayer(m_allocator, m_compressor, tile->data, tile->dataSize, &build.layer);
    if (dtStatusFailed(status))
        return status;
    // Outward bits are repaired first; what the check after it still finds wrong cannot be
    // repaired and ends the rebuild.
    clearOutwardConnections(*build.layer);
    if (!layerCellsAreConsistent(*build.layer))
        return DT_FAILURE | DT_INVALID_PARAM;

    const dtTileCacheLayerHeader* header = tile->header;
    const dtTileRef current = navmesh->getTileRefAt(header->tx, header->ty, header->tlayer);

    bool touched = false;
    bool allDisabled = false;
    // The layer comes out of its packed form uncut, so each live obstacle over the tile has to be
    // marked again. Leaving out those being removed is what gives their ground back. Area 0 is the
    // null area, so marked cells end up without ground.
    for (const NavTileCacheObstacle& ob : m_obstacles) {
        if (ob.state == NAV_OBSTACLE_EMPTY || ob.state == NAV_OBSTACLE_REMOVING)
            continue;
        if (!contains(ob.touched, ob.touchedCount, ref))
            continue;
        if (ob.type == NAV_OBSTACLE_CYLINDER)
            dtMarkCylinderArea(*build.layer, header->bmin, m_params.cs, m_params.ch, ob.cylinder.pos,
                               ob.cylinder.radius, ob.cylinder.height, 0);
        else if (ob.type == NAV_OBSTACLE_BOX)
            dtMarkBoxArea(*build.layer, header->bmin, m_params.cs, m_params.ch, ob.box.bmin, ob.box.bmax, 0);
        else
            dtMarkBoxArea(*build.layer, header->bmin, m_params.cs, m_params.ch, ob.orientedBox.center,
                          ob.orientedBox.halfExtents, ob.orientedBox.rotAux, 0);
        touched = true;
        // A tile whose ground was wholly disabled stays so once rebuilt.
        if (current) {
            const dtMeshTile* meshTile = navmesh->getTileByRef(current);
            allDisabled = false;
            bool first = true;
            for (int j = 0; meshTile && j < meshTile->header->polyCount; ++j) {
                const dtPoly& poly = meshTile->polys[j];
                if (!isGround(poly))
                    continue;
                const bool disabled = (poly.flags & kNavPolyDisabled) != 0;
                // Ground polygons come before off-mesh ones in a Detour tile, so polygon 0 sets
                // the first answer and one enabled ground polygon after it overturns it. Flags of
                // disabled, disabled, enabled give false.
                if (first && j == 0) {
                    allDisabled = disabled;
                    first = false;
                    if (!disabled)
                        break;
                } else if (!disabled) {
                    allDisabled = false;
                    break;
                }
                first = false;
            }
        }
    }

    // Regions are made after the marking, so that obstacles split them.
    status = dtBuildTileCacheRegions(m_allocator, *build.layer, walkableClimbVx);
    if (dtStatusFailed(status))
        return status;
    if (!layerRegionsAreValid(*build.layer) || !regionOutlinesClose(*build.layer))
        return DT_FAILURE | DT_INVALID_PARAM;
    build.contours = dtAllocTileCacheContourSet(m_allocator);
    if (!build.contours)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    status = dtBuildTileCacheContours(m_allocator, *build.layer, walkableClimbVx, m_params.maxSimplificationError,
                                      *build.contours);
    if (dtStatusFailed(status))
        return status;
    // Has to stand between the contours and the polygon mesh, whose builder follows them
    // unchecked.
    if (!contoursFitPolyMesh(*build.layer, *build.contours))
        return DT_FAILURE | DT_INVALID_PARAM;
    build.mesh = dtAllocTileCachePolyMesh(m_allocator);
    if (!build.mesh)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    status = dtBuildTileCachePolyMesh(m_allocator, *build.contours, *build.mesh);
    if (dtStatusFailed(status))
        return status;

    // Obstacles can cover a tile's whole ground. The mesh then has no tile here, which is a
    // success. A kept entry from an earlier cut stays and still brings the uncut tile back later;
    // without one the tile is built afresh.
    if (build.mesh->npolys == 0) {
        if (current)
            navmesh->removeTile(current, nullptr, nullptr);
        return DT_SUCCESS;
    }

    int keptIndex = -1;
    for (int i = static_cast<int>(m_kept.size()) - 1; i >= 0; --i)
        if (m_kept[i].ref == ref) {
            keptIndex = i;
            break;
        }
    // An entry made when the mesh had no tile here kept nothing to put back: once no obstacle
    // touches the tile it is built afresh.
    if (keptIndex >= 0 && !touched && !m_kept[keptIndex].data) {
        m_kept.erase(m_kept.begin() + keptIndex);
        keptIndex = -1;
    }
    bool newKept = false;
    // Only the first cut makes an entry. With obstacles A and B, A's cut stores the original; B's
    // cut finds the entry and lets A's cut tile go. When both are gone the original returns, not
    // one of the cuts.
    if (keptIndex < 0 && touched) {
        m_kept.push_back(KeptTile{ref, 0, nullptr, 0});
        keptIndex = static_cast<int>(m_kept.size()) - 1;
        newKept = true;
    }

    unsigned char* navData = nullptr;
    int navDataSize = 0;
    // No obstacle is left and the uncut tile is at hand: it goes back as it was, with the polygon
    // flags it had when taken out, and the polygon mesh just built is not used.
    const bool useKept = !touched && keptIndex >= 0;
    if (!useKept) {
        dtNavMeshCreateParams params;
        // Fields not set below stay zero or null, which Detour reads as not given, for example the
        // detail mesh.
        std::memset(&params, 0, sizeof(params));
        params.verts = build.mesh->verts;
        params.vertCount = build.mesh->nverts;
        params.polys = build.mesh->polys;
        params.polyAreas = build.mesh->areas;
        params.polyFlags = build.mesh->flags;
        params.polyCount = build.mesh->npolys;
        params.nvp = DT_VERTS_PER_POLYGON;
        params.walkableHeight = m_params.walkableHeight;
        params.walkableRadius = m_params.walkableRadius;
        params.walkableClimb = m_params.walkableClimb;
        params.tileX = header->tx;
        params.tileY = header->ty;
        params.tileLayer = header->tlayer;
        params.cs = m_params.cs;
        params.ch = m_params.ch;
        params.buildBvTree = false;
        dtVcopy(params.bmin, header->bmin);
        dtVcopy(params.bmax, header->bmax);
        // Must come before the data is created, because areas, flags and off-mesh connections are
        // copied into the tile there.
        if (m_meshProcess)
            m_meshProcess->process(&params, build.mesh->areas, build.mesh->flags);
        if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
            // An entry made for this cut holds nothing yet; left behind it would stand for a tile
            // that was not replaced.
            if (newKept)
                m_kept.pop_back();
            return DT_FAILURE;
        }
        // What the builder made of a damaged layer may name corners and neighbours the tile
        // does not hold; such a tile never reaches the mesh or the walks over it.
        std::string error;
        if (!validateDetourTileData(navData, static_cast<std::size_t>(navDataSize), error)) {
            dtFree(navData);
            if (newKept)
                m_kept.pop_back();
            return DT_FAILURE | DT_INVALID_PARAM;
        }
    } else {
        navData = m_kept[keptIndex].data;
        navDataSize = m_kept[keptIndex].size;
    }

    const dtTileRef previous = navmesh->getTileRefAt(header->tx, header->ty, header->tlayer);
    if (previous) {
        // With a new entry the tile being replaced is the uncut one, so its data moves into the
        // entry. Otherwise it is an earlier cut or a tile no longer wanted, and it is dropped.
        if (newKept)
            removeTileKeepingData(navmesh, previous, &m_kept[keptIndex].data, &m_kept[keptIndex].size);
        else
            navmesh->removeTile(previous, nullptr, nullptr);
    }

    dtTileRef added = 0;
    // Passing the old ref makes Detour reuse its slot and salt, so the tile ref stays the same
    // across the rebuild. On success the mesh owns the data.
    status = navmesh->addTile(navData, navDataSize, DT_TILE_FREE_DATA, previous, &added);
    if (dtStatusFailed(status)) {
        // Kept data stays with its entry; only fresh data is ours to free.
        if (!useKept)
            dtFree(navData);
        return status;
    }
    if (keptIndex >= 0)
        m_kept[keptIndex].meshRef = added;

    // Only a cut can leave scraps of ground, so a tile put back or built without obstacles is not
    // searched for them.
    if (touched && keptIndex >= 0)
        disableIslands(navmesh, added, allDisabled);

    // The entry goes without freeing its data, which belongs to the mesh by now.
    if (useKept)
        m_kept.erase(m_kept.begin() + keptIndex);
    return DT_SUCCESS;
}

// Disables pieces of ground too small to be of use after a cut, so that the searches' filter
// passes over them. From each polygon of the tile it walks the links, gives up the piece as
// connected if it gets out onto enabled polygons of another tile, and otherwise adds up its
// ground. Flags are only added here, not taken away.
void NavTileCache::disableIslands(dtNavMesh* navmesh, dtTileRef tileRef, bool allDisabled)
{
    const dtMeshTile* tile = navmesh->getTileByRef(tileRef);
    if (!tile || !tile->header)
        return;
    // A polygon's ref is the tile's base ref with the polygon index in the low bits.
    const dtPolyRef base = navmesh->getPolyRefBase(tile);
    constexpr int MaxPolys = 256;
    for (int j = 0; j < tile->header->polyCount; ++j) {
        if (allDisabled && isGround(tile->polys[j]))
            navmesh->setPolyFlags(base | static_cast<dtPolyRef>(j), tile->polys[j].flags | kNavPolyDisabled);

        // The polygons reachable from j, unless the walk leaves the tile onto enabled ground.
        dtPolyRef list[MaxPolys];
        dtPolyRef stack[MaxPolys];
        int listCount = 0;
        int stackCount = 0;
        list[listCount++] = base | static_cast<dtPolyRef>(j);
        stack[stackCount++] = list[0];
        bool reachesOut = false;
        // The list holds both the piece and the visited marks, and the walk ends when it is full.
        // A piece of 256 polygons or more is judged by the area of those collected.
        while (stackCount > 0 && listCount < MaxPolys) {
            const dtPolyRef ref = stack[--stackCount];
            const dtMeshTile* t = nullptr;
            const dtPoly* p = nullptr;
            if (dtStatusFailed(navmesh->getTileAndPolyByRef(ref, &t, &p)))
                continue;
            // Disabled polygons of neighbouring tiles are walked through and count towards the
            // piece, so a scrap lying across a tile border is measured as a whole.
            if (t != tile && !(p->flags & kNavPolyDisabled)) {
                reachesOut = true;
                break;
            }
            // Link indices belong to the polygon's own tile, so they are read from t, which may be
            // a neighbour.
            for (unsigned int k = p->firstLink; k != DT_NULL_LINK; k = t->links[k].next) {
                const dtPolyRef nei = t->links[k].ref;
                if (!nei || std::find(list, list + listCount, nei) != list + listCount)
                    continue;
                if (stackCount < MaxPolys)
                    stack[stackCount++] = nei;
                if (listCount < MaxPolys)
                    list[listCount++] = nei;
            }
        }
        if (reachesOut)
            continue;
        float area = 0.0f;
        for (int i = 0; i < listCount; ++i) {
            const dtMeshTile* t = nullptr;
            const dtPoly* p = nullptr;
            if (dtStatusSucceed(navmesh->getTileAndPolyByRef(list[i], &t, &p)) && isGround(*p))
                area += navPolygonArea(t, p);
        }
        // Off-mesh polygons add no area but are disabled with the piece, so a path cannot lead
        // onto it through a connection.
        if (area < MinIslandArea)
            for (int i = 0; i < listCount; ++i) {
                unsigned short flags = 0;
                navmesh->getPolyFlags(list[i], &flags);
                navmesh->setPolyFlags(list[i], flags | kNavPolyDisabled);
            }
    }
}

// Exchanges the kept uncut tiles with the cut ones in the mesh; a second call exchanges them back.
// In between the entries hold the cut tiles, and a rebuild would put one of those back as if it
// were the uncut tile, so the swap has to be undone before the next update.
void NavTileCache::swapKeptTiles(dtNavMesh* navmesh)
{
    for (KeptTile& kept : m_kept) {
        const NavCompressedTile* tile = getTileByRef(kept.ref);
        if (!tile || !tile->header || !kept.data)
            continue;
        const dtTileRef current = navmesh->getTileRefAt(tile->header->tx, tile->header->ty, tile->header->tlayer);
        unsigned char* removed = nullptr;
        int removedSize = 0;
        if (current)
            removeTileKeepingData(navmesh, current, &removed, &removedSize);
        dtTileRef added = 0;
        // As in a rebuild, the old ref keeps the tile's ref unchanged. Once the add succeeds the
        // mesh owns the kept data, and the entry takes over the tile just removed.
        if (dtStatusSucceed(navmesh->addTile(kept.data, kept.size, DT_TILE_FREE_DATA, current, &added))) {
            kept.data = removed;
            kept.size = removedSize;
            kept.meshRef = added;
        } else if (removed) {
            // Put the cut tile back rather than lose it.
            navmesh->addTile(removed, removedSize, DT_TILE_FREE_DATA, current, nullptr);
        }
    }
}
