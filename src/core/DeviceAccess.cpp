/*
 * Holds the current device and an optional scene manager used in place of that device's own; only
 * the device pointer is atomic, because any thread may read it.
 */
#include "core/DeviceAccess.h"

#include <IrrlichtDevice.h>

#include <atomic>

namespace {
std::atomic<irr::IrrlichtDevice*> gameDevice{nullptr};
irr::IrrlichtDevice* sceneDevice = nullptr;
irr::scene::ISceneManager* gameSceneManager = nullptr;
} // namespace

void setGameDevice(irr::IrrlichtDevice* device) { gameDevice = device; }

irr::IrrlichtDevice* getGameDevice() { return gameDevice.load(); }

void setGameSceneManager(irr::IrrlichtDevice* device, irr::scene::ISceneManager* manager)
{
    // A null manager also clears the device, so no old pointer stays behind.
    sceneDevice = manager ? device : nullptr;
    gameSceneManager = manager;
}

irr::scene::ISceneManager* sceneManagerOf(irr::IrrlichtDevice* device)
{
    if (!device)
        return nullptr;
    if (gameSceneManager && device == sceneDevice)
        return gameSceneManager;
    return device->getSceneManager();
}
