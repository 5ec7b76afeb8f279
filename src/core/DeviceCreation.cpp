/*
 * Passes creation parameters on to Irrlicht and turns a configured driver number into a driver
 * type.
 */
#include "core/DeviceCreation.h"

#include <irrlicht.h>

irr::core::dimension2du desktopSize(0, 0);

irr::IrrlichtDevice* createEngineDevice(const irr::SIrrlichtCreationParameters& params)
{
    return irr::createDeviceEx(params);
}

irr::video::E_DRIVER_TYPE mapConfiguredDriver(int configuredType)
{
    // The null driver and the two software renderers pass through; any other number, even one that
    // matches no driver type, becomes EDT_OPENGL.
    switch (configuredType) {
    case irr::video::EDT_NULL: return irr::video::EDT_NULL;
    case irr::video::EDT_SOFTWARE: return irr::video::EDT_SOFTWARE;
    case irr::video::EDT_BURNINGSVIDEO: return irr::video::EDT_BURNINGSVIDEO;
    default: return irr::video::EDT_OPENGL;
    }
}

irr::SIrrlichtCreationParameters buildDeviceParameters(DeviceCreationContext&) { return {}; }
irr::IrrlichtDevice* createDeviceWithFallbacks(irr::SIrrlichtCreationParameters params, const DeviceCreator& create)
{
    // A creator that tests false gives null instead of being called.
    return create ? create(params) : nullptr;
}
int createGameDevice(DeviceCreationContext&) { return -1; }
irr::core::stringc locateContent(irr::IrrlichtDevice*) { return {}; }
