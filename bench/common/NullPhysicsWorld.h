#pragma once
// A null-driver device with the scene object factory and a physics manager that has its types
// registered, in run mode: the world the scene-level benchmarks build their bodies in. The
// scene and physics services start empty; the destructor clears the scene and leaves run mode.

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <functional>
#include <memory>

namespace bench {

class NullPhysicsWorld
{
public:
    explicit NullPhysicsWorld(const irr::core::dimension2du& windowSize = irr::core::dimension2du(800, 600))
    {
        globalPhysicsStep = 1.0f / 60.0f;
        sceneServices() = SceneServices();
        physicsServices() = PhysicsServices();
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.WindowSize = windowSize;
        params.LoggingLevel = irr::ELL_ERROR;
        m_device = irr::createDeviceEx(params);
        (new SceneObjectFactory(m_device->getSceneManager()))->drop();
        setGameDevice(m_device);
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->init();
        registerPhysicsTypes(m_physics.get());
        runState().runtimeActive = true;
    }
    ~NullPhysicsWorld()
    {
        smgr()->clear();
        runState().runtimeActive = false;
        sceneServices() = SceneServices();
        physicsServices() = PhysicsServices();
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        setGameDevice(nullptr);
        m_device->drop();
    }
    NullPhysicsWorld(const NullPhysicsWorld&) = delete;
    NullPhysicsWorld& operator=(const NullPhysicsWorld&) = delete;

    irr::IrrlichtDevice* device() const { return m_device; }
    irr::scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    PhysicsManager& physics() const { return *m_physics; }

    // A physics object under the parent (the root when null) read from the attributes fill writes.
    PhysicsObject* addPhysicsObject(irr::scene::ISceneNode* parent,
                                    const std::function<void(irr::io::IAttributes*)>& fill) const
    {
        auto* object = new PhysicsObject(parent ? parent : smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        irr::io::IAttributes* a = m_device->getFileSystem()->createEmptyAttributes();
        fill(a);
        object->deserializeAttributes(a);
        a->drop();
        return object;
    }

private:
    irr::IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<PhysicsManager> m_physics;
};

} // namespace bench
