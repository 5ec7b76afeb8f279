// The cameras' services: whether the game holds the look input, the level's info object and
// the fade of the physics objects between a camera and the player.
#include "app/Game.h"
#include "camera/CameraServices.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"

void Game::connectCameraServices()
{
    // The dialogue answers "none" while it has no screen; the free camera is a developer tool.
    CameraServices& cameras = cameraServices();
    // The players of the run; the first-person look slows by the player's scope factor and
    // turns toward the speaker of a conversation, faster by the player's focus weight.
    cameras.getPlayer = [](int index) -> SceneObject* {
        return index < 0 ? nullptr : runState().getPlayer(static_cast<irr::u32>(index));
    };
    cameras.getPlayerFocusValue = [](int index) {
        PlayerObject* player = index < 0 ? nullptr : runState().getPlayer(static_cast<irr::u32>(index));
        return player ? player->getDialogueFocusWeight() : 0.0f;
    };
    cameras.getDialogueFocusPoint = [this](irr::core::vector3df& point) {
        DialogueScreenInterface* dialogue = m_screenManager ? m_screenManager->getDialogue() : nullptr;
        return dialogue && dialogue->getCameraFocusPoint(point);
    };
    cameras.getPlayerLookMultiplier = [](int index) {
        PlayerObject* player = index < 0 ? nullptr : runState().getPlayer(static_cast<irr::u32>(index));
        return player ? player->getScopeFactor() : 1.0f;
    };
    cameras.isGameBlocked = [this] { return isGameBlocked(); };
    cameras.isCutscenePlaying = [this] { return m_screenManager && m_screenManager->isCutscenePlaying(); };
    cameras.isLevelChanging = [this] { return isChangingLevel(); };
    cameras.isDeveloperOverlayOn = [] { return runState().developerOverlay; };
    cameras.isDebugDrawOn = [] { return editorGeometryVisible; };
    cameras.effectHandler = m_effectHandler.get();
    // Previews outside run mode look from the level's info object.
    cameras.getLevelInfoPosition = [](irr::core::vector3df& position) {
        LevelInfo* info = LevelInfo::getCurrent();
        if (!info)
            return false;
        position = info->getAbsolutePosition();
        return true;
    };
    // Physics objects between the camera and the player fade; other objects never do.
    cameras.getCameraFadeTarget = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        return physics ? physics->getCameraFadeTarget() : 1.0f;
    };
    cameras.setCameraFadeTarget = [](SceneObject* object, float target) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(object))
            physics->setCameraFadeTarget(target);
    };
    cameras.isClipObject = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        return physics && physics->isClipObject();
    };
    cameras.isClipTransparent = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        return physics && physics->isClipTransparent();
    };
}
