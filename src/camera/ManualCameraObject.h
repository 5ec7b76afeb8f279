#pragma once

// The camera the player steers by hand: an orbit around a look point, turned and zoomed by
// the camera actions, damped, and pulled in front of whatever stands between it and the
// look point. Each camera manager makes one per level as its fallback, "OverrideManualCam";
// level files never hold one.

#include "camera/CameraObject.h"

class CameraManager;

class ManualCameraObject : public CameraObject
{
public:
    static constexpr float MinDistance = 3.0f;
    static constexpr float MaxDistance = 25.0f;
    static constexpr float MinPitch = 10.0f;
    static constexpr float MaxPitch = 45.0f;

    ManualCameraObject(CameraManager* manager, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* sceneManager,
                       irr::s32 id, irr::s32 typeId = SOT_MANUAL_CAMERA);

    void OnAnimate(irr::u32 timeMs) override;
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_MANUAL_CAMERA);
    }
    void onActivated(const CameraTransition& request) override;
    void snap(float speed) override;

    virtual float getRotateSpeed() const { return m_rotateSpeed; }
    virtual void setRotateSpeed(float speed) { m_rotateSpeed = speed; }
    virtual float getZoomSpeed() const { return m_zoomSpeed; }
    virtual void setZoomSpeed(float speed) { m_zoomSpeed = speed; }
    virtual float getDistance() const { return m_orbitDistance; }
    virtual void setDistance(float distance) { m_orbitDistance = distance; }

    void updateOrbit(float dt);
    float getYaw() const { return m_yaw; }
    float getPitch() const { return m_pitch; }
    bool isClipped() const { return m_clipped; }
    const irr::core::vector3df& getOrbitLookPoint() const { return m_lookPoint; }
    void setOrbitTarget(SceneObject* target) { m_orbitTarget.set(target); }

private:
    irr::core::vector3df computeLookPoint(float dt) const;

    CameraManager* m_manager; // outlives the level's scene
    SceneObjectHandle m_orbitTarget;
    bool m_clipped = false;
    irr::core::vector3df m_lookPoint;
    float m_clippedDistance = 0.0f;
    float m_zoomSpeed = 20.0f;
    float m_rotateSpeed = -150.0f;
    float m_orbitDistance = 12.0f;
    float m_yaw = 90.0f;
    float m_pitch = 25.0f;
};
