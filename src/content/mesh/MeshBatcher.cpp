/*
 * Merges placed mesh buffers in two phases. Adding a buffer is bookkeeping only: it picks a
 * destination with the same material and vertex type, reserves a vertex and index range there and
 * records the instance. Finalizing sizes the destinations, copies each instance into its range and
 * computes the boxes. Because the ranges are fixed when a source is added, a source must keep its
 * vertex and index counts until then.
 */
#include "content/mesh/MeshBatcher.h"

#include "core/log/Log.h"

#include <CMeshBuffer.h>
#include <IMeshBuffer.h>

#include <algorithm>

using namespace irr;

namespace {

// The new buffer carries one reference, which its Destination takes over. The type chosen here is
// the one the casts in resizeVertices and copyVertices rely on.
scene::IMeshBuffer* makeBuffer(u32 vertexType)
{
    switch (vertexType) {
    case video::EVT_2TCOORDS: return new scene::CMeshBuffer<video::S3DVertex2TCoords>;
    case video::EVT_TANGENTS: return new scene::CMeshBuffer<video::S3DVertexTangents>;
    default: return new scene::CMeshBuffer<video::S3DVertex>;
    }
}

template <typename Vertex>
void resizeVertices(scene::IMeshBuffer* buffer, u32 vertices, u32 indices)
{
    // Unchecked cast: Vertex must match the type makeBuffer was given. set_used only sets the
    // counts; copyInstance fills in the contents.
    auto* b = static_cast<scene::CMeshBuffer<Vertex>*>(buffer);
    b->Vertices.set_used(vertices);
    b->Indices.set_used(indices);
}

template <typename Vertex>
void copyVertices(const scene::IMeshBuffer* source, scene::IMeshBuffer* target, u32 first, const core::matrix4& m)
{
    const auto* from = static_cast<const Vertex*>(source->getVertices());
    auto* to = static_cast<Vertex*>(target->getVertices()) + first;
    for (u32 k = 0; k < source->getVertexCount(); ++k) {
        // The whole vertex is copied first, so colour and texture coordinates carry over before
        // position and normal are transformed in place.
        to[k] = from[k];
        m.transformVect(to[k].Pos);
        m.rotateVect(to[k].Normal); // directions ignore the translation; not renormalized
    }
}

} // namespace

MeshBatcher::~MeshBatcher()
{
    for (Destination& destination : m_destinations)
        destination.buffer->drop();
    // Empty after finalize, which has already dropped the sources.
    for (scene::IMeshBuffer* source : m_sources)
        source->drop();
}

s32 MeshBatcher::addMeshBuffer(scene::IMeshBuffer* source, const core::matrix4& transform)
{
    if (!source || m_finalized)
        return -1;
    const u32 type = source->getVertexType();
    const u32 nv = source->getVertexCount();
    const u32 ni = source->getIndexCount();
    // The engine numbers its vertex types standard, two coordinates, tangents, so this comparison
    // refuses whatever lies beyond the three that makeBuffer knows.
    if (type > video::EVT_TANGENTS || source->getIndexType() != video::EIT_16BIT)
        return -1;
    // Exactly 65536 vertices still pass, since their highest index is 65535, but such a source
    // fails the strict test below and gets a destination of its own.
    if (nv > kMaxVertices) {
        logFormat("Warning: MeshBatcher refuses a buffer of %u vertices; 16-bit indices reach %u", nv, kMaxVertices);
        return -1;
    }
    const video::SMaterial& material = source->getMaterial();
    s32 chosen = -1;
    // First fit in order of creation. Several keys can share a material and type once an earlier
    // destination has no room left.
    for (const Key& key : m_keys) {
        if (key.vertexType != type || !(key.material == material))
            continue;
        Destination& d = m_destinations[key.destination];
        // Both limits are strict: 40000 + 25535 vertices still fit, 40000 + 25536 open a new
        // destination. A source that opens a destination is not held to the index limit.
        if (d.indexTotal + ni < kMaxIndices && d.vertexTotal + nv < kMaxVertices) {
            d.indexTotal += ni;
            d.vertexTotal += nv;
            chosen = static_cast<s32>(key.destination);
            break;
        }
    }
    if (chosen < 0) {
        scene::IMeshBuffer* buffer = makeBuffer(type);
        buffer->getMaterial() = material;
        chosen = static_cast<s32>(m_destinations.size());
        m_keys.push_back({material, type, static_cast<u32>(chosen)});
        m_destinations.push_back({buffer, type, nv, ni, true});
    }
    // Taken only now, because the push_back above may move the elements of m_destinations.
    const Destination& d = m_destinations[static_cast<u32>(chosen)];
    // The totals already include this source, so subtracting its own counts gives the start of its
    // range: a total of 124 after adding 24 vertices means it starts at 100.
    m_instances.push_back({source, static_cast<u32>(chosen), d.vertexTotal - nv, nv, d.indexTotal - ni, ni, transform});
    // A source placed many times is grabbed once, to match the single drop per entry of m_sources.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) {
        source->grab(); // dropped at finalize, or with the batcher
        m_sources.push_back(source);
    }
    return static_cast<s32>(m_instances.size()) - 1;
}

void MeshBatcher::finalize()
{
    // Must come before the drops, since it reads the sources. On a second call the counts already
    // match, so nothing is copied and the source pointers left in m_instances are not read.
    rebuild();
    for (scene::IMeshBuffer* source : m_sources)
        source->drop();
    m_sources.clear();
    m_finalized = true;
}

void MeshBatcher::rebuild()
{
    for (Destination& d : m_destinations) {
        // New destinations start out flagged; an older one is flagged again when its totals have
        // grown since its last rebuild.
        if (d.buffer->getIndexCount() != d.indexTotal || d.buffer->getVertexCount() != d.vertexTotal) {
            d.rebuild = true;
            if (d.vertexType == video::EVT_2TCOORDS)
                resizeVertices<video::S3DVertex2TCoords>(d.buffer, d.vertexTotal, d.indexTotal);
            else if (d.vertexType == video::EVT_TANGENTS)
                resizeVertices<video::S3DVertexTangents>(d.buffer, d.vertexTotal, d.indexTotal);
            else
                resizeVertices<video::S3DVertex>(d.buffer, d.vertexTotal, d.indexTotal);
        }
    }
    for (const Instance& instance : m_instances)
        if (m_destinations[instance.destination].rebuild)
            copyInstance(instance);
    for (Destination& d : m_destinations) {
        // Reads the vertices just copied, so it has to follow the instance loop.
        if (d.rebuild)
            d.buffer->recalculateBoundingBox();
        d.rebuild = false;
    }
    if (m_destinations.empty()) {
        // Without destinations there is no first box to start from, so the box collapses to the
        // origin.
        m_box.reset(0, 0, 0);
        return;
    }
    // Starts from a real box; growing the old m_box would keep the origin or an outdated extent
    // inside it.
    m_box = m_destinations[0].buffer->getBoundingBox();
    for (const Destination& d : m_destinations)
        m_box.addInternalBox(d.buffer->getBoundingBox());
}

// Writes only the range reserved for this instance, so the order of the instances does not matter.
void MeshBatcher::copyInstance(const Instance& instance)
{
    scene::IMeshBuffer* target = m_destinations[instance.destination].buffer;
    const u16* from = instance.source->getIndices();
    u16* to = target->getIndices() + instance.firstIndex;
    // Every destination stays within 16-bit reach, so first vertex + index never wraps.
    for (u32 k = 0; k < instance.indexCount; ++k)
        to[k] = static_cast<u16>(from[k] + instance.firstVertex);
    switch (m_destinations[instance.destination].vertexType) {
    case video::EVT_2TCOORDS:
        copyVertices<video::S3DVertex2TCoords>(instance.source, target, instance.firstVertex, instance.transform);
        break;
    case video::EVT_TANGENTS:
        copyVertices<video::S3DVertexTangents>(instance.source, target, instance.firstVertex, instance.transform);
        break;
    default: copyVertices<video::S3DVertex>(instance.source, target, instance.firstVertex, instance.transform); break;
    }
}

scene::IMeshBuffer* MeshBatcher::getMeshBuffer(u32 index) const
{
    return index < m_destinations.size() ? m_destinations[index].buffer : nullptr;
}

// Changes the buffers' materials but not the copies in m_keys, so sources added later are still
// matched against the material as it was first added.
void MeshBatcher::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool value)
{
    for (Destination& d : m_destinations)
        d.buffer->getMaterial().setFlag(flag, value);
}

void MeshBatcher::setHardwareMappingHint(scene::E_HARDWARE_MAPPING hint, scene::E_BUFFER_TYPE buffer)
{
    for (Destination& d : m_destinations)
        d.buffer->setHardwareMappingHint(hint, buffer);
}

void MeshBatcher::setDirty(scene::E_BUFFER_TYPE buffer)
{
    for (Destination& d : m_destinations)
        d.buffer->setDirty(buffer);
}
