// Cloth actors with their particle operations, and particle systems.
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxParticleBase.h"

#include <IMeshBuffer.h>

#include <cmath>

using namespace px;

// Returns null when physics is missing, the buffer is empty, or fabric or cloth creation fails.
// Scale is baked into the vertices before the fabric is built, so its rest lengths match the
// scaled mesh and pose only places it. Without a scene the cloth is still returned, just not added
// to one.
PxCloth* PhysicsManager::createCloth(irr::scene::IMeshBuffer* buffer, const PxTransform& pose,
                                     const irr::core::vector3df& scale)
{
    if (!m_physics || !buffer || buffer->getVertexCount() == 0)
        return nullptr;
    std::vector<PxClothParticle> particles(buffer->getVertexCount());
    // An inverse weight of 1 leaves every particle free to move; zero is the value the other cloth
    // methods treat as pinned.
    for (irr::u32 i = 0; i < particles.size(); ++i)
        particles[i] = PxClothParticle(convertVec3(buffer->getPosition(i) * scale), 1.0f);
    // The division drops a trailing partial triangle: 10 indices give 10 / 3 * 3 = 9 entries.
    std::vector<PxU32> triangles(std::size_t(buffer->getIndexCount() / 3) * 3);
    // getIndices() is typed as 16-bit, so a 32-bit buffer must be reinterpreted or each index
    // would be read as two halves.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = buffer->getIndexType() == irr::video::EIT_32BIT
                           ? reinterpret_cast<const irr::u32*>(buffer->getIndices())[i]
                           : buffer->getIndices()[i];

    PxClothMeshDesc desc;
    desc.points.count = PxU32(particles.size());
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.data = particles.data();
    // Points and inverse masses come from the same interleaved array; the stride steps over a
    // whole particle from one weight to the next.
    desc.invMasses.count = PxU32(particles.size());
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.data = &particles[0].invWeight;
    desc.triangles.count = PxU32(triangles.size() / 3);
    desc.triangles.stride = 3 * sizeof(PxU32);
    desc.triangles.data = triangles.data();
    PxClothFabric* fabric = PxClothFabricCreate(*m_physics, desc, PxVec3(0, -1, 0), true);
    if (!fabric)
        return nullptr;
    PxCloth* cloth = m_physics->createCloth(pose, *fabric, particles.data(), 0);
    // Releasing ahead of the null check means a failed cloth leaves no fabric behind either.
    fabric->release(); // the cloth holds its own reference
    if (!cloth)
        return nullptr;
    cloth->setSolverFrequency(60.0f);
    cloth->userData = nullptr;
    if (m_scene)
        m_scene->addActor(*cloth);
    return cloth;
}

PxParticleBase* PhysicsManager::createParticleSystem(PxU32 maxParticles, float s, float damping, float restitution,
                                                     float friction, float particleMass, float stiffness,
                                                     float viscosity)
{
    if (!m_physics)
        return nullptr;
    PxParticleBase* particles = nullptr;
    if (stiffness > 0.0f || viscosity > 0.0f) {
        PxParticleFluid* fluid = m_physics->createParticleFluid(maxParticles, false);
        if (!fluid)
            return nullptr;
        fluid->setGridSize(s * 3.3333333f * 50.0f);
        fluid->setMaxMotionDistance(0.3f);
        fluid->setRestOffset(0.15f * s);
        fluid->setContactOffset(0.3f * s);
        fluid->setRestParticleDistance(0.3f * s);
        fluid->setStiffness(stiffness);
        fluid->setViscosity(viscosity);
        particles = fluid;
    } else {
        PxParticleSystem* system = m_physics->createParticleSystem(maxParticles, false);
        if (!system)
            return nullptr;
        system->setGridSize(s * 100.0f);
        system->setMaxMotionDistance(0.43f);
        system->setRestOffset(0.5f * s);
        system->setContactOffset(s);
        particles = system;
    }
    // From here on both kinds are handled through their common base, so these settings apply to
    // either branch.
    particles->setParticleMass(particleMass);
    particles->setDamping(damping);
    particles->setRestitution(restitution);
    particles->setDynamicFriction(friction);
    particles->setStaticFriction(friction);
    particles->setParticleReadDataFlag(PxParticleReadDataFlag::eVELOCITY_BUFFER, true);
    // Word0 is FilterCategory::Moving. The mask 391 = 256 + 128 + 4 + 2 + 1 admits Player,
    // Character, Static and Moving, but not Trigger (8), and the zero word2 keeps the pair
    // shader's word2 fallback from applying.
    particles->setSimulationFilterData(PxFilterData(1, 391, 0, 0));
    if (m_scene)
        m_scene->addActor(*particles);
    return particles;
}

// Sets the inverse weight of every particle within radius of the shape to zero. Particles
// elsewhere keep their weight, so repeated calls add pins and never remove them. True means the
// test ran, even if nothing was pinned. The shape must be attached to an actor, because its world
// pose is built from the actor's.
bool PhysicsManager::pinClothParticlesInShape(PxCloth* cloth, PxShape* shape, float radius)
{
    if (!cloth || !shape || !shape->getActor())
        return false;
    PxClothParticleData* data = cloth->lockParticleData(PxDataAccessFlag::eREADABLE | PxDataAccessFlag::eWRITABLE);
    if (!data)
        return false;
    // Particle positions are local to the cloth, so both sides are brought into world space before
    // the overlap test.
    const PxTransform clothPose = cloth->getGlobalPose();
    const PxTransform shapePose = PxShapeExt::getGlobalPose(*shape, *shape->getActor());
    const PxGeometryHolder geometry = shape->getGeometry();
    const PxSphereGeometry sphere(radius);
    for (PxU32 i = 0; i < cloth->getNbParticles(); ++i) {
        const PxTransform at(clothPose.transform(data->particles[i].pos));
        // The sphere acts as a tolerance: with radius 0.1, a particle 0.05 outside the surface is
        // still pinned.
        if (PxGeometryQuery::overlap(sphere, at, geometry.any(), shapePose))
            data->particles[i].invWeight = 0.0f;
    }
    data->unlock();
    return true;
}

// Tests the ray against the particles' current positions in world space and writes hit only on
// success. Distances count in lengths of direction, so it should be a unit vector if maxDistance
// is meant in world units: with length 2, a surface 6 away is reported at 3.
bool PhysicsManager::raycastCloth(PxCloth* cloth, const PxVec3& origin, const PxVec3& direction, float maxDistance,
                                  PxRaycastHit& hit)
{
    // The negated comparison also turns away a NaN distance.
    if (!cloth || !(maxDistance > 0.0f) || !cloth->getFabric())
        return false;
    PxClothParticleData* data = cloth->lockParticleData();
    if (!data)
        return false;
    const PxTransform pose = cloth->getGlobalPose();
    const std::vector<PxU32>& triangles = cloth->getFabric()->triangles();
    const PxU32 count = cloth->getNbParticles();
    // Starting at maxDistance lets one comparison both limit the range and keep the closest hit; a
    // hit exactly at maxDistance does not count.
    float nearest = maxDistance;
    bool found = false;
    PxVec3 normal;
    // Each triangle in turn (Moeller and Trumbore), without culling either side.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // The fabric's indices address the particle array, so a triangle pointing past its end is
        // skipped before any read.
        if (triangles[t] >= count || triangles[t + 1] >= count || triangles[t + 2] >= count)
            continue;
        const PxVec3 a = pose.transform(data->particles[triangles[t]].pos);
        const PxVec3 e1 = pose.transform(data->particles[triangles[t + 1]].pos) - a;
        const PxVec3 e2 = pose.transform(data->particles[triangles[t + 2]].pos) - a;
        const PxVec3 p = direction.cross(e2);
        const float det = e1.dot(p);
        // A determinant near zero means the ray runs parallel to the triangle or the triangle has
        // no area; dividing by it would give useless values.
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inverse = 1.0f / det;
        const PxVec3 s = origin - a;
        const float u = s.dot(p) * inverse;
        if (u < 0.0f || u > 1.0f)
            continue;
        const PxVec3 q = s.cross(e1);
        const float v = direction.dot(q) * inverse;
        // u and v are weights along the two edges, and their sum must not pass 1: u = 0.7 with v =
        // 0.5 lies beyond the third edge.
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float distance = e2.dot(q) * inverse;
        if (distance < 0.0f || distance >= nearest)
            continue;
        nearest = distance;
        normal = e1.cross(e2);
        found = true;
    }
    // Unlocked before the result is checked, so hit and miss both give the lock back.
    data->unlock();
    if (!found)
        return false;
    const float length = normal.magnitude();
    normal = length > 0.0f ? normal * (1.0f / length) : -direction;
    // Either side can be hit, so the normal is turned to face back along the ray whatever the
    // triangle's winding.
    if (normal.dot(direction) > 0.0f)
        normal = -normal;
    hit = PxRaycastHit();
    hit.position = origin + direction * nearest;
    hit.normal = normal;
    hit.distance = nearest;
    hit.flags = PxHitFlags(PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    return true;
}

// Positions are copied in the cloth's own space, without its pose. On failure out is left as it
// was.
bool PhysicsManager::getClothParticlePositions(PxCloth* cloth, std::vector<irr::core::vector3df>& out)
{
    if (!cloth)
        return false;
    PxClothParticleData* data = cloth->lockParticleData();
    if (!data)
        return false;
    out.resize(cloth->getNbParticles());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = convertVec3(data->particles[i].pos);
    data->unlock();
    return true;
}

// Needs exactly one position per particle, in the cloth's own space; any other count is refused
// before anything is written.
bool PhysicsManager::setClothParticlePositions(PxCloth* cloth, const std::vector<irr::core::vector3df>& positions,
                                               bool onlyFree, bool keepPrevious)
{
    if (!cloth || positions.size() != cloth->getNbParticles())
        return false;
    PxClothParticleData* data = cloth->lockParticleData(PxDataAccessFlag::eREADABLE | PxDataAccessFlag::eWRITABLE);
    if (!data)
        return false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (onlyFree && data->particles[i].invWeight == 0.0f)
            continue;
        data->particles[i].pos = convertVec3(positions[i]);
        // The solver reads motion from the difference between current and previous particles.
        // Copying the current one over makes this a jump without velocity; keeping the old one
        // turns the move into speed.
        if (!keepPrevious)
            data->previousParticles[i] = data->particles[i];
    }
    data->unlock();
    return true;
}

// Moves particles within the cloth's own space, all of them or just the pinned ones, whose inverse
// weight is zero. It edits copies and hands them back through setParticles, so the lock is already
// released by then.
void PhysicsManager::transformClothParticles(PxCloth* cloth, const PxTransform& transform, bool onlyPinned,
                                             bool keepPrevious)
{
    if (!cloth)
        return;
    PxClothParticleData* data = cloth->lockParticleData();
    if (!data)
        return;
    std::vector<PxClothParticle> moved(data->particles, data->particles + cloth->getNbParticles());
    std::vector<PxClothParticle> previous(data->previousParticles, data->previousParticles + moved.size());
    data->unlock();
    for (PxClothParticle& p : moved)
        if (!onlyPinned || p.invWeight == 0.0f)
            p.pos = transform.transform(p.pos);
    // Passing the moved array twice leaves no difference between the two states, hence no added
    // velocity. The kept previous particles are not transformed.
    cloth->setParticles(moved.data(), keepPrevious ? previous.data() : moved.data());
}
