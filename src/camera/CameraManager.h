#pragma once

#include <vector3d.h>

// The cameras of one player: the active camera, its shake and field of view.
class CameraManager
{
public:
    explicit CameraManager(int playerIndex);
    virtual ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // seconds: the scaled frame time; more than 1 s counts as one 60 Hz frame.
    virtual void update(float seconds);
    virtual void onLevelLoading();
    virtual void onLevelUnloading();
    virtual void onScreenPauseChanged(bool paused);
    // The active camera node's absolute position; unchanged without one.
    virtual void getPosition(irr::core::vector3df& out) const;

    int getPlayerIndex() const { return m_playerIndex; }
    int getVerticalFov() const { return m_verticalFov; }
    int getCameraShake() const { return m_cameraShake; }

protected:
    int m_playerIndex;
    int m_verticalFov = 60;
    int m_cameraShake = 1;
};
