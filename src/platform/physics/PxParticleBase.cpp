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

struct Collector : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* p) override {
        out->push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};
} // namespace

void PxParticleReadData::unlock() {
    if (owner_) owner_->unlockData();
}

PxParticleBase::PxParticleBase(PxU16 type, PxU32 maxParticles, bool perParticleRestOffset) : PxActor(type) {
    const PxU32 n = std::min(maxParticles, kMaxParticleCapacity);
    positions_.resize(n);
    velocities_.resize(n);
    normals_.resize(n);
    restOffsets_.resize(n, 0);
    flags_.resize(n);
    valid_.resize(n, 0);
    bitmap_.resize((n + 31) / 32, 0);
    baseFlags_ = PxParticleBaseFlag::eENABLED | PxParticleBaseFlag::eCOLLISION_WITH_DYNAMIC_ACTORS;
    if (perParticleRestOffset) baseFlags_ |= PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET;
    readFlags_ = PxParticleReadDataFlag::ePOSITION_BUFFER | PxParticleReadDataFlag::eFLAGS_BUFFER;
}

bool PxParticleBase::createParticles(const PxParticleCreationData& data) {
    if (!data.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createParticles: index and position buffers are required");
        return false;
    }
    for (PxU32 i = 0; i < data.numParticles; ++i) {
        const PxU32 index = data.indexBuffer[i];
        if (index >= valid_.size() || valid_[index]) {
            PX_REPORT(eINVALID_PARAMETER, "createParticles: index %u is out of range or in use", unsigned(index));
            return false;
        }
        if (!data.positionBuffer[i].isFinite() || (data.velocityBuffer && !data.velocityBuffer[i].isFinite()) ||
            (data.restOffsetBuffer && !std::isfinite(data.restOffsetBuffer[i]))) {
            PX_REPORT(eINVALID_PARAMETER, "createParticles: particle %u has a position, velocity or rest offset that is not finite", unsigned(i));
            return false;
        }
    }
    for (PxU32 i = 0; i < data.numParticles; ++i) {
        const PxU32 index = data.indexBuffer[i];
        valid_[index] = 1;
        bitmap_[index / 32] |= 1u << (index % 32);
        positions_[index] = data.positionBuffer[i];
        velocities_[index] = data.velocityBuffer ? data.velocityBuffer[i] : PxVec3(0);
        restOffsets_[index] = data.restOffsetBuffer ? data.restOffsetBuffer[i] : 0.0f;
        flags_[index] = PxParticleFlags(PxParticleFlag::eVALID);
        normals_[index] = PxVec3(0);
        ++validCount_;
        range_ = std::max(range_, index + 1);
    }
    return true;
}

void PxParticleBase::releaseParticles(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer) {
    for (PxU32 i = 0; i < numParticles; ++i) {
        const PxU32 index = indexBuffer[i];
        if (index >= valid_.size() || !valid_[index]) continue;
        valid_[index] = 0;
        bitmap_[index / 32] &= ~(1u << (index % 32));
        flags_[index] = PxParticleFlags();
        --validCount_;
    }
    while (range_ > 0 && !valid_[range_ - 1]) --range_;
}

void PxParticleBase::releaseParticles() {
    std::fill(valid_.begin(), valid_.end(), 0);
    std::fill(bitmap_.begin(), bitmap_.end(), 0);
    std::fill(flags_.begin(), flags_.end(), PxParticleFlags());
    validCount_ = range_ = 0;
}

void PxParticleBase::setPositions(PxU32 n, const PxStrideIterator<const PxU32>& idx, const PxStrideIterator<const PxVec3>& pos) {
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < valid_.size() && valid_[idx[i]]) positions_[idx[i]] = pos[i];
}

void PxParticleBase::setVelocities(PxU32 n, const PxStrideIterator<const PxU32>& idx, const PxStrideIterator<const PxVec3>& vel) {
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < valid_.size() && valid_[idx[i]]) velocities_[idx[i]] = vel[i];
}

void PxParticleBase::setRestOffsets(PxU32 n, const PxStrideIterator<const PxU32>& idx, const PxStrideIterator<const PxF32>& r) {
    for (PxU32 i = 0; i < n; ++i)
        if (idx[i] < valid_.size() && valid_[idx[i]]) restOffsets_[idx[i]] = r[i];
}

void PxParticleBase::addForces(PxU32 n, const PxStrideIterator<const PxU32>& idx, const PxStrideIterator<const PxVec3>& f,
                               PxForceMode::Enum mode) {
    // Forces act over one step of the last length; impulses and velocity changes at once.
    const PxReal dt = 1.0f / 60.0f;
    for (PxU32 i = 0; i < n; ++i) {
        const PxU32 k = idx[i];
        if (k >= valid_.size() || !valid_[k]) continue;
        switch (mode) {
        case PxForceMode::eFORCE: velocities_[k] += f[i] * (dt / mass_); break;
        case PxForceMode::eIMPULSE: velocities_[k] += f[i] / mass_; break;
        case PxForceMode::eVELOCITY_CHANGE: velocities_[k] += f[i]; break;
        case PxForceMode::eACCELERATION: velocities_[k] += f[i] * dt; break;
        }
    }
}

PxParticleReadData* PxParticleBase::lockParticleReadData(PxDataAccessFlags) {
    if (locked_) {
        PX_REPORT(eINVALID_OPERATION, "lockParticleReadData: the data is locked already");
        return nullptr;
    }
    locked_ = true;
    read_ = PxParticleReadData();
    read_.owner_ = this;
    read_.numValidParticles = validCount_;
    read_.validParticleRange = range_;
    read_.validParticleBitmap = bitmap_.data();
    read_.positionBuffer = PxStrideIterator<const PxVec3>(positions_.data());
    if (readFlags_.isSet(PxParticleReadDataFlag::eVELOCITY_BUFFER)) read_.velocityBuffer = PxStrideIterator<const PxVec3>(velocities_.data());
    if (baseFlags_.isSet(PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET)) read_.restOffsetBuffer = PxStrideIterator<const PxF32>(restOffsets_.data());
    read_.flagsBuffer = PxStrideIterator<const PxParticleFlags>(flags_.data());
    if (readFlags_.isSet(PxParticleReadDataFlag::eCOLLISION_NORMAL_BUFFER))
        read_.collisionNormalBuffer = PxStrideIterator<const PxVec3>(normals_.data());
    return &read_;
}

void PxParticleBase::setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value) {
    if (value) baseFlags_.set(flag);
    else baseFlags_.clear(flag);
    shapeFilter_.clear();
}

void PxParticleBase::setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value) {
    if (value) readFlags_.set(flag);
    else readFlags_.clear(flag);
}

PxBounds3 PxParticleBase::getWorldBounds(PxReal inflation) const {
    PxBounds3 b;
    for (PxU32 i = 0; i < range_; ++i)
        if (valid_[i]) b.include(positions_[i]);
    if (b.isEmpty()) return b;
    const PxVec3 c = b.getCenter(), e = b.getExtents() * inflation + PxVec3(restOffset_);
    return PxBounds3(c - e, c + e);
}

bool PxParticleBase::passesFilter(SceneInternals& in, const PxShape* shape) {
    auto it = shapeFilter_.find(shape);
    if (it != shapeFilter_.end()) return it->second;
    bool pass = shape->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE) && shape->getActor();
    if (pass) {
        const bool isStatic = shape->getActor()->getType() == PxActorType::eRIGID_STATIC;
        auto* body = dynamic_cast<const PxRigidBody*>(shape->getActor());
        if (!isStatic && !baseFlags_.isSet(PxParticleBaseFlag::eCOLLISION_WITH_DYNAMIC_ACTORS)) pass = false;
        if (pass) {
            PxFilterObjectAttributes self = getType() == PxActorType::ePARTICLE_FLUID ? PxFilterObjectType::ePARTICLE_FLUID
                                                                                          : PxFilterObjectType::ePARTICLE_SYSTEM;
            PxFilterObjectAttributes other = isStatic ? PxFilterObjectType::eRIGID_STATIC : PxFilterObjectType::eRIGID_DYNAMIC;
            if (body && body->isKinematic()) other |= PxFilterObjectFlag::eKINEMATIC;
            PxPairFlags pf;
            const PxSceneDesc& d = in.scene.getDesc();
            const PxFilterFlags ff = d.filterShader(self, filter_, other, shape->getSimulationFilterData(), pf, d.filterShaderData,
                                                    d.filterShaderDataSize);
            pass = !(ff & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS));
        }
    }
    shapeFilter_[shape] = pass;
    return pass;
}

void PxParticleBase::step(SceneInternals& in, PxReal dt) {
    if (!baseFlags_.isSet(PxParticleBaseFlag::eENABLED) || validCount_ == 0 || dt <= 0) return;
    // Shapes may have come and gone since the last step; their filter answers are asked again.
    shapeFilter_.clear();
    PxVec3 accel = acceleration_;
    if (!actorFlags_.isSet(PxActorFlag::eDISABLE_GRAVITY)) accel += in.scene.getGravity();
    const PxReal damp = 1.0f / (1.0f + damping_ * dt);
    std::vector<btCollisionObject*> candidates;
    std::vector<PxShape*> shapes;
    for (PxU32 i = 0; i < range_; ++i) {
        if (!valid_[i]) continue;
        PxVec3& p = positions_[i];
        PxVec3& v = velocities_[i];
        v = (v + accel * dt) * damp;
        flags_[i] = PxParticleFlags(PxParticleFlag::eVALID);
        normals_[i] = PxVec3(0);
        PxVec3 motion = v * dt;
        const PxReal len = motion.magnitude();
        if (len > maxMotion_ && maxMotion_ > 0) motion *= maxMotion_ / len;
        const PxReal radius = std::max(baseFlags_.isSet(PxParticleBaseFlag::ePER_PARTICLE_REST_OFFSET) ? restOffsets_[i] : restOffset_, 1e-4f);
        btSphereShape sphere(radius);
        // Up to two contacts a step: the first hit, then the slide along it.
        for (int pass = 0; pass < 2; ++pass) {
            const PxReal m = motion.magnitude();
            PxBounds3 b(p.minimum(p + motion), p.maximum(p + motion));
            b.fattenFast(radius + contactOffset_);
            candidates.clear();
            Collector c;
            c.out = &candidates;
            in.broadphase->aabbTest(bt::toBt(b.minimum), bt::toBt(b.maximum), c);
            bt::SweepResult best;
            const PxShape* bestShape = nullptr;
            const PxVec3 dir = m > 1e-7f ? motion / m : PxVec3(0, -1, 0);
            for (btCollisionObject* o : candidates) {
                SceneInternals::shapesOf(o, shapes);
                for (PxShape* s : shapes) {
                    if (!passesFilter(in, s)) continue;
                    const PxTransform pose = s->getActor()->getGlobalPose() * s->getLocalPose() * s->btOffset();
                    bt::SweepResult r;
                    if (bt::sweep(sphere, btTransform(btQuaternion::getIdentity(), bt::toBt(p)), dir, m, {s->btShape(), bt::toBt(pose)}, true,
                                  true, r) &&
                        r.distance < best.distance) {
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
            flags_[i] |= isStatic ? PxParticleFlag::eCOLLISION_WITH_STATIC : PxParticleFlag::eCOLLISION_WITH_DYNAMIC;
            const PxVec3 n = best.normal;
            normals_[i] = n;
            if (best.distance < 0) {
                p += n * (-best.distance); // pushed out of the shape it started in
            } else {
                p += dir * best.distance;
            }
            // Bounce the normal part by the restitution, damp the tangential part by friction.
            const PxReal vn = v.dot(n);
            if (vn < 0) {
                PxVec3 vt = v - n * vn;
                vt *= std::max(0.0f, 1.0f - dynamicFriction_);
                v = vt - n * (vn * restitution_);
            }
            const PxVec3 rest = motion - dir * std::max(best.distance, 0.0f);
            motion = rest - n * rest.dot(n);
            if (motion.magnitudeSquared() < 1e-12f) break;
        }
    }
    fluidPass(dt);
}

void PxParticleFluid::fluidPass(PxReal dt) {
    const PxReal h = std::max(restDistance_, 1e-4f);
    // Neighbours through a hash of cells one rest distance wide. A particle whose cell number is
    // beyond 2^30 (or NaN) cannot be converted to one and takes no part; below that the hash
    // products stay within 64 bits.
    using Cell = std::array<std::int64_t, 3>;
    auto cellOf = [h](const PxVec3& p, Cell& cell) {
        for (unsigned a = 0; a < 3; ++a) {
            const PxReal c = std::floor(p[a] / h);
            if (!(std::fabs(c) < PxReal(1 << 30))) return false;
            cell[a] = std::int64_t(c);
        }
        return true;
    };
    auto key = [](const Cell& c) { return (c[0] * 73856093) ^ (c[1] * 19349663) ^ (c[2] * 83492791); };
    std::unordered_map<std::int64_t, std::vector<PxU32>> grid;
    Cell cell;
    for (PxU32 i = 0; i < range_; ++i)
        if (valid_[i] && cellOf(positions_[i], cell)) grid[key(cell)].push_back(i);
    const PxReal push = std::clamp(stiffness_ * dt, 0.0f, 0.5f);
    const PxReal blend = std::clamp(viscosity_ * dt * 0.1f, 0.0f, 0.5f);
    for (PxU32 i = 0; i < range_; ++i) {
        if (!valid_[i] || !cellOf(positions_[i], cell)) continue;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find(key({cell[0] + dx, cell[1] + dy, cell[2] + dz}));
                    if (it == grid.end()) continue;
                    for (PxU32 j : it->second) {
                        if (j <= i) continue;
                        PxVec3 d = positions_[j] - positions_[i];
                        const PxReal dist = d.magnitude();
                        if (dist >= h || dist < 1e-7f) continue;
                        d = d / dist;
                        const PxVec3 corr = d * ((h - dist) * 0.5f * push);
                        positions_[i] -= corr;
                        positions_[j] += corr;
                        const PxVec3 dv = (velocities_[j] - velocities_[i]) * blend;
                        velocities_[i] += dv;
                        velocities_[j] -= dv;
                    }
                }
    }
}

PxParticleSystem* PxPhysics::createParticleSystem(PxU32 maxParticles, bool perParticleRestOffset) {
    if (maxParticles == 0 || maxParticles > kMaxParticleCapacity) {
        PX_REPORT(eINVALID_PARAMETER, "createParticleSystem: maximum particle count %u out of range", unsigned(maxParticles));
        return nullptr;
    }
    return new PxParticleSystem(maxParticles, perParticleRestOffset);
}

PxParticleFluid* PxPhysics::createParticleFluid(PxU32 maxParticles, bool perParticleRestOffset) {
    if (maxParticles == 0 || maxParticles > kMaxParticleCapacity) {
        PX_REPORT(eINVALID_PARAMETER, "createParticleFluid: maximum particle count %u out of range", unsigned(maxParticles));
        return nullptr;
    }
    return new PxParticleFluid(maxParticles, perParticleRestOffset);
}

} // namespace px
