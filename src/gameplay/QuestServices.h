#pragma once

// What quests and challenges ask of the screens and objects above them. The Game fills these;
// an empty function or a null pointer means that service does not exist (tests, tools, or a
// screen that has not landed yet) and answers none.

#include <functional>
#include <vector>

struct Quest;

// The HUD's quest list and announcements.
class QuestHud
{
public:
    virtual ~QuestHud() = default;
    virtual void showQuestStateChange(const Quest& quest) = 0;
    // quest null with slot 0 empties the list.
    virtual void buildQuestRequirements(const Quest* quest, int slot) = 0;
    virtual void layoutQuestWidgets() = 0;
    virtual void refreshQuestWidgets() = 0;
};

// A resident of the level as the quests see it: its quest sticker and its limbs.
class QuestResident
{
public:
    virtual ~QuestResident() = default;
    virtual const char* getName() const = 0;
    virtual void setQuestSticker(const char* file) = 0;
    virtual void setQuestStickerWanted(bool show) = 0;
    virtual bool isPartTransformed(int slot) = 0;
    virtual bool isPartTransformedTo(int slot, const char* definition) = 0;
    virtual bool isPartInGroup(int slot, const char* group) = 0;
    virtual int countPartsInGroup(const char* group) = 0;
    virtual int countPartsWithDefinition(const char* definition) = 0;
};

// A resident as the player's interaction prompt sees it: what talking to it or feeding it
// would do now. The player finds it on the object under the crosshair by a checked cast.
class InteractiveResident
{
public:
    virtual ~InteractiveResident() = default;
    // The definition's "FirstName" (empty without one).
    virtual const wchar_t* getFirstName() = 0;
    virtual bool isTalkable() = 0;
    virtual bool isFeedable() = 0;
    // Feedable, and the player carries creatures to feed.
    virtual bool canBeFedNow() = 0;
    // The feeding screen may open on it.
    virtual bool canOfferFeeding() = 0;
    // Busy with something else: the prompt says so.
    virtual bool isUnresponsive() = 0;
    // Its current behaviour is "InScene".
    virtual bool isInSceneBehaviorActive() = 0;
};

struct QuestServices
{
    QuestHud* hud = nullptr;
    // The current level's residents, in registry order.
    std::function<void(std::vector<QuestResident*>& out)> listResidents;
    // A resident anywhere in the level by its name.
    std::function<QuestResident*(const char* name)> findCharacterByName;
    std::function<bool()> isFeedingScreenVisible;
    // The feeding screen's quest-progress flag.
    std::function<bool()> getFeedingQuestProgress;
    std::function<void()> setFeedingQuestProgress;
    std::function<bool()> isUIVisible;
    std::function<void(int soundId)> playSound;
    std::function<void()> queueSave;
    std::function<bool()> isRuntimeActive;
    std::function<bool()> isMainMenuLevel;
    std::function<bool()> isTestLevel;
    // A user-made level runs: progress is neither earned nor changed there.
    std::function<bool()> isUserLevel;
    // The challenge checks of a category (quests run category 1 after every change).
    std::function<void(int category)> checkChallenges;
};
