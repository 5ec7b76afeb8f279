#include "platform/physics/PxMeshes.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace px {

PxConvexMesh::PxConvexMesh(std::vector<PxVec3> vertices)
    : PxRefCounted(PxConcreteType::eCONVEX_MESH), vertices_(std::move(vertices)) {
    for (const PxVec3& v : vertices_) bounds_.include(v);
}

PxTriangleMesh::PxTriangleMesh(std::vector<PxVec3> vertices, std::vector<PxU32> indices, std::vector<PxU16> materials)
    : PxRefCounted(PxConcreteType::eTRIANGLE_MESH), vertices_(std::move(vertices)), indices_(std::move(indices)),
      materials_(std::move(materials)) {
    for (const PxVec3& v : vertices_) bounds_.include(v);
    btIndexedMesh part;
    part.m_numTriangles = int(indices_.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
    part.m_triangleIndexStride = 3 * sizeof(PxU32);
    part.m_numVertices = int(vertices_.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    arrays_ = std::make_unique<btTriangleIndexVertexArray>();
    arrays_->addIndexedMesh(part, PHY_INTEGER);
    bvh_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true, true);
}

PxTriangleMesh::~PxTriangleMesh() = default;

PxU16 PxTriangleMesh::getTriangleMaterialIndex(PxU32 triangleIndex) const {
    return triangleIndex < materials_.size() ? materials_[triangleIndex] : PxU16(0xffff);
}

PxHeightField::PxHeightField(PxU32 rows, PxU32 columns, std::vector<PxHeightFieldSample> samples)
    : PxRefCounted(PxConcreteType::eHEIGHTFIELD), rows_(rows), columns_(columns), samples_(std::move(samples)) {
    if (!samples_.empty()) {
        auto [mn, mx] = std::minmax_element(samples_.begin(), samples_.end(),
                                            [](const auto& a, const auto& b) { return a.height < b.height; });
        minHeight_ = mn->height;
        maxHeight_ = mx->height;
    }
}

PxReal PxHeightField::getHeight(PxReal row, PxReal column) const {
    // NaN reads as 0, so that the conversions to cell indices below stay on the grid.
    const PxReal r = std::isnan(row) ? 0.0f : std::clamp(row, 0.0f, PxReal(rows_ - 1));
    const PxReal c = std::isnan(column) ? 0.0f : std::clamp(column, 0.0f, PxReal(columns_ - 1));
    const PxU32 r0 = std::min(PxU32(r), rows_ - 2), c0 = std::min(PxU32(c), columns_ - 2);
    const PxReal fr = r - r0, fc = c - c0;
    const PxReal h00 = getSample(r0, c0).height, h10 = getSample(r0 + 1, c0).height;
    const PxReal h01 = getSample(r0, c0 + 1).height, h11 = getSample(r0 + 1, c0 + 1).height;
    return (h00 * (1 - fr) + h10 * fr) * (1 - fc) + (h01 * (1 - fr) + h11 * fr) * fc;
}

} // namespace px
