// The screens' services that look at the running level.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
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
}
