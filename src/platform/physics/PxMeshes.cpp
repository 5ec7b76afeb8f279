/*
 * Turns vertex, index and height data into the form that collision code reads. Constructors take
 * over the arrays and derive bounds or height limits once, so later queries only read them. The
 * triangle mesh also builds a Bullet tree over its own arrays, and the height field blends samples
 * on demand.
 */
#include "platform/physics/PxMeshes.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace px {

PxConvexMesh::PxConvexMesh(std::vector<PxVec3> vertices)
    : PxRefCounted(PxConcreteType::eCONVEX_MESH), m_vertices(std::move(vertices))
{
    for (const PxVec3& v : m_vertices)
        m_bounds.include(v);
}

PxTriangleMesh::PxTriangleMesh(std::vector<PxVec3> vertices, std::vector<PxU32> indices, std::vector<PxU16> materials)
    : PxRefCounted(PxConcreteType::eTRIANGLE_MESH), m_vertices(std::move(vertices)), m_indices(std::move(indices)),
      m_materials(std::move(materials))
{
    for (const PxVec3& v : m_vertices)
        m_bounds.include(v);
    // Bullet keeps these pointers instead of copying the data, so m_vertices and m_indices must
    // not be resized or reassigned while the tree exists.
    btIndexedMesh part;
    part.m_numTriangles = int(m_indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_indices.data());
    part.m_triangleIndexStride = 3 * sizeof(PxU32);
    part.m_numVertices = int(m_vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_vertices.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_arrays = std::make_unique<btTriangleIndexVertexArray>();
    m_arrays->addIndexedMesh(part, PHY_INTEGER);
    m_bvh = std::make_unique<btBvhTriangleMeshShape>(m_arrays.get(), true, true);
}

// Defined here because the header only forward-declares the Bullet types, which unique_ptr must
// see complete to delete. m_bvh, declared last, goes before the m_arrays it reads.
PxTriangleMesh::~PxTriangleMesh() = default;

PxU16 PxTriangleMesh::getTriangleMaterialIndex(PxU32 triangleIndex) const
{
    return triangleIndex < m_materials.size() ? m_materials[triangleIndex] : PxU16(0xffff);
}

PxHeightField::PxHeightField(PxU32 rows, PxU32 columns, std::vector<PxHeightFieldSample> samples)
    : PxRefCounted(PxConcreteType::eHEIGHTFIELD), m_rows(rows), m_columns(columns), m_samples(std::move(samples))
{
    if (!m_samples.empty()) {
        auto [mn, mx] = std::minmax_element(m_samples.begin(), m_samples.end(),
                                            [](const auto& a, const auto& b) { return a.height < b.height; });
        m_minHeight = mn->height;
        m_maxHeight = mx->height;
    }
}

PxReal PxHeightField::getHeight(PxReal row, PxReal column) const
{
    // NaN reads as 0, so that the conversions to cell indices below stay on the grid.
    const PxReal r = std::isnan(row) ? 0.0f : std::clamp(row, 0.0f, PxReal(m_rows - 1));
    const PxReal c = std::isnan(column) ? 0.0f : std::clamp(column, 0.0f, PxReal(m_columns - 1));
    // Needs at least two rows and columns. The cell start stops one short of the last sample: with
    // 4 rows, row 3 gives r0 = 2 and fr = 1, so r0 + 1 stays on the grid.
    const PxU32 r0 = std::min(PxU32(r), m_rows - 2), c0 = std::min(PxU32(c), m_columns - 2);
    const PxReal fr = r - r0, fc = c - c0;
    const PxReal h00 = getSample(r0, c0).height, h10 = getSample(r0 + 1, c0).height;
    const PxReal h01 = getSample(r0, c0 + 1).height, h11 = getSample(r0 + 1, c0 + 1).height;
    return (h00 * (1 - fr) + h10 * fr) * (1 - fc) + (h01 * (1 - fr) + h11 * fr) * fc;
}

} // namespace px
