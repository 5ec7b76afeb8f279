// Building one decal's mesh: the receivers' triangles in the box that face the decal, in a
// unit decal space where the texture is a planar projection along the decal normal, welded,
// lifted off the surface and placed on the box's centre.

#include "physics/PhysicsObject.h"
#include "visuals/DecalManager.h"

#include <IMeshBuffer.h>
#include <S3DVertex.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory_resource>

using namespace irr;

namespace {

constexpr f32 WeldTolerance = 0.000001f;

// Positions ordered with the engine's tolerance, so corners within it weld.
struct PositionLess
{
    bool operator()(const core::vector3df& a, const core::vector3df& b) const
    {
        if (!core::equals(a.X, b.X, WeldTolerance))
            return a.X < b.X;
        if (!core::equals(a.Y, b.Y, WeldTolerance))
            return a.Y < b.Y;
        return !core::equals(a.Z, b.Z, WeldTolerance) && a.Z < b.Z;
    }
};

core::vector3df unitNormal(const core::triangle3df& t)
{
    core::vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    if (n.getLengthSQ() > 0.0f)
        n.normalize();
    return n;
}

bool finite(const core::vector3df& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

bool inUnit(const core::vector3df& p) { return p.X >= 0 && p.X <= 1 && p.Y >= 0 && p.Y <= 1 && p.Z >= 0 && p.Z <= 1; }

// All three corners beyond the same face of [0,1]^3.
bool outsideOneFace(const core::vector3df (&c)[3])
{
    auto all = [&](auto test) { return test(c[0]) && test(c[1]) && test(c[2]); };
    return all([](const core::vector3df& p) { return p.X > 1; })
           || all([](const core::vector3df& p) { return p.Y > 1; })
           || all([](const core::vector3df& p) { return p.Z > 1; })
           || all([](const core::vector3df& p) { return p.X < 0; })
           || all([](const core::vector3df& p) { return p.Y < 0; })
           || all([](const core::vector3df& p) { return p.Z < 0; });
}

// The source vertex's binormal Y and Z (0 and 1 without tangent vertices to read).
void sourceBinormal(const TriangleSource& source, f32& y, f32& z)
{
    y = 0.0f;
    z = 1.0f;
    scene::IMeshBuffer* buffer = source.buffer;
    if (!buffer || buffer->getVertexType() != video::EVT_TANGENTS || source.firstIndex >= buffer->getIndexCount())
        return;
    const u32 index = buffer->getIndexType() == video::EIT_32BIT
                          ? reinterpret_cast<const u32*>(buffer->getIndices())[source.firstIndex]
                          : buffer->getIndices()[source.firstIndex];
    if (index >= buffer->getVertexCount())
        return;
    const video::S3DVertexTangents& v = static_cast<const video::S3DVertexTangents*>(buffer->getVertices())[index];
    y = v.Binormal.Y;
    z = v.Binormal.Z;
}

// Push-out scratch, kept between decals (main thread only).
std::vector<u32> g_order;
std::vector<u8> g_marked;
std::vector<u32> g_group;
std::vector<u32> g_rank;
std::vector<f32> g_sortedX;

template <typename Vertex>
void pushOut(core::array<Vertex>& vertices)
{
    const u32 count = vertices.size();
    g_order.resize(count);
    g_marked.assign(count, 0);
    for (u32 i = 0; i < count; ++i)
        g_order[i] = i;
    // Sorted by x, a vertex's equals lie in one run: each group costs its run, not all pairs.
    std::sort(g_order.begin(), g_order.end(), [&](u32 a, u32 b) { return vertices[a].Pos.X < vertices[b].Pos.X; });
    std::vector<u32>& rank = g_rank;
    rank.resize(count);
    g_sortedX.resize(count);
    for (u32 k = 0; k < count; ++k) {
        rank[g_order[k]] = k;
        // The run is bounded by the x each vertex had before any group moved: a lifted vertex
        // inside the run must not end the search early.
        g_sortedX[k] = vertices[g_order[k]].Pos.X;
    }
    for (u32 i = 0; i < count; ++i) {
        if (g_marked[i])
            continue;
        const core::vector3df p = vertices[i].Pos;
        g_group.clear();
        g_group.push_back(i);
        g_marked[i] = 1;
        const u32 at = rank[i];
        auto consider = [&](u32 j) {
            if (j > i && !g_marked[j] && core::equals(vertices[j].Pos.Y, p.Y, WeldTolerance)
                && core::equals(vertices[j].Pos.Z, p.Z, WeldTolerance)) {
                g_marked[j] = 1;
                g_group.push_back(j);
            }
        };
        for (u32 k = at + 1; k < count && g_sortedX[k] - p.X <= WeldTolerance; ++k)
            consider(g_order[k]);
        for (u32 k = at; k-- > 0 && p.X - g_sortedX[k] <= WeldTolerance;)
            consider(g_order[k]);
        core::vector3df sum;
        for (u32 j : g_group)
            sum += vertices[j].Normal;
        const core::vector3df lift = sum / static_cast<f32>(g_group.size() + 1) * 0.01f;
        for (u32 j : g_group)
            vertices[j].Pos += lift;
    }
}

template <typename Buffer>
void finishBuffer(Buffer* buffer, const core::matrix4& ti, const core::matrix4& placement)
{
    for (u32 i = 0; i < buffer->Vertices.size(); ++i)
        ti.transformVect(buffer->Vertices[i].Pos);
    pushOut(buffer->Vertices);
    // Onto the box centred on the origin; normals take the placement's scale, unnormalised,
    // as a batched copy of the buffer would.
    for (u32 i = 0; i < buffer->Vertices.size(); ++i) {
        placement.transformVect(buffer->Vertices[i].Pos);
        placement.rotateVect(buffer->Vertices[i].Normal);
    }
    if (buffer->Vertices.empty())
        buffer->setBoundingBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
    else
        buffer->recalculateBoundingBox();
    buffer->setDirty();
}

// The buffer of a mesh handed back for reuse when it is a decal mesh of that vertex type that
// nothing else holds: emptied, its storage kept. Null otherwise.
template <typename Buffer>
Buffer* reusableBuffer(scene::IMesh* mesh, video::E_VERTEX_TYPE type)
{
    auto* own = dynamic_cast<scene::SMesh*>(mesh);
    if (!own || own->getReferenceCount() != 1 || own->getMeshBufferCount() != 1)
        return nullptr;
    scene::IMeshBuffer* buffer = own->getMeshBuffer(0);
    if (buffer->getVertexType() != type || buffer->getReferenceCount() != 1)
        return nullptr;
    auto* typed = static_cast<Buffer*>(buffer);
    typed->Vertices.set_used(0);
    typed->Indices.set_used(0);
    return typed;
}

} // namespace

void DecalManager::liftOffSurface(core::array<video::S3DVertex>& vertices) { pushOut(vertices); }

scene::IMesh* DecalManager::buildDecalMesh(const core::aabbox3df& box, const core::vector3df& normal,
                                           const core::matrix4& textureSpace, u32 color, bool upFacingOnly,
                                           scene::IMesh* reuse)
{
    // 1. Gather, sub-selector by sub-selector, noting wind receivers.
    m_gather.resize(MaxGatheredTriangles);
    m_owners.assign(MaxGatheredTriangles, nullptr);
    bool wind = false;
    s32 gathered = 0;
    if (m_active) {
        for (u32 s = 0; s < m_active->getSelectorCount() && gathered < s32(MaxGatheredTriangles); ++s) {
            scene::ITriangleSelector* selector = m_active->getSelector(s);
            const s32 room = s32(MaxGatheredTriangles) - gathered;
            s32 count = 0;
            SceneObject* owner = nullptr;
            if (auto* ours = dynamic_cast<IndexedTriangleSelector*>(selector)) {
                ours->getSourcedTriangles(&m_gather[size_t(gathered)], room, count, box);
                owner = ours->getOwner();
            } else {
                MetaTriangleSelector single;
                single.addTriangleSelector(selector);
                single.getSourcedTriangles(&m_gather[size_t(gathered)], room, count, box);
                if (count > 0 && m_gather[size_t(gathered)].node)
                    owner = isSceneObjectType(m_gather[size_t(gathered)].node->getParent());
            }
            if (!upFacingOnly && count > 0 && owner && isTypeDerived(owner->getTypeId(), SOT_PHYSICS)) {
                auto* object = static_cast<PhysicsObject*>(owner);
                if (object->getMaterialOverride() == MO_WIND) {
                    std::fill_n(m_owners.begin() + gathered, count, object);
                    wind = true;
                }
            }
            gathered += count;
        }
    }
    const bool tangents = wind && !upFacingOnly;

    // 2. The box into [0,1]^3 and back; the texture space and its inverse.
    const core::vector3df extent = box.MaxEdge - box.MinEdge;
    core::matrix4 translate, scale;
    translate.setTranslation(-box.MinEdge);
    scale.setScale(core::vector3df(1.0f / extent.X, 1.0f / extent.Y, 1.0f / extent.Z));
    const core::matrix4 u = scale * translate;
    core::matrix4 ui;
    u.getInverse(ui);
    core::matrix4 ti;
    if (!textureSpace.getInverse(ti))
        ti.makeIdentity();

    // The table's nodes come from the manager's pool: a steady stream of decals allocates none.
    std::pmr::map<core::vector3df, u32, PositionLess> table(&m_weldMemory);
    scene::SMeshBuffer* standard = nullptr;
    scene::SMeshBufferTangents* tangent = nullptr;
    if (tangents)
        tangent = reusableBuffer<scene::SMeshBufferTangents>(reuse, video::EVT_TANGENTS);
    else
        standard = reusableBuffer<scene::SMeshBuffer>(reuse, video::EVT_STANDARD);
    auto* mesh = standard || tangent ? static_cast<scene::SMesh*>(reuse) : nullptr;
    if (!mesh) {
        if (reuse)
            reuse->drop();
        if (tangents)
            tangent = new scene::SMeshBufferTangents;
        else
            standard = new scene::SMeshBuffer;
        mesh = new scene::SMesh;
        mesh->addMeshBuffer(standard ? static_cast<scene::IMeshBuffer*>(standard) : tangent);
        (standard ? static_cast<scene::IMeshBuffer*>(standard) : tangent)->drop(); // the mesh holds it
    }
    u32 vertexCount = 0;

    // 3. Keep, map, test and weld each triangle.
    for (s32 i = 0; i < gathered; ++i) {
        const SourcedTriangle& record = m_gather[size_t(i)];
        const core::vector3df n = unitNormal(record.triangle);
        // Written so that a broken receiver triangle (a corner not finite) is dropped here too.
        if (!(n.dotProduct(normal) >= 0.3f))
            continue;
        core::vector3df c[3] = {record.triangle.pointA, record.triangle.pointB, record.triangle.pointC};
        for (core::vector3df& p : c) {
            u.transformVect(p);
            textureSpace.transformVect(p);
        }
        if (!(finite(c[0]) && finite(c[1]) && finite(c[2])))
            continue; // out of float range in decal space: nothing to lay, and the weld's order needs numbers
        if (!(inUnit(c[0]) && inUnit(c[1]) && inUnit(c[2])) && outsideOneFace(c))
            continue;
        if (upFacingOnly && unitNormal(core::triangle3df(c[0], c[1], c[2])).Y < 0.5f)
            continue;
        PhysicsObject* owner = m_owners[size_t(i)];
        for (const core::vector3df& p : c) {
            auto found = table.find(p);
            u32 index;
            if (found != table.end()) {
                index = found->second;
            } else {
                index = vertexCount++;
                table.emplace(p, index);
                const core::vector2df uv(p.X, 1.0f - p.Z);
                if (standard) {
                    standard->Vertices.push_back(video::S3DVertex(p, n, video::SColor(color), uv));
                } else {
                    video::S3DVertexTangents v(p, n, video::SColor(color), uv);
                    if (owner) {
                        v.Tangent = owner->getAbsolutePosition();
                        core::vector3df world = p;
                        ti.transformVect(world);
                        ui.transformVect(world);
                        core::matrix4 inverse;
                        if (!owner->getAbsoluteTransformation().getInverse(inverse))
                            for (int k = 0; k < 16; ++k)
                                inverse[k] = 0.0f;
                        inverse.transformVect(world);
                        const core::aabbox3df& bounds = owner->getBoundingBox();
                        const f32 height = bounds.MaxEdge.Y - bounds.MinEdge.Y;
                        v.Binormal.X = height > 0.0f ? (world.Y - std::min(0.0f, bounds.MinEdge.Y)) / height : 0.0f;
                        sourceBinormal(record.source, v.Binormal.Y, v.Binormal.Z);
                    } else {
                        v.Tangent.set(0, 0, 0);
                        v.Binormal.set(0, 0, 1);
                    }
                    tangent->Vertices.push_back(v);
                }
            }
            if (standard)
                standard->Indices.push_back(static_cast<u16>(index));
            else
                tangent->Indices.push_back(static_cast<u16>(index));
        }
    }

    // 7-9. Back to unit-box space, lifted off the surface, and placed on the box's centre.
    core::matrix4 placement = ui;
    placement.setTranslation(-(box.MaxEdge - box.MinEdge) * 0.5f);
    if (standard)
        finishBuffer(standard, ti, placement);
    else
        finishBuffer(tangent, ti, placement);
    mesh->recalculateBoundingBox();
    return mesh;
}
