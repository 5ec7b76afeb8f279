// What the characters ask of the input and of the developer tools (the developer overlay, as
// every developer key reads it).
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterServices.h"
#include "core/RunState.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <Keycodes.h>

void connectCharactersWiring(Game& game)
{
    CharacterServices& services = characterServices();
    // The walk input reads player 0's first action map.
    services.playerActionValue = [&game](irr::s32 action) {
        InputManager* input = game.getInputManager();
        InputActionMap* map = input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
        return map ? map->getActionValue(action) : 0.0f;
    };
    // The period key slows the characters' clock, for developers only (the overlay on).
    services.slowClockKeyHeld = [&game] {
        InputManager* input = game.getInputManager();
        return runState().developerOverlay && input && input->isKeyDown(irr::KEY_PERIOD);
    };
    // The player's states walk relative to player 0's current camera.
    services.playerCamera = [](irr::core::vector3df& flatForward, bool& firstPerson) {
        CameraManager* cameras = CameraManager::forPlayer(0);
        CameraObject* camera = cameras ? cameras->getCurrentCameraObject() : nullptr;
        if (!camera)
            return false;
        irr::core::vector3df forward = camera->getLookDirection();
        forward.Y = 0.0f;
        flatForward = forward.normalize();
        firstPerson = camera->getCameraTargetMode() == CTM_FIRST_PERSON;
        return true;
    };
    services.transitionRunning = [&game] { return game.isTransitioning(); };
}

void disconnectCharactersWiring() { characterServices() = CharacterServices(); }
