#pragma once
// The whole game on a null-driver device that always has focus, started in a temporary settings
// folder and brought into one level until player 0 has linked its prefab: the world the
// game-level benchmarks measure in.

#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

class NullDeviceFactory : public ManagerFactory
{
public:
    int createDevice(DeviceCreationContext& context) override
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.LoggingLevel = irr::ELL_NONE;
        context.device = irr::createDeviceEx(p);
        if (!context.device)
            return -1;
        context.device->setEventReceiver(context.eventReceiver);
        context.screenSize.set(1280, 720);
        return 0;
    }
    bool isWindowFocused(irr::IrrlichtDevice*) override { return true; }
    bool isWindowActive(irr::IrrlichtDevice*) override { return true; }
    bool isWindowMinimized(irr::IrrlichtDevice*) override { return false; }
};

// Starts the game in a fresh settings folder made from the mkdtemp template and enters the
// level; player 0 once it has linked, null when the game or the level did not come up.
inline PlayerObject* openHeadlessLevel(const char* level, std::string& folderTemplate)
{
    if (!mkdtemp(folderTemplate.data()))
        return nullptr;
    setSettingsFolderOverride(folderTemplate);
    std::ofstream(folderTemplate + "/Config.xml")
        << "<?xml version=\"1.0\"?>\n<Game>\n<bool name=\"System_Initialized\" value=\"true\" />\n"
           "<string name=\"System_BuildDate\" value=\""
        << Game::getBuildDate().c_str()
        << "\" />\n<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
           "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n</Game>\n";
    game.setManagerFactory(std::make_unique<NullDeviceFactory>());
    noVrFlag = true;
    if (game.init() != 0)
        return nullptr;
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    LevelManager* levels = game.getLevelManager();
    if (levels->getLoadingScreen()->queueLevelChange(nullptr, level, true, false) != 0)
        return nullptr;
    // Bounded: a level that never settles ends the set-up, not the run.
    for (int i = 0; i < 20000; ++i) {
        game.update();
        PlayerObject* player = runState().getPlayer(0);
        if (levels->getLevelPath() == level && !levels->isLoading() && !levels->isLevelChangePending() && player
            && player->hasLinkedPrefab())
            return player;
    }
    return nullptr;
}

// Shuts the game down and removes the settings folder.
inline void closeHeadlessLevel(const std::string& folder)
{
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

} // namespace bench
