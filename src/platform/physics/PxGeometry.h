#pragma once
// Collision geometry. Capsules lie along their local X axis; planes are the half space
// x <= 0 of their pose (normal +X); height fields lie in the XZ plane with rows along X.
#include "platform/physics/PxMath.h"

namespace px {

class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;

struct PxGeometryType {
    enum Enum { eSPHERE, ePLANE, eCAPSULE, eBOX, eCONVEXMESH, eTRIANGLEMESH, eHEIGHTFIELD, eGEOMETRY_COUNT, eINVALID = -1 };
};

class PxGeometry {
public:
    PxGeometryType::Enum getType() const { return type_; }

protected:
    explicit PxGeometry(PxGeometryType::Enum t) : type_(t) {}
    PxGeometryType::Enum type_;
};

class PxSphereGeometry : public PxGeometry {
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0; }
    PxReal radius = 0;
};

class PxBoxGeometry : public PxGeometry {
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    explicit PxBoxGeometry(const PxVec3& h) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    bool isValid() const { return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0; }
    PxVec3 halfExtents;
};

class PxCapsuleGeometry : public PxGeometry {
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const { return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0 && halfHeight >= 0; }
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

class PxPlaneGeometry : public PxGeometry {
public:
    PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
    bool isValid() const { return true; }
};

// Scale of a mesh along its own axes.
struct PxMeshScale {
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal s) : scale(s) {}
    explicit PxMeshScale(const PxVec3& s) : scale(s) {}
    bool isIdentity() const { return scale == PxVec3(1); }
    PxVec3 scale{1, 1, 1};
};

class PxConvexMeshGeometry : public PxGeometry {
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh) {}
    bool isValid() const { return convexMesh && scale.scale.isFinite() && scale.scale.minElement() > 0; }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry {
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh) {}
    bool isValid() const { return triangleMesh && scale.scale.isFinite() && scale.scale.minElement() > 0; }
    PxMeshScale scale;
    PxTriangleMesh* triangleMesh = nullptr;
};

class PxHeightFieldGeometry : public PxGeometry {
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* hf, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(hf), heightScale(heightScale_), rowScale(rowScale_),
          columnScale(columnScale_) {}
    bool isValid() const { return heightField && heightScale > 0 && rowScale > 0 && columnScale > 0; }
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1;
    PxReal rowScale = 1;
    PxReal columnScale = 1;
};

// Holds any one geometry by value.
class PxGeometryHolder {
public:
    PxGeometryHolder() = default;
    PxGeometryHolder(const PxGeometry& g) { storeAny(g); }
    PxGeometryType::Enum getType() const { return type_; }
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(storage_); }
    const PxSphereGeometry& sphere() const { return as<PxSphereGeometry>(); }
    const PxBoxGeometry& box() const { return as<PxBoxGeometry>(); }
    const PxCapsuleGeometry& capsule() const { return as<PxCapsuleGeometry>(); }
    const PxPlaneGeometry& plane() const { return as<PxPlaneGeometry>(); }
    const PxConvexMeshGeometry& convexMesh() const { return as<PxConvexMeshGeometry>(); }
    const PxTriangleMeshGeometry& triangleMesh() const { return as<PxTriangleMeshGeometry>(); }
    const PxHeightFieldGeometry& heightField() const { return as<PxHeightFieldGeometry>(); }
    void storeAny(const PxGeometry& g);

private:
    template <typename T>
    const T& as() const { return *reinterpret_cast<const T*>(storage_); }
    static constexpr std::size_t kSize = sizeof(PxHeightFieldGeometry) > sizeof(PxTriangleMeshGeometry)
                                             ? sizeof(PxHeightFieldGeometry) : sizeof(PxTriangleMeshGeometry);
    alignas(8) unsigned char storage_[kSize + 16] = {};
    PxGeometryType::Enum type_ = PxGeometryType::eINVALID;
};

// Whether the geometry's values are usable (positive sizes, meshes present).
bool isGeometryValid(const PxGeometry& g);

} // namespace px
