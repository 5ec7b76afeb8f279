#include "visuals/ParticleObject.h"

#include "scene/SceneObjectTypes.h"
#include "visuals/ParticleSystemNode.h"

using namespace irr;

bool ParticleObject::readingBaseAttributes = false;

ParticleObject::ParticleObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId), m_settings(std::make_unique<ParticleSettings>())
{
    setAutomaticCulling(scene::EAC_OFF);
}

ParticleObject::~ParticleObject() = default;

void ParticleObject::OnRegisterSceneNode() { SceneObject::OnRegisterSceneNode(); }

void ParticleObject::OnAnimate(u32 timeMs) { SceneObject::OnAnimate(timeMs); }

const core::aabbox3d<f32>& ParticleObject::getBoundingBox() const
{
    static const core::aabbox3d<f32> unit(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    return m_particleSystemNode ? m_particleSystemNode->getBoundingBox() : unit;
}

void ParticleObject::setVisible(bool visible) { SceneObject::setVisible(visible); }

video::SMaterial& ParticleObject::getMaterial(u32 i)
{
    static video::SMaterial identity;
    return m_particleSystemNode ? m_particleSystemNode->getMaterial(i) : identity;
}

u32 ParticleObject::getMaterialCount() const { return m_particleSystemNode ? m_particleSystemNode->getMaterialCount() : 1; }

scene::ISceneNode* ParticleObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return SceneObject::clone(newParent, newManager);
}

void ParticleObject::setUVRect(f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    if (m_particleSystemNode)
        m_particleSystemNode->setUVRect(uMin, vMin, uMax, vMax);
}

void ParticleObject::buildParticleSystem() {}
void ParticleObject::applyPendingSettings() { m_settingsPending = false; }
void ParticleObject::updateMeshEmitterSource() {}
void ParticleObject::updateDuration() {}
void ParticleObject::restartParticles() { m_currentTimer = 0.0f; }
void ParticleObject::prewarm() {}
void ParticleObject::enablePhysicsParticles() {}

scene::ISceneNode* createParticleObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ParticleObject(parent, manager, -1, SOT_PARTICLE);
}

void registerParticleTypes() { registerSceneObjectClass(SOT_PARTICLE, &createParticleObject); }
