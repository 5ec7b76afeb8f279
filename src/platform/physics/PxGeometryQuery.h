#pragma once
// Queries between two geometries at given poses, outside any scene.
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxQuery.h"

namespace px {

class PxGeometryQuery
{
public:
    // Whether the two geometries intersect (touching counts when they penetrate).
    static bool overlap(const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
                        const PxTransform& pose1);
    // Sweeps geom0 (sphere, capsule, box or convex) along unitDir against geom1. A sweep that
    // starts inside geom1 hits at distance 0 with eINITIAL_OVERLAP set; with eMTD its normal is
    // the direction that separates geom0 and its distance minus the depth.
    static bool sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0,
                      const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlag::eDEFAULT, PxReal inflation = 0);
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
                         PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
    static PxBounds3 getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation = 1.01f);
    // Direction and depth that separate two penetrating geometries; false when they do not.
    static bool computePenetration(PxVec3& direction, PxReal& depth, const PxGeometry& geom0, const PxTransform& pose0,
                                   const PxGeometry& geom1, const PxTransform& pose1);
};

} // namespace px
