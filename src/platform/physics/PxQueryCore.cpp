/*
 * Answers questions about one pair of shapes with Bullet: whether they overlap and how deeply,
 * where a ray meets a shape, and where a moving convex shape first touches another. Each test
 * wraps shapes and poses in temporary collision objects and hands Bullet a callback that keeps the
 * best contact. A sweep can first run the overlap test at its start pose, since a shape already
 * inside another has no first touch along its path. No scene is searched here; the caller picks
 * the pairs and fills in actor and shape of the hit.
 */
#include "platform/physics/PxQueryCore.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace px::bt {

namespace {

// Pair tests run through a collision world of their own per thread, so queries made on
// different threads share no Bullet state.
struct QueryWorld
{
    // Declaration order matters: the dispatcher and the world keep pointers to the members above
    // them, which are built first and destroyed last.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

QueryWorld& queryWorld()
{
    // Built on a thread's first query and destroyed when that thread ends.
    thread_local QueryWorld w;
    return w;
}

struct DeepestContact : btCollisionWorld::ContactResultCallback
{
    // Set before the test. Bullet may report the pair swapped, and this tells which of the two
    // came first.
    const btCollisionObject* a = nullptr;
    bool found = false;
    btScalar distance = 0;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        const btScalar d = cp.getDistance();
        // A positive distance is a gap: Bullet also reports points of shapes that are near but
        // apart. Exact touching, at 0, still counts.
        if (d > 0)
            return 0;
        // Overlap distances are negative, so the deepest is the smallest: -0.3 replaces -0.1.
        if (!found || d < distance) {
            found = true;
            distance = d;
            // The normal points from the second object towards the first.
            normal = w0->getCollisionObject() == a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            point = cp.getPositionWorldOnB();
        }
        return 0;
    }
};

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback
{
    using ClosestRayResultCallback::ClosestRayResultCallback;
    // Stays -1 when the hit carries no triangle information, as with a sphere or a box.
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // Has to come before the base call, which lowers m_closestHitFraction to this hit's
        // fraction; afterwards the comparison would fail and the triangle would never be recorded.
        if (r.m_hitFraction < m_closestHitFraction)
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct ClosestCast : btCollisionWorld::ClosestConvexResultCallback
{
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        // Before the base call for the same reason as in ClosestRay.
        if (r.m_hitFraction < m_closestHitFraction)
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Cuts the segment from + (to - from) * t, t in [t0, t1], to the shape's bounds (slightly
// fattened, so that a surface on the bounds still counts). False when the segment misses them.
bool clipToBounds(const ShapeAt& target, const btVector3& from, const btVector3& to, btScalar& t0, btScalar& t1)
{
    btVector3 mn, mx;
    target.shape->getAabb(target.pose, mn, mx);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    mn -= pad;
    mx += pad;
    const btVector3 d = to - from;
    t0 = 0;
    t1 = 1;
    // Each axis limits t to the stretch between its two bounding planes, and the stretches are
    // intersected. With x running from -10 to 10 and padded bounds of -1.01 to 1.01, this axis
    // leaves t from 0.4495 to 0.5505.
    for (int i = 0; i < 3; ++i) {
        // The segment runs parallel to these planes, so dividing is useless and the start point
        // alone decides.
        if (std::fabs(d[i]) < 1e-12f) {
            if (from[i] < mn[i] || from[i] > mx[i])
                return false;
            continue;
        }
        btScalar a = (mn[i] - from[i]) / d[i], b = (mx[i] - from[i]) / d[i];
        // std::max and std::min would keep the old limits when given NaN, so the axis would
        // silently count as passed.
        if (std::isnan(a) || std::isnan(b))
            return false;
        // A segment running in the negative direction meets the upper plane first.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

} // namespace

// A sweep can only move a btConvexShape, so this tells which geometry types qualify; types not
// listed give false.
bool isConvex(PxGeometryType::Enum t)
{
    return t == PxGeometryType::eSPHERE || t == PxGeometryType::eBOX || t == PxGeometryType::eCAPSULE
           || t == PxGeometryType::eCONVEXMESH;
}

// Touching counts as penetration with depth 0. The normal points from b towards a, so it is the
// direction in which to push a out. Any output may be null, and none is written when the result is
// false.
bool penetration(const ShapeAt& a, const ShapeAt& b, PxVec3* normal, PxReal* depth, PxVec3* point)
{
    btCollisionObject oa, ob;
    oa.setCollisionShape(const_cast<btCollisionShape*>(a.shape));
    oa.setWorldTransform(a.pose);
    ob.setCollisionShape(const_cast<btCollisionShape*>(b.shape));
    ob.setWorldTransform(b.pose);
    DeepestContact result;
    result.a = &oa;
    // The objects are passed directly and never added to the world, so there is nothing to remove
    // afterwards.
    queryWorld().world.contactPairTest(&oa, &ob, result);
    if (!result.found)
        return false;
    if (normal)
        *normal = fromBt(result.normal).getNormalized();
    if (depth)
        *depth = -result.distance;
    if (point)
        *point = fromBt(result.point);
    return true;
}

// unitDir must have length 1, because distances are computed as a fraction of maxDist.
bool raycast(const ShapeAt& target, const PxVec3& origin, const PxVec3& unitDir, PxReal maxDist, bool bothSides,
             RayResult& out)
{
    btVector3 from = toBt(origin), to = toBt(origin + unitDir * maxDist);
    // Bullet walks a height field ray cell by cell along its whole length, on the grid or off
    // it, so a long ray (or fine cells) would take for ever: the walk keeps to the field's bounds.
    btScalar t0 = 0, t1 = 1;
    if (target.shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
        if (!clipToBounds(target, from, to, t0, t1))
            return false;
        const btVector3 d = to - from;
        // The end is moved first, as it is measured from the unclipped start.
        to = from + d * t1;
        from = from + d * t0;
    }
    ClosestRay cb(from, to);
    // Makes Bullet skip triangles whose back faces the ray.
    if (!bothSides)
        cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btCollisionObject o;
    o.setCollisionShape(const_cast<btCollisionShape*>(target.shape));
    o.setWorldTransform(target.pose);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &o, target.shape, target.pose, cb);
    if (!cb.hasHit())
        return false;
    // Maps a fraction of the clipped segment back to the whole ray: with t0 = 0.25, t1 = 0.75, a
    // fraction of 0.5 and maxDist 100 this gives (0.25 + 0.5 * 0.5) * 100 = 50. Without clipping,
    // t0 = 0 and t1 = 1 leave the fraction as it is.
    out.distance = (t0 + cb.m_closestHitFraction * (t1 - t0)) * maxDist;
    out.normal = fromBt(cb.m_hitNormalWorld).getNormalized();
    // A back face was hit; its normal is turned to face the ray's origin.
    if (out.normal.dot(unitDir) > 0 && bothSides)
        out.normal = -out.normal;
    out.triangle = cb.triangle;
    return true;
}

bool sweep(const btConvexShape& cast, const btTransform& from, const PxVec3& unitDir, PxReal maxDist,
           const ShapeAt& target, bool checkInitialOverlap, bool mtd, SweepResult& out)
{
    if (checkInitialOverlap) {
        PxVec3 n;
        PxReal depth = 0;
        PxVec3 p;
        // The moving shape goes first, so n points from the target towards it.
        if (penetration({&cast, from}, target, &n, &depth, &p)) {
            out.initialOverlap = true;
            out.triangle = -1;
            out.position = p;
            if (mtd) {
                // Negated, so that an overlap stays at or below zero and can not be mistaken for a
                // distance travelled.
                out.distance = -depth;
                out.normal = n;
            } else {
                out.distance = 0;
                // No separating direction was asked for, so the normal simply opposes the motion.
                out.normal = -unitDir;
            }
            return true;
        }
    }
    // Copying the pose keeps the rotation, so the shape only translates.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + toBt(unitDir * maxDist));
    ClosestCast cb(from.getOrigin(), to.getOrigin());
    btCollisionObject o;
    o.setCollisionShape(const_cast<btCollisionShape*>(target.shape));
    o.setWorldTransform(target.pose);
    // The final 0 is the penetration Bullet may allow before it reports a hit.
    btCollisionWorld::objectQuerySingle(&cast, from, to, &o, target.shape, target.pose, cb, 0);
    if (!cb.hasHit())
        return false;
    out.distance = cb.m_closestHitFraction * maxDist;
    out.normal = fromBt(cb.m_hitNormalWorld).getNormalized();
    // A shape resting on a surface and moving off it touches at the start; that is no hit.
    if (out.normal.dot(unitDir) >= 0) {
        // The tolerance grows with the sweep, because Bullet returns a fraction of its length:
        // 0.05 for a maxDist of 50, and 0.001 for lengths of 1 or less.
        if (out.distance < 1e-3f * std::max(maxDist, 1.0f))
            return false;
        // A hit farther along is kept, with its normal turned against the motion.
        out.normal = -out.normal;
    }
    out.position = fromBt(cb.m_hitPointWorld);
    out.triangle = cb.triangle;
    return true;
}

// Leaves actor and shape untouched, as a SweepResult is read here only for geometry.
void fillSweepHit(const SweepResult& result, PxSweepHit& hit)
{
    hit.distance = result.distance;
    hit.normal = result.normal;
    hit.position = result.position;
    // Turns the internal -1 into the no-face value of PxQueryHit.
    hit.faceIndex = result.triangle >= 0 ? PxU32(result.triangle) : 0xffffffffu;
    // Assigned, not added, so flags from an earlier use of the record do not survive.
    hit.flags = PxHitFlag::eDISTANCE | PxHitFlag::eNORMAL | PxHitFlag::ePOSITION;
    if (result.initialOverlap)
        hit.flags |= PxHitFlag::eINITIAL_OVERLAP;
}

} // namespace px::bt
