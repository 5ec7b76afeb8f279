// The level's creature displays, filled at each level start, and the pinned quest's respawn
// of a creature every one of whose kind was caught long ago.
#include "gameplay/CreatureDisplays.h"

#include "content/scene/DefinitionCache.h"
#include "core/Shuffle.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerObject.h"
#include "levels/CreatureList.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"

#include <algorithm>

using namespace irr;

namespace {

std::vector<CreatureDisplayRequest>& displayRequests()
{
    static std::vector<CreatureDisplayRequest> requests;
    return requests;
}

// A creature of the game's list that may sit in a display: its definition exists and is not
// legendary.
bool isDisplayableCreature(DefinitionCache& definitions, const core::stringc& path)
{
    Definition* definition = definitions.get(path);
    return definition && definition->attributes && definition->attributes->findAttribute("Legendary") < 0;
}

} // namespace

void recordCreatureDisplay(ClassObject* display, const char* definitionPath, bool asDisplay)
{
    if (!display)
        return;
    std::vector<CreatureDisplayRequest>& requests = displayRequests();
    // Displays of an unloaded level leave their entries behind as empty handles.
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const CreatureDisplayRequest& request) { return !request.display.get(); }),
                   requests.end());
    auto found = std::find_if(requests.begin(), requests.end(), [display](const CreatureDisplayRequest& request) {
        return request.display.get() == display;
    });
    if (found == requests.end()) {
        requests.emplace_back();
        found = requests.end() - 1;
        found->display.set(display);
    }
    found->definitionPath = definitionPath ? definitionPath : "";
    found->asDisplay = asDisplay;
}

const std::vector<CreatureDisplayRequest>& getCreatureDisplayRequests()
{
    std::vector<CreatureDisplayRequest>& requests = displayRequests();
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const CreatureDisplayRequest& request) { return !request.display.get(); }),
                   requests.end());
    return requests;
}

const CreatureDisplayRequest* findCreatureDisplayRequest(const SceneObject* display)
{
    for (const CreatureDisplayRequest& request : getCreatureDisplayRequests())
        if (display && request.display.get() == display)
            return &request;
    return nullptr;
}

void PlayerObject::fillCreatureDisplays()
{
    DefinitionCache* definitions = playerDefinitions();
    if (!definitions)
        return;
    std::vector<SceneObject*> displays;
    collectExpressionMatches(this, "@#UnderZorb", displays, true);
    if (displays.empty())
        return;

    // The list keeps only paths that obey the content-path rule (the others are logged).
    core::array<core::stringc> paths;
    listCreatureDefinitions(*definitions, paths);
    u32 kept = 0;
    for (u32 i = 0; i < paths.size(); ++i)
        if (isDisplayableCreature(*definitions, paths[i]))
            paths[kept++] = paths[i];
    // erase, not set_used: shrinking with set_used leaves the tail's strings undestroyed.
    paths.erase(kept, static_cast<s32>(paths.size() - kept));
    shuffleStringArray(paths);

    const std::size_t count = std::min<std::size_t>(displays.size(), paths.size());
    for (std::size_t i = 0; i < count; ++i)
        if (auto* display = static_cast<ClassObject*>(sceneObjectCast(displays[i], SOT_CLASS)))
            becomeBarnCreature(display, paths[static_cast<u32>(i)].c_str(), true);
}

void PlayerObject::respawnForQuest(const char* definitionPath)
{
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    const CreatureServices& creatures = creatureServices();
    if (!registry || !definitionPath || !creatures.getDefinitionPath)
        return;
    const LevelInfo* level = LevelInfo::getCurrent();
    const f32 clock = level ? static_cast<f32>(level->getRunningTimeInMinutes()) : 0.0f;
    const core::vector3df here = getAbsolutePosition();

    SceneObject* best = nullptr;
    f32 bestDistance = -1.0f;
    for (SceneObject* creature : registry->getKindList(LevelObjectRegistry::Creatures)) {
        if (!creature || creatures.getDefinitionPath(creature) != definitionPath)
            continue;
        if (!creatures.respawns || !creatures.respawns(creature))
            continue;
        const bool captured = creatures.isCaptured && creatures.isCaptured(creature);
        if (captured) {
            // Only one caught long ago and far enough away that nobody sees it come back.
            const f32 distance = creature->getAbsolutePosition().getDistanceFromSQ(here);
            const f32 caughtAt = creatures.getTimeOfCapture ? creatures.getTimeOfCapture(creature) : 0.0f;
            if (distance > bestDistance && distance > 10000.0f && clock > caughtAt + 20.0f) {
                best = creature;
                bestDistance = distance;
            }
        } else if (creature->isVisible()) {
            // A live one of the kind is out there.
            return;
        }
    }
    if (!best || (creatures.isForceRespawn && creatures.isForceRespawn(best)) || best->isVisible())
        return;
    logWithObject("Respawning bug for quest requirement.", best);
    if (creatures.forceRespawn)
        creatures.forceRespawn(best);
}
