// The screens' services that look at the running level.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "gui/TimerSticker.h"
#include "levels/LevelManager.h"

#include <string>

void connectScreenWiring(Game& game)
{
    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    // The pause key asks which level runs (the credits cannot be paused).
    screens->getServices().currentLevelPath = [&game] {
        LevelManager* levels = game.getLevelManager();
        return levels ? std::string(levels->getLevelPath().c_str()) : std::string();
    };
    // Popups hum through player 0's UI sound.
    screens->getServices().setPlayerUiSound = [](bool playing) {
        if (PlayerObject* player = runState().getPlayer(0))
            player->setUiSoundPlaying(playing);
    };
    // Countdown stickers rumble player 0's pad and hear their second sound at player 0's
    // camera. Both look the player and the camera up when they run, so neither outlives them.
    timerStickerServices().rumble = [](float left, float right, float seconds) {
        if (PlayerObject* player = runState().getPlayer(0))
            player->rumble(left, right, seconds);
    };
    timerStickerServices().listener = [](irr::core::vector3df& position, irr::core::vector3df& forward) {
        CameraManager* cameras = CameraManager::forPlayer(0);
        CameraObject* camera = cameras ? cameras->getCurrentCameraObject() : nullptr;
        if (!camera)
            return false;
        position = camera->getAbsolutePosition();
        forward = cameras->getForward();
        return true;
    };
}
