#pragma once

#include "render/EffectHandler.h"

#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

// A frame drawn through the effect handler into a 320 x 240 target, read back as an image
// (null when the driver makes no target). The caller drops it.
inline irr::video::IImage* drawEffectsFrame(irr::IrrlichtDevice* device, EffectHandler* effects)
{
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    irr::video::ITexture* target = driver->addRenderTargetTexture({320, 240}, "testFrame", irr::video::ECF_A8R8G8B8);
    if (!target)
        return nullptr;
    effects->setFrameTarget(target);
    driver->beginScene(false, false);
    effects->render();
    driver->endScene();
    effects->setFrameTarget(nullptr);
    irr::video::IImage* image = nullptr;
    if (void* pixels = target->lock(irr::video::ETLM_READ_ONLY)) {
        image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
        target->unlock();
    }
    driver->removeTexture(target);
    return image;
}
