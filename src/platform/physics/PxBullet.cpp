/*
 * Builds Bullet shapes from the layer's geometries and measures world bounds with them. makeShape
 * returns a heap shape that can be kept, whereas LocalShape places spheres, boxes and capsules in
 * its own storage and passes other kinds to makeShape. worldBounds measures through a LocalShape,
 * except for planes. The caller has to combine the returned offset with the pose, and has to keep
 * heightData alive and unresized while a height field shape uses it.
 */
#include "platform/physics/PxBullet.h"

#include "platform/physics/PxMeshes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

namespace px::bt {

namespace {
// Convex hulls keep a thin collision margin: thick margins round corners and make
// resting objects float visibly above the ground.
constexpr float kHullMargin = 0.01f;
} // namespace

std::unique_ptr<btCollisionShape> makeShape(const PxGeometry& g, PxTransform& offset, std::vector<float>& heightData)
{
    // Only the height field case below changes this identity.
    offset = PxTransform();
    switch (g.getType()) {
    case PxGeometryType::eSPHERE:
        return std::make_unique<btSphereShape>(static_cast<const PxSphereGeometry&>(g).radius);
    case PxGeometryType::eBOX: {
        // The margin follows the smallest half extent: 0.05 gives 0.01, and from 0.2 upward it
        // stays at 0.04.
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        auto box = std::make_unique<btBoxShape>(toBt(h));
        // Bullet keeps the margin inside the box; small boxes need a margin below their size.
        box->setMargin(std::min(0.04f, h.minElement() * 0.2f));
        return box;
    }
    case PxGeometryType::eCAPSULE: {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        // Bullet takes the full distance between the cap centres. A half height of 0.5 becomes
        // 1.0, and with radius 0.25 the capsule is 1.5 long on the X axis.
        return std::make_unique<btCapsuleShapeX>(c.radius, 2.0f * c.halfHeight);
    }
    // The plane passes through the origin facing +X; the pose moves and turns it.
    case PxGeometryType::ePLANE: return std::make_unique<btStaticPlaneShape>(btVector3(1, 0, 0), 0);
    case PxGeometryType::eCONVEXMESH: {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(g);
        const PxVec3 s = c.scale.scale;
        auto hull = std::make_unique<btConvexHullShape>();
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
            hull->addPoint(toBt(c.convexMesh->getVertices()[i].multiply(s)), false);
        // The points were added with false, which postpones the bounds, so they have to be
        // computed once here.
        hull->recalcLocalAabb();
        hull->setMargin(kHullMargin);
        return hull;
    }
    case PxGeometryType::eTRIANGLEMESH: {
        const auto& m = static_cast<const PxTriangleMeshGeometry&>(g);
        // This wraps the mesh's own shape without owning it, so the triangle mesh must outlive the
        // result.
        return std::make_unique<btScaledBvhTriangleMeshShape>(m.triangleMesh->bvhShape(), toBt(m.scale.scale));
    }
    case PxGeometryType::eHEIGHTFIELD: {
        const auto& h = static_cast<const PxHeightFieldGeometry&>(g);
        const PxHeightField& f = *h.heightField;
        const PxU32 rows = f.getNbRows(), cols = f.getNbColumns();
        // Bullet walks X fastest; rows run along X here, so the samples are transposed.
        heightData.resize(std::size_t(rows) * cols);
        // With 3 rows and 2 columns, sample (2, 1) lands at index 1 * 3 + 2 = 5.
        for (PxU32 r = 0; r < rows; ++r)
            for (PxU32 c = 0; c < cols; ++c)
                heightData[std::size_t(c) * rows + r] = f.getSample(r, c).height * h.heightScale;
        const float mn = f.getMinHeight() * h.heightScale, mx = f.getMaxHeight() * h.heightScale;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(int(rows), int(cols), heightData.data(), 1.0f, mn, mx,
                                                                 1, PHY_FLOAT, false);
        shape->setLocalScaling(btVector3(h.rowScale, 1, h.columnScale));
        // Bullet centres a height field on its bounds, while the geometry starts at a corner. Five
        // rows at scale 2 span 8, so the X offset is 4; heights from 0 to 10 give a Y offset of 5.
        offset =
            PxTransform(PxVec3((rows - 1) * h.rowScale * 0.5f, (mn + mx) * 0.5f, (cols - 1) * h.columnScale * 0.5f));
        return shape;
    }
    default: return nullptr;
    }
}

PxBounds3 worldBounds(const PxGeometry& g, const PxTransform& pose, PxReal inflation)
{
    if (g.getType() == PxGeometryType::ePLANE) {
        // A quarter of the largest float keeps the width of the box finite. Inflation is not
        // applied to planes.
        const PxReal big = PX_MAX_F32 * 0.25f;
        return PxBounds3(PxVec3(-big), PxVec3(big));
    }
    PxTransform offset;
    // Declared before the shape so that it is destroyed after it; a height field shape points into
    // this buffer.
    std::vector<float> data;
    const LocalShape local(g, offset, data);
    btCollisionShape* shape = local.get();
    PxBounds3 b;
    if (!shape)
        return b;
    btVector3 mn, mx;
    shape->getAabb(toBt(pose * offset), mn, mx);
    b = PxBounds3(fromBt(mn), fromBt(mx));
    // Bullet pads bounds by the collision margin; spheres and capsules are exact without it.
    b.fattenFast(inflation);
    return b;
}

LocalShape::LocalShape(const PxGeometry& g, PxTransform& offset, std::vector<float>& heightData)
{
    offset = PxTransform();
    switch (g.getType()) {
    case PxGeometryType::eSPHERE:
        m_shape = new (m_storage) btSphereShape(static_cast<const PxSphereGeometry&>(g).radius);
        m_inPlace = true;
        return;
    case PxGeometryType::eBOX: {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        auto* box = new (m_storage) btBoxShape(toBt(h));
        // Has to match the margin in makeShape, so that a box behaves the same in a query as in a
        // kept shape.
        box->setMargin(std::min(0.04f, h.minElement() * 0.2f));
        m_shape = box;
        m_inPlace = true;
        return;
    }
    case PxGeometryType::eCAPSULE: {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        m_shape = new (m_storage) btCapsuleShapeX(c.radius, 2.0f * c.halfHeight);
        m_inPlace = true;
        return;
    }
    default:
        // m_inPlace stays false, and m_owned frees the shape.
        m_owned = makeShape(g, offset, heightData);
        m_shape = m_owned.get();
        return;
    }
}

LocalShape::~LocalShape()
{
    // A shape built in m_storage needs its destructor called by hand and must not be deleted. The
    // destructor is virtual, so the call reaches the actual shape type.
    if (m_inPlace)
        m_shape->~btCollisionShape();
}

} // namespace px::bt
