// (D) The developer tools' services and handlers.
#include "Wiring.h"
#include "app/Game.h"
#include "levels/LevelManager.h"

void connectDeveloperTools(Game& game)
{
    if (LevelManager* levels = game.getLevelManager())
        levels->enableDeveloperTools(game.isDeveloperMode());
    connectDeveloperCommandServices(game);
}
