#include "render/EffectHandler.h"

#include "core/RunState.h"

#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

EffectHandler::EffectHandler(irr::IrrlichtDevice* dev) : m_device(dev) {}

EffectHandler::~EffectHandler()
{
    for (int row = 0; row < OffscreenRows; ++row)
        setOffscreenOutput(row, nullptr);
}

void EffectHandler::createPostEffects() { m_postEffectsCreated = true; }

void EffectHandler::setPostEffectEnabled(int group, bool enabled)
{
    if (group >= 0 && group < PostEffectGroups)
        m_postEffectEnabled[group] = enabled;
}

void EffectHandler::setPostEffectNeedsDepth(int group)
{
    if (group >= 0 && group < PostEffectGroups)
        m_postEffectDepth[group] = true;
}

bool EffectHandler::isPostEffectEnabled(int group) const
{
    return group >= 0 && group < PostEffectGroups && m_postEffectEnabled[group];
}

bool EffectHandler::postEffectNeedsDepth(int group) const
{
    return group >= 0 && group < PostEffectGroups && m_postEffectDepth[group];
}

void EffectHandler::renderOffscreenPass() {}

void EffectHandler::render()
{
    m_captureRequested = false;
    if (!m_device)
        return;
    irr::video::IVideoDriver* driver = m_device->getVideoDriver();
    // The frame begins without clearing; the main pass clears the back buffer itself.
    driver->setRenderTarget(static_cast<irr::video::ITexture*>(nullptr), true, true,
                            irr::video::SColor(255, 24, 28, 36));
    irr::scene::ISceneManager* smgr = m_device->getSceneManager();
    if (smgr->getActiveCamera()) {
        smgr->drawAll();
        runState().viewRendered.fire();
    }
}

void EffectHandler::redrawLastFrame() {}

void EffectHandler::setOffscreenOutput(int row, irr::video::ITexture* texture)
{
    if (row < 0 || row >= OffscreenRows || m_offscreenOutputs[row] == texture)
        return;
    if (texture)
        texture->grab();
    if (m_offscreenOutputs[row])
        m_offscreenOutputs[row]->drop();
    m_offscreenOutputs[row] = texture;
}

irr::video::ITexture* EffectHandler::getOffscreenOutput(int row) const
{
    return row >= 0 && row < OffscreenRows ? m_offscreenOutputs[row] : nullptr;
}

void EffectHandler::onLevelUnloading() {}

void EffectHandler::onLevelLoading()
{
    // The effect cameras belong to the old scene; they are made again on demand.
    m_shadowCamera = m_weatherCamera = m_rippleCamera = nullptr;
}

void EffectHandler::onLevelUnloaded()
{
    m_screenshotTarget = nullptr;
    m_thumbnailTarget = nullptr;
    m_shadowCamera = m_weatherCamera = m_rippleCamera = nullptr;
    effectCamerasChanged.clear();
    m_renderListCounters[0] = m_renderListCounters[1] = 0;
    // Far away, so that the next placement always counts as a change.
    m_effectCameraPlacement.set(-10000.0f, -10000.0f, -10000.0f);
    m_postEffectExtra[0] = 0.4f;
    m_postEffectExtra[1] = 0.0f;
    m_effectCameraReplacePending = false;
    m_effectCameraReplaceValue = 0.0f;
}
