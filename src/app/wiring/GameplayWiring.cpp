// What the player asks of the screens, the HUD and the decals above the gameplay. Until those
// parts exist each hook gives its "none" answer here, so the player runs the same whether or
// not a test fills them: no HUD cursor or element, no conversation, no feeding screen, no
// journal tab, no stored start camera, and footprints that lay nothing.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/PlayerServices.h"

void connectGameplayWiring(Game& /*game*/)
{
    PlayerServices& player = playerServices();
    player.getHudCursorKind = [] { return 0; };
    player.getHudElement = []() -> irr::gui::IGUIElement* { return nullptr; };
    player.isConversationRunning = [] { return false; };
    player.isDialogueBusy = [] { return false; };
    player.hasFeedingScreen = [] { return false; };
    player.journalTabForDefinitionPath = [](const char*) { return -1; };
    player.addDecal = [](const char*, const irr::core::vector3df&, const irr::core::vector3df&,
                         const irr::core::vector3df&, float) {};
    player.getStartCamera = [](irr::core::vector3df&, irr::core::vector3df&) { return false; };
    player.hasHud = [] { return false; };
    player.requestCursor = [](int) {};
    player.setCursorTarget = [](const char*) {};
    player.showCaptureCard = [](const char*, int, int) {};
    player.showPickupCounter = [](irr::video::ITexture*, const wchar_t*, irr::video::SColor, int, int, int) {};
    player.setLureCount = [](int) {};
    player.setLureSlotIcon = [](irr::video::ITexture*, int) {};
    CreatureServices& creatures = creatureServices();
    creatures.isCaptured = [](SceneObject*) { return false; };
    creatures.isInNetRange = [](SceneObject*) { return false; };
    creatures.setCaptured = [](SceneObject*, bool) {};
}

void disconnectGameplayWiring()
{
    playerServices() = PlayerServices();
    creatureServices() = CreatureServices();
}
