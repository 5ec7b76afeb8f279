// What the triggers ask of the level: its class instances.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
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
}
