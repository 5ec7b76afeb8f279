// The test-command panel's look at triggers, dialogue and definitions.
#include "Wiring.h"
#include "app/Game.h"
#include "content/scene/DefinitionCache.h"
#include "gui/ScreenManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SubtitleTable.h"
#include "triggers/TriggerObject.h"

#include <algorithm>
#include <string>

void connectDeveloperCommandServices(Game& game)
{
    DeveloperServices& services = developerServices();

    // Looked up from the level root: a typed reference has no object to start from.
    services.runTrigger = [](const std::string& reference) {
        if (reference.empty())
            return false;
        ObjectReference named(reference.c_str());
        auto* trigger = dynamic_cast<TriggerObject*>(resolveObjectReferenceQuiet(nullptr, named, SOT_TRIGGER));
        if (!trigger)
            return false;
        trigger->runTrigger();
        // Left met as if it had been met all along, so that its next tick sees no new edge.
        trigger->latchConditionMet();
        return true;
    };

    services.playDialogueLine = [&game](const std::string& character, int line) {
        const std::string collection = std::string(kSubtitleFolder) + character + ".xml";
        const SubtitleEntry* entry = findSubtitle(collection.c_str(), line);
        LevelManager* levels = game.getLevelManager();
        LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
        ScreenManager* screens = ScreenManager::getInstance();
        if (!entry || !registry || !screens)
            return false;
        SceneObject* speaker = registry->findCharacterByName(entry->characterName().c_str());
        if (!speaker)
            return false;
        screens->startDialogueLineOnSpeaker(entry, speaker);
        return true;
    };

    services.findDefinitionPath = [&game](const std::string& name) -> std::string {
        LevelManager* levels = game.getLevelManager();
        DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
        // The cache compares lower-cased paths with the name as given: a name typed as the
        // definition's file is spelt ("Strawberry") is looked up in lower case.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        const Definition* definition = definitions ? definitions->findByName(lower.c_str()) : nullptr;
        return definition ? definition->path.c_str() : std::string();
    };
}
