#pragma once

// The level object of a particle effect ("ParticleObject", type 2020). It holds every setting
// of the effect and builds from them a ParticleSystemNode child with one emitter and a list of
// affectors, again on every attribute read. Visibility drives emission: hiding stops the
// emitter and lets the live particles die out; showing restarts it, optionally prewarmed. An
// optional duration ends emission by itself; physics particles, an attract point and a pivot
// point on other objects, and three linked systems (trail, death, post-render) are named here
// and used by the node.

#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"
#include "visuals/ParticleSettings.h"

#include <SMaterial.h>
#include <irrString.h>

#include <memory>

class ParticleEmitter;
class ParticleSystemNode;

class ParticleObject : public SceneObject
{
public:
    // Placeholder texture of a freshly built node.
    static constexpr const irr::c8* DefaultTexture = "Content/Models/Editor/Blue.dds";
    // Prewarm runs the node in steps of this many milliseconds.
    static constexpr irr::u32 PrewarmStepMs = 33;

    ParticleObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                   irr::s32 typeId = SOT_PARTICLE);
    ~ParticleObject() override;

    // ---- engine node operations (ParticleObject.cpp)
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    void setVisible(bool visible) override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override;
    irr::s32 getEditorState() const override { return getVisibleFlag() ? 0 : 1; }

    // ---- attributes (ParticleObjectAttributes.cpp)
    // Its 29 bound attributes come after the scene object's.
    SCENE_OBJECT_CLASS(SOT_PARTICLE);

    // The accessor-bound settings: each stores into the settings record, then updates a live
    // emitter (ParticleObjectAttributes.cpp).
    const irr::core::dimension2df& getMinStartSize() const { return m_settings->minStartSize; }
    void setMinStartSize(const irr::core::dimension2df& size);
    const irr::core::dimension2df& getMaxStartSize() const { return m_settings->maxStartSize; }
    void setMaxStartSize(const irr::core::dimension2df& size);
    const irr::core::vector3df& getStartDirection() const { return m_settings->startDirection; }
    void setStartDirection(const irr::core::vector3df& direction);
    // (minimum, maximum) per second; kept ordered.
    irr::core::dimension2du getParticlesPerSecond() const;
    void setParticlesPerSecond(const irr::core::dimension2du& rates);
    const irr::core::vector2df& getParticlesPerDistance() const { return m_settings->particlesPerDistance; }
    void setParticlesPerDistance(const irr::core::vector2df& perDistance);
    irr::video::SColor getMinStartColor() const { return m_settings->minStartColor; }
    void setMinStartColor(irr::video::SColor color);
    irr::video::SColor getMaxStartColor() const { return m_settings->maxStartColor; }
    void setMaxStartColor(irr::video::SColor color);
    irr::s32 getMinLifeTime() const { return static_cast<irr::s32>(m_settings->minLifeTime); }
    void setMinLifeTime(irr::s32 ms);
    irr::s32 getMaxLifeTime() const { return static_cast<irr::s32>(m_settings->maxLifeTime); }
    void setMaxLifeTime(irr::s32 ms);
    irr::s32 getMaxAngleDegrees() const { return m_settings->maxAngleDegrees; }
    void setMaxAngleDegrees(irr::s32 degrees);
    const irr::core::vector2df& getStartRotation() const { return m_settings->startRotation; }
    // Equal non-zero values (min, min) become (min, min + 1); the emitter gets the stored pair.
    void setStartRotation(const irr::core::vector2df& rotation);

    // Set only while deserializeAttributes runs the scene object's attribute read.
    static bool readingBaseAttributes;

    // ---- own operations (ParticleObject.cpp)
    ParticleSystemNode* getParticleSystemNode() const { return m_particleSystemNode; }
    const ObjectReference& getTrailParticleSystemId() const { return m_settings->trailParticleSystemId; }
    const ObjectReference& getDeathParticleSystemId() const { return m_settings->deathParticleSystemId; }
    const ObjectReference& getPostRenderParticleSystemId() const { return m_settings->postRenderParticleSystemId; }
    // The texture animator's frame rectangle; nothing without a node.
    void setUVRect(irr::f32 uMin, irr::f32 vMin, irr::f32 uMax, irr::f32 vMax);
    void buildParticleSystem();
    void applyPendingSettings();
    void updateMeshEmitterSource();
    void updateDuration();
    void restartParticles();
    void prewarm();
    // The node let its emitter and affectors go (a read of its own attributes): forget them.
    void onNodeEmitterDropped();

    // ---- what the node and the render read
    ParticleSettings& getSettings() { return *m_settings; }
    const ParticleSettings& getSettings() const { return *m_settings; }
    irr::s32 getEmitterType() const { return m_emitterType; }
    irr::s32 getBlendType() const { return m_blendType; }
    ParticleEmitter* getEmitter() const { return m_emitter; }
    irr::f32 getCurrentTimer() const { return m_currentTimer; }
    void setCurrentTimer(irr::f32 seconds) { m_currentTimer = seconds; }
    irr::f32 getDurationTimer() const { return m_durationTimer; }
    bool isStandalone() const { return m_standalone; }
    void setStandalone(bool standalone) { m_standalone = standalone; }
    bool isDesiredVisible() const { return m_desiredVisible; }
    bool isSettingsPending() const { return m_settingsPending; }
    bool getUsePhysics() const { return m_usePhysics; }
    const irr::core::stringc& getEmitterObjectIdsText() const { return m_emitterObjectIdsText; }
    const irr::core::stringc& getRequiredTagsText() const { return m_requiredTagsText; }

protected:
    // Hands "StartRotation" to the live emitter as its setter does (the build uses it too).
    void applyStartRotation();
    // Physics particles for the node, from the physics values (after every read).
    void enablePhysicsParticles();
    // Hands the node to the scene manager's deletion queue (the scene may be walking the
    // children right now) and forgets it with its emitter and the two stored affectors; the next
    // build makes a new node. Nothing without a node.
    void disposeNode();

    irr::video::SMaterial m_savedMaterial;
    bool m_hasSavedMaterial = false;
    irr::s32 m_emitterType = PET_POINT;
    irr::s32 m_blendType = PBT_ALPHA_BLEND;
    ParticleEmitter* m_emitter = nullptr;               // the node holds the reference
    ParticleSystemNode* m_particleSystemNode = nullptr; // a child: the scene graph owns it
    std::unique_ptr<ParticleSettings> m_settings;
    irr::f32 m_collisionRadius = -1.0f;
    irr::f32 m_linearDamping = 0.0f;
    irr::f32 m_restitution = 0.2f;
    irr::f32 m_friction = 0.05f;
    irr::f32 m_mass = 1.0f;
    irr::f32 m_viscosity = 60.0f;
    irr::f32 m_stiffness = 45.0f;
    bool m_isFluid = false;
    bool m_usePhysics = false;
    irr::core::stringc m_emitterObjectIdsText;
    irr::core::stringc m_requiredTagsText;
    irr::f32 m_durationTimer = 0.0f;
    irr::f32 m_currentTimer = 0.0f;
    bool m_settingsPending = true;
    bool m_desiredVisible = true;
    bool m_standalone = true;

private:
    // The scene object's visibility change: the flag and the children's parent visibility.
    void setVisibleFlag(bool visible);
    // The emitter for the emitter type, with the common settings; null for an unknown type.
    ParticleEmitter* makeEmitter();
    void addAffectors();
    // The per-frame material values: shader, blend operation, depth fade, scene depth layer.
    void updateMaterials();
};

irr::scene::ISceneNode* createParticleObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the class with the scene-object factory.
void registerParticleTypes();
