// Navigation data as level and navigation-mesh files carry it (after base64): decoding any
// bytes is safe, and a mesh that loads answers path questions and takes obstacles.
#include "navigation/NavMeshData.h"
#include "navigation/NavPathQuery.h"
#include "navigation/NavTileCachePlugins.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static TileCacheLinearAllocator allocator(TileCacheLinearAllocator::capacityForTile(255, 255));
    static LZ4TileCompressor compressor;
    static NavMeshProcess process;
    NavLoadedData loaded;
    std::string error;
    if (!decodeNavigationData(data, size, {&allocator, &compressor, &process}, loaded, error))
        return 0;
    if (!loaded.mesh)
        std::abort();

    NavPolyMarks marks;
    marks.init(*loaded.mesh);
    const std::vector<float> disabled = {0, 0, 0};
    disableNavRegions(*loaded.mesh, marks, disabled, 1.0f, 2.0f);

    // Ask across the whole mesh, from one corner of its origin tile to the other.
    const dtNavMeshParams* params = loaded.mesh->getParams();
    const float a[3] = {params->orig[0] + 1, params->orig[1], params->orig[2] + 1};
    const float b[3] = {params->orig[0] + params->tileWidth * 2, params->orig[1],
                        params->orig[2] + params->tileHeight * 2};
    const float extents[3] = {2, 12, 2};
    NavPathQuery query;
    if (query.init(loaded.mesh.get())) {
        float next[3];
        query.getNextPoint(a, b, extents, false, next);
        query.getPathLength(a, b, extents);
    }

    if (NavTileCache* cache = loaded.cache.get()) {
        const float mid[3] = {(a[0] + b[0]) / 2, a[1], (a[2] + b[2]) / 2};
        NavObstacleRef ref = 0;
        cache->addObstacle(mid, 2, 4, &ref);
        bool done = false;
        for (int i = 0; i < 64 && !done; ++i)
            cache->update(0, loaded.mesh.get(), &done);
        cache->swapKeptTiles(loaded.mesh.get());
        cache->swapKeptTiles(loaded.mesh.get());
        cache->removeObstacle(ref);
        done = false;
        for (int i = 0; i < 64 && !done; ++i)
            cache->update(0, loaded.mesh.get(), &done);
    }
    return 0;
}
