#pragma once
// The game's real managers on a windowless (null-driver) device that always has focus.
#include "app/DeviceCreation.h"
#include "app/ManagerFactory.h"
#include "common/NullDeviceTest.h"

#include <IrrlichtDevice.h>

namespace test {

class WindowlessFactory : public ManagerFactory
{
public:
    int createDevice(DeviceCreationContext& context) override
    {
        context.device = createNullDevice();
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

} // namespace test
