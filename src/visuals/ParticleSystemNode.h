#pragma once

// The scene node that owns, moves and draws the particles of one effect. Always the child of
// a ParticleObject, which carries the settings and rebuilds the node on every attribute read.
// Once per frame it asks its emitter for new records, runs its affectors, moves the records,
// retires the dead ones (the last record moves into the freed slot), optionally sorts them and
// keeps a box; the render turns every record into a camera-facing quad (ParticleSystemRender).
// A node may instead hand its records to the physics layer's particle simulation and read the
// positions back each frame. Times are the device timer's u32 milliseconds, differences taken
// modulo 2^32; velocities are units per millisecond.

#include "scene/NodeBase.h"
#include "scene/SceneObjectHandle.h"
#include "visuals/Particle.h"

#include <CMeshBuffer.h>
#include <SMaterial.h>
#include <aabbox3d.h>
#include <irrList.h>

#include <vector>

namespace px {
class PxParticleBase;
}
class ParticleObject;

// The device timer's milliseconds: the run state's engine timer, 0 without one.
irr::u32 particleDeviceTime();

class ParticleSystemNode : public SceneNodeBase
{
public:
    // 'p', 'r', 's', 'm' from the lowest byte up.
    static constexpr irr::u32 kTypeId = MAKE_IRR_ID('p', 'r', 's', 'm');
    // The scene manager's automatic render pass (transparent effects).
    static constexpr irr::u32 kRenderPass = 24;

    // The owner is the parent when the parent is a ParticleObject (type 2020).
    ParticleSystemNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                       const irr::core::vector3df& position = irr::core::vector3df(0.0f, 0.0f, 0.0f),
                       const irr::core::vector3df& rotation = irr::core::vector3df(0.0f, 0.0f, 0.0f),
                       const irr::core::vector3df& scale = irr::core::vector3df(1.0f, 1.0f, 1.0f));
    ~ParticleSystemNode() override;

    // ---- particle-system operations
    void setParticleSize(const irr::core::dimension2df& size) { m_particleSize = size; }
    const irr::core::dimension2df& getParticleSize() const { return m_particleSize; }
    // A node-sourced system empties itself when the value changes and tells its node emitter.
    void setParticlesAreGlobal(bool global);
    bool getParticlesAreGlobal() const { return m_globalParticles; }
    // Empties the records (and the physics particles while the level runs).
    void clearParticles();
    // The update: emission, affectors, movement, death, box, bursts, sorting.
    void doParticleSystem(irr::u32 now);
    ParticleEmitter* getEmitter() const { return m_emitter; }
    // Holds one reference; reserves the expected peak (maximum rate × maximum life).
    void setEmitter(ParticleEmitter* emitter);
    // Holds one reference. A physics-driven system takes no gravity affector: the physics
    // system's gravity is switched on instead.
    void addAffector(ParticleAffector* affector);
    const irr::core::list<ParticleAffector*>& getAffectors() const { return m_affectors; }
    void removeAllAffectors();
    // Asks the physics manager for a particle system (or a fluid) of 16250 particles; only
    // while the level runs and once. A failed creation leaves the node on its own update.
    void createPhysicsParticles(irr::f32 collisionRadius, irr::f32 linearDamping, irr::f32 restitution,
                                irr::f32 friction, irr::f32 mass, irr::f32 viscosity, irr::f32 stiffness,
                                bool isFluid);
    void setLastEmitTime(irr::u32 ms) { m_lastEmitTime = ms; }
    irr::u32 getLastEmitTime() const { return m_lastEmitTime; }
    // The update of a physics-driven system: emission hands the new records to the physics
    // system, positions come back from it.
    void doPhysicsParticleSystem(irr::u32 now);

    // Run on a linked system's node by its parent's update: a trail along a live particle's
    // path, a burst where a particle dies.
    void emitTrailBurst(irr::u32 now, ParticleObject* parentOwner, ParticleObject* trail, const Particle& parent,
                        SceneObject* source);
    void emitDeathBurst(irr::u32 now, ParticleObject* parentOwner, ParticleObject* death, const Particle& dying);

    // ---- rendering (ParticleSystemRender.cpp)
    void render() override;
    // Grows the vertex and index arrays for the current count; never shrinks them.
    void reallocateBuffers();

    // ---- scene node
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    const irr::core::aabbox3df& getBoundingBox() const override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(kTypeId);
    }
    // Particle nodes are not cloned: the owner builds a new one.
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* = nullptr, irr::scene::ISceneManager* = nullptr) override
    {
        return nullptr;
    }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    // ---- state the owner and the render read and set
    ParticleObject* getOwner() const;
    const std::vector<Particle>& getParticles() const { return m_particles; }
    std::vector<Particle>& getParticles() { return m_particles; }
    // Per record, the object that emitted it (node-sourced, non-global systems only).
    const std::vector<SceneObjectHandle>& getSourceNodes() const { return m_sourceNodes; }
    const std::vector<irr::core::vector3df>& getSourcePositions() const { return m_sourcePositions; }
    bool usesPhysics() const { return m_usesPhysics; }
    px::PxParticleBase* getPhysicsParticles() const { return m_physicsParticles; }
    bool isNodeSourced() const { return m_nodeSourced; }
    void setIgnoreCameraY(bool ignore) { m_ignoreCameraY = ignore; }
    bool getIgnoreCameraY() const { return m_ignoreCameraY; }
    void setDrawnByParent(bool drawnByParent) { m_drawnByParent = drawnByParent; }
    bool isDrawnByParent() const { return m_drawnByParent; }
    void setVelocitySizeScale(irr::f32 scale) { m_velocitySizeScale = scale; }
    irr::f32 getVelocitySizeScale() const { return m_velocitySizeScale; }
    void setUVRect(irr::f32 uMin, irr::f32 vMin, irr::f32 uMax, irr::f32 vMax);
    const irr::f32* getUVRect() const { return m_uvRect; }
    const irr::core::vector3df& getMoveDelta() const { return m_moveDelta; }
    irr::scene::SMeshBuffer* getBuffer() const { return m_buffer; }
    // The linked systems as resolved by this frame's animation (null: none).
    ParticleObject* getTrailSystem() const;
    ParticleObject* getDeathSystem() const;
    ParticleObject* getPostRenderSystem() const;

private:
    // Removes record i: the last record moves into its slot, the source arrays follow.
    void removeParticle(irr::u32 i);
    void resolveLinkedSystems();
    // Algorithms 3 (any O(n log n) sort; the source arrays move with their records).
    void sortParticles();
    void growBoxAndTransform(bool anyParticle);
    // Appends the emitter's new records (cut to the cap) and returns how many were taken.
    irr::u32 appendRecords(const Particle* records, irr::s32 count);
    // Keeps the source arrays one entry per record once they are in use: entries from first
    // on get the given object (or, with sources, the emitter's per-record list).
    void appendSources(irr::u32 first, SceneObject* single, const std::vector<SceneObject*>* list);
    ParticleObject* resolveLinked(SceneObjectHandle& slot, int which);

    irr::f32 m_uvRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    SceneObjectHandle m_owner;
    bool m_usesPhysics = false;
    bool m_ignoreCameraY = false;
    bool m_drawnByParent = false;
    irr::core::list<ParticleAffector*> m_affectors; // each holds one reference
    ParticleEmitter* m_emitter = nullptr;           // one reference
    std::vector<Particle> m_particles;
    std::vector<SceneObjectHandle> m_sourceNodes;
    std::vector<irr::core::vector3df> m_sourcePositions;
    irr::core::dimension2df m_particleSize{5.0f, 5.0f};
    irr::u32 m_lastEmitTime = 0;
    irr::core::vector3df m_moveDelta;
    irr::core::vector3df m_lastPosition;
    irr::f32 m_velocitySizeScale = 0.0f;
    irr::scene::SMeshBuffer* m_buffer = nullptr; // one reference
    bool m_globalParticles = true;
    bool m_nodeSourced = false;
    px::PxParticleBase* m_physicsParticles = nullptr;
    SceneObjectHandle m_trailSystem;
    SceneObjectHandle m_deathSystem;
    SceneObjectHandle m_postRenderSystem;
    bool m_physicsFailureLogged = false;
    // Set while a burst start shows the owner, whose restart runs this update again.
    bool m_startingBurst = false;
    // Reused scratch space (sorting, the physics hand-over): its capacity stays.
    std::vector<irr::u32> m_scratchIndices;
    std::vector<Particle> m_scratchParticles;
    std::vector<irr::f32> m_scratchKeys;
    std::vector<SceneObject*> m_scratchSources;
    std::vector<irr::core::vector3df> m_scratchPositions;
    struct PhysicsMove
    {
        irr::u32 index;
        irr::core::vector3df position;
        irr::core::vector3df velocity;
    };
    std::vector<PhysicsMove> m_scratchMoves;
};
