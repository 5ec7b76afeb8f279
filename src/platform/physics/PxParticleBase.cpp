/*
 * Simulates particles as small spheres held in parallel arrays, where a particle's index is its
 * slot in each array. Creating and releasing particles keeps the valid bytes, the bitmap, the
 * count and the used range in agreement, and the loops over particles rely on that range. A step
 * integrates velocity, sweeps the sphere against shapes that pass a cached filter, resolves up to
 * two contacts and finally runs the fluid pass. Flags and contact normals carry over to the next
 * step, where they let a settled particle skip the collision query; code that moves or disturbs a
 * particle clears its normal to force a new query.
 */
#include "platform/physics/PxParticleBase.h"

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxQueryCore.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace px {

namespace {
constexpr PxU32 kMaxParticleCapacity = 1u << 20;

// Gathers the collision objects whose broadphase boxes overlap the tested box. Returning true
// keeps the search going. Box overlap is only a first cut, so step still sweeps against the shapes
// of each object. The list is appended to, and the caller has to clear it between queries.
struct Collector : btBroadphaseAabbCallback
{
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* p) override
    {
        out->push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};

// Tells the triangle surfaces, which go through the cheap ray test in sweepSurface, from the other
// geometry types, which get a full sphere sweep.
bool isSurface(PxGeometryType::Enum type)
{
    return type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD;
}

// A particle's sphere against a triangle surface: one ray along the motion (either face
// counts), then the plane of the face it meets gives the distance along the motion at which
// the sphere touches, or (negative) how deep the sphere already sinks in. Much cheaper than a
// contact test and a convex sweep, which the many particles resting on a level mesh would
// otherwise pay every step.
bool sweepSurface(const bt::ShapeAt& target, const PxVec3& p, const PxVec3& dir, PxReal motion, PxReal radius,
                  bt::SweepResult& out)
{
    bt::RayResult hit;
    // The ray starts at the sphere's centre, and the surface touches the sphere before the centre
    // arrives. The extra two radii let the ray find faces that lie beyond the end of the motion
    // but within the sphere's reach.
    if (!bt::raycast(target, p, dir, motion + 2.0f * radius, true, hit))
        return false;
    const PxReal facing = -dir.dot(hit.normal); // the normal faces the particle
    // A ray almost parallel to the face would make the division by facing below blow up, so it
    // counts as a miss.
    if (facing < 1e-3f)
        return false;
    const PxReal height = hit.distance * facing; // of the centre above the face's plane
    if (height < radius) {
        // A negative distance is a depth measured along the normal, not along the motion. With
        // radius 0.5 and height 0.3 it is -0.2, and step then moves the particle 0.2 along the
        // normal.
        out.distance = height - radius;
    } else {
        // Converts the height still to lose into travel along the motion. With hit distance 2,
        // facing 0.5 and radius 0.5, the height is 1 and the sphere touches after (1 - 0.5) / 0.5
        // = 1.
        out.distance = (height - radius) / facing;
        if (out.distance > motion)
            return false;
    }
    out.normal = hit.normal;
    out.position = p + dir * hit.distance;
    out.triangle = hit.triangle;
    return true;
}
} // namespace

void PxParticleReadData::unlock()
{
    if (m_owner)
        m_owner->unlockData();
}

PxParticleBase::PxParticleBase(PxU16 type, PxU32 maxParticles, bool perParticleRestOffset) : PxActor(type)
{
    // The array size fixed here is the capacity: index checks elsewhere compare against
    // m_valid.size(), and nothing here grows the arrays later.
    const PxU32 n = std::min(maxParticles, kMaxParticleCapacity);
    m_positions.resize(n);
    m_velocities.resize(n);
    m_normals.resize(n);
    m_restOffsets.resize(n, 0);
    m_flags.resize(n);
    m_valid.resize(n, 0);
    // One bit per particle, rounded up to whole 32-bit words: 33 particles need 2 words. Index 37
    // lives in word 1, bit 5.
    m_bitmap.resize((n + 31) / 32, 0);
    m_baseFlags = PxParticleBaseFlag::eENABLED | PxParticleBaseFlag::eCOLLISION_WITH_DYNAMIC_ACTORS;
    if (perParticleRestOffset)
        m_baseFlags |= PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET;
    m_readFlags = PxParticleReadDataFlag::ePOSITION_BUFFER | PxParticleReadDataFlag::eFLAGS_BUFFER;
}

bool PxParticleBase::createParticles(const PxParticleCreationData& data)
{
    if (!data.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createParticles: index and position buffers are required");
        return false;
    }
    // The whole input is checked before the second loop writes anything, so a rejected call leaves
    // the existing particles as they were.
    for (PxU32 i = 0; i < data.numParticles; ++i) {
        const PxU32 index = data.indexBuffer[i];
        if (index >= m_valid.size() || m_valid[index]) {
            PX_REPORT(eINVALID_PARAMETER, "createParticles: index %u is out of range or in use", unsigned(index));
            return false;
        }
        if (!data.positionBuffer[i].isFinite() || (data.velocityBuffer && !data.velocityBuffer[i].isFinite())
            || (data.restOffsetBuffer && !std::isfinite(data.restOffsetBuffer[i]))) {
            PX_REPORT(eINVALID_PARAMETER,
                      "createParticles: particle %u has a position, velocity or rest offset that is not finite",
                      unsigned(i));
            return false;
        }
    }
    for (PxU32 i = 0; i < data.numParticles; ++i) {
        const PxU32 index = data.indexBuffer[i];
        m_valid[index] = 1;
        m_bitmap[index / 32] |= 1u << (index % 32);
        m_positions[index] = data.positionBuffer[i];
        m_velocities[index] = data.velocityBuffer ? data.velocityBuffer[i] : PxVec3(0);
        m_restOffsets[index] = data.restOffsetBuffer ? data.restOffsetBuffer[i] : 0.0f;
        m_flags[index] = PxParticleFlags(PxParticleFlag::eVALID);
        m_normals[index] = PxVec3(0);
        ++m_validCount;
        // m_range is one past the highest valid index, which lets loops stop early instead of
        // walking the full capacity.
        m_range = std::max(m_range, index + 1);
    }
    return true;
}

void PxParticleBase::releaseParticles(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer)
{
    for (PxU32 i = 0; i < numParticles; ++i) {
        const PxU32 index = indexBuffer[i];
        // Indices that are out of range or already free are skipped, so naming a particle twice in
        // the list lowers m_validCount only once.
        if (index >= m_valid.size() || !m_valid[index])
            continue;
        m_valid[index] = 0;
        m_bitmap[index / 32] &= ~(1u << (index % 32));
        m_flags[index] = PxParticleFlags();
        --m_validCount;
    }
    // Pulls the range back over freed slots at the top. With particles 0, 3 and 7 valid the range
    // is 8; releasing 7 brings it to 4, while releasing 3 alone would leave it at 8.
    while (m_range > 0 && !m_valid[m_range - 1])
        --m_range;
}

void PxParticleBase::releaseParticles()
{
    std::fill(m_valid.begin(), m_valid.end(), 0);
    std::fill(m_bitmap.begin(), m_bitmap.end(), 0);
    std::fill(m_flags.begin(), m_flags.end(), PxParticleFlags());
    m_validCount = m_range = 0;
}

void PxParticleBase::setPositions(PxU32 n, const PxStrideIterator<const PxU32>& idx,
                                  const PxStrideIterator<const PxVec3>& pos)
{
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < m_valid.size() && m_valid[idx[i]]) {
            m_positions[idx[i]] = pos[i];
            m_normals[idx[i]] = PxVec3(0); // no longer resting where it was
        }
}

void PxParticleBase::setVelocities(PxU32 n, const PxStrideIterator<const PxU32>& idx,
                                   const PxStrideIterator<const PxVec3>& vel)
{
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < m_valid.size() && m_valid[idx[i]]) {
            m_velocities[idx[i]] = vel[i];
            // Without a stored normal the next step cannot take the settled shortcut, so the new
            // velocity meets a real collision query.
            m_normals[idx[i]] = PxVec3(0);
        }
}

void PxParticleBase::setRestOffsets(PxU32 n, const PxStrideIterator<const PxU32>& idx,
                                    const PxStrideIterator<const PxF32>& r)
{
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < m_valid.size() && m_valid[idx[i]])
            m_restOffsets[idx[i]] = r[i];
}

void PxParticleBase::addForces(PxU32 n, const PxStrideIterator<const PxU32>& idx,
                               const PxStrideIterator<const PxVec3>& f, PxForceMode::Enum mode)
{
    // Forces act over one step of the last length; impulses and velocity changes at once.
    const PxReal dt = 1.0f / 60.0f;
    for (PxU32 i = 0; i < n; ++i) {
        const PxU32 k = idx[i];
        if (k >= m_valid.size() || !m_valid[k])
            continue;
        // Only eFORCE and eIMPULSE divide by m_mass, which must not be zero for them. With a mass
        // of 2, an impulse of 4 adds 2 to the velocity, while a velocity change of 4 adds 4.
        switch (mode) {
        case PxForceMode::eFORCE: m_velocities[k] += f[i] * (dt / m_mass); break;
        case PxForceMode::eIMPULSE: m_velocities[k] += f[i] / m_mass; break;
        case PxForceMode::eVELOCITY_CHANGE: m_velocities[k] += f[i]; break;
        case PxForceMode::eACCELERATION: m_velocities[k] += f[i] * dt; break;
        }
    }
}

// Hands out a view into the live arrays, not a copy. The result points to a member of this object,
// so the caller must not delete it, and a second lock is refused with null until the first is
// unlocked.
PxParticleReadData* PxParticleBase::lockParticleReadData(PxDataAccessFlags)
{
    if (m_locked) {
        PX_REPORT(eINVALID_OPERATION, "lockParticleReadData: the data is locked already");
        return nullptr;
    }
    m_locked = true;
    // Starting from a fresh value drops optional buffers set by an earlier lock whose flags may
    // since have been cleared. Position and flag buffers are filled in whatever m_readFlags says.
    m_read = PxParticleReadData();
    m_read.m_owner = this;
    m_read.numValidParticles = m_validCount;
    m_read.validParticleRange = m_range;
    m_read.validParticleBitmap = m_bitmap.data();
    m_read.positionBuffer = PxStrideIterator<const PxVec3>(m_positions.data());
    if (m_readFlags.isSet(PxParticleReadDataFlag::eVELOCITY_BUFFER))
        m_read.velocityBuffer = PxStrideIterator<const PxVec3>(m_velocities.data());
    if (m_baseFlags.isSet(PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET))
        m_read.restOffsetBuffer = PxStrideIterator<const PxF32>(m_restOffsets.data());
    m_read.flagsBuffer = PxStrideIterator<const PxParticleFlags>(m_flags.data());
    if (m_readFlags.isSet(PxParticleReadDataFlag::eCOLLISION_NORMAL_BUFFER))
        m_read.collisionNormalBuffer = PxStrideIterator<const PxVec3>(m_normals.data());
    return &m_read;
}

void PxParticleBase::setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value)
{
    if (value)
        m_baseFlags.set(flag);
    else
        m_baseFlags.clear(flag);
    // Cached filter answers depend on eCOLLISION_WITH_DYNAMIC_ACTORS, so they are dropped when a
    // flag changes.
    m_shapeFilter.clear();
}

void PxParticleBase::setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value)
{
    if (value)
        m_readFlags.set(flag);
    else
        m_readFlags.clear(flag);
}

PxBounds3 PxParticleBase::getWorldBounds(PxReal inflation) const
{
    PxBounds3 b;
    for (PxU32 i = 0; i < m_range; ++i)
        if (m_valid[i])
            b.include(m_positions[i]);
    // With no valid particle there is no meaningful centre or extent, so the empty box is returned
    // unchanged.
    if (b.isEmpty())
        return b;
    // Inflation scales the half extents and the rest offset is then added on each side: a half
    // extent of 2 with inflation 1.5 and offset 0.1 becomes 3.1.
    const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation + PxVec3(m_restOffset);
    return PxBounds3(c - e, c + e);
}

// Decides whether particles collide with a shape and remembers the answer by shape pointer, so the
// filter shader runs at most once per shape in a step. Shapes without an actor or without
// eSIMULATION_SHAPE are refused before the shader is asked.
bool PxParticleBase::passesFilter(SceneInternals& in, const PxShape* shape)
{
    auto it = m_shapeFilter.find(shape);
    if (it != m_shapeFilter.end())
        return it->second;
    bool pass = shape->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE) && shape->getActor();
    if (pass) {
        const bool isStatic = shape->getActor()->getType() == PxActorType::eRIGID_STATIC;
        auto* body = dynamic_cast<const PxRigidBody*>(shape->getActor());
        if (!isStatic && !m_baseFlags.isSet(PxParticleBaseFlag::eCOLLISION_WITH_DYNAMIC_ACTORS))
            pass = false;
        if (pass) {
            PxFilterObjectAttributes self = getType() == PxActorType::ePARTICLE_FLUID
                                                ? PxFilterObjectType::ePARTICLE_FLUID
                                                : PxFilterObjectType::ePARTICLE_SYSTEM;
            PxFilterObjectAttributes other =
                isStatic ? PxFilterObjectType::eRIGID_STATIC : PxFilterObjectType::eRIGID_DYNAMIC;
            if (body && body->isKinematic())
                other |= PxFilterObjectFlag::eKINEMATIC;
            PxPairFlags pf;
            const PxSceneDesc& d = in.scene.getDesc();
            const PxFilterFlags ff = d.filterShader(self, m_filter, other, shape->getSimulationFilterData(), pf,
                                                    d.filterShaderData, d.filterShaderDataSize);
            // Either flag rejects the pair. The pair flags the shader writes to pf are not used.
            pass = !(ff & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS));
        }
    }
    m_shapeFilter[shape] = pass;
    return pass;
}

void PxParticleBase::step(SceneInternals& in, PxReal dt)
{
    if (!m_baseFlags.isSet(PxParticleBaseFlag::eENABLED) || m_validCount == 0 || dt <= 0)
        return;
    // Shapes may have come and gone since the last step; their filter answers are asked again.
    m_shapeFilter.clear();
    PxVec3 accel = m_acceleration;
    if (!m_actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY))
        accel += in.scene.getGravity();
    // Dividing by 1 + damping * dt, rather than multiplying by 1 - damping * dt, keeps the factor
    // above zero for any non-negative damping: damping 2 with dt 0.5 gives 0.5, and a huge damping
    // tends to 0 without reversing the velocity.
    const PxReal damp = 1.0f / (1.0f + m_damping * dt);
    // The speed one step of acceleration gives: the measure of a particle at rest.
    const PxReal settleSpeed = accel.magnitude() * dt;
    // Reused from step to step: a steady step allocates nothing here.
    static thread_local std::vector<btCollisionObject*> candidates;
    static thread_local std::vector<PxShape*> shapes;
    for (PxU32 i = 0; i < m_range; ++i) {
        if (!m_valid[i])
            continue;
        PxVec3& p = m_positions[i];
        PxVec3& v = m_velocities[i];
        const PxVec3 lastNormal = m_normals[i];
        // Read from last step's flags and normal, so it must come before both are reset below.
        const bool onStatic = m_flags[i].isSet(PxParticleFlag::eCOLLISION_WITH_STATIC) && !lastNormal.isZero();
        v = (v + accel * dt) * damp;
        m_flags[i] = PxParticleFlags(PxParticleFlag::eVALID);
        m_normals[i] = PxVec3(0);
        if (onStatic) {
            // Settled on static geometry: pressed into it by about one step of acceleration and
            // hardly sliding. It stays in contact without a query; the contact takes the
            // normal part of its velocity as a query would, friction the rest.
            const PxReal vn = v.dot(lastNormal);
            PxVec3 vt = v - lastNormal * vn;
            // The limits are two steps of acceleration into the surface and half a step along it.
            // With gravity 9.81 and dt 1/60, settleSpeed is about 0.16, so a particle pressed in
            // at 0.16 and sliding below 0.08 stays settled. One moving away from the surface, or
            // hit harder, goes on to the full query.
            if (vn <= 0 && vn > -2.0f * settleSpeed && vt.magnitudeSquared() < 0.25f * settleSpeed * settleSpeed) {
                vt *= std::max(0.0f, 1.0f - m_dynamicFriction);
                v = vt;
                p += vt * dt;
                m_flags[i] |= PxParticleFlag::eCOLLISION_WITH_STATIC;
                m_normals[i] = lastNormal;
                continue;
            }
        }
        PxVec3 motion = v * dt;
        const PxReal len = motion.magnitude();
        // Limits only the distance covered in this step; the velocity is kept. A limit of zero or
        // less turns the clamp off.
        if (len > m_maxMotion && m_maxMotion > 0)
            motion *= m_maxMotion / len;
        const PxReal radius = std::max(
            m_baseFlags.isSet(PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET) ? m_restOffsets[i] : m_restOffset, 1e-4f);
        btSphereShape sphere(radius);
        // Up to two contacts a step: the first hit, then the slide along it.
        for (int pass = 0; pass < 2; ++pass) {
            const PxReal m = motion.magnitude();
            PxBounds3 b(p.minimum(p + motion), p.maximum(p + motion));
            // The box covers the centre's path, so it has to grow by the radius to enclose the
            // sphere, plus the contact offset as a margin.
            b.fattenFast(radius + m_contactOffset);
            candidates.clear();
            Collector c;
            c.out = &candidates;
            in.broadphase->aabbTest(bt::toBt(b.minimum), bt::toBt(b.maximum), c);
            bt::SweepResult best;
            const PxShape* bestShape = nullptr;
            // A particle that hardly moves still needs a unit direction for the sweep, so that
            // overlap with a shape can be found; straight down is used.
            const PxVec3 dir = m > 1e-7f ? motion / m : PxVec3(0, -1, 0);
            for (btCollisionObject* o : candidates) {
                SceneInternals::shapesOf(o, shapes);
                for (PxShape* s : shapes) {
                    if (!passesFilter(in, s))
                        continue;
                    const PxTransform pose = s->getActor()->getGlobalPose() * s->getLocalPose() * s->btOffset();
                    bt::SweepResult r;
                    const bt::ShapeAt target{s->btShape(), bt::toBt(pose)};
                    const bool hit = isSurface(s->getGeometryType())
                                         ? sweepSurface(target, p, dir, m, radius, r)
                                         : bt::sweep(sphere, btTransform(btQuaternion::getIdentity(), bt::toBt(p)), dir,
                                                     m, target, true, true, r);
                    // The smallest distance wins. An overlap is negative and therefore beats a
                    // touch further along the path, and the deepest overlap beats a shallower one.
                    if (hit && r.distance < best.distance) {
                        best = r;
                        bestShape = s;
                    }
                }
            }
            if (!bestShape) {
                p += motion;
                break;
            }
            const bool isStatic = bestShape->getActor()->getType() == PxActorType::eRIGID_STATIC;
            // Flags add up over both passes, so a particle can report static and dynamic contact
            // in one step, while m_normals keeps only the latest contact's normal.
            m_flags[i] |= isStatic ? PxParticleFlag::eCOLLISION_WITH_STATIC : PxParticleFlag::eCOLLISION_WITH_DYNAMIC;
            const PxVec3 n = best.normal;
            m_normals[i] = n;
            if (best.distance < 0) {
                p += n * (-best.distance); // pushed out of the shape it started in
            } else {
                p += dir * best.distance;
            }
            // Bounce the normal part by the restitution, damp the tangential part by friction.
            const PxReal vn = v.dot(n);
            // A particle already moving away keeps its velocity. Otherwise, with v = (1, -2, 0),
            // an upward normal, friction 0.25 and restitution 0.5, vn is -2, the tangential part
            // becomes 0.75 and the result is (0.75, 1, 0).
            if (vn < 0) {
                PxVec3 vt = v - n * vn;
                vt *= std::max(0.0f, 1.0f - m_dynamicFriction);
                v = vt - n * (vn * m_restitution);
            }
            // What is left of the motion after the contact, flattened onto the surface, becomes
            // the second pass's motion. For motion (3, -4, 0) touching an upward-facing plane
            // after 2 of its 5 units, the rest is (1.8, -2.4, 0) and the slide is (1.8, 0, 0). An
            // overlap uses up none of the motion.
            const PxVec3 rest = motion - dir * std::max(best.distance, 0.0f);
            motion = rest - n * rest.dot(n);
            if (motion.magnitudeSquared() < 1e-12f)
                break;
        }
    }
    // Runs once all particles have moved, because it compares pairs of final positions.
    fluidPass(dt);
}

// Pushes apart particles closer than the rest distance and evens out their velocities. It sorts
// particles into hashed cells, then visits each one's own cell and the 26 around it. Corrections
// are applied at once, so later pairs see positions already shifted by earlier ones, and the
// result depends on index order.
void PxParticleFluid::fluidPass(PxReal dt)
{
    m_lastNeighbourChecks = 0;
    const PxReal h = std::max(m_restDistance, 1e-4f);
    // Neighbours through a hash of cells one rest distance wide. A particle whose cell number is
    // beyond 2^30 (or NaN) cannot be converted to one and takes no part; below that the hash
    // products stay within 64 bits.
    using Cell = std::array<std::int64_t, 3>;
    auto cellOf = [h](const PxVec3& p, Cell& cell) {
        for (unsigned a = 0; a < 3; ++a) {
            const PxReal c = std::floor(p[a] / h);
            // Written as a negated comparison because a comparison with NaN is false, which makes
            // this test reject NaN too.
            if (!(std::fabs(c) < PxReal(1 << 30)))
                return false;
            cell[a] = std::int64_t(c);
        }
        return true;
    };
    auto key = [](const Cell& c) { return (c[0] * 73856093) ^ (c[1] * 19349663) ^ (c[2] * 83492791); };

    // The cells of the step's start, bucketed by hash in index order (a counting sort into
    // reused arrays: a steady pass allocates nothing).
    static thread_local std::vector<Cell> cells;
    static thread_local std::vector<PxU8> inGrid;
    static thread_local std::vector<PxU32> bucketStart, cursor, items;
    cells.resize(m_range);
    inGrid.assign(m_range, 0);
    PxU32 count = 0;
    for (PxU32 i = 0; i < m_range; ++i)
        if (m_valid[i] && cellOf(m_positions[i], cells[i])) {
            inGrid[i] = 1;
            ++count;
        }
    if (count < 2)
        return;
    // A power of two lets the mask replace a division, and at least twice as many buckets as
    // particles keeps chains short: 5 particles give 16 buckets and a mask of 15.
    PxU32 buckets = 1;
    while (buckets < count * 2)
        buckets <<= 1;
    const std::uint64_t mask = buckets - 1;
    auto bucketOf = [&](const Cell& c) {
        return PxU32(((std::uint64_t(key(c)) * 0x9E3779B97F4A7C15ull) >> 32) & mask);
    };
    bucketStart.assign(buckets + 1, 0);
    // Counts go one slot higher than their bucket, so the running sum below turns them into start
    // offsets. Counts of 2, 0 and 3 end as 0, 2, 2, 5, and bucket b spans bucketStart[b] up to
    // bucketStart[b + 1].
    for (PxU32 i = 0; i < m_range; ++i)
        if (inGrid[i])
            ++bucketStart[bucketOf(cells[i]) + 1];
    for (PxU32 b = 0; b < buckets; ++b)
        bucketStart[b + 1] += bucketStart[b];
    // The fill advances a copy of the offsets, since bucketStart must stay intact for the lookups
    // below.
    cursor.assign(bucketStart.begin(), bucketStart.end() - 1);
    items.resize(count);
    for (PxU32 i = 0; i < m_range; ++i)
        if (inGrid[i])
            items[cursor[bucketOf(cells[i])]++] = i;

    // The cap of 0.5 keeps a stiff fluid or a long step from closing more than half of a pair's
    // overlap in one visit.
    const PxReal push = std::clamp(m_stiffness * dt, 0.0f, 0.5f);
    const PxReal blend = std::clamp(m_viscosity * dt * 0.1f, 0.0f, 0.5f);
    PxU64 checks = 0;
    for (PxU32 i = 0; i < m_range; ++i) {
        if (!inGrid[i])
            continue;
        const Cell cell = cells[i];
        PxU32 looked = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const Cell near = {cell[0] + dx, cell[1] + dy, cell[2] + dz};
                    const PxU32 b = bucketOf(near);
                    // The limit is per particle and shared by its 27 cells. Once it is reached the
                    // remaining neighbours are ignored for this pass, which bounds the cost of
                    // dense clumps.
                    for (PxU32 k = bucketStart[b]; k < bucketStart[b + 1] && looked < kMaxNeighbourChecks; ++k) {
                        const PxU32 j = items[k];
                        // Taking only higher indices handles a pair once, from its lower member.
                        // The cell comparison drops particles that merely share the bucket, and
                        // prevents double visits when two neighbouring cells hash to the same one.
                        if (j <= i || cells[j] != near)
                            continue;
                        ++looked;
                        PxVec3 d = m_positions[j] - m_positions[i];
                        const PxReal dist = d.magnitude();
                        // Particles at practically the same point have no usable direction between
                        // them, and dividing by that distance would fail, so they are left alone.
                        if (dist >= h || dist < 1e-7f)
                            continue;
                        d = d / dist;
                        // Each particle takes half the correction. With h = 1, a distance of 0.6
                        // and push 0.5, both move 0.1 and end 0.8 apart.
                        const PxVec3 corr = d * ((h - dist) * 0.5f * push);
                        m_positions[i] -= corr;
                        m_positions[j] += corr;
                        // Pushed: both take the full contact query on the next step.
                        m_normals[i] = PxVec3(0);
                        m_normals[j] = PxVec3(0);
                        // Adding to one what is taken from the other preserves the sum of the two
                        // velocities. At the largest blend, 0.5, both end at their average.
                        const PxVec3 dv = (m_velocities[j] - m_velocities[i]) * blend;
                        m_velocities[i] += dv;
                        m_velocities[j] -= dv;
                    }
                }
        checks += looked;
    }
    m_lastNeighbourChecks = checks;
}

PxParticleSystem* PxPhysics::createParticleSystem(PxU32 maxParticles, bool perParticleRestOffset)
{
    // Refuses a bad count with a report and null, so a caller never gets a system smaller than it
    // asked for through the constructor's own clamp.
    if (maxParticles == 0 || maxParticles > kMaxParticleCapacity) {
        PX_REPORT(eINVALID_PARAMETER, "createParticleSystem: maximum particle count %u out of range",
                  unsigned(maxParticles));
        return nullptr;
    }
    return new PxParticleSystem(maxParticles, perParticleRestOffset);
}

PxParticleFluid* PxPhysics::createParticleFluid(PxU32 maxParticles, bool perParticleRestOffset)
{
    if (maxParticles == 0 || maxParticles > kMaxParticleCapacity) {
        PX_REPORT(eINVALID_PARAMETER, "createParticleFluid: maximum particle count %u out of range",
                  unsigned(maxParticles));
        return nullptr;
    }
    return new PxParticleFluid(maxParticles, perParticleRestOffset);
}

} // namespace px
