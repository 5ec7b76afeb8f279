#include "menus/FeedingScreen.h"

#include "camera/CameraObject.h"
#include "objects/BillboardObject.h"

#include <algorithm>

// G fills this file: the feeding camera, background, lights and the staged render.

void FeedingScreen::buildShadowCircle() {}
void FeedingScreen::loadBackground() {}
void FeedingScreen::buildStage() {}
void FeedingScreen::setResidentFacing(bool facing) { (void)facing; }
irr::video::ITexture* FeedingScreen::findBackgroundTexture(const char* area) const
{
    (void)area;
    return nullptr;
}
void FeedingScreen::renderStagedScene() {}
void FeedingScreen::drawBackground(irr::video::ITexture* texture, const irr::core::recti& rectangle)
{
    (void)texture;
    (void)rectangle;
}
void FeedingScreen::updateLighting() {}
void FeedingScreen::moveCameraToFeeding() {}
void FeedingScreen::enterLimbView() {}
void FeedingScreen::returnToFeeding() {}
void FeedingScreen::slideFoodAway() {}
void FeedingScreen::slideFoodBack() {}
void FeedingScreen::restoreStage() {}
void FeedingScreen::finishStage() {}
void FeedingScreen::releaseScene() {}
float FeedingScreen::getTransitionAlpha() const { return 1.0f; }
float FeedingScreen::cameraDistanceForAspect(float aspect)
{
    const float s = std::clamp((aspect - 1.25f) / 0.5278f, 0.0f, 1.0f);
    return 22.0f - 6.0f * s;
}
irr::core::rectf FeedingScreen::backgroundTexCoords(float width, float height)
{
    (void)width;
    (void)height;
    return irr::core::rectf(0.0f, 0.0f, 1.0f, 1.0f);
}
CameraObject* FeedingScreen::getFeedingCamera() const { return static_cast<CameraObject*>(m_feedingCamera.get()); }
BillboardObject* FeedingScreen::getShadowCircle() const
{
    return static_cast<BillboardObject*>(m_shadowCircle.get());
}
SceneObject* FeedingScreen::getLightCopy(size_t index) const
{
    return index < m_lightCopies.size() ? m_lightCopies[index].get() : nullptr;
}
