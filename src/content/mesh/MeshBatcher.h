#pragma once

#include <IMesh.h>
#include <SMaterial.h>
#include <matrix4.h>

#include <vector>

namespace irr::scene {
class IMeshBuffer;
}

// Merges many placed copies of mesh buffers into one buffer per material and vertex type (up to
// the 16-bit index limit), so that they draw in few calls. Sources are added with their
// transforms, then finalize copies them, transformed, into the destination buffers and lets go
// of the sources; from then on the batcher is a plain mesh. Main thread.
class MeshBatcher : public irr::scene::IMesh
{
public:
    // A destination takes a further source only while it stays below these totals.
    static constexpr irr::u32 kMaxVertices = 0x10000;
    static constexpr irr::u32 kMaxIndices = 0x30000;

    MeshBatcher() = default;
    ~MeshBatcher() override;
    MeshBatcher(const MeshBatcher&) = delete;
    MeshBatcher& operator=(const MeshBatcher&) = delete;

    // The new instance's index; -1 for a null source, a finalized batcher, a vertex type
    // other than standard, two coordinates and tangents, 32-bit source indices, or a source
    // with more vertices than 16-bit indices reach (logged: it would wrap into wrong triangles).
    irr::s32 addMeshBuffer(irr::scene::IMeshBuffer* source, const irr::core::matrix4& transform);
    void finalize();

    irr::u32 getMeshBufferCount() const override { return static_cast<irr::u32>(m_destinations.size()); }
    irr::scene::IMeshBuffer* getMeshBuffer(irr::u32 index) const override;
    // Always null: callers look destinations up by index.
    irr::scene::IMeshBuffer* getMeshBuffer(const irr::video::SMaterial&) const override { return nullptr; }
    const irr::core::aabbox3df& getBoundingBox() const override { return m_box; }
    void setBoundingBox(const irr::core::aabbox3df& box) override { m_box = box; }
    void setMaterialFlag(irr::video::E_MATERIAL_FLAG flag, bool value) override;
    void setHardwareMappingHint(irr::scene::E_HARDWARE_MAPPING hint,
                                irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;
    void setDirty(irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;

    bool isFinalized() const { return m_finalized; }
    irr::u32 getSourceCount() const { return static_cast<irr::u32>(m_sources.size()); }

private:
    struct Instance
    {
        irr::scene::IMeshBuffer* source;
        irr::u32 destination;
        irr::u32 firstVertex, vertexCount;
        irr::u32 firstIndex, indexCount;
        irr::core::matrix4 transform;
    };
    struct Key
    {
        irr::video::SMaterial material;
        irr::u32 vertexType;
        irr::u32 destination;
    };
    struct Destination
    {
        irr::scene::IMeshBuffer* buffer; // owned
        irr::u32 vertexType;
        irr::u32 vertexTotal;
        irr::u32 indexTotal;
        bool rebuild;
    };

    void rebuild();
    void copyInstance(const Instance& instance);

    std::vector<irr::scene::IMeshBuffer*> m_sources; // each grabbed once until finalize
    std::vector<Instance> m_instances;
    std::vector<Key> m_keys;
    std::vector<Destination> m_destinations;
    irr::core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
    bool m_finalized = false;
};
