/*
 * Builds, rebuilds and releases the simulated form of a scene object: a rigid actor for the solid
 * bounds or a cloth, plus the wireframe placeholder that stands for the bound outside run mode. A
 * rebuild goes from the node's absolute transform through the shape switch to m_actor, or for
 * cloth to m_cloth, and the old body is released first. Cloth particles are held by entries in
 * m_clothPins, shared by pins to neighbouring bodies and by the grabbing hand. Updating the cloth
 * moves the held particles, lets go of those pulled too far, and copies the result into
 * m_clothMesh. Particle data is reached between a lock and an unlock, so early exits belong before
 * the lock succeeds.
 */
#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <IGeometryCreator.h>
#include <IMeshManipulator.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;
using namespace physics_object_detail;

namespace {

// A null node gives null, because dynamic_cast passes null through; updatePlaceholderNode relies
// on this when the object has no mesh node. For an animated node the result is its frame 0. The
// mesh is borrowed, so callers must not drop it.
scene::IMesh* meshOfNode(scene::ISceneNode* node)
{
    if (auto* mesh = dynamic_cast<scene::IMeshSceneNode*>(node))
        return mesh->getMesh();
    if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node))
        return animated->getMesh() ? animated->getMesh()->getMesh(0) : nullptr;
    return nullptr;
}

// The tolerance applies to each axis separately, so one axis above it is enough to make the vector
// count as set.
bool nearlyZero(const core::vector3df& v)
{
    constexpr float e = 0.000001f;
    return std::fabs(v.X) <= e && std::fabs(v.Y) <= e && std::fabs(v.Z) <= e;
}

// The particle size a cloth particle is tested with against a shape: "inside" with a hair's
// tolerance, so that points on a face count.
constexpr float kPinProbeRadius = 0.01f;
constexpr float ClothSolverFrequency = 300.0f;
// The hand a grab holds a cloth with: a small light ball.
constexpr float ClothGrabBodyRadius = 0.05f;
constexpr float ClothGrabBodyMass = 1.0f;
// The cloth keeps its particles in world space: its own frame is the identity.
const px::PxTransform kIdentity(px::PxVec3(0, 0, 0), px::PxQuat(0, 0, 0, 1));

} // namespace

// ---- the body --------------------------------------------------------------------------------

px::PxRigidDynamic* PhysicsObject::getRigidDynamic() const
{
    // The cast below is static, so the type has to be checked first; a static actor gives null
    // just as a missing one does.
    if (!m_actor || m_actor->getType() != px::PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<px::PxRigidDynamic*>(m_actor);
}

// Negative sizes count as unset, and an unset size takes its default. The radius must be settled
// first, because the default capsule height depends on it.
void PhysicsObject::getShapeSize(float& radius, float& height) const
{
    radius = m_radius < 0.0f ? 0.0f : m_radius;
    height = m_height < 0.0f ? 0.0f : m_height;
    if (radius == 0.0f)
        radius = DefaultRadius;
    // A capsule's height is the straight part between its caps, so the default subtracts both
    // caps: with radius r the straight part is DefaultHeight - 2r, and the whole capsule is
    // DefaultHeight tall again.
    if (height == 0.0f)
        height = m_boundType == BT_CAPSULE ? DefaultHeight - 2.0f * radius : DefaultHeight;
}

// When the physics parent reports that it dealt with the release, nothing more is done here.
// Otherwise m_actor ends null even without a manager, so a second call has nothing to release.
void PhysicsObject::releaseActor()
{
    if (releaseFromPhysicsParent())
        return;
    PhysicsManager* physics = objectPhysicsManager();
    if (m_actor && physics)
        physics->releaseActor(m_actor, false, true);
    m_actor = nullptr;
}

// Pins and tethers hold particle indices of this cloth, so they go together with it. Every pointer
// is cleared as well, which makes repeated calls harmless.
void PhysicsObject::releaseCloth()
{
    m_clothPins.clear();
    m_clothGrabTethers.clear();
    PhysicsManager* physics = objectPhysicsManager();
    if (m_cloth && physics)
        physics->releaseActor(m_cloth, false, true);
    m_cloth = nullptr;
    // A joint still holding the grab body lets go of it as it leaves the scene.
    if (m_clothGrabBody && physics)
        physics->releaseActor(m_clothGrabBody, false, true);
    m_clothGrabBody = nullptr;
    // Gives back the creation reference kept by createClothBody; a mesh node that still shows the
    // mesh holds a reference of its own.
    if (m_clothMesh) {
        m_clothMesh->drop();
        m_clothMesh = nullptr;
    }
}

// Creates the body afresh from the node's current state. The checks come before the release, so a
// call that fails one of them leaves the existing body as it is.
void PhysicsObject::rebuildPhysicsBody()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!runMode() || !physics || !physics->getScene() || m_boundType == BT_NONE)
        return;
    // Rotation, position and scale are all read from the absolute transformation below, so it must
    // be current before the shapes are made.
    updateAbsolutePosition();
    // The old body has to go first: createCollisionShapes assigns m_actor and m_cloth without
    // looking at what they held.
    releaseActor();
    releaseCloth();
    px::PxQuat rotation = rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees());
    // A rotation that is not a turn (a sheared or broken transform) stands the body upright.
    if (!rotation.isFinite() || std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.0f) >= 0.01f)
        rotation = px::PxQuat(0, 0, 0, 1);
    createCollisionShapes(rotation);
    // Adoption comes after the shapes exist. Once the parent has taken them, the set-up of a
    // separate actor below is skipped.
    if (adoptIntoPhysicsParent())
        return;
    // Cloth also ends here, since it leaves m_actor null; createClothBody has already set the
    // cloth's own user data.
    if (!m_actor)
        return;
    // Actor and shapes carry the same raw pointer, so a hit on either leads back to this object.
    // m_userData keeps the ownership and must outlive them.
    m_actor->userData = m_userData.get();
    for (px::PxShape* shape : m_actor->shapes())
        shape->userData = m_userData.get();
    applyCollisionFilter();
    // The start of the body's first kinematic move.
    m_lastPosition = getAbsolutePosition();
    if (getPhysicsState() == PS_DYNAMIC) {
        // A free body moves in world space: the node keeps its absolute scale.
        updateAbsolutePosition();
        // Writes the absolute scale back as the node's own: if the absolute scale reads 6, the
        // node's scale becomes 6, whatever its local value was.
        setScale(getAbsoluteTransformation().getScale());
    }
    storeResetPose();
}

// Finds the mesh for convex, triangle mesh and cloth bounds. A file name takes precedence over the
// mesh node, and a file that fails to load does not fall back to the node. With log false, as for
// the placeholder, a missing mesh passes silently. The result is borrowed.
scene::IMesh* PhysicsObject::sourceMesh(bool log)
{
    const core::stringc& file = m_colMeshFileName;
    if (file.empty()) {
        scene::IMesh* mesh = meshOfNode(getMeshNode());
        // While the body is being read, a missing mesh node is not yet an error: the flag records
        // that the body still needs one.
        if (!mesh && log && m_readingBody) {
            m_bodyWaitsForMeshNode = true;
        } else if (!mesh && log) {
            core::stringc text("ERROR: PhysicsObject ");
            text += getSceneNodeLabel(const_cast<PhysicsObject*>(this), true);
            text += ": its bound needs a mesh (\"ColMeshFileName\" or a \"MeshNode\"); it gets no collision body.";
            logWithObject(text.c_str(), const_cast<PhysicsObject*>(this), false, ELL_ERROR);
        }
        return mesh;
    }
    // A missing file is told once, here, rather than by the engine as well.
    scene::IAnimatedMesh* animated = nullptr;
    if (SceneManager && SceneManager->getFileSystem()->existFile(file))
        animated = SceneManager->getMesh(file);
    scene::IMesh* mesh = animated ? animated->getMesh(0) : nullptr;
    if (!mesh && log) {
        core::stringc text("ERROR: PhysicsObject ");
        text += getSceneNodeLabel(const_cast<PhysicsObject*>(this), true);
        text += ": collision mesh \"";
        text += file;
        text += "\" could not be loaded; it gets no collision body.";
        logWithObject(text.c_str(), const_cast<PhysicsObject*>(this), false, ELL_ERROR);
    }
    return mesh;
}

// Leaves the new body in m_actor, or leaves it null on failure, which the caller must have cleared
// beforehand. Also decides m_smallBody, from the dimensions that were actually set or measured.
void PhysicsObject::createCollisionShapes(const px::PxQuat& rotation)
{
    PhysicsManager* physics = objectPhysicsManager();
    scene::ISceneNode* meshNode = getMeshNode();
    // Box, sphere and capsule may sit on the centre of the mesh instead of the node.
    core::vector3df shapeOffset;
    if (m_collisionAlignment == CA_ALIGN_COLLISION_TO_MESH && meshNode)
        shapeOffset = meshNode->getBoundingBox().getCenter() * getScale();
    const core::vector3df position = getAbsolutePosition();
    const px::PxTransform pose(convertVec3(position), rotation);
    px::PxTransform localPose(convertVec3(shapeOffset));
    const core::vector3df absoluteScale = getAbsoluteTransformation().getScale();
    const bool isStatic = getPhysicsState() == PS_STATIC;
    const bool kinematic = getPhysicsState() == PS_KINEMATIC;
    float radius = 0.0f, height = 0.0f;
    getShapeSize(radius, height);
    // Reset first, because several branches return early or never set it, and the value of an
    // earlier bound would otherwise remain.
    m_smallBody = false;
    switch (m_boundType) {
    case BT_BOX:
        // A box without extents of its own takes its size from the mesh node, so during reading a
        // missing node is noted here too.
        if (isZero(m_boxExtents) && !meshNode && m_readingBody)
            m_bodyWaitsForMeshNode = true;
        m_actor = physics->createObjectBoxActor(pose, localPose, this, m_boxExtents, meshNode, m_mass, m_restitution,
                                                m_friction, isStatic, kinematic);
        // One thin side is enough to make the box small. Zero extents are left out, since they
        // mean "size from elsewhere" and not a box of no size.
        if (!isZero(m_boxExtents)
            && (m_boxExtents.X < SmallExtent || m_boxExtents.Y < SmallExtent || m_boxExtents.Z < SmallExtent))
            m_smallBody = true;
        break;
    case BT_SPHERE:
        m_actor = physics->createActor(pose, localPose, radius, m_mass, m_restitution, m_friction, isStatic, kinematic);
        // SmallExtent is a full width, so the radius is compared with half of it. A radius left at
        // 0 does not mark the body as small.
        m_smallBody = m_radius != 0.0f && radius < SmallExtent * 0.5f;
        break;
    case BT_CAPSULE:
        m_actor = physics->createCapsuleActor(pose, localPose, radius, height, m_mass, m_restitution, m_friction,
                                              isStatic, kinematic);
        m_smallBody = m_radius != 0.0f && radius < SmallExtent * 0.5f;
        break;
    case BT_CYLINDER: {
        scene::IAnimatedMesh* cylinder = nullptr;
        if (SceneManager && SceneManager->getFileSystem()->existFile(CylinderMeshPath))
            cylinder = SceneManager->getMesh(CylinderMeshPath);
        if (!cylinder) {
            core::stringc text("ERROR: PhysicsObject ");
            text += getSceneNodeLabel(this, true);
            text += ": cylinder mesh \"";
            text += CylinderMeshPath;
            text += "\" could not be loaded; it gets no collision body.";
            logWithObject(text.c_str(), this, false, ELL_ERROR);
            return;
        }
        // The bound's radius and height take the place of the scale argument, so the node's
        // absolute scale is not passed on for a cylinder as it is for a convex mesh.
        m_actor = physics->createConvexActor(pose, cylinder->getMesh(0), core::vector3df(radius, height, radius),
                                             m_mass, m_restitution, m_friction, isStatic, kinematic);
        break;
    }
    case BT_CONVEX: {
        scene::IMesh* mesh = sourceMesh(true);
        if (!mesh)
            return;
        m_actor = physics->createConvexActor(pose, mesh, absoluteScale, m_mass, m_restitution, m_friction, isStatic,
                                             kinematic);
        if (m_actor && m_actor->getNbShapes() > 0) {
            // The bounds are measured on the finished hull, enlarged by the 1.01 factor and
            // aligned with the world axes, so the body's rotation affects the size compared here.
            const px::PxBounds3 bounds = m_actor->getWorldBounds(1.01f);
            const px::PxVec3 size = bounds.maximum - bounds.minimum;
            m_smallBody = size.x < SmallExtent || size.y < SmallExtent || size.z < SmallExtent;
        }
        break;
    }
    case BT_MESH: {
        // Triangle meshes are accepted for static objects only; kinematic ones are refused along
        // with dynamic ones, and m_actor stays null.
        if (!isStatic) {
            core::stringc text("ERROR: Cannot have Mesh collision type without static physics state for object: ");
            text += getSceneNodeLabel(this, true);
            logWithObject(text.c_str(), this, false, ELL_ERROR);
            return;
        }
        scene::IMesh* mesh = sourceMesh(true);
        if (!mesh)
            return;
        // The splat map gives each triangle the material of its strongest channel.
        video::IImage* splat = nullptr;
        const core::stringc label = getSceneNodeLabel(this, true);
        if (!m_render.splatMapPath.empty() && SceneManager && SceneManager->getVideoDriver()
            && isAllowedLevelPath(m_render.splatMapPath.c_str(), label.c_str(), "SplatMapPath")
            && SceneManager->getFileSystem()->existFile(m_render.splatMapPath))
            splat = SceneManager->getVideoDriver()->createImageFromFile(m_render.splatMapPath);
        m_actor =
            physics->createTriangleMeshActor(pose, mesh, absoluteScale, m_mass, m_restitution, m_friction, true, splat);
        // createImageFromFile hands over a reference, which is given back once the actor has been
        // made, whether or not that succeeded.
        if (splat)
            splat->drop();
        break;
    }
    case BT_CLOTH:
        if (scene::IMesh* mesh = sourceMesh(true))
            createClothBody(mesh);
        // Returns instead of breaking, since the steps after the switch deal with a rigid actor
        // and its shapes.
        return;
    default: return;
    }
    // A mesh that cooks to nothing makes no body at all, rather than an empty one.
    if (m_actor && m_actor->getNbShapes() == 0) {
        physics->releaseActor(m_actor, true);
        m_actor = nullptr;
    }
    if (!m_actor)
        return;
    // The offset is added to the pose each shape already has, so an alignment to the mesh centre
    // made above is kept.
    if (!isZero(m_localOffset)) {
        for (px::PxShape* shape : m_actor->shapes()) {
            px::PxTransform shapePose = shape->getLocalPose();
            shapePose.p = shapePose.p + convertVec3(m_localOffset);
            shape->setLocalPose(shapePose);
        }
    }
    alignCollision();
    if (runState().runtimeActive)
        clearContactsEachTick();
}

// ---- cloth -----------------------------------------------------------------------------------

void PhysicsObject::createClothBody(scene::IMesh* mesh)
{
    PhysicsManager* physics = objectPhysicsManager();
    // Nothing has been changed at this point, so an empty mesh leaves the node where it stands.
    if (!mesh || mesh->getMeshBufferCount() == 0 || !SceneManager)
        return;
    // The cloth works in world space: its particles start where the object shows the mesh,
    // and the node stands at the origin from now on.
    scene::SMesh* copy = SceneManager->getMeshManipulator()->createMeshCopy(mesh);
    // Only the first mesh buffer becomes cloth; the vertices of further buffers are neither moved
    // to world space nor simulated.
    scene::IMeshBuffer* buffer = copy->getMeshBuffer(0);
    // Taken before the node is reset below, because the vertices need the old transform. With the
    // object at (5, 0, 0) and scale 2, unrotated, a vertex at (1, 0, 0) becomes (7, 0, 0).
    const core::matrix4 world = getAbsoluteTransformation();
    for (u32 i = 0; i < buffer->getVertexCount(); ++i)
        world.transformVect(buffer->getPosition(i));
    buffer->recalculateBoundingBox();
    copy->recalculateBoundingBox();
    // Identity pose and unit scale, because the vertices already contain the object's transform;
    // passing it here would apply it twice.
    m_cloth = physics->createCloth(buffer, kIdentity, core::vector3df(1, 1, 1));
    if (!m_cloth) {
        core::stringc text("ERROR: PhysicsObject ");
        text += getSceneNodeLabel(this, true);
        text += ": its mesh makes no cloth.";
        logWithObject(text.c_str(), this, false, ELL_ERROR);
        // No node has taken the copy yet, so this drop frees it. The node's transform is still
        // untouched on this path.
        copy->drop();
        return;
    }
    m_cloth->userData = m_userData.get();
    // At the layer's default the fabric stretches to several times its length under its own
    // weight; this many constraint passes keep a hanging sheet within a tenth of it.
    m_cloth->setSolverFrequency(ClothSolverFrequency);
    // The mesh is a child of this node and its vertices are now world positions, so a remaining
    // transform would move the picture away from the particles.
    setPosition(core::vector3df(0, 0, 0));
    setRotation(core::vector3df(0, 0, 0));
    setScale(core::vector3df(1, 1, 1));
    updateAbsolutePosition();
    // The mesh node shows a copy of its own, which the cloth deforms; without one the cloth
    // shows itself through a node that is not saved with the level.
    if (auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(getMeshNode())) {
        meshNode->setMesh(copy);
    } else if (scene::IMeshSceneNode* own = SceneManager->addMeshSceneNode(copy, this)) {
        // The name is what getMeshNode searches for, so later calls find this node like any other
        // mesh node.
        own->setName("MeshNode");
        own->setIsDebugObject(true);
        // updateCloth refreshes the bounding box of the buffer but not that of the mesh, so
        // culling by the mesh's box could hide cloth that has moved away from its starting place.
        own->setAutomaticCulling(scene::EAC_OFF);
    }
    m_clothMesh = copy; // the creation reference
    // The cloth is pinned to its neighbours on the next animated frame.
    m_setupPending = true;
}

// Holds every free particle that touches one of the other object's shapes. Calling it again adds
// only particles not held yet, and where shapes overlap the first one in the actor's order gets
// the particle.
void PhysicsObject::pinClothTo(PhysicsObject* other)
{
    if (!m_cloth || !other || other == this || !other->getActor())
        return;
    px::PxClothParticleData* data =
        m_cloth->lockParticleData(px::PxDataAccessFlag::eREADABLE | px::PxDataAccessFlag::eWRITABLE);
    if (!data)
        return;
    const px::PxU32 count = m_cloth->getNbParticles();
    // Marks particles held by any pin, including those of the hand, so that a particle never gets
    // two pins that pull it to different places.
    std::vector<bool> held(count, false);
    for (const ClothPin& pin : m_clothPins)
        held[pin.particle] = true;
    px::PxRigidActor* actor = other->getActor();
    const px::PxSphereGeometry probe(kPinProbeRadius);
    for (u32 s = 0; s < actor->getNbShapes(); ++s) {
        px::PxShape* shape = actor->shapes()[s];
        const px::PxTransform shapePose = px::PxShapeExt::getGlobalPose(*shape, *actor);
        const px::PxGeometryHolder geometry = shape->getGeometry();
        for (px::PxU32 i = 0; i < count; ++i) {
            if (held[i])
                continue;
            const px::PxVec3 at = data->particles[i].pos;
            if (!px::PxGeometryQuery::overlap(probe, px::PxTransform(at), geometry.any(), shapePose))
                continue;
            // An inverse weight of 0 means infinite mass: the solver no longer moves the particle,
            // and updateCloth has to place it. Letting go sets the weight back to 1.
            data->particles[i].invWeight = 0.0f;
            held[i] = true;
            ClothPin pin;
            pin.particle = i;
            pin.owner.set(other);
            pin.shape = s;
            // Stored in the shape's frame so that it follows turns as well as moves. For an
            // unrotated shape at (2, 0, 0), a particle at (2.5, 1, 0) is kept as (0.5, 1, 0); with
            // the shape at (3, 0, 0) its target is (3.5, 1, 0).
            pin.local = convertVec3(shapePose.transformInv(at));
            m_clothPins.push_back(pin);
        }
    }
    data->unlock();
}

// Frees everything that holds the cloth, neighbours and hand alike. The weights are restored while
// the pins still tell which particles to free.
void PhysicsObject::releaseClothPins()
{
    if (!m_cloth || m_clothPins.empty())
        return;
    if (px::PxClothParticleData* data =
            m_cloth->lockParticleData(px::PxDataAccessFlag::eREADABLE | px::PxDataAccessFlag::eWRITABLE)) {
        for (const ClothPin& pin : m_clothPins)
            data->particles[pin.particle].invWeight = 1.0f;
        data->unlock();
    }
    m_clothPins.clear();
    m_clothGrabTethers.clear();
}

// Takes hold of the cloth near a world point and returns the body a joint can pull, or null if
// nothing could be held. The body stays owned by this object and is reused by later grabs until
// releaseCloth.
px::PxRigidDynamic* PhysicsObject::grabCloth(const core::vector3df& point)
{
    const px::PxVec3 at = convertVec3(point);
    PhysicsManager* physics = objectPhysicsManager();
    if (!m_cloth || !physics || !at.isFinite())
        return nullptr;
    // There is one hand, so an earlier grab ends first. Its pins are offsets from the old hand
    // position and would jump with the hand when it is moved below.
    unpinClothParticles();
    if (!m_clothGrabBody) {
        px::PxRigidActor* actor = physics->createActor(px::PxTransform(at), px::PxTransform(), ClothGrabBodyRadius,
                                                       ClothGrabBodyMass, 0.0f, 0.0f, false, false);
        m_clothGrabBody = dynamic_cast<px::PxRigidDynamic*>(actor);
        if (!m_clothGrabBody) {
            if (actor)
                physics->releaseActor(actor, true);
            return nullptr;
        }
        // It touches nothing and no ray finds it; only the grab's joint moves it.
        physics->setActorShapeFlag(m_clothGrabBody, 1, false);
        physics->setActorShapeFlag(m_clothGrabBody, 2, false);
        m_clothGrabBody->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, true);
    }
    // A reused hand still has the place and speed of its last grab, so it is moved to the new
    // point and brought to rest.
    m_clothGrabBody->setGlobalPose(px::PxTransform(at), true);
    m_clothGrabBody->setLinearVelocity(px::PxVec3(0, 0, 0));
    m_clothGrabBody->setAngularVelocity(px::PxVec3(0, 0, 0));

    px::PxClothParticleData* data =
        m_cloth->lockParticleData(px::PxDataAccessFlag::eREADABLE | px::PxDataAccessFlag::eWRITABLE);
    if (!data)
        return nullptr;
    const px::PxU32 count = m_cloth->getNbParticles();
    std::vector<bool> held(count, false);
    for (const ClothPin& pin : m_clothPins)
        held[pin.particle] = true;
    px::PxShape* shape = m_clothGrabBody->shapes()[0];
    const px::PxTransform shapePose = px::PxShapeExt::getGlobalPose(*shape, *m_clothGrabBody);
    const px::PxGeometryHolder geometry = shape->getGeometry();
    // The probe sphere is tested against the hand's own ball, so the reach is the sum of both
    // radii: ClothGrabRadius plus 0.05.
    const px::PxSphereGeometry probe(ClothGrabRadius);
    // The held particles keep where they lie about the hand.
    auto pin = [&](px::PxU32 i) {
        data->particles[i].invWeight = 0.0f;
        ClothPin grabbed;
        grabbed.particle = i;
        // The offset is along world axes and updateCloth adds it to the hand's position alone, so
        // a turning hand does not turn the cloth. A grab at (1, 2, 0) keeps a particle at (1, 2.5,
        // 0) as (0, 0.5, 0).
        grabbed.local = convertVec3(data->particles[i].pos - at);
        grabbed.grab = true;
        m_clothPins.push_back(grabbed);
    };
    bool any = false;
    // The value count stands for "none found", as valid indices end at count - 1.
    px::PxU32 nearest = count;
    float nearestDistance = 0.0f;
    for (px::PxU32 i = 0; i < count; ++i) {
        if (held[i])
            continue;
        const px::PxVec3 position = data->particles[i].pos;
        if (px::PxGeometryQuery::overlap(probe, px::PxTransform(position), geometry.any(), shapePose)) {
            pin(i);
            any = true;
        }
        // Squared distances order the particles just as well, so no square root is needed.
        const float distance = (position - at).magnitudeSquared();
        if (nearest == count || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    // On a coarse cloth the point may lie between particles with none in reach; the nearest free
    // one is taken then. This finds nothing only if there is no free particle at all.
    if (!any && nearest < count) {
        pin(nearest);
        any = true;
    }
    // Ties each grabbed particle to each particle pinned elsewhere: 3 grabbed and 4 pinned give 12
    // tethers. A cloth with no other pins gets none, so the hand never slips from it in
    // updateCloth.
    for (const ClothPin& grabbed : m_clothPins) {
        if (!grabbed.grab)
            continue;
        for (const ClothPin& other : m_clothPins) {
            if (other.grab)
                continue;
            const float apart =
                (data->particles[grabbed.particle].pos - data->particles[other.particle].pos).magnitude();
            // The reach is the distance at the moment of the grab times ClothGrabStretch, so a
            // grab close to a pin slips after a shorter pull than one far away.
            m_clothGrabTethers.push_back({grabbed.particle, other.particle, apart * ClothGrabStretch});
        }
    }
    data->unlock();
    return any ? m_clothGrabBody : nullptr;
}

// Ends the grab but leaves the pins to neighbouring bodies. If the lock fails the pins stay too,
// so the list still matches the particle weights. The hand body is kept for the next grab.
void PhysicsObject::unpinClothParticles()
{
    if (!m_cloth || getClothGrabPinCount() == 0)
        return;
    px::PxClothParticleData* data =
        m_cloth->lockParticleData(px::PxDataAccessFlag::eREADABLE | px::PxDataAccessFlag::eWRITABLE);
    if (!data)
        return;
    for (const ClothPin& pin : m_clothPins)
        if (pin.grab)
            data->particles[pin.particle].invWeight = 1.0f;
    data->unlock();
    // Must follow the loop above, which needs these pins to know which weights to restore.
    std::erase_if(m_clothPins, [](const ClothPin& pin) { return pin.grab; });
    m_clothGrabTethers.clear();
}

std::size_t PhysicsObject::getClothGrabPinCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_clothPins.begin(), m_clothPins.end(), [](const ClothPin& pin) { return pin.grab; }));
}

// Places held particles, then tests the tethers, then updates the mesh. The order matters: the
// tethers are measured with the new positions, and the mesh shows the outcome. The lock is held
// throughout.
void PhysicsObject::updateCloth()
{
    if (!m_cloth)
        return;
    px::PxClothParticleData* data =
        m_cloth->lockParticleData(px::PxDataAccessFlag::eREADABLE | px::PxDataAccessFlag::eWRITABLE);
    if (!data)
        return;
    // Held particles go where their shapes went; one whose shape went too far at once tears
    // off, and one whose holder is gone falls free.
    for (std::size_t k = 0; k < m_clothPins.size();) {
        // This reference points into m_clothPins and is invalid after the erase at the end of the
        // loop body, so nothing may use it past that point.
        const ClothPin& pin = m_clothPins[k];
        px::PxClothParticle& particle = data->particles[pin.particle];
        if (pin.grab) {
            // The hand drags its particles along whatever the pull.
            const px::PxVec3 at =
                m_clothGrabBody ? m_clothGrabBody->getGlobalPose().p + convertVec3(pin.local) : particle.pos;
            particle.pos = at;
            // The solver derives a particle's speed from its current and previous positions.
            // Setting both makes the move a plain displacement, without a burst of speed when the
            // particle is released.
            data->previousParticles[pin.particle].pos = at;
            ++k;
            continue;
        }
        auto* owner = dynamic_cast<PhysicsObject*>(pin.owner.get());
        px::PxRigidActor* actor = owner ? owner->getActor() : nullptr;
        // The owner may have been rebuilt with fewer shapes since the pin was made, so the stored
        // index is checked before use.
        bool keep = actor && pin.shape < actor->getNbShapes();
        if (keep) {
            px::PxShape* shape = actor->shapes()[pin.shape];
            const px::PxVec3 at = px::PxShapeExt::getGlobalPose(*shape, *actor).transform(convertVec3(pin.local));
            // A pinned particle stays where it was last put, so this distance is how far its point
            // on the shape has moved since then. Slow motion of any length therefore keeps the
            // pin; a single large jump tears it.
            keep = (particle.pos - at).magnitude() <= ClothTearDistance;
            if (keep) {
                particle.pos = at;
                data->previousParticles[pin.particle].pos = at;
            }
        }
        if (keep) {
            ++k;
            continue;
        }
        particle.invWeight = 1.0f;
        // The next pin slides into place k, so k is not advanced; advancing it would skip that
        // pin.
        m_clothPins.erase(m_clothPins.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Pulled too far from what else holds the cloth, it slips from the hand.
    bool slipped = false;
    // An anchor counts only while its weight is 0. One that tore off in the loop above has weight
    // 1 again, and its tethers no longer hold the hand back.
    for (const ClothTether& tether : m_clothGrabTethers)
        slipped =
            slipped
            || (data->particles[tether.anchor].invWeight == 0.0f
                && (data->particles[tether.held].pos - data->particles[tether.anchor].pos).magnitude() > tether.reach);
    // One overstretched tether frees the whole grab. The steps of unpinClothParticles are repeated
    // here because that method takes the particle lock itself, and the lock is already held.
    if (slipped) {
        for (const ClothPin& pin : m_clothPins)
            if (pin.grab)
                data->particles[pin.particle].invWeight = 1.0f;
        std::erase_if(m_clothPins, [](const ClothPin& pin) { return pin.grab; });
        m_clothGrabTethers.clear();
    }
    // The mesh follows the particles, with smooth normals.
    scene::IMesh* mesh = m_clothMesh;
    scene::IMeshBuffer* buffer = mesh && mesh->getMeshBufferCount() > 0 ? mesh->getMeshBuffer(0) : nullptr;
    // Vertex i takes the position of particle i, which makes sense only if both counts agree;
    // otherwise the mesh is left as it was.
    if (buffer && buffer->getVertexCount() == m_cloth->getNbParticles()) {
        for (u32 i = 0; i < buffer->getVertexCount(); ++i)
            buffer->getPosition(i) = convertVec3(data->particles[i].pos);
        SceneManager->getMeshManipulator()->recalculateNormals(buffer, true);
        buffer->recalculateBoundingBox();
        // Tells the driver that the vertices changed, so that a copy kept in a hardware buffer is
        // uploaded again.
        buffer->setDirty(scene::EBT_VERTEX);
    }
    data->unlock();
}

// ---- mesh node, alignment and placeholder ----------------------------------------------------

scene::ISceneNode* PhysicsObject::getMeshNode() const
{
    // Searches direct children only and returns the first match. The placeholder is left out by
    // pointer, so it can never pass for the object's mesh.
    for (scene::ISceneNode* child : getChildren())
        if (child != m_placeholder && std::strcmp(child->getName(), "MeshNode") == 0)
            return child;
    return nullptr;
}

// A box is centred on its mesh by default; other bounds need the explicit setting. In the
// remaining cases the mesh node goes back to the object's origin.
void PhysicsObject::alignCollision()
{
    if (m_collisionAlignment == CA_ALIGN_MESH_TO_CENTER
        || (m_collisionAlignment == CA_DEFAULT && m_boundType == BT_BOX))
        centerMesh(true);
    else
        centerMesh(false);
}

void PhysicsObject::centerMesh(bool centred)
{
    // The placeholder is placed by updatePlaceholderNode, which aligns it by the same rules.
    scene::ISceneNode* meshNode = getMeshNode();
    if (!meshNode)
        return;
    scene::IMesh* mesh = meshOfNode(meshNode);
    // Moves the node so that the middle of its mesh lies on the object's origin: a centre of (0,
    // 1, 0) at node scale 2 gives the position (0, -2, 0).
    if (centred && mesh)
        meshNode->setPosition(-(mesh->getBoundingBox().getCenter() * meshNode->getScale()));
    else
        meshNode->setPosition(core::vector3df(0, 0, 0));
}

// Keeps the wireframe in step with the bound. The mesh is made again only when missing or marked
// stale, while pose, size and visibility are worked out on each call outside run mode.
void PhysicsObject::updatePlaceholderNode()
{
    if (runMode() || !SceneManager) {
        if (m_placeholder) {
            // remove takes the node out of the scene, and drop gives back the extra reference
            // grabbed when it was created.
            m_placeholder->remove();
            m_placeholder->drop();
            m_placeholder = nullptr;
        }
        return;
    }
    // Another owner (the copy step of a clone, say) may have removed it.
    if (m_placeholder && m_placeholder->getParent() != this) {
        // It has already left this node, so only the reference of this object remains to be given
        // back.
        m_placeholder->drop();
        m_placeholder = nullptr;
    }
    float radius = 0.0f, height = 0.0f;
    getShapeSize(radius, height);
    if (!m_placeholder || m_placeholderStale) {
        // shown is the mesh to display; made is set only if it was created here and must be
        // dropped. A mesh from sourceMesh is borrowed and leaves made null.
        scene::IMesh* shown = nullptr;
        scene::IMesh* made = nullptr;
        const scene::IGeometryCreator* shapes = SceneManager->getGeometryCreator();
        switch (m_boundType) {
        case BT_SPHERE: shown = made = shapes->createSphereMesh(radius, 12, 12); break;
        case BT_CYLINDER:
        case BT_CAPSULE:
            shown = made =
                shapes->createCylinderMesh(radius, m_boundType == BT_CAPSULE ? height + 2.0f * radius : height, 16,
                                           video::SColor(255, 255, 255, 255), true, 0.0f);
            break;
        case BT_CONVEX:
        case BT_MESH:
        case BT_CLOTH: shown = sourceMesh(false); break;
        default: break;
        }
        // Boxes, objects without a bound, and bounds whose mesh is missing get a unit cube, so the
        // scale set below is directly its size.
        if (!shown)
            shown = made = shapes->createCubeMesh(core::vector3df(1, 1, 1));
        if (!m_placeholder) {
            m_placeholder = SceneManager->addMeshSceneNode(shown, this);
            if (m_placeholder) {
                m_placeholder->grab();
                m_placeholder->setName("PlaceholderNode");
                m_placeholder->setIsDebugObject(true);
                m_placeholder->setMaterialFlag(video::EMF_WIREFRAME, true);
                m_placeholder->setMaterialFlag(video::EMF_LIGHTING, false);
            }
        } else {
            static_cast<scene::IMeshSceneNode*>(m_placeholder)->setMesh(shown);
        }
        if (made)
            made->drop();
        if (!m_placeholder)
            return;
        m_placeholderStale = false;
    }
    updateAbsolutePosition();
    const core::matrix4& absolute = getAbsoluteTransformation();
    const core::vector3df absoluteScale = absolute.getScale();
    scene::ISceneNode* meshNode = getMeshNode();
    scene::IMesh* mesh = meshOfNode(meshNode);

    // Where the bound is, in the world.
    core::vector3df at = getAbsolutePosition();
    if (m_collisionAlignment == CA_ALIGN_COLLISION_TO_MESH && meshNode)
        at = meshNode->getTransformedBoundingBox().getCenter();
    // The offset is turned with the object but not scaled, like the shape offset of the body: an
    // offset of length 1 stays 1 away even on an object scaled by 3.
    if (!nearlyZero(m_localOffset)) {
        core::matrix4 turn;
        turn.setRotationDegrees(absolute.getRotationDegrees());
        core::vector3df offset = m_localOffset;
        turn.rotateVect(offset);
        at += offset;
    }
    // How large it is, in the world; the object's own size is its mesh node's, as the box
    // body takes it.
    const core::vector3df ownSize =
        meshNode && mesh ? mesh->getBoundingBox().getExtent() * meshNode->getScale() : core::vector3df(1, 1, 1);
    // Used as it stands for spheres, cylinders and capsules, whose local scale then comes out as
    // 1. The factor 1.01 in the other cases keeps the wireframe just outside the surface it
    // surrounds.
    core::vector3df size = absoluteScale;
    if (m_boundType == BT_CONVEX || m_boundType == BT_MESH)
        size = absoluteScale * 1.01f;
    else if (m_boundType == BT_BOX)
        size = (nearlyZero(m_boxExtents) ? ownSize * absoluteScale : m_boxExtents) * 1.01f;
    else if (m_boundType == BT_NONE && m_meshFileName.size() <= 1)
        size = ownSize * absoluteScale * 1.01f;

    // The placeholder is a child: its pose relative to the object gives that world pose.
    core::matrix4 inverse;
    absolute.getInverse(inverse);
    core::vector3df local = at;
    inverse.transformVect(local);
    // A scale of almost zero cannot be divided out, so the size is passed through unchanged
    // instead of becoming infinite.
    auto divided = [](float a, float b) { return std::fabs(b) > 0.000001f ? a / b : a; };
    m_placeholder->setPosition(local);
    m_placeholder->setRotation(core::vector3df(0, 0, 0));
    // The parent's scale is divided out because the scene multiplies it in again. A box extent of
    // 2 on an object scaled by 4 gives 2.02 / 4 = 0.505, which shows as 2.02 in the world.
    m_placeholder->setScale(core::vector3df(divided(size.X, absoluteScale.X), divided(size.Y, absoluteScale.Y),
                                            divided(size.Z, absoluteScale.Z)));
    m_placeholder->updateAbsolutePosition();

    // Shown when nothing else shows the bound (or when debug data is asked for).
    const bool noMesh = !mesh;
    // Even when wanted, the placeholder follows isTrulyVisible, so hiding the object hides its
    // wireframe too.
    if (isDebugDataVisible() || (noMesh && m_boundType != BT_NONE))
        m_placeholder->setVisible(isTrulyVisible());
    else
        m_placeholder->setVisible(false);
    if (!meshNode)
        m_placeholder->setDebugDataVisible(isDebugDataVisible());
}
