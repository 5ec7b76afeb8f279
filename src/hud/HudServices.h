#pragma once

// What the screens of the HUD library ask of the Game above them. The Game fills these at
// start-up and empties them at shutdown; each empty member answers the quiet default beside it.

#include <functional>

class SceneObject;

struct HudServices
{
    // A screen, the tool wheel or a menu holds the game; false while empty.
    std::function<bool()> isGameBlocked;
    // The cutscene bars play or a level change is queued; false while empty.
    std::function<bool()> isChangingLevel;
    // The player object of an index (0 is the local player); null while empty.
    std::function<SceneObject*(int index)> getPlayer;
};

HudServices& hudServices();
