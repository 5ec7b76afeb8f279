#pragma once

// What the cameras ask of the game above them. The Game fills these at start-up; each one
// that is left empty answers "none", so the cameras run (and are tested) without players,
// dialogue, cutscenes or the developer overlay.

#include <vector3d.h>

#include <functional>

class EffectHandler;
class SceneObject;

struct CameraServices
{
    // The player object of an index, or null. Players count up from 0 without gaps.
    std::function<SceneObject*(int index)> getPlayer;
    // The player's dialogue focus value and look-speed multiplier (0 and 1 without a player).
    std::function<float(int index)> getPlayerFocusValue;
    std::function<float(int index)> getPlayerLookMultiplier;
    // The dialogue's camera focus point; false while no dialogue turns the camera.
    std::function<bool(irr::core::vector3df& point)> getDialogueFocusPoint;
    // A screen holds the game (menus, pause); the look input is then 0.
    std::function<bool()> isGameBlocked;
    std::function<bool()> isCutscenePlaying;
    std::function<bool()> isLevelChanging;
    // The developer overlay is on (the developer switch until the overlay exists).
    std::function<bool()> isDeveloperOverlayOn;
    // The level's info object position, for previews outside run mode; false without one.
    std::function<bool(irr::core::vector3df& position)> getLevelInfoPosition;
    // The debug-draw switch; the cameras draw their guide lines only while it is on.
    std::function<bool()> isDebugDrawOn;

    // The fade that the camera rays ask of physics objects in the way. Until the physics
    // objects carry these, an object never clips nor fades and its fade target stays 1.
    std::function<float(SceneObject* object)> getCameraFadeTarget;
    std::function<void(SceneObject* object, float target)> setCameraFadeTarget;
    std::function<bool(SceneObject* object)> isClipObject;
    std::function<bool(SceneObject* object)> isClipTransparent;

    // The frame's render pipeline (not owned): offscreen views and the pass state.
    EffectHandler* effectHandler = nullptr;
};

CameraServices& cameraServices();

// Helpers over the services: players.
SceneObject* cameraPlayer(int index);
int cameraPlayerCount();
bool cameraServiceTrue(const std::function<bool()>& query);
