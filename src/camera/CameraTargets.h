/*
 * Declares the handlers that aim a camera, one for each way of choosing the point. They share the
 * CameraTargetHandler interface, and createCameraTargetHandler() picks one by mode. The
 * first-person handler holds the most state: countdown timers that idle below zero, and a look
 * direction kept in statics so that it outlives a switch between cameras.
 */
#pragma once

// Where a camera looks: straight ahead (Default), at the player (Player), at a referenced
// object (ObjectID), or along the player's own mouse-and-stick look (First Person).

#include "camera/CameraHandlers.h"

#include <irrTypes.h>
#include <vector2d.h>
#include <vector3d.h>

#include <memory>

// The fixed underlying type lets the enum be used here without its full definition.
enum CameraTargetMode : irr::s32;

class DefaultCameraTarget : public CameraTargetHandler
{
public:
    using CameraTargetHandler::CameraTargetHandler;
    void update(CameraObject* camera) override;
};

class PlayerCameraTarget : public CameraTargetHandler
{
public:
    using CameraTargetHandler::CameraTargetHandler;
    void update(CameraObject* camera) override;
};

class ObjectIdCameraTarget : public CameraTargetHandler
{
public:
    using CameraTargetHandler::CameraTargetHandler;
    // Forgets the tracked object but keeps the reference, so the next update() can resolve it
    // again.
    void reset() override { m_trackedObject.reset(); }
    void update(CameraObject* camera) override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;

private:
    // Takes the goal's height from player 0 in place of the object's.
    bool m_followPlayerBodyY = false;
};

class FirstPersonCameraTarget : public CameraTargetHandler
{
public:
    explicit FirstPersonCameraTarget(CameraObject* camera);
    void update(CameraObject* camera) override;
    void onActivated(const CameraTransition& request) override;
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;
    void syncToPlayer(SceneObject* player, float value) override;

    // The look direction every First Person camera continues from.
    static irr::core::vector3df& sharedLookDirection();
    // True until the next activation has taken its direction from the camera's own rotation.
    static bool& firstActivation();

    float getZoomBlend() const { return m_zoomBlend; }
    float getActivationFade() const { return m_activationFade; }
    float getFocusProgress() const { return m_focusProgress; }
    void setKeepLevel(bool keep) { m_keepLevel = keep; }

private:
    // The look input after fades, sensitivity and look pull.
    irr::core::vector2df lookInput(CameraObject* camera, bool current, float dt);
    void turnTowardsDialogue(CameraObject* camera, float dt);
    void updateZoom(CameraObject* camera, float dt);

    // Degrees kept clear of straight up: 270 + 20 = 290, a limit of 70 degrees upwards.
    float m_minPitchMargin = 20.0f;
    float m_maxPitch = 60.0f;
    // Scales the limits on the turn per update, not the input itself.
    float m_rotateSpeed = 1.0f;
    // Seconds of fade left; the matching FadeTime field is the full length.
    float m_activationFade = -1.0f;
    float m_activationFadeTime = 2.0f;
    float m_resumeFade = -1.0f;
    float m_resumeFadeTime = 0.5f;
    // Seconds left of the blend from m_syncDirection to the player's direction.
    float m_syncTransition = -1.0f;
    float m_zoomBlend = 0.0f;
    irr::u32 m_lastTime = 0;
    bool m_keepLevel = false;
    irr::core::vector3df m_syncDirection;
    irr::core::vector3df m_focusStartDirection;
    // Taken when a turn towards a dialogue starts; non-zero selects the faster curve.
    float m_focusPlayerValue = 0.0f;
    float m_focusProgress = 0.0f;
};

// The caller owns the handler, which is never null.
std::unique_ptr<CameraTargetHandler> createCameraTargetHandler(CameraTargetMode mode, CameraObject* camera);
