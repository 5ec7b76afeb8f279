#include "visuals/ParticleNodeEmitter.h"

#include "scene/SceneObject.h"

using namespace irr;

ParticleNodePointEmitter::ParticleNodePointEmitter(const core::vector3df& boxScale, f32 boxBotScale, f32 boxTopScale,
                                                   const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_boxScale(boxScale), m_boxBotScale(boxBotScale), m_boxTopScale(boxTopScale)
{
    m_meshEmitter = new ParticleMeshEmitter(nullptr, false, 100.0f, -1, false, emission);
}

ParticleNodePointEmitter::~ParticleNodePointEmitter()
{
    if (m_meshEmitter)
        m_meshEmitter->drop();
}

s32 ParticleNodePointEmitter::emit(u32, u32, Particle*& outArray)
{
    outArray = nullptr;
    m_sources.clear();
    return 0;
}

void ParticleNodePointEmitter::setEmitterObjectIds(const c8*) {}
void ParticleNodePointEmitter::setRequiredTags(const c8*) {}
void ParticleNodePointEmitter::setOwner(ParticleObject* owner) { m_owner = owner; }

void ParticleNodePointEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    serializeCommon(out);
}

void ParticleNodePointEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    deserializeCommon(in);
}
