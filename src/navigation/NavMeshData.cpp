/*
 * Writes a baked tile cache to bytes, turns such bytes back into a Detour mesh, and then disables
 * the parts of that mesh nobody should walk on. decodeNavigationData picks the form by magic and
 * version: decodeTiled checks the parameters, then adds each layer to the cache and builds it into
 * the mesh, while a lone Detour tile passes through validateDetourTileData first.
 * serializeNavTileCache writes the fields in the order decodeTiled reads them, so the two must
 * change together. NavPolyMarks has to be initialised from the finished mesh before floodNavMesh
 * or disableNavRegions can use it.
 */
#include "navigation/NavMeshData.h"

#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <cmath>
#include <cstring>

namespace {

// Coordinates and sizes beyond any level: past them the library's float-to-cell conversions
// leave the range of an int.
constexpr float kMaxCoordinate = 1.0e7f;
// Also the upper bound for cell sizes, agent sizes and connection radii, which are lengths and not
// positions.
constexpr float kMaxSize = 1.0e4f;
// Tiles narrower than this make Detour's searches visit absurd numbers of tile columns.
constexpr float kMinTileSize = 0.01f;

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Refuses NaN and infinity as well as distance; a component of exactly plus or minus
// kMaxCoordinate still passes.
bool inWorld(const float* v)
{
    return finite3(v) && std::fabs(v[0]) <= kMaxCoordinate && std::fabs(v[1]) <= kMaxCoordinate
           && std::fabs(v[2]) <= kMaxCoordinate;
}

// Stops at the first failed read. decodeTiled ignores the result, because it asks the reader once,
// after the whole header, whether anything failed.
bool readFloats(ByteReader& r, float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!r.f32(v[i]))
            return false;
    return true;
}

// Sets the reason and returns false, so that a check can refuse in a single return statement.
bool fail(std::string& error, const char* reason)
{
    error = reason;
    return false;
}

// Must pass before dtNavMesh::init sees the values. The comparisons are written as !(a >= b)
// because a comparison with NaN is false, so the negated form refuses NaN where a plain a < b
// would let it through.
bool checkMeshParams(const dtNavMeshParams& p, std::string& error)
{
    if (!inWorld(p.orig) || !(p.tileWidth >= kMinTileSize) || !(p.tileHeight >= kMinTileSize)
        || !(p.tileWidth <= kMaxCoordinate) || !(p.tileHeight <= kMaxCoordinate))
        return fail(error, "navigation mesh origin or tile size is not a finite positive value");
    if (p.maxTiles < 1 || p.maxTiles > kNavMaxMeshTiles || p.maxPolys < 1 || p.maxPolys > (1 << 22))
        return fail(error, "navigation mesh tile or polygon count out of range");
    // A polygon reference packs the tile, the polygon and a salt of at least ten bits into 32:
    // past that the library's unsigned arithmetic gives the salt 31 bits and shifts past the
    // width of the reference.
    const unsigned bits =
        dtIlog2(dtNextPow2(static_cast<unsigned>(p.maxTiles))) + dtIlog2(dtNextPow2(static_cast<unsigned>(p.maxPolys)));
    // For example, 1000 tiles round up to 1024 (10 bits) and 4096 polygons take 12 bits: 22 in
    // all, leaving ten for the salt. With 4097 polygons the count rounds up to 8192, 13 bits, and
    // the sum of 23 is refused.
    if (bits > 22)
        return fail(error, "navigation mesh tile and polygon counts do not fit a polygon reference");
    return true;
}

bool checkCacheParams(const dtTileCacheParams& p, std::string& error)
{
    // Zero passes this loop for each value, NaN for none. The two cell sizes need a real minimum
    // as well, which the next test gives them.
    const float values[] = {p.cs, p.ch, p.walkableHeight, p.walkableRadius, p.walkableClimb, p.maxSimplificationError};
    for (float v : values)
        if (!(v >= 0.0f && v <= kMaxSize))
            return fail(error, "tile cache parameter out of range");
    if (!inWorld(p.orig) || !(p.cs >= 0.001f) || !(p.ch >= 0.001f))
        return fail(error, "tile cache origin or cell size is not valid");
    // The layer header stores its width and height in single bytes, so a tile side cannot exceed
    // 255 cells.
    if (p.width < 1 || p.width > 255 || p.height < 1 || p.height > 255)
        return fail(error, "tile cache tile size out of range");
    if (p.maxTiles < 1 || p.maxTiles > kNavMaxCacheTiles || p.maxObstacles < 1 || p.maxObstacles > kNavMaxObstacles)
        return fail(error, "tile cache tile or obstacle count out of range");
    return true;
}

// Expects the cache parameters to have passed checkCacheParams, since the layer is measured
// against their tile size.
bool checkLayerHeader(const dtTileCacheLayerHeader& h, const dtTileCacheParams& p, std::string& error)
{
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION)
        return fail(error, "tile layer has a wrong magic or version");
    if (h.width < 1 || h.height < 1 || h.width > p.width || h.height > p.height)
        return fail(error, "tile layer is larger than a tile");
    // The used range is inclusive: a layer 48 cells wide may have a maxx of 47 at most.
    if (h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height || h.hmin > h.hmax)
        return fail(error, "tile layer's used range lies outside it");
    if (h.tlayer < 0 || h.tlayer >= NavTileCache::MaxLayersPerColumn || h.tx < -kNavMaxMeshTiles
        || h.tx > kNavMaxMeshTiles || h.ty < -kNavMaxMeshTiles || h.ty > kNavMaxMeshTiles)
        return fail(error, "tile layer position out of range");
    if (!inWorld(h.bmin) || !inWorld(h.bmax))
        return fail(error, "tile layer bounds are not finite or lie outside the world");
    return true;
}

// Rounds up to a multiple of four, the padding Detour puts after each section of a tile: 5 becomes
// 8, and 8 stays 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// Fills out only at the very end. On an earlier return the smart pointers free the half-built mesh
// and cache, and out stays as the caller reset it.
bool decodeTiled(ByteReader& r, const NavTileCachePlugins& plugins, NavLoadedData& out, std::string& error)
{
    std::uint32_t tileCount = 0;
    // The header reads go unchecked one by one; the failed() test after the last field covers them
    // all, and no value is used before it.
    r.u32(tileCount);
    dtNavMeshParams mp;
    std::memset(&mp, 0, sizeof(mp));
    readFloats(r, mp.orig, 3);
    r.f32(mp.tileWidth);
    r.f32(mp.tileHeight);
    r.s32(mp.maxTiles);
    r.s32(mp.maxPolys);
    dtTileCacheParams tp;
    std::memset(&tp, 0, sizeof(tp));
    readFloats(r, tp.orig, 3);
    r.f32(tp.cs);
    r.f32(tp.ch);
    r.s32(tp.width);
    r.s32(tp.height);
    r.f32(tp.walkableHeight);
    r.f32(tp.walkableRadius);
    r.f32(tp.walkableClimb);
    r.f32(tp.maxSimplificationError);
    r.s32(tp.maxTiles);
    r.s32(tp.maxObstacles);
    if (r.failed())
        return fail(error, "navigation data header is cut short");
    if (!checkMeshParams(mp, error) || !checkCacheParams(tp, error))
        return false;
    // A tile record takes at least eight bytes, its reference and its size, so 80 remaining bytes
    // can hold ten records at most. A larger count is refused before the mesh and cache are
    // allocated.
    if (tileCount > static_cast<std::uint32_t>(tp.maxTiles) || tileCount > r.remaining() / 8)
        return fail(error, "tile count is more than the data or the cache holds");

    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&mp)))
        return fail(error, "navigation mesh parameters were refused");
    auto cache = std::make_unique<NavTileCache>();
    if (dtStatusFailed(cache->init(tp, plugins.allocator, plugins.compressor, plugins.process)))
        return fail(error, "tile cache parameters were refused");

    const std::size_t headerSize = dtAlign4(sizeof(dtTileCacheLayerHeader));
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        std::uint32_t ref = 0;
        std::int32_t dataSize = 0;
        if (!r.u32(ref) || !r.s32(dataSize))
            return fail(error, "tile record is cut short");
        if (ref == 0 || dataSize == 0)
            break; // a truncated list ends here; the tiles read so far stand
        // The sign is tested first because the casts after it make sense only for a non-negative
        // size. A size equal to the header's is refused too, as no compressed cells would follow
        // it.
        if (dataSize < 0 || static_cast<std::size_t>(dataSize) <= headerSize
            || static_cast<std::size_t>(dataSize) > r.remaining())
            return fail(error, "tile size is more than the bytes left");
        const unsigned char* src = r.take(static_cast<std::size_t>(dataSize));
        dtTileCacheLayerHeader header;
        // Copied out instead of cast in place: the records follow each other without padding, so
        // src need not be aligned for the header's fields.
        std::memcpy(&header, src, sizeof(header));
        if (!checkLayerHeader(header, tp, error))
            return false;
        // The cache gets its own block, from Detour's allocator, because
        // DT_COMPRESSEDTILE_FREE_DATA makes it free the data later. The source bytes stay the
        // caller's.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(dataSize), DT_ALLOC_PERM));
        if (!data)
            return fail(error, "out of memory for a tile");
        std::memcpy(data, src, static_cast<std::size_t>(dataSize));
        NavCompressedTileRef tileRef = 0;
        // Ownership passes to the cache only when addTile succeeds. After a refusal the block is
        // still ours and is freed here; after a later build failure the cache frees it.
        if (dtStatusFailed(cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, &tileRef))) {
            dtFree(data);
            return fail(error, "tile was refused by the cache (a duplicate or too many)");
        }
        if (dtStatusFailed(cache->buildNavMeshTile(tileRef, mesh.get())))
            return fail(error, "tile layer could not be unpacked or built");
    }
    out.mesh = std::move(mesh);
    out.cache = std::move(cache);
    // This stays the header's count even when a zero record ended the loop early.
    out.tileCount = static_cast<int>(tileCount);
    return true;
}

} // namespace

// Pairs with dtAllocNavMesh: the mesh comes from Detour's allocator, so a plain delete would not
// match it.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

std::string serializeNavTileCache(const NavTileCache& cache, const dtNavMeshParams& mp, int* tileCount)
{
    int count = 0;
    // Counted in a pass of its own because the count is written ahead of the records. The test
    // must stay the same as in the writing loop below, or the count and the records disagree.
    for (int i = 0; i < cache.getTileCount(); ++i) {
        const NavCompressedTile* tile = cache.getTile(i);
        if (tile->header && tile->dataSize)
            ++count;
    }
    const dtTileCacheParams& tp = cache.getParams();
    ByteWriter w;
    // Three words of 4 bytes, 28 bytes of mesh parameters and 52 of cache parameters add up to the
    // 92 of kNavDataHeaderSize. A field added here changes that constant and the reads in
    // decodeTiled.
    w.u32(kNavDataMagic);
    w.u32(kNavDataVersion);
    w.s32(count);
    for (float v : mp.orig)
        w.f32(v);
    w.f32(mp.tileWidth);
    w.f32(mp.tileHeight);
    w.s32(mp.maxTiles);
    w.s32(mp.maxPolys);
    for (float v : tp.orig)
        w.f32(v);
    w.f32(tp.cs);
    w.f32(tp.ch);
    w.s32(tp.width);
    w.s32(tp.height);
    w.f32(tp.walkableHeight);
    w.f32(tp.walkableRadius);
    w.f32(tp.walkableClimb);
    w.f32(tp.maxSimplificationError);
    w.s32(tp.maxTiles);
    w.s32(tp.maxObstacles);
    for (int i = 0; i < cache.getTileCount(); ++i) {
        const NavCompressedTile* tile = cache.getTile(i);
        // Empty slots have to be skipped, not written as zeros: decodeTiled takes a zero reference
        // or size as the end of the list.
        if (!tile->header || !tile->dataSize)
            continue;
        w.u32(cache.getTileRef(tile));
        w.s32(tile->dataSize);
        w.raw(tile->data, static_cast<std::size_t>(tile->dataSize));
    }
    if (tileCount)
        *tileCount = count;
    return w.take();
}

// Works from the outside in: the header's own values, then the section sizes they imply, then the
// indices inside the sections. The offsets used by the later loops hold only once the computed
// size equals the real one.
bool validateDetourTileData(const unsigned char* data, std::size_t size, std::string& error)
{
    if (!data || size < sizeof(dtMeshHeader))
        return fail(error, "navigation tile is shorter than its header");
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return fail(error, "navigation tile has a wrong magic or version");
    // The cap of 4194304 also keeps later arithmetic in range: vertCount * 3 is at most 12582912,
    // which fits an int.
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 22))
            return fail(error, "navigation tile count out of range");
    // Off-mesh connections are the last polygons of a tile, starting at offMeshBase. With 10
    // polygons and a base of 8 there must be exactly 2 connections and at least 8 detail meshes.
    if (h.polyCount < 1 || h.offMeshBase < 0 || h.offMeshBase > h.polyCount
        || h.offMeshConCount != h.polyCount - h.offMeshBase || h.detailMeshCount < h.offMeshBase)
        return fail(error, "navigation tile polygon counts disagree");
    // A lone tile's bounds are the mesh's tile size.
    if (!inWorld(h.bmin) || !inWorld(h.bmax) || !std::isfinite(h.bvQuantFactor)
        || !(h.bmax[0] - h.bmin[0] >= kMinTileSize) || !(h.bmax[2] - h.bmin[2] >= kMinTileSize))
        return fail(error, "navigation tile bounds are not finite or lie outside the world");
    for (float v : {h.walkableHeight, h.walkableRadius, h.walkableClimb})
        if (!(v >= 0.0f && v <= kMaxSize))
            return fail(error, "navigation tile agent size out of range");

    const std::size_t n = static_cast<std::size_t>(1);
    // Adds up the sections in the order Detour lays them out behind the header, noting where each
    // one that is checked below begins.
    std::size_t expected = align4(sizeof(dtMeshHeader));
    const std::size_t vertsAt = expected;
    expected += align4(sizeof(float) * 3 * static_cast<std::size_t>(h.vertCount));
    const std::size_t polysAt = expected;
    expected += align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount));
    // Links take up space but are not checked: Detour fills them in itself when the tile is added.
    expected += align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount));
    const std::size_t detailAt = expected;
    expected += align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount));
    const std::size_t detailVertsAt = expected;
    expected += align4(sizeof(float) * 3 * static_cast<std::size_t>(h.detailVertCount));
    const std::size_t detailTrisAt = expected;
    // Four bytes a triangle: three vertex numbers and one byte of edge flags.
    expected += align4(4 * n * static_cast<std::size_t>(h.detailTriCount));
    const std::size_t bvAt = expected;
    expected += align4(sizeof(dtBVNode) * static_cast<std::size_t>(h.bvNodeCount));
    const std::size_t offAt = expected;
    expected += align4(sizeof(dtOffMeshConnection) * static_cast<std::size_t>(h.offMeshConCount));
    if (expected != size)
        return fail(error, "navigation tile counts do not match its size");

    for (int i = 0; i < h.vertCount * 3; ++i) {
        float v;
        std::memcpy(&v, data + vertsAt + i * sizeof(float), sizeof(v));
        if (!(std::fabs(v) <= kMaxCoordinate))
            return fail(error, "navigation tile vertex is not finite or lies outside the world");
    }
    // Copied into aligned storage and kept, because the detail loop needs each polygon's corner
    // count again.
    std::vector<dtPoly> polys(static_cast<std::size_t>(h.polyCount));
    std::memcpy(polys.data(), data + polysAt, sizeof(dtPoly) * polys.size());
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        const bool offMesh = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        if (offMesh != (i >= h.offMeshBase) || p.vertCount > DT_VERTS_PER_POLYGON || p.vertCount < (offMesh ? 2 : 3))
            return fail(error, "navigation tile polygon has a wrong kind or corner count");
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount)
                return fail(error, "navigation tile polygon names a vertex it does not have");
            // Zero is an edge without a neighbour and DT_EXT_LINK marks a tile border; other
            // values are the neighbour's index plus one. With 10 polygons the value 10 is
            // therefore valid and names polygon 9.
            const unsigned short nei = p.neis[k];
            if (nei && !(nei & DT_EXT_LINK) && nei > h.polyCount)
                return fail(error, "navigation tile polygon names a neighbour it does not have");
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        dtPolyDetail d;
        std::memcpy(&d, data + detailAt + i * sizeof(dtPolyDetail), sizeof(d));
        // Summed in 64 bits: a base of 4294967295 plus a count of 2 would wrap to 1 in 32 bits and
        // pass the test.
        if (static_cast<long long>(d.vertBase) + d.vertCount > h.detailVertCount
            || static_cast<long long>(d.triBase) + d.triCount > h.detailTriCount)
            return fail(error, "navigation tile detail mesh lies outside its arrays");
        // There may be more detail meshes than polygons; for the surplus, the array ranges are all
        // that is checked.
        if (i >= h.polyCount)
            continue;
        // Detour measures a ground polygon by its detail triangles and has no answer without.
        if (i < h.offMeshBase && d.triCount == 0)
            return fail(error, "navigation tile ground polygon has no detail triangles");
        // Detail triangles number the polygon's own corners first and its extra detail vertices
        // after them: a quad with 2 extras allows 0 to 5.
        const int limit = polys[i].vertCount + d.vertCount;
        bool boundary = false;
        for (unsigned int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = data + detailTrisAt + (static_cast<std::size_t>(d.triBase) + t) * 4;
            if (tri[0] >= limit || tri[1] >= limit || tri[2] >= limit)
                return fail(error, "navigation tile detail triangle names a vertex it does not have");
            // Each edge's two flag bits; the low one marks the polygon's outline.
            boundary = boundary || (tri[3] & 0x15) != 0;
        }
        // A point beside the polygon is moved onto its outline: without one Detour has none.
        if (i < h.offMeshBase && !boundary)
            return fail(error, "navigation tile ground polygon has no outline edge");
    }
    for (int i = 0; i < h.detailVertCount * 3; ++i) {
        float v;
        std::memcpy(&v, data + detailVertsAt + i * sizeof(float), sizeof(v));
        if (!(std::fabs(v) <= kMaxCoordinate))
            return fail(error, "navigation tile detail vertex is not finite or lies outside the world");
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, data + bvAt + i * sizeof(dtBVNode), sizeof(node));
        // A leaf names its polygon here. A negative value is an inner node's skip distance, so it
        // is let through.
        if (node.i >= h.polyCount)
            return fail(error, "navigation tile bounding node names a polygon it does not have");
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        dtOffMeshConnection con;
        std::memcpy(&con, data + offAt + i * sizeof(dtOffMeshConnection), sizeof(con));
        if (con.poly < h.offMeshBase || con.poly >= h.polyCount || !(con.rad >= 0.0f && con.rad <= kMaxSize)
            || !inWorld(con.pos) || !inWorld(con.pos + 3))
            return fail(error, "navigation tile off-mesh connection is not valid");
    }
    return true;
}

// Data shorter than the tiled header, or with another magic or version, is taken for a lone Detour
// tile, so a damaged tiled file is reported with a tile error.
bool decodeNavigationData(const unsigned char* bytes, std::size_t size, const NavTileCachePlugins& plugins,
                          NavLoadedData& out, std::string& error)
{
    out = NavLoadedData{};
    ByteReader r(bytes, size);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    if (size >= kNavDataHeaderSize && r.u32(magic) && r.u32(version) && magic == kNavDataMagic
        && version == kNavDataVersion) {
        if (!plugins.allocator || !plugins.compressor)
            return fail(error, "no tile cache plug-ins");
        return decodeTiled(r, plugins, out, error);
    }

    // The other form: one navigation tile as Detour writes it.
    if (!validateDetourTileData(bytes, size, error))
        return false;
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data)
        return fail(error, "out of memory for a tile");
    std::memcpy(data, bytes, size);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return fail(error, "out of memory for the navigation mesh");
    }
    // The mesh takes the data only when the tile is added.
    if (dtStatusFailed(mesh->init(data, static_cast<int>(size), DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail(error, "navigation tile was refused");
    }
    out.mesh = std::move(mesh);
    return true;
}

void NavPolyMarks::init(const dtNavMesh& mesh)
{
    // One list a tile slot, empty where the slot holds no tile, so that find returns null there.
    // The sizes are those of the moment: run it again after tiles are added or removed.
    m_marks.assign(static_cast<std::size_t>(mesh.getMaxTiles()), {});
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (tile->header)
            m_marks[i].assign(static_cast<std::size_t>(tile->header->polyCount), 0);
    }
}

// The salt plays no part; only the two indices are checked against the lists. The pointer holds
// until the next init or clear.
unsigned char* NavPolyMarks::find(const dtNavMesh& mesh, dtPolyRef ref)
{
    unsigned int salt, tileIndex, polyIndex;
    mesh.decodePolyId(ref, salt, tileIndex, polyIndex);
    if (tileIndex >= m_marks.size() || polyIndex >= m_marks[tileIndex].size())
        return nullptr;
    return &m_marks[tileIndex][polyIndex];
}

// Uses its own stack instead of recursion, so a large mesh cannot exhaust the call stack. Polygons
// are marked when pushed, not when popped, which keeps one with several marked neighbours from
// being listed twice.
void floodNavMesh(const dtNavMesh& mesh, NavPolyMarks& marks, dtPolyRef start, unsigned char mark,
                  std::vector<dtPolyRef>& list)
{
    list.clear();
    unsigned char* startMark = marks.find(mesh, start);
    if (!startMark || *startMark)
        return;
    *startMark = mark;
    list.push_back(start);
    std::vector<dtPolyRef> stack{start};
    while (!stack.empty()) {
        const dtPolyRef ref = stack.back();
        stack.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly)))
            continue;
        // Links are followed in their own direction, so what lies across a one-way connection is
        // reached from its start but not from its end.
        for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
            const dtPolyRef nei = tile->links[k].ref;
            unsigned char* m = nei ? marks.find(mesh, nei) : nullptr;
            if (!m || *m)
                continue;
            *m = mark;
            stack.push_back(nei);
            list.push_back(nei);
        }
    }
}

// Needs marks fresh from init on this same mesh: a polygon that is already marked is left out of
// the islands.
float disableNavRegions(dtNavMesh& mesh, NavPolyMarks& marks, const std::vector<float>& disabledPositions,
                        float stepHeight, float minRegion)
{
    float largest = 0.0f;
    const dtNavMesh& cmesh = mesh;
    std::vector<dtPolyRef> list;
    for (int i = 0; i < cmesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = cmesh.getTile(i);
        if (!tile->header)
            continue;
        bool tileDisabled = false;
        // The first position that hits ends the search, and a trailing group of fewer than three
        // numbers is ignored.
        for (std::size_t p = 0; p + 2 < disabledPositions.size() && !tileDisabled; p += 3) {
            const float* pos = &disabledPositions[p];
            tileDisabled = pos[0] >= tile->header->bmin[0] && pos[0] <= tile->header->bmax[0]
                           && pos[2] >= tile->header->bmin[2] && pos[2] <= tile->header->bmax[2]
                           && pos[1] >= tile->header->bmin[1] - 4.0f * stepHeight
                           && pos[1] <= tile->header->bmax[1] + 4.0f * stepHeight;
        }
        // The polygon index sits in the low bits of a reference, so or-ing j into the base names
        // polygon j of this tile.
        const dtPolyRef base = cmesh.getPolyRefBase(tile);
        for (int j = 0; j < tile->header->polyCount; ++j) {
            const dtPolyRef ref = base | static_cast<dtPolyRef>(j);
            if (tileDisabled && tile->polys[j].getType() == DT_POLYTYPE_GROUND)
                mesh.setPolyFlags(ref, tile->polys[j].flags | kNavPolyDisabled);
            // A polygon already flooded as part of an earlier island gives an empty list. Its area
            // is then zero and the loops over the list do nothing.
            floodNavMesh(cmesh, marks, ref, 1, list);
            float area = 0.0f;
            for (dtPolyRef r : list) {
                const dtMeshTile* t = nullptr;
                const dtPoly* poly = nullptr;
                if (dtStatusSucceed(cmesh.getTileAndPolyByRef(r, &t, &poly)) && poly->getType() == DT_POLYTYPE_GROUND)
                    area += navPolygonArea(t, poly);
            }
            // A minRegion of 8 asks for 64 square units: an island of 63 is disabled whole, its
            // off-mesh connections included, and one of 64 is kept.
            if (minRegion * minRegion > area) {
                for (dtPolyRef r : list) {
                    unsigned short flags = 0;
                    mesh.getPolyFlags(r, &flags);
                    mesh.setPolyFlags(r, flags | kNavPolyDisabled);
                }
            } else if (area > largest) {
                largest = area;
            }
        }
    }
    return largest;
}
