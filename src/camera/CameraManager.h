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

    int getPlayerIndex() const { return playerIndex; }
    int getVerticalFov() const { return verticalFov; }
    int getCameraShake() const { return cameraShake; }

protected:
    int playerIndex;
    int verticalFov = 60;
    int cameraShake = 1;
};
