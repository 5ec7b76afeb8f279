#include "camera/CameraManager.h"

#include "core/Settings.h"

CameraManager::CameraManager(int index) : playerIndex(index)
{
    if (Settings* settings = Settings::getInstance()) {
        verticalFov = settings->getInt("Graphics_vFOV");
        cameraShake = settings->getInt("Game_CameraShake");
    }
}

CameraManager::~CameraManager() = default;

void CameraManager::update(float) {}
void CameraManager::onLevelLoading() {}
void CameraManager::onLevelUnloading() {}
void CameraManager::onScreenPauseChanged(bool) {}
void CameraManager::getPosition(irr::core::vector3df&) const {}
