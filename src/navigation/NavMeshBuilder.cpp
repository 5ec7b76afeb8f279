/*
 * Bakes triangle geometry into a serialized tile cache for a Detour navigation mesh.
 * buildNavigationData fixes the bounds and grid, sorts the triangles into a TriangleChunkTree, and
 * has buildTile turn one column at a time into compressed layers that go into the tile cache. A
 * second pass over the columns builds mesh tiles from the cached layers, so that polygon counts
 * and memory can be checked before the cache is written to the result. Cell sizes have to be set
 * and geometry appended before the bake, because both are read as constant input.
 */
#include "navigation/NavMeshBuilder.h"

#include "core/log/Log.h"
#include "navigation/NavMeshData.h"
#include "navigation/NavTileCache.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int kTrisPerChunk = 256;
// Sizes the id array on buildTile's stack, and is passed to query as its limit.
constexpr int kMaxChunksPerTile = 512;
constexpr int kMaxTileBits = 14;

// Recast objects come from Recast's own allocator, so they must go back through its free
// functions. With these deleters the early returns in buildTile need no cleanup code for them.
struct HeightfieldDeleter
{
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter
{
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct LayerSetDeleter
{
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

// Recast's context with logging and timers off: the bake logs its own lines.
class QuietContext : public rcContext
{
public:
    QuietContext() : rcContext(false) {}
};

// True while the box still runs from -1 to 1 on all three axes, within a millionth.
// buildNavigationData uses it to let the first vertex replace such a box, which would otherwise
// widen the bounds of a mesh lying elsewhere.
bool isResetBounds(const float* bmin, const float* bmax)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(bmin[i] + 1.0f) > 0.000001f || std::fabs(bmax[i] - 1.0f) > 0.000001f)
            return false;
    return true;
}

// Plain holder without a destructor: whoever has the filled copy must hand the buffers on or
// release them with dtFree.
struct TileLayers
{
    unsigned char* data[NavTileCache::MaxLayersPerColumn] = {};
    int size[NavTileCache::MaxLayersPerColumn] = {};
    int count = 0;
};

// Rasterises one tile column into compressed layers; 0 layers for an empty tile or a failure.
int buildTile(int tx, int ty, const rcConfig& base, const NavBuildGeometry& geometry, const TriangleChunkTree& chunks,
              LZ4TileCompressor& compressor, TileLayers& out)
{
    if (geometry.verts.empty() || chunks.nodeCount() == 0) {
        logMessage("buildTile: Input mesh is not specified.");
        return 0;
    }
    QuietContext ctx;
    rcConfig cfg = base;
    // The tile's box is widened by the border on x and z, while y keeps the full height of the
    // bake. With cells of 0.2, 50 cells per tile and a border of 5, tile 1 starts 10 units in and
    // its box runs from 9 to 21, which is the 60 cells of cfg.width.
    const float tcs = cfg.tileSize * cfg.cs;
    cfg.bmin[0] = base.bmin[0] + tx * tcs - cfg.borderSize * cfg.cs;
    cfg.bmin[2] = base.bmin[2] + ty * tcs - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = base.bmin[0] + (tx + 1) * tcs + cfg.borderSize * cfg.cs;
    cfg.bmax[2] = base.bmin[2] + (ty + 1) * tcs + cfg.borderSize * cfg.cs;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid) {
        logMessage("buildNavigation: Out of memory 'solid'.");
        return 0;
    }
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        logMessage("buildNavigation: Could not create solid heightfield.");
        return 0;
    }
    // One buffer serves all chunks, so it is as long as the largest leaf of the tree.
    std::vector<unsigned char> areas(static_cast<std::size_t>(chunks.maxTrisPerChunk()));

    const float rmin[2] = {cfg.bmin[0], cfg.bmin[2]};
    const float rmax[2] = {cfg.bmax[0], cfg.bmax[2]};
    int ids[kMaxChunksPerTile];
    const int chunkCount = chunks.query(rmin, rmax, ids, kMaxChunksPerTile);
    if (chunkCount == 0)
        return 0;
    const int vertCount = static_cast<int>(geometry.verts.size() / 3);
    for (int c = 0; c < chunkCount; ++c) {
        const TriangleChunkTree::Node& node = chunks.node(ids[c]);
        const int* tris = chunks.tris() + node.i * 3;
        // rcMarkWalkableTriangles writes the walkable entries and leaves the others alone, so
        // marks from the previous chunk must be cleared first.
        std::fill(areas.begin(), areas.begin() + node.n, 0);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.verts.data(), vertCount, tris, node.n,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), vertCount, tris, areas.data(), node.n, *solid,
                                  cfg.walkableClimb))
            return 0;
    }

    // The order matters: the first filter can turn spans walkable, and the two after it take
    // walkability away at ledges and under low ceilings. Run last, the first one could undo their
    // work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf) {
        logMessage("buildNavigation: Out of memory 'chf'.");
        return 0;
    }
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        logMessage("buildNavigation: Could not build compact data.");
        return 0;
    }
    // The compact field holds its own copy of what is needed, so the larger solid field is let go
    // before more memory is taken.
    solid.reset();
    // Shrinks the walkable area by the agent's radius, so that a path for the agent's centre keeps
    // its body clear of walls. It must precede the layers, which copy the areas.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        logMessage("buildNavigation: Could not erode.");
        return 0;
    }
    std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> lset(rcAllocHeightfieldLayerSet());
    if (!lset) {
        logMessage("buildNavigation: Out of memory 'lset'.");
        return 0;
    }
    if (!rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
        logMessage("buildNavigation: Could not build heighfield layers.");
        return 0;
    }

    TileLayers made;
    // Layers beyond the fixed array size of TileLayers are not taken over.
    for (int i = 0; i < std::min(lset->nlayers, NavTileCache::MaxLayersPerColumn); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // A layer covers the tile without its border, so its width and height are at most
        // cfg.tileSize. buildNavigationData limits that to 255, which is what keeps these byte
        // casts lossless.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        const dtStatus status = dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons,
                                                      &made.data[made.count], &made.size[made.count]);
        if (dtStatusFailed(status)) {
            // The column is given up as a whole: layers already compressed are freed here, and out
            // has not been touched yet.
            for (int k = 0; k < made.count; ++k)
                dtFree(made.data[k]);
            return 0;
        }
        ++made.count;
    }
    // From here the caller owns the buffers.
    out = made;
    return made.count;
}

} // namespace

void NavBuildConfig::deriveCellSizes()
{
    cellSize = agentRadius / 9.0f;
    tileCells = tileSize / cellSize;
    cellHeight = cellSize * 0.6f;
    // Written as a negated range so that a NaN also takes the fallback.
    if (!(tileCells >= 40.0f && tileCells <= 80.0f)) {
        cellSize = tileSize * 0.02f;
        cellHeight = cellSize * 0.6f;
        tileCells = tileSize / cellSize;
    }
}

// Adds one mesh to the shared arrays. Its indices count from its own first vertex, so they are
// shifted by the vertices already present: after a mesh of 100 vertices, index 5 becomes 105. A
// triangle with an index outside the mesh is dropped, as are one or two leftover indices at the
// end.
void NavBuildGeometry::append(const float* vertices, int vertexCount, const int* indices, int indexCount)
{
    const int base = static_cast<int>(verts.size() / 3);
    verts.insert(verts.end(), vertices, vertices + vertexCount * 3);
    for (int i = 0; i + 2 < indexCount; i += 3) {
        if (indices[i] < 0 || indices[i] >= vertexCount || indices[i + 1] < 0 || indices[i + 1] >= vertexCount
            || indices[i + 2] < 0 || indices[i + 2] >= vertexCount)
            continue;
        tris.push_back(base + indices[i]);
        tris.push_back(base + indices[i + 1]);
        tris.push_back(base + indices[i + 2]);
    }
}

// Builds a flat tree of boxes over the x-z plane and copies the triangles into leaf order, so that
// a leaf is one contiguous run of m_tris. Earlier contents are cleared first, also when it returns
// false for empty input.
bool TriangleChunkTree::build(const float* verts, const int* tris, int triCount, int trisPerChunk)
{
    m_nodes.clear();
    m_tris.clear();
    m_maxTrisPerChunk = 0;
    if (triCount <= 0 || trisPerChunk <= 0)
        return false;
    struct Item
    {
        float bmin[2];
        float bmax[2];
        int i;
    };
    std::vector<Item> items(static_cast<std::size_t>(triCount));
    for (int i = 0; i < triCount; ++i) {
        Item& it = items[i];
        it.i = i;
        const float* v = &verts[tris[i * 3] * 3];
        it.bmin[0] = it.bmax[0] = v[0];
        // Slot 1 of these boxes holds z, the third vertex component; height plays no part in the
        // tree.
        it.bmin[1] = it.bmax[1] = v[2];
        for (int j = 1; j < 3; ++j) {
            v = &verts[tris[i * 3 + j] * 3];
            it.bmin[0] = std::min(it.bmin[0], v[0]);
            it.bmin[1] = std::min(it.bmin[1], v[2]);
            it.bmax[0] = std::max(it.bmax[0], v[0]);
            it.bmax[1] = std::max(it.bmax[1], v[2]);
        }
    }
    // Halving leaves at least trisPerChunk / 2 triangles in a leaf unless the whole mesh is
    // smaller, so the node count stays below this. For 1000 triangles at 256 per chunk the
    // capacity is 16 and 7 nodes are used.
    const std::size_t capacity = 4 * static_cast<std::size_t>((triCount + trisPerChunk - 1) / trisPerChunk);
    m_nodes.reserve(capacity);
    m_tris.resize(static_cast<std::size_t>(triCount) * 3);
    int nextTri = 0;

    auto subdivide = [&](auto& self, int imin, int imax) -> void {
        if (m_nodes.size() >= capacity)
            return;
        const int nodeIndex = static_cast<int>(m_nodes.size());
        // The slot is taken before the children are made, so a parent precedes its subtree, as
        // query's walk needs. It is filled in later by index, once the subtree's size is known.
        m_nodes.push_back(Node{});
        Node node{};
        node.bmin[0] = items[imin].bmin[0];
        node.bmin[1] = items[imin].bmin[1];
        node.bmax[0] = items[imin].bmax[0];
        node.bmax[1] = items[imin].bmax[1];
        for (int i = imin + 1; i < imax; ++i) {
            node.bmin[0] = std::min(node.bmin[0], items[i].bmin[0]);
            node.bmin[1] = std::min(node.bmin[1], items[i].bmin[1]);
            node.bmax[0] = std::max(node.bmax[0], items[i].bmax[0]);
            node.bmax[1] = std::max(node.bmax[1], items[i].bmax[1]);
        }
        const int count = imax - imin;
        if (count <= trisPerChunk) {
            node.i = nextTri;
            node.n = count;
            for (int i = imin; i < imax; ++i, ++nextTri)
                std::memcpy(&m_tris[nextTri * 3], &tris[items[i].i * 3], 3 * sizeof(int));
            m_nodes[nodeIndex] = node;
            return;
        }
        // Splits along the longer side of the box, with x winning a tie, to keep chunks compact.
        const int axis = (node.bmax[1] - node.bmin[1]) > (node.bmax[0] - node.bmin[0]) ? 1 : 0;
        std::sort(items.begin() + imin, items.begin() + imax,
                  [axis](const Item& a, const Item& b) { return a.bmin[axis] < b.bmin[axis]; });
        const int isplit = imin + count / 2;
        self(self, imin, isplit);
        self(self, isplit, imax);
        // A negative value marks an inner node and holds the size of its subtree, itself included.
        // With 1000 triangles the root gets -7 and its two children -3, while the four leaves
        // store their first triangle: 0, 250, 500 and 750.
        node.i = -(static_cast<int>(m_nodes.size()) - nodeIndex);
        node.n = 0;
        m_nodes[nodeIndex] = node;
    };
    subdivide(subdivide, 0, triCount);
    for (const Node& node : m_nodes)
        if (node.i >= 0)
            m_maxTrisPerChunk = std::max(m_maxTrisPerChunk, node.n);
    return !m_nodes.empty();
}

// Walks the node array front to back without a stack and collects the overlapping leaves, at most
// maxIds of them. Boxes that just touch count as overlapping.
int TriangleChunkTree::query(const float* bmin, const float* bmax, int* ids, int maxIds) const
{
    int i = 0;
    int n = 0;
    const int count = static_cast<int>(m_nodes.size());
    while (i < count) {
        const Node& node = m_nodes[i];
        const bool overlap =
            !(bmin[0] > node.bmax[0] || bmax[0] < node.bmin[0] || bmin[1] > node.bmax[1] || bmax[1] < node.bmin[1]);
        const bool leaf = node.i >= 0;
        if (leaf && overlap && n < maxIds)
            ids[n++] = i;
        if (overlap || leaf)
            ++i;
        else
            i += -node.i;
    }
    return n;
}

// Returns false with result possibly half filled; result.bytes is assigned at the very end, so the
// return value decides whether the rest may be used.
bool buildNavigationData(const NavBuildGeometry& geometry, const NavBuildConfig& config,
                         const NavOffMeshConnections* connections, NavBuildResult& result)
{
    const auto started = std::chrono::steady_clock::now();
    result = NavBuildResult{};
    // One NaN or infinity would spoil the bounds and with them the grid size, so it is refused up
    // front.
    for (float v : geometry.verts)
        if (!std::isfinite(v)) {
            logMessage("ERROR: buildNavigation: a vertex of the input mesh is not finite.", irr::ELL_ERROR);
            return false;
        }
    const int vertCount = static_cast<int>(geometry.verts.size() / 3);
    const int triCount = static_cast<int>(geometry.tris.size() / 3);
    for (int i = 0; i < vertCount; ++i) {
        const float* v = &geometry.verts[i * 3];
        if (i == 0 && isResetBounds(result.bmin, result.bmax)) {
            dtVcopy(result.bmin, v);
            dtVcopy(result.bmax, v);
        } else {
            dtVmin(result.bmin, v);
            dtVmax(result.bmax, v);
        }
    }
    // A boundary value of 0 means no limit on that side, and a limit can shrink the box but not
    // grow it. Geometry reaching to 130 is cut to 100 by a maximum of 100, while a maximum of 200
    // leaves it at 130.
    for (int i = 0; i < 3; ++i) {
        if (config.boundaryMax[i] != 0.0f && config.boundaryMax[i] < result.bmax[i])
            result.bmax[i] = config.boundaryMax[i];
        if (config.boundaryMin[i] != 0.0f && config.boundaryMin[i] > result.bmin[i])
            result.bmin[i] = config.boundaryMin[i];
    }

    const float cs = config.cellSize;
    const float ch = config.cellHeight;
    // The negated comparisons reject NaN too. Below 1 the tile size would truncate to 0 and be
    // divided by later; above 255 it would not fit the byte fields of the layer header.
    if (!(cs > 0.0f) || !(ch > 0.0f) || !std::isfinite(config.tileCells) || config.tileCells < 1.0f
        || config.tileCells > 255.0f) {
        logMessage("ERROR: buildNavigation: cell size or tile size out of range.", irr::ELL_ERROR);
        return false;
    }
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = config.maxSlope;
    // Rounding goes against the agent: height and radius up, climb down. With cells 0.12 high, a
    // height of 1.7 needs 15 cells and a step of 0.4 allows 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(config.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(config.stepHeight / ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(config.agentRadius / cs));
    cfg.tileSize = static_cast<int>(config.tileCells);
    // The border must be wider than the erosion, so that walls just outside the tile still push
    // back its walkable area. Radius 0.4 with cells of 0.2 gives 2 + 3 = 5 cells per side, and a
    // 50-cell tile is rasterised at 60.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.maxEdgeLen = 0;
    cfg.maxSimplificationError = config.edgeError;
    dtVcopy(cfg.bmin, result.bmin);
    dtVcopy(cfg.bmax, result.bmax);

    result.gridWidth = static_cast<int>((result.bmax[0] - result.bmin[0]) / cs + 0.5f);
    result.gridHeight = static_cast<int>((result.bmax[2] - result.bmin[2]) / cs + 0.5f);
    logMessage("Building navigation:");
    logFormat(" - %d x %d cells", cfg.width, cfg.height);
    logFormat(" - %.1fK verts, %.1fK tris", vertCount / 1000.0f, triCount / 1000.0f);

    // Rounds up to whole tiles, with at least one: 130 cells at 50 per tile make 3. The long long
    // constant keeps the sums and the product below in 64 bits.
    const long long tw = std::max(1LL, (result.gridWidth + cfg.tileSize - 1LL) / cfg.tileSize);
    const long long th = std::max(1LL, (result.gridHeight + cfg.tileSize - 1LL) / cfg.tileSize);
    // The mesh addresses at most 2^14 tiles: a larger bake would alias tiles at load.
    if (tw * th * 4 > (1LL << kMaxTileBits)) {
        logFormat("ERROR: buildNavigation: %lld x %lld tiles are more than the navigation mesh addresses.", tw, th);
        return false;
    }
    // Tile and polygon index share 22 bits of a polygon reference, so more tiles leave fewer
    // polygons for each. A grid of 3 x 2 with four slots per column needs 24 tiles, hence 5 bits
    // and 131072 polygons per tile; at 14 bits 256 polygons remain.
    const int tileBits =
        std::min(static_cast<int>(dtIlog2(dtNextPow2(static_cast<std::uint32_t>(tw * th * 4)))), kMaxTileBits);
    result.tileBits = tileBits;
    result.maxPolysPerTile = 1 << (22 - tileBits);
    result.cacheMaxTiles = static_cast<int>(tw * th * 4);

    TriangleChunkTree chunks;
    // Without triangles the tree stays empty, and buildTile returns no layers for the columns.
    if (triCount > 0 && !chunks.build(geometry.verts.data(), geometry.tris.data(), triCount, kTrisPerChunk)) {
        logMessage("buildNavigation: Could not create chunky mesh.");
        return false;
    }

    dtTileCacheParams tcparams;
    std::memset(&tcparams, 0, sizeof(tcparams));
    dtVcopy(tcparams.orig, result.bmin);
    tcparams.cs = cs;
    tcparams.ch = ch;
    tcparams.width = cfg.tileSize;
    tcparams.height = cfg.tileSize;
    // The tile cache takes these three in world units, unlike the cell counts in cfg.
    tcparams.walkableHeight = config.agentHeight;
    tcparams.walkableRadius = config.agentRadius;
    tcparams.walkableClimb = config.stepHeight;
    tcparams.maxSimplificationError = config.edgeError;
    tcparams.maxTiles = result.cacheMaxTiles;
    tcparams.maxObstacles = 128;

    // The helpers are declared before the cache, which gets their addresses, so they are destroyed
    // after it.
    TileCacheLinearAllocator allocator(TileCacheLinearAllocator::capacityForTile(cfg.tileSize, cfg.tileSize));
    LZ4TileCompressor compressor;
    NavMeshProcess process(connections);
    NavTileCache cache;
    if (dtStatusFailed(cache.init(tcparams, &allocator, &compressor, &process))) {
        logMessage("buildNavigation: Could not init tile cache.");
        return false;
    }

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    // Same origin as the tile cache, so that a column's tx and ty mean the same place in both.
    dtVcopy(params.orig, result.bmin);
    params.tileWidth = cs * config.tileCells;
    params.tileHeight = cs * config.tileCells;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = result.maxPolysPerTile;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) {
        logMessage("buildTiledNavigation: Could not allocate navmesh.");
        return false;
    }
    if (dtStatusFailed(mesh->init(&params))) {
        logMessage("buildTiledNavigation: Could not init navmesh.");
        return false;
    }

    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            TileLayers layers;
            const int n = buildTile(tx, ty, cfg, geometry, chunks, compressor, layers);
            // An added layer belongs to the cache, which frees it because of the flag; a refused
            // one is still ours and is freed here.
            for (int i = 0; i < n; ++i)
                if (dtStatusFailed(cache.addTile(layers.data[i], layers.size[i], DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                    dtFree(layers.data[i]);
        }
    // Reads the layers back from the cache, so it has to follow the loop that adds them.
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx)
            cache.buildNavMeshTilesAt(tx, ty, mesh.get());

    long long memory = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        // The cast picks the const overload of getTile, the publicly accessible one.
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh.get())->getTile(i);
        if (!tile->header)
            continue;
        memory += tile->dataSize;
        // A polygon index past this limit would run into the tile bits of its reference, so the
        // whole bake fails.
        if (tile->header->polyCount > result.maxPolysPerTile) {
            logFormat("ERROR: buildNavigation: a tile has %d polygons, more than the %d the mesh addresses.",
                      tile->header->polyCount, result.maxPolysPerTile);
            return false;
        }
    }

    // The cache and the mesh parameters are what gets written; the mesh built above served for the
    // checks and the memory figure.
    result.bytes = serializeNavTileCache(cache, params, &result.tileCount);
    result.meshMemoryKb = static_cast<float>(memory) / 1024.0f;
    logFormat("navmeshMemUsage = %.1f kB", result.meshMemoryKb);
    logFormat("NavMesh build time %f seconds.",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return true;
}
