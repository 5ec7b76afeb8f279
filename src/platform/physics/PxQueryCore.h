#pragma once
// Internal: tests of one Bullet shape against another or against a ray, shared by the scene
// queries, the geometry queries, the character controllers and the particle stepper.
#include "platform/physics/PxBullet.h"
#include "platform/physics/PxQuery.h"

namespace px::bt {

struct ShapeAt
{
    const btCollisionShape* shape;
    btTransform pose;
};

// Deepest penetration of a by b: normal pushes a out of b. False when they do not overlap.
bool penetration(const ShapeAt& a, const ShapeAt& b, PxVec3* normal, PxReal* depth, PxVec3* point = nullptr);

struct RayResult
{
    PxReal distance = PX_MAX_F32;
    PxVec3 normal;
    int triangle = -1;
};
bool raycast(const ShapeAt& target, const PxVec3& origin, const PxVec3& unitDir, PxReal maxDist, bool bothSides,
             RayResult& out);

struct SweepResult
{
    PxReal distance = PX_MAX_F32;
    PxVec3 normal;
    PxVec3 position;
    int triangle = -1;
    bool initialOverlap = false;
};
// cast must be convex. Starting inside gives distance 0 (minus the depth with mtd).
bool sweep(const btConvexShape& cast, const btTransform& from, const PxVec3& unitDir, PxReal maxDist,
           const ShapeAt& target, bool checkInitialOverlap, bool mtd, SweepResult& out);
// Distance, normal, position, face and flags of a sweep hit; actor and shape stay as they are.
void fillSweepHit(const SweepResult& result, PxSweepHit& hit);

bool isConvex(PxGeometryType::Enum t);

} // namespace px::bt

namespace px::detail {
// A ray against one geometry placed in Bullet form; fills uv for triangle meshes.
bool raycastAt(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
               const bt::ShapeAt& at, PxReal maxDist, PxHitFlags hitFlags, PxRaycastHit& hit);
} // namespace px::detail
