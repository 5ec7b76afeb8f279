#include "visuals/ParticleSystemNode.h"

#include "core/RunState.h"
#include "visuals/ParticleObject.h"

#include <ITimer.h>
#include <SMeshBuffer.h>

using namespace irr;

u32 particleDeviceTime()
{
    const RunState& state = runState();
    return state.engineTimer ? state.engineTimer->getTime() : 0;
}

ParticleSystemNode::ParticleSystemNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id,
                                       const core::vector3df& position, const core::vector3df& rotation,
                                       const core::vector3df& scale)
    : SceneNodeBase(parent, manager, id, position, rotation, scale)
{
    if (parent && static_cast<s32>(parent->getType()) == SOT_PARTICLE)
        m_owner.set(static_cast<ParticleObject*>(parent));
    m_buffer = new scene::SMeshBuffer();
}

ParticleSystemNode::~ParticleSystemNode()
{
    removeAllAffectors();
    if (m_emitter)
        m_emitter->drop();
    if (m_buffer)
        m_buffer->drop();
}

ParticleObject* ParticleSystemNode::getOwner() const { return static_cast<ParticleObject*>(m_owner.get()); }
ParticleObject* ParticleSystemNode::getTrailSystem() const { return static_cast<ParticleObject*>(m_trailSystem.get()); }
ParticleObject* ParticleSystemNode::getDeathSystem() const { return static_cast<ParticleObject*>(m_deathSystem.get()); }
ParticleObject* ParticleSystemNode::getPostRenderSystem() const
{
    return static_cast<ParticleObject*>(m_postRenderSystem.get());
}

void ParticleSystemNode::setParticlesAreGlobal(bool global) { m_globalParticles = global; }

void ParticleSystemNode::clearParticles()
{
    m_particles.clear();
    m_sourceNodes.clear();
    m_sourcePositions.clear();
}

void ParticleSystemNode::doParticleSystem(u32 now) { m_lastEmitTime = now; }

void ParticleSystemNode::setEmitter(ParticleEmitter* emitter)
{
    if (emitter == m_emitter)
        return;
    if (m_emitter)
        m_emitter->drop();
    m_emitter = emitter;
    if (m_emitter)
        m_emitter->grab();
}

void ParticleSystemNode::addAffector(ParticleAffector* affector)
{
    if (!affector)
        return;
    affector->grab();
    m_affectors.push_back(affector);
}

void ParticleSystemNode::removeAllAffectors()
{
    for (ParticleAffector* affector : m_affectors)
        affector->drop();
    m_affectors.clear();
}

void ParticleSystemNode::createPhysicsParticles(f32, f32, f32, f32, f32, f32, f32, bool) {}

void ParticleSystemNode::doPhysicsParticleSystem(u32 now) { m_lastEmitTime = now; }

void ParticleSystemNode::emitTrailBurst(u32, ParticleObject*, ParticleObject*, const Particle&, SceneObject*) {}

void ParticleSystemNode::emitDeathBurst(u32, ParticleObject*, ParticleObject*, const Particle&) {}

void ParticleSystemNode::OnRegisterSceneNode() {}

void ParticleSystemNode::OnAnimate(u32 timeMs) { SceneNodeBase::OnAnimate(timeMs); }

const core::aabbox3df& ParticleSystemNode::getBoundingBox() const { return m_buffer->getBoundingBox(); }

video::SMaterial& ParticleSystemNode::getMaterial(u32) { return m_buffer->Material; }

void ParticleSystemNode::setUVRect(f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    m_uvRect[0] = uMin;
    m_uvRect[1] = vMin;
    m_uvRect[2] = uMax;
    m_uvRect[3] = vMax;
}

void ParticleSystemNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneNodeBase::serializeAttributes(out, options);
}

void ParticleSystemNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneNodeBase::deserializeAttributes(in, options);
}

void ParticleSystemNode::removeParticle(u32) {}
void ParticleSystemNode::resolveLinkedSystems() {}
void ParticleSystemNode::sortParticles() {}
void ParticleSystemNode::growBoxAndTransform(bool) {}
