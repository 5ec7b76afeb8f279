/*
 * Answers overlap, penetration, sweep, ray and bounds questions for geometries at given poses,
 * using Bullet shapes built for a single call. A query first checks its geometries and poses and
 * gives false, 0 or empty bounds when they are unusable. The pair and ray queries then wrap their
 * geometries in Built and hand the placed shapes to the bt helpers, whose results are copied into
 * the hit structures. The ray work sits in detail::raycastAt, which takes a shape that is already
 * placed, so a caller holding one needs no Built.
 */
#include "platform/physics/PxGeometryQuery.h"

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxQueryCore.h"

namespace px {

namespace {
// One geometry as a Bullet shape with its world pose, alive for one query. Members are initialised
// in declaration order: shape is made with offset and data, and at then reads shape and offset, so
// moving either one up would use members before they are constructed. Destruction runs in reverse,
// so data outlives shape.
struct Built
{
    explicit Built(const PxGeometry& g, const PxTransform& pose)
        : shape(g, offset, data), at{shape.get(), bt::toBt(pose * offset)}
    {}
    PxTransform offset;
    std::vector<float> data;
    bt::LocalShape shape;
    bt::ShapeAt at{};
};

// Capsules and spheres grow by the inflation in radius; boxes in their half extents.
PxGeometryHolder inflated(const PxGeometry& g, PxReal inflation)
{
    PxGeometryHolder h(g);
    if (inflation <= 0)
        return h;
    switch (g.getType()) {
    case PxGeometryType::eSPHERE: return PxSphereGeometry(h.sphere().radius + inflation);
    // Only the radius changes, since the round caps carry the growth along the axis too: radius
    // 0.5, half height 1 and inflation 0.1 reach 1.6 from the centre instead of 1.5.
    case PxGeometryType::eCAPSULE: return PxCapsuleGeometry(h.capsule().radius + inflation, h.capsule().halfHeight);
    case PxGeometryType::eBOX: return PxBoxGeometry(h.box().halfExtents + PxVec3(inflation));
    default: return h;
    }
}
} // namespace

bool PxGeometryQuery::overlap(const PxGeometry& g0, const PxTransform& p0, const PxGeometry& g1, const PxTransform& p1)
{
    if (!isGeometryValid(g0) || !isGeometryValid(g1) || !p0.isValid() || !p1.isValid())
        return false;
    Built a(g0, p0), b(g1, p1);
    // Null outputs ask only for the yes or no; computePenetration makes the same call with both
    // filled in.
    return bt::penetration(a.at, b.at, nullptr, nullptr);
}

bool PxGeometryQuery::computePenetration(PxVec3& direction, PxReal& depth, const PxGeometry& g0, const PxTransform& p0,
                                         const PxGeometry& g1, const PxTransform& p1)
{
    if (!isGeometryValid(g0) || !isGeometryValid(g1) || !p0.isValid() || !p1.isValid())
        return false;
    Built a(g0, p0), b(g1, p1);
    return bt::penetration(a.at, b.at, &direction, &depth);
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& g0, const PxTransform& p0,
                            const PxGeometry& g1, const PxTransform& p1, PxSweepHit& hit, PxHitFlags hitFlags,
                            PxReal inflation)
{
    if (!bt::isConvex(g0.getType()) || !isGeometryValid(g0) || !isGeometryValid(g1)) {
        PX_REPORT(eINVALID_PARAMETER,
                  "PxGeometryQuery::sweep: the swept geometry must be a valid sphere, capsule, box or convex mesh");
        return false;
    }
    // The form !(maxDist >= 0) refuses NaN as well as negative values, which maxDist < 0 would let
    // through. An infinite distance is refused here, while raycast clamps it.
    if (!(maxDist >= 0) || !std::isfinite(maxDist) || !unitDir.isFinite() || unitDir.isZero() || !p0.isValid()
        || !p1.isValid())
        return false;
    const PxGeometryHolder g = inflated(g0, inflation);
    // The inflation may push a size beyond what a geometry may be.
    if (!isGeometryValid(g.any()))
        return false;
    Built a(g.any(), p0), b(g1, p1);
    bt::SweepResult r;
    // The cast relies on the isConvex check above and on inflated keeping the geometry's type.
    if (!bt::sweep(*static_cast<const btConvexShape*>(a.shape.get()), a.at.pose, unitDir, maxDist, b.at,
                   !hitFlags.isSet(PxHitFlag::eASSUME_NO_INITIAL_OVERLAP), hitFlags.isSet(PxHitFlag::eMTD), r))
        return false;
    bt::fillSweepHit(r, hit);
    return true;
}

namespace detail {

bool raycastAt(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
               const bt::ShapeAt& at, PxReal maxDist, PxHitFlags hitFlags, PxRaycastHit& h)
{
    if (bt::isConvex(geom.getType())) {
        // A ray that starts inside a solid hits it at once.
        btSphereShape point(1e-4f);
        // The origin is tested as a sphere of radius 1e-4, because the penetration test works
        // between two shapes and not on a bare point.
        if (bt::penetration({&point, btTransform(btQuaternion::getIdentity(), bt::toBt(origin))}, at, nullptr,
                            nullptr)) {
            h = PxRaycastHit();
            h.distance = 0;
            h.position = origin;
            h.normal = -unitDir;
            h.flags = PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL | PxHitFlag::ePOSITION;
            return true;
        }
    }
    bt::RayResult r;
    if (!bt::raycast(at, origin, unitDir, maxDist, hitFlags.isSet(PxHitFlag::eMESH_BOTH_SIDES), r))
        return false;
    h = PxRaycastHit();
    h.distance = r.distance;
    h.normal = r.normal;
    h.position = origin + unitDir * r.distance;
    // A negative triangle index means that the hit names no triangle; the face index then becomes
    // 0xffffffff.
    h.faceIndex = r.triangle >= 0 ? PxU32(r.triangle) : 0xffffffffu;
    h.flags = PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL | PxHitFlag::ePOSITION;
    if (geom.getType() == PxGeometryType::eTRIANGLEMESH && r.triangle >= 0) {
        const auto& m = static_cast<const PxTriangleMeshGeometry&>(geom);
        // An index beyond the mesh would read past its arrays, so the hit is returned as it
        // stands, without u and v.
        if (PxU32(r.triangle) >= m.triangleMesh->getNbTriangles())
            return true;
        const PxU32* t = m.triangleMesh->getTriangles() + 3 * r.triangle;
        const PxVec3 s = m.scale.scale;
        // Scale comes before pose, as it acts along the mesh's own axes; the corners then share
        // world space with the hit position.
        const PxVec3 a = pose.transform(m.triangleMesh->getVertices()[t[0]].multiply(s));
        const PxVec3 b1 = pose.transform(m.triangleMesh->getVertices()[t[1]].multiply(s));
        const PxVec3 c = pose.transform(m.triangleMesh->getVertices()[t[2]].multiply(s));
        // Barycentric coordinates of the hit point: position = (1-u-v) a + u b + v c.
        const PxVec3 e0 = b1 - a, e1 = c - a, d = h.position - a;
        const PxReal d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = d.dot(e0), d21 = d.dot(e1);
        const PxReal den = d00 * d11 - d01 * d01;
        // For a = (0,0,0), b = (1,0,0), c = (0,1,0) and a hit at (0.25, 0.5, 0), den is 1, u is
        // 0.25 and v is 0.5. A triangle without area gives den 0; eUV then stays clear to tell the
        // caller that u and v hold nothing.
        if (den != 0) {
            h.u = (d11 * d20 - d01 * d21) / den;
            h.v = (d00 * d21 - d01 * d20) / den;
            h.flags |= PxHitFlag::eUV;
        }
    }
    return true;
}

} // namespace detail

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom,
                               const PxTransform& pose, PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* rayHits)
{
    if (maxHits == 0 || !rayHits || !isGeometryValid(geom) || !pose.isValid() || !origin.isFinite()
        || !unitDir.isFinite() || unitDir.isZero() || !(maxDist >= 0))
        return 0;
    // As scene rays: far enough for any world, near enough that the end point stays finite.
    maxDist = std::min(maxDist, 1e12f);
    Built b(geom, pose);
    // At most one hit is written, however large maxHits is.
    return detail::raycastAt(origin, unitDir, geom, pose, b.at, maxDist, hitFlags, rayHits[0]) ? 1 : 0;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation)
{
    if (!isGeometryValid(geom) || !pose.isValid())
        return PxBounds3::empty();
    PxBounds3 b = bt::worldBounds(geom, pose);
    // The inflation is a factor on the half extents, not a distance: 1.01 turns a half extent of 2
    // into 2.02 about the same centre. Empty bounds have no meaningful centre to scale about.
    if (!b.isEmpty() && inflation != 1.0f) {
        const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
        b = PxBounds3(c - e, c + e);
    }
    return b;
}

} // namespace px
