// What the waypoints ask of the screens.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gui/ScreenManager.h"
#include "navigation/WaypointObject.h"

void connectNavigationWiring(Game& game)
{
    // Path lines hide with the interface.
    WaypointObject::setUiVisibleQuery([&game] {
        ScreenManager* screens = game.getScreenManager();
        return !screens || screens->isUIVisible();
    });
}
