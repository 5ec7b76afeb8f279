/*
 * Runs one particle system as an Irrlicht scene node: at each new device time it emits records
 * into a flat array, applies the affectors, retires the dead, moves the living, and refreshes box
 * and order. Registration for drawing triggers this update; with a physics particle system at run
 * time, the animation step triggers another path, in which physics moves the particles and
 * positions are copied back. Trail and death systems are further nodes of this class, fed by
 * bursts from the parent's loop. The source arrays, when in use, run parallel to the records, so a
 * change of order or count must touch them too.
 */
#include "visuals/ParticleSystemNode.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxParticleBase.h"
#include "render/EffectHandler.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleNodeEmitter.h"
#include "visuals/ParticleObject.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Indexed by the emitter's own getType(), whose order differs from ParticleEmitterType: Ring is 5
// here, while PET_RING is 1.
const c8* const kEmitterLiterals[] = {"Point", "AnimatedMesh", "Box", "Cylinder", "Mesh", "Ring", "Sphere", nullptr};
const c8* const kAffectorLiterals[] = {"None", "Attract", "FadeOut", "Gravity", "Rotate", "Scale", nullptr};

// Tells resolveLinked which reference of the owner's settings to read; a value other than Trail or
// Death is taken as PostRender.
enum LinkedSystem
{
    Trail,
    Death,
    PostRender,
};

// Alive from startTime to endTime inclusive, compared as differences so that the timer's
// wrap past 2^32 changes nothing.
bool isDead(const Particle& p, u32 now)
{
    // The unsigned difference wraps and the cast recovers its sign: with endTime 0xFFFFFFF0 and
    // now 0x10 it is 32, so the record is dead although now is the smaller number. This holds
    // while the times lie less than 2^31 ms apart.
    return static_cast<s32>(now - p.endTime) > 0 || static_cast<s32>(now - p.startTime) < 0;
}

// The value a trail record may not exceed: alpha, or the lightness for additive drawing.
u32 brightnessOf(video::SColor c, bool additive)
{
    if (!additive)
        return c.getAlpha();
    const u32 hi = std::max({c.getRed(), c.getGreen(), c.getBlue()});
    const u32 lo = std::min({c.getRed(), c.getGreen(), c.getBlue()});
    // Half the sum of the strongest and weakest channel: (200, 100, 50) gives (200 + 50) / 2 =
    // 125.
    return static_cast<u32>(static_cast<f32>(hi + lo) * 0.5f);
}

// A null object counts as not additive, so its brightness is then measured by alpha.
bool isAdditive(const ParticleObject* object) { return object && object->getBlendType() == PBT_ADDITIVE; }

// The rotation part of a transformation, without its scale.
core::matrix4 rotationOf(const core::matrix4& transform)
{
    // Rebuilding the matrix from angles leaves out the scale, so a start velocity turned by it
    // changes direction but not speed on a scaled node.
    core::matrix4 rotation;
    rotation.setRotationDegrees(transform.getRotationDegrees());
    return rotation;
}

// Gives null for a null node, a node without emitter and an emitter of another class; the callers
// then skip the burst.
ParticlePointEmitter* pointEmitterOf(ParticleSystemNode* node)
{
    return node ? dynamic_cast<ParticlePointEmitter*>(node->getEmitter()) : nullptr;
}

} // namespace

u32 particleDeviceTime()
{
    const RunState& state = runState();
    // Without a timer the time is 0, which the updates read as "not started": a system whose last
    // time is 0 then keeps returning without emitting.
    return state.engineTimer ? state.engineTimer->getTime() : 0;
}

ParticleSystemNode::ParticleSystemNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id,
                                       const core::vector3df& position, const core::vector3df& rotation,
                                       const core::vector3df& scale)
    : SceneNodeBase(parent, manager, id, position, rotation, scale)
{
    // The static cast relies on this type check. Under another kind of parent the node has no
    // owner, and doParticleSystem returns without emitting.
    if (parent && static_cast<s32>(parent->getType()) == SOT_PARTICLE)
        m_owner.set(static_cast<ParticleObject*>(parent));
    // The creation reference belongs to the node and is dropped in the destructor.
    m_buffer = new scene::SMeshBuffer();
    const ParticleObject* owner = getOwner();
    // Worked out again in setEmitter, because the owner's emitter type may have changed by then.
    m_nodeSourced = owner && owner->getEmitterType() == PET_NODE;
}

ParticleSystemNode::~ParticleSystemNode()
{
    if (m_emitter)
        m_emitter->drop();
    m_emitter = nullptr;
    if (m_buffer)
        m_buffer->drop();
    if (m_physicsParticles) {
        // The physics particles are handed back only if a manager is still there; otherwise just
        // the pointer is cleared.
        if (PhysicsManager* manager = objectPhysicsManager())
            manager->releaseActor(m_physicsParticles);
        m_physicsParticles = nullptr;
    }
    removeAllAffectors();
}

// These casts rely on the type check made before the handles are set, in the constructor and in
// resolveLinked.
ParticleObject* ParticleSystemNode::getOwner() const { return static_cast<ParticleObject*>(m_owner.get()); }
ParticleObject* ParticleSystemNode::getTrailSystem() const { return static_cast<ParticleObject*>(m_trailSystem.get()); }
ParticleObject* ParticleSystemNode::getDeathSystem() const { return static_cast<ParticleObject*>(m_deathSystem.get()); }
ParticleObject* ParticleSystemNode::getPostRenderSystem() const
{
    return static_cast<ParticleObject*>(m_postRenderSystem.get());
}

void ParticleSystemNode::setParticlesAreGlobal(bool global)
{
    // Node-sourced records follow their source nodes in local mode and have no sources in global
    // mode. The two kinds must not share the array, so it is emptied before the switch. With other
    // emitters the records stay.
    if (m_nodeSourced && global != m_globalParticles) {
        clearParticles();
        if (auto* nodeEmitter = dynamic_cast<ParticleNodePointEmitter*>(m_emitter))
            nodeEmitter->setGlobal(global);
    }
    m_globalParticles = global;
}

void ParticleSystemNode::clearParticles()
{
    m_particles.clear();
    m_sourceNodes.clear();
    m_sourcePositions.clear();
    // Physics particle i stands for record i, so emptying the records has to empty the physics
    // system as well.
    if (m_usesPhysics && m_physicsParticles && runState().runtimeActive)
        m_physicsParticles->releaseParticles();
}

// ---- linked systems

ParticleObject* ParticleSystemNode::resolveLinked(SceneObjectHandle& slot, int which)
{
    // Looks the reference up afresh on each call and brings the handle into line with the result.
    // Without an owner, or when nothing fits, the handle is cleared and null is returned.
    ParticleObject* owner = getOwner();
    SceneObject* found = nullptr;
    if (owner) {
        ParticleSettings& settings = owner->getSettings();
        ObjectReference& reference = which == Trail   ? settings.trailParticleSystemId
                                     : which == Death ? settings.deathParticleSystemId
                                                      : settings.postRenderParticleSystemId;
        found = reference.resolve(owner, SOT_PARTICLE);
        // The type is checked again although resolve was given the wanted one, because the result
        // is cast statically below.
        if (found && static_cast<s32>(found->getType()) != SOT_PARTICLE)
            found = nullptr;
    }
    if (slot.get() != found)
        slot.set(found);
    return static_cast<ParticleObject*>(found);
}

void ParticleSystemNode::resolveLinkedSystems()
{
    // Done in OnAnimate, so that the handles are up to date before the update reads them through
    // getTrailSystem and getDeathSystem.
    resolveLinked(m_trailSystem, Trail);
    resolveLinked(m_deathSystem, Death);
    resolveLinked(m_postRenderSystem, PostRender);
}

// ---- records

u32 ParticleSystemNode::appendRecords(const Particle* records, s32 count)
{
    if (!records || count <= 0)
        return 0;
    const u32 size = static_cast<u32>(m_particles.size());
    if (size >= kMaxParticlesPerSystem)
        return 0;
    // Takes what fits and leaves the rest: with 10 free places and 25 records, the first 10 are
    // copied and 10 is returned. Callers read the size beforehand to know the index of the first
    // new record.
    const u32 n = std::min(static_cast<u32>(count), kMaxParticlesPerSystem - size);
    // This may reallocate, so references into m_particles taken before the call must not be used
    // after it.
    m_particles.insert(m_particles.end(), records, records + n);
    return n;
}

// Brings the source arrays up to the length of the records after an append that began at first.
// While no record has had a source they stay empty and cost nothing; from the first source on,
// later records get an entry too, if only an empty one. With 5 plain records and then 2 sourced
// ones, first is 5: five empty entries go in, then the two real ones.
void ParticleSystemNode::appendSources(u32 first, SceneObject* single, const std::vector<SceneObject*>* list)
{
    const u32 size = static_cast<u32>(m_particles.size());
    const bool given = single || list;
    if (!given && m_sourceNodes.empty())
        return;
    // Records appended earlier without a source get empty entries.
    while (m_sourceNodes.size() < first) {
        m_sourceNodes.emplace_back();
        m_sourcePositions.emplace_back();
    }
    for (u32 i = first; i < size; ++i) {
        SceneObject* source = single;
        // Pairs record k of this append with list entry k, so the emitter must return its records
        // in the order of its sources. Records past the end of the list get no source.
        if (list)
            source = (i - first) < list->size() ? (*list)[i - first] : nullptr;
        m_sourceNodes.emplace_back(source);
        // The position at birth is the base from which the next update measures how far the source
        // has moved.
        m_sourcePositions.push_back(source ? source->getAbsolutePosition() : core::vector3df());
    }
}

// Removes in constant time by moving the last record into slot i: taking B out of A B C D leaves A
// D C. The order is not kept, and the caller must look at slot i again. There must be at least one
// record, since the unsigned subtraction would wrap.
void ParticleSystemNode::removeParticle(u32 i)
{
    const u32 last = static_cast<u32>(m_particles.size()) - 1;
    if (i != last)
        m_particles[i] = m_particles[last];
    m_particles.pop_back();
    // The source entries make the same move, or records would start to follow the wrong nodes.
    if (!m_sourceNodes.empty()) {
        if (i != last) {
            m_sourceNodes[i] = m_sourceNodes[last];
            m_sourcePositions[i] = m_sourcePositions[last];
        }
        m_sourceNodes.pop_back();
        m_sourcePositions.pop_back();
    }
}

// ---- the update

void ParticleSystemNode::doParticleSystem(u32 now)
{
    // The order of steps matters: affectors run after emission and before the move, so new records
    // are affected at once and the move uses the velocity and size the affectors leave. Sorting
    // comes last, because removal by swapping disturbs the order.
    ParticleObject* owner = getOwner();
    // After a pause or a long frame the system skips one update instead of integrating the gap.
    if (!owner || m_lastEmitTime == 0 || now - m_lastEmitTime > 1000) {
        // The first call, with a last time of 0, also ends here and merely starts the clock.
        m_lastEmitTime = now;
        return;
    }
    ParticleSettings& settings = owner->getSettings();

    // Linked trail and death systems never emit by themselves.
    if (ParticleObject* trail = getTrailSystem())
        trail->setStandalone(false);
    if (ParticleObject* death = getDeathSystem())
        death->setStandalone(false);

    u32 burstMs = 0;
    if (settings.burstSpawn) {
        auto* nodeEmitter = dynamic_cast<ParticleNodePointEmitter*>(m_emitter);
        // A node-sourced burst system that has no sources, no records and a rate of 0 is shown
        // again to get it going. The flag keeps this block from being entered a second time while
        // setVisible runs.
        if (owner->getEmitterType() == PET_NODE && nodeEmitter && nodeEmitter->getSources().empty()
            && m_particles.empty() && m_emitter->getMaxParticlesPerSecond() == 0 && !m_startingBurst) {
            m_startingBurst = true;
            owner->setVisible(true);
            m_startingBurst = false;
        }
        // The burst is placed by the absolute transformation, which therefore has to be current
        // before emission.
        updateAbsolutePositionTree(this);
        // Added to the frame time given to the emitter: with a dt of 16 it is asked for 1016 ms,
        // so about a second's worth of emission falls into one update. Movement still uses dt
        // alone.
        burstMs = 1000;
    }

    // The difference is between 0 and 1000 here: a clock that stepped back wraps to a huge
    // unsigned value and has already left through the check above.
    const s32 signedDt = static_cast<s32>(now - m_lastEmitTime);
    const u32 dt = signedDt > 0 ? static_cast<u32>(signedDt) : 0;
    m_lastEmitTime = now;

    // The node's own movement drives distance emission.
    const core::vector3df absolute = getAbsolutePosition();
    // A stored position of exactly zero counts as not set, so the first update sees no movement
    // instead of a leap from the origin.
    if (m_lastPosition.getLengthSQ() == 0.0f)
        m_lastPosition = absolute;
    m_moveDelta = absolute - m_lastPosition;
    if (owner->getEmitterType() == PET_POINT) {
        if (auto* point = dynamic_cast<ParticlePointEmitter*>(m_emitter)) {
            // The movement has to reach the emitter before emit is called below.
            const core::vector2df perDistance = point->getParticlesPerDistance();
            if (perDistance.X != 0.0f || perDistance.Y != 0.0f)
                point->setMovement(m_moveDelta);
        }
    }
    m_lastPosition = absolute;

    // A rate of 0, a hidden node or the role of a linked system stops only emission; records
    // already there go on ageing and moving.
    const bool emissionAllowed = m_emitter && m_emitter->getMaxParticlesPerSecond() != 0 && owner->isStandalone();
    if (emissionAllowed && isVisible() && m_particles.size() < kMaxParticlesPerSystem) {
        Particle* records = nullptr;
        const s32 count = m_emitter->emit(now, dt + burstMs, records);
        const u32 first = static_cast<u32>(m_particles.size());
        const u32 n = appendRecords(records, count);
        if (n > 0) {
            const core::matrix4& transform = AbsoluteTransformation;
            const core::matrix4 rotation = rotationOf(transform);
            // Global records live in world space and pass through the node's transformation once,
            // at birth, so later movement of the node leaves them behind. Positions from a
            // node-sourced emitter are kept as delivered.
            const bool toWorld = m_globalParticles && !m_nodeSourced;
            for (u32 i = first; i < first + n; ++i) {
                Particle& p = m_particles[i];
                rotation.rotateVect(p.startVelocity);
                if (toWorld)
                    transform.transformVect(p.position);
            }
            // Only local node-sourced records follow their nodes. If the cast fails, the empty
            // list still counts as given, so each new record gets an empty entry.
            if (m_nodeSourced && !m_globalParticles) {
                auto* nodeEmitter = dynamic_cast<ParticleNodePointEmitter*>(m_emitter);
                static const std::vector<SceneObject*> none;
                appendSources(first, nullptr, nodeEmitter ? &nodeEmitter->getSources() : &none);
            } else {
                // Needed even without sources: if the arrays are already in use, they would
                // otherwise fall behind the records.
                appendSources(first, nullptr, nullptr);
            }
        }
    }

    if (!m_particles.empty())
        for (ParticleAffector* affector : m_affectors)
            affector->affect(now, m_particles.data(), static_cast<u32>(m_particles.size()));

    core::aabbox3df& box = m_buffer->BoundingBox;
    // With no living record the box is just this point; the first living one replaces it below, so
    // the starting point does not stretch the box.
    box.reset(m_globalParticles && !m_nodeSourced ? absolute : core::vector3df());

    ParticleObject* trail = resolveLinked(m_trailSystem, Trail);
    ParticleSystemNode* trailNode = trail ? trail->getParticleSystemNode() : nullptr;
    if (trailNode == this)
        trailNode = nullptr; // a system cannot be its own trail
    const bool trailIsPoint = trailNode && trail->getEmitterType() == PET_POINT;
    ParticlePointEmitter* trailPoint = trailIsPoint ? pointEmitterOf(trailNode) : nullptr;
    bool deathResolved = false;
    ParticleObject* death = nullptr;
    const f32 dtf = static_cast<f32>(dt);
    const f32 k = m_velocitySizeScale;
    bool anyAlive = false;

    for (u32 i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        if (isDead(p, now)) {
            // The death system is looked up at the first death of an update and reused for the
            // others, so updates without deaths skip the lookup.
            if (!deathResolved) {
                death = resolveLinked(m_deathSystem, Death);
                deathResolved = true;
            }
            if (death) {
                const Particle dying = p;
                death->setWorldPosition(dying.position);
                updateAbsolutePositionTree(death);
                ParticleSystemNode* deathNode = death->getParticleSystemNode();
                if (deathNode != this && death->getEmitterType() == PET_POINT) {
                    if (ParticlePointEmitter* point = pointEmitterOf(deathNode)) {
                        point->setMovement(core::vector3df(0.0f, 0.0000001f, 0.0f));
                        deathNode->emitDeathBurst(now, owner, death, dying);
                    }
                }
            }
            // Slot i now holds the former last record, or nothing. Hence i is not advanced and p
            // must not be read any more.
            removeParticle(i);
            continue;
        }

        // Velocity is in units per millisecond: 0.01 over a dt of 16 moves the particle 0.16
        // units.
        core::vector3df move = p.velocity * dtf;
        // A positive factor makes large particles faster, a negative one slower: at size 4, a
        // factor of 2 doubles the move (4 / 2) and -2 halves it (2 / 4). With a positive factor a
        // size of 0 stops the particle's own motion.
        if (k != 0.0f) {
            const f32 m = std::max(p.size.Width, p.size.Height);
            if (k > 0.0f)
                move *= m / k;
            else if (m > 0.0f) // a size-0 particle is not scaled
                move *= -k / m;
        }
        SceneObject* source = nullptr;
        if (!m_sourceNodes.empty()) {
            source = m_sourceNodes[i].get();
            if (source) {
                const core::vector3df current = source->getAbsolutePosition();
                // Adds what the source has moved since the last update to the particle's own
                // motion. Storing the new position keeps the same step from being added twice. If
                // the handle yields null, only the own motion remains.
                move += current - m_sourcePositions[i];
                m_sourcePositions[i] = current;
            }
        }
        p.position += move;

        if (trailNode) {
            const Particle parent = p;
            trail->setWorldPosition(parent.position);
            updateAbsolutePositionTree(trail);
            // Compares squared lengths: a particle that moved 2 units or more in this update
            // leaves no trail for it, while a move of 1.5 (2.25 squared) does.
            if (trailPoint && move.getLengthSQ() < 4.0f) {
                trailPoint->setMovement(move);
                // The source is passed on so that the trail records follow the same node as the
                // particle they come from.
                trailNode->emitTrailBurst(now, owner, trail, parent, source);
            }
        }

        if (anyAlive) {
            box.addInternalPoint(m_particles[i].position);
        } else {
            box.reset(m_particles[i].position);
            anyAlive = true;
        }
        ++i;
    }

    growBoxAndTransform(anyAlive);

    if (settings.burstSpawn && m_emitter) {
        // With records present and the timer above 0 the owner is hidden. More than 1000 records
        // hide it whatever the timer says, and also set the timer to -1.
        if (owner->getCurrentTimer() > 0.0f && !m_particles.empty())
            owner->setVisible(false);
        if (m_particles.size() > 1000) {
            owner->setVisible(false);
            owner->setCurrentTimer(-1.0f);
        }
    }

    if (m_particles.size() >= 2 && (settings.sortType == PST_DEPTH || settings.sortType == PST_YOUNGEST))
        sortParticles();
}

void ParticleSystemNode::growBoxAndTransform(bool)
{
    core::aabbox3df& box = m_buffer->BoundingBox;
    // The box so far holds only centre points. Half the larger side covers their extent: a size of
    // 4 by 10 widens it by 5 in each direction.
    const f32 grow = std::max(m_particleSize.Width, m_particleSize.Height) * 0.5f;
    box.MinEdge -= core::vector3df(grow);
    box.MaxEdge += core::vector3df(grow);
    // Irrlicht expects a node's box in the node's own space, so the box of global records is
    // carried back through the inverse transformation.
    if (m_globalParticles) {
        core::matrix4 inverse;
        // A transformation without an inverse, such as one with a scale of 0, yields a zero
        // matrix, and the box shrinks to the node's origin.
        if (!AbsoluteTransformation.getInverse(inverse))
            for (u32 i = 0; i < 16; ++i)
                inverse[i] = 0.0f;
        inverse.transformBoxEx(box);
    }
}

// ---- sorting: an index sort (O(n log n), no allocation once the scratch space has grown),
// then the records and their source entries are put in that order together.

void ParticleSystemNode::sortParticles()
{
    ParticleObject* owner = getOwner();
    if (!owner)
        return;
    const u32 n = static_cast<u32>(m_particles.size());
    m_scratchKeys.resize(n);
    if (owner->getSettings().sortType == PST_DEPTH) {
        scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
        // Without a camera there is no depth to sort by, and the records keep their present order.
        if (!camera)
            return;
        const core::vector3df eye = camera->getAbsolutePosition();
        // Farthest first: the key is the negated squared distance, sorted ascending.
        for (u32 i = 0; i < n; ++i)
            m_scratchKeys[i] = -m_particles[i].position.getDistanceFromSQ(eye);
    } else {
        // Oldest first: the key is the negated age, which stays right across the timer's wrap.
        const u32 now = m_lastEmitTime;
        for (u32 i = 0; i < n; ++i)
            m_scratchKeys[i] = -static_cast<f32>(now - m_particles[i].startTime);
    }
    // An array already in order, equal keys included, ends here before the index sort and the
    // copying.
    bool sorted = true;
    for (u32 i = 1; i < n && sorted; ++i)
        sorted = !(m_scratchKeys[i] < m_scratchKeys[i - 1]);
    if (sorted)
        return;

    m_scratchIndices.resize(n);
    for (u32 i = 0; i < n; ++i)
        m_scratchIndices[i] = i;
    const f32* keys = m_scratchKeys.data();
    // Sorting indices means that each record is copied only once afterwards. Records with equal
    // keys may change places, as std::sort is not stable.
    std::sort(m_scratchIndices.begin(), m_scratchIndices.end(), [keys](u32 a, u32 b) { return keys[a] < keys[b]; });

    m_scratchParticles.resize(n);
    for (u32 i = 0; i < n; ++i)
        m_scratchParticles[i] = m_particles[m_scratchIndices[i]];
    // The old array becomes the next scratch space, so both keep their capacity.
    m_particles.swap(m_scratchParticles);

    if (!m_sourceNodes.empty()) {
        m_scratchSources.resize(n);
        m_scratchPositions.resize(n);
        for (u32 i = 0; i < n; ++i) {
            // The pointers are read out completely before any handle is written, since writing in
            // place would overwrite entries still to be read.
            m_scratchSources[i] = m_sourceNodes[m_scratchIndices[i]].get();
            m_scratchPositions[i] = m_sourcePositions[m_scratchIndices[i]];
        }
        for (u32 i = 0; i < n; ++i) {
            if (m_sourceNodes[i].get() != m_scratchSources[i])
                m_sourceNodes[i].set(m_scratchSources[i]);
            m_sourcePositions[i] = m_scratchPositions[i];
        }
    }
}

// ---- bursts of linked systems, run on the linked system's node

void ParticleSystemNode::emitTrailBurst(u32 now, ParticleObject* parentOwner, ParticleObject* trail,
                                        const Particle& parent, SceneObject* source)
{
    if (!m_emitter || m_particles.size() >= kMaxParticlesPerSystem)
        return;
    Particle* records = nullptr;
    // The time step is a constant 16 ms, so the time-based share of a burst does not grow with the
    // frame length. The movement set by the caller beforehand covers emission by distance.
    const s32 count = m_emitter->emit(now, 16, records);
    const u32 first = static_cast<u32>(m_particles.size());
    const u32 n = appendRecords(records, count);
    if (n == 0)
        return;
    // The parent's brightness is the ceiling for its trail, so a particle that is fading leaves
    // fainter trail records.
    const u32 cap = brightnessOf(parent.color, isAdditive(parentOwner));
    const bool additiveTrail = isAdditive(trail);
    const core::vector3df inherited = parent.velocity * 0.00001f;
    for (u32 i = first; i < first + n; ++i) {
        Particle& p = m_particles[i];
        // The emitter's position serves as an offset from the parent, so any spread it gives is
        // kept.
        p.position += parent.position;
        p.angle = parent.angle;
        p.velocity += inherited;
        if (cap < brightnessOf(p.color, additiveTrail)) {
            if (additiveTrail) {
                // Additive drawing is dimmed through the colour channels rather than alpha: a cap
                // of 51 gives a factor of 0.2, and a red of 200 becomes 40.
                const f32 scale = static_cast<f32>(cap) / 255.0f;
                p.startColor.setRed(static_cast<u32>(static_cast<f32>(p.startColor.getRed()) * scale));
                p.startColor.setGreen(static_cast<u32>(static_cast<f32>(p.startColor.getGreen()) * scale));
                p.startColor.setBlue(static_cast<u32>(static_cast<f32>(p.startColor.getBlue()) * scale));
            } else {
                p.startColor.setAlpha(cap);
            }
            // The current colour is set along with the start colour, so the record does not appear
            // brighter until its next update.
            p.color = p.startColor;
        }
    }
    appendSources(first, source, nullptr);
}

void ParticleSystemNode::emitDeathBurst(u32 now, ParticleObject*, ParticleObject*, const Particle& dying)
{
    if (!m_emitter || m_particles.size() >= kMaxParticlesPerSystem)
        return;
    Particle* records = nullptr;
    const s32 count = m_emitter->emit(now, 16, records);
    const u32 first = static_cast<u32>(m_particles.size());
    const u32 n = appendRecords(records, count);
    // Unlike in a trail, the emitter's own offset is discarded: the whole burst starts at the
    // point of death.
    for (u32 i = first; i < first + n; ++i)
        m_particles[i].position = dying.position;
    if (n > 0)
        appendSources(first, nullptr, nullptr);
}

// ---- emitter and affectors

void ParticleSystemNode::setEmitter(ParticleEmitter* emitter)
{
    // Setting the same emitter again must do nothing: dropping first could destroy it before it is
    // grabbed.
    if (emitter == m_emitter)
        return;
    if (m_emitter)
        m_emitter->drop();
    m_emitter = emitter;
    if (!m_emitter)
        return;
    const ParticleObject* owner = getOwner();
    m_nodeSourced = owner && owner->getEmitterType() == PET_NODE;
    // The expected number of living records is rate times lifetime: 40 per second for 1000 ms
    // gives 40. The product is formed in 64 bits so that it cannot overflow, and the cap limits
    // the memory reserved.
    const u64 peak = static_cast<u64>(m_emitter->getMaxParticlesPerSecond()) * m_emitter->getMaxLifeTime() / 1000;
    const std::size_t expected = static_cast<std::size_t>(std::min<u64>(peak, kMaxParticlesPerSystem));
    m_particles.reserve(expected);
    if (m_nodeSourced && !m_globalParticles) {
        m_sourceNodes.reserve(expected);
        m_sourcePositions.reserve(expected);
    }
    // The node takes a reference of its own; the caller still has to drop the one it holds.
    m_emitter->grab();
}

void ParticleSystemNode::addAffector(ParticleAffector* affector)
{
    if (!affector)
        return;
    if (m_usesPhysics && runState().runtimeActive && affector->getType() == ParticleAffector::TYPE_GRAVITY) {
        // The physics system's own gravity takes its place.
        if (m_physicsParticles)
            m_physicsParticles->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, false);
        return;
    }
    affector->grab();
    // Affectors run in the order they were added, so a later one sees the values an earlier one
    // has left.
    m_affectors.push_back(affector);
}

void ParticleSystemNode::removeAllAffectors()
{
    for (ParticleAffector* affector : m_affectors)
        affector->drop();
    m_affectors.clear();
}

// ---- physics

void ParticleSystemNode::createPhysicsParticles(f32 collisionRadius, f32 linearDamping, f32 restitution, f32 friction,
                                                f32 mass, f32 viscosity, f32 stiffness, bool isFluid)
{
    // A node has at most one physics system, made only at run time; a further call changes
    // nothing.
    if (m_physicsParticles || !runState().runtimeActive)
        return;
    PhysicsManager* manager = objectPhysicsManager();
    // Either value above 0 makes the manager build a fluid.
    const f32 fluidViscosity = isFluid ? viscosity : -1.0f;
    const f32 fluidStiffness = isFluid ? stiffness : -1.0f;
    if (manager)
        m_physicsParticles = manager->createParticleSystem(kMaxParticlesPerSystem, collisionRadius, linearDamping,
                                                           restitution, friction, mass, /*stiffness*/ fluidStiffness,
                                                           /*viscosity*/ fluidViscosity);
    if (!m_physicsParticles) {
        // The node keeps its own update.
        m_usesPhysics = false;
        // The message is logged once per node, however often creation is tried again.
        if (!m_physicsFailureLogged) {
            const ParticleObject* owner = getOwner();
            logFormat("ERROR: particle object %d: the physics particle system could not be made; "
                      "its particles move without physics.",
                      owner ? owner->getID() : -1);
            m_physicsFailureLogged = true;
        }
        return;
    }
    bool hasGravity = false;
    // An affector added before this call is still in the list, while a gravity affector added once
    // physics is in use is turned away by addAffector. Without one in the list, the physics
    // system's own gravity is enabled.
    for (ParticleAffector* affector : m_affectors)
        hasGravity = hasGravity || affector->getType() == ParticleAffector::TYPE_GRAVITY;
    if (!hasGravity)
        m_physicsParticles->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, false);
    m_usesPhysics = true;
}

// The counterpart of doParticleSystem when physics moves the particles. Records are created here,
// handed over under their array index, retired, and given their positions back at the end. There
// is no sorting and no trail or death burst; a sort of the records alone would break the pairing
// by index.
void ParticleSystemNode::doPhysicsParticleSystem(u32 now)
{
    const u32 previous = m_lastEmitTime;
    m_lastEmitTime = now;
    // The first call only starts the clock.
    if (previous == 0 || !m_physicsParticles)
        return;

    if (m_emitter && isVisible() && m_particles.size() < kMaxParticlesPerSystem) {
        Particle* records = nullptr;
        const s32 count = m_emitter->emit(now, now - previous, records);
        const u32 first = static_cast<u32>(m_particles.size());
        const u32 n = appendRecords(records, count);
        if (n > 0) {
            const core::matrix4& transform = AbsoluteTransformation;
            const core::matrix4 rotation = rotationOf(transform);
            const bool toWorld = m_globalParticles && !m_nodeSourced;
            m_scratchIndices.resize(n);
            for (u32 i = first; i < first + n; ++i) {
                Particle& p = m_particles[i];
                rotation.rotateVect(p.startVelocity);
                rotation.rotateVect(p.velocity);
                if (toWorld)
                    transform.transformVect(p.position);
                // Units per millisecond to units per second.
                p.velocity *= 59.88024f;
                // The two factors multiply to 1000 (59.88024 x 16.7), so 0.01 units per
                // millisecond becomes 10 units per second.
                p.velocity *= 16.7f;
                // The physics index is the record's slot: three new records after seven existing
                // ones get 7, 8 and 9.
                m_scratchIndices[i - first] = i;
            }
            // The records go to the physics system in place, strided by the record's size.
            px::PxParticleCreationData data;
            data.numParticles = n;
            data.indexBuffer = px::PxStrideIterator<const px::PxU32>(m_scratchIndices.data());
            // The buffers point straight into m_particles, so the array must not grow before
            // createParticles has run, and the vector's three floats have to lie in memory as
            // PxVec3 does.
            data.positionBuffer = px::PxStrideIterator<const px::PxVec3>(
                reinterpret_cast<const px::PxVec3*>(&m_particles[first].position), sizeof(Particle));
            data.velocityBuffer = px::PxStrideIterator<const px::PxVec3>(
                reinterpret_cast<const px::PxVec3*>(&m_particles[first].velocity), sizeof(Particle));
            m_physicsParticles->createParticles(data);
            appendSources(first, nullptr, nullptr);
        }
    }

    if (!m_particles.empty())
        for (ParticleAffector* affector : m_affectors)
            affector->affect(now, m_particles.data(), static_cast<u32>(m_particles.size()));

    core::aabbox3df& box = m_buffer->BoundingBox;
    box.reset(m_globalParticles ? getAbsolutePosition() : core::vector3df());

    // Dead records: the last record takes the slot and the physics particle at the last index
    // moves into the same slot with its current position and velocity, so that record i and
    // physics particle i stay the same particle.
    m_scratchMoves.clear();
    // The scratch indices held the new records above; from here on they collect the physics
    // indices to release.
    m_scratchIndices.clear();
    px::PxParticleReadData* read = nullptr;
    bool readTried = false;
    for (u32 i = 0; i < m_particles.size();) {
        if (!isDead(m_particles[i], now)) {
            ++i;
            continue;
        }
        const u32 last = static_cast<u32>(m_particles.size()) - 1;
        if (i != last) {
            // The read lock is taken at the first removal that has to move a particle, at most
            // once in this loop, and given up before the writes below.
            if (!readTried) {
                read = m_physicsParticles->lockParticleReadData();
                readTried = true;
            }
            // The record's own values are the fallback when the physics data cannot be read or is
            // not valid for that index.
            PhysicsMove move{i, m_particles[last].position, m_particles[last].velocity};
            if (read && last < read->validParticleRange && (read->flagsBuffer[last] & px::PxParticleFlag::eVALID)) {
                const px::PxVec3& position = read->positionBuffer[last];
                move.position.set(position.x, position.y, position.z);
                if (read->velocityBuffer) {
                    const px::PxVec3& velocity = read->velocityBuffer[last];
                    move.velocity.set(velocity.x, velocity.y, velocity.z);
                }
            }
            m_scratchMoves.push_back(move);
        }
        // The index released is the last one, not i, because the array shrinks from its end: if
        // records 1 and 2 of five die, 4 and 3 are released and 0 to 2 stay in use.
        m_scratchIndices.push_back(last);
        removeParticle(i);
    }
    if (read)
        read->unlock();
    if (!m_scratchMoves.empty()) {
        const PhysicsMove* moves = m_scratchMoves.data();
        const u32 count = static_cast<u32>(m_scratchMoves.size());
        const px::PxStrideIterator<const px::PxU32> indices(&moves->index, sizeof(PhysicsMove));
        m_physicsParticles->setPositions(
            count, indices,
            px::PxStrideIterator<const px::PxVec3>(reinterpret_cast<const px::PxVec3*>(&moves->position),
                                                   sizeof(PhysicsMove)));
        m_physicsParticles->setVelocities(
            count, indices,
            px::PxStrideIterator<const px::PxVec3>(reinterpret_cast<const px::PxVec3*>(&moves->velocity),
                                                   sizeof(PhysicsMove)));
    }
    // Releasing comes after the moves, because a slot that has just received a particle can itself
    // be among those released when that particle is dead too.
    if (!m_scratchIndices.empty())
        m_physicsParticles->releaseParticles(static_cast<px::PxU32>(m_scratchIndices.size()),
                                             px::PxStrideIterator<const px::PxU32>(m_scratchIndices.data()));

    // Positions come back from the physics system; only records that exist are written.
    bool anyParticle = false;
    if (px::PxParticleReadData* data = m_physicsParticles->lockParticleReadData()) {
        // The physics range and the record count may differ; the smaller one keeps both accesses
        // within bounds.
        const u32 range = std::min<u32>(data->validParticleRange, static_cast<u32>(m_particles.size()));
        for (u32 i = 0; i < range; ++i) {
            if (!(data->flagsBuffer[i] & px::PxParticleFlag::eVALID))
                continue;
            const px::PxVec3& position = data->positionBuffer[i];
            m_particles[i].position.set(position.x, position.y, position.z);
            box.addInternalPoint(m_particles[i].position);
            anyParticle = true;
        }
        data->unlock();
    }
    growBoxAndTransform(anyParticle);
}

// ---- scene node

void ParticleSystemNode::OnAnimate(u32 timeMs)
{
    SceneNodeBase::OnAnimate(timeMs);
    resolveLinkedSystems();
    // In a render-only pass the simulation stands still, while the linked handles above are still
    // refreshed.
    if (m_usesPhysics && runState().runtimeActive && !runState().renderOnlyPass) {
        const u32 now = particleDeviceTime();
        if (now != m_lastEmitTime || m_lastEmitTime == 0)
            doPhysicsParticleSystem(now);
    }
}

void ParticleSystemNode::OnRegisterSceneNode()
{
    // This is the same test as in OnAnimate, so a node updated through physics is not moved a
    // second time here.
    if (!(m_usesPhysics && runState().runtimeActive)) {
        // One update per frame: another view or a second pass of the same frame sees the same
        // device time and draws what the first one made.
        const u32 now = particleDeviceTime();
        if (now != m_lastEmitTime || m_lastEmitTime == 0)
            doParticleSystem(now);
    }
    if (isVisible() && !m_particles.empty()) {
        // Soft particles (also those a parent system draws) need the scene depth this frame.
        const video::SMaterial& m = m_buffer->Material;
        if (!m.Lighting && m.MaterialTypeParam2 > 0.0f && m.getTexture(2))
            if (EffectHandler* effects = objectEffectHandler())
                effects->requestSceneDepth();
    }
    // A system drawn by its parent is still updated above; it is only kept out of the render list.
    if (isVisible() && !m_particles.empty() && !m_drawnByParent) {
        if (SceneManager)
            SceneManager->registerNodeForRendering(this, static_cast<scene::E_SCENE_NODE_RENDER_PASS>(kRenderPass));
        SceneNodeBase::OnRegisterSceneNode();
    }
}

// The box is the one left by the last update.
const core::aabbox3df& ParticleSystemNode::getBoundingBox() const { return m_buffer->getBoundingBox(); }

video::SMaterial& ParticleSystemNode::getMaterial(u32) { return m_buffer->Material; }

void ParticleSystemNode::setUVRect(f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    m_uvRect[0] = uMin;
    m_uvRect[1] = vMin;
    m_uvRect[2] = uMax;
    m_uvRect[3] = vMax;
}

// ---- attributes

void ParticleSystemNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneNodeBase::serializeAttributes(out, options);
    out->addBool("GlobalParticles", m_globalParticles);
    out->addFloat("ParticleWidth", m_particleSize.Width);
    out->addFloat("ParticleHeight", m_particleSize.Height);
    // Without an emitter, 7 is the position of the closing null in kEmitterLiterals, one past the
    // last name.
    const s32 emitterType = m_emitter ? static_cast<s32>(m_emitter->getType()) : 7;
    out->addEnum("Emitter", emitterType, kEmitterLiterals);
    if (m_emitter)
        m_emitter->serializeAttributes(out, options);
    for (ParticleAffector* affector : m_affectors) {
        const s32 type = affector->getType();
        // A type outside the table is written as entry 0, None, which keeps the index within the
        // list.
        out->addEnum("Affector", type >= 0 && type <= ParticleAffector::TYPE_SCALE ? type : 0, kAffectorLiterals);
        affector->serializeAttributes(out, options);
    }
    if (options && (options->Flags & io::EARWF_FOR_EDITOR))
        out->addEnum("Affector", 0, kAffectorLiterals);
}

// Attributes that are absent leave the present values alone. The global flag goes through its
// setter, so a node-sourced system also empties its records when the flag changes.
void ParticleSystemNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneNodeBase::deserializeAttributes(in, options);
    if (in->existsAttribute("GlobalParticles"))
        setParticlesAreGlobal(in->getAttributeAsBool("GlobalParticles"));
    // A NaN or infinite size would spread into the bounding box through growBoxAndTransform, so it
    // is refused and the old value stays.
    const auto readSize = [&](const c8* name, f32& value) {
        if (!in->existsAttribute(name))
            return;
        const f32 read = in->getAttributeAsFloat(name);
        if (std::isfinite(read))
            value = read;
        else
            logFormat("Warning: particle system node %d: \"%s\" is not a finite number; it keeps %g.", getID(), name,
                      static_cast<double>(value));
    };
    readSize("ParticleWidth", m_particleSize.Width);
    readSize("ParticleHeight", m_particleSize.Height);
    if (in->existsAttribute("Emitter")) {
        // Emitter and affectors come back from the owner's own attributes.
        setEmitter(nullptr);
        removeAllAffectors();
        // The owner is told last, when the old emitter and affectors are gone; anything it adds in
        // response is not removed again here.
        if (ParticleObject* owner = getOwner())
            owner->onNodeEmitterDropped();
    }
}
