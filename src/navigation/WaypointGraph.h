#pragma once

#include "scene/SceneObjectHandle.h"

#include <vector>

class WaypointObject;

struct WaypointEdge
{
    int from;
    int to;
    float weight;
};

// The navigation graph over the waypoints of one path: nodes by graph index, one edge list per
// node in the order edges were added, every edge both ways unless directed.
class WaypointGraph
{
public:
    explicit WaypointGraph(bool directed = false) : m_directed(directed) {}

    // Appends the waypoint (at its graph index when that is inside the array) and returns the
    // node count before the call.
    int addNode(WaypointObject* waypoint);
    // Nothing when an end has graph index -1; never twice the same from -> to.
    void addEdge(const WaypointEdge& edge);

    int getNodeCount() const { return static_cast<int>(m_nodes.size()); }
    // Null when the waypoint has gone since the graph was built.
    WaypointObject* getNode(int index) const;
    const std::vector<WaypointEdge>& getEdges(int index) const { return m_edges[index]; }

    // Dijkstra over the edge weights from start to goal: the node list of the shortest path,
    // empty when the goal cannot be reached.
    std::vector<int> findPath(int start, int goal) const;

private:
    std::vector<SceneObjectHandle> m_nodes;
    std::vector<std::vector<WaypointEdge>> m_edges;
    bool m_directed;
};
