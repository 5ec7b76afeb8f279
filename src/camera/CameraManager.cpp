#include "camera/CameraManager.h"

#include "core/Settings.h"

CameraManager::CameraManager(int index) : m_playerIndex(index)
{
    if (Settings* settings = Settings::getInstance()) {
        m_verticalFov = settings->getInt("Graphics_vFOV");
        m_cameraShake = settings->getInt("Game_CameraShake");
    }
}

CameraManager::~CameraManager() = default;

void CameraManager::update(float) {}
void CameraManager::onLevelLoading() {}
void CameraManager::onLevelUnloading() {}
void CameraManager::onScreenPauseChanged(bool) {}
void CameraManager::getPosition(irr::core::vector3df&) const {}
