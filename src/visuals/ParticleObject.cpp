#include "visuals/ParticleObject.h"

#include "content/texture/TextureAnimation.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/NodeExtensions.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/UserLevelPaths.h"
#include "visuals/ParticleAffectors.h"
#include "visuals/ParticleCallbackAffector.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleNodeEmitter.h"
#include "visuals/ParticleSystemNode.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using namespace irr;

bool ParticleObject::readingBaseAttributes = false;

namespace {

// The uber shader's flag word for a transparent billboard.
constexpr u32 kLitParticleFlags = 0x10001;
// "ParticleShader" among the built-in shaders: alpha blended, additive.
constexpr int kParticleShaderAlpha = 2;
constexpr int kParticleShaderAdditive = 3;
// The scene depth that soft particles fade against.
const std::string kDepthTarget = "depthRTT";
// Below this a vector component counts as zero.
constexpr f32 kZeroComponent = 0.000001f;
// A prewarm never runs more than this many milliseconds of the effect: very long lives would
// otherwise stall the frame that shows the object for seconds.
constexpr u32 kMaxPrewarmSpanMs = 120000;

bool hasNonZeroComponent(const core::vector3df& v)
{
    return std::abs(v.X) > kZeroComponent || std::abs(v.Y) > kZeroComponent || std::abs(v.Z) > kZeroComponent;
}

// "ParticleShader" for the blend type; -1 while it is not made.
int particleShaderMaterial(ShaderManager* shaders, s32 blendType)
{
    if (!shaders)
        return -1;
    return shaders->getShaderMaterial(blendType == PBT_ADDITIVE ? kParticleShaderAdditive : kParticleShaderAlpha);
}

} // namespace

// ---- life ------------------------------------------------------------------------------------

ParticleObject::ParticleObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId), m_settings(std::make_unique<ParticleSettings>())
{
    setAutomaticCulling(scene::EAC_OFF);
}

ParticleObject::~ParticleObject()
{
    // The callback affectors read the settings record through a pointer; every node below
    // (a replaced one may still wait in the deletion queue) lets them go before the record does.
    for (scene::ISceneNode* child : Children)
        if (static_cast<u32>(child->getType()) == ParticleSystemNode::kTypeId)
            static_cast<ParticleSystemNode*>(child)->removeAllAffectors();
    m_particleSystemNode = nullptr;
    m_emitter = nullptr;
}

// ---- engine node operations ------------------------------------------------------------------

void ParticleObject::OnRegisterSceneNode()
{
    // Hidden objects still draw: hiding only stops emission, and the live particles fade out.
    if (!m_renderEnabled)
        return;
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void ParticleObject::OnAnimate(u32 timeMs)
{
    // The render pipeline's scene draw animates again; this frame's tick has run already.
    if (runState().renderOnlyPass)
        return;
    if (m_settingsPending)
        applyPendingSettings();
    if ((m_durationTimer != 0.0f || m_settings->burstSpawn) && m_currentTimer >= 0.0f)
        m_currentTimer += runState().getDeltaTime();
    updateDuration();

    if (m_particleSystemNode) {
        updateMaterials();
        m_particleSystemNode->setVisible(true);
        m_particleSystemNode->setDebugDataVisible(runState().runtimeActive ? 0 : DebugDataVisible);
        ParticleSettings& s = *m_settings;
        if (s.attractionAffector && s.attractPointId.isSet())
            if (SceneObject* target = resolveReference(s.attractPointId, 0))
                static_cast<ParticleAttractionAffector*>(s.attractionAffector)
                    ->setPointOfAttraction(target->getAbsolutePosition());
        if (s.pivotRotationAffector && s.pivotRotationObjectId.isSet())
            if (SceneObject* target = resolveReference(s.pivotRotationObjectId, 0))
                static_cast<ParticlePivotRotationAffector*>(s.pivotRotationAffector)
                    ->setPivotPoint(target->getAbsolutePosition());
    }

    // The tick runs between the physics fetch and the next step, while the bodies hold still;
    // the children's animation may emit already.
    if (auto* nodes = m_particleSystemNode ? dynamic_cast<ParticleNodePointEmitter*>(m_particleSystemNode->getEmitter())
                                           : nullptr)
        nodes->snapshotBodies();
    SceneObject::OnAnimate(timeMs);

    ParticleEmitter* emitter = m_particleSystemNode ? m_particleSystemNode->getEmitter() : nullptr;
    if (!emitter)
        return;
    // A spline turns its own points; every other emitter gets the turned direction.
    auto* spline = m_emitterType == PET_SPLINE ? dynamic_cast<ParticleNodePointEmitter*>(emitter) : nullptr;
    if (spline) {
        spline->setTransformDirection(m_settings->transformDirection);
    } else if (m_settings->transformDirection) {
        core::vector3df direction = m_settings->startDirection * 0.001f;
        AbsoluteTransformation.rotateVect(direction);
        emitter->setDirection(direction);
    }
}

void ParticleObject::updateMaterials()
{
    EffectHandler* effects = objectEffectHandler();
    ShaderManager* shaders = effects ? effects->getShaderManager() : nullptr;
    video::ITexture* depth = effects ? effects->getTarget(kDepthTarget) : nullptr;
    const int particleShader = particleShaderMaterial(shaders, m_blendType);
    const u32 count = m_particleSystemNode->getMaterialCount();
    for (u32 i = 0; i < count; ++i) {
        video::SMaterial& m = m_particleSystemNode->getMaterial(i);
        if (m.Lighting) {
            if (shaders)
                m.MaterialType = shaders->getMaterialType(kLitParticleFlags, 0, true);
        } else if (particleShader >= 0) {
            m.MaterialType = static_cast<video::E_MATERIAL_TYPE>(particleShader);
        }
        m.BlendOperation = video::EBO_ADD;
        m.MaterialTypeParam2 = m_settings->depthFade;
        m.TextureLayer[2].Texture = depth;
        m.TextureLayer[2].TextureWrapU = video::ETC_CLAMP;
        m.TextureLayer[2].TextureWrapV = video::ETC_CLAMP;
    }
}

const core::aabbox3d<f32>& ParticleObject::getBoundingBox() const
{
    static const core::aabbox3d<f32> unit(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    return m_particleSystemNode ? m_particleSystemNode->getBoundingBox() : unit;
}

void ParticleObject::setVisibleFlag(bool visible)
{
    if (visible == IsVisible)
        return;
    IsVisible = visible;
    for (scene::ISceneNode* child : Children)
        if (NodeExtensions* ext = nodeExtensions(child))
            ext->setParentVisible(visible && m_parentVisible);
}

void ParticleObject::setVisible(bool visible)
{
    if (readingBaseAttributes) {
        setVisibleFlag(visible);
        return;
    }
    if (!m_particleSystemNode)
        return;
    ParticleEmitter* emitter = m_particleSystemNode->getEmitter();
    if (!visible) {
        // The flag stays: the live particles go on moving and drawing until they die.
        if (emitter) {
            emitter->setMinParticlesPerSecond(0);
            emitter->setMaxParticlesPerSecond(0);
        }
        return;
    }
    if (!emitter) {
        m_desiredVisible = true;
        setVisibleFlag(true);
        return;
    }
    if (emitter->getMaxParticlesPerSecond() != 0)
        return; // already emitting: no restart, no second prewarm
    m_desiredVisible = true;
    m_currentTimer = 0.0f;
    updateAbsolutePositionTree(this);
    updateMeshEmitterSource();
    if (!IsVisible)
        restartParticles();
    const ParticleSettings& s = *m_settings;
    emitter->setMaxParticlesPerSecond(s.maxParticlesPerSecond);
    emitter->setMinParticlesPerSecond(std::min(s.minParticlesPerSecond, s.maxParticlesPerSecond));
    if (s.prewarm)
        prewarm();
    setVisibleFlag(true);
}

video::SMaterial& ParticleObject::getMaterial(u32 i)
{
    static video::SMaterial identity;
    return m_particleSystemNode ? m_particleSystemNode->getMaterial(i) : identity;
}

u32 ParticleObject::getMaterialCount() const
{
    return m_particleSystemNode ? m_particleSystemNode->getMaterialCount() : 1;
}

scene::ISceneNode* ParticleObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](ParticleObject& copy) {
        // The node child cloned to nothing: the copy builds its own here.
        copy.m_emitterType = m_emitterType;
        *copy.m_settings = *m_settings;
        // The copy makes its own animation and affectors; these belong to this object's node.
        copy.m_settings->textureAnimation.reset();
        copy.m_settings->attractionAffector = nullptr;
        copy.m_settings->pivotRotationAffector = nullptr;
        copy.m_blendType = m_blendType;
        copy.m_durationTimer = m_durationTimer;
        copy.m_emitterObjectIdsText = m_emitterObjectIdsText;
        copy.m_requiredTagsText = m_requiredTagsText;
        copy.buildParticleSystem();
        if (copy.m_particleSystemNode && m_particleSystemNode && copy.m_particleSystemNode->getMaterialCount() > 0
            && m_particleSystemNode->getMaterialCount() > 0)
            copy.m_particleSystemNode->getMaterial(0) = m_particleSystemNode->getMaterial(0);
        copy.setVisible(copy.IsVisible);
    });
}

// ---- own operations --------------------------------------------------------------------------

void ParticleObject::setUVRect(f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    if (m_particleSystemNode)
        m_particleSystemNode->setUVRect(uMin, vMin, uMax, vMax);
}

void ParticleObject::onNodeEmitterDropped()
{
    m_emitter = nullptr;
    m_settings->attractionAffector = nullptr;
    m_settings->pivotRotationAffector = nullptr;
}

void ParticleObject::disposeNode()
{
    if (!m_particleSystemNode)
        return;
    if (SceneManager)
        SceneManager->addToDeletionQueue(m_particleSystemNode);
    else
        m_particleSystemNode->remove();
    m_particleSystemNode = nullptr;
    m_emitter = nullptr;
    m_settings->attractionAffector = nullptr;
    m_settings->pivotRotationAffector = nullptr;
}

ParticleEmitter* ParticleObject::makeEmitter()
{
    const ParticleSettings& s = *m_settings;
    const ParticleEmission emission = particleEmissionFrom(s);
    switch (m_emitterType) {
    case PET_POINT: return new ParticlePointEmitter(emission);
    case PET_RING: return new ParticleRingEmitter(s.center, s.radius, s.ringThickness, emission);
    case PET_BOX: return new ParticleBoxEmitter(core::aabbox3df(-s.box, s.box), emission);
    case PET_CYLINDER:
        return new ParticleCylinderEmitter(s.center, s.radius, s.normal, s.length, s.outlineOnly, emission);
    case PET_SPHERE: return new ParticleSphereEmitter(s.center, s.radius, emission);
    case PET_MESH:
    case PET_ANIMATED_MESH: {
        scene::IMesh* mesh = nullptr;
        if (!s.meshFilePath.empty() && SceneManager) {
            const core::stringc label = getSceneNodeLabel(this, true);
            // A refused path is logged by the check; the emitter then has no mesh.
            if (isAllowedLevelPath(s.meshFilePath.c_str(), label.c_str(), "MeshFilePath"))
                mesh = SceneManager->getMesh(s.meshFilePath.c_str());
        }
        return new ParticleMeshEmitter(mesh, s.useNormalDirection, s.normalDirectionModifier, s.meshBufferIndex,
                                       s.everyMeshVertex, emission);
    }
    case PET_NODE:
    case PET_SPLINE: {
        auto* emitter = new ParticleNodePointEmitter(s.boxScale, s.boxBotScale, s.boxTopScale, emission);
        emitter->setEmitterObjectIds(m_emitterObjectIdsText.c_str());
        emitter->setRequiredTags(m_requiredTagsText.c_str());
        emitter->setOwner(this);
        emitter->setSplineMode(m_emitterType == PET_SPLINE);
        emitter->setSpacingDistance(s.radius);
        emitter->setFaceNormal(s.face == PF_NORMAL);
        emitter->setOffset(s.offset);
        emitter->setGlobal(s.globalParticles);
        emitter->setAddNodeVelocity(s.addNodeVelocity);
        return emitter;
    }
    default: return nullptr;
    }
}

void ParticleObject::buildParticleSystem()
{
    if (!m_particleSystemNode) {
        m_particleSystemNode = new ParticleSystemNode(this, SceneManager, -1);
        video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
        io::IFileSystem* files = SceneManager ? SceneManager->getFileSystem() : nullptr;
        // The placeholder is optional content: without the file the node draws untextured.
        video::ITexture* texture =
            driver && files && files->existFile(DefaultTexture) ? driver->getTexture(DefaultTexture) : nullptr;
        for (u32 i = 0; i < m_particleSystemNode->getMaterialCount(); ++i) {
            video::SMaterial& m = m_particleSystemNode->getMaterial(i);
            m.Lighting = false;
            m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
            m.ZWriteEnable = false;
            m.setTexture(0, texture);
        }
        m_particleSystemNode->setIsDebugObject(true);
        m_particleSystemNode->setName("ParticleNode");
        m_particleSystemNode->drop(); // this object holds it as a child
    }
    ParticleSystemNode* node = m_particleSystemNode;
    ParticleSettings& s = *m_settings;

    m_emitter = makeEmitter();
    node->setEmitter(m_emitter);
    if (m_emitter) {
        m_emitter->drop(); // the node holds it
        if (m_emitterType == PET_POINT)
            static_cast<ParticlePointEmitter*>(m_emitter)->setParticlesPerDistance(s.particlesPerDistance.X,
                                                                                   s.particlesPerDistance.Y);
    }
    applyStartRotation();

    // No culling: the box is in node space only for some kinds of system (node-sourced ones keep
    // world positions and local ones are drawn at the node's translation alone), so the engine's
    // transformed box would hide particles that are on screen.
    node->setAutomaticCulling(scene::EAC_OFF);
    node->setParticlesAreGlobal(s.globalParticles);
    node->removeAllAffectors();
    s.pivotRotationAffector = nullptr;
    s.attractionAffector = nullptr;
    addAffectors();
    if (s.scaleVelocityBySize != 0.0f)
        node->setVelocitySizeScale(s.scaleVelocityBySize);

    if (!s.animFilePath.empty()) {
        s.textureAnimation.reset();
        const core::stringc label = getSceneNodeLabel(this, true);
        if (isAllowedLevelPath(s.animFilePath.c_str(), label.c_str(), "AnimFilePath")) {
            auto animation = std::make_unique<TextureAnimation>();
            animation->loadCached(s.animFilePath.c_str());
            if (s.framesPerSecond != 0.0f)
                animation->setFrameTime(1.0f / s.framesPerSecond);
            animation->setReversed(false);
            animation->setLooping(s.loop);
            s.textureAnimation = std::move(animation);
        }
    }
    m_settingsPending = true;
}

void ParticleObject::addAffectors()
{
    ParticleSystemNode* node = m_particleSystemNode;
    ParticleSettings& s = *m_settings;
    // Each affector is handed to the node, which holds it; the creation reference goes.
    auto add = [node](ParticleAffector* affector) {
        node->addAffector(affector);
        affector->drop();
        return affector;
    };
    // The behaviours read the record on every call, so live edits act without a rebuild. The
    // record outlives the affectors: the destructor empties the node's list first.
    ParticleSettings* settings = m_settings.get();
    auto addCallback = [&add](ParticleAffectorFunction function) {
        auto* affector = new ParticleCallbackAffector();
        affector->setFunction(std::move(function));
        add(affector);
        return affector;
    };

    if (hasNonZeroComponent(s.gravity) && s.gravityFullEffectMs != 0)
        add(new ParticleGravityAffector(s.gravity, s.gravityFullEffectMs));
    node->setParticleSize(s.maxStartSize);
    node->setIgnoreCameraY(s.ignoreCameraY);

    if (s.scaleType == PSCT_SIZE_OVER_TIME) {
        add(new ParticleScaleAffector(s.maxEndSize));
    } else if (s.scaleType == PSCT_START_END_SCALE) {
        addCallback([settings](ParticleCallbackAffector&, u32 now, Particle* particles, u32 count) {
            affectStartEndScale(*settings, now, particles, count);
        });
    } else if (s.scaleInEaseTime != 0 || s.scaleOutEaseTime != 0) {
        addCallback([settings](ParticleCallbackAffector&, u32 now, Particle* particles, u32 count) {
            affectScaleEasing(*settings, now, particles, count);
        });
    }
    if (hasNonZeroComponent(s.pivotRotationSpeed))
        s.pivotRotationAffector = add(new ParticlePivotRotationAffector(s.pivotRotationSpeed, s.pivotRotationPosition));
    if (s.hasAttractPoint)
        s.attractionAffector =
            add(new ParticleAttractionAffector(s.attractPoint, s.attractSpeed, true, true, true, true));
    if (s.fadeInTime != 0 || s.fadeOutTime != 0)
        add(new ParticleColorFadeAffector(s.fadeInTime, s.fadeOutTime, m_blendType == PBT_ADDITIVE));
    if (s.directionNoise != 0.0f)
        addCallback([settings](ParticleCallbackAffector& affector, u32 now, Particle* particles, u32 count) {
            affectDirectionNoise(*settings, affector, runState().getDeltaTime(), now, particles, count);
        });
    if (s.sineAmplitude != 0.0f) {
        ParticleCallbackAffector* sine =
            addCallback([settings](ParticleCallbackAffector& affector, u32 now, Particle* particles, u32 count) {
                affectSineWave(*settings, affector, now, particles, count);
            });
        const u32 now = particleDeviceTime();
        sine->setStepTime(now);
        sine->setNoiseTime(now);
    }
    if (s.rotateToVelocity) {
        const s32 emitterType = m_emitterType;
        scene::ISceneManager* manager = SceneManager;
        addCallback([settings, emitterType, manager](ParticleCallbackAffector&, u32, Particle* particles, u32 count) {
            core::matrix4 view;
            if (scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr)
                view = camera->getViewMatrix();
            affectRotateToVelocity(*settings, emitterType, view, particles, count);
        });
    }
    if (s.scaleVelocityEaseTime != 0)
        addCallback([settings](ParticleCallbackAffector&, u32 now, Particle* particles, u32 count) {
            affectVelocityEasing(*settings, now, particles, count);
        });
    if (s.rotationSpeed != 0.0f)
        add(new ParticleRotationAffector(s.rotationSpeed));
}

void ParticleObject::applyPendingSettings()
{
    if (m_particleSystemNode) {
        updateMeshEmitterSource();
        EffectHandler* effects = objectEffectHandler();
        const int particleShader = particleShaderMaterial(effects ? effects->getShaderManager() : nullptr, m_blendType);
        if (particleShader >= 0)
            for (u32 i = 0; i < m_particleSystemNode->getMaterialCount(); ++i)
                m_particleSystemNode->getMaterial(i).MaterialType = static_cast<video::E_MATERIAL_TYPE>(particleShader);
        if (m_particleSystemNode->getMaterialCount() > 0)
            m_particleSystemNode->getMaterial(0).ZWriteEnable = false;
        if (m_settings->prewarm && (m_desiredVisible || IsVisible))
            prewarm();
    }
    m_settingsPending = false;
}

void ParticleObject::updateMeshEmitterSource()
{
    if (m_emitterType != PET_ANIMATED_MESH || !m_particleSystemNode || !m_settings->meshObjectId.isSet())
        return;
    ParticleEmitter* emitter = m_particleSystemNode->getEmitter();
    if (!emitter || emitter->getType() != ParticleEmitter::Mesh)
        return;
    SceneObject* source = resolveReference(m_settings->meshObjectId, SOT_PHYSICS);
    if (!source)
        return; // tried again at the next show or build
    scene::ISceneNode* meshNode = static_cast<PhysicsObject*>(source)->getMeshNode();
    if (!meshNode)
        return;
    scene::IMesh* mesh = nullptr;
    if (meshNode->getType() == scene::ESNT_ANIMATED_MESH)
        mesh = static_cast<scene::IAnimatedMeshSceneNode*>(meshNode)->getMesh(); // the current, skinned mesh
    else if (meshNode->getType() == scene::ESNT_MESH)
        mesh = static_cast<scene::IMeshSceneNode*>(meshNode)->getMesh();
    if (!mesh)
        return;
    auto* meshEmitter = static_cast<ParticleMeshEmitter*>(emitter);
    meshEmitter->setMesh(mesh);
    meshEmitter->setOffset(meshNode->getPosition());
}

void ParticleObject::updateDuration()
{
    if (m_durationTimer <= 0.0f || m_currentTimer < m_durationTimer || !m_particleSystemNode)
        return;
    ParticleEmitter* emitter = m_particleSystemNode->getEmitter();
    if (runState().runtimeActive) {
        // The effect ends: no new particles, the live ones die out.
        if (emitter) {
            emitter->setMinParticlesPerSecond(0);
            emitter->setMaxParticlesPerSecond(0);
        }
        m_currentTimer = -1.0f;
        return;
    }
    // While a level is baked the effect loops, so that the editor keeps showing it. Whether it
    // was emitting is read before the hide zeroes the rates, or it would never come back.
    m_currentTimer = 0.0f;
    const bool emitting = emitter ? emitter->getMaxParticlesPerSecond() != 0 : true;
    setVisible(false);
    setVisible(emitting);
}

void ParticleObject::restartParticles()
{
    m_currentTimer = 0.0f;
    if (!m_particleSystemNode)
        return;
    // Emission then counts from t, so the time spent hidden makes no burst.
    const u32 t = particleDeviceTime() + 1;
    m_particleSystemNode->doParticleSystem(t);
    m_particleSystemNode->OnAnimate(t);
    m_particleSystemNode->clearParticles();
}

void ParticleObject::prewarm()
{
    if (!m_particleSystemNode)
        return;
    const u32 now = particleDeviceTime();
    const u32 span = std::min(m_settings->maxLifeTime, kMaxPrewarmSpanMs);
    const u32 start = now > span ? now - span : 0;
    updateAbsolutePositionTree(this);
    m_particleSystemNode->setLastEmitTime(start);
    const bool physics = m_particleSystemNode->usesPhysics() && runState().runtimeActive;
    // Counted in steps, so that no time near the timer's wrap can loop for ever.
    const u32 steps = (now - start + PrewarmStepMs - 1) / PrewarmStepMs;
    for (u32 i = 0; i < steps; ++i) {
        const u32 t = start + i * PrewarmStepMs;
        if (physics)
            m_particleSystemNode->doPhysicsParticleSystem(t);
        else
            m_particleSystemNode->doParticleSystem(t);
    }
}

void ParticleObject::enablePhysicsParticles()
{
    if (!m_particleSystemNode || !m_usePhysics)
        return;
    const f32 radius = m_collisionRadius > 0.0f ? m_collisionRadius : m_settings->maxStartSize.Height;
    m_particleSystemNode->createPhysicsParticles(radius, m_linearDamping, m_restitution, m_friction, m_mass,
                                                 m_viscosity, m_stiffness, m_isFluid);
}

scene::ISceneNode* createParticleObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ParticleObject(parent, manager, -1, SOT_PARTICLE);
}

void registerParticleTypes() { registerSceneObjectClass(SOT_PARTICLE, &createParticleObject); }
