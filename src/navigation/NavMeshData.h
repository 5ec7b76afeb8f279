#pragma once

#include "navigation/NavTileCache.h"

#include <DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NavMeshDeleter
{
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// The serialised tile cache, little-endian: magic "TEST", version 1, tile count, the
// navigation-mesh parameters (28 bytes), the tile-cache parameters (52 bytes), then per tile
// its reference at save time, its size and its compressed layer.
constexpr std::uint32_t kNavDataMagic = 0x54534554;
constexpr std::uint32_t kNavDataVersion = 1;
constexpr std::size_t kNavDataHeaderSize = 92;
// Caps on what a file may ask for, well above any level's needs.
constexpr int kNavMaxMeshTiles = 1 << 14;
constexpr int kNavMaxCacheTiles = 1 << 16;
constexpr int kNavMaxObstacles = 1024;

std::string serializeNavTileCache(const NavTileCache& cache, const dtNavMeshParams& meshParams, int* tileCount);

// The plug-ins a loaded cache uses; owned by the caller.
struct NavTileCachePlugins
{
    dtTileCacheAlloc* allocator = nullptr;
    dtTileCacheCompressor* compressor = nullptr;
    dtTileCacheMeshProcess* process = nullptr;
};

struct NavLoadedData
{
    NavMeshPtr mesh;
    std::unique_ptr<NavTileCache> cache; // null for the single-tile form
    int tileCount = 0;                   // the header's count (tiled form)
};

// Turns decoded bytes into a navigation mesh (and its tile cache): either the serialised tile
// cache or one navigation tile in Detour's own format. Every count, size and layer header is
// checked against the bytes and the limits before anything is allocated or handed to Detour.
// False with the reason in error; out then holds nothing.
bool decodeNavigationData(const unsigned char* bytes, std::size_t size, const NavTileCachePlugins& plugins,
                          NavLoadedData& out, std::string& error);

// Whether a Detour tile's counts fit its size exactly and its indices stay inside it.
bool validateDetourTileData(const unsigned char* data, std::size_t size, std::string& error);

// A mark byte per polygon of every tile of a mesh.
class NavPolyMarks
{
public:
    void init(const dtNavMesh& mesh);
    void clear() { m_marks.clear(); }
    unsigned char* find(const dtNavMesh& mesh, dtPolyRef ref);

private:
    std::vector<std::vector<unsigned char>> m_marks; // by tile slot
};

// The polygons reachable from start that carry no mark yet, each marked as it is found; the
// start is marked first, so it is listed once. Empty when the start was already marked.
void floodNavMesh(const dtNavMesh& mesh, NavPolyMarks& marks, dtPolyRef start, unsigned char mark,
                  std::vector<dtPolyRef>& list);

// Disables every tile with a disabled position inside its bounds (the height widened by four
// steps each way) and every walkable island smaller than minRegion squared. Returns the area
// of the largest island kept.
float disableNavRegions(dtNavMesh& mesh, NavPolyMarks& marks, const std::vector<float>& disabledPositions,
                        float stepHeight, float minRegion);
