#pragma once

#include "navigation/NavTileCachePlugins.h"

#include <string>
#include <vector>

// What a navigation bake is told: the agent, the tiling and the caps on the bounds.
struct NavBuildConfig
{
    float maxSlope = 45.0f;
    float agentRadius = 1.5f;
    float agentHeight = 6.0f;
    float stepHeight = 0.9f;
    float tileSize = 20.0f;
    float boundaryMax[3] = {0, 0, 0}; // each non-zero component caps the bounds from above
    float boundaryMin[3] = {0, 0, 0}; // likewise from below
    // Derived by deriveCellSizes; these are the values before any attributes are read.
    float cellSize = 0.333f;
    float cellHeight = 0.1998f;
    float tileCells = 60.06f;
    float edgeError = 1.3f;

    // Cells of AgentRadius / 9, unless that gives tiles outside 40 to 80 cells a side, which
    // fall back to 50 cells a tile.
    void deriveCellSizes();
};

// World-space triangles to bake from: three floats a vertex, three 32-bit indices a triangle.
struct NavBuildGeometry
{
    std::vector<float> verts;
    std::vector<int> tris;
    // Appends one transformed triangle soup; indices are relative to the buffer's vertices.
    void append(const float* vertices, int vertexCount, const int* indices, int indexCount);
};

// The triangles split into chunks of at most a given count, each with its x/z rectangle, in a
// flat tree that a rectangle query walks, skipping subtrees that miss.
class TriangleChunkTree
{
public:
    struct Node
    {
        float bmin[2];
        float bmax[2];
        int i; // >= 0: first triangle of a leaf; < 0: minus the size of the subtree
        int n; // triangles of a leaf
    };

    bool build(const float* verts, const int* tris, int triCount, int trisPerChunk);
    int query(const float* bmin, const float* bmax, int* ids, int maxIds) const;

    const Node& node(int i) const { return m_nodes[i]; }
    const int* tris() const { return m_tris.data(); }
    int maxTrisPerChunk() const { return m_maxTrisPerChunk; }
    int nodeCount() const { return static_cast<int>(m_nodes.size()); }

private:
    std::vector<Node> m_nodes;
    std::vector<int> m_tris;
    int m_maxTrisPerChunk = 0;
};

struct NavBuildResult
{
    std::string bytes; // the serialised tile cache (see NavMeshData.h)
    int tileCount = 0;
    float bmin[3] = {-1, -1, -1};
    float bmax[3] = {1, 1, 1};
    int gridWidth = 0;
    int gridHeight = 0;
    int tileBits = 0;
    int maxPolysPerTile = 0;
    int cacheMaxTiles = 0;
    float meshMemoryKb = 0.0f;
};

// Bakes the geometry into the serialised tile cache: rasterised per tile into compressed
// height layers, each layer then built into a navigation tile, so that limits the mesh cannot
// address fail here rather than at load. Logs each step's failure; false on failure.
bool buildNavigationData(const NavBuildGeometry& geometry, const NavBuildConfig& config,
                         const NavOffMeshConnections* connections, NavBuildResult& result);
