#pragma once

namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneManager;
} // namespace scene
} // namespace irr

// The Game's current engine device, for the services that reach it from anywhere (logging,
// settings). The Game sets it whenever its device changes, null while there is none; it is
// readable from any thread.
void setGameDevice(irr::IrrlichtDevice* device);
irr::IrrlichtDevice* getGameDevice();

// The scene manager the Game keeps device's scene in, in place of the device's own, which it
// leaves empty. The Game sets it with its device, and null with null when the device goes.
// Main thread only.
void setGameSceneManager(irr::IrrlichtDevice* device, irr::scene::ISceneManager* manager);

// The scene manager that holds device's scene: the Game's for the device it was set with, the device's
// own for any other device, null without a device. Main thread only.
irr::scene::ISceneManager* sceneManagerOf(irr::IrrlichtDevice* device);
