#pragma once
// Collision geometry. Capsules lie along their local X axis; planes are the half space
// x <= 0 of their pose (normal +X); height fields lie in the XZ plane with rows along X.
#include "platform/physics/PxMath.h"

namespace px {

// Limits every geometry keeps, so that no size reaches float overflow in bounds, poses or
// Bullet's own arithmetic.
// Float positions 1e5 m from the origin are 0.008 m apart, still finer than the default contact
// offset (0.02 m); a shape reaching farther cannot rest or touch reliably.
constexpr PxReal PX_MAX_GEOMETRY_EXTENT = 1e5f;
// Bullet divides query coordinates by a mesh's scale: a millionth keeps the quotient for anything
// within the extent (1e11) far from overflow.
constexpr PxReal PX_MIN_MESH_SCALE = 1e-6f;
// Bullet finds height field cells by dividing by the cell size and rounding to int; a millimetre
// keeps that within range and above the float spacing of positions a few kilometres out.
constexpr PxReal PX_MIN_HEIGHTFIELD_CELL_SIZE = 1e-3f;

class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE,
        ePLANE,
        eCAPSULE,
        eBOX,
        eCONVEXMESH,
        eTRIANGLEMESH,
        eHEIGHTFIELD,
        eGEOMETRY_COUNT,
        eINVALID = -1
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return m_type; }

protected:
    explicit PxGeometry(PxGeometryType::Enum t) : m_type(t) {}
    PxGeometryType::Enum m_type;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const;
    PxReal radius = 0;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    explicit PxBoxGeometry(const PxVec3& h) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    bool isValid() const;
    PxVec3 halfExtents;
};

class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const;
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

class PxPlaneGeometry : public PxGeometry
{
public:
    PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
    bool isValid() const { return true; }
};

// Scale of a mesh along its own axes.
struct PxMeshScale
{
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal s) : scale(s) {}
    explicit PxMeshScale(const PxVec3& s) : scale(s) {}
    bool isIdentity() const { return scale == PxVec3(1); }
    PxVec3 scale{1, 1, 1};
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {}
    bool isValid() const;
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh)
    {}
    bool isValid() const;
    PxMeshScale scale;
    PxTriangleMesh* triangleMesh = nullptr;
};

class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* hf, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(hf), heightScale(heightScale_), rowScale(rowScale_),
          columnScale(columnScale_)
    {}
    // Each scale finite and positive, cells no narrower than PX_MIN_HEIGHTFIELD_CELL_SIZE, and the
    // field (its real sample heights times heightScale) within PX_MAX_GEOMETRY_EXTENT.
    bool isValid() const;
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1;
    PxReal rowScale = 1;
    PxReal columnScale = 1;
};

// Holds any one geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    PxGeometryHolder(const PxGeometry& g) { storeAny(g); }
    PxGeometryType::Enum getType() const { return m_type; }
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(m_storage); }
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
    const T& as() const
    {
        return *reinterpret_cast<const T*>(m_storage);
    }
    static constexpr std::size_t kSize = sizeof(PxHeightFieldGeometry) > sizeof(PxTriangleMeshGeometry)
                                             ? sizeof(PxHeightFieldGeometry)
                                             : sizeof(PxTriangleMeshGeometry);
    alignas(8) unsigned char m_storage[kSize + 16] = {};
    PxGeometryType::Enum m_type = PxGeometryType::eINVALID;
};

// Whether the geometry's values are usable: finite positive sizes and scales within the limits
// above, meshes present.
bool isGeometryValid(const PxGeometry& g);

namespace detail {
// As isGeometryValid; when the geometry is not usable, why is written to the text, naming the
// value at fault.
bool checkGeometry(const PxGeometry& g, char* why, std::size_t whySize);
} // namespace detail

} // namespace px
