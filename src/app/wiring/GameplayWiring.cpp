// What the player asks of the screens, the HUD and the decals above the gameplay. The dialogue
// screen answers for conversations; until the other parts exist each hook gives its "none"
// answer here, so the player runs the same whether or not a test fills them: no HUD cursor or
// element, no feeding screen, no journal tab, no stored start camera, and footprints that lay
// nothing. The HUD's requests are kept in the HudRequestRecord, which stands in for the HUD
// until it exists.
#include "app/Game.h"
#include "app/wiring/HudRequestRecord.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentServices.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "hud/dialogue/GUIDialogue.h"
#include "scene/SceneObject.h"

#include <ITexture.h>

namespace {

const char* textureName(irr::video::ITexture* texture) { return texture ? texture->getName().getPath().c_str() : ""; }

} // namespace

void connectGameplayWiring(Game& game)
{
    PlayerServices& player = playerServices();
    player.getHudCursorKind = [] { return 0; };
    player.getHudElement = []() -> irr::gui::IGUIElement* { return nullptr; };
    // A conversation runs while it holds the player's controls; the dialogue is busy while it
    // shows a line or holds them.
    player.isConversationRunning = [] { return GUIDialogue::instance && GUIDialogue::instance->areControlsBlocked(); };
    player.isDialogueBusy = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        return screens && screens->isDialogueBusy();
    };
    player.hasFeedingScreen = [] { return false; };
    player.journalTabForDefinitionPath = [](const char*) { return -1; };
    player.addDecal = [](const char*, const irr::core::vector3df&, const irr::core::vector3df&,
                         const irr::core::vector3df&, float) {};
    player.getStartCamera = [](irr::core::vector3df&, irr::core::vector3df&) { return false; };

    HudRequestRecord& hud = hudRequestRecord();
    hud.clear();
    hud.frameLinks = std::make_unique<OwnerLinkList>();
    runState().tick.addHandler(Callback<>(&hud, &HudRequestRecord::beginFrame), hud.frameLinks.get());
    player.hasHud = [] { return runState().runtimeActive; };
    player.requestCursor = [](int kind) { hudRequestRecord().requestCursor(kind); };
    player.setCursorTarget = [](const char* texturePath) {
        hudRequestRecord().cursorTarget = texturePath ? texturePath : "";
    };
    player.showCaptureCard = [](const char* definitionPath, int change, int count) {
        HudRequestRecord& record = hudRequestRecord();
        record.lastCaptureCard.definitionPath = definitionPath ? definitionPath : "";
        record.lastCaptureCard.change = change;
        record.lastCaptureCard.count = count;
        ++record.captureCards;
    };
    player.showPickupCounter = [](irr::video::ITexture* icon, const wchar_t* text, irr::video::SColor color,
                                  int oldCount, int newCount, int maxCount) {
        HudRequestRecord& record = hudRequestRecord();
        HudRequestRecord::PickupCounter& counter = record.lastPickupCounter;
        counter.iconPath = textureName(icon);
        counter.text = text ? text : L"";
        counter.color = color.color;
        counter.oldCount = oldCount;
        counter.newCount = newCount;
        counter.maxCount = maxCount;
        ++record.pickupCounters;
    };
    player.setLureCount = [](int count) { hudRequestRecord().lureCount = count; };
    player.setLureSlotIcon = [](irr::video::ITexture* icon, int index) {
        hudRequestRecord().setLureSlotIcon(index, textureName(icon));
    };

    // The crosshair's hold does not fill and the title card counts as shown until the HUD
    // exists; the prompt, the tool icon, the exit name and the tool sounds are recorded.
    player.getHudCursorProgress = [] { return 0.0f; };
    player.hasShownLevelTitle = [] { return true; };
    player.setInstruction = [](const wchar_t* name, int kind, bool normal) {
        HudRequestRecord& record = hudRequestRecord();
        record.instructionName = name ? name : L"";
        record.instructionKind = kind;
        record.instructionNormal = normal;
    };
    player.setPromptFlags = [](bool shown, bool allowed) {
        hudRequestRecord().promptShown = shown;
        hudRequestRecord().promptAllowed = allowed;
    };
    player.setCrosshairToolIcon = [](irr::video::ITexture* icon) {
        hudRequestRecord().crosshairToolIcon = textureName(icon);
    };
    player.setPromptText = [](const wchar_t* text) { hudRequestRecord().promptText = text ? text : L""; };
    player.playToolSelectSound = [](int toolKind) {
        hudRequestRecord().lastToolSelectSound = toolKind;
        ++hudRequestRecord().toolSelectSounds;
    };
    // The dialogue's choice box; no developer panel exists yet.
    player.isDialogueChoiceOpen = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        const DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
        return dialogue && dialogue->isChoiceBoxOpen();
    };
    player.isDeveloperPanelOpen = [] { return false; };

    // The level's creatures answer for themselves; anything else is no creature.
    CreatureServices& creatures = creatureServices();
    creatures.isCaptured = [](SceneObject* creature) {
        const MunchkitsObject* c = asMunchkits(creature);
        return c && c->isCaptured();
    };
    creatures.isInNetRange = [](SceneObject* creature) {
        const MunchkitsObject* c = asMunchkits(creature);
        return c && c->isNetReachable();
    };
    creatures.setCaptured = [](SceneObject* creature, bool captured) {
        if (MunchkitsObject* c = asMunchkits(creature))
            c->setCaptured(captured);
    };
    creatures.getTimeOfCapture = [](SceneObject* creature) {
        const MunchkitsObject* c = asMunchkits(creature);
        return c ? static_cast<float>(c->getTimeOfCapture()) : 0.0f;
    };
    creatures.respawns = [](SceneObject* creature) {
        const MunchkitsObject* c = asMunchkits(creature);
        return c && c->hasRespawnTime();
    };
    creatures.isForceRespawn = [](SceneObject* creature) {
        const MunchkitsObject* c = asMunchkits(creature);
        return c && c->getForceRespawn();
    };
    creatures.forceRespawn = [](SceneObject* creature) {
        if (MunchkitsObject* c = asMunchkits(creature))
            c->setForceRespawn(true);
    };
    creatures.getDefinitionPath = [](SceneObject* creature) {
        return asMunchkits(creature) ? creature->getDefinitionPath() : irr::core::stringc();
    };

    // What the residents ask of the screens and the camera.
    ResidentServices& residents = residentServices();
    residents.isFeedingScreenOpen = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        return screens && screens->isFeedingScreenVisible();
    };
    // The feeding screens' experiment and leg-transform offers and the select-limbs screen
    // answer here once they exist; until then none is offered. A busy dialogue hides the
    // residents' quest stickers.
    residents.isExperimentAvailable = [] { return false; };
    residents.isLegTransformAvailable = [] { return false; };
    residents.isSelectLimbsLegMode = [] { return false; };
    residents.isDialogueShown = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        return screens && screens->isDialogueBusy();
    };
    residents.isStickerGateOpen = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        const CameraManager* camera = game.getCamera(0);
        return screens && screens->isUIVisible() && !screens->isScopeScreenVisible() && !game.isChangingLevel()
               && !game.isTransitioning() && !(camera && camera->isBlending());
    };
    residents.isWorldFrozenByScreen = [&game] { return !game.isWorldRunning(); };

    // The prompt's celebration check and the pinned quest's respawn check read the game's quests.
    player.getQuestManager = [&game] { return game.getQuestManager(); };
}

void disconnectGameplayWiring()
{
    playerServices() = PlayerServices();
    creatureServices() = CreatureServices();
    residentServices() = ResidentServices();
    HudRequestRecord& hud = hudRequestRecord();
    hud.frameLinks.reset();
    hud.clear();
}
