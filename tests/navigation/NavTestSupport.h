#pragma once

#include "navigation/NavMeshBuilder.h"
#include "navigation/NavMeshData.h"
#include "navigation/NavTileCachePlugins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace navtest {

// A horizontal rectangle at height y, facing up.
inline void addQuad(NavBuildGeometry& g, float x0, float z0, float x1, float z1, float y)
{
    const float v[] = {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1};
    const int i[] = {0, 2, 1, 0, 3, 2};
    g.append(v, 4, i, 6);
}

// A flat floor from the origin to (x1, 0, z1).
inline NavBuildGeometry floor(float x1, float z1)
{
    NavBuildGeometry g;
    addQuad(g, 0, 0, x1, z1, 0);
    return g;
}

// An axis-aligned box, all six faces facing out.
inline void addBox(NavBuildGeometry& g, const float* mn, const float* mx)
{
    const float v[] = {mn[0], mn[1], mn[2], mx[0], mn[1], mn[2], mx[0], mn[1], mx[2], mn[0], mn[1], mx[2],
                       mn[0], mx[1], mn[2], mx[0], mx[1], mn[2], mx[0], mx[1], mx[2], mn[0], mx[1], mx[2]};
    const int i[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                     1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    g.append(v, 8, i, 36);
}

// A plank from (x0, y0) up to (x1, y1) along x, width w around z.
inline void addRamp(NavBuildGeometry& g, float x0, float y0, float x1, float y1, float z, float w)
{
    const float v[] = {x0, y0, z - w / 2, x1, y1, z - w / 2, x1, y1, z + w / 2, x0, y0, z + w / 2};
    const int i[] = {0, 2, 1, 0, 3, 2};
    g.append(v, 4, i, 6);
}

// The plug-ins and what a bake loads into.
struct LoadedNav
{
    TileCacheLinearAllocator allocator{TileCacheLinearAllocator::capacityForTile(80, 80)};
    LZ4TileCompressor compressor;
    NavOffMeshConnections connections;
    NavMeshProcess process{&connections};
    NavLoadedData data;
    NavBuildResult built;

    NavTileCachePlugins plugins() { return {&allocator, &compressor, &process}; }

    bool bake(const NavBuildGeometry& g, NavBuildConfig config = {})
    {
        config.deriveCellSizes();
        if (!buildNavigationData(g, config, &connections, built))
            return false;
        return load(built.bytes);
    }
    bool load(const std::string& bytes)
    {
        std::string error;
        const bool ok = decodeNavigationData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                             plugins(), data, error);
        if (!ok)
            ADD_FAILURE() << error;
        return ok;
    }
    dtNavMesh* mesh() const { return data.mesh.get(); }
    NavTileCache* cache() const { return data.cache.get(); }
    // Steps the cache until nothing waits.
    void settle()
    {
        bool done = false;
        for (int i = 0; i < 1000 && !done; ++i)
            cache()->update(0.0f, mesh(), &done);
    }
};

} // namespace navtest
