#pragma once

// A particle object on the null device with a node of its own, an emitter that hands out the
// records a test queues, and a level registry so that linked systems resolve by id.

#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/ParticleEmitters.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <ISceneManager.h>

#include <vector>

namespace particletest {

// Gives tests the owner's emitter and blend kinds and lets the owner know its node.
class TestParticleObject : public ParticleObject
{
public:
    TestParticleObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id)
        : ParticleObject(parent, manager, id)
    {}
    void setKinds(irr::s32 emitterType, irr::s32 blendType = PBT_ALPHA_BLEND)
    {
        m_emitterType = emitterType;
        m_blendType = blendType;
    }
    void adoptNode(ParticleSystemNode* node) { m_particleSystemNode = node; }
};

// Returns the queued records once, then nothing until more are queued.
class QueuedEmitter : public ParticleEmitterCore
{
public:
    QueuedEmitter() : ParticleEmitterCore(ParticleEmission{}) {}
    irr::s32 emit(irr::u32, irr::u32 timeSinceLastCall, Particle*& outArray) override
    {
        ++calls;
        lastInterval = timeSinceLastCall;
        m_out.swap(queued);
        queued.clear();
        outArray = m_out.empty() ? nullptr : m_out.data();
        return static_cast<irr::s32>(m_out.size());
    }
    Type getType() const override { return Point; }

    std::vector<Particle> queued;
    irr::u32 calls = 0;
    irr::u32 lastInterval = 0;

private:
    std::vector<Particle> m_out;
};

inline Particle record(const irr::core::vector3df& position, const irr::core::vector3df& velocity, irr::u32 startTime,
                       irr::u32 endTime)
{
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.startTime = startTime;
    p.endTime = endTime;
    p.size = p.startSize = irr::core::dimension2df(1.0f, 1.0f);
    p.color = p.startColor = irr::video::SColor(255, 255, 255, 255);
    return p;
}

class ParticleNodeTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        sceneServices() = SceneServices();
        sceneServices().getLevelRegistry = [this] { return &m_level; };
        m_level.setQuietMissingIds(true);
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        sceneServices() = SceneServices();
        m_level.clear();
        runState().runtimeActive = false;
        runState().engineTimer = nullptr;
        NullDeviceTest::TearDown();
    }

    // An object of the emitter kind with its node; both belong to the scene.
    struct System
    {
        TestParticleObject* object;
        ParticleSystemNode* node;
    };
    System makeSystem(irr::s32 id, irr::s32 emitterType = PET_POINT, irr::s32 blendType = PBT_ALPHA_BLEND)
    {
        auto* object = new TestParticleObject(smgr()->getRootSceneNode(), smgr(), id);
        object->drop();
        object->setKinds(emitterType, blendType);
        auto* node = new ParticleSystemNode(object, smgr());
        node->drop();
        object->adoptNode(node);
        m_level.rebuildIds(nullptr, smgr()->getRootSceneNode());
        return {object, node};
    }
    // A queued emitter held by the node.
    QueuedEmitter* giveQueuedEmitter(ParticleSystemNode* node)
    {
        auto* emitter = new QueuedEmitter;
        node->setEmitter(emitter);
        emitter->drop();
        return emitter;
    }
    ParticlePointEmitter* givePointEmitter(ParticleSystemNode* node, irr::u32 rate)
    {
        ParticleEmission e;
        e.minParticlesPerSecond = e.maxParticlesPerSecond = rate;
        e.direction.set(0.0f, 0.0f, 0.0f);
        auto* emitter = new ParticlePointEmitter(e);
        node->setEmitter(emitter);
        emitter->drop();
        return emitter;
    }

    ObjectRegistry m_level;
};

} // namespace particletest
