#pragma once

// An OpenGL device with the effect handler and shader manager the game draws through, for the
// suites that judge drawing by pixel statistics (run them under Xvfb). The device becomes the
// game device while the stage is open.

#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

struct GlShaderStage
{
    irr::IrrlichtDevice* device = nullptr;
    EffectHandler* effects = nullptr;
    ShaderManager* shaders = nullptr;

    // False without an OpenGL device.
    bool open(irr::u32 width = 320, irr::u32 height = 240)
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_OPENGL;
        p.WindowSize = {width, height};
        p.LoggingLevel = irr::ELL_ERROR;
        device = irr::createDeviceEx(p);
        if (!device)
            return false;
        setGameDevice(device);
        registerDdsImageLoader(device->getVideoDriver());
        effects = new EffectHandler(device);
        shaders = new ShaderManager();
        shaders->setEffectHandler(effects);
        shaders->init();
        return true;
    }
    void close()
    {
        delete shaders;
        delete effects;
        shaders = nullptr;
        effects = nullptr;
        setGameDevice(nullptr);
        if (device)
            device->drop();
        device = nullptr;
    }
};
