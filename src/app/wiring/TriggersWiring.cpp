// What the triggers ask of the level: its class instances, its clock's event and the quests'
// stages; the screens' hint panels, the save's switch and the inventory.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "gameplay/QuestManager.h"
#include "gui/GUINotification.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "triggers/TriggerServices.h"

#include <vector>

void connectTriggersWiring(Game& game)
{
    // A trigger that acts in every class instance of a tag walks them in the level's order;
    // the walk is over a copy, so an action that spawns or removes an instance is safe.
    triggerServices().forEachClassObject = [&game](std::function<void(SceneObject*)> visit) {
        LevelManager* levels = game.getLevelManager();
        LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
        if (!registry || !visit)
            return;
        const std::vector<SceneObject*> classes = registry->getKindList(LevelObjectRegistry::ClassObjects);
        for (SceneObject* classObject : classes)
            visit(classObject);
    };

    // The surface test measures a character from its feet, not from its bounding box.
    triggerServices().getFootPoint = [](SceneObject* object, irr::core::vector3df& foot) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        if (!character)
            return false;
        foot = character->getFootPosition();
        return true;
    };

    // "Elements" tag operands read the level info's shared list.
    triggerServices().getElementObjects = []() -> const std::vector<SceneObject*>* {
        LevelInfo* info = LevelInfo::getCurrent();
        return info ? &info->getElementsObjects() : nullptr;
    };

    // The quest's stage; a quest the manager does not have is at stage 0.
    triggerServices().getQuestStage = [&game](irr::s32 index) -> irr::s32 {
        QuestManager* quests = game.getQuestManager();
        return quests && index >= 0 && index < quests->getQuestCount() ? quests->getQuestStageAt(index) : 0;
    };
    // The quests and the triggers ask the same screen whether a completion is still on show.
    triggerServices().isFeedingScreenVisible = [&game] {
        QuestManager* quests = game.getQuestManager();
        return quests && quests->services().isFeedingScreenVisible && quests->services().isFeedingScreenVisible();
    };
    // "Change Time Scale" owns the first of the game's three time-scale factors.
    triggerServices().setTimeScale = [&game](irr::f32 factor) { game.setTimeScaleFactor(0, factor); };
    // Game-time conditions hear the level manager's clock; the manager outlives every level,
    // and the handler's owner links take it off when the condition goes first.
    triggerServices().addGameTimeHandler = [&game](const Callback<irr::s32, irr::s32>& handler, OwnerLinkList* owner) {
        LevelManager* levels = game.getLevelManager();
        if (!levels)
            return false;
        levels->gameTimeSet.addHandler(handler, owner);
        return true;
    };
    triggerServices().removeGameTimeHandler = [&game](const Callback<irr::s32, irr::s32>& handler) {
        if (LevelManager* levels = game.getLevelManager())
            levels->gameTimeSet.removeHandler(handler);
    };
}

void disconnectTriggersWiring()
{
    TriggerServices& services = triggerServices();
    services.forEachClassObject = nullptr;
    services.getFootPoint = nullptr;
    services.getElementObjects = nullptr;
    services.getQuestStage = nullptr;
    services.isFeedingScreenVisible = nullptr;
    services.addGameTimeHandler = nullptr;
    services.removeGameTimeHandler = nullptr;
    services.setTimeScale = nullptr;
}

void Game::connectTriggerServices()
{
    // Level scripts show and end the screens' hint panels.
    triggerServices().showNotification = [this](const irr::c8* name, irr::f32 seconds, irr::s32 startH, irr::s32 startV,
                                                irr::s32 endH, irr::s32 endV) {
        if (GUINotification* notification = m_screenManager ? m_screenManager->findNotification(name) : nullptr) {
            notification->setAlignment(startH, startV, endH, endV);
            notification->setName(name);
            m_screenManager->showNotification(notification, seconds);
        }
    };
    triggerServices().hideNotification = [this](const irr::c8* name, bool immediately) {
        if (m_screenManager)
            m_screenManager->hideNotification(name, immediately);
    };
    // The save's switch and its inventory, for the trigger actions and conditions.
    triggerServices().isSavingEnabled = [this] { return m_saveManager && m_saveManager->isSavingEnabled(); };
    triggerServices().setSavingEnabled = [this](bool enabled) {
        if (m_saveManager)
            m_saveManager->setSavingEnabled(enabled);
    };
    triggerServices().getInventoryCount = [this](const irr::c8* item) {
        return m_saveManager ? m_saveManager->getInventoryCount(item) : 0;
    };
    triggerServices().addInventoryCount = [this](const irr::c8* item, irr::s32 delta) {
        if (m_saveManager)
            m_saveManager->addInventoryCount(item, delta);
    };
    triggerServices().setInventoryCount = [this](const irr::c8* item, irr::s32 count) {
        if (m_saveManager)
            m_saveManager->setInventoryCount(item, count);
    };
    triggerServices().inventoryChanged = [this](const irr::c8* item, irr::s32 delta, irr::s32 before, irr::s32 after) {
        if (m_saveManager)
            m_saveManager->inventoryChanged.fire(item, delta, before, after);
    };
}
