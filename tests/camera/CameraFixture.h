#pragma once

// A camera manager on a null-driver device with real input (keys posted as engine events),
// a frame clock the test steps, the level's "before load" already run, no physics (rays are
// the test's own) and players the test places as plain scene objects.

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "camera/ManualCameraObject.h"
#include "common/FrameClock.h"
#include "core/DeviceAccess.h"
#include "input/InputFixture.h"
#include "scene/SceneObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>

#include <memory>
#include <vector>

namespace camtest {

class CameraTest : public test::InputTest
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        InputTest::SetUp();
        InputManager::setInstance(m_input.get());
        setGameDevice(device());
        registerCameraTypes();
        cameraServices() = CameraServices();
        cameraServices().getPlayer = [this](int index) {
            return index >= 0 && index < static_cast<int>(m_players.size()) ? m_players[index] : nullptr;
        };
        m_manager = std::make_unique<CameraManager>(0);
        m_manager->setRayCaster([this](const irr::core::vector3df& from, const irr::core::vector3df& to,
                                       irr::core::vector3df& hit) { return m_ray ? m_ray(from, to, hit) : false; });
        m_manager->onLevelLoading();
    }

    void TearDown() override
    {
        m_manager->onLevelUnloading();
        m_players.clear();
        smgr()->clear();
        m_manager.reset();
        cameraServices() = CameraServices();
        setGameDevice(nullptr);
        InputManager::setInstance(nullptr);
        InputTest::TearDown();
    }

    // A camera object under the parent (the root by default); the scene graph holds it.
    CameraObject* makeCamera(CameraMode mode, CameraTargetMode target, const irr::core::vector3df& position,
                             const irr::core::vector3df& rotation = {}, irr::scene::ISceneNode* parent = nullptr)
    {
        auto* camera = new CameraObject(parent ? parent : smgr()->getRootSceneNode(), smgr());
        camera->setModes(mode, target);
        camera->setPosition(position);
        camera->setRotation(rotation);
        camera->updateAbsolutePosition();
        camera->drop();
        return camera;
    }

    SceneObject* makeObject(const irr::core::vector3df& position, irr::scene::ISceneNode* parent = nullptr)
    {
        auto* object = new SceneObject(parent ? parent : smgr()->getRootSceneNode(), smgr());
        object->setPosition(position);
        object->updateAbsolutePosition();
        object->drop();
        return object;
    }

    SceneObject* addPlayer(const irr::core::vector3df& position)
    {
        SceneObject* player = makeObject(position);
        m_players.push_back(player);
        return player;
    }

    // One running tick: input, the scene's animation, the camera manager.
    void frame(float dt = kFrame)
    {
        m_clock.setFrameDelta(dt);
        beginTick(dt);
        m_time += static_cast<irr::u32>(dt * 1000.0f);
        smgr()->getRootSceneNode()->OnAnimate(m_time);
        m_manager->update(dt);
        endTick();
    }
    void frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }

    irr::scene::ICameraSceneNode* mainNode() const { return m_manager->getMainCameraNode(); }
    CameraObject* current() const { return m_manager->getCurrentCameraObject(); }
    ManualCameraObject* manual() const { return m_manager->getDefaultCamera(); }

    test::FrameClock m_clock;
    std::unique_ptr<CameraManager> m_manager;
    std::vector<SceneObject*> m_players;
    CameraManager::RayCaster m_ray;
    irr::u32 m_time = 1000;
};

// Degrees between two directions.
inline float angleBetween(irr::core::vector3df a, irr::core::vector3df b)
{
    a.normalize();
    b.normalize();
    const double dot = irr::core::clamp(static_cast<double>(a.dotProduct(b)), -1.0, 1.0);
    return static_cast<float>(std::acos(dot) * irr::core::RADTODEG64);
}

} // namespace camtest
