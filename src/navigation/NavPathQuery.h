#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

// One path searcher over a navigation mesh: Detour's query with the filter that never uses
// disabled polygons, and the buffers of the last search. Not for two threads at once.
class NavPathQuery
{
public:
    static constexpr int MaxNodes = 2048;
    static constexpr int MaxPathPolys = 128;
    static constexpr int MaxNextCorners = 4;
    static constexpr int MaxLengthCorners = 128;
    static constexpr float NoPath = 3.4028235e38f;

    NavPathQuery();
    ~NavPathQuery();

    // Binds to a mesh (null unbinds); the query's search nodes are made once.
    bool init(const dtNavMesh* mesh);
    bool hasMesh() const { return m_mesh != nullptr; }

    // The next corner to walk to (more than 0.1 away horizontally from the snapped start), the
    // caller's start when there is none, the end without a mesh. An off-mesh connection right
    // at the start sets offMeshNote to 4 and is skipped.
    void getNextPoint(const float* start, const float* end, const float* extents, bool rejectPartial, float* out,
                      int* offMeshNote = nullptr);
    float getPathLength(const float* start, const float* end, const float* extents);
    bool canReach(const float* start, const float* end, const float* extents);

    // Whether a point (or extents) lies in the range Detour's searches answer for: finite and
    // within ten million units. Beyond it Detour's nearest-point search finds no edge and reads
    // through a null pointer, so every question with such a point answers as without a path.
    static bool isUsable(const float* v);

    // Whether a search box around the point spans few enough tile columns for Detour, which
    // visits every column of the box whether or not a tile is stored there.
    bool fitsTiles(const float* center, const float* extents) const;
    static constexpr double MaxSearchColumns = 65536.0;

    dtNavMeshQuery* query() const { return m_query; }
    const dtQueryFilter& filter() const { return m_filter; }
    int pathCount() const { return m_pathCount; }

private:
    // Snaps both ends and searches the polygon path; false when the search failed.
    bool search(const float* start, const float* end, const float* extents, bool* partial);

    dtNavMeshQuery* m_query = nullptr; // dtFreeNavMeshQuery in the destructor
    const dtNavMesh* m_mesh = nullptr; // not owned
    dtQueryFilter m_filter;
    float m_start[3] = {};
    dtPolyRef m_startRef = 0;
    float m_end[3] = {};
    dtPolyRef m_endRef = 0;
    dtPolyRef m_path[384] = {};
    int m_pathCount = 0;
    float m_straight[512] = {};
    unsigned char m_straightFlags[MaxLengthCorners] = {};
    dtPolyRef m_straightRefs[MaxLengthCorners] = {};
    int m_straightCount = 0;
};
