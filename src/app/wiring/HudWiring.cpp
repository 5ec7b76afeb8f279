// The HUD library's screens: the dialogue screen the screen manager makes, and what those
// screens ask of the Game (whether it is held, whether the level changes, the players).
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "hud/ObjectivePanel.h"
#include "hud/dialogue/GUIDialogue.h"

void connectHudWiring(Game& game)
{
    HudServices& hud = hudServices();
    hud.isGameBlocked = [&game] { return game.isGameBlocked(); };
    hud.isChangingLevel = [&game] { return game.isChangingLevel(); };
    hud.getPlayer = [&game](int index) -> SceneObject* {
        return index < 0 ? nullptr : game.getPlayer(static_cast<irr::u32>(index));
    };

    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    // The GUI root holds the screen; the screen manager grabs it beside, so the creation
    // reference goes here.
    screens->getServices().createDialogueScreen = [](irr::gui::IGUIEnvironment* environment,
                                                     irr::gui::IGUIElement* parent) -> DialogueScreenInterface* {
        auto* dialogue = new GUIDialogue(environment, parent);
        dialogue->drop();
        return dialogue;
    };
    screens->getServices().createHud = [](irr::gui::IGUIEnvironment* environment,
                                          irr::gui::IGUIElement* parent) -> HudScreenInterface* {
        auto* hud = new GUIHud(environment, parent, 0);
        hud->drop();
        return hud;
    };
    screens->getServices().createObjectivePanel = [](irr::gui::IGUIEnvironment* environment,
                                                     irr::gui::IGUIElement* parent) -> irr::gui::IGUIElement* {
        auto* panel = new ObjectivePanel(environment, parent);
        panel->drop();
        return panel;
    };
}

void disconnectHudWiring() { hudServices() = HudServices(); }
