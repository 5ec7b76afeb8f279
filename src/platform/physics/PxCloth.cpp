/*
 * Simulates cloth as a Bullet soft body whose nodes are in world space, while callers see
 * particles in the frame of the cloth's pose. A fabric is made from checked triangle indices,
 * PxCreateCloth checks the particles against it and builds the cloth, and attach and detach move
 * the body into and out of a scene's world. Particle data is exchanged as copies: lockParticleData
 * fills the buffers, and unlock writes them back through setParticles if the lock was writable.
 * Each cloth holds a reference to its fabric until it is destroyed.
 */
#include "platform/physics/PxCloth.h"

#include "platform/physics/PxBullet.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxSceneInternals.h"

#include <BulletSoftBody/btSoftBody.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace px {

namespace {
// One Bullet world info serves cloths made before they join a scene; the scene's replaces it.
btSoftBodyWorldInfo& detachedWorldInfo()
{
    // A soft body keeps only a pointer to its world info, so this object has to outlast the
    // detached cloths that use it.
    static btSoftBodyWorldInfo info;
    return info;
}
} // namespace

bool PxClothMeshDesc::isValid() const
{
    if (!points.data || points.count < 3 || points.count > PX_MAX_MESH_VERTICES || points.stride < 12)
        return false;
    if (!triangles.data || triangles.count == 0 || triangles.count > PX_MAX_MESH_TRIANGLES)
        return false;
    // Three indices take 6 bytes at 16 bits and 12 at 32 bits, and the stride may be larger than
    // that. Inverse masses are optional.
    const PxU32 indexSize = flags.isSet(PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
    return triangles.stride >= 3 * indexSize && (!invMasses.data || invMasses.stride >= 4);
}

PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3&, bool useGeodesicTether)
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxClothFabricCreate: invalid cloth mesh description");
        return nullptr;
    }
    std::vector<PxU32> tris;
    tris.reserve(std::size_t(desc.triangles.count) * 3);
    const bool small = desc.flags.isSet(PxMeshFlag::e16_BIT_INDICES);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
        for (PxU32 c = 0; c < 3; ++c) {
            // The stride counts bytes, hence the byte pointer. Widening t first keeps the product
            // from wrapping at 32 bits.
            const auto* base = static_cast<const PxU8*>(desc.triangles.data) + std::size_t(t) * desc.triangles.stride;
            const PxU32 i = small ? reinterpret_cast<const PxU16*>(base)[c] : reinterpret_cast<const PxU32*>(base)[c];
            // The cloth later uses these values as node indices without a further check, so one
            // bad index refuses the whole fabric.
            if (i >= desc.points.count) {
                PX_REPORT(eINVALID_PARAMETER, "PxClothFabricCreate: triangle %u names particle %u of %u", unsigned(t),
                          unsigned(i), unsigned(desc.points.count));
                return nullptr;
            }
            tris.push_back(i);
        }
    return new PxClothFabric(desc.points.count, std::move(tris), useGeodesicTether);
}

PxCloth::PxCloth(PxPhysics&, const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                 PxClothFlags flags)
    : PxActor(PxConcreteType::eCLOTH), m_fabric(&fabric), m_pose(pose), m_flags(flags)
{
    fabric.acquireReference();
    const PxU32 n = fabric.getNbParticles();
    std::vector<btVector3> x(n);
    std::vector<btScalar> m(n);
    for (PxU32 i = 0; i < n; ++i) {
        x[i] = bt::toBt(m_pose.transform(particles[i].pos));
        // Bullet wants masses: an inverse weight of 0.5 becomes mass 2. Zero stays zero, which
        // Bullet treats as a fixed node.
        m[i] = particles[i].invWeight > 0 ? 1.0f / particles[i].invWeight : 0.0f;
    }
    m_soft = std::make_unique<btSoftBody>(&detachedWorldInfo(), int(n), x.data(), m.data());
    m_soft->setUserPointer(this);
    m_soft->setUserIndex(kCloth);
    // Every triangle edge becomes a stretch constraint, once.
    std::set<std::pair<PxU32, PxU32>> edges;
    const auto& t = fabric.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            // Ordering the two ends makes a shared edge compare equal from both sides. Triangles 0
            // 1 2 and 2 1 3 both give (1, 2), so they add five links instead of six.
            PxU32 a = t[i + e], b = t[i + (e + 1) % 3];
            if (a > b)
                std::swap(a, b);
            if (edges.insert({a, b}).second)
                m_soft->appendLink(int(a), int(b));
        }
        m_soft->appendFace(int(t[i]), int(t[i + 1]), int(t[i + 2]));
    }
    // Adds links between nodes two links apart. It works these out from the links already present,
    // so it must come after the loop.
    m_soft->generateBendingConstraints(2);
    m_soft->m_materials[0]->m_kLST = 1.0f;
    m_soft->m_cfg.kDP = 0.0f;
    setSolverFrequency(60);
    // Needed here because the flags passed to the constructor have not yet reached the soft body.
    applyCollisionConfig();
}

PxCloth::~PxCloth() { m_fabric->release(); }

void PxCloth::applyCollisionConfig()
{
    // SDF_RS makes the cloth collide with rigid bodies; a mask of 0 turns its collisions off.
    m_soft->m_cfg.collisions = m_flags.isSet(PxClothFlag::eSCENE_COLLISION) ? int(btSoftBody::fCollision::SDF_RS) : 0;
}

void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    if (value)
        m_flags.set(flag);
    else
        m_flags.clear(flag);
    applyCollisionConfig();
}

PxU32 PxCloth::getNbParticles() const { return PxU32(m_soft->m_nodes.size()); }

void PxCloth::setSolverFrequency(PxReal frequency)
{
    // Written as a negated comparison so that NaN is refused too. On refusal the earlier frequency
    // stays.
    if (!(frequency > 0) || !std::isfinite(frequency)) {
        PX_REPORT(eINVALID_PARAMETER, "PxCloth::setSolverFrequency: frequency %g must be finite and positive",
                  double(frequency));
        return;
    }
    m_frequency = frequency;
}

// A frequency of 60 and a step of 0.02 give 4.8, rounded up to 5 iterations. A step of 0.5 gives
// 120, which is held at 64.
void PxCloth::beforeStep(PxReal dt)
{
    // The solver frequency sets the constraint iterations of a step.
    // Clamped before the conversion: a long step at a high frequency is beyond int.
    m_soft->m_cfg.piterations = int(std::clamp(std::ceil(m_frequency * dt * 4.0f), 1.0f, 64.0f));
    // Kept because lockParticleData and setParticles use it to convert between velocities and
    // previous positions.
    lastDt = dt;
    // addForce applies the same force to each free node, so the total is divided by the node
    // count: mass 2, acceleration 10 and 100 nodes give 0.2 per node. The max keeps the divisor
    // above zero.
    if (!m_acceleration.isZero())
        m_soft->addForce(bt::toBt(m_acceleration * m_soft->getTotalMass() / std::max<int>(1, m_soft->m_nodes.size())));
}

PxClothParticleData* PxCloth::lockParticleData(PxDataAccessFlags flags)
{
    // There is one set of buffers per cloth, and a second lock would overwrite what the first
    // caller is editing.
    if (m_locked) {
        PX_REPORT(eINVALID_OPERATION, "PxCloth::lockParticleData: the data is locked already");
        return nullptr;
    }
    m_locked = true;
    const PxU32 n = getNbParticles();
    m_lock.m_cloth = this;
    m_lock.m_writable = flags.isSet(PxDataAccessFlag::eWRITABLE);
    m_lock.m_current.resize(n);
    m_lock.m_previous.resize(n);
    for (PxU32 i = 0; i < n; ++i) {
        const btSoftBody::Node& node = m_soft->m_nodes[int(i)];
        m_lock.m_current[i] = PxClothParticle(m_pose.transformInv(bt::fromBt(node.m_x)), node.m_im);
        // Bullet stores a velocity, so the previous position is worked out from it: position 1.0,
        // velocity 2 and a step of 0.02 give 0.96. setParticles does the reverse.
        m_lock.m_previous[i] =
            PxClothParticle(m_pose.transformInv(bt::fromBt(node.m_x - node.m_v * lastDt)), node.m_im);
    }
    // Taken after the resizes, which can move the buffers. A later lock may therefore invalidate
    // pointers from an earlier one.
    m_lock.particles = m_lock.m_current.data();
    m_lock.previousParticles = m_lock.m_previous.data();
    return &m_lock;
}

void PxClothParticleData::unlock()
{
    if (m_cloth)
        m_cloth->unlockData(*this);
}

void PxCloth::unlockData(PxClothParticleData& data)
{
    // A second unlock does nothing. After a read-only lock, changes made to the buffers are
    // dropped.
    if (!m_locked)
        return;
    m_locked = false;
    if (data.m_writable)
        setParticles(data.m_current.data(), data.m_previous.data());
}

// Either array may be null, which leaves that part of the state alone. Positions are given in the
// cloth's frame and stored in world space.
void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous)
{
    const PxU32 n = getNbParticles();
    for (PxU32 i = 0; i < n; ++i) {
        btSoftBody::Node& node = m_soft->m_nodes[int(i)];
        if (current) {
            node.m_x = bt::toBt(m_pose.transform(current[i].pos));
            m_soft->setMass(int(i), current[i].invWeight > 0 ? 1.0f / current[i].invWeight : 0.0f);
        }
        if (previous) {
            const btVector3 prev = bt::toBt(m_pose.transform(previous[i].pos));
            // Uses the position written just above, so current has to be applied before previous.
            node.m_v = (node.m_x - prev) / lastDt;
        }
        // Bullet keeps the last step's position in m_q; matching it stops the jump from being
        // taken as motion.
        node.m_q = node.m_x;
    }
    m_soft->updateBounds();
}

void PxCloth::setGlobalPose(const PxTransform& pose)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxCloth::setGlobalPose: invalid pose");
        return;
    }
    // Carries world points from the old pose to the new one, so it must be computed before m_pose
    // changes. Without rotation, going from x = 2 to x = 5 shifts each node by 3. Node velocities
    // are left as they are.
    const PxTransform move = pose * m_pose.getInverse();
    m_pose = pose.getNormalized();
    for (int i = 0; i < m_soft->m_nodes.size(); ++i) {
        btSoftBody::Node& node = m_soft->m_nodes[i];
        node.m_x = bt::toBt(move.transform(bt::fromBt(node.m_x)));
        node.m_q = node.m_x;
    }
    m_soft->updateBounds();
}

PxBounds3 PxCloth::getWorldBounds(PxReal inflation) const
{
    btVector3 mn, mx;
    m_soft->getAabb(mn, mx);
    PxBounds3 b(bt::fromBt(mn), bt::fromBt(mx));
    // Inflation is a factor here: 1.1 makes the box a tenth larger and 0 shrinks it to its centre.
    // bt::worldBounds instead adds a distance.
    const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation;
    return PxBounds3(c - e, c + e);
}

void PxCloth::attach(SceneInternals& in)
{
    // Switched before the body joins, so that it works with this world's settings from the start.
    m_soft->m_worldInfo = &in.world->getWorldInfo();
    in.world->addSoftBody(m_soft.get());
    in.cloths.push_back(this);
}

void PxCloth::detach(SceneInternals& in)
{
    in.world->removeSoftBody(m_soft.get());
    // The scene's world info may be gone before the cloth is, so the body must not keep pointing
    // at it.
    m_soft->m_worldInfo = &detachedWorldInfo();
    in.cloths.erase(std::remove(in.cloths.begin(), in.cloths.end(), this), in.cloths.end());
}

PxCloth* PxCreateCloth(PxPhysics& physics, const PxTransform& pose, PxClothFabric& fabric,
                       const PxClothParticle* particles, PxClothFlags flags)
{
    if (!pose.isValid() || !particles) {
        PX_REPORT(eINVALID_PARAMETER, "createCloth: invalid pose or no particles");
        return nullptr;
    }
    // The particle array must hold at least as many entries as the fabric has particles, as no
    // count is passed. The checks finish before anything is built, so a refusal leaves nothing to
    // undo.
    for (PxU32 i = 0; i < fabric.getNbParticles(); ++i) {
        const PxClothParticle& p = particles[i];
        if (!p.pos.isFinite() || !(p.pos.abs().maxElement() <= PX_MAX_GEOMETRY_EXTENT) || !std::isfinite(p.invWeight)
            || p.invWeight < 0) {
            PX_REPORT(eINVALID_PARAMETER,
                      "createCloth: particle %u lies beyond %g or has an inverse weight %g that is not finite and not "
                      "negative",
                      unsigned(i), double(PX_MAX_GEOMETRY_EXTENT), double(p.invWeight));
            return nullptr;
        }
    }
    return new PxCloth(physics, pose.getNormalized(), fabric, particles, flags);
}

} // namespace px
