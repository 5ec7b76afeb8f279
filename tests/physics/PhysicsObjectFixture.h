/*
 * Brings up the physics manager with the global services physics objects look up, and builds
 * objects from attribute sets that a test fills. Setup starts the manager before handing it to the
 * object code, and teardown empties the scene before withdrawing the manager, so nodes leave while
 * it is still set. The helpers build on one another: dynamicBox goes through load, and animate
 * pairs each physics tick with a pass over the scene.
 */
#pragma once
// Physics objects in run mode over the real layer: objects are loaded from attribute sets
// as a level file gives them, under the scene root or under another object.
#include "PhysicsTestSupport.h"

#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <functional>
#include <vector>

namespace phystest {

class PhysicsObjectFixture : public PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start(threads());
        setObjectPhysicsManager(m_physics.get());
        registerPhysicsTypes(m_physics.get());
        PhysicsObject::installCollideHooks();
        runState().runtimeActive = true;
        // The lambda holds this fixture, so TearDown has to clear it before the registry goes
        // away.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        sceneServices().getLevelRegistry = nullptr;
        sceneServices().setPhysicsCollision = nullptr;
        sceneServices().releaseTempJoints = nullptr;
        sceneServices().getTempJointTags = nullptr;
        runState().runtimeActive = false;
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
        for (irr::io::IAttributes* a : m_attributes)
            a->drop();
        m_attributes.clear();
    }
    virtual int threads() const { return 0; }

    // An object under the parent (the root when null), read from the filled set.
    PhysicsObject* load(const std::function<void(irr::io::IAttributes*)>& fill,
                        irr::scene::ISceneNode* parent = nullptr)
    {
        auto* object = new PhysicsObject(parent ? parent : smgr()->getRootSceneNode(), smgr(), -1);
        // The parent keeps the remaining reference, so the returned pointer is good only while the
        // object stays in the scene.
        object->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        // Stored before it is filled, so TearDown drops it, and a test can reach the newest set
        // through m_attributes.back().
        m_attributes.push_back(a);
        fill(a);
        object->deserializeAttributes(a);
        return object;
    }
    PhysicsObject* dynamicBox(const irr::core::vector3df& at, irr::scene::ISceneNode* parent = nullptr,
                              const char* state = "Dynamic")
    {
        return load(
            [&](irr::io::IAttributes* a) {
                a->addEnum("PhysicsState", state, physicsStateLiterals);
                a->addVector3d("BoxExtents", irr::core::vector3df(1, 1, 1));
                a->addVector3d("Position", at);
                a->addBool("DisableGravity", true);
            },
            parent);
    }
    // Makes the objects' ids known level-wide.
    void registerIds() { m_registry.rebuildIds(smgr()->getRootSceneNode()); }
    void animate(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            // Physics steps first, so the animation pass sees that step's result.
            tick(1);
            smgr()->getRootSceneNode()->OnAnimate(0);
        }
    }

    std::vector<irr::io::IAttributes*> m_attributes;
    ObjectRegistry m_registry;
};

} // namespace phystest
