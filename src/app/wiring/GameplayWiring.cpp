// What the player asks of the screens, the HUD and the decals above the gameplay. The dialogue
// screen answers for conversations and the HUD for the crosshair, the prompt and the counters;
// the feeding screens answer through the menus' FeedingServices; until the other parts exist
// each hook gives its "none" answer here, so the player runs the same whether or not a test
// fills them: no journal tab, no stored start camera; footprints go to the level's decal manager.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentServices.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "hud/journal/JournalScreen.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "scene/SceneObject.h"
#include "visuals/DecalManager.h"

#include <ITexture.h>
#include <IVideoDriver.h>

#include <string>

namespace {

// The crosshair's replacement image of the last path asked for: the player asks for the same
// one every frame while a target is in range, so the path is checked and loaded once.
struct CursorTargetCache
{
    std::string path;
    irr::video::ITexture* texture = nullptr;
    bool refused = false;
};

CursorTargetCache& cursorTargetCache()
{
    static CursorTargetCache cache;
    return cache;
}

// The texture of a path under the content-path policy: null for an empty path or a file that
// cannot be loaded; a refused path keeps the image the HUD holds (it answers the HUD's own).
irr::video::ITexture* cursorTargetTexture(irr::video::IVideoDriver* driver, const char* path)
{
    CursorTargetCache& cache = cursorTargetCache();
    if (!path || !*path)
        return nullptr;
    if (cache.path != path) {
        cache.path = path;
        cache.refused = !isAllowedContentPath(path, "Player", "CursorTarget");
        cache.texture = nullptr;
        if (!cache.refused && driver) {
            cache.texture = driver->findTexture(path);
            if (!cache.texture && fileExists(path))
                cache.texture = driver->getTexture(path);
        }
        if (!cache.refused && !cache.texture)
            logFormat("Warning: the crosshair image \"%s\" could not be loaded.", path);
    }
    if (cache.refused)
        return GUIHud::instance ? GUIHud::instance->getCursorTarget() : nullptr;
    return cache.texture;
}

} // namespace

void connectGameplayWiring(Game& game)
{
    PlayerServices& player = playerServices();
    // A conversation runs while it holds the player's controls; the dialogue is busy while it
    // shows a line or holds them.
    player.isConversationRunning = [] { return GUIDialogue::instance && GUIDialogue::instance->areControlsBlocked(); };
    player.isDialogueBusy = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        return screens && screens->isDialogueBusy();
    };
    player.hasFeedingScreen = [] {
        const FeedingServices& feeding = feedingServices();
        return feeding.isFeedingScreenOpen && feeding.isFeedingScreenOpen();
    };
    player.journalTabForDefinitionPath = [](const char* path) {
        return journalTabForDefinitionPath(irr::core::stringc(path ? path : ""));
    };
    // Footprints: white, no parent, no draw distance limit, unlit, on up-facing ground only.
    player.addDecal = [](const char* texture, const irr::core::vector3df& position, const irr::core::vector3df& normal,
                         const irr::core::vector3df& size, float rotation, float lifetime) {
        if (DecalManager* decals = decalManager())
            decals->addDecal(texture ? texture : "", position, 0xFFFFFFFF, size, normal, rotation, nullptr, lifetime,
                             0.0f, false, true);
    };
    player.getStartCamera = [&game](irr::core::vector3df& position, irr::core::vector3df& rotation) {
        const LevelManager* levels = game.getLevelManager();
        return levels && levels->getStartCamera(position, rotation);
    };

    // The HUD takes the crosshair, the prompt, the exit name, the pickup counter, the capture
    // card, the lure panel and the tool sounds; without a HUD each hook gives its "none" answer.
    cursorTargetCache() = CursorTargetCache();
    player.hasHud = [] { return GUIHud::instance != nullptr; };
    player.getHudCursorKind = [] { return GUIHud::instance ? static_cast<int>(GUIHud::instance->getCursorKind()) : 0; };
    player.getHudElement = []() -> irr::gui::IGUIElement* { return GUIHud::instance; };
    player.requestCursor = [](int kind) {
        if (GUIHud::instance)
            GUIHud::instance->requestCursor(kind);
    };
    player.setCursorTarget = [&game](const char* texturePath) {
        if (GUIHud::instance)
            GUIHud::instance->setCursorTarget(cursorTargetTexture(game.getVideoDriver(), texturePath));
    };
    player.getHudCursorProgress = [] { return GUIHud::instance ? GUIHud::instance->getCursorProgress() : 0.0f; };
    // Tool switching waits for the title card; without a HUD nothing is waited for.
    player.hasShownLevelTitle = [] { return !GUIHud::instance || GUIHud::instance->isToolInputAllowed(); };
    player.setInstruction = [](const wchar_t* name, int kind, bool normal) {
        if (GUIHud::instance)
            GUIHud::instance->setInstruction(name ? name : L"", kind, normal);
    };
    player.setPromptFlags = [](bool shown, bool allowed) {
        if (GUIHud::instance)
            GUIHud::instance->setInstructionActive(shown, allowed);
    };
    player.setCrosshairToolIcon = [](irr::video::ITexture* icon) {
        if (GUIHud::instance)
            GUIHud::instance->setCrosshairToolIcon(icon);
    };
    player.setPromptText = [](const wchar_t* text) {
        if (GUIHud::instance)
            GUIHud::instance->setPromptText(text ? text : L"");
    };
    player.showPickupCounter = [](irr::video::ITexture* icon, const wchar_t* text, irr::video::SColor color,
                                  int oldCount, int newCount, int maxCount) {
        if (GUIHud::instance)
            GUIHud::instance->showPickupCounter(icon, text ? text : L"", color.color, oldCount, newCount, maxCount);
    };
    player.showCaptureCard = [](const char* definitionPath, int change, int count) {
        if (GUIHud::instance && definitionPath)
            GUIHud::instance->showCaptureCard(definitionPath, change, count);
    };
    player.setLureCount = [](int count) {
        if (GUIHud::instance)
            GUIHud::instance->setLureCount(count);
    };
    player.setLureSlotIcon = [](irr::video::ITexture* icon, int index) {
        if (GUIHud::instance)
            GUIHud::instance->setLureSlotIcon(icon, index);
    };
    player.playToolSelectSound = [](int toolKind) {
        if (GUIHud::instance)
            GUIHud::instance->playToolSelectSound(toolKind);
    };
    // The dialogue's choice box.
    player.isDialogueChoiceOpen = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        const DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
        return dialogue && dialogue->isChoiceBoxOpen();
    };
    player.isDeveloperPanelOpen = [&game] {
        const LevelManager* levels = game.getLevelManager();
        const DeveloperTools* tools = levels ? levels->getDeveloperTools() : nullptr;
        return tools && tools->isPanelOpen();
    };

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
    // A busy dialogue hides the residents' quest stickers.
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
    cursorTargetCache() = CursorTargetCache();
}
