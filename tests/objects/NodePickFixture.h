#pragma once
// Boxes in a real physics scene, a camera looking down +Z from the origin and an input
// manager aiming at the centre of the screen: what the picker and its rays need.
#include "PhysicsBodyFixture.h"

#include "core/SettingsFolder.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "objects/NodePickObject.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <ICameraSceneNode.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <memory>

namespace objtest {

class NodePickFixture : public phystest::PhysicsBodyFixture
{
protected:
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        PhysicsBodyFixture::SetUp();
        setSettingsFolderOverride(tmp().file("Settings"));
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        device()->setEventReceiver(m_input.get());
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
        // Mouse look: the picker aims at the centre of the screen.
        m_input->getMouse()->requestCursor(true);
        const irr::core::dimension2du screen = driver()->getScreenSize();
        m_screen = irr::core::position2di(static_cast<int>(screen.Width), static_cast<int>(screen.Height));
        runState().screenWidth = m_screen.X;
        runState().screenHeight = m_screen.Y;
        m_camera = smgr()->addCameraSceneNode(nullptr, irr::core::vector3df(0, 0, 0), irr::core::vector3df(0, 0, 100));
        smgr()->setActiveCamera(m_camera);
        lookAt(irr::core::vector3df(0, 0, 100));
    }
    void TearDown() override
    {
        // The pickers let go of their joints and anchors while the scene still exists.
        smgr()->getRootSceneNode()->removeAll();
        InputManager::setInstance(nullptr);
        device()->setEventReceiver(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        setSettingsFolderOverride("");
        PhysicsBodyFixture::TearDown();
    }

    PhysicsObject* box(const irr::core::vector3df& at, const irr::core::vector3df& halfExtents,
                       const char* state = "Dynamic", bool pickable = true)
    {
        return load([&](irr::io::IAttributes* a) {
            a->addEnum("PhysicsState", state, physicsStateLiterals);
            a->addVector3d("BoxExtents", halfExtents);
            a->addVector3d("Position", at);
            a->addBool("IsPickable", pickable);
        });
    }

    NodePickObject* picker(bool allowGrab)
    {
        auto* p = new NodePickObject(smgr()->getRootSceneNode(), smgr(), -1);
        p->drop();
        p->setAllowPhysicalGrab(allowGrab);
        return p;
    }

    irr::s32 nodePickAction() { return m_input->getActionMap(0, 0)->findAction("Node Pick"); }

    // One game frame as the Game runs it: input, the frame's tick, the scene's animation, the
    // running tick, then the physics steps. nodePick holds the "Node Pick" action this frame.
    void frame(bool nodePick)
    {
        if (nodePick)
            m_input->getActionMap(0, 0)->markActionTriggered(nodePickAction());
        m_input->update(globalPhysicsStep);
        runState().tick.fire();
        smgr()->getRootSceneNode()->OnAnimate(0);
        runState().runningTick.fire();
        tick(1.0f);
        m_input->endFrame();
    }

    // Drawing the camera brings its view (and the rays through the screen) up to date.
    void lookAt(const irr::core::vector3df& target)
    {
        m_camera->setTarget(target);
        m_camera->updateAbsolutePosition();
        m_camera->render();
    }

    std::unique_ptr<InputManager> m_input;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
    irr::core::position2di m_screen;
};

} // namespace objtest
