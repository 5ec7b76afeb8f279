#include "visuals/ParticleObject.h"

#include "visuals/ParticleSystemNode.h"

using namespace irr;

const PropertyTable& ParticleObject::properties() { return SceneObject::properties(); }

void ParticleObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
}

void ParticleObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
}

void ParticleObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
}

void ParticleObject::setMinStartSize(const core::dimension2df& size) { m_settings->minStartSize = size; }
void ParticleObject::setMaxStartSize(const core::dimension2df& size) { m_settings->maxStartSize = size; }
void ParticleObject::setStartDirection(const core::vector3df& direction) { m_settings->startDirection = direction; }
core::dimension2du ParticleObject::getParticlesPerSecond() const
{
    return {m_settings->minParticlesPerSecond, m_settings->maxParticlesPerSecond};
}
void ParticleObject::setParticlesPerSecond(const core::dimension2du& rates)
{
    m_settings->minParticlesPerSecond = rates.Width;
    m_settings->maxParticlesPerSecond = rates.Height;
}
void ParticleObject::setParticlesPerDistance(const core::vector2df& perDistance)
{
    m_settings->particlesPerDistance = perDistance;
}
void ParticleObject::setMinStartColor(video::SColor color) { m_settings->minStartColor = color; }
void ParticleObject::setMaxStartColor(video::SColor color) { m_settings->maxStartColor = color; }
void ParticleObject::setMinLifeTime(s32 ms) { m_settings->minLifeTime = ms > 0 ? static_cast<u32>(ms) : 0; }
void ParticleObject::setMaxLifeTime(s32 ms) { m_settings->maxLifeTime = ms > 0 ? static_cast<u32>(ms) : 0; }
void ParticleObject::setMaxAngleDegrees(s32 degrees) { m_settings->maxAngleDegrees = degrees; }
void ParticleObject::setStartRotation(const core::vector2df& rotation) { m_settings->startRotation = rotation; }
void ParticleObject::applyStartRotation() {}
