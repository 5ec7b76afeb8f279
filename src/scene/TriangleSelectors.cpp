/*
 * Answers box and line queries over the triangles of meshes, in world space. A selector copies the
 * mesh's triangles once in local space, and refreshTransform derives the world copy from them;
 * queries read only that copy, so refreshTransform has to run after the node moves. Box queries
 * and ray tests go through the visit functions, which hand candidate indices to a callback until
 * it returns false. The octree version replaces only the way candidates are found, and rebuilds
 * its cells whenever the world copy changes. The meta selector holds a reference to other
 * selectors and joins their results in one array.
 */
#include "scene/TriangleSelectors.h"

#include <IMesh.h>
#include <IMeshBuffer.h>
#include <ISceneNode.h>

#include <algorithm>

using namespace irr;

namespace {

// Starts from a corner because a default-built box already spans -1 to 1 and would never shrink to
// a smaller triangle.
core::aabbox3df boxOf(const core::triangle3df& t)
{
    core::aabbox3df box(t.pointA);
    box.addInternalPoint(t.pointB);
    box.addInternalPoint(t.pointC);
    return box;
}

core::triangle3df transformed(const core::triangle3df& t, const core::matrix4& m)
{
    core::triangle3df out = t;
    m.transformVect(out.pointA);
    m.transformVect(out.pointB);
    m.transformVect(out.pointC);
    return out;
}

u32 indexAt(const scene::IMeshBuffer* buffer, u32 position)
{
    // getIndices() is typed as 16-bit whatever the buffer holds, so 32-bit indices must be read
    // through a cast. The position is not checked here; the caller keeps it below the index count.
    if (buffer->getIndexType() == video::EIT_32BIT)
        return reinterpret_cast<const u32*>(buffer->getIndices())[position];
    return buffer->getIndices()[position];
}

// What collectOne needs across calls. Exactly one of triangles and sourced is set, and that choice
// decides the output form; transform matters only for plain triangles.
struct Collect
{
    const std::vector<core::triangle3df>* world;
    const std::vector<TriangleSource>* sources;
    scene::ISceneNode* node;
    core::triangle3df* triangles;
    SourcedTriangle* sourced;
    const core::matrix4* transform;
    s32 capacity;
    s32 count;
};

// Returns false as soon as the array is full, which ends the visit early: with a capacity of 2 the
// first triangle returns true, the second false, and no third is looked at.
bool collectOne(void* context, u32 triangle)
{
    auto* c = static_cast<Collect*>(context);
    if (c->count >= c->capacity)
        return false;
    const core::triangle3df& t = (*c->world)[triangle];
    if (c->sourced) {
        SourcedTriangle& out = c->sourced[c->count];
        out.triangle = t;
        // Sources run parallel to the world triangles, so one index serves both lists.
        out.source = (*c->sources)[triangle];
        out.node = c->node;
    } else {
        c->triangles[c->count] = c->transform ? transformed(t, *c->transform) : t;
    }
    ++c->count;
    return c->count < c->capacity;
}

// The best hit so far. nearestSq is a squared distance from the ray's start, and best points into
// the world list, so it holds only until that list is next rewritten.
struct RayHit
{
    const std::vector<core::triangle3df>* world;
    core::line3df ray;
    f32 nearestSq;
    const core::triangle3df* best;
    core::vector3df point;
};

bool testRay(void* context, u32 triangle)
{
    auto* r = static_cast<RayHit*>(context);
    const core::triangle3df& t = (*r->world)[triangle];
    core::vector3df point;
    if (!t.getIntersectionWithLimitedLine(r->ray, point))
        return true;
    const f32 d = point.getDistanceFromSQ(r->ray.start);
    // A hit exactly at the limit still counts. With nearestSq 25, a hit 5 away is taken, then one
    // 3 away lowers the limit to 9, and a later one 4 away (16) is passed over.
    if (d <= r->nearestSq) {
        r->nearestSq = d;
        r->best = &t;
        r->point = point;
    }
    // Goes on even after a hit, since candidates do not come in order of distance and a later one
    // may be nearer.
    return true;
}

core::aabbox3df boxOfLine(const core::line3df& line)
{
    core::aabbox3df box(line.start);
    box.addInternalPoint(line.end);
    return box;
}

} // namespace

// ---- IndexedTriangleSelector

IndexedTriangleSelector::IndexedTriangleSelector(const scene::IMesh* mesh, scene::ISceneNode* node) : m_node(node)
{
    if (mesh) {
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            if (!buffer || buffer->getIndexCount() < 3)
                continue;
            buffer->grab(); // dropped in the destructor
            m_buffers.push_back(buffer);
            const u32 vertices = buffer->getVertexCount();
            // Rounds down to whole triangles: 10 indices give 9, so i takes 0, 3 and 6 and i + 2
            // stays in range.
            const u32 indices = buffer->getIndexCount() - buffer->getIndexCount() % 3;
            for (u32 i = 0; i < indices; i += 3) {
                const u32 a = indexAt(buffer, i), b2 = indexAt(buffer, i + 1), c = indexAt(buffer, i + 2);
                if (a >= vertices || b2 >= vertices || c >= vertices)
                    continue; // a corrupt index never reads past the vertices
                m_local.emplace_back(buffer->getPosition(a), buffer->getPosition(b2), buffer->getPosition(c));
                // Pushed together with the local triangle, so entry n of both lists describes the
                // same triangle even when corrupt ones were skipped. The second value is the
                // position of its first index in the buffer.
                m_sources.push_back({buffer, i});
            }
        }
    }
    // Gives the world list its full size, because refreshTransform assigns by index and never
    // appends.
    m_world = m_local;
    if (m_node)
        m_node->updateAbsolutePosition();
    // Force the first transform through even when it is the identity.
    m_transform.makeIdentity();
    m_transform[0] = 2.0f;
    refreshTransform();
}

IndexedTriangleSelector::~IndexedTriangleSelector()
{
    for (scene::IMeshBuffer* buffer : m_buffers)
        buffer->drop();
}

void IndexedTriangleSelector::setOwner(SceneObject* owner)
{
    m_owner.set(owner);
    m_hasOwner = owner != nullptr;
}

// Returns true only when the world triangles were rebuilt. It always starts from the local
// triangles, so rounding errors do not add up over many moves. Without a node the transform is the
// identity.
bool IndexedTriangleSelector::refreshTransform()
{
    if (isStale())
        return false;
    core::matrix4 transform;
    if (m_node)
        transform = m_node->getAbsoluteTransformation();
    if (transform == m_transform)
        return false;
    m_transform = transform;
    m_worldBox.reset(0, 0, 0);
    for (std::size_t i = 0; i < m_local.size(); ++i) {
        m_world[i] = transformed(m_local[i], m_transform);
        // The first triangle replaces the zero box, or the origin would be included: a lone
        // triangle from x 100 to 101 must not give a box from 0 to 101.
        if (i == 0)
            m_worldBox = boxOf(m_world[0]);
        else
            m_worldBox.addInternalBox(boxOf(m_world[i]));
    }
    // Comes last, since the octree builds its cells from both the world triangles and their box.
    onWorldChanged();
    return true;
}

// Tests every triangle's box against the query box, so a candidate may still miss the box with its
// actual surface.
void IndexedTriangleSelector::visitCandidates(const core::aabbox3df& box, Visit visit, void* context) const
{
    for (u32 i = 0; i < m_world.size(); ++i)
        if (boxOf(m_world[i]).intersectsWithBox(box) && !visit(context, i))
            return;
}

void IndexedTriangleSelector::visitRayCandidates(const core::line3df& ray, Visit visit, void* context) const
{
    visitCandidates(boxOfLine(ray), visit, context);
}

// nearestSq goes in as the limit and comes out as the new nearest distance; on a miss no argument
// is changed. Passing the same variable to several selectors in turn therefore leaves the nearest
// hit of them all.
bool IndexedTriangleSelector::intersectRay(const core::line3df& ray, f32& nearestSq, core::triangle3df& triangle,
                                           core::vector3df& point) const
{
    RayHit hit{&m_world, ray, nearestSq, nullptr, {}};
    visitRayCandidates(ray, testRay, &hit);
    if (!hit.best)
        return false;
    nearestSq = hit.nearestSq;
    triangle = *hit.best;
    point = hit.point;
    return true;
}

void IndexedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                           const core::matrix4* transform) const
{
    const s32 count = std::min(arraySize, static_cast<s32>(m_world.size()));
    for (s32 i = 0; i < count; ++i)
        triangles[i] = transform ? transformed(m_world[i], *transform) : m_world[i];
    // A negative array size makes count negative; the loop then does nothing and 0 is reported.
    outTriangleCount = std::max(count, 0);
}

void IndexedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                           const core::aabbox3df& box, const core::matrix4* transform) const
{
    // The box is compared with the world triangles; the transform is applied only to those written
    // out.
    Collect c{&m_world, &m_sources, m_node, triangles, nullptr, transform, arraySize, 0};
    if (arraySize > 0)
        visitCandidates(box, collectOne, &c);
    outTriangleCount = c.count;
}

void IndexedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                           const core::line3df& line, const core::matrix4* transform) const
{
    // Selects by the box around the line, so triangles that the line itself does not touch can be
    // returned.
    getTriangles(triangles, arraySize, outTriangleCount, boxOfLine(line), transform);
}

void IndexedTriangleSelector::getSourcedTriangles(SourcedTriangle* out, s32 arraySize, s32& outCount,
                                                  const core::aabbox3df& box) const
{
    Collect c{&m_world, &m_sources, m_node, nullptr, out, nullptr, arraySize, 0};
    if (arraySize > 0)
        visitCandidates(box, collectOne, &c);
    outCount = c.count;
}

// ---- OctreeTriangleSelector

OctreeTriangleSelector::OctreeTriangleSelector(const scene::IMesh* mesh, scene::ISceneNode* node,
                                               u32 minimalPolysPerNode)
    : IndexedTriangleSelector(mesh, node), m_minimalPolys(std::max(minimalPolysPerNode, 8u))
{
    // The base built the world copy before this class existed: build the cells now.
    onWorldChanged();
}

// Throws the whole tree away and builds it again. An empty world leaves no cells at all, which is
// why the visit functions check for that before they enter cell 0, the root. A child of -1 means
// there is none.
void OctreeTriangleSelector::onWorldChanged()
{
    m_cells.clear();
    if (m_world.empty())
        return;
    std::vector<u32> all(m_world.size());
    for (u32 i = 0; i < all.size(); ++i)
        all[i] = i;
    m_cells.push_back(Cell{m_worldBox, {}, {-1, -1, -1, -1, -1, -1, -1, -1}});
    build(0, all, 0);
}

// Splits one cell and consumes the given list. Cells are addressed by index because the recursion
// appends to m_cells, which can move them; for the same reason the box is copied.
void OctreeTriangleSelector::build(u32 cell, std::vector<u32>& triangles, u32 depth)
{
    const core::aabbox3df box = m_cells[cell].box;
    // The depth limit ends the splitting when triangles lie so close together that smaller cells
    // cannot separate them.
    if (triangles.size() <= m_minimalPolys || depth >= 12) {
        m_cells[cell].triangles = std::move(triangles);
        return;
    }
    core::vector3df edges[8];
    box.getEdges(edges);
    const core::vector3df middle = box.getCenter();
    std::vector<u32> kept;
    for (u32 octant = 0; octant < 8; ++octant) {
        core::aabbox3df child(middle);
        // The box between the centre and one corner is that corner's octant.
        child.addInternalPoint(edges[octant]);
        std::vector<u32> inside;
        std::vector<u32> rest;
        for (u32 t : triangles) {
            const core::aabbox3df tb = boxOf(m_world[t]);
            // Only a triangle that fits completely goes down. In a cell from 0 to 10, one spanning
            // x 4 to 6 crosses the middle and stays here, while one from 6 to 8 can move to a
            // child.
            if (tb.isFullInside(child))
                inside.push_back(t);
            else
                rest.push_back(t);
        }
        // The next octant sees only what is left, so a triangle ends up in exactly one cell and is
        // never reported twice.
        triangles.swap(rest);
        if (inside.empty())
            continue;
        const u32 index = static_cast<u32>(m_cells.size());
        m_cells.push_back(Cell{child, {}, {-1, -1, -1, -1, -1, -1, -1, -1}});
        m_cells[cell].children[octant] = static_cast<s32>(index);
        build(index, inside, depth + 1);
    }
    std::sort(triangles.begin(), triangles.end());
    m_cells[cell].triangles = std::move(triangles);
}

// False means the callback wants to stop and is passed up through all levels; a cell outside the
// box returns true, so its siblings are still searched.
bool OctreeTriangleSelector::visitCell(u32 cell, const core::aabbox3df& box, Visit visit, void* context) const
{
    const Cell& c = m_cells[cell];
    if (!c.box.intersectsWithBox(box))
        return true;
    for (u32 t : c.triangles)
        if (boxOf(m_world[t]).intersectsWithBox(box) && !visit(context, t))
            return false;
    for (s32 child : c.children)
        if (child >= 0 && !visitCell(static_cast<u32>(child), box, visit, context))
            return false;
    return true;
}

void OctreeTriangleSelector::visitCandidates(const core::aabbox3df& box, Visit visit, void* context) const
{
    if (!m_cells.empty())
        visitCell(0, box, visit, context);
}

bool OctreeTriangleSelector::visitRayCell(u32 cell, const core::line3df& ray, const core::aabbox3df& rayBox,
                                          Visit visit, void* context) const
{
    const Cell& c = m_cells[cell];
    // Grown a little: a flat cell (a level floor) is not missed by rounding. A zero-length
    // segment has no direction to test along: its box decides alone.
    const core::vector3df grow(0.001f, 0.001f, 0.001f);
    const core::aabbox3df box(c.box.MinEdge - grow, c.box.MaxEdge + grow);
    // The line test prunes what the box test cannot: a ray from (0,0,0) to (10,10,10) has a box
    // that covers the whole cube, yet it misses a cell at x 8 to 10, y and z 0 to 2.
    if (!box.intersectsWithBox(rayBox) || (ray.getLengthSQ() > 0.0f && !box.intersectsWithLine(ray)))
        return true;
    for (u32 t : c.triangles)
        if (boxOf(m_world[t]).intersectsWithBox(rayBox) && !visit(context, t))
            return false;
    for (s32 child : c.children)
        if (child >= 0 && !visitRayCell(static_cast<u32>(child), ray, rayBox, visit, context))
            return false;
    return true;
}

void OctreeTriangleSelector::visitRayCandidates(const core::line3df& ray, Visit visit, void* context) const
{
    if (!m_cells.empty())
        visitRayCell(0, ray, boxOfLine(ray), visit, context);
}

// ---- MetaTriangleSelector

MetaTriangleSelector::~MetaTriangleSelector() { removeAllTriangleSelectors(); }

void MetaTriangleSelector::addTriangleSelector(scene::ITriangleSelector* selector)
{
    if (!selector)
        return;
    selector->grab(); // dropped when removed
    m_selectors.push_back(selector);
}

// Removes one entry per call, so a selector added twice stays until it is removed twice. The entry
// is erased before drop(), which may destroy the selector.
bool MetaTriangleSelector::removeTriangleSelector(scene::ITriangleSelector* selector)
{
    auto it = std::find(m_selectors.begin(), m_selectors.end(), selector);
    if (it == m_selectors.end())
        return false;
    m_selectors.erase(it);
    selector->drop();
    return true;
}

void MetaTriangleSelector::removeAllTriangleSelectors()
{
    for (scene::ITriangleSelector* selector : m_selectors)
        selector->drop();
    m_selectors.clear();
}

s32 MetaTriangleSelector::getTriangleCount() const
{
    s32 total = 0;
    for (const scene::ITriangleSelector* selector : m_selectors)
        total += selector->getTriangleCount();
    return total;
}

void MetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                        const core::matrix4* transform) const
{
    s32 total = 0;
    for (const scene::ITriangleSelector* selector : m_selectors) {
        if (total >= arraySize)
            break;
        s32 count = 0;
        // Each selector writes behind the previous one: with room for 10 and 4 already written,
        // the next gets the array from entry 4 and a size of 6.
        selector->getTriangles(triangles + total, arraySize - total, count, transform);
        total += count;
    }
    outTriangleCount = total;
}

void MetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                        const core::aabbox3df& box, const core::matrix4* transform) const
{
    s32 total = 0;
    for (const scene::ITriangleSelector* selector : m_selectors) {
        if (total >= arraySize)
            break;
        s32 count = 0;
        selector->getTriangles(triangles + total, arraySize - total, count, box, transform);
        total += count;
    }
    outTriangleCount = total;
}

void MetaTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                        const core::line3df& line, const core::matrix4* transform) const
{
    s32 total = 0;
    for (const scene::ITriangleSelector* selector : m_selectors) {
        if (total >= arraySize)
            break;
        s32 count = 0;
        selector->getTriangles(triangles + total, arraySize - total, count, line, transform);
        total += count;
    }
    outTriangleCount = total;
}

// Indices run through the selectors in list order. With counts 4 and 3, index 5 is triangle 1 of
// the second selector, and index 7 gives null.
scene::ISceneNode* MetaTriangleSelector::getSceneNodeForTriangle(u32 triangleIndex) const
{
    for (const scene::ITriangleSelector* selector : m_selectors) {
        const u32 count = static_cast<u32>(selector->getTriangleCount());
        if (triangleIndex < count)
            return selector->getSceneNodeForTriangle(triangleIndex);
        triangleIndex -= count;
    }
    return nullptr;
}

scene::ITriangleSelector* MetaTriangleSelector::getSelector(u32 index)
{
    return index < m_selectors.size() ? m_selectors[index] : nullptr;
}

const scene::ITriangleSelector* MetaTriangleSelector::getSelector(u32 index) const
{
    return index < m_selectors.size() ? m_selectors[index] : nullptr;
}

void MetaTriangleSelector::getSourcedTriangles(SourcedTriangle* out, s32 arraySize, s32& outCount,
                                               const core::aabbox3df& box) const
{
    s32 total = 0;
    for (const scene::ITriangleSelector* selector : m_selectors) {
        if (total >= arraySize)
            break;
        s32 count = 0;
        if (const auto* ours = dynamic_cast<const SourcedTriangleSelector*>(selector)) {
            ours->getSourcedTriangles(out + total, arraySize - total, count, box);
        } else {
            // An engine selector: its triangles without a source, one at a time into place.
            std::vector<core::triangle3df> plain(static_cast<std::size_t>(arraySize - total));
            // An engine selector can only write plain triangles, so they go through a temporary
            // list as large as the room left.
            selector->getTriangles(plain.data(), arraySize - total, count, box);
            scene::ISceneNode* node = count > 0 ? selector->getSceneNodeForTriangle(0) : nullptr;
            for (s32 i = 0; i < count; ++i)
                out[total + i] = SourcedTriangle{plain[static_cast<std::size_t>(i)], {}, node};
        }
        total += count;
    }
    outCount = total;
}

IndexedTriangleSelector* createReceiverSelector(const scene::IMesh* mesh, scene::ISceneNode* node)
{
    u32 triangles = 0;
    if (mesh)
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            if (const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b))
                triangles += buffer->getIndexCount() / 3;
    // Up to 512 triangles a plain scan is used, from 513 on the octree. A null mesh counts as 0
    // and gives an empty selector. The caller owns the returned object.
    if (triangles > 512)
        return new OctreeTriangleSelector(mesh, node);
    return new IndexedTriangleSelector(mesh, node);
}
