#pragma once

#include "core/Event.h"

#include <irrString.h>
#include <irrTypes.h>
#include <vector3d.h>

#include <functional>
#include <vector>

class SceneObject;

// One change of a quest that "Change Quest" asks for: the new state (0 Inactive .. 4
// Completed), the quest by name (or index; -1 finds it by name), the part by name (or index;
// -1 for none, used when the name is empty) and how the change shows.
struct QuestChange
{
    irr::s32 state = 0;
    irr::core::stringc questName;
    irr::s32 questIndex = -1;
    irr::core::stringc partName;
    irr::s32 partIndex = -1;
    bool changeSilently = false;
    bool redisplayUI = false; // lets the change go down or repeat
    bool forcePin = false;    // pins the quest and lets a lower or equal change through
};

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
    // The current stage of the quest at the index, 0 when there is none.
    std::function<irr::s32(irr::s32 index)> getQuestStage;
    // The quest manager's changes: the quest's state, or (for ConditionMet) the matching parts
    // met. The manager finds the quest by name and logs a name it does not have.
    std::function<void(const QuestChange& change)> setQuestState;
    std::function<void(const QuestChange& change)> setQuestPartState;
    // The names of all quests, in the manager's order (the editor's choice of "QuestName").
    std::function<void(std::vector<irr::core::stringc>& names)> listQuestNames;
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
    // The screens' named hint panels: shown for that many seconds (0: until ended), sliding
    // from the start to the end alignment (horizontal 0 left, 1 centre, 2 right; vertical 0
    // top, 1 centre, 2 bottom); ended gently, or at once.
    std::function<void(const irr::c8* name, irr::f32 seconds, irr::s32 startH, irr::s32 startV, irr::s32 endH,
                       irr::s32 endV)>
        showNotification;
    std::function<void(const irr::c8* name, bool immediately)> hideNotification;
    // The HUD's display text line ("Display Text" of Change UI); nothing without a HUD.
    std::function<void(const wchar_t* text)> showDisplayText;
    // The HUD's capture card for an item added to the inventory (change: the number added,
    // count: the new count); the HUD itself refuses what is no creature or no addition.
    std::function<void(const irr::c8* item, irr::s32 change, irr::s32 count)> showCaptureCard;
    // The achievement list: unlocks the achievement with the id (an unknown id unlocks
    // nothing), the ids in the list's order followed by null (null without a list), and an
    // achievement's display name and description (false when there is no such achievement).
    std::function<void(const irr::c8* id)> unlockAchievement;
    std::function<const irr::c8* const*()> getAchievementIds;
    std::function<bool(const irr::c8* id, irr::core::stringw& name, irr::core::stringw& description)>
        describeAchievement;
    // The game's slow motion: the time-scale factor that level scripts own (1 is normal speed);
    // every frame delta is scaled by it together with the game's other factors.
    std::function<void(irr::f32 factor)> setTimeScale;
    // The level manager's game-time event, fired with the old and the new minute of the day
    // when the level's clock is set. The handler joins with the owner's links, so it leaves
    // when the owner goes; adding answers false without a level manager.
    std::function<bool(const Callback<irr::s32, irr::s32>& handler, OwnerLinkList* owner)> addGameTimeHandler;
    std::function<void(const Callback<irr::s32, irr::s32>& handler)> removeGameTimeHandler;
    // Every class instance of the level, in the level's order.
    std::function<void(std::function<void(SceneObject* classObject)> visit)> forEachClassObject;
    // A character's foot point (true and the point set), false for other objects.
    std::function<bool(SceneObject* object, irr::core::vector3df& foot)> getFootPoint;
    // The current level's shared list of objects tagged "Elements", null without a level
    // info; without the hook the level registry's tag list is read instead.
    std::function<const std::vector<SceneObject*>*()> getElementObjects;
};

TriggerServices& triggerServices();
