#pragma once
// Internal: conversions between the layer's types and Bullet's, and the Bullet form of
// each geometry.
#include "platform/physics/PxGeometry.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace px::bt {

inline btVector3 toBt(const PxVec3& v) { return {v.x, v.y, v.z}; }
inline PxVec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const PxQuat& q) { return {q.x, q.y, q.z, q.w}; }
inline PxQuat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const PxTransform& t) { return btTransform(toBt(t.q), toBt(t.p)); }
inline PxTransform fromBt(const btTransform& t) { return PxTransform(fromBt(t.getOrigin()), fromBt(t.getRotation())); }

// The Bullet shape for a geometry. offset receives the transform from the geometry's frame
// to the Bullet shape's frame; heightData keeps the samples a height field shape points at.
std::unique_ptr<btCollisionShape> makeShape(const PxGeometry& g, PxTransform& offset, std::vector<float>& heightData);

// Bounds of a geometry at a pose.
PxBounds3 worldBounds(const PxGeometry& g, const PxTransform& pose, PxReal inflation = 0);

// The shape of one query: spheres, boxes and capsules are built in place, so that the
// queries a character makes every step allocate nothing; other kinds go on the heap.
class LocalShape
{
public:
    LocalShape(const PxGeometry& g, PxTransform& offset, std::vector<float>& heightData);
    ~LocalShape();
    LocalShape(const LocalShape&) = delete;
    LocalShape& operator=(const LocalShape&) = delete;
    btCollisionShape* get() const { return m_shape; }

private:
    static constexpr std::size_t kSize =
        std::max({sizeof(btSphereShape), sizeof(btBoxShape), sizeof(btCapsuleShapeX)});
    alignas(16) unsigned char m_storage[kSize];
    btCollisionShape* m_shape = nullptr;
    bool m_inPlace = false;
    std::unique_ptr<btCollisionShape> m_owned;
};

} // namespace px::bt
