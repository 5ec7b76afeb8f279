// What the waypoints ask of the screens, the triggers and the level manager.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "navigation/WaypointObject.h"
#include "triggers/TriggerEventObject.h"

void connectNavigationWiring(Game& game)
{
    WaypointServices& services = waypointServices();
    // Path lines hide with the interface.
    services.isUIVisible = [&game] {
        ScreenManager* screens = game.getScreenManager();
        return !screens || screens->isUIVisible();
    };
    // Player 0's near-interaction flag: a resident within reach under the crosshair.
    services.isPlayerNearInteraction = [] {
        PlayerObject* player = getPlayerObject();
        return player && player->isNearResident();
    };
    // A reached waypoint fires the event objects under it, until a branch among them breaks.
    services.runEvents = [](SceneObject* group, TriggerEventInfo& event, const bool* stop) {
        if (group)
            runEventChildren(group, event, stop);
    };
    // Path lines are built once the level has settled for a few ticks; without a level
    // manager no level runs, so none is due.
    services.levelTicks = [&game]() -> irr::u32 {
        LevelManager* levels = game.getLevelManager();
        return levels ? static_cast<irr::u32>(levels->getTicksSinceLoad()) : 0u;
    };
}
