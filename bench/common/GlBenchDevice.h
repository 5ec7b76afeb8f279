#pragma once

// The window the drawing benchmarks measure: OpenGL at 1280x720 (Mesa under Xvfb here), the
// game's device, DDS textures and the scene-object and animator factories, as the game has them.

#include "animators/AnimatorFactory.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "scene/SceneObjectFactory.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

// Null when no OpenGL device can be made; the caller drops the device.
inline irr::IrrlichtDevice* openGlBenchDevice()
{
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_OPENGL;
    p.WindowSize = {1280, 720};
    p.LoggingLevel = irr::ELL_ERROR;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    if (!device)
        return nullptr;
    setGameDevice(device);
    registerDdsImageLoader(device->getVideoDriver());
    irr::scene::ISceneManager* smgr = device->getSceneManager();
    (new SceneObjectFactory(smgr))->drop();
    (new AnimatorFactory(smgr, true))->drop();
    return device;
}
