// The HUD library's screens: the dialogue screen, the HUD and the objective panel the screen
// manager makes, what those screens ask of the Game (whether it is held, whether the level
// changes, the players, the fade, the managers), what the screen manager's stickers and
// loading frames ask, and what the triggers and the platform show on the HUD.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "core/Event.h"
#include "core/RunState.h"
#include "core/platform/EpicPlatform.h"
#include "core/platform/Platform.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIImage.h"
#include "gui/GUINotification.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "hud/ObjectivePanel.h"
#include "hud/dialogue/GUIDialogue.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelLoadProgress.h"
#include "levels/LevelManager.h"
#include "levels/SaveEvents.h"
#include "levels/SaveManager.h"
#include "render/ShaderManager.h"
#include "triggers/TriggerServices.h"

#include <memory>

namespace {

// The save manager's save start reaches the screen manager's save sticker through this.
std::unique_ptr<OwnerLinkList> s_saveLinks;

// A save could not be written: the player is told at the top centre, clear of the level's own
// hints at the right, for a while; the log names the file and the reason.
constexpr const char* kSaveFailedNotification = "SaveFailed";
constexpr float kSaveFailedSeconds = 8.0f;

void showSaveFailure()
{
    ScreenManager* screens = ScreenManager::getInstance();
    GUINotification* notification = screens ? screens->findNotification(kSaveFailedNotification) : nullptr;
    if (!notification)
        return;
    notification->setAlignment(1, 0, 1, 0);
    notification->setName(kSaveFailedNotification);
    screens->showNotification(notification, kSaveFailedSeconds);
}

// The quests' look at the HUD: whatever HUD is up now, so that a HUD made again by the screen
// manager (or gone) never leaves the quests a stale pointer.
class CurrentHudQuests : public QuestHud
{
public:
    void showQuestStateChange(const Quest& quest) override
    {
        if (GUIHud::instance)
            GUIHud::instance->showQuestStateChange(quest);
    }
    void buildQuestRequirements(const Quest* quest, int slot) override
    {
        if (GUIHud::instance)
            GUIHud::instance->buildQuestRequirements(quest, slot);
    }
    void layoutQuestWidgets() override
    {
        if (GUIHud::instance)
            GUIHud::instance->layoutQuestWidgets();
    }
    void refreshQuestWidgets() override
    {
        if (GUIHud::instance)
            GUIHud::instance->refreshQuestWidgets();
    }
};

CurrentHudQuests s_currentHudQuests;

} // namespace

void connectHudWiring(Game& game)
{
    HudServices& hud = hudServices();
    hud.isGameBlocked = [&game] { return game.isGameBlocked(); };
    hud.isChangingLevel = [&game] { return game.isChangingLevel(); };
    hud.getPlayer = [&game](int index) -> SceneObject* {
        return index < 0 ? nullptr : game.getPlayer(static_cast<irr::u32>(index));
    };
    hud.isFadeVisible = [&game] { return game.isFadeVisible(); };
    hud.isFullyFaded = [&game] { return game.isFullyFaded(); };
    hud.arePlayerControlsLocked = [&game] { return game.arePlayerControlsLocked(); };
    hud.isMenuCoveringGame = [&game] { return game.isMenuCoveringGame(); };
    hud.getCamera = [&game](int index) -> CameraManager* {
        return index < 0 ? nullptr : game.getCamera(static_cast<irr::u32>(index));
    };
    hud.getLevelManager = [&game] { return game.getLevelManager(); };
    hud.getQuestManager = [&game] { return game.getQuestManager(); };
    hud.getSaveManager = [&game] { return game.getSaveManager(); };
    hud.getJournalMode = [] { return JournalScreen::instance ? JournalScreen::instance->getMode() : 0; };
    // Nothing asks for a video-mode change yet: the title card never waits for one.
    hud.isVideoModeChangePending = [] { return false; };
    hud.setGameHold = [&game](bool held) { game.setHudMenuOpen(held); };
    hud.isDebugTimeScaleActive = [&game] { return game.isDebugTimeScaleActive(); };
    hud.getEffectHandler = [&game] { return game.getEffectHandler(); };
    hud.getSceneManager = [&game] { return game.getSceneManager(); };
    hud.getFullscreenMode = [&game] { return game.getFullscreenMode(); };
    hud.isQuitting = [&game] { return game.isQuitRequested(); };

    // Change UI's "Display Text" shows on the HUD.
    triggerServices().showDisplayText = [](const wchar_t* text) {
        if (GUIHud::instance)
            GUIHud::instance->showDisplayText(text ? text : L"");
    };
    // The images' built-in shader materials (the capture card's doodles draw through one).
    GUIImage::setShaderMaterialSource([&game](irr::s32 index) -> irr::s32 {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? static_cast<irr::s32>(shaders->getShaderMaterial(index)) : -1;
    });
    // Change Inventory's additions show the capture card.
    triggerServices().showCaptureCard = [](const irr::c8* item, irr::s32 change, irr::s32 count) {
        if (GUIHud::instance)
            GUIHud::instance->showCaptureCard(item, change, count);
    };
    // The online platform's achievement popup waits for a HUD to show it.
    if (auto* online = dynamic_cast<EpicPlatform*>(game.getPlatform()))
        online->setAchievementPopup([](const irr::core::stringw& displayName) {
            if (!GUIHud::instance)
                return false;
            GUIHud::instance->showAchievementPopup(displayName.c_str());
            return true;
        });

    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    ScreenServices& services = screens->getServices();
    services.canDrawLoadingFrames = [&game] {
        // A platform with its own load ticker draws the frames itself.
        Platform* platform = game.getPlatform();
        return !platform || (platform->drawsLoadingFrames() && !platform->usesLoadingTicker());
    };
    services.isSavingCheckpoint = [&game] {
        const LevelManager* levels = game.getLevelManager();
        return levels && levels->isSavingCheckpoint();
    };
    // Progress shows only while a level loads with a known object count.
    services.loadProgress = [&game](float& progress) {
        const LevelManager* levels = game.getLevelManager();
        const LevelLoadProgress* record = levels ? levels->getLevelLoadProgress() : nullptr;
        if (!levels || !levels->isLoading() || !record || record->expectedCount <= 0)
            return false;
        progress = levels->getLoadProgress();
        return true;
    };
    services.isInitializing = [&game] { return game.isInitializing(); };
    services.frameDelta = [] { return runState().getDeltaTime(); };
    // Every save that starts shows the save sticker.
    s_saveLinks = std::make_unique<OwnerLinkList>();
    // A save that failed says so on the screen; the log names the file and the reason.
    if (SaveManager* saves = game.getSaveManager())
        saves->beforeSave.addHandler(Callback<>(screens, &ScreenManager::startSaveSticker), s_saveLinks.get());
    saveFailedEvent().addHandler(Callback<>(&showSaveFailure), s_saveLinks.get());

    // The GUI root holds the screen; the screen manager grabs it beside, so the creation
    // reference goes here.
    services.createDialogueScreen = [](irr::gui::IGUIEnvironment* environment,
                                       irr::gui::IGUIElement* parent) -> DialogueScreenInterface* {
        auto* dialogue = new GUIDialogue(environment, parent);
        dialogue->drop();
        return dialogue;
    };
    // Once a HUD exists the quests' news and rows reach it.
    services.createHud = [&game](irr::gui::IGUIEnvironment* environment,
                                 irr::gui::IGUIElement* parent) -> HudScreenInterface* {
        auto* hud = new GUIHud(environment, parent, 0);
        hud->drop();
        if (QuestManager* quests = game.getQuestManager())
            quests->services().hud = &s_currentHudQuests;
        return hud;
    };
    // The journal opens at the page the player asked for (a definition path), once.
    services.createJournal = [](irr::gui::IGUIEnvironment* environment, int mode) -> JournalScreenInterface* {
        ScreenManager* manager = ScreenManager::getInstance();
        if (manager && !manager->getJournalPageText().empty()) {
            JournalScreen::openDefinitionPath = manager->getJournalPageText().c_str();
            manager->setJournalPageText("");
        }
        return new JournalScreen(environment, mode);
    };
    services.findJournal = []() -> JournalScreenInterface* { return JournalScreen::instance; };
    services.createObjectivePanel = [](irr::gui::IGUIEnvironment* environment,
                                       irr::gui::IGUIElement* parent) -> irr::gui::IGUIElement* {
        auto* panel = new ObjectivePanel(environment, parent);
        panel->drop();
        return panel;
    };
}

void disconnectHudWiring()
{
    s_saveLinks.reset();
    hudServices() = HudServices();
    triggerServices().showDisplayText = nullptr;
    triggerServices().showCaptureCard = nullptr;
    GUIImage::setShaderMaterialSource(nullptr);
}
