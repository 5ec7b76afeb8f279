#pragma once

// An OpenGL window of the given size for the screens' drawing tests (run under Xvfb): made the
// game's device, with the run state's screen size set to it. Null when no OpenGL device can be
// made; the caller skips then. closeHudGlDevice undoes it.

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/font/CGUITTFont.h"

#include <irrlicht.h>

namespace test {

inline irr::IrrlichtDevice* openHudGlDevice(irr::u32 width, irr::u32 height)
{
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_OPENGL;
    params.WindowSize = irr::core::dimension2du(width, height);
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    if (!device)
        return nullptr;
    setGameDevice(device);
    runState().screenWidth = static_cast<int>(width);
    runState().screenHeight = static_cast<int>(height);
    return device;
}

// Empties the GUI and the font caches, puts the run state's screen size back and closes the
// window; nothing without a device.
inline void closeHudGlDevice(irr::IrrlichtDevice* device)
{
    runState().screenWidth = 1280;
    runState().screenHeight = 720;
    if (!device)
        return;
    device->getGUIEnvironment()->clear();
    CGUITTFont::destroyFontCaches();
    setGameDevice(nullptr);
    device->closeDevice();
    device->run();
    device->drop();
}

} // namespace test
