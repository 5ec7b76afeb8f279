#pragma once

#include <DetourNavMesh.h>
#include <DetourStatus.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstdint>
#include <vector>

using NavCompressedTileRef = std::uint32_t;
using NavObstacleRef = std::uint32_t;

// Flag bit of a polygon that no path may use.
constexpr unsigned short kNavPolyDisabled = 0x10;
// Area-and-type bytes from here on are off-mesh connections, below are ground polygons.
constexpr unsigned char kNavOffMeshAreaType = 64;

// One compressed layer of a tile column.
struct NavCompressedTile
{
    std::uint32_t salt = 1;
    dtTileCacheLayerHeader* header = nullptr; // the start of data
    unsigned char* compressed = nullptr;      // data after the header
    int compressedSize = 0;
    unsigned char* data = nullptr;
    int dataSize = 0;
    std::uint32_t flags = 0; // DT_COMPRESSEDTILE_FREE_DATA: the cache frees data
    NavCompressedTile* next = nullptr;
};

enum NavObstacleType : unsigned char
{
    NAV_OBSTACLE_CYLINDER = 0,
    NAV_OBSTACLE_BOX = 1,
    NAV_OBSTACLE_ORIENTED_BOX = 2,
};

enum NavObstacleState : unsigned char
{
    NAV_OBSTACLE_EMPTY = 0,
    NAV_OBSTACLE_PROCESSING = 1,
    NAV_OBSTACLE_PROCESSED = 2,
    NAV_OBSTACLE_REMOVING = 3,
};

struct NavTileCacheObstacle
{
    static constexpr int MaxTiles = 256;
    union
    {
        dtObstacleCylinder cylinder;
        dtObstacleBox box;
        dtObstacleOrientedBox orientedBox;
    };
    NavCompressedTileRef touched[MaxTiles];
    NavCompressedTileRef pending[MaxTiles];
    std::uint16_t salt = 1;
    unsigned char type = NAV_OBSTACLE_CYLINDER;
    unsigned char state = NAV_OBSTACLE_EMPTY;
    int touchedCount = 0;
    int pendingCount = 0;
    NavTileCacheObstacle* next = nullptr;
};

// The compressed height layers of every tile of a navigation mesh, and the rebuilds that
// temporary obstacles cause. Unlike the library's own cache, an obstacle may touch 256 tiles,
// 256 tiles may wait for a rebuild, a tile's obstacle-free data is kept while obstacles cut
// it and put back when they leave, and islands that a cut leaves behind are disabled.
// Used by one thread at a time.
class NavTileCache
{
public:
    static constexpr int MaxRequests = 64;
    static constexpr int MaxUpdates = 256;
    static constexpr int MaxLayersPerColumn = 32;
    // Islands of less walkable area than this inside a cut tile are disabled.
    static constexpr float MinIslandArea = 64.0f;

    NavTileCache() = default;
    ~NavTileCache();
    NavTileCache(const NavTileCache&) = delete;
    NavTileCache& operator=(const NavTileCache&) = delete;

    dtStatus init(const dtTileCacheParams& params, dtTileCacheAlloc* allocator, dtTileCacheCompressor* compressor,
                  dtTileCacheMeshProcess* meshProcess);

    // Stores one compressed layer. With DT_COMPRESSEDTILE_FREE_DATA the cache frees the data
    // (dtFree) when the tile goes; on failure the caller still owns it.
    dtStatus addTile(unsigned char* data, int size, std::uint32_t flags, NavCompressedTileRef* result);
    int getTilesAt(int tx, int ty, NavCompressedTileRef* tiles, int maxTiles) const;
    const NavCompressedTile* getTileByRef(NavCompressedTileRef ref) const;
    const NavCompressedTile* getTile(int index) const { return &m_tiles[index]; }
    int getTileCount() const { return m_params.maxTiles; }
    NavCompressedTileRef getTileRef(const NavCompressedTile* tile) const;

    void calcTightTileBounds(const dtTileCacheLayerHeader* header, float* bmin, float* bmax) const;
    void getObstacleBounds(const NavTileCacheObstacle* obstacle, float* bmin, float* bmax) const;
    dtStatus queryTiles(const float* bmin, const float* bmax, NavCompressedTileRef* results, int* resultCount,
                        int maxResults) const;

    dtStatus addObstacle(const float* pos, float radius, float height, NavObstacleRef* result);
    dtStatus addBoxObstacle(const float* bmin, const float* bmax, NavObstacleRef* result);
    dtStatus addBoxObstacle(const float* center, const float* halfExtents, float yRadians, NavObstacleRef* result);
    dtStatus removeObstacle(NavObstacleRef ref);
    const NavTileCacheObstacle* getObstacleByRef(NavObstacleRef ref) const;
    const NavTileCacheObstacle* getObstacle(int index) const { return &m_obstacles[index]; }
    int getObstacleCount() const { return m_params.maxObstacles; }

    // One step: queued requests when no tile waits, then at most one tile rebuilt.
    dtStatus update(float dt, dtNavMesh* navmesh, bool* upToDate = nullptr);
    dtStatus buildNavMeshTile(NavCompressedTileRef ref, dtNavMesh* navmesh);
    dtStatus buildNavMeshTilesAt(int tx, int ty, dtNavMesh* navmesh);
    // Puts the kept obstacle-free data of every cut tile into the mesh and keeps the cut data
    // instead; twice in a row leaves the mesh as it was.
    void swapKeptTiles(dtNavMesh* navmesh);

    const dtTileCacheParams& getParams() const { return m_params; }
    int getTileBits() const { return m_tileBits; }
    int getRequestCount() const { return m_requestCount; }
    int getUpdateCount() const { return m_updateCount; }
    int getKeptTileCount() const { return static_cast<int>(m_kept.size()); }
    int getRebuildCount() const { return m_rebuildCount; }

    NavCompressedTileRef encodeTileId(std::uint32_t salt, std::uint32_t index) const
    {
        return (salt << m_tileBits) | index;
    }
    std::uint32_t decodeTileIdSalt(NavCompressedTileRef ref) const
    {
        return (ref >> m_tileBits) & ((1u << m_saltBits) - 1);
    }
    std::uint32_t decodeTileIdTile(NavCompressedTileRef ref) const { return ref & ((1u << m_tileBits) - 1); }
    static NavObstacleRef encodeObstacleId(std::uint32_t salt, std::uint32_t index) { return (salt << 16) | index; }
    static std::uint32_t decodeObstacleIdSalt(NavObstacleRef ref) { return (ref >> 16) & 0xffff; }
    static std::uint32_t decodeObstacleIdObstacle(NavObstacleRef ref) { return ref & 0xffff; }

private:
    struct Request
    {
        unsigned char action; // 0 add, 1 remove
        NavObstacleRef ref;
    };
    struct KeptTile
    {
        NavCompressedTileRef ref = 0;
        dtTileRef meshRef = 0;
        unsigned char* data = nullptr; // dtAlloc'd navigation tile data, owned by the entry
        int size = 0;
    };

    void release();
    NavTileCacheObstacle* takeObstacle(dtStatus& status, NavObstacleRef* result);
    void queueTouchedTiles(NavTileCacheObstacle& obstacle);
    void settleObstacles(NavCompressedTileRef rebuilt);
    void disableIslands(dtNavMesh* navmesh, dtTileRef tileRef, bool allDisabled);

    dtTileCacheParams m_params{};
    int m_lookupSize = 0;
    int m_lookupMask = 0;
    std::vector<NavCompressedTile*> m_lookup;
    std::vector<NavCompressedTile> m_tiles;
    NavCompressedTile* m_nextFreeTile = nullptr;
    int m_saltBits = 0;
    int m_tileBits = 0;

    dtTileCacheAlloc* m_allocator = nullptr; // the plug-ins are owned by the navigation mesh object
    dtTileCacheCompressor* m_compressor = nullptr;
    dtTileCacheMeshProcess* m_meshProcess = nullptr;

    std::vector<NavTileCacheObstacle> m_obstacles;
    NavTileCacheObstacle* m_nextFreeObstacle = nullptr;
    Request m_requests[MaxRequests]{};
    int m_requestCount = 0;
    NavCompressedTileRef m_updates[MaxUpdates]{};
    int m_updateCount = 0;
    std::vector<KeptTile> m_kept;
    int m_rebuildCount = 0;
};

// Sums the area of a polygon's triangles (a fan over its corners).
float navPolygonArea(const dtMeshTile* tile, const dtPoly* poly);
