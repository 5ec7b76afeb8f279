/*
 * Stores waypoints and their edge lists in two arrays that share one index, and searches them for
 * the shortest route. Nodes go in before edges, because an edge whose ends are not both present is
 * dropped. The search works on indices and weights alone, so a path may name a node whose waypoint
 * has since gone, and callers check what getNode returns.
 */
#include "navigation/WaypointGraph.h"

#include "navigation/WaypointObject.h"

#include <algorithm>
#include <limits>

WaypointObject* WaypointGraph::getNode(int index) const { return static_cast<WaypointObject*>(m_nodes[index].get()); }

int WaypointGraph::addNode(WaypointObject* waypoint)
{
    const int before = getNodeCount();
    const int index = waypoint ? waypoint->getGraphIndex() : -1;
    // Replacing a node keeps its edges. The result is still the old count, not the slot: with five
    // nodes, a waypoint of graph index 2 goes into slot 2 and 5 is returned.
    if (index >= 0 && index < before) {
        m_nodes[index].set(waypoint);
    } else {
        m_nodes.emplace_back(waypoint);
        m_edges.emplace_back();
    }
    return before;
}

void WaypointGraph::addEdge(const WaypointEdge& edge)
{
    const int n = getNodeCount();
    if (edge.from < 0 || edge.to < 0 || edge.from >= n || edge.to >= n)
        return;
    const WaypointObject* from = getNode(edge.from);
    const WaypointObject* to = getNode(edge.to);
    if (!from || !to || from->getGraphIndex() == -1 || to->getGraphIndex() == -1)
        return;
    // The first weight given for a from -> to pair stands; a later one is ignored.
    auto add = [this](int from, int to, float weight) {
        std::vector<WaypointEdge>& list = m_edges[from];
        if (std::none_of(list.begin(), list.end(), [to](const WaypointEdge& e) { return e.to == to; }))
            list.push_back({from, to, weight});
    };
    add(edge.from, edge.to, edge.weight);
    if (!m_directed)
        add(edge.to, edge.from, edge.weight);
}

std::vector<int> WaypointGraph::findPath(int start, int goal) const
{
    const int n = getNodeCount();
    if (start < 0 || goal < 0 || start >= n || goal >= n)
        return {};
    constexpr float kUnreached = std::numeric_limits<float>::infinity();
    std::vector<float> distance(n, kUnreached);
    std::vector<int> via(n, -1);      // the node each was reached from
    // Knowing each node's slot lets a shorter distance move it in place, so no node is in the heap
    // twice.
    std::vector<int> heapSlot(n, -1); // position in the heap, -1 when not in it
    std::vector<char> taken(n, 0);
    std::vector<int> heap;

    auto swapSlots = [&](int a, int b) {
        std::swap(heap[a], heap[b]);
        heapSlot[heap[a]] = a;
        heapSlot[heap[b]] = b;
    };
    auto rise = [&](int slot) {
        while (slot > 0) {
            const int parent = (slot - 1) / 2;
            if (!(distance[heap[parent]] > distance[heap[slot]]))
                break;
            swapSlots(parent, slot);
            slot = parent;
        }
    };
    auto sink = [&](int slot) {
        const int size = static_cast<int>(heap.size());
        for (;;) {
            const int left = slot * 2 + 1;
            const int right = left + 1;
            if (left >= size)
                break;
            // The right child only when it is strictly smaller than the left.
            int child = left;
            if (right < size && distance[heap[right]] < distance[heap[left]])
                child = right;
            if (!(distance[heap[child]] < distance[heap[slot]]))
                break;
            swapSlots(child, slot);
            slot = child;
        }
    };

    distance[start] = 0.0f;
    heap.push_back(start);
    heapSlot[start] = 0;
    while (!heap.empty()) {
        const int node = heap[0];
        taken[node] = 1;
        heapSlot[node] = -1;
        // The last leaf takes the root's place and sinks. With a single entry that leaf is the
        // node itself, whose slot must stay -1.
        if (heap.size() > 1) {
            heap[0] = heap.back();
            heapSlot[heap[0]] = 0;
            heap.pop_back();
            sink(0);
        } else {
            heap.pop_back();
        }
        // Stops when the goal is taken, not when first reached: with 0 -> 2 at 5, 0 -> 1 at 2 and
        // 1 -> 2 at 2, node 2 is reached at 5 but taken at 4. This needs weights that are not
        // negative.
        if (node == goal)
            break;
        for (const WaypointEdge& e : m_edges[node]) {
            if (taken[e.to])
                continue;
            const float d = distance[node] + e.weight;
            if (distance[e.to] == kUnreached) {
                distance[e.to] = d;
                via[e.to] = node;
                heap.push_back(e.to);
                heapSlot[e.to] = static_cast<int>(heap.size()) - 1;
                rise(heapSlot[e.to]);
            } else if (d < distance[e.to]) {
                distance[e.to] = d;
                via[e.to] = node;
                // A distance only ever falls here, so the node can only move toward the root.
                rise(heapSlot[e.to]);
            }
        }
    }
    if (!taken[goal])
        return {};
    std::vector<int> path;
    // The start keeps via -1, which ends the walk; when start and goal are the same, the path is
    // that one node.
    for (int node = goal; node != -1; node = via[node])
        path.push_back(node);
    std::reverse(path.begin(), path.end());
    return path;
}
