/*
 * Answers three questions over one Detour mesh: the next corner to walk to, the length of a path
 * and whether the end can be reached. Each goes through search, which snaps both ends to polygons
 * and leaves the snapped points, their refs and the polygon corridor in members; the corner and
 * length questions then pull a straight path out of those. A new search overwrites the last one's
 * results. Until init has bound a mesh there is nothing to search.
 */
#include "navigation/NavPathQuery.h"

#include "navigation/NavTileCache.h"

#include <DetourCommon.h>

#include <cmath>

NavPathQuery::NavPathQuery()
{
    // Detour passes a polygon that has at least one included flag and no excluded one, so a
    // polygon without flags is refused too. The mask takes every bit except 0x10.
    m_filter.setIncludeFlags(0xFFEF);
    m_filter.setExcludeFlags(kNavPolyDisabled);
}

NavPathQuery::~NavPathQuery() { dtFreeNavMeshQuery(m_query); }

bool NavPathQuery::isUsable(const float* v)
{
    constexpr float kLimit = 1.0e7f;
    // A NaN fails each comparison and so counts as unusable.
    return std::fabs(v[0]) <= kLimit && std::fabs(v[1]) <= kLimit && std::fabs(v[2]) <= kLimit;
}

bool NavPathQuery::fitsTiles(const float* center, const float* extents) const
{
    if (!m_mesh || !isUsable(center) || !isUsable(extents))
        return false;
    const dtNavMeshParams* p = m_mesh->getParams();
    // Worked in double, so that huge extents cannot overflow. The 2 added covers partly overlapped
    // columns: an extent of 10 over tiles 20 wide gives 2 * 10 / 20 + 2 = 3 columns along that
    // axis.
    const double columns =
        (2.0 * std::fabs(extents[0]) / p->tileWidth + 2.0) * (2.0 * std::fabs(extents[2]) / p->tileHeight + 2.0);
    return columns <= MaxSearchColumns;
}

bool NavPathQuery::init(const dtNavMesh* mesh)
{
    // Cleared first, so a failed init leaves the searcher unbound rather than on the old mesh.
    m_mesh = nullptr;
    if (!mesh)
        return false;
    if (!m_query)
        m_query = dtAllocNavMeshQuery();
    if (!m_query || dtStatusFailed(m_query->init(mesh, MaxNodes)))
        return false;
    m_mesh = mesh;
    return true;
}

bool NavPathQuery::search(const float* start, const float* end, const float* extents, bool* partial)
{
    dtVcopy(m_start, start);
    dtVcopy(m_end, end);
    m_startRef = 0;
    m_endRef = 0;
    m_pathCount = 0;
    m_straightCount = 0;
    *partial = false;
    if (!fitsTiles(start, extents) || !fitsTiles(end, extents))
        return false;
    float snapped[3];
    m_query->findNearestPoly(start, extents, &m_filter, &m_startRef, snapped);
    if (m_startRef)
        dtVcopy(m_start, snapped);
    m_query->findNearestPoly(end, extents, &m_filter, &m_endRef, snapped);
    if (m_endRef)
        dtVcopy(m_end, snapped);
    if (!m_startRef || !m_endRef)
        return false;
    // A corridor holds at most MaxPathPolys polygons. A longer one is cut short, and its last
    // polygon then differs from the end's, which marks it partial.
    const dtStatus status =
        m_query->findPath(m_startRef, m_endRef, m_start, m_end, &m_filter, m_path, &m_pathCount, MaxPathPolys);
    if (dtStatusFailed(status) || m_pathCount == 0)
        return false;
    *partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || m_path[m_pathCount - 1] != m_endRef;
    return true;
}

void NavPathQuery::getNextPoint(const float* start, const float* end, const float* extents, bool rejectPartial,
                                float* out, int* offMeshNote)
{
    if (!m_mesh) {
        dtVcopy(out, end);
        return;
    }
    dtVcopy(out, start);
    bool partial = false;
    if (!search(start, end, extents, &partial) || (rejectPartial && partial))
        return;
    m_query->findStraightPath(m_start, m_end, m_path, m_pathCount, m_straight, m_straightFlags, m_straightRefs,
                              &m_straightCount, MaxNextCorners);
    // Corner 0 is the snapped start itself.
    for (int i = 1; i < m_straightCount; ++i) {
        const float* corner = &m_straight[i * 3];
        if (i == 1 && i != m_straightCount - 1 && (m_straightFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
            if (offMeshNote)
                *offMeshNote = DT_STRAIGHTPATH_OFFMESH_CONNECTION;
            continue;
        }
        const float dx = corner[0] - m_start[0];
        const float dz = corner[2] - m_start[2];
        // Height is ignored: a corner 0.05 away in both x and z gives 0.005, below 0.01, and is
        // passed over.
        if (dx * dx + dz * dz > 0.1f * 0.1f) {
            dtVcopy(out, corner);
            return;
        }
    }
}

float NavPathQuery::getPathLength(const float* start, const float* end, const float* extents)
{
    if (!m_mesh)
        return NoPath;
    bool partial = false;
    if (!search(start, end, extents, &partial))
        return NoPath;
    m_query->findStraightPath(m_start, m_end, m_path, m_pathCount, m_straight, m_straightFlags, m_straightRefs,
                              &m_straightCount, MaxLengthCorners);
    if (m_straightCount == 0)
        return NoPath;
    float length = 0.0f;
    for (int i = 1; i < m_straightCount; ++i)
        length += dtVdist(&m_straight[(i - 1) * 3], &m_straight[i * 3]);
    return length;
}

bool NavPathQuery::canReach(const float* start, const float* end, const float* extents)
{
    if (!m_mesh)
        return false;
    bool partial = false;
    return search(start, end, extents, &partial) && !partial;
}
