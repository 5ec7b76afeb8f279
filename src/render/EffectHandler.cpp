#include "render/EffectHandler.h"

#include "core/RunState.h"

#include <IrrlichtDevice.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

EffectHandler::EffectHandler(irr::IrrlichtDevice* dev) : device(dev) {}

EffectHandler::~EffectHandler()
{
    for (int row = 0; row < OffscreenRows; ++row)
        setOffscreenOutput(row, nullptr);
}

void EffectHandler::createPostEffects() { postEffectsCreated = true; }

void EffectHandler::setPostEffectEnabled(int group, bool enabled)
{
    if (group >= 0 && group < PostEffectGroups)
        postEffectEnabled[group] = enabled;
}

void EffectHandler::setPostEffectNeedsDepth(int group)
{
    if (group >= 0 && group < PostEffectGroups)
        postEffectDepth[group] = true;
}

bool EffectHandler::isPostEffectEnabled(int group) const
{
    return group >= 0 && group < PostEffectGroups && postEffectEnabled[group];
}

bool EffectHandler::postEffectNeedsDepth(int group) const
{
    return group >= 0 && group < PostEffectGroups && postEffectDepth[group];
}

void EffectHandler::renderOffscreenPass() {}

void EffectHandler::render()
{
    captureRequested = false;
    if (!device)
        return;
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    // The frame begins without clearing; the main pass clears the back buffer itself.
    driver->setRenderTarget(static_cast<irr::video::ITexture*>(nullptr), true, true,
                            irr::video::SColor(255, 24, 28, 36));
    irr::scene::ISceneManager* smgr = device->getSceneManager();
    if (smgr->getActiveCamera()) {
        smgr->drawAll();
        runState().viewRendered.fire();
    }
}

void EffectHandler::redrawLastFrame() {}

void EffectHandler::setOffscreenOutput(int row, irr::video::ITexture* texture)
{
    if (row < 0 || row >= OffscreenRows || offscreenOutputs[row] == texture)
        return;
    if (texture)
        texture->grab();
    if (offscreenOutputs[row])
        offscreenOutputs[row]->drop();
    offscreenOutputs[row] = texture;
}

irr::video::ITexture* EffectHandler::getOffscreenOutput(int row) const
{
    return row >= 0 && row < OffscreenRows ? offscreenOutputs[row] : nullptr;
}

void EffectHandler::onLevelUnloading() {}

void EffectHandler::onLevelLoading()
{
    // The effect cameras belong to the old scene; they are made again on demand.
    shadowCamera = weatherCamera = rippleCamera = nullptr;
}

void EffectHandler::onLevelUnloaded()
{
    screenshotTarget = nullptr;
    thumbnailTarget = nullptr;
    shadowCamera = weatherCamera = rippleCamera = nullptr;
    effectCamerasChanged.clear();
    renderListCounters[0] = renderListCounters[1] = 0;
    // Far away, so that the next placement always counts as a change.
    effectCameraPlacement.set(-10000.0f, -10000.0f, -10000.0f);
    postEffectExtra[0] = 0.4f;
    postEffectExtra[1] = 0.0f;
    effectCameraReplacePending = false;
    effectCameraReplaceValue = 0.0f;
}
