#pragma once
// A level as the Game sets one up for the player: a null device with the game's scene objects,
// a level manager with a save slot in the test's folder, and player 0's action map read from
// the game's input bindings. Players are made by the factory's function, as a level makes them.
#include "common/ProcessScope.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelTestSupport.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <memory>

namespace test {

class PlayerFixture : public LevelFixture
{
protected:
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};
    static constexpr int kSaveCategory = 1;      // the save slot's "Save" category
    static constexpr int kInventoryCategory = 4; // and its "Inventory"

    void SetUp() override
    {
        LevelFixture::SetUp();
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
        makeLevels(true);
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        runState().setPlayer(nullptr, 0);
        playerServices() = PlayerServices();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        LevelFixture::TearDown();
    }

    // A player under the root as the factory makes it; the scene holds it.
    PlayerObject* makePlayer(irr::scene::ISceneNode* parent = nullptr)
    {
        irr::scene::ISceneNode* node = createPlayerObject(parent ? parent : smgr()->getRootSceneNode(), smgr());
        node->drop();
        return static_cast<PlayerObject*>(node);
    }

    int saveInt(const char* key)
    {
        SaveAttributeName name(key);
        return m_saves->getIntAttribute(kSaveCategory, name);
    }
    void setSaveInt(const char* key, int value)
    {
        SaveAttributeName name(key);
        m_saves->setIntAttribute(kSaveCategory, name, value);
    }

    std::unique_ptr<InputManager> m_input;
};

} // namespace test
