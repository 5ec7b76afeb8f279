/*
 * Turns other scene objects into particle sources. The owner calls snapshotBodies in its tick to
 * store body velocities and character centres; a later emit finds the candidates anew, works out a
 * start position for each new particle and looks the stored values up by object. Positions come
 * from a candidate's box, from its mesh through an inner mesh emitter, or from a list of points
 * walked along a spline. That list and the index into it outlive a call, while the candidate and
 * source lists are refilled by every emit.
 */
#include "visuals/ParticleNodeEmitter.h"

#include "core/Random.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SplineObject.h"
#include "scene/Tags.h"
#include "visuals/ParticleObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IMeshSceneNode.h>
#include <matrix4.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace irr;
using core::vector3df;

namespace {

// A float in [0, 1), drawn as the other emitters draw it.
f32 frand() { return static_cast<f32>(randomNext() & 0x7FFFFFu) / 8388608.0f; }

// Objects wider than this (largest half extent) emit on their mesh when they have one.
constexpr f32 kBigHalfExtent = 15.0f;
// Inherited velocities at or above this (units per second) are dropped as teleports or glitches.
constexpr f32 kMaxInheritedSpeed = 60.0f;
// A level needs this many frames before bodies' velocities mean anything.
constexpr unsigned kFramesBeforeVelocity = 3;
// Parameter steps of one spline walk: keeps a huge spline's walk short.
constexpr u32 kMaxSplineSteps = 65536;

// A range test: it counts every type number from SOT_PLAYER to SOT_CHARACTER as a character, so it
// depends on the order of those enumerators.
bool isCharacterType(s32 type) { return type >= SOT_PLAYER && type <= SOT_CHARACTER; }
bool isPhysicsType(s32 type) { return type == SOT_PHYSICS || type == SOT_ADVANCED_PHYSICS; }

// Compares component by component, not by length, so the tolerance applies to X, Y and Z
// separately.
bool isZero(const vector3df& v, f32 tolerance)
{
    return core::equals(v.X, 0.0f, tolerance) && core::equals(v.Y, 0.0f, tolerance)
           && core::equals(v.Z, 0.0f, tolerance);
}

bool isFinite(const vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The mesh a mesh or animated mesh node shows, or null.
scene::IMesh* meshOf(scene::ISceneNode* node)
{
    if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node))
        return animated->getMesh();
    if (auto* plain = dynamic_cast<scene::IMeshSceneNode*>(node))
        return plain->getMesh();
    return nullptr;
}

// The product is formed in 64 bits because 32 would wrap: 500,000,000 × 10 would come out as
// 705,032,704, while here it stops at 4,294,967,295.
u32 saturatingTimes(u32 value, u32 factor)
{
    const u64 product = static_cast<u64>(value) * factor;
    return product > std::numeric_limits<u32>::max() ? std::numeric_limits<u32>::max() : static_cast<u32>(product);
}

// The device time now + lifeTime × scale in single precision, truncated, modulo 2^32.
u32 scaledEndTime(u32 now, u32 lifeTime, f32 scale)
{
    const f32 end = static_cast<f32>(now) + static_cast<f32>(lifeTime) * scale;
    // An infinite, NaN or negative end has no usable integer form, so the lifetime then counts
    // unscaled.
    if (!std::isfinite(end) || end < 0.0f)
        return now + lifeTime;
    return static_cast<u32>(static_cast<u64>(std::fmod(static_cast<double>(end), 4294967296.0)));
}

} // namespace

// The inner emitter starts without a mesh; emitFromMesh must give it one before asking it to emit.
ParticleNodePointEmitter::ParticleNodePointEmitter(const core::vector3df& boxScale, f32 boxBotScale, f32 boxTopScale,
                                                   const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_boxScale(boxScale), m_boxBotScale(boxBotScale), m_boxTopScale(boxTopScale)
{
    // Big objects emit on their mesh at this emitter's settings, from a random vertex each.
    m_meshEmitter = new ParticleMeshEmitter(nullptr, false, 100.0f, -1, false, emission);
}

ParticleNodePointEmitter::~ParticleNodePointEmitter()
{
    // Reference counted: this gives back the reference the constructor's new created, so it is a
    // drop and not a delete.
    if (m_meshEmitter)
        m_meshEmitter->drop();
}

// ---- selection ----------------------------------------------------------------------------

void ParticleNodePointEmitter::setEmitterObjectIds(const c8* text)
{
    // Null counts as an empty text, which selects nothing. If the selector is not made yet,
    // storing the text is enough, as selector() hands it over on creation.
    const c8* value = text ? text : "";
    if (m_emitterObjectIdsText == value)
        return;
    m_emitterObjectIdsText = value;
    if (m_emitterObjectIds)
        m_emitterObjectIds->setText(value);
}

void ParticleNodePointEmitter::setRequiredTags(const c8* text)
{
    // Null counts as empty here too, but an empty tag text switches the filter off instead of
    // selecting nothing.
    const c8* value = text ? text : "";
    if (m_requiredTagsText == value)
        return;
    m_requiredTagsText = value;
    if (m_requiredTags)
        m_requiredTags->setText(value);
}

void ParticleNodePointEmitter::setOwner(ParticleObject* owner) { m_owner = owner; }

// Returns the selector held in the given slot, making it on first need. While the service is unset
// or makes none, the result is null and the next call tries again. The slot keeps ownership;
// callers must not delete the result.
ParticleObjectSelector* ParticleNodePointEmitter::selector(std::unique_ptr<ParticleObjectSelector>& selector,
                                                           const std::string& text)
{
    if (!selector && visualsServices().makeObjectSelector) {
        selector = visualsServices().makeObjectSelector();
        if (selector)
            selector->setText(text.c_str());
    }
    return selector.get();
}

void ParticleNodePointEmitter::collectCandidates()
{
    // Cleared before the early returns, so an empty expression or an absent selector leaves no
    // stale object pointers behind.
    m_candidates.clear();
    m_matches.clear();
    if (m_emitterObjectIdsText.empty())
        return;
    ParticleObjectSelector* objects = selector(m_emitterObjectIds, m_emitterObjectIdsText);
    if (!objects)
        return;
    SceneObject* owner = m_owner;
    objects->collectMatches(owner, m_matches);

    ParticleObjectSelector* tags = m_requiredTagsText.empty() ? nullptr : selector(m_requiredTags, m_requiredTagsText);
    // A tag text that the selector does not take for a tag expression filters nothing.
    const bool filter = tags && tags->isTagExpression(owner);

    if (m_pointTagId < 0)
        m_pointTagId = getTagId("ParticlePoint");
    for (SceneObject* object : m_matches) {
        if (!object || (filter && !tags->accepts(owner, object)))
            continue;
        // The object goes in ahead of its tagged children. The children are not tested against the
        // required tags, and nothing here removes duplicates: a tagged child that the expression
        // also matches is listed twice.
        m_candidates.push_back(object);
        for (scene::ISceneNode* child : object->getChildren()) {
            SceneObject* point = isSceneObjectType(child);
            if (point && point->hasTag(m_pointTagId))
                m_candidates.push_back(point);
        }
    }
}

// ---- where particles start -------------------------------------------------------------------

core::aabbox3df ParticleNodePointEmitter::emissionBox(SceneObject* object) const
{
    // Size and centre are settled separately: the size comes from the world bounding box, while a
    // decal is centred on its position and a character on the centre of mass from the snapshot. A
    // character without a snapshot keeps the centre of its box.
    core::aabbox3df box = object->getTransformedBoundingBox();
    const s32 type = static_cast<s32>(object->getType());
    vector3df centre = box.getCenter();
    if (type == SOT_DECAL)
        centre = object->getAbsolutePosition();
    else if (isCharacterType(type))
        if (const BodySnapshot* snapshot = snapshotOf(object); snapshot && snapshot->hasCentre)
            centre = snapshot->centre;

    vector3df half = box.getExtent() * 0.5f;
    // A scale of (0, 0, 0) means the box stays as it is. Otherwise the axes scale separately: a 4
    // × 2 × 4 box with (0.5, 1, 0.5) becomes 2 × 2 × 2, and a single zero flattens the box on that
    // axis.
    if (m_boxScale.X != 0.0f || m_boxScale.Y != 0.0f || m_boxScale.Z != 0.0f)
        half *= m_boxScale;
    return core::aabbox3df(centre - half, centre + half);
}

// The result tells whether the mesh path was taken, not whether particles came out: it is also
// true when the inner emitter had nothing due, and emit then skips the box for this object.
bool ParticleNodePointEmitter::emitFromMesh(SceneObject* object, u32 now, u32 timeSinceLastCall)
{
    auto* body = dynamic_cast<PhysicsObject*>(object);
    scene::ISceneNode* meshNode = body ? body->getMeshNode() : nullptr;
    scene::IMesh* mesh = meshNode ? meshOf(meshNode) : nullptr;
    if (!mesh)
        return false;
    // The mesh's vertices are taken as they stand, so only an unturned mesh lines up.
    if (!isZero(meshNode->getAbsoluteTransformation().getRotationDegrees(), 0.000001f))
        return false;

    vector3df offset = meshNode->getAbsolutePosition();
    if (m_lavaTagId < 0)
        m_lavaTagId = getTagId("Lava");
    if (object->hasTag(m_lavaTagId)) {
        // Lava glows from below its surface in bigger, denser particles.
        offset.Y -= 3.0f;
        m_meshEmitter->setMaxStartSize(m_maxStartSize * 2.5f);
        m_meshEmitter->setMinStartSize(m_minStartSize * 2.5f);
        m_meshEmitter->setMaxParticlesPerSecond(saturatingTimes(m_maxParticlesPerSecond, 10));
        m_meshEmitter->setMinParticlesPerSecond(saturatingTimes(m_minParticlesPerSecond, 10));
    }
    m_meshEmitter->setOffset(offset);
    m_meshEmitter->setMesh(mesh);

    Particle* records = nullptr;
    const s32 count = m_meshEmitter->emit(now, timeSinceLastCall, records);
    // The inner emitter's records are copied up to this system's limit. When not global, a source
    // is pushed with every copied record, so that both lists match index by index.
    for (s32 i = 0; i < count && !full(); ++i) {
        m_particles.push_back(records[i]);
        if (!m_global)
            m_sources.push_back(object);
    }
    return true;
}

// emit calls this while the point list is empty. An invalid or too short spline leaves it empty
// and is therefore tried again later, while a filled list is reused.
void ParticleNodePointEmitter::buildSplinePoints(SplineObject* spline)
{
    m_splinePoints.clear();
    m_splineNormals.clear();
    if (!spline->isValid())
        spline->initialise();
    if (!spline->isValid())
        return;

    // The spline is walked over its whole time range.
    const f32 duration = spline->getDuration();
    f32 length = spline->getLength();
    if (length <= 0.0f) {
        // Not rebalanced, so never measured: measured here as the rebalance measures it.
        const s32 samples = std::max(spline->getDivisionCount(), 2);
        // Sums the straight distances between evenly timed samples: 5 samples lie at 0, 1/4, 1/2,
        // 3/4 and 1 of the duration. The minimum of two samples keeps the divisor samples - 1
        // above zero.
        vector3df previous = spline->getPositionAtTime(0.0f);
        for (s32 k = 1; k < samples; ++k) {
            const vector3df p =
                spline->getPositionAtTime(duration * static_cast<f32>(k) / static_cast<f32>(samples - 1));
            length += p.getDistanceFrom(previous);
            previous = p;
        }
    }
    // Kept beyond this call because emit scales the particles' lifetimes by it.
    m_splineLength = length;
    // Below one unit there is no step to walk.
    if (!std::isfinite(length) || length < 1.0f)
        return;

    // About one step per unit of length, rounded down: a length of 10.7 gives 10 steps, each a
    // tenth of the duration.
    const u32 n = static_cast<u32>(std::min<f32>(length, static_cast<f32>(kMaxSplineSteps)));
    const f32 step = 1.0f / static_cast<f32>(n);
    const f32 spacing = std::isfinite(m_spacingDistance) ? m_spacingDistance : 0.0f;
    const auto at = [&](u32 i) { return spline->getPositionAtTime(duration * static_cast<f32>(i) * step); };

    vector3df previous = at(0);
    for (u32 i = 0; i <= n && m_splinePoints.size() < kMaxParticlesPerSystem; ++i) {
        vector3df p = at(i);
        if (i > 0) {
            // Skips parameters until one is at least a spacing away or the end is reached. The end
            // is taken even when it is closer: on a straight, evenly timed spline of length 10, a
            // spacing of 4 gives points at 0, 4, 8 and 10.
            while (p.getDistanceFrom(previous) < spacing && i < n)
                p = at(++i);
            // Past the spacing: the point goes exactly one spacing along, and this parameter is
            // tried again from there. A spacing of 0 or less takes the parameter points as they are.
            if (spacing > 0.0f && p.getDistanceFrom(previous) > spacing) {
                // With length 10 and spacing 2.5, parameter 3 lies 3 units from the start, so the
                // point goes to 2.5. The decrement cancels the loop's increment, and parameter 3
                // is measured again from 2.5. It cannot run below zero, as i is above 0 here.
                p = previous + (p - previous).normalize() * spacing;
                --i;
            }
        }
        // Stored before the drop to the ground, so the spacing is measured along the spline and
        // not between the dropped points.
        previous = p;
        if (m_faceNormal) {
            vector3df normal;
            vector3df hit;
            if (visualsServices().surfaceNormal)
                normal = visualsServices().surfaceNormal(core::line3df(p, p - vector3df(0.0f, 1000.0f, 0.0f)), hit);
            // Without a service or a usable hit the point stays on the spline and faces straight
            // up. With a hit it moves to the ground, raised by 0.01 along the normal so that it
            // does not lie in the surface.
            if (isZero(normal, 0.000001f) || !isFinite(normal) || !isFinite(hit))
                normal.set(0.0f, 1.0f, 0.0f);
            else
                p = hit + normal * 0.01f;
            // Pushed for fallbacks too, since emit reads normals by the index of their point.
            m_splineNormals.push_back(normal);
        }
        m_splinePoints.push_back(p);
    }
}

void ParticleNodePointEmitter::snapshotBodies()
{
    collectCandidates();
    m_snapshots.resize(m_candidates.size());
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        SceneObject* candidate = m_candidates[i];
        BodySnapshot& snapshot = m_snapshots[i];
        snapshot.object.set(candidate);
        snapshot.velocity = readInheritedVelocity(candidate);
        auto* body =
            isCharacterType(static_cast<s32>(candidate->getType())) ? dynamic_cast<PhysicsObject*>(candidate) : nullptr;
        // Snapshot entries are reused, so centre may still hold an earlier candidate's value; it
        // counts only while this flag is set.
        snapshot.hasCentre = body != nullptr;
        if (body)
            snapshot.centre = body->getWorldCenterOfMass();
    }
}

const ParticleNodePointEmitter::BodySnapshot* ParticleNodePointEmitter::snapshotOf(const SceneObject* object) const
{
    // A linear search that returns the first match. Null means the object was not a candidate at
    // the last snapshot, and callers must cope with that.
    for (const BodySnapshot& snapshot : m_snapshots)
        if (snapshot.object.get() == object)
            return &snapshot;
    return nullptr;
}

vector3df ParticleNodePointEmitter::inheritedVelocity(SceneObject* object) const
{
    // Tested here as well as when reading, so a share set to zero after the snapshot takes effect
    // at once.
    if (m_addNodeVelocity == 0.0f)
        return {};
    const BodySnapshot* snapshot = snapshotOf(object);
    return snapshot ? snapshot->velocity : vector3df();
}

// Dynamic physics bodies and characters lend a velocity; other objects and non-dynamic bodies lend
// none. At a share of 0.5, a body moving at 10 units per second gives 0.005 units per millisecond.
vector3df ParticleNodePointEmitter::readInheritedVelocity(SceneObject* object) const
{
    const VisualsServices& services = visualsServices();
    if (m_addNodeVelocity == 0.0f || !services.runningFrameCount
        || services.runningFrameCount() < kFramesBeforeVelocity)
        return {};
    const s32 type = static_cast<s32>(object->getType());
    vector3df velocity;
    if (isPhysicsType(type)) {
        auto* body = dynamic_cast<PhysicsObject*>(object);
        if (!body || body->getPhysicsState() != PS_DYNAMIC)
            return {};
        velocity = body->getLinearVelocity();
    } else if (isCharacterType(type)) {
        if (!services.characterVelocity || !services.characterVelocity(object, velocity))
            return {};
    } else {
        return {};
    }
    // The limit itself is refused: 60 gives no velocity, 59 passes. Written as a negated
    // comparison, the test also refuses a length that is not a number.
    if (!isFinite(velocity) || !(velocity.getLength() < kMaxInheritedSpeed))
        return {};
    // Units per second to units per millisecond.
    return velocity * (0.001f * m_addNodeVelocity);
}

// The first scale that differs from 1 decides, so a bottom scale hides a top scale. Both cases
// draw one point at the bottom height and one at the top and pick a spot on the line between them.
// With a half width of 2 and a bottom scale of 0.5, the bottom point stays within 1 unit of the
// centre in X. Without any scale the particles start at the centre.
vector3df ParticleNodePointEmitter::positionInBox(const core::aabbox3df& box) const
{
    const vector3df m = box.MinEdge;
    const vector3df S = box.getExtent();
    const vector3df H = S * 0.5f;
    const vector3df c = box.getCenter();
    const f32 bottom = c.Y - H.Y;
    const f32 top = c.Y + H.Y;

    // Each random number in its own statement: the order they are drawn in is fixed.
    if (m_boxBotScale != 1.0f) {
        vector3df lower(0.0f, bottom, 0.0f), upper(0.0f, top, 0.0f);
        lower.X = c.X - frand() * H.X * m_boxBotScale;
        lower.Z = c.Z - frand() * H.Z * m_boxBotScale;
        upper.X = box.MaxEdge.X - frand() * S.X;
        upper.Z = box.MaxEdge.Z - frand() * S.Z;
        const f32 f = frand();
        return upper + (lower - upper) * f;
    }
    if (m_boxTopScale != 1.0f) {
        vector3df lower(0.0f, bottom, 0.0f), upper(0.0f, top, 0.0f);
        lower.X = m.X + frand() * S.X;
        lower.Z = m.Z + frand() * S.Z;
        upper.X = c.X + frand() * H.X * m_boxTopScale;
        upper.Z = c.Z + frand() * H.Z * m_boxTopScale;
        const f32 f = frand();
        return upper + (lower - upper) * f;
    }
    if (m_boxScale.X != 0.0f || m_boxScale.Y != 0.0f || m_boxScale.Z != 0.0f) {
        vector3df p = m;
        p.X += frand() * S.X;
        p.Y += frand() * S.Y;
        p.Z += frand() * S.Z;
        return p;
    }
    return c;
}

// ---- emission -------------------------------------------------------------------------------

s32 ParticleNodePointEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    // Set first, so that the early return leaves the caller with null and a count of 0.
    outArray = nullptr;
    m_sources.clear();
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    // The candidates are found on every call, also when nothing is due.
    collectCandidates();
    if (amount == 0)
        return 0;

    for (SceneObject* b : m_candidates) {
        if (full())
            break;
        const s32 type = static_cast<s32>(b->getType());
        SplineObject* spline = nullptr;
        if (m_splineMode) {
            if (!isTypeDerived(type, SOT_SPLINE) || !(spline = dynamic_cast<SplineObject*>(b)))
                continue;
        }
        if (!b->isTrulyVisible())
            continue;

        const core::aabbox3df box = emissionBox(b);
        const vector3df half = box.getExtent() * 0.5f;
        // The limit applies after BoxScale: a 40 × 6 × 10 box has a largest half extent of 20 and
        // qualifies, but halved in X it has 10 and does not. emitFromMesh must stay last, because
        // it already emits; when it refuses, the box is used.
        if (std::max({half.X, half.Y, half.Z}) > kBigHalfExtent && (isPhysicsType(type) || isCharacterType(type))
            && emitFromMesh(b, now, timeSinceLastCall))
            continue;

        if (spline && m_splinePoints.empty())
            buildSplinePoints(spline);
        if (m_splineMode && m_splinePoints.empty())
            continue; // a spline too short to walk emits nothing

        const vector3df inherited = inheritedVelocity(b);
        const core::matrix4& transform = b->getAbsoluteTransformation();
        const f32 offsetLength = m_offset.getLength();

        // The amount is due per candidate, not shared: 3 particles due and 4 candidates emitting
        // from their boxes give 12, unless the limit cuts in.
        for (u32 k = 0; k < amount && !full(); ++k) {
            vector3df position;
            vector3df velocity = m_direction;
            if (m_splineMode) {
                // The index carries on from the previous call: with 5 points and 3 particles per
                // call, the first call uses points 0, 1, 2 and the next 3, 4, 0. It is checked
                // before use, as the list may be shorter than the index.
                if (m_sampleIndex >= m_splinePoints.size())
                    m_sampleIndex = 0;
                position = m_splinePoints[m_sampleIndex];
                if (m_transformDirection) {
                    // Builds axes at the point: d looks at the world origin, s is sideways and u
                    // upward. The direction's X, Y and Z go along s, u and d. At (0, 0, -10) a
                    // direction of (1, 2, 3) becomes (-1, 2, 3). Exactly above or below the origin
                    // s and u vanish, leaving the Z share.
                    const vector3df d = (-position).normalize();
                    const vector3df s = d.crossProduct(vector3df(0.0f, 1.0f, 0.0f));
                    const vector3df u = s.crossProduct(d);
                    velocity = s * m_direction.X + u * m_direction.Y + d * m_direction.Z;
                }
            } else {
                position = positionInBox(box);
            }
            if (offsetLength > 0.0f) {
                // The transform also scales what it turns, so the original length is put back: an
                // offset of (0, 2, 0) on an object scaled by 3 turns into length 6 and returns to
                // 2.
                vector3df turned = m_offset;
                transform.rotateVect(turned);
                position += turned.normalize() * offsetLength;
            }

            Particle& p = appendParticle(now, position, velocity);
            if (m_splineMode) {
                // Longer splines give their particles longer lives, so they travel the whole way.
                const u32 randomPart = p.endTime - now - m_minLifeTime;
                // The minimum lifetime is scaled and the random part is added unscaled. A length
                // of 40 changes nothing; at 80, a minimum of 2000 ms becomes 4000 ms.
                p.endTime = scaledEndTime(now, m_minLifeTime, m_splineLength / 40.0f) + randomPart;
            }
            p.velocity += inherited;
            // Set after the inherited velocity is added, so that the start value includes it. When
            // facing the normal, this field carries the point's normal instead, while velocity
            // keeps the motion.
            p.startVelocity = m_splineMode && m_faceNormal && m_sampleIndex < m_splineNormals.size()
                                  ? m_splineNormals[m_sampleIndex]
                                  : p.velocity;
            if (!m_global)
                m_sources.push_back(b);
            // Advanced last, because the normal above must belong to the point just used.
            ++m_sampleIndex;
        }
    }
    return finish(outArray);
}

// ---- attributes -------------------------------------------------------------------------------

void ParticleNodePointEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    serializeCommon(out);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
    out->addVector2d("StartRotation", m_startRotation);
}

void ParticleNodePointEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    deserializeCommon(in);
}
