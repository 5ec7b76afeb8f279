#pragma once
// Cooked collision meshes: convex hulls, triangle meshes with per-triangle material
// indices, and height fields. Each is shared by the shapes that use it.
#include "platform/physics/PxBase.h"

#include <memory>
#include <vector>

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace px {

class PxConvexMesh : public PxRefCounted
{
public:
    explicit PxConvexMesh(std::vector<PxVec3> vertices);
    PxU32 getNbVertices() const { return PxU32(m_vertices.size()); }
    const PxVec3* getVertices() const { return m_vertices.data(); }
    const PxBounds3& getLocalBounds() const { return m_bounds; }

private:
    std::vector<PxVec3> m_vertices;
    PxBounds3 m_bounds;
};

class PxTriangleMesh : public PxRefCounted
{
public:
    PxTriangleMesh(std::vector<PxVec3> vertices, std::vector<PxU32> indices, std::vector<PxU16> materials);
    ~PxTriangleMesh() override;
    PxU32 getNbVertices() const { return PxU32(m_vertices.size()); }
    const PxVec3* getVertices() const { return m_vertices.data(); }
    PxU32 getNbTriangles() const { return PxU32(m_indices.size() / 3); }
    const PxU32* getTriangles() const { return m_indices.data(); }
    // 0xffff when the mesh has no per-triangle materials or the index is out of range.
    PxU16 getTriangleMaterialIndex(PxU32 triangleIndex) const;
    // Kept from creation: every geometry check reads it.
    const PxBounds3& getLocalBounds() const { return m_bounds; }
    // The unscaled collision tree, shared by every shape of this mesh.
    btBvhTriangleMeshShape* bvhShape() const { return m_bvh.get(); }

private:
    std::vector<PxVec3> m_vertices;
    std::vector<PxU32> m_indices;
    std::vector<PxU16> m_materials;
    PxBounds3 m_bounds;
    std::unique_ptr<btTriangleIndexVertexArray> m_arrays;
    std::unique_ptr<btBvhTriangleMeshShape> m_bvh;
};

struct PxHeightFieldSample
{
    PxI16 height = 0;
    // Low 7 bits: material index; top bit: tessellation flag.
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};

static_assert(sizeof(PxHeightFieldSample) == 4, "the cooked form stores samples as they lie in memory");

// 8192 x 8192 samples: a field far larger than any level, whose samples and their copy in each
// shape still fit in memory.
constexpr std::size_t PX_MAX_HEIGHTFIELD_SAMPLES = std::size_t(1) << 26;

struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxTypedStridedData samples;
    bool isValid() const
    {
        return nbRows >= 2 && nbColumns >= 2 && std::size_t(nbRows) * nbColumns <= PX_MAX_HEIGHTFIELD_SAMPLES
               && samples.data && samples.stride >= sizeof(PxHeightFieldSample);
    }
};

class PxHeightField : public PxRefCounted
{
public:
    PxHeightField(PxU32 rows, PxU32 columns, std::vector<PxHeightFieldSample> samples);
    PxU32 getNbRows() const { return m_rows; }
    PxU32 getNbColumns() const { return m_columns; }
    PxReal getHeight(PxReal row, PxReal column) const;
    const PxHeightFieldSample& getSample(PxU32 row, PxU32 column) const { return m_samples[row * m_columns + column]; }
    PxI16 getMinHeight() const { return m_minHeight; }
    PxI16 getMaxHeight() const { return m_maxHeight; }

private:
    PxU32 m_rows, m_columns;
    std::vector<PxHeightFieldSample> m_samples;
    PxI16 m_minHeight = 0, m_maxHeight = 0;
};

} // namespace px
