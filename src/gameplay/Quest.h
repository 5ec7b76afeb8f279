#pragma once

// The records of the quest catalogue: quests, their parts (the objectives the HUD lists) and
// the requests that change their states. Records are values: copying a quest copies its parts.

#include <irrString.h>

#include <vector>

enum QuestState : int
{
    QS_Inactive = 0,
    QS_Available = 1,
    QS_Active = 2,
    QS_ConditionMet = 3,
    QS_Completed = 4,
    QS_Count
};

// Names as the save strings and the log write them, null-terminated.
extern const char* const kQuestStateNames[QS_Count + 1];
// The name of a state; "Inactive" for a value outside the table.
const char* getQuestStateName(int state);

enum QuestType : int
{
    QT_Main = 0,
    QT_Side = 1,
    QT_Interview = 2,
    QT_None = 3 // sends no activity events
};

enum QuestPartKind : int
{
    QPK_Creatures = 0, // creatures delivered (fed) to the quest's resident
    QPK_Limbs = 1,     // the resident's limb slots that carry a listed creature or group
    QPK_HeldItems = 2,
    QPK_Scans = 3,
    QPK_SaveVariable = 4,
    QPK_QuestList = 5,
    QPK_Counter = 6 // raised only by change requests
};

// The non-empty pieces of text between separators (quest lists, save strings, limb texts).
std::vector<irr::core::stringc> splitNonEmpty(const irr::core::stringc& text, char separator);
// A comma list of the quest and definition files: every blank removed first, empty pieces dropped.
irr::core::stringc removeBlanks(const char* text);
inline std::vector<irr::core::stringc> splitCommaList(const char* text)
{
    return splitNonEmpty(removeBlanks(text), ',');
}

// The resident's limb slots 0 to 14, then "Invalid"; null-terminated.
extern const char* const kLimbNames[];
constexpr int kLimbSlotCount = 15;

struct QuestPart
{
    int kind = QPK_Counter;
    int state = QS_Active;
    irr::core::stringc name;
    irr::core::stringw text;
    irr::core::stringw deliveryText;
    irr::core::stringc marker;
    irr::core::stringc saveAttribute;
    irr::core::stringc subBugPhrase;
    int progress = 0;
    int lastProgress = 0;
    int delivered = 0;
    int count = 0;
    int stage = 0;
    bool fromGroup = false;
    bool groupNames = false;
    bool allParts = false;
    std::vector<irr::core::stringc> requiresList; // "requires" (a keyword here)
    std::vector<irr::core::stringc> limbs;
    std::vector<irr::core::stringc> scans;
    std::vector<irr::core::stringc> requiredBugs;

    // ConditionMet or Completed; a creature part counts only once Completed.
    bool isDone() const;
};

struct Quest
{
    irr::core::stringc name;
    irr::core::stringc character;
    irr::core::stringw title;
    irr::core::stringw description;
    irr::core::stringw text;
    // Where the quest takes place, as the journal's quest page shows it; empty when the quest
    // file names no place.
    irr::core::stringw location;
    irr::core::stringc picture;
    irr::core::stringc group;
    irr::core::stringc typeText;
    irr::core::stringc returnTo;
    int questType = QT_None;
    int state = QS_Inactive;
    int id = -1;
    int activationOrder = 0;
    bool noMarker = false;
    bool isSpoiler = false;
    std::vector<QuestPart> parts;

    // The highest part stage M (0 without parts); stages below M are tested in order and the
    // first with an undone part is current, else M.
    int getCurrentStage() const;
    int getHighestStage() const;
    int countVisibleParts() const;
    int countMetParts() const;
    int countCompletedParts() const;
    // The first non-empty marker of a part of the current stage; null when none.
    const irr::core::stringc* getCurrentMarker() const;
    bool isConditionMet() const;
    bool isRunning() const { return state == QS_Active || state == QS_ConditionMet; }
    // Quests that report to the platform's activity log.
    bool sendsActivityEvents() const;
};

struct QuestChangeRequest
{
    int state = QS_Inactive;
    irr::core::stringc questName;
    int questIndex = -1; // -1: find by questName
    irr::core::stringc partName;
    int partIndex = -1; // used when partName is empty
    bool changeSilently = false;
    bool redisplayUI = false; // lets the change go downwards or repeat
    bool forcePin = false;    // pins the quest and lets the change repeat
};
