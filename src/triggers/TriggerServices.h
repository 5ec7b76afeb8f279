#pragma once

#include <irrTypes.h>

#include <functional>

class SceneObject;

// What level scripting asks of the libraries above it: the quests, the screens and the level's
// class instances. The Game fills the hooks of the services that exist; an empty hook means the
// service is absent, and scripts then read a quest as missing and a screen as closed.
struct TriggerServices
{
    // The quest's index by name, -1 when there is no such quest.
    std::function<irr::s32(const irr::c8* name)> findQuestIndex;
    // The state of the quest at the index (0 Inactive .. 4 Completed), -1 when there is none.
    std::function<irr::s32(irr::s32 index)> getQuestState;
    // The state of the quest's part with that key, 0 when the quest has no such part.
    std::function<irr::s32(irr::s32 index, irr::s32 partKey)> getQuestPartState;
    std::function<bool()> isFeedingScreenVisible;
    // Whether the object is a physics object whose physics state is not Static ("OnlyStatic"
    // rejects those); without the hook nothing is rejected.
    std::function<bool(SceneObject* object)> isMovingPhysicsObject;
    // The save manager's saving switch; without the hooks saving reads as on and is not switched.
    std::function<bool()> isSavingEnabled;
    std::function<void(bool enabled)> setSavingEnabled;
    // The permanent inventory of the save, items by definition path: the count (0 without
    // one), a change within 0..MaxCount, a count set, and the save's inventory-changed event
    // (item, change, count before, count after).
    std::function<irr::s32(const irr::c8* item)> getInventoryCount;
    std::function<void(const irr::c8* item, irr::s32 delta)> addInventoryCount;
    std::function<void(const irr::c8* item, irr::s32 count)> setInventoryCount;
    std::function<void(const irr::c8* item, irr::s32 delta, irr::s32 before, irr::s32 after)> inventoryChanged;
    // Unlocks the achievement at the index (no achievements system yet: empty).
    std::function<void(irr::s32 index)> unlockAchievement;
    // Every class instance of the level, in the level's order.
    std::function<void(std::function<void(SceneObject* classObject)> visit)> forEachClassObject;
};

TriggerServices& triggerServices();
