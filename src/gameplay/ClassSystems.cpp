/*
 * Builds the system for a class object from its kind name, and keeps the player prefab hidden
 * while the feeding screen is up, reading the screen state afresh on each update.
 */
#include "gameplay/ClassSystems.h"

#include "gameplay/FlavorAndElementsSystem.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/LureSystem.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "scene/SceneObjectTypes.h"

#include <cstring>

using namespace irr;

void PlayerSystem::update(u32)
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    const ScreenManager* screens = ScreenManager::getInstance();
    // Without a screen manager the prefab is shown.
    owner->setClassShown(!(screens && screens->isFeedingScreenVisible()));
}

ClassSystem* createClassSystem(const char* kind, SceneObject* classObject, bool placeable)
{
    // An object that is not a class object, or a kind name not listed here, gives null; names
    // match by exact case.
    auto* owner = dynamic_cast<ClassObject*>(classObject);
    if (!kind || !owner)
        return nullptr;
    if (std::strcmp(kind, "Tool") == 0)
        return new ToolSystem(owner, placeable);
    if (std::strcmp(kind, "Lure") == 0)
        return new LureSystem(owner);
    if (std::strcmp(kind, "TimeManager") == 0)
        return new TimeManager(owner);
    if (std::strcmp(kind, "FlavorAndElementsSystem") == 0)
        return new FlavorAndElementsSystem(owner);
    if (std::strcmp(kind, "Player") == 0)
        return new PlayerSystem(owner);
    return nullptr;
}
