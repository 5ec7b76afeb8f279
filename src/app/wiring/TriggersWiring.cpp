// What the triggers ask of the level: its class instances, its clock's event and the quests'
// stages.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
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
    triggerServices().addGameTimeHandler = [&game](const Callback<irr::s32, irr::s32>& handler,
                                                   OwnerLinkList* owner) {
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
