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

// One frame of an element's tree drawn on black into a render target of the given size (made
// on first use and kept in target), read back; the caller drops the image (null on failure).
inline irr::video::IImage* drawElementFrame(irr::video::IVideoDriver* driver, irr::video::ITexture*& target,
                                            irr::gui::IGUIElement* element, irr::u32 width, irr::u32 height)
{
    if (!target)
        target = driver->addRenderTargetTexture({width, height}, "HudGlTarget", irr::video::ECF_A8R8G8B8);
    driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    driver->setRenderTarget(target, true, true, irr::video::SColor(255, 0, 0, 0));
    element->draw();
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
    return driver->createImage(target, {0, 0}, {width, height});
}

// Each of red, green and blue within the tolerance.
inline bool nearColor(irr::video::SColor actual, irr::video::SColor expected, irr::u32 tolerance)
{
    const auto close = [tolerance](irr::u32 a, irr::u32 b) { return (a > b ? a - b : b - a) <= tolerance; };
    return close(actual.getRed(), expected.getRed()) && close(actual.getGreen(), expected.getGreen())
           && close(actual.getBlue(), expected.getBlue());
}

} // namespace test
