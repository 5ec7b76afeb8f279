#include "core/DeviceAccess.h"

#include <atomic>

namespace {
std::atomic<irr::IrrlichtDevice*> gameDevice{nullptr};
}

void setGameDevice(irr::IrrlichtDevice* device) { gameDevice = device; }

irr::IrrlichtDevice* getGameDevice() { return gameDevice.load(); }
