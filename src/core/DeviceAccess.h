#pragma once

namespace irr {
class IrrlichtDevice;
}

// The Game's current engine device, for the services that reach it from anywhere (logging,
// settings). The Game sets it whenever its device changes, null while there is none; it is
// readable from any thread.
void setGameDevice(irr::IrrlichtDevice* device);
irr::IrrlichtDevice* getGameDevice();
