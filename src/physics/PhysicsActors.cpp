// Materials, cooking and the actors the manager makes.
#include "core/log/Log.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsSimulationCallback.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxController.h"
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxMeshes.h"
#include "scene/SceneObject.h"

#include <IImage.h>
#include <IMesh.h>
#include <IMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace px;

namespace {

constexpr float kScaleTolerance = 1e-6f;

// Compares axis by axis, so one differing component is enough to fail. It matches cached scales
// and also tells createObjectBoxActor whether its size override is zero.
bool sameScale(const irr::core::vector3df& a, const irr::core::vector3df& b)
{
    return std::fabs(a.X - b.X) <= kScaleTolerance && std::fabs(a.Y - b.Y) <= kScaleTolerance
           && std::fabs(a.Z - b.Z) <= kScaleTolerance;
}

// The key is an integer stored in the pointer-sized userData by createMaterial, not an address. It
// goes through intptr_t so that the narrowing to int is explicit; never dereference it.
int materialKey(const PxMaterial* m) { return static_cast<int>(reinterpret_cast<std::intptr_t>(m->userData.get())); }

// Multiplies component by component, so the scale ends up in the points themselves. That is why
// the cooking caches are keyed by scale and the shapes are created without a mesh scale.
std::vector<PxVec3> scaledPositions(irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale)
{
    std::vector<PxVec3> points(buffer->getVertexCount());
    for (irr::u32 i = 0; i < points.size(); ++i) {
        const irr::core::vector3df p = buffer->getPosition(i) * scale;
        points[i] = PxVec3(p.X, p.Y, p.Z);
    }
    return points;
}

// Irrlicht hands out the index pointer as 16-bit whatever the buffer holds, so a 32-bit buffer has
// to be reinterpreted first; otherwise every index would be read as two halves.
irr::u32 indexAt(irr::scene::IMeshBuffer* buffer, irr::u32 i)
{
    if (buffer->getIndexType() == irr::video::EIT_32BIT)
        return reinterpret_cast<const irr::u32*>(buffer->getIndices())[i];
    return buffer->getIndices()[i];
}

// An index past the last vertex gives (0, 0) instead of reading outside the buffer.
irr::core::vector2df texCoordAt(irr::scene::IMeshBuffer* buffer, irr::u32 i)
{
    return i < buffer->getVertexCount() ? buffer->getTCoords(i) : irr::core::vector2df();
}

// With a splat map each triangle takes the material of the colour channel that rules under
// the centre of its texture coordinates; outside the image a triangle keeps the colour met last.
std::vector<PxU16> splatMaterials(irr::scene::IMeshBuffer* buffer, const std::vector<PxU32>& indices,
                                  irr::video::IImage* splat, const PxU16* table)
{
    // Integer division drops a trailing incomplete triangle, which keeps indices[t * 3 + k] in
    // range.
    const std::size_t triangleCount = indices.size() / 3;
    std::vector<PxU16> materials(triangleCount, table[0]);
    const irr::core::dimension2du size = splat->getDimension();
    // Declared outside the loop on purpose, because a triangle outside the image reuses it. Black
    // to begin with, so triangles before the first hit get table[0].
    irr::video::SColor colour(0, 0, 0, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        irr::core::vector2df uv;
        for (int k = 0; k < 3; ++k)
            uv += texCoordAt(buffer, indices[t * 3 + k]);
        uv /= 3.0f;
        // Negative coordinates are clamped to 0 before the cast, as a negative float has no
        // defined unsigned value. With a height of 256, v = 0.5 gives row 128, while v = 1.0 gives
        // row 256, which lies outside and fails the test below.
        const auto row = static_cast<irr::u32>(size.Height * std::max(uv.Y, 0.0f));
        const auto column = static_cast<irr::u32>(size.Width * std::max(uv.X, 0.0f));
        if (row < size.Height && column < size.Width)
            colour = splat->getPixel(column, row);
        PxU32 threshold;
        PxU16 index;
        // Red needs at least 65 to beat the base material; green and blue must exceed the
        // threshold reached so far, so a tie stays with the earlier channel. For colour (100, 120,
        // 110) red sets 100 and table[1], green raises it to 120 and table[2], and blue at 110
        // changes nothing. Colour (64, 64, 64) stays at table[0].
        if (colour.getRed() >= 65) {
            threshold = colour.getRed();
            index = table[1];
        } else {
            threshold = 64;
            index = table[0];
        }
        if (colour.getGreen() > threshold) {
            threshold = colour.getGreen();
            index = table[2];
        }
        if (colour.getBlue() > threshold)
            index = table[3];
        materials[t] = index;
    }
    return materials;
}

// Shapes made with these flags collide, are found by scene queries and show up in debug drawing.
// createBoundActor builds its own set because it may need a trigger.
const PxShapeFlags kStandardShapeFlags =
    PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;

} // namespace

// ---------------------------------------------------------------------------------------------
// Materials

PxMaterial* PhysicsManager::createMaterial(float staticFriction, float dynamicFriction, float restitution, int key)
{
    // Looks for an existing material first, so callers with equal values share one object, and
    // changing a returned material changes it for all its users. The key takes part in the match:
    // equal frictions with keys 0 and 1 give two separate materials.
    for (PxMaterial* m : m_materials) {
        if (std::fabs(m->getStaticFriction() - staticFriction) <= 1e-6f
            && std::fabs(m->getDynamicFriction() - dynamicFriction) <= 1e-6f
            && std::fabs(m->getRestitution() - restitution) <= 1e-6f && materialKey(m) == key)
            return m;
    }
    // Without a physics object this takes the same path as a failed creation: the values are
    // logged and the caller gets null.
    PxMaterial* material =
        m_physics ? m_physics->createMaterial(staticFriction, dynamicFriction, restitution) : nullptr;
    if (!material) {
        logFormat("ERROR: Could not create PhysX material with values: static friction %0.6f, dynamic friction %0.6f, "
                  "restitution %0.6f.",
                  staticFriction, dynamicFriction, restitution);
        return nullptr;
    }
    // Must be set before the material can be matched again, since the search above compares this
    // key.
    material->userData = reinterpret_cast<void*>(static_cast<std::intptr_t>(key));
    m_materials.push_back(material);
    return material;
}

// Any index outside the list, negative ones included, gives null. The actor and controller
// builders that use index 0 test for that before they create anything.
PxMaterial* PhysicsManager::getDefaultMaterial(int index) const
{
    return index >= 0 && index < static_cast<int>(m_defaultMaterials.size()) ? m_defaultMaterials[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Cooking

std::vector<PxU8>* PhysicsManager::findCooked(CookCache& cache, const irr::scene::IMesh* mesh,
                                              irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale)
{
    // Uses find rather than the subscript operator, so a miss does not leave an empty slot without
    // a grabbed buffer behind.
    auto slot = cache.find({mesh, buffer});
    if (slot == cache.end())
        return nullptr;
    // A linear search over the scales cooked for this buffer. The pointer returned points into the
    // cache, so use it before the next store into that cache or its clearing.
    for (CookEntry& e : slot->second.entries)
        if (sameScale(e.scale, scale))
            return &e.bytes;
    return nullptr;
}

void PhysicsManager::storeCooked(CookCache& cache, const irr::scene::IMesh* mesh, irr::scene::IMeshBuffer* buffer,
                                 const irr::core::vector3df& scale, const PxU8* data, PxU32 size)
{
    // Creates the slot on first use; later scales of the same mesh and buffer are added to it.
    CookSlot& slot = cache[{mesh, buffer}];
    // One reference per slot, however many scales it holds. While it is held, the buffer's address
    // cannot be reused by a new buffer, which would otherwise find the old buffer's cooked bytes
    // under the same key.
    if (!slot.grabbed) {
        buffer->grab();
        slot.grabbed = buffer;
    }
    // An entry of the same scale is overwritten, so a slot holds at most one entry per scale and
    // findCooked has a single answer.
    for (CookEntry& e : slot.entries) {
        if (sameScale(e.scale, scale)) {
            e.bytes.assign(data, data + size);
            return;
        }
    }
    slot.entries.push_back({scale, std::vector<PxU8>(data, data + size)});
}

// Gives back the one reference each slot took in storeCooked. The drops have to come before clear,
// because the slots hold the pointers needed for them.
void PhysicsManager::emptyCache(CookCache& cache)
{
    for (auto& [key, slot] : cache)
        if (slot.grabbed)
            slot.grabbed->drop();
    cache.clear();
}

// Invalidates the byte pointers handed out by cookOnce. Meshes already created from those bytes
// are separate objects and are not touched here.
void PhysicsManager::clearCookingCaches()
{
    emptyCache(m_convexCache);
    emptyCache(m_triangleCache);
}

// Counts cooked entries, not buffers: one buffer cooked at three scales counts 3.
std::size_t PhysicsManager::getConvexCacheSize() const
{
    std::size_t n = 0;
    for (const auto& [key, slot] : m_convexCache)
        n += slot.entries.size();
    return n;
}

std::size_t PhysicsManager::getTriangleCacheSize() const
{
    std::size_t n = 0;
    for (const auto& [key, slot] : m_triangleCache)
        n += slot.entries.size();
    return n;
}

// Runs the cook callback only on a miss and returns the cached bytes, or null after printing the
// failure text. A failure is not stored, so the next call with the same key tries again.
const std::vector<PxU8>* PhysicsManager::cookOnce(CookCache& cache, const irr::scene::IMesh* mesh,
                                                  irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                                  const std::function<bool(PxOutputStream&)>& cook, const char* failure)
{
    if (const std::vector<PxU8>* bytes = findCooked(cache, mesh, buffer, scale))
        return bytes;
    PxDefaultMemoryOutputStream stream;
    if (!cook(stream)) {
        std::printf("%s", failure);
        return nullptr;
    }
    storeCooked(cache, mesh, buffer, scale, stream.getData(), stream.getSize());
    // Looked up again because the stream dies with this call; the caller needs the copy that lives
    // in the cache.
    return findCooked(cache, mesh, buffer, scale);
}

// Returns a new mesh object at each successful call, even when the bytes come from the cache. The
// caller owns that reference and must release it once the shape is made.
PxConvexMesh* PhysicsManager::cookConvexMesh(irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                             const irr::scene::IMesh* mesh)
{
    if (!buffer || !m_physics || !m_cooking)
        return nullptr;
    const std::vector<PxU8>* bytes = cookOnce(
        m_convexCache, mesh, buffer, scale,
        [&](PxOutputStream& out) {
            // Has to outlive the cookConvexMesh call below, as the descriptor stores a pointer to
            // the points and not a copy.
            const std::vector<PxVec3> points = scaledPositions(buffer, scale);
            PxConvexMeshDesc desc;
            desc.points.count = PxU32(points.size());
            desc.points.stride = sizeof(PxVec3);
            desc.points.data = points.data();
            // Only points are supplied, with no faces, so the cooker is asked to compute the hull
            // itself.
            desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
            desc.vertexLimit = 256;
            return m_cooking->cookConvexMesh(desc, out);
        },
        "Failed convex mesh cooking\n");
    if (!bytes)
        return nullptr;
    PxDefaultMemoryInputData input(bytes->data(), PxU32(bytes->size()));
    PxConvexMesh* convex = m_physics->createConvexMesh(input);
    if (!convex)
        std::printf("Failed to create convex mesh\n");
    return convex;
}

// Works like cookConvexMesh, with its own cache and the triangles kept as they are. The splat
// image and table are needed only when the bytes are cooked, since the material indices become
// part of the cooked data.
PxTriangleMesh* PhysicsManager::cookTriangleMesh(irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                                 const irr::scene::IMesh* mesh, irr::video::IImage* splat,
                                                 const PxU16* materialTable)
{
    if (!buffer || !m_physics || !m_cooking)
        return nullptr;
    const std::vector<PxU8>* bytes = cookOnce(
        m_triangleCache, mesh, buffer, scale,
        [&](PxOutputStream& out) {
            const std::vector<PxVec3> points = scaledPositions(buffer, scale);
            // Whole triangles only: 10 indices give 3 triangles and 9 copied indices.
            const irr::u32 triangleCount = buffer->getIndexCount() / 3;
            // Widened to 32 bits for both index types, so the descriptor needs a single stride and
            // no 16-bit flag.
            std::vector<PxU32> indices(std::size_t(triangleCount) * 3);
            for (std::size_t i = 0; i < indices.size(); ++i)
                indices[i] = indexAt(buffer, irr::u32(i));
            std::vector<PxU16> materials;
            if (splat && materialTable)
                materials = splatMaterials(buffer, indices, splat, materialTable);
            PxTriangleMeshDesc desc;
            desc.points.count = PxU32(points.size());
            desc.points.stride = sizeof(PxVec3);
            desc.points.data = points.data();
            desc.triangles.count = triangleCount;
            desc.triangles.stride = 3 * sizeof(PxU32);
            desc.triangles.data = indices.data();
            // Left unset without a splat map; the whole mesh then uses the single material given
            // to the shape.
            if (!materials.empty()) {
                desc.materialIndices.stride = sizeof(PxU16);
                desc.materialIndices.data = materials.data();
            }
            return m_cooking->cookTriangleMesh(desc, out);
        },
        "Failed triangle mesh cooking\n");
    if (!bytes)
        return nullptr;
    PxDefaultMemoryInputData input(bytes->data(), PxU32(bytes->size()));
    PxTriangleMesh* triangles = m_physics->createTriangleMesh(input);
    if (!triangles)
        std::printf("Failed to create triangle mesh\n");
    return triangles;
}

// ---------------------------------------------------------------------------------------------
// Actors

PxRigidActor* PhysicsManager::makeActor(const PxTransform& pose, bool isStatic)
{
    if (!m_physics)
        return nullptr;
    if (isStatic)
        return m_physics->createRigidStatic(pose);
    return m_physics->createRigidDynamic(pose);
}

// Call this after the shapes are attached: the inertia is worked out from them, and the actor
// should enter the scene complete. For a static actor the mass and the kinematic flag are ignored.
void PhysicsManager::finishActor(PxRigidActor* actor, bool isStatic, float mass, bool kinematic)
{
    if (!isStatic) {
        if (auto* body = dynamic_cast<PxRigidDynamic*>(actor)) {
            PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
            body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
        }
    }
    actor->userData = nullptr;
    // Without a scene the actor is still returned by the callers, just not simulated.
    if (m_scene)
        m_scene->addActor(*actor);
}

// Builds a sphere. The one friction value serves as both static and dynamic friction. If the
// material or the shape cannot be made, the actor is still finished and returned, without a shape.
PxRigidActor* PhysicsManager::createActor(const PxTransform& pose, const PxTransform& localPose, float radius,
                                          float mass, float restitution, float friction, bool isStatic, bool kinematic)
{
    PxRigidActor* actor = makeActor(pose, isStatic);
    if (!actor)
        return nullptr;
    if (PxMaterial* material = createMaterial(friction, friction, restitution, 0))
        if (PxShape* shape = actor->createShape(PxSphereGeometry(radius), *material, kStandardShapeFlags))
            shape->setLocalPose(localPose);
    finishActor(actor, isStatic, mass, kinematic);
    return actor;
}

PxRigidActor* PhysicsManager::createObjectBoxActor(const PxTransform& pose, const PxTransform& localPose,
                                                   SceneObject* object, const irr::core::vector3df& sizeOverride,
                                                   irr::scene::ISceneNode* meshNode, float mass, float restitution,
                                                   float friction, bool isStatic, bool kinematic)
{
    if (!object)
        return nullptr;
    // Taken from the absolute transformation, so the scales of parent nodes count too.
    const irr::core::vector3df absoluteScale = object->getAbsoluteTransformation().getScale();
    irr::core::vector3df size = sizeOverride;
    // Only an override that is zero on all three axes means "measure it"; (0, 1, 0) is used as
    // given. With a mesh node, an extent of 2, a node scale of 1.5 and an object scale of 2 give a
    // size of 6 and a half extent of 3. Without one, the object's scale itself is the size.
    if (sameScale(sizeOverride, irr::core::vector3df(0, 0, 0))) {
        if (meshNode)
            size = meshNode->getBoundingBox().getExtent() * meshNode->getScale() * absoluteScale;
        else
            size = absoluteScale;
    }
    // Mirrored objects have negative scales, while box half extents must be positive.
    const PxVec3 half(std::fabs(size.X) * 0.5f, std::fabs(size.Y) * 0.5f, std::fabs(size.Z) * 0.5f);
    PxRigidActor* actor = makeActor(pose, isStatic);
    if (!actor)
        return nullptr;
    if (PxMaterial* material = createMaterial(friction, friction, restitution, 0))
        if (PxShape* shape = actor->createShape(PxBoxGeometry(half), *material, kStandardShapeFlags))
            shape->setLocalPose(localPose);
    finishActor(actor, isStatic, mass, kinematic);
    return actor;
}

// localPose is changed for the caller as well: its rotation is replaced and its position is kept.
PxRigidActor* PhysicsManager::createCapsuleActor(const PxTransform& pose, PxTransform& localPose, float radius,
                                                 float height, float mass, float restitution, float friction,
                                                 bool isStatic, bool kinematic)
{
    PxRigidActor* actor = makeActor(pose, isStatic);
    if (!actor)
        return nullptr;
    // The layer's capsules lie along x; a quarter turn about z stands them up.
    localPose.q = PxQuat(1.5707964f, PxVec3(0, 0, 1));
    // The height is that of the straight part between the caps. PhysX rejects a capsule whose half
    // height is 0, so a height of exactly 0 becomes 0.001 and gives a half height of 0.0005.
    const float halfHeight = (height == 0.0f ? 0.001f : height) * 0.5f;
    if (PxMaterial* material = createMaterial(friction, friction, restitution, 0))
        if (PxShape* shape = actor->createShape(PxCapsuleGeometry(radius, halfHeight), *material, kStandardShapeFlags))
            shape->setLocalPose(localPose);
    finishActor(actor, isStatic, mass, kinematic);
    return actor;
}

// Adds one shape per mesh buffer, all with the same material. A null mesh or material skips the
// loop and leaves an actor without shapes.
PxRigidActor* PhysicsManager::createConvexActor(const PxTransform& pose, irr::scene::IMesh* mesh,
                                                const irr::core::vector3df& scale, float mass, float restitution,
                                                float friction, bool isStatic, bool kinematic)
{
    PxRigidActor* actor = makeActor(pose, isStatic);
    if (!actor)
        return nullptr;
    PxMaterial* material = createMaterial(friction, friction, restitution, 0);
    for (irr::u32 i = 0; mesh && material && i < mesh->getMeshBufferCount(); ++i) {
        irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        // A buffer that proves to be a box gets a box shape, which needs no cooking and no cache
        // entry. A false result means no shape was added, so the hull below does not double it.
        if (addBoxShapeIfBox(*actor, buffer, scale, material))
            continue;
        if (PxConvexMesh* convex = cookConvexMesh(buffer, scale, mesh)) {
            actor->createShape(PxConvexMeshGeometry(convex), *material, kStandardShapeFlags);
            // Gives back the reference from cookConvexMesh; the shape holds its own and keeps the
            // mesh alive.
            convex->release();
        }
    }
    finishActor(actor, isStatic, mass, kinematic);
    return actor;
}

PxRigidActor* PhysicsManager::createTriangleMeshActor(const PxTransform& pose, irr::scene::IMesh* mesh,
                                                      const irr::core::vector3df& scale, float mass, float restitution,
                                                      float friction, bool isStatic, irr::video::IImage* splat)
{
    PxRigidActor* actor = makeActor(pose, isStatic);
    if (!actor)
        return nullptr;
    // An identity table: the number stored for a triangle is directly the position in the
    // materials array passed to createShape, so the two must keep the same order.
    static const PxU16 kTable[4] = {0, 1, 2, 3};
    PxMaterial* materials[4] = {};
    PxU16 materialCount = 1;
    materials[0] = createMaterial(friction, friction, restitution, 0);
    if (splat) {
        materialCount = 4;
        // The values are equal, so the key alone keeps createMaterial from returning one object
        // four times. It also lets code that meets a material tell which splat channel it stands
        // for.
        for (int key = 1; key < 4; ++key)
            materials[key] = createMaterial(friction, friction, restitution, key);
    }
    // Checks just the entries in use: one without a splat map, four with it. If one is missing, no
    // shapes are added, since a null in the array must not reach createShape.
    const bool haveMaterials = std::all_of(materials, materials + materialCount, [](PxMaterial* m) { return m; });
    for (irr::u32 i = 0; mesh && haveMaterials && i < mesh->getMeshBufferCount(); ++i) {
        PxTriangleMesh* triangles =
            cookTriangleMesh(mesh->getMeshBuffer(i), scale, mesh, splat, splat ? kTable : nullptr);
        if (!triangles)
            continue;
        // The count has to cover the highest index stored in the mesh, which is 3 with a splat
        // map.
        actor->createShape(PxTriangleMeshGeometry(triangles), materials, materialCount, kStandardShapeFlags);
        triangles->release();
    }
    // Done here rather than through finishActor, as this method takes no kinematic flag and leaves
    // that setting alone.
    if (!isStatic)
        if (auto* body = dynamic_cast<PxRigidDynamic*>(actor))
            PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
    actor->userData = nullptr;
    if (m_scene)
        m_scene->addActor(*actor);
    return actor;
}

PxRigidDynamic* PhysicsManager::createBoxActor(const irr::core::vector3df& position,
                                               const irr::core::vector3df& halfExtents, float density)
{
    if (!m_physics || !getDefaultMaterial(0))
        return nullptr;
    PxRigidDynamic* actor = m_physics->createRigidDynamic(PxTransform(convertVec3(position)));
    if (!actor)
        return nullptr;
    actor->createShape(PxBoxGeometry(convertVec3(halfExtents)), *getDefaultMaterial(0), kStandardShapeFlags);
    // The mass follows from the density and the shape's volume: half extents (1, 1, 1) make a
    // volume of 8, so a density of 10 gives a mass of 80. The shape must already be attached.
    PxRigidBodyExt::updateMassAndInertia(*actor, density);
    actor->userData = nullptr;
    if (m_scene)
        m_scene->addActor(*actor);
    return actor;
}

PxRigidDynamic* PhysicsManager::createBoundActor(int boundType, irr::scene::IMesh* mesh,
                                                 const irr::core::vector3df& position, const irr::core::vector3df& size,
                                                 const irr::core::vector3df& initialVelocity, bool kinematic,
                                                 bool trigger)
{
    // The accepted bound types are 0 box, 1 sphere, 3 capsule, and 2 and 4 for convex shapes made
    // from the mesh.
    if (!m_physics || !getDefaultMaterial(0) || boundType < 0 || boundType > 4)
        return nullptr;
    // Tested before the actor exists, so a refusal leaves nothing to release, and the mesh branch
    // below can use the mesh without another test.
    const bool needsMesh = boundType == 2 || boundType == 4;
    if (needsMesh && (!mesh || mesh->getMeshBufferCount() == 0))
        return nullptr;
    PxRigidDynamic* actor = m_physics->createRigidDynamic(PxTransform(convertVec3(position)));
    if (!actor)
        return nullptr;
    PxMaterial& material = *getDefaultMaterial(0);
    // PhysX does not allow a shape to be both a trigger and a simulation shape, so one flag
    // replaces the other.
    const PxShapeFlags flags = PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION
                               | (trigger ? PxShapeFlag::eTRIGGER_SHAPE : PxShapeFlag::eSIMULATION_SHAPE);
    // The meaning of size depends on the type: half extents for the box, X as radius for the
    // sphere, X as radius and Y as the length between the caps for the capsule. Size (0.5, 2, 0)
    // makes a capsule 3 high: 2 plus two caps of 0.5.
    switch (boundType) {
    case 0: actor->createShape(PxBoxGeometry(convertVec3(size)), material, flags); break;
    case 1: actor->createShape(PxSphereGeometry(size.X), material, flags); break;
    case 3:
        // Turns the capsule's axis from x to y, as in createCapsuleActor.
        if (PxShape* s = actor->createShape(PxCapsuleGeometry(size.X, size.Y * 0.5f), material, flags))
            s->setLocalPose(PxTransform(PxQuat(1.5707964f, PxVec3(0, 0, 1))));
        break;
    default:
        // Mesh shapes take the size as the mesh's scale, so one unit mesh serves every size.
        for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
            PxConvexMesh* convex = cookConvexMesh(mesh->getMeshBuffer(i), size, mesh);
            if (!convex) {
                // Type 2 skips a failed buffer without this log entry; in both cases the remaining
                // buffers are still tried.
                if (boundType == 4)
                    logMessage("ERROR: Could not create convex PhysX mesh!", irr::ELL_ERROR);
                continue;
            }
            actor->createShape(PxConvexMeshGeometry(convex), material, flags);
            convex->release();
        }
        break;
    }
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    // A fixed mass of 1, set after the shapes because the inertia depends on them.
    PxRigidBodyExt::setMassAndUpdateInertia(*actor, 1.0f);
    // A kinematic body moves by its targets and not by a velocity, so the initial one is left out.
    if (!kinematic)
        actor->setLinearVelocity(convertVec3(initialVelocity));
    actor->userData = nullptr;
    if (m_scene)
        m_scene->addActor(*actor);
    return actor;
}

// The size is the full size of the character. Shape type 0 gives a box and 1 a capsule; another
// type gives null. The owner record becomes the controller's userData.
PxController* PhysicsManager::createController(PhysicsUserData* owner, const irr::core::vector3df& position,
                                               const irr::core::vector3df& size, int shapeType,
                                               PxControllerBehaviorCallback* behaviour)
{
    if (!m_controllerManager || !getDefaultMaterial(0))
        return nullptr;
    // Both descriptors live to the end of the method, so desc can point at either one and the
    // common settings below are written once.
    PxCapsuleControllerDesc capsule;
    PxBoxControllerDesc box;
    PxControllerDesc* desc = nullptr;
    if (shapeType == 1) {
        // X is the full width, and the height excludes the two caps: size (1, 2, 1) gives radius
        // 0.5 and height 1, 2 in all. When Y is not larger than X the height would be 0 or
        // negative, so it is held at 0.01.
        capsule.radius = std::max(size.X * 0.5f, 0.01f);
        capsule.height = std::max(size.Y - size.X, 0.01f);
        capsule.climbingMode = PxCapsuleClimbingMode::eEASY;
        capsule.stepOffset = 0.0f;
        desc = &capsule;
    } else if (shapeType == 0) {
        box.halfHeight = size.Y * 0.5f;
        box.halfSideExtent = size.X * 0.5f;
        box.halfForwardExtent = size.Z * 0.5f;
        box.stepOffset = 0.8f;
        desc = &box;
    } else {
        return nullptr;
    }
    desc->position = vector3ToPxExtended(position);
    desc->upDirection = PxVec3(0, 1, 0);
    desc->slopeLimit = 0.0f;
    desc->invisibleWallHeight = 0.0f;
    desc->maxJumpHeight = 0.0f;
    desc->contactOffset = 0.1f;
    desc->density = 10.0f;
    desc->scaleCoeff = 0.95f;
    desc->volumeGrowth = 1.5f;
    desc->nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING_AND_FORCE_SLIDING;
    desc->material = getDefaultMaterial(0);
    desc->userData = owner;
    desc->reportCallback = m_simulationCallback;
    desc->behaviorCallback = behaviour;
    return m_controllerManager->createController(*desc);
}

// Recognises a box, turned or not, from its vertices and adds a box shape for it. Returns false
// without adding anything when the buffer is something else, and createConvexActor then cooks a
// hull.
bool PhysicsManager::addBoxShapeIfBox(PxRigidActor& actor, irr::scene::IMeshBuffer* buffer,
                                      const irr::core::vector3df& scale, PxMaterial* material)
{
    // A box with separate vertices for each face has 6 x 4 = 24; other counts are turned down
    // before any geometry is looked at.
    if (!buffer || !material || buffer->getVertexCount() != 24)
        return false;
    std::vector<PxVec3> corners;
    // Merges vertices at the same position, since each corner of such a box occurs in three faces.
    // The points are already scaled, so the sizes found below are final.
    for (const PxVec3& p : scaledPositions(buffer, scale)) {
        const bool known = std::any_of(corners.begin(), corners.end(), [&](const PxVec3& c) {
            return std::fabs(c.x - p.x) <= 1e-6f && std::fabs(c.y - p.y) <= 1e-6f && std::fabs(c.z - p.z) <= 1e-6f;
        });
        if (!known)
            corners.push_back(p);
    }
    if (corners.size() != 8)
        return false;
    // Orders by z, then y, then x, treating differences up to 1e-6 as equal so that rounding does
    // not decide the order.
    auto less = [](const PxVec3& a, const PxVec3& b) {
        if (std::fabs(a.z - b.z) > 1e-6f)
            return a.z < b.z;
        if (std::fabs(a.y - b.y) > 1e-6f)
            return a.y < b.y;
        return a.x < b.x;
    };
    std::sort(corners.begin(), corners.end(), less);
    PxVec3 centre(0, 0, 0);
    for (const PxVec3& c : corners)
        centre += c;
    // The mean of the eight corners, which is the middle of a true box.
    centre *= 0.125f;

    // The box's axes are the shortest edges from one corner that stand square to each other
    // (a face diagonal can be shorter than the longest edge); every corner must then sit on
    // the box they span.
    std::vector<PxVec3> edges;
    for (std::size_t i = 1; i < corners.size(); ++i)
        edges.push_back(corners[i] - corners[0]);
    std::sort(edges.begin(), edges.end(),
              [](const PxVec3& a, const PxVec3& b) { return a.magnitudeSquared() < b.magnitudeSquared(); });
    constexpr float kSquare = 1e-3f;
    PxVec3 axes[3];
    int found = 0;
    // For a box of 2 x 3 x 4 the sorted edges begin 2, 3, 3.61, 4. The first two become axes, the
    // 3.61 face diagonal is refused because its dot product with the first axis is about 0.55, and
    // 4 becomes the third.
    for (const PxVec3& e : edges) {
        if (found == 3)
            break;
        if (e.magnitude() <= 1e-6f)
            return false;
        const PxVec3 unit = e.getNormalized();
        bool square = true;
        for (int k = 0; k < found; ++k)
            square = square && std::fabs(unit.dot(axes[k])) <= kSquare;
        if (square)
            axes[found++] = unit;
    }
    if (found != 3)
        return false;
    // A rotation cannot produce a mirrored basis, so a left-handed set gets its third axis
    // reversed. The box is symmetric about its centre, so its shape stays the same.
    if (axes[0].cross(axes[1]).dot(axes[2]) < 0)
        axes[2] = -axes[2];
    // The rotation whose basis is the three axes.
    const PxQuat first = PxQuat::fromTo(PxVec3(1, 0, 0), axes[0]);
    // The first rotation brings x onto axes[0] but leaves y somewhere around it. atan2 gives the
    // signed angle from there to axes[1], and a second turn about axes[0] closes it without moving
    // x. The z axis then falls on axes[2] because the set is right-handed.
    const PxVec3 turnedY = first.rotate(PxVec3(0, 1, 0));
    const float angle = std::atan2(turnedY.cross(axes[1]).dot(axes[0]), turnedY.dot(axes[1]));
    const PxQuat orientation = (PxQuat(angle, axes[0]) * first).getNormalized();

    // In this frame the box is aligned with the axes, so the smallest and largest coordinates give
    // its size.
    const PxTransform frame(centre, orientation);
    PxVec3 low(PX_MAX_F32, PX_MAX_F32, PX_MAX_F32), high(-PX_MAX_F32, -PX_MAX_F32, -PX_MAX_F32);
    for (const PxVec3& c : corners) {
        const PxVec3 l = frame.transformInv(c);
        low = PxVec3(std::min(low.x, l.x), std::min(low.y, l.y), std::min(low.z, l.z));
        high = PxVec3(std::max(high.x, l.x), std::max(high.y, l.y), std::max(high.z, l.z));
    }
    const PxVec3 half = (high - low) * 0.5f;
    // A hull of eight points that is no box (a wedge with doubled corners, say) leaves corners
    // inside the fitted box.
    for (const PxVec3& c : corners) {
        const PxVec3 l = frame.transformInv(c);
        // Grows with the box, as rounding errors do: a half diagonal of 50 allows 0.05, and small
        // boxes keep the floor of 0.001.
        const float tolerance = 1e-3f * std::max(1.0f, half.magnitude());
        if (std::fabs(std::fabs(l.x) - half.x) > tolerance || std::fabs(std::fabs(l.y) - half.y) > tolerance
            || std::fabs(std::fabs(l.z) - half.z) > tolerance)
            return false;
    }
    // A box shape needs a positive extent on all three axes.
    if (half.x <= 0 || half.y <= 0 || half.z <= 0)
        return false;
    PxShape* shape = actor.createShape(PxBoxGeometry(half), *material, kStandardShapeFlags);
    if (!shape)
        return false;
    shape->setLocalPose(frame);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shape walks

void PhysicsManager::setActorMaterial(PxRigidActor* actor, SceneObject* owner, float friction, float restitution)
{
    if (!actor)
        return;
    PxMaterial* material = createMaterial(friction, friction, restitution, 0);
    if (!material)
        return;
    for (PxShape* s : actor->shapes()) {
        PhysicsUserData* record = physicsRecordOf(s);
        if (record && record->owner == owner)
            s->setMaterials(&material, 1);
    }
}

void PhysicsManager::setMass(PxRigidBody* body, float mass)
{
    if (body)
        PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
}

// The body must be kinematic. The target is reached during the next simulation step, so the body
// pushes what it meets instead of jumping. The rotation is in degrees.
void PhysicsManager::setKinematicTarget(PxRigidDynamic* body, const irr::core::vector3df& position,
                                        const irr::core::vector3df& rotationDegrees)
{
    if (body)
        body->setKinematicTarget(PxTransform(convertVec3(position), rotationToPxQuat(rotationDegrees)));
}

// The actor's pose is in world space while a node's position is relative to its parent, so the
// parent's position is taken off: world x 5 under a parent at x 2 gives 3.
void PhysicsManager::applyActorPoseToNode(SceneObject* object, const PxRigidActor* actor)
{
    if (!object || !actor)
        return;
    const PxTransform pose = actor->getGlobalPose();
    irr::core::vector3df position = convertVec3(pose.p);
    if (irr::scene::ISceneNode* parent = object->getParent())
        position -= parent->getAbsolutePosition();
    object->setPosition(position);
    object->setRotation(pxQuatToRotation(pose.q));
}

// Returns null for a missing actor or an index past the last shape, which lets the filter readers
// below work on actors without shapes.
PxShape* PhysicsManager::getActorShape(PxU32 index, PxRigidActor* actor)
{
    if (!actor || index >= actor->getNbShapes())
        return nullptr;
    return actor->shapes()[index];
}

PxU32 PhysicsManager::getActorFilterWord0(PxRigidActor* actor)
{
    PxShape* s = getActorShape(0, actor);
    return s ? s->getSimulationFilterData().word0 : 0;
}

PxU32 PhysicsManager::getActorFilterWord1(PxRigidActor* actor)
{
    PxShape* s = getActorShape(0, actor);
    return s ? s->getSimulationFilterData().word1 : 0;
}

SceneObject* PhysicsManager::getPhysicsObject(const PxActor* actor)
{
    PhysicsUserData* record = physicsRecordOf(actor);
    return record ? record->physicsObject : nullptr;
}

SceneObject* PhysicsManager::getPhysicsObject(const PxShape* shape)
{
    PhysicsUserData* record = physicsRecordOf(shape);
    return record ? record->physicsObject : nullptr;
}

// True for a dynamic body that is not kinematic. The cast also turns null and static actors into
// false.
bool PhysicsManager::isDynamicAwake(const PxActor* actor)
{
    const auto* body = dynamic_cast<const PxRigidDynamic*>(actor);
    return body && !body->isKinematic();
}

// Simulation and scene queries get the same words, so both filter alike; words 2 and 3 are reset
// to 0.
void PhysicsManager::setShapeFilterData(PxShape* shape, PxU32 word0, PxU32 word1)
{
    if (!shape)
        return;
    const PxFilterData data(word0, word1, 0, 0);
    shape->setSimulationFilterData(data);
    shape->setQueryFilterData(data);
}

// Bits are added to word1 and never removed: 0x1 with bits 0x4 becomes 0x5. The simulation data is
// the source, and the query data is overwritten with the result to keep the two equal.
void PhysicsManager::addShapeFilterBits(PxShape* shape, PxU32 bits)
{
    if (!shape)
        return;
    PxFilterData data = shape->getSimulationFilterData();
    data.word1 |= bits;
    shape->setSimulationFilterData(data);
    shape->setQueryFilterData(data);
}

void PhysicsManager::setActorFilterData(PxRigidActor* actor, PxU32 word0, PxU32 word1)
{
    if (actor)
        for (PxShape* s : actor->shapes())
            setShapeFilterData(s, word0, word1);
}

void PhysicsManager::addActorFilterBits(PxRigidActor* actor, PxU32 bits)
{
    if (actor)
        for (PxShape* s : actor->shapes())
            addShapeFilterBits(s, bits);
}

// Flag 1 selects collision and 2 scene queries; other values are ignored, so this cannot turn a
// shape into a trigger.
void PhysicsManager::setActorShapeFlag(PxRigidActor* actor, int flag, bool on)
{
    if (!actor || (flag != 1 && flag != 2))
        return;
    const auto which = flag == 1 ? PxShapeFlag::eSIMULATION_SHAPE : PxShapeFlag::eSCENE_QUERY_SHAPE;
    for (PxShape* s : actor->shapes())
        s->setFlag(which, on);
}

// Takes the actor out of collisions and queries while leaving it in its scene. Actors that are not
// rigid are left alone.
void PhysicsManager::disableActorCollision(PxActor* actor)
{
    auto* rigid = dynamic_cast<PxRigidActor*>(actor);
    if (!rigid)
        return;
    for (PxShape* s : rigid->shapes()) {
        setShapeFilterData(s, 0, 0);
        s->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
        s->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, false);
    }
    // PhysX keeps the filtering result of pairs that already touch, so the scene is told to filter
    // this actor again. It has to come after the shapes are changed, or the old settings would be
    // used once more.
    if (PxScene* scene = rigid->getScene())
        scene->resetFiltering(*rigid);
}
