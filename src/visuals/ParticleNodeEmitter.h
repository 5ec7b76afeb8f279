#pragma once

// Emits particles from other level objects instead of a shape of its own. Node mode: the
// objects an expression selects (and their direct children tagged "ParticlePoint") each emit
// in (a scaled version of) their bounding box, or on the vertices of their mesh when they are
// big physics objects or characters; non-global systems remember each particle's source object.
// Spline mode: the first selected spline emits at points "SpacingDistance" apart along it, one
// point after the other; facing the normal, the points drop onto the ground below them.

#include "scene/SceneObjectHandle.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/VisualsServices.h"

#include <memory>
#include <string>
#include <vector>

class ParticleObject;
class SceneObject;
class SplineObject;

class ParticleNodePointEmitter : public ParticleEmitterCore
{
public:
    ParticleNodePointEmitter(const irr::core::vector3df& boxScale, irr::f32 boxBotScale, irr::f32 boxTopScale,
                             const ParticleEmission& emission = {});
    ~ParticleNodePointEmitter() override;

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    // The engine knows this kind as a point emitter.
    Type getType() const override { return Point; }

    // Set by the owner after construction.
    void setEmitterObjectIds(const irr::c8* text);
    void setRequiredTags(const irr::c8* text);
    void setOwner(ParticleObject* owner);
    void setSplineMode(bool spline) { m_splineMode = spline; }
    bool isSplineMode() const { return m_splineMode; }
    void setTransformDirection(bool transform) { m_transformDirection = transform; }
    void setFaceNormal(bool faceNormal) { m_faceNormal = faceNormal; }
    void setOffset(const irr::core::vector3df& offset) { m_offset = offset; }
    void setAddNodeVelocity(irr::f32 share) { m_addNodeVelocity = share; }
    // Reads what emission needs of each candidate's body: the velocity it lends its particles
    // and a character's centre of mass. The owner calls it in the tick, after the physics step
    // was fetched: the draw that emits runs while physics steps again, so emission uses these
    // values and never asks a body itself.
    void snapshotBodies();
    void setGlobal(bool global) { m_global = global; }
    bool isGlobal() const { return m_global; }
    void setSpacingDistance(irr::f32 distance) { m_spacingDistance = distance; }

    // Per record of the last call, the object it came from (only when not global).
    const std::vector<SceneObject*>& getSources() const { return m_sources; }
    // The objects found by the last call.
    const std::vector<SceneObject*>& getCandidates() const { return m_candidates; }
    const std::vector<irr::core::vector3df>& getSplinePoints() const { return m_splinePoints; }
    const std::vector<irr::core::vector3df>& getSplineNormals() const { return m_splineNormals; }
    ParticleMeshEmitter& getInnerMeshEmitter() { return *m_meshEmitter; }

    // The point emitter's attributes.
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    // The selectors are made on first use, so that a service filled after construction counts.
    ParticleObjectSelector* selector(std::unique_ptr<ParticleObjectSelector>& selector, const std::string& text);
    void collectCandidates();
    // The box an object emits in, after "BoxScale".
    irr::core::aabbox3df emissionBox(SceneObject* object) const;
    // Hands a big physics object or character to the inner mesh emitter; false when it has
    // no unrotated mesh node.
    bool emitFromMesh(SceneObject* object, irr::u32 now, irr::u32 timeSinceLastCall);
    void buildSplinePoints(SplineObject* spline);
    // The candidate's velocity as the last snapshot read it; none for an object it did not see.
    irr::core::vector3df inheritedVelocity(SceneObject* object) const;
    irr::core::vector3df readInheritedVelocity(SceneObject* object) const;
    irr::core::vector3df positionInBox(const irr::core::aabbox3df& box) const;
    bool full() const { return m_particles.size() >= kMaxParticlesPerSystem; }

    std::string m_emitterObjectIdsText;
    std::string m_requiredTagsText;
    std::vector<SceneObject*> m_matches; // reused by every call
    irr::s32 m_lavaTagId = -1;
    irr::f32 m_splineLength = 0.0f;
    std::unique_ptr<ParticleObjectSelector> m_emitterObjectIds;
    std::unique_ptr<ParticleObjectSelector> m_requiredTags;
    std::vector<SceneObject*> m_candidates; // valid during one call
    irr::s32 m_pointTagId = -1;             // "ParticlePoint", resolved on first use
    ParticleObject* m_owner = nullptr;      // the owner holds this emitter through its node
    bool m_splineMode = false;
    bool m_transformDirection = false;
    bool m_faceNormal = false;
    irr::core::vector3df m_offset;
    irr::f32 m_addNodeVelocity = 0.0f;
    bool m_global = true;
    irr::f32 m_spacingDistance = 1.0f;
    std::vector<SceneObject*> m_sources;
    struct BodySnapshot
    {
        SceneObjectHandle object;
        irr::core::vector3df velocity; // units per millisecond, the share included
        irr::core::vector3df centre;   // a character's centre of mass, in the world
        bool hasCentre = false;
    };
    const BodySnapshot* snapshotOf(const SceneObject* object) const;
    std::vector<BodySnapshot> m_snapshots; // by the last snapshot
    ParticleMeshEmitter* m_meshEmitter = nullptr; // owned (one reference)
    irr::core::vector3df m_boxScale;
    irr::f32 m_boxBotScale = 1.0f;
    irr::f32 m_boxTopScale = 1.0f;
    irr::u32 m_sampleIndex = 0;
    std::vector<irr::core::vector3df> m_splinePoints;
    std::vector<irr::core::vector3df> m_splineNormals;
    bool m_splineBuilt = false;
};
